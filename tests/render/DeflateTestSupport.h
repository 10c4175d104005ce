#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace deflatetest {

using Bytes = std::vector<unsigned char>;

// Deflate streams written bit by bit, so that a test can say exactly which
// blocks, codes and symbols a stream holds, sound or not.
class DeflateWriter {
public:
    // Extra bits of each length symbol from 257 and each distance symbol.
    static unsigned lengthExtra(unsigned symbol)
    {
        return symbol < 265 || symbol > 284 ? 0 : (symbol - 261) / 4;
    }
    static unsigned distanceExtra(unsigned symbol) { return symbol < 4 || symbol > 29 ? 0 : symbol / 2 - 1; }

    // A value, lowest bit first.
    void put(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            bits.push_back(static_cast<unsigned char>((value >> i) & 1));
    }

    // The block header, then the fixed codes.
    void fixedBlock(bool last)
    {
        put(last ? 1 : 0, 1);
        put(1, 2);
        std::vector<unsigned> lengths(288, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        lengthCodes = canonical(lengths);
        distanceCodes = canonical(std::vector<unsigned>(32, 5));
    }

    // The block header and its codes' lengths, each written as it is (no
    // runs), by a code of 5 bits for every length. `lengths` holds the
    // literal and length symbols' (257 to 288 of them), `distances` the
    // distance symbols' (1 to 32).
    void dynamicBlock(bool last, const std::vector<unsigned>& lengths, const std::vector<unsigned>& distances)
    {
        std::vector<Written> written;
        for (const std::vector<unsigned>* list : {&lengths, &distances})
            for (unsigned length : *list)
                written.push_back({length, 0});
        dynamicHeader(last, static_cast<unsigned>(lengths.size()), static_cast<unsigned>(distances.size()),
                      std::vector<unsigned>(19, 5), written);
        codes(lengths, distances);
    }

    // The codes of a block whose header dynamicHeader wrote, for the
    // symbols written after it.
    void codes(const std::vector<unsigned>& lengths, const std::vector<unsigned>& distances)
    {
        lengthCodes = canonical(lengths);
        distanceCodes = canonical(distances);
    }

    // A code length's symbol (0 to 15, or 16 to 18 for runs) and the value
    // of its extra bits.
    struct Written {
        unsigned symbol;
        unsigned extra;
    };

    // The block header as given: the counts of literal and length codes and
    // of distance codes, the lengths of the code lengths' own code (19, in
    // symbol order, all written), then the code lengths' symbols in it.
    void dynamicHeader(bool last, unsigned lengthCount, unsigned distanceCount,
                       const std::vector<unsigned>& codeLengthLengths, const std::vector<Written>& written)
    {
        static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        put(last ? 1 : 0, 1);
        put(2, 2);
        put(lengthCount - 257, 5);
        put(distanceCount - 1, 5);
        put(19 - 4, 4);
        for (unsigned symbol : order)
            put(codeLengthLengths[symbol], 3);
        const std::vector<Code> codes = canonical(codeLengthLengths);
        const unsigned extraBits[3] = {2, 3, 7};
        for (const Written& w : written) {
            code(codes[w.symbol]);
            if (w.symbol >= 16)
                put(w.extra, extraBits[w.symbol - 16]);
        }
    }

    // The header, up to the next byte, the length and its complement
    // (`complement` in its place where not 0), then the bytes.
    void storedBlock(bool last, const Bytes& bytes, unsigned complement = 0)
    {
        put(last ? 1 : 0, 1);
        put(0, 2);
        while (bits.size() % 8 != 0)
            bits.push_back(0);
        const unsigned length = static_cast<unsigned>(bytes.size());
        put(length, 16);
        put(complement != 0 ? complement : length ^ 0xFFFF, 16);
        for (unsigned char byte : bytes)
            put(byte, 8);
    }

    void symbol(unsigned symbol) { code(lengthCodes[symbol]); }
    void end() { symbol(256); }
    // A length symbol and its extra bits, then a distance symbol and its.
    void copy(unsigned lengthSymbol, unsigned lengthBits, unsigned distanceSymbol, unsigned distanceBits)
    {
        symbol(lengthSymbol);
        put(lengthBits, lengthExtra(lengthSymbol));
        code(distanceCodes[distanceSymbol]);
        put(distanceBits, distanceExtra(distanceSymbol));
    }

    // The stream so far, its last byte filled up with zeros; after a zlib
    // header if asked for (no check value: the decoder reads none).
    Bytes bytes(bool zlibHeader = true) const
    {
        Bytes out;
        if (zlibHeader)
            out = {0x78, 0x01};
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            unsigned byte = 0;
            for (std::size_t j = 0; j < 8 && i + j < bits.size(); ++j)
                byte |= static_cast<unsigned>(bits[i + j]) << j;
            out.push_back(static_cast<unsigned char>(byte));
        }
        return out;
    }

private:
    struct Code {
        unsigned bits = 0;
        unsigned length = 0;
    };

    // Deflate's canonical code for each symbol of the lengths given.
    static std::vector<Code> canonical(const std::vector<unsigned>& lengths)
    {
        unsigned counts[16] = {};
        for (unsigned length : lengths)
            ++counts[length];
        counts[0] = 0;
        unsigned next[16] = {};
        unsigned code = 0;
        for (int length = 1; length < 16; ++length) {
            code = (code + counts[length - 1]) << 1;
            next[length] = code;
        }
        std::vector<Code> codes(lengths.size());
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] != 0)
                codes[symbol] = {next[lengths[symbol]]++, lengths[symbol]};
        return codes;
    }

    // A Huffman code goes highest bit first.
    void code(const Code& code)
    {
        for (unsigned i = code.length; i-- > 0;)
            bits.push_back(static_cast<unsigned char>((code.bits >> i) & 1));
    }

    std::vector<unsigned char> bits;
    std::vector<Code> lengthCodes;
    std::vector<Code> distanceCodes;
};

// Code lengths for `count` symbols: those given, the others none.
inline std::vector<unsigned> lengthsWith(const std::vector<std::pair<unsigned, unsigned>>& symbols,
                                         unsigned count = 288)
{
    std::vector<unsigned> lengths(count, 0);
    for (const auto& symbol : symbols)
        lengths[symbol.first] = symbol.second;
    return lengths;
}

// A last block of its own codes whose data ends after `literals` literals
// (nine 'A', then 'B'), where the code of seven zeros is the length symbol
// given and the distance code of fifteen zeros is 6, whose two extra bits
// make the decoder fill up from 1 bit to 25: from 13 literals on, the zeros
// past the end read as that copy again and again, the decoder holding the
// same count of bits each time round.
inline Bytes endingInCopies(unsigned lengthSymbol, unsigned literals)
{
    DeflateWriter w;
    std::vector<unsigned> distances(7, 0);
    distances[6] = 15;
    w.dynamicBlock(true, lengthsWith({{lengthSymbol, 7}, {'A', 8}, {'B', 9}}), distances);
    for (unsigned i = 0; i < literals; ++i)
        w.symbol(i < 9 ? 'A' : 'B');
    return w.bytes();
}

} // namespace deflatetest
