// The decoder's inflater reads its bits through a 32-bit buffer it fills a
// byte at a time, with zeros once the data is spent, and fails where it would
// look for a code with fewer than 16 bits in hand and no byte left. Where it
// fails, and what it reads past the end, both depend on how many bits it
// holds at each step; but it holds at most 32, so until a code starts within
// the last four bytes of the data nothing it does depends on that count. A
// walk goes without it, its codes looked up as fast as they can be
// (DeflateRun), and only one that reaches that far is walked again, a code
// at a time, counting as the decoder does, beside a reader of its own that
// loads eight bytes at a time.
#include "render/DeflateWalk.h"

#include <cstring>

#include "render/DeflateCode.h"
#include "render/DeflateRun.h"

namespace zel {

namespace {

using Result = DeflateWalk::Result;
using End = DeflateWalk::End;
using Entry = DeflateCode::Entry;
using Alphabet = DeflateCode::Alphabet;

const std::uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The count of bits the decoder holds after it reads a code and its extra
// bits, or two literals' codes, from each count it held before: it fills up
// past 24 bits, a byte at a time, where it holds fewer than 16 before a code
// or fewer than the extra bits before them. A code moves along the row of
// its bits and extra bits, two literals along one of their own.
struct DecoderCounts {
    static const unsigned rowLength = 33;
    std::uint8_t after[2 * 256 * rowLength];

    DecoderCounts()
    {
        for (unsigned row = 0; row < 256; ++row)
            for (int holds = 0; holds < static_cast<int>(rowLength); ++holds) {
                const unsigned first = row & 15;
                const unsigned second = row >> 4;
                after[row * rowLength + static_cast<unsigned>(holds)] =
                    static_cast<std::uint8_t>(taken(taken(holds, 16, first), static_cast<int>(second), second));
                after[(256 + row) * rowLength + static_cast<unsigned>(holds)] =
                    static_cast<std::uint8_t>(taken(taken(holds, 16, first), 16, second));
            }
    }

    static unsigned rowOf(Entry entry)
    {
        const unsigned bits = DeflateCode::codeBitsOf(entry);
        if (DeflateCode::literalsIn(entry) == 2)
            return (256 + (bits | (DeflateCode::spanOf(entry) - bits) << 4)) * rowLength;
        return (bits | DeflateCode::extraCountOf(entry) << 4) * rowLength;
    }

    static int taken(int holds, int needed, unsigned count)
    {
        const int filled = holds < needed ? 25 + ((holds - 1) & 7) : holds;
        return filled - static_cast<int>(count);
    }
};

const DecoderCounts& decoderCounts()
{
    static const DecoderCounts counts;
    return counts;
}

// Two readers of the same bits: ours, which loads eight bytes at a time
// where the piece it is in holds them, and holds at least 56 bits after
// each fill; and the decoder's, of which only the count of bits it holds is
// kept (the bytes it has taken follow from that).
struct Bits {
    using Piece = DeflateWalk::Piece;

    const Piece* pieces = nullptr;
    std::size_t count = 0;
    std::size_t piece = 0;
    // The piece read: its bytes, the next to load (past the last piece's
    // end, counting the zeros read), and where it starts in the stream.
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t next = 0;
    std::size_t offset = 0;
    std::size_t total = 0;
    std::uint64_t bits = 0;
    unsigned held = 0;
    unsigned decoderHolds = 0;

    Bits(const Piece* pieces, std::size_t count) : pieces(pieces), count(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            total += pieces[i].size;
        if (count > 0) {
            data = pieces[0].data;
            size = pieces[0].size;
        }
    }

    // The next byte of the stream, 0 past its end.
    unsigned nextByte()
    {
        while (next >= size && piece + 1 < count) {
            offset += size;
            ++piece;
            data = pieces[piece].data;
            size = pieces[piece].size;
            next = 0;
        }
        const unsigned byte = next < size ? data[next] : 0;
        ++next;
        return byte;
    }

    void refill()
    {
        if (next + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + next, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            bits |= word << held;
            next += (63 - held) >> 3;
            held |= 56;
            return;
        }
        while (held <= 56) {
            bits |= static_cast<std::uint64_t>(nextByte()) << held;
            held += 8;
        }
    }

    // Where the next byte is loaded from, in the stream.
    std::size_t loaded() const { return offset + next; }
    std::uint64_t read() const { return 8 * static_cast<std::uint64_t>(loaded()) - held; }
    // The bytes the decoder has taken, zeros past the end counted.
    std::size_t fetched() const { return static_cast<std::size_t>((read() + decoderHolds) / 8); }
    bool pastTheEnd() const { return read() >= 8 * static_cast<std::uint64_t>(total); }

    // Whether the decoder reads a code here: it fails where it holds fewer
    // than 16 bits and has taken every byte.
    bool codeReadable() const { return decoderHolds >= 16 || fetched() < total; }

    // A code and its extra bits, where the decoder reads it: their value.
    unsigned take(Entry found, const DecoderCounts& counts)
    {
        decoderHolds = counts.after[DecoderCounts::rowOf(found) + decoderHolds];
        const unsigned value = DeflateCode::valueOf(found, bits);
        bits >>= DeflateCode::spanOf(found);
        held -= DeflateCode::spanOf(found);
        return value;
    }

    // Bits read for themselves.
    unsigned receive(unsigned count)
    {
        decoderHolds = static_cast<unsigned>(
            DecoderCounts::taken(static_cast<int>(decoderHolds), static_cast<int>(count), count));
        const unsigned value = static_cast<unsigned>(bits & ((1u << count) - 1));
        bits >>= count;
        held -= count;
        return value;
    }

    // Up to the next byte: the bytes held then follow in order.
    void alignToByte()
    {
        bits >>= held & 7;
        held &= ~7u;
        decoderHolds = 0;
    }

    // The next byte once aligned, from those held first.
    unsigned alignedByte()
    {
        if (held == 0)
            return nextByte();
        const unsigned byte = static_cast<unsigned>(bits & 255);
        bits >>= 8;
        held -= 8;
        return byte;
    }

    // Reading on from a byte of the stream at or past the next one loaded.
    void skipTo(std::size_t at)
    {
        bits = 0;
        held = 0;
        while (piece + 1 < count && at >= offset + size) {
            offset += size;
            ++piece;
            data = pieces[piece].data;
            size = pieces[piece].size;
        }
        next = at - offset;
    }
};

class Walker {
public:
    // `counted`: whether the walk keeps the decoder's count of bits in hand.
    Walker(const DeflateWalk::Piece* pieces, std::size_t count, std::uint64_t capacity, std::uint64_t shown,
           bool counted, bool laneAhead)
        : in(pieces, count), capacity(capacity), shown(shown), counts(decoderCounts()), counted(counted),
          laneAhead(laneAhead)
    {
    }

    // Whether a walk without the count stopped where the decoder's count
    // decides what it does: its result says nothing then.
    bool countNeeded() const { return needed; }

    Result walk(bool zlibHeader, DeflateWalk::Reach reach)
    {
        if (zlibHeader) {
            const unsigned method = in.nextByte();
            const unsigned flags = in.nextByte();
            if (in.total <= 2 || (method * 256 + flags) % 31 != 0)
                return failed("bad zlib header");
            if ((flags & 32) != 0)
                return failed("no preset dict");
            if ((method & 15) != 8)
                return failed("bad compression");
        }
        for (;;) {
            in.refill();
            const unsigned last = in.receive(1);
            const unsigned type = in.receive(2);
            if (type == 0) {
                if (const char* failure = storedBlock())
                    return failed(failure);
            } else if (type == 3) {
                return failed(""); // the decoder gives up without a word
            } else {
                if (type == 2) {
                    if (const char* failure = readCodes())
                        return failed(failure);
                }
                const DeflateCode& lengths = type == 1 ? DeflateCode::fixedLengths() : lengthCode;
                const DeflateCode& distances = type == 1 ? DeflateCode::fixedDistances() : distanceCode;
                if (last != 0 && reach == DeflateWalk::Reach::faults && type == 2 && harmless()) {
                    Result result;
                    result.end = End::harmless;
                    result.inflated = inflated;
                    return result;
                }
                const std::uint64_t start = in.read();
                const Result result = codedBlock(lengths, distances);
                if (result.end != End::finished)
                    return result;
                lastBlockBytes = static_cast<std::size_t>((in.read() - start) / 8);
            }
            if (last != 0) {
                Result result;
                result.end = End::finished;
                result.inflated = inflated;
                return result;
            }
        }
    }

private:
    Result failed(const char* failure) const
    {
        Result result;
        result.inflated = inflated;
        result.failure = failure;
        return result;
    }

    // Whether the decoder's count of bits in hand may decide what it does
    // at a code starting where `at` reads next: only where it may have taken
    // every byte, holding as many as 32 bits.
    bool countMatters(const Bits& at)
    {
        if (counted || at.read() + 32 < 8 * static_cast<std::uint64_t>(at.total))
            return false;
        needed = true;
        return true;
    }

    // The decoder drops the bits up to the next byte, then reads the
    // block's length and its complement from the bytes it holds and on.
    const char* storedBlock()
    {
        in.alignToByte();
        unsigned header[4];
        for (unsigned& byte : header)
            byte = in.alignedByte();
        const unsigned length = header[1] * 256 + header[0];
        if (header[3] * 256 + header[2] != (length ^ 0xFFFF))
            return "zlib corrupt";
        const std::size_t from = in.loaded() - in.held / 8 < in.total ? in.loaded() - in.held / 8 : in.total;
        if (length > in.total - from)
            return "read past buffer";
        if (length > capacity - inflated)
            return "outofmem";
        inflated += length;
        in.skipTo(from + length);
        in.decoderHolds = 0;
        return nullptr;
    }

    // A block's own codes.
    const char* readCodes()
    {
        in.refill();
        const unsigned lengthCount = in.receive(5) + 257;
        const unsigned distanceCount = in.receive(5) + 1;
        const unsigned codeLengthCount = in.receive(4) + 4;
        std::uint8_t codeLengths[19] = {};
        for (unsigned i = 0; i < codeLengthCount; ++i) {
            in.refill();
            codeLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(in.receive(3));
        }
        if (const char* failure = codeLengthCode.build(codeLengths, 19, Alphabet::codeLengths))
            return failure;
        const unsigned total = lengthCount + distanceCount;
        unsigned n = 0;
        while (n < total) {
            in.refill();
            if (countMatters(in))
                return "";
            if (!in.codeReadable())
                return "bad codelengths";
            const Entry found = codeLengthCode.decode(in.bits);
            if (found == 0)
                return "bad codelengths";
            in.take(found, counts);
            const unsigned symbol = DeflateCode::baseOf(found);
            if (symbol < 16) {
                lengths[n++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t fill = 0;
            unsigned repeat = 0;
            if (symbol == 16) {
                repeat = in.receive(2) + 3;
                if (n == 0)
                    return "bad codelengths";
                fill = lengths[n - 1];
            } else if (symbol == 17) {
                repeat = in.receive(3) + 3;
            } else {
                repeat = in.receive(7) + 11;
            }
            if (total - n < repeat)
                return "bad codelengths";
            std::memset(lengths + n, fill, repeat);
            n += repeat;
        }
        blockLengthCount = lengthCount;
        blockDistanceCount = distanceCount;
        if (const char* failure = lengthCode.build(lengths, lengthCount, Alphabet::literalsAndLengths))
            return failure;
        if (const char* failure = distanceCode.build(lengths + lengthCount, distanceCount, Alphabet::distances))
            return failure;
        lengthCode.pairLiterals();
        lengthCode.joinDistances(distanceCode);
        lengthCode.makePlain();
        return nullptr;
    }

    // The symbol of the code of zeros: the first of the shortest.
    static unsigned zeroCode(const std::uint8_t* lengths, unsigned count)
    {
        unsigned found = count;
        for (unsigned symbol = 0; symbol < count; ++symbol)
            if (lengths[symbol] != 0 && (found == count || lengths[symbol] < lengths[found]))
                found = symbol;
        return found;
    }

    // Whether the decoder, reading the same copy from zeros again and again
    // (a code of `lengthBits` bits and `lengthExtra` extra bits, then one of
    // `distanceBits` and `distanceExtra`), can come round to a count of
    // bits it held before, from any count.
    static bool comesRound(unsigned lengthBits, unsigned lengthExtra, unsigned distanceBits, unsigned distanceExtra)
    {
        for (int start = 0; start <= 32; ++start) {
            std::uint64_t seen = 0;
            for (int holds = start; holds >= 16;) {
                if ((seen >> holds & 1) != 0)
                    return true;
                seen |= std::uint64_t(1) << holds;
                holds = DecoderCounts::taken(holds - static_cast<int>(lengthBits), static_cast<int>(lengthExtra),
                                             lengthExtra);
                if (holds < 16)
                    break;
                holds = DecoderCounts::taken(holds - static_cast<int>(distanceBits),
                                             static_cast<int>(distanceExtra), distanceExtra);
            }
        }
        return false;
    }

    // Whether a block of its own codes can bring about neither fault: it
    // has no code for distance 30 or 31, and the zeros past the end of the
    // data read as a literal, the block's end, or copies that never come
    // round.
    bool harmless() const
    {
        const std::uint8_t* distances = lengths + blockLengthCount;
        for (unsigned symbol = 30; symbol < blockDistanceCount; ++symbol)
            if (distances[symbol] != 0)
                return false;
        const unsigned length = zeroCode(lengths, blockLengthCount);
        const unsigned away = zeroCode(distances, blockDistanceCount);
        if (length <= 256 || length >= blockLengthCount || away >= blockDistanceCount)
            return true;
        return !comesRound(lengths[length], DeflateCode::extraBitsOf(Alphabet::literalsAndLengths, length),
                           distances[away], DeflateCode::extraBitsOf(Alphabet::distances, away));
    }

    // Past the end of the data the decoder reads the same code from the
    // zeros every time, so what it does there depends only on the bits it
    // holds when it reads the next literal or length: once a count comes
    // round again, it goes round for ever, until its block is full.
    struct Rounds {
        std::uint64_t seen = 0;
        std::uint64_t inflatedAt[33];

        // Where the count comes round, what a round adds.
        bool again(unsigned holds, std::uint64_t inflated, std::uint64_t& perRound)
        {
            if ((seen >> holds & 1) == 0) {
                seen |= std::uint64_t(1) << holds;
                inflatedAt[holds] = inflated;
                return false;
            }
            perRound = inflated - inflatedAt[holds];
            return true;
        }
    };

    // Where the decoder can neither run out of data nor fill its block
    // within the next literal or copy, nothing but the codes needs a look.
    static const std::uint64_t roomyOutput = 2 * 258;
    static const std::size_t roomyInput = 24;

    // About how many bytes the block takes yet, from the last block's size:
    // an encoder's blocks hold about as many codes each.
    std::size_t expectedBytes(std::uint64_t walkedBits) const
    {
        if (lastBlockBytes == 0)
            return 0;
        const std::size_t walked = static_cast<std::size_t>(walkedBits / 8);
        return lastBlockBytes > walked ? lastBlockBytes - walked : 1;
    }

    // A copy's distance where the decoder reads it, checked as it checks
    // it: false where the walk ends there, in `ended`.
    bool copies(Bits& bits, std::uint64_t& written, unsigned length, Entry away, Result& ended) const
    {
        const unsigned distance = bits.take(away, counts);
        ended.inflated = written;
        if (written < distance) {
            ended.end = End::failed;
            ended.failure = "bad dist";
        } else if (distance == 0 && length != 0 && written < shown) {
            ended.end = End::distanceZero;
            ended.copied = length;
        } else if (length > capacity - written) {
            ended.end = End::failed;
            ended.failure = "outofmem";
        } else {
            written += length;
            return true;
        }
        return false;
    }

    // The same codes as DeflateRun walks, counting as the decoder does, up
    // to two entries of literals between fills. False where the block ends
    // or the walk does, in `ended`.
    bool countedCodes(Bits& bits, std::uint64_t& written, std::size_t roomyUpTo, std::uint64_t writtenUpTo,
                      const DeflateCode& lengths, const DeflateCode& distances, Result& ended) const
    {
        const auto stop = [&](End end, const char* failure, std::uint64_t copied) {
            ended.end = end;
            ended.failure = failure;
            ended.inflated = written;
            ended.copied = copied;
            return false;
        };
        while (bits.next < roomyUpTo && written < writtenUpTo) {
            bits.refill();
            Entry found = lengths.fast[bits.bits & lengths.fastMask];
            if (DeflateCode::isLiteral(found)) {
                bits.take(found, counts);
                written += DeflateCode::literalsIn(found);
                // Another code of up to 15 bits is still in hand.
                found = lengths.fast[bits.bits & lengths.fastMask];
                if (DeflateCode::isLiteral(found)) {
                    bits.take(found, counts);
                    written += DeflateCode::literalsIn(found);
                    continue;
                }
                bits.refill();
            }
            found = DeflateCode::firstOf(found);
            if (found == DeflateCode::unresolved) {
                found = lengths.slowly(bits.bits);
                if (found == 0)
                    return stop(End::failed, "bad huffman code", 0);
                if (DeflateCode::isLiteral(found)) {
                    bits.take(found, counts);
                    ++written;
                    continue;
                }
            }
            const unsigned length = bits.take(found, counts);
            if (DeflateCode::endsBlock(found))
                return stop(End::finished, "", 0);
            const Entry away = distances.decode(bits.bits);
            if (away == 0)
                return stop(End::failed, "bad huffman code", 0);
            if (!copies(bits, written, length, away, ended))
                return false;
        }
        return true;
    }

    Result codedBlock(const DeflateCode& lengths, const DeflateCode& distances)
    {
        Bits bits = in;
        std::uint64_t written = inflated;
        Rounds rounds;
        const auto leave = [&](End end, const char* failure, std::uint64_t copied) {
            in = bits;
            inflated = written;
            Result result;
            result.end = end;
            result.failure = failure;
            result.inflated = written;
            result.copied = copied;
            return result;
        };
        const std::uint64_t start = bits.read();
        const std::uint64_t writtenUpTo = capacity > roomyOutput ? capacity - roomyOutput : 0;
        for (;;) {
            // Within the piece read: the data's end lies past it.
            const std::size_t roomyUpTo = bits.size > roomyInput ? bits.size - roomyInput : 0;
            if (!counted && bits.next < roomyUpTo && written < writtenUpTo) {
                DeflateRun::Lane lane{bits.data + bits.next, bits.bits, bits.held, written};
                const DeflateRun::Bounds bounds{bits.data + roomyUpTo, writtenUpTo, shown,
                                                expectedBytes(bits.read() - start)};
                unsigned copied = 0;
                const DeflateRun::Stop stop = DeflateRun::run(lane, lengths, distances, bounds, laneAhead, copied);
                bits.next = static_cast<std::size_t>(lane.at - bits.data);
                bits.bits = lane.bits;
                bits.held = lane.held;
                written = lane.inflated;
                switch (stop) {
                case DeflateRun::Stop::bounds:
                    break;
                case DeflateRun::Stop::blockEnd:
                    return leave(End::finished, "", 0);
                case DeflateRun::Stop::badCode:
                    return leave(End::failed, "bad huffman code", 0);
                case DeflateRun::Stop::badDistance:
                    return leave(End::failed, "bad dist", 0);
                case DeflateRun::Stop::fromNothing:
                    return leave(End::distanceZero, "", copied);
                }
            }
            if (counted) {
                Result ended;
                if (!countedCodes(bits, written, roomyUpTo, writtenUpTo, lengths, distances, ended)) {
                    in = bits;
                    inflated = written;
                    return ended;
                }
            }
            // Near the end of the data, of a piece or of the block, a code at a time.
            bits.refill();
            if (countMatters(bits))
                return leave(End::failed, "", 0);
            std::uint64_t perRound = 0;
            if (bits.next > bits.size && bits.pastTheEnd() && rounds.again(bits.decoderHolds, written, perRound))
                return leave(End::endlessCopies, "", perRound);
            if (!bits.codeReadable())
                return leave(End::failed, "bad huffman code", 0);
            const Entry found = DeflateCode::firstOf(lengths.decode(bits.bits));
            if (found == 0)
                return leave(End::failed, "bad huffman code", 0);
            const unsigned length = bits.take(found, counts);
            if (DeflateCode::isLiteral(found)) {
                if (written >= capacity)
                    return leave(End::failed, "outofmem", 0);
                ++written;
                continue;
            }
            if (DeflateCode::endsBlock(found))
                return leave(End::finished, "", 0);
            if (countMatters(bits))
                return leave(End::failed, "", 0);
            if (!bits.codeReadable())
                return leave(End::failed, "bad huffman code", 0);
            const Entry away = distances.decode(bits.bits);
            if (away == 0)
                return leave(End::failed, "bad huffman code", 0);
            Result ended;
            if (!copies(bits, written, length, away, ended))
                return leave(ended.end, ended.failure, ended.copied);
        }
    }

    Bits in;
    std::uint64_t capacity;
    std::uint64_t shown;
    const DecoderCounts& counts;
    const bool counted;
    const bool laneAhead;
    bool needed = false;
    std::uint64_t inflated = 0;
    std::size_t lastBlockBytes = 0;
    // The lengths of the last block's own codes.
    std::uint8_t lengths[288 + 32];
    unsigned blockLengthCount = 0;
    unsigned blockDistanceCount = 0;
    DeflateCode codeLengthCode;
    DeflateCode lengthCode;
    DeflateCode distanceCode;
};

} // namespace

DeflateWalk::Result DeflateWalk::walk(const Piece* pieces, std::size_t count, bool zlibHeader,
                                      std::uint64_t capacity, Reach reach, std::uint64_t shown, Lanes lanes)
{
    const bool laneAhead = lanes == Lanes::two;
    {
        Walker quick(pieces, count, capacity, shown, false, laneAhead);
        const Result result = quick.walk(zlibHeader, reach);
        if (!quick.countNeeded())
            return result;
    }
    Walker counting(pieces, count, capacity, shown, true, laneAhead);
    return counting.walk(zlibHeader, reach);
}

DeflateWalk::Result DeflateWalk::walk(const unsigned char* data, std::size_t size, bool zlibHeader,
                                      std::uint64_t capacity, Reach reach, std::uint64_t shown, Lanes lanes)
{
    const Piece whole{data, size};
    return walk(&whole, 1, zlibHeader, capacity, reach, shown, lanes);
}

} // namespace zel
