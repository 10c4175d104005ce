#include "career/LogWordSplitter.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "career/LogByteScan.h"
#include "career/LogByteWindow.h"

#ifdef MISSION_LOG_FAST_SCAN

namespace {

using Bits128 = LogByteScan::Bits128;

// The set bits of a 128-bit mask, lowest first, taken a 64-bit half at a
// time: cheaper than clearing and finding bits of the whole.
class BitCursor {
public:
    explicit BitCursor(Bits128 bits)
        : low(static_cast<std::uint64_t>(bits)), high(static_cast<std::uint64_t>(bits >> 64))
    {
    }
    bool empty() const { return (low | high) == 0; }
    // The lowest bit left, taken away; there is one.
    std::size_t next()
    {
        if (low != 0) {
            const std::size_t bit = LogByteScan::lowestBit(low);
            low &= low - 1;
            return bit;
        }
        const std::size_t bit = 64 + LogByteScan::lowestBit(high);
        high &= high - 1;
        return bit;
    }

private:
    std::uint64_t low;
    std::uint64_t high;
};

} // namespace

// The usual line: single blanks between its tokens, no tab, quote or "(".
// A word then runs from a token with a ":" up to the blank before the next
// such token, or to the line's end, and every part of it is a stretch of the
// line: the words are found from the masks of its blanks and colons alone.
// The window holds the masks of the bytes from the line's start, of 128
// bytes when the line is longer than 64. False, having done nothing, for any
// other line.
[[gnu::always_inline]] inline bool LogWordSplitter::splitUsualLine(std::size_t offset, std::size_t n,
                                                                  const LogByteWindow& window)
{
    if (n == 0 || n >= 128)
        return false;
    const auto join = [](const std::uint64_t* halves) { return Bits128(halves[1]) << 64 | halves[0]; };
    const char* const s = texts.bytes.get() + offset;
    const Bits128 inside = LogByteScan::lowBits(n);
    const Bits128 blanks = join(window.blanks) & inside;
    const Bits128 colons = join(window.colons) & inside;
    if ((join(window.stops) & inside) != 0 || (blanks & blanks << 1) != 0 || s[n - 1] == ' ')
        return false;

    // Token starts: bytes that are no blank, after a blank or first. Adding
    // them to the bytes that are neither colon nor token end carries each
    // start on to its token's first colon, or to its end when it has none
    // (a blank, or the bit past the line): the carries mark the first colon
    // of every token that begins a word.
    const Bits128 ends = blanks | Bits128(1) << n;
    const Bits128 starts = (blanks << 1 | 1) & ~blanks & inside;
    const Bits128 landings = ~(colons | ends) + starts;
    Bits128 wordColons = landings & colons;

    const std::size_t firstPair = texts.pairCount();
    // In a register: the pairs' 32-bit fields could alias the member.
    unsigned events = 0;
    if ((landings & ends) == 0 && (blanks & 1) == 0) {
        // No carry reached a token's end: every token holds a colon and is
        // a word of its own, from the blank after the last one to the next.
        // Each word takes at least a colon and a blank.
        ParsedLogLine::Texts::Pair* const pairs = texts.pairs.room((n + 1) / 2);
        std::size_t count = 0;
        BitCursor colonBits(wordColons);
        BitCursor endBits(ends);
        std::size_t start = 0;
        do {
            const std::size_t colon = colonBits.next();
            const std::size_t end = endBits.next();
            writePair(pairs[count++], keyId(s + start, colon - start),
                      std::string_view(s + colon + 1, end - colon - 1), events);
            start = end + 1;
        } while (!colonBits.empty());
        texts.pairs.add(count);
    } else if (wordColons != 0) {
        std::size_t colon = LogByteScan::lowestBit(wordColons);
        // Tokens before the first word are dropped.
        std::size_t start = LogByteScan::pastHighestBit(blanks & LogByteScan::lowBits(colon));
        while (true) {
            wordColons &= wordColons - 1;
            const std::size_t nextColon = wordColons != 0 ? LogByteScan::lowestBit(wordColons) : n;
            // The next word starts after the blank before its colon; a word
            // ends at that blank, the last one at the line's end.
            const std::size_t nextStart =
                wordColons != 0 ? LogByteScan::pastHighestBit(blanks & LogByteScan::lowBits(nextColon)) : n + 1;
            const std::size_t wordEnd = nextStart - 1;
            std::size_t valueStart = colon + 1;
            // A value glued to its key's token by a blank ("A: x") starts after it.
            if (valueStart < wordEnd && s[valueStart] == ' ')
                ++valueStart;
            addPair(keyId(s + start, colon - start), std::string_view(s + valueStart, wordEnd - valueStart), events);
            if (wordColons == 0)
                break;
            start = nextStart;
            colon = nextColon;
        }
    }
    lineEvents = events;
    addRecord(firstPair);
    return true;
}

void LogWordSplitter::splitLineFast(std::size_t offset, std::size_t n)
{
    if (n > 0 && n < 128 && texts.capacity - offset >= 128) {
        const char* const s = texts.bytes.get() + offset;
        LogByteWindow window;
        LogByteScan::scanBlocks<0, 4>(s, window.blanks[0], window.colons[0], window.stops[0]);
        if (n >= 64)
            LogByteScan::scanBlocks<0, 4>(s + 64, window.blanks[1], window.colons[1], window.stops[1]);
        if (splitUsualLine(offset, n, window))
            return;
    }
    splitGeneralLine(offset, n);
}

// A line the cutter found from the masks of its bytes, which give its words too.
void LogWordSplitter::splitScannedLine(std::size_t offset, std::size_t n, const LogByteWindow& window)
{
    if (!splitUsualLine(offset, n, window))
        splitGeneralLine(offset, n);
}

// Any line, token by token from block scans. Without quotes a word is a
// stretch of the line itself, unless blanks other than a single one glued
// it: then it is copied past the log. A quote regroups the words, and the
// line is split plainly instead.
void LogWordSplitter::splitGeneralLine(std::size_t offset, std::size_t n)
{
    const std::size_t firstPair = texts.pairCount();
    lineEvents = 0;
    // A pair keeps its value's size in 32 bits.
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("mission log line too long");
    // Room for the copies, which take at most the line's bytes.
    growBytes(n);
    const std::size_t copiesFrom = texts.size;
    const char* const s = texts.bytes.get() + offset;
    const std::size_t readable = texts.capacity - offset;

    bool haveWord = false;
    bool wordCopied = false;
    bool wordHasBlank = false;
    bool wordHasParen = false;
    std::size_t wordStart = 0;
    std::size_t wordEnd = 0;
    std::size_t wordColon = 0;
    std::size_t copyStart = 0;
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (true) {
        const std::size_t tokenStart = i;
        LogByteScan::TokenScan token{n, n, n, false};
        if (i < n) {
            token = LogByteScan::scanToken(s, i, n, readable);
            if (token.quote) {
                texts.pairs.resize(firstPair);
                texts.size = copiesFrom;
                splitLinePlainly(offset, n);
                return;
            }
            i = token.end;
        }
        const bool startsWord = token.colon < token.end;
        // A word ends at the next token with a ":" or at the line's end.
        if (haveWord && (startsWord || tokenStart >= n)) {
            if (!wordHasBlank && !wordHasParen) {
                const char* const word = s + wordStart;
                addPair(keyId(word, wordColon),
                        std::string_view(word + wordColon + 1, wordEnd - wordStart - wordColon - 1), lineEvents);
            } else if (wordCopied) {
                addWord(std::string_view(texts.bytes.get() + copyStart, texts.size - copyStart), wordColon, true,
                        wordHasParen);
            } else {
                addWord(std::string_view(s + wordStart, wordEnd - wordStart), wordColon, wordHasBlank, wordHasParen);
            }
        }
        if (tokenStart >= n)
            break;
        if (startsWord) {
            haveWord = true;
            wordCopied = false;
            wordHasBlank = false;
            // Only a "(" in the value counts for the position rule.
            wordHasParen = token.lastParen < token.end && token.lastParen > token.colon;
            wordStart = tokenStart;
            wordEnd = i;
            wordColon = token.colon - tokenStart;
        } else if (haveWord) {
            wordHasParen = wordHasParen || token.lastParen < token.end;
            wordHasBlank = true;
            if (!wordCopied && tokenStart == wordEnd + 1 && s[wordEnd] == ' ') {
                wordEnd = i;
            } else {
                if (!wordCopied)
                    copyStart = copyToEnd(std::string_view(s + wordStart, wordEnd - wordStart));
                wordCopied = true;
                copyToEnd(" ");
                copyToEnd(std::string_view(s + tokenStart, i - tokenStart));
            }
        }
        while (i < n && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    }
    addRecord(firstPair);
}
#endif
