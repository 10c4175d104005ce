// PNG: the chunks are walked through by their lengths, as the decoder does.
#include "render/ImageCheck.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "render/DeflateWalk.h"

namespace zel {

namespace {

using Cursor = ImageCheck::Cursor;

// What the decoder learns from the chunks before it inflates the image data.
struct PngFacts {
    long long data = 0;     // bytes of the image data chunks read whole
    bool ended = false;     // the end chunk found
    std::size_t reached = 0; // where the walk could read no further, if it did not end
    long long width = 0;
    long long height = 0;
    unsigned depth = 8;
    unsigned colour = 0;
    bool interlaced = false;
    bool transparency = false; // a transparency chunk before the image data
    bool dataReached = false;  // an image data chunk's header, after which no transparency counts
    bool apple = false;        // Apple's chunk, after which the image data has no zlib header
};

// The chunk walk the decoder makes up to the end chunk, where it inflates
// the image data chunks, joined (listed in `imageData`, when given).
PngFacts pngFacts(const unsigned char* data, std::size_t available,
                  std::vector<DeflateWalk::Piece>* imageData = nullptr)
{
    PngFacts facts;
    bool headerSeen = false;
    Cursor in{data, available, 8};
    for (;;) {
        const std::size_t chunk = in.at;
        const std::uint32_t length = in.next32();
        char type[4];
        for (char& letter : type)
            letter = static_cast<char>(in.next());
        if (std::memcmp(type, "IEND", 4) == 0) {
            facts.ended = true;
            return facts;
        }
        facts.dataReached |= !in.atEnd() && std::memcmp(type, "IDAT", 4) == 0;
        if (in.atEnd() || length > in.left()) {
            facts.reached = in.atEnd() ? chunk : in.at;
            return facts;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && !headerSeen) {
            headerSeen = true; // the decoder refuses a second one
            Cursor header{data, available, in.at};
            facts.width = header.next32();
            facts.height = header.next32();
            facts.depth = header.next();
            facts.colour = header.next();
            header.skip(2);
            facts.interlaced = header.next() != 0;
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            facts.transparency |= !facts.dataReached;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            facts.data += length;
            if (imageData != nullptr && length > 0)
                imageData->push_back({data + in.at, length});
        } else if (std::memcmp(type, "CgBI", 4) == 0) {
            facts.apple = true;
        } else if ((type[0] & 0x20) == 0 && std::memcmp(type, "PLTE", 4) != 0) {
            facts.reached = chunk;
            return facts; // a critical chunk the decoder does not know ends it
        }
        in.skip(length);
        in.skip(4); // the CRC
    }
}

// Adam7's passes: where each starts and how far apart its pixels are.
const long long passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The decoder's rows of a picture, as inflated: a filter byte and the packed
// samples each.
long long rowBytes(long long width, long long height, long long sampleBits)
{
    return width == 0 ? 0 : height * (1 + (width * sampleBits + 7) / 8);
}

long long channelsOf(const PngFacts& facts)
{
    return facts.colour == 3 ? 1 : (facts.colour & 2 ? 3 : 1) + (facts.colour & 4 ? 1 : 0);
}

// The channels the decoder hands back: a palette's colours, with alpha
// where it has transparency; the samples, with alpha from a transparency
// colour where they have none (it refuses one where they have).
long long handedChannels(const PngFacts& facts)
{
    if (facts.colour == 3)
        return facts.transparency ? 4 : 3;
    return channelsOf(facts) + (facts.transparency && (facts.colour & 4) == 0 ? 1 : 0);
}

// The block the decoder inflates the image data into. It allocates the rows
// of the picture as if it were not interlaced (`first`), then doubles the
// block whenever the data inflates past its end, as far as the data goes:
// past the rows of the picture (`rows`), which it never reads, a few bytes
// of image data could inflate to 1032 times as many. The block may grow
// only as far as the rows need, or as the block of image data the decoder
// gathers from the chunks (`data` bytes) grows anyway (`largest`); the
// decoder fails where the data would inflate further. `grown` is the
// largest it can reach.
struct PngBlock {
    long long rows = 0;
    long long first = 0;
    long long needed = 0;
    long long largest = 0;
    long long grown = 0;
};

PngBlock inflatedBlock(const PngFacts& facts, long long data)
{
    PngBlock block;
    // The block of image data starts at 4096 bytes or its first chunk's and
    // doubles: it stays under twice the data.
    block.largest = std::max(4096LL, 2 * data);
    // Sides the decoder refuses before it inflates anything.
    const long long mostSide = 1LL << 24;
    if (facts.width > mostSide || facts.height > mostSide)
        return block;
    const long long sampleBits = channelsOf(facts) * facts.depth;
    if (facts.interlaced) {
        for (const auto& pass : passes)
            block.rows += rowBytes((facts.width - pass[0] + pass[2] - 1) / pass[2],
                                   (facts.height - pass[1] + pass[3] - 1) / pass[3], sampleBits);
    } else {
        block.rows = rowBytes(facts.width, facts.height, sampleBits);
    }
    // Its guess counts the bytes of a row per channel, in 32 bits.
    const std::uint32_t width = static_cast<std::uint32_t>(facts.width);
    const std::uint32_t height = static_cast<std::uint32_t>(facts.height);
    block.first = ((width * facts.depth + 7) / 8) * height * static_cast<std::uint32_t>(channelsOf(facts)) + height;
    block.needed = std::max(block.first, 1LL);
    while (block.needed < block.rows)
        block.needed *= 2;
    block.largest = std::max(block.largest, block.needed);
    block.grown = block.needed;
    while (2 * block.grown <= block.largest)
        block.grown *= 2;
    return block;
}

const long long blockWork = 1024;
const long long blockHeaderBytes = 256;
const long long walkWork = 128;

std::atomic<bool> imageDataWalked{true};

// Where the decoder inflates the image data, its inflater takes a copy from
// distance code 30 or 31, which deflate never writes, as one from distance
// 0: it copies bytes of its block it never wrote onto themselves, which
// show where they fall in the picture's rows (past them, nothing reads
// them, and the data is read on as the decoder reads it). And past
// the end of the data, where it reads zeros, a copy's extra bits can bring
// it round to the same copy again and again: for ever where the copy is of
// nothing, else until its block is full. Only damaged data does either.
String inflatingFault(const PngFacts& facts, const std::vector<DeflateWalk::Piece>& imageData, const PngBlock& block)
{
    if (!facts.ended || block.grown == 0)
        return String();
    const DeflateWalk::Result walked = DeflateWalk::walk(imageData.data(), imageData.size(), !facts.apple,
                                                         static_cast<std::uint64_t>(block.grown),
                                                         DeflateWalk::Reach::faults,
                                                         static_cast<std::uint64_t>(block.rows));
    if (walked.end == DeflateWalk::End::distanceZero)
        return String("A copy from distance code 30 or 31 in PNG image data");
    if (walked.end == DeflateWalk::End::endlessCopies)
        return String(walked.copied == 0 ? "PNG image data ends in copies the decoder repeats for ever"
                                         : "PNG image data ends in copies the decoder repeats until its block is full");
    return String();
}

} // namespace

void ImageCheck::setPngDataWalked(bool walked)
{
    imageDataWalked = walked;
}

// Three faults:
// - the decoder grows its buffer to a data chunk's stated length before it
//   finds the file too short for it, so a PNG of a few bytes could cost
//   gigabytes;
// - it keeps the palette in memory it never clears and looks every pixel's
//   colour up there unchecked, so a pixel past the palette's last entry
//   would show whatever that memory held. Such a pixel is black, as other
//   decoders show it: a palette with fewer entries than the bit depth can
//   name is handed over filled up with black;
// - its inflater copies from distance 0, and repeats copies past the end
//   of the data (inflatingFault).
ImageCheck::Verdict ImageCheck::checkPNG(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    std::size_t namable = 0; // colours an index can name, in a picture of indexes
    std::size_t palette = 0;
    std::vector<std::size_t> shortPalettes;
    const bool walked = imageDataWalked;
    std::vector<DeflateWalk::Piece> imageData;
    const PngFacts facts = pngFacts(data, size, walked ? &imageData : nullptr);
    const PngBlock block = inflatedBlock(facts, facts.data);
    verdict.largestBlock = static_cast<std::size_t>(block.largest);
    std::size_t p = 8;
    while (p + 8 <= size) {
        const std::uint32_t length = Cursor{data, size, p}.next32();
        const unsigned char* type = data + p + 4;
        const std::size_t body = p + 8;
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        // The decoder fails on any chunk that runs past the end of the file,
        // once it has read zeros where the next one should stand.
        if (length > size - body) {
            if (std::memcmp(type, "IDAT", 4) == 0)
                verdict.fault = String("a PNG data chunk claims ") + static_cast<unsigned long long>(length) +
                                " bytes where " + static_cast<unsigned long long>(size - body) + " are left";
            else
                verdict.fault = String("A chunk runs past the end in PNG");
            return verdict;
        }
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13 && data[body + 9] == 3 && data[body + 8] <= 8)
            namable = std::size_t(1) << data[body + 8];
        // An empty palette stays as it is: the decoder refuses it.
        if (std::memcmp(type, "PLTE", 4) == 0 && length <= 3 * 256 && length % 3 == 0) {
            palette = length / 3;
            if (palette > 0 && palette < namable)
                shortPalettes.push_back(p);
        }
        if (std::memcmp(type, "tRNS", 4) == 0 && namable != 0 && palette != 0 && length > palette) {
            // The decoder refuses this; it would not, once the palette is filled up.
            verdict.fault = String("Transparency for more colours than the palette holds in PNG");
            return verdict;
        }
        p = body + length + 4;
    }
    if (walked) {
        verdict.fault = inflatingFault(facts, imageData, block);
        if (verdict.refused())
            return verdict;
    }
    if (shortPalettes.empty())
        return verdict;
    std::size_t from = 0;
    for (const std::size_t chunk : shortPalettes) {
        const std::size_t length = Cursor{data, size, chunk}.next32();
        verdict.amended.insert(verdict.amended.end(), data + from, data + chunk);
        appendBigEndian(verdict.amended, static_cast<std::uint32_t>(3 * namable), 4);
        verdict.amended.insert(verdict.amended.end(), data + chunk + 4, data + chunk + 8 + length);
        verdict.amended.insert(verdict.amended.end(), 3 * namable - length, 0);
        from = chunk + 8 + length; // the CRC, which the decoder does not check, stays as it was
    }
    verdict.amended.insert(verdict.amended.end(), data + from, data + size);
    return verdict;
}

// The probe stops at the header of grey or RGB samples. The walk may end in
// bytes cut short before an image data chunk, past which no transparency
// chunk counts.
int ImageCheck::pngHandedBack(const unsigned char* data, std::size_t available, std::size_t size, int probed)
{
    const PngFacts facts = pngFacts(data, available);
    if (!facts.dataReached && !facts.ended && available < size)
        return 0;
    return facts.colour == 3 ? probed : static_cast<int>(handedChannels(facts));
}

// Deflate makes at most 1032 bytes of a byte, and a byte of 1-bit pixels
// holds 8: a picture larger than that cannot be decoded from its data at all
// (the decoder fails on it, once it has inflated what there is), so this
// bound has no margin to leave.
//
// The decoder inflates the rows, unfilters them into rows of its own (16-bit
// samples turned to the machine's order in a pass of their own; samples of
// fewer bits unpacked to bytes), for an interlaced picture pass by pass and
// then copied into place a pixel at a time, adds the transparency of a
// colour, looks a palette up into a new block, cuts 16-bit samples to 8 in
// another, and the reader copies what it hands back. Measured against an
// 8-bit picture (ImageCheckCost.cpp), a byte inflated and unfiltered at the
// dearest filter costs 4, a byte of the rows written 2, and turned to the
// machine's order or unpacked 1 more, an interlaced pixel 5 and its bytes 2
// more, a pixel given the transparency of its colour 2, a byte a palette
// gives 2, a byte handed back 1; a byte inflated past the rows 1, and one
// its block grows by past what the rows need 1 for zeroing it.
//
// The rows need at least a 1032nd of their bytes of image data. The rest
// may be deflate blocks of fixed codes and nothing else, 10 bits each, for
// every one of which the decoder builds its tables of 288 and 32 codes
// anew: a byte of them costs 1024. The first 256 such bytes are left out:
// the headers of the few blocks a real encoder writes for its densest data
// take about that much (eight blocks, 110 bytes, for 32 MiB of rows), and
// as blocks of nothing they would cost a thousandth of what needs no pay.
//
// The check walks the image data through first, as the decoder inflates it
// (inflatingFault), and once more where the data ends within a block: at
// most a code a bit, and a block's own codes built, twice over, up to 128 a
// byte of it. Of the bytes the rows need, each stands for a thousand bytes
// of rows, which cost 7 each; the others pay for it beside their blocks.
ImageCheck::Payment ImageCheck::payPNG(const unsigned char* data, std::size_t available, std::size_t size,
                                       const Picture& picture)
{
    const PngFacts facts = pngFacts(data, available);
    Payment payment;
    payment.paid = facts.data;
    payment.pixelsPerByte = 8256;
    if (!facts.ended && available == size) {
        payment.decodes = false; // the decoder fails before it inflates anything
        return payment;
    }
    if (!facts.ended)
        payment.paid += bytesFrom(static_cast<long long>(facts.reached), size);
    const bool palette = facts.colour == 3;
    const long long sampleBytes = facts.depth == 16 ? 2 : 1;
    // The channels of the picture handed back, and of the decoder's rows.
    const long long handed = handedChannels(facts);
    const long long rowChannels = palette ? 1 : handed;
    const long long pixels = picture.pixels();
    const PngBlock inflated = inflatedBlock(facts, payment.paid);
    const long long rows = pixels * rowChannels * sampleBytes;
    payment.work = 4 * inflated.rows + 2 * rows + pixels * handed;
    // Data inflated past the picture's rows, into a block grown further
    // than they need: its bytes inflated and zeroed.
    payment.work += 2 * inflated.grown - inflated.needed - inflated.rows;
    // Image data the rows do not need may be blocks of nothing, for each of
    // which the decoder builds its code tables anew.
    const long long blockBytes = payment.paid - (inflated.rows + 1031) / 1032 - blockHeaderBytes;
    if (blockBytes > 0)
        payment.work += (blockWork + walkWork) * blockBytes;
    if (facts.depth != 8)
        payment.work += rows;
    if (facts.interlaced)
        payment.work += 5 * pixels + 2 * rows;
    if (palette)
        payment.work += 2 * pixels * handed;
    else if (facts.transparency)
        payment.work += 2 * pixels;
    return payment;
}

} // namespace zel
