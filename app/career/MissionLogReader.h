#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "career/EntireFile.h"
#include "career/ParsedLogLine.h"
#include "foundation/String.h"

namespace zel {
class WholeFile;
}

// Bit masks of 128 bytes of a mission log, made where the log is scanned.
struct LogByteWindow;

// Reads one mission log of the simulator (the "[0]" file and its numbered
// continuations), cuts it into lines and splits each line into key/value
// pairs, handing the fields that the combat report's events read to a
// listener as soon as the line is split. The log screen reads hundreds of
// files every few seconds, so the usual lines are cut and split from bit
// masks of their bytes; a plain splitter takes every other line.
class MissionLogReader {
public:
    // The values of the keys that the events read, of the line split last:
    // for each key the line's last value, when the line has the key. They
    // point into the reader's bytes and hold until the next line is split.
    class EventFields {
    public:
        // Every key that no event reads is other.
        enum Key : std::uint8_t { other, atype, pid, plid, id, name, type, country, aid, tid, dmg, botid, keyCount };

        // A text of at most seven bytes as one number: its bytes, first
        // lowest, and its length in the top byte, so that texts compare as
        // numbers. Longer texts give a code no short one has.
        static constexpr std::uint64_t textCode(std::string_view text)
        {
            if (text.size() > 7)
                return ~std::uint64_t(0);
            std::uint64_t code = static_cast<std::uint64_t>(text.size()) << 56;
            for (std::size_t i = 0; i < text.size(); ++i)
                code |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
            return code;
        }

        EventFields(const char* const* starts, const std::size_t* sizes, unsigned present)
            : starts(starts), sizes(sizes), present(present)
        {
        }

        bool has(Key key) const { return (present >> key & 1u) != 0; }
        std::string_view operator[](Key key) const
        {
            return has(key) ? std::string_view(starts[key], sizes[key]) : std::string_view();
        }
        // The leading decimal number, as zel::String::toInt reads it.
        int number(Key key) const;
        // textCode of the value; 0 when the line lacks the key.
        std::uint64_t code(Key key) const;

    private:
        const char* const* starts;
        const std::size_t* sizes;
        unsigned present;
    };

    // Told of the lines in log order, each as soon as it is split.
    class Listener {
    public:
        // The lines start afresh: a log is read, or its lines split again.
        virtual void beginLines() = 0;
        virtual void takeLine(const EventFields& fields) = 0;

    protected:
        ~Listener() = default;
    };

    // Lines are cut and split from SSE2 block scans and 128-bit masks where
    // the compiler has both. Tests turn it off to hold the plain splitter,
    // which every other build uses, to the same results.
    static bool fastScan;

    // The most bytes a log may hold, its continuations included: a long
    // mission writes a few megabytes. A larger log is not read.
    static constexpr std::size_t sizeLimit = std::size_t(64) << 20;

    // What a log's files looked like, from the base file on up to and
    // including the first that ends the log (missing, empty, or no regular
    // file): equal stamps mean the same bytes, unless a file was rewritten
    // to its old size within the same clock tick.
    struct FileStamp {
        bool regular = false;
        std::int64_t size = -1;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        bool operator==(const FileStamp& other) const
        {
            return regular == other.regular && size == other.size && seconds == other.seconds &&
                   nanoseconds == other.nanoseconds;
        }
    };
    using Stamp = std::vector<FileStamp>;
    // Looks at the files without opening them.
    static Stamp stampOf(const zel::String& fileName);

    MissionLogReader();

    MissionLogReader(const MissionLogReader&) = delete;
    MissionLogReader& operator=(const MissionLogReader&) = delete;

    // Reads the log and its continuations and splits their lines. False when
    // the base file cannot be read or the log holds more than sizeLimit
    // bytes: the records of the last log then stay, and the listener hears
    // nothing. The log takes the name either way.
    bool read(const zel::String& fileName, Listener& listener);
    // Splits the lines read once more, afresh.
    void splitAgain(Listener& listener);
    // Splits one line given on its own and appends its record; nobody is told.
    void tokenizeLine(const zel::String& line);
    // Empties the log, its lines and the records.
    void clear();

    const zel::String& getFileName() const { return log.getFileName(); }
    const std::vector<ParsedLogLine>& getParsedLines() const { return parsedLines; }
    const EntireFile& getLog() const;

private:
    // Room for the event keys' values.
    static constexpr std::size_t eventKeySlots = 16;

    struct LineSpan {
        std::size_t offset;
        std::size_t length;
    };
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

    void beginLines(Listener& listener);
    bool readLogFile(zel::WholeFile& file, Listener& listener);
    char* growBytes(std::size_t extra);
    void cutLinesPlainly(std::size_t from, Listener& listener);
    void cutLinesFast(std::size_t from, Listener& listener);
    std::size_t cutLine(std::size_t at, std::size_t end, Listener& listener);
    void addLineSpan(std::size_t offset, std::size_t length);
    std::string_view lineText(std::size_t index) const;
    void splitLine(std::size_t offset, std::size_t length);
    void splitLinePlainly(std::size_t offset, std::size_t length);
    void splitLineFast(std::size_t offset, std::size_t length);
    bool splitUsualLine(std::size_t offset, std::size_t length, const LogByteWindow& window);
    void splitGeneralLine(std::size_t offset, std::size_t length);
    void addRecord(std::size_t firstPair);
    void tellListener(Listener& listener) const;
    std::size_t copyToEnd(std::string_view text);
    void addWord(std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen);
    void addPair(KeyRef key, std::string_view value, unsigned& events);
    KeyRef keyId(const char* key, std::size_t size);
    KeyRef keyIdOfShort(std::uint64_t code, std::string_view lower);
    KeyRef keyIdOfLong(std::string_view key);
    std::uint32_t newKeyId(std::string_view key);
    void forgetKeys();

    // The log's name, and its lines as an EntireFile once someone asks for them.
    mutable EntireFile log;
    // The log's bytes (line ends included) with the copies that splitting
    // made after each file's lines, then the pairs of the lines. The log's
    // bytes end at logEnd; splitting the lines again makes its copies from
    // there.
    ParsedLogLine::Texts texts;
    std::size_t logEnd = 0;
    std::vector<LineSpan> lines;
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
