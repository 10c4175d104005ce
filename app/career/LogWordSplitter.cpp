#include "career/LogWordSplitter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "career/LogByteScan.h"

namespace {

std::string_view trimmed(std::string_view text, char c)
{
    while (!text.empty() && text.front() == c)
        text.remove_prefix(1);
    while (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return text;
}

// ASCII upper case to lower case in all eight bytes at once: a byte is upper
// case when adding (0x80 - 'A') sets its high bit and adding (0x80 - 'Z' - 1)
// does not; its 0x20 bit is then set.
std::uint64_t lowerEight(std::uint64_t bytes)
{
    const std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t ones = 0x0101010101010101u;
    const std::uint64_t low = bytes & ~high;
    const std::uint64_t atLeastA = low + ones * (0x80 - 'A');
    const std::uint64_t pastZ = low + ones * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~pastZ & ~bytes & high;
    return bytes | (upper >> 2);
}

} // namespace

LogWordSplitter::LogWordSplitter()
{
    forgetKeys();
}

char* LogWordSplitter::growInto(std::size_t extra)
{
    const std::size_t used = texts.size;
    if (extra > std::numeric_limits<std::size_t>::max() / 2 - used)
        throw std::length_error("mission log too large");
    const std::size_t wanted = std::max(used + extra, 2 * texts.capacity);
    std::unique_ptr<char[]> larger(new char[wanted]);
    if (used > 0)
        std::memcpy(larger.get(), texts.bytes.get(), used);
    texts.bytes = std::move(larger);
    texts.capacity = wanted;
    return texts.bytes.get() + used;
}

void LogWordSplitter::splitLine(std::size_t offset, std::size_t n, bool fast)
{
#ifdef MISSION_LOG_FAST_SCAN
    if (fast) {
        splitLineFast(offset, n);
        return;
    }
#else
    (void)fast;
#endif
    splitLinePlainly(offset, n);
}

// The line joins the bytes past the log, so its values can point into it.
void LogWordSplitter::splitOwnLine(std::string_view line, bool fast)
{
    char* to = growBytes(line.size());
    if (!line.empty())
        std::memcpy(to, line.data(), line.size());
    const std::size_t offset = texts.size;
    texts.size += line.size();
    splitLine(offset, line.size(), fast);
}

// The rules word by word; every word is copied past the log, so its value can
// point at it.
void LogWordSplitter::splitLinePlainly(std::size_t offset, std::size_t n)
{
    const std::size_t firstPair = texts.pairCount();
    lineEvents = 0;
    std::vector<std::string>& words = wordBuffer;
    std::size_t count = 0;
    std::string token;
    auto finishToken = [&]() {
        if (token.empty())
            return;
        if (token.find(':') != std::string::npos) {
            if (count == words.size())
                words.emplace_back();
            words[count++].assign(token);
        } else if (count > 0) {
            words[count - 1] += ' ';
            words[count - 1] += token;
        }
        token.clear();
    };
    // The simulator writes names as the mission gave them, so "O'Connor"
    // reaches the log bare: an apostrophe between two letters is part of the
    // word, or it would swallow the rest of the line as a quote.
    auto isLetter = [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0xC0;
    };
    const char* const line = texts.bytes.get() + offset;
    char open = '\0';
    for (std::size_t at = 0; at < n; ++at) {
        const char c = line[at];
        const bool isBlank = c == ' ' || c == '\t';
        const bool apostrophe =
            c == '\'' && open == '\0' && at > 0 && at + 1 < n && isLetter(line[at - 1]) && isLetter(line[at + 1]);
        if (apostrophe) {
            token.push_back(c);
        } else if (open != '\0' && c == open) {
            open = '\0';
        } else if (open == '\0' && (c == '\'' || c == '"')) {
            open = c;
        } else if (isBlank && open != '\0') {
            if (!token.empty())
                token.push_back(c);
        } else if (isBlank) {
            finishToken();
        } else {
            token.push_back(c);
        }
    }
    finishToken();
    std::size_t wordBytes = 0;
    for (std::size_t w = 0; w < count; ++w)
        wordBytes += words[w].size();
    growBytes(wordBytes);
    for (std::size_t w = 0; w < count; ++w) {
        const std::size_t start = copyToEnd(words[w]);
        addWord(std::string_view(texts.bytes.get() + start, words[w].size()), words[w].find(':'), true, true);
    }
    addRecord(firstPair);
}

// Appends the text to the bytes, in room made before; its offset.
std::size_t LogWordSplitter::copyToEnd(std::string_view text)
{
    if (text.size() > texts.capacity - texts.size)
        throw std::logic_error("mission log splitter: no room made for a copied value");
    const std::size_t start = texts.size;
    if (!text.empty())
        std::memcpy(texts.bytes.get() + start, text.data(), text.size());
    texts.size += text.size();
    return start;
}

// A word without blanks needs no trimming, and one without "(" in its value
// no position rule; the answers are the same, found sooner. The word lies in
// texts.bytes, and every part of it stays a stretch of it.
void LogWordSplitter::addWord(std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen)
{
    std::string_view key = word.substr(0, colonAt);
    std::string_view value = word.substr(colonAt + 1);
    if (hasBlank) {
        key = trimmed(key, ' ');
        value = trimmed(value, ' ');
    }

    // Rule of the glued position word: "PID:7 POS(1,2,3)" arrives as the
    // value "7 POS(1,2,3)"; the position becomes its own pair before it.
    const std::size_t paren = hasParen ? value.find('(') : std::string_view::npos;
    if (paren != std::string_view::npos && paren + 1 < value.size()) {
        std::string_view position = value.substr(paren + 1);
        value = trimmed(trimmed(trimmed(value.substr(0, paren), ' '), ')'), ' ');
        if (value.size() > 3 && value.compare(value.size() - 3, 3, "POS") == 0)
            value.remove_suffix(3);
        position = trimmed(trimmed(trimmed(position, ')'), ' '), ')');
        value = trimmed(value, ' ');
        static const char pos[8] = "pos";
        addPair(keyId(pos, 3), position, lineEvents);
    }
    addPair(keyId(key.data(), key.size()), value, lineEvents);
}

// ---- keys ----------------------------------------------------------------------

LogWordSplitter::KeyRef LogWordSplitter::keyIdOfShort(std::uint64_t code, const char* key, std::size_t size)
{
    std::uint64_t bytes;
    std::memcpy(&bytes, key, 8);
    bytes = lowerEight(bytes);
    const std::string_view lower(reinterpret_cast<const char*>(&bytes), size);
    const auto found = keyIds.find(lower);
    const std::uint32_t id = found != keyIds.end() ? found->second : newKeyId(lower);
    KeySighting& sighting = keySightings[(code * 0x9E3779B97F4A7C15u) >> 56];
    sighting.code = code;
    sighting.key = {id, keyEvents[id]};
    return sighting.key;
}

LogWordSplitter::KeyRef LogWordSplitter::keyIdOfLong(std::string_view key)
{
    std::string lower(key);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto found = keyIds.find(lower);
    const std::uint32_t id = found != keyIds.end() ? found->second : newKeyId(lower);
    return {id, keyEvents[id]};
}

std::uint32_t LogWordSplitter::newKeyId(std::string_view key)
{
    const auto id = static_cast<std::uint32_t>(texts.keyNames.size());
    texts.keyNames.emplace_back(key);
    keyIds.emplace(std::string(key), id);
    keyEvents.push_back(LogEventFields::keyOf(key));
    return id;
}

void LogWordSplitter::forgetKeys()
{
    texts.keyNames.clear();
    keyIds.clear();
    keyEvents.clear();
    // No short key has this code: its length byte would be 255.
    keySightings.fill({~std::uint64_t(0), {0, 0}});
}

void LogWordSplitter::restart(std::size_t end)
{
    parsedLines.clear();
    texts.pairs.clear();
    texts.size = end;
    forgetKeys();
}

void LogWordSplitter::clear()
{
    wordBuffer.clear();
    restart(0);
}
