#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "career/LogEventFields.h"
#include "career/ParsedLogLine.h"

struct LogByteWindow;

// Splits the lines of a mission log into key/value pairs and keeps them, with
// the log's bytes they point into, as ParsedLogLine records. A line splits
// into words as zel::String::getToken delivers them (blanks and tabs
// separate, quotes group and are dropped); a word without ":" is glued to the
// word before it with one blank, and words before the first with ":" are
// dropped. Each word is a pair: the key before its first ":", lower-cased,
// and the value after it, both trimmed of blanks; a "(" in the value starts a
// position (the pair "pos") of its own. The fast paths, which take the usual
// lines from masks of their bytes, live beside the plain splitter and give
// the same records.
class LogWordSplitter {
public:
    // The bytes keep this many readable bytes after the last line or copy:
    // the scanners load whole blocks past a line's end and drop the excess,
    // and a value is read eight bytes at a time however short it is.
    static constexpr std::size_t scanSlack = 128;

    LogWordSplitter();

    LogWordSplitter(const LogWordSplitter&) = delete;
    LogWordSplitter& operator=(const LogWordSplitter&) = delete;

    // The log's bytes (line ends included) with the copies that splitting
    // made after each file's lines, then the pairs of the lines.
    ParsedLogLine::Texts& getTexts() { return texts; }
    const ParsedLogLine::Texts& getTexts() const { return texts; }
    // Room for extra bytes after the used ones, and scanSlack more to scan
    // past them. Moves the bytes: views into them end here.
    char* growBytes(std::size_t extra);

    // Splits the line of the bytes at offset and appends its record, by the
    // fast paths or plainly.
    void splitLine(std::size_t offset, std::size_t length, bool fast);
    // Splits one line given on its own, copied past the bytes.
    void splitOwnLine(std::string_view line, bool fast);
    // The fast path (SSE2), where the build has it: a line that the cutter
    // found from the masks of its bytes (LogByteScan::scanBlocks over the
    // 128 bytes from its start, or 80 when it ends sooner).
    void splitScannedLine(std::size_t offset, std::size_t length, const LogByteWindow& window);

    // The records start afresh on the bytes up to end, the keys too.
    void restart(std::size_t end);
    // Empties the bytes, the records and the keys.
    void clear();

    const std::vector<ParsedLogLine>& getParsedLines() const { return parsedLines; }
    void reserveLines(std::size_t count) { parsedLines.reserve(count); }
    // The event fields of the line split last.
    LogEventFields lineFields() const
    {
        return LogEventFields(lineEventStarts.data(), lineEventSizes.data(), lineEvents);
    }

private:
    // Room for the event keys' values.
    static constexpr std::size_t eventKeySlots = 16;
    static_assert(LogEventFields::keyCount <= eventKeySlots, "one slot per event key");

    // A key's id and which of the event keys it is.
    struct KeyRef {
        std::uint32_t id;
        std::uint32_t event;
    };
    // A recently seen short key, by the code of its bytes as read.
    struct KeySighting {
        std::uint64_t code;
        KeyRef key;
    };

    // Room for extra bytes after the used ones, keeping them; the new
    // storage is left uninitialised, as it is written before it is read.
    [[gnu::noinline]] char* growInto(std::size_t extra);
    void splitLinePlainly(std::size_t offset, std::size_t length);
    void splitLineFast(std::size_t offset, std::size_t length);
    bool splitUsualLine(std::size_t offset, std::size_t length, const LogByteWindow& window);
    void splitGeneralLine(std::size_t offset, std::size_t length);
    void addRecord(std::size_t firstPair);
    std::size_t copyToEnd(std::string_view text);
    void addWord(std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen);
    void addPair(KeyRef key, std::string_view value, unsigned& events);
    void writePair(ParsedLogLine::Texts::Pair& pair, KeyRef key, std::string_view value, unsigned& events);
    KeyRef keyId(const char* key, std::size_t size);
    KeyRef keyIdOfShort(std::uint64_t code, const char* key, std::size_t size);
    KeyRef keyIdOfLong(std::string_view key);
    std::uint32_t newKeyId(std::string_view key);
    void forgetKeys();

    ParsedLogLine::Texts texts;
    std::vector<ParsedLogLine> parsedLines;
    // Every key seen, lower-cased, to its id; the sightings answer the
    // usual short keys without building a string.
    std::map<std::string, std::uint32_t, std::less<>> keyIds;
    std::array<KeySighting, 256> keySightings;
    // Per key id, which of the event keys it is.
    std::vector<std::uint8_t> keyEvents;
    // The values of the event keys in the line split last, by the key's
    // number, as found while splitting it; a bit of lineEvents per key found.
    // Starts and sizes apart: they are written apart, and a view read back
    // whole from two halves just written waits for both.
    unsigned lineEvents = 0;
    std::array<const char*, eventKeySlots> lineEventStarts{};
    std::array<std::size_t, eventKeySlots> lineEventSizes{};
    // The words of a line split plainly, kept between lines to save allocations.
    std::vector<std::string> wordBuffer;
};

// The helpers below run for every pair of every line, from both the plain
// splitter and the fast paths: they are defined here so that both inline them.

// Called once a line: the check stays inline, the copy does not.
inline char* LogWordSplitter::growBytes(std::size_t extra)
{
    if (extra + scanSlack > texts.capacity - texts.size)
        return growInto(extra + scanSlack);
    return texts.bytes.get() + texts.size;
}

// The record of the line whose pairs start at firstPair.
inline void LogWordSplitter::addRecord(std::size_t firstPair)
{
    if (texts.pairCount() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log has too many pairs");
    parsedLines.emplace_back(&texts, static_cast<std::uint32_t>(firstPair),
                             static_cast<std::uint32_t>(texts.pairCount() - firstPair));
}

// The value lies in texts.bytes. The value of an event key is noted for the
// line's fields as well; the bytes do not move before they are handed on.
[[gnu::always_inline]] inline void LogWordSplitter::addPair(KeyRef key, std::string_view value, unsigned& events)
{
    writePair(texts.pairs.emplace_back(), key, value, events);
}

[[gnu::always_inline]] inline void LogWordSplitter::writePair(ParsedLogLine::Texts::Pair& pair, KeyRef key,
                                                              std::string_view value, unsigned& events)
{
    lineEventStarts[key.event] = value.data();
    lineEventSizes[key.event] = value.size();
    events |= 1u << key.event;
    // Field by field: a pair built aside and copied in whole is written in
    // two halves and read back at once, which stalls every pair.
    pair.valueStart = static_cast<std::size_t>(value.data() - texts.bytes.get());
    pair.valueSize = static_cast<std::uint32_t>(value.size());
    pair.key = key.id;
}

// Keys are few and short: a sighting answers one of up to seven bytes from
// its bytes as read, without lower-casing it into a string first. The table
// is indexed by a multiplicative hash of the code (its top byte); a clash
// only sends the key the slower way. The key's bytes lie in texts.bytes,
// readable eight bytes on.
inline LogWordSplitter::KeyRef LogWordSplitter::keyId(const char* key, std::size_t size)
{
    if (size > 7)
        return keyIdOfLong(std::string_view(key, size));
    const std::uint64_t code = LogEventFields::codeOfShort(key, size);
    const KeySighting& sighting = keySightings[(code * 0x9E3779B97F4A7C15u) >> 56];
    if (sighting.code == code)
        return sighting.key;
    return keyIdOfShort(code, key, size);
}
