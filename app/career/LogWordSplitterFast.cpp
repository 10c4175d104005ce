#include "career/LogWordSplitter.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "career/LogByteScan.h"
#include "career/LogByteWindow.h"

#ifdef MISSION_LOG_FAST_SCAN

namespace {

using Bits128 = LogByteScan::Bits128;

// The set bits of a 128-bit mask given as its two halves, lowest first.
class BitCursor {
public:
    BitCursor(std::uint64_t low, std::uint64_t high) : low(low), high(high) {}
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
    const char* const s = texts.bytes.get() + offset;
    // In 64-bit halves, low and high: gcc moves the halves of a 128-bit
    // integer through the stack. The bit past the line, in either half:
    const bool longLine = n >= 64;
    const std::uint64_t endBit = std::uint64_t(1) << (n & 63);
    const std::uint64_t insideLow = longLine ? ~std::uint64_t(0) : endBit - 1;
    const std::uint64_t insideHigh = longLine ? endBit - 1 : 0;
    const std::uint64_t blanksLow = window.blanks[0] & insideLow;
    const std::uint64_t blanksHigh = window.blanks[1] & insideHigh;
    const std::uint64_t colonsLow = window.colons[0] & insideLow;
    const std::uint64_t colonsHigh = window.colons[1] & insideHigh;
    // Blanks moved up a byte.
    const std::uint64_t afterBlanksLow = blanksLow << 1;
    const std::uint64_t afterBlanksHigh = blanksHigh << 1 | blanksLow >> 63;
    if (((window.stops[0] & insideLow) | (window.stops[1] & insideHigh)) != 0 ||
        ((blanksLow & afterBlanksLow) | (blanksHigh & afterBlanksHigh)) != 0 || s[n - 1] == ' ')
        return false;

    // Token starts: bytes that are no blank, after a blank or first. Adding
    // them to the bytes that are neither colon nor token end carries each
    // start on to its token's first colon, or to its end when it has none
    // (a blank, or the bit past the line): the carries mark the first colon
    // of every token that begins a word.
    const std::uint64_t endsLow = blanksLow | (longLine ? 0 : endBit);
    const std::uint64_t endsHigh = blanksHigh | (longLine ? endBit : 0);
    const std::uint64_t startsLow = (afterBlanksLow | 1) & ~blanksLow & insideLow;
    const std::uint64_t startsHigh = afterBlanksHigh & ~blanksHigh & insideHigh;
    const std::uint64_t openLow = ~(colonsLow | endsLow);
    const std::uint64_t openHigh = ~(colonsHigh | endsHigh);
    const std::uint64_t landingsLow = openLow + startsLow;
    const std::uint64_t landingsHigh = openHigh + startsHigh + (landingsLow < openLow ? 1 : 0);

    const std::size_t firstPair = texts.pairCount();
    // In a register: the pairs' 32-bit fields could alias the member.
    unsigned events = 0;
    if (((landingsLow & endsLow) | (landingsHigh & endsHigh)) == 0 && (blanksLow & 1) == 0) {
        // No carry reached a token's end: every token holds a colon and is
        // a word of its own, from the blank after the last one to the next.
        // Each word takes at least a colon and a blank.
        ParsedLogLine::Texts::Pair* const pairs = texts.pairs.room((n + 1) / 2);
        std::size_t count = 0;
        BitCursor colonBits(landingsLow & colonsLow, landingsHigh & colonsHigh);
        BitCursor endBits(endsLow, endsHigh);
        std::size_t start = 0;
        do {
            const std::size_t colon = colonBits.next();
            const std::size_t end = endBits.next();
            writePair(pairs[count++], keyId(s + start, colon - start),
                      std::string_view(s + colon + 1, end - colon - 1), events);
            start = end + 1;
        } while (!colonBits.empty());
        texts.pairs.add(count);
        lineEvents = events;
        addRecord(firstPair);
        return true;
    }
    const auto join = [](std::uint64_t low, std::uint64_t high) { return Bits128(high) << 64 | low; };
    const Bits128 blanks = join(blanksLow, blanksHigh);
    Bits128 wordColons = join(landingsLow & colonsLow, landingsHigh & colonsHigh);
    if (wordColons != 0) {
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
