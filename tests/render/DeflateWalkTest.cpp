#include "render/DeflateWalk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "render/DeflateTestSupport.h"

// The judge of every case is the decoder itself: Debian's stb_image, the
// header the engine compiles, compiled here once more with blocks that start
// filled with a byte of the test's choice and grow no further than it says,
// so that what it inflates from bytes it never wrote shows as what changes
// with that byte.
namespace {

unsigned char decoderFill = 0;
std::size_t decoderLargest = 0;

void* filledMalloc(std::size_t size)
{
    void* block = std::malloc(size > 0 ? size : 1);
    if (block != nullptr)
        std::memset(block, decoderFill, size);
    return block;
}

void* filledRealloc(void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize > decoderLargest)
        return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, newSize));
    if (grown != nullptr && newSize > oldSize)
        std::memset(grown + oldSize, decoderFill, newSize - oldSize);
    return grown;
}

} // namespace

#define STBI_MALLOC(size) filledMalloc(size)
#define STBI_REALLOC_SIZED(block, oldSize, newSize) filledRealloc(block, oldSize, newSize)
#define STBI_FREE(block) std::free(block)
// The engine's copy holds the one name the header does not make static.
#define stbi__g_failure_reason deflateWalkTestFailureReason
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace {

using deflatetest::Bytes;
using deflatetest::DeflateWriter;
using deflatetest::endingInCopies;
using deflatetest::lengthsWith;
using End = zel::DeflateWalk::End;

const char* endName(End end)
{
    switch (end) {
    case End::finished:
        return "finished";
    case End::failed:
        return "failed";
    case End::distanceZero:
        return "distanceZero";
    case End::endlessCopies:
        return "endlessCopies";
    case End::harmless:
        return "harmless";
    }
    return "?";
}

// What the decoder makes of a stream, its blocks starting filled with `fill`.
struct Inflated {
    bool done = false;
    std::string failure;
    Bytes bytes;
};

Inflated inflatedByTheDecoder(const Bytes& stream, bool zlibHeader, std::size_t capacity, unsigned char fill)
{
    decoderFill = fill;
    decoderLargest = capacity;
    deflateWalkTestFailureReason = nullptr;
    int length = 0;
    // A first block of one byte doubles up to the capacity, a power of two.
    char* out = stbi_zlib_decode_malloc_guesssize_headerflag(reinterpret_cast<const char*>(stream.data()),
                                                            static_cast<int>(stream.size()), 1, &length,
                                                            zlibHeader ? 1 : 0);
    Inflated result;
    result.done = out != nullptr;
    if (out != nullptr)
        result.bytes.assign(out, out + length);
    else if (stbi_failure_reason() != nullptr)
        result.failure = stbi_failure_reason();
    std::free(out);
    return result;
}

const std::size_t capacity = 1 << 16;

struct Case {
    const char* title;
    Bytes stream;
    End end;
    std::uint64_t inflated;
    const char* failure = "";
    std::uint64_t copied = 0;
    bool zlibHeader = true;
    std::uint64_t shown = UINT64_MAX;
};

bool sameWalk(const zel::DeflateWalk::Result& a, const zel::DeflateWalk::Result& b)
{
    return a.end == b.end && a.inflated == b.inflated && a.copied == b.copied && std::strcmp(a.failure, b.failure) == 0;
}

std::string described(const zel::DeflateWalk::Result& walked)
{
    return std::string(endName(walked.end)) + " at " + std::to_string(walked.inflated) + " \"" + walked.failure +
           "\" " + std::to_string(walked.copied);
}

// The stream in pieces of the sizes given, in turn, empty ones too.
std::vector<zel::DeflateWalk::Piece> piecesOf(const Bytes& stream, const std::vector<std::size_t>& sizes)
{
    std::vector<zel::DeflateWalk::Piece> pieces;
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const std::size_t size = std::min(sizes[i % sizes.size()], stream.size() - at);
        pieces.push_back({stream.data() + at, size});
        at += size;
    }
    return pieces;
}

// The walk with a lane ahead, as PNG checks make it, walks as its plain
// twin of one lane does, and as it does over the stream cut in pieces
// (chunks of image data), however many and small: it is judged against the
// decoder as the twins are against it.
using Cuts = std::vector<std::vector<std::size_t>>;

void expectTwins(const Bytes& stream, bool zlibHeader, std::uint64_t capacity, std::uint64_t shown,
                 const std::string& title, const Cuts& cuts = {{1}, {0, 3, 1}, {7, 0, 300}, {4096, 2, 33}})
{
    using zel::DeflateWalk;
    for (const DeflateWalk::Reach reach : {DeflateWalk::Reach::everyCode, DeflateWalk::Reach::faults}) {
        const DeflateWalk::Result two = DeflateWalk::walk(stream.data(), stream.size(), zlibHeader, capacity, reach,
                                                          shown, DeflateWalk::Lanes::two);
        const DeflateWalk::Result one = DeflateWalk::walk(stream.data(), stream.size(), zlibHeader, capacity, reach,
                                                          shown, DeflateWalk::Lanes::one);
        EXPECT_TRUE(sameWalk(one, two)) << title << ": one lane " << described(one) << ", two " << described(two);
        for (const std::vector<std::size_t>& cut : cuts) {
            const std::vector<DeflateWalk::Piece> pieces = piecesOf(stream, cut);
            const DeflateWalk::Result cutUp =
                DeflateWalk::walk(pieces.data(), pieces.size(), zlibHeader, capacity, reach, shown);
            EXPECT_TRUE(sameWalk(cutUp, two)) << title << ": in pieces of " << cut[0] << "... " << described(cutUp)
                                              << ", whole " << described(two);
        }
    }
}

// A walk only as far as the faults can come finds what the whole walk
// finds, or stops at a last block of its own codes, where the whole walk
// finds neither.
void expectTheSameFaults(const Bytes& stream, bool zlibHeader, const zel::DeflateWalk::Result& whole,
                         const std::string& title, std::uint64_t shown = UINT64_MAX)
{
    const zel::DeflateWalk::Result faults = zel::DeflateWalk::walk(stream.data(), stream.size(), zlibHeader,
                                                                   capacity, zel::DeflateWalk::Reach::faults, shown);
    if (faults.end == End::harmless) {
        EXPECT_TRUE(whole.end == End::finished || whole.end == End::failed) << title << ": " << endName(whole.end);
        return;
    }
    EXPECT_STREQ(endName(faults.end), endName(whole.end)) << title;
    EXPECT_EQ(faults.inflated, whole.inflated) << title;
    EXPECT_EQ(faults.copied, whole.copied) << title;
}

// The walk says what the decoder does, which the decoder then shows, read
// with its memory full of 00 and of FF: the same bytes where it finishes
// (of those shown), the same words where it fails, bytes that change with
// its memory where it copies from distance 0, and a full block where
// copies repeat past the end. Copies that repeat and add nothing it would
// repeat for ever: those the decoder is not asked about.
void expectWalk(const Case& c)
{
    const zel::DeflateWalk::Result walked = zel::DeflateWalk::walk(c.stream.data(), c.stream.size(), c.zlibHeader,
                                                                    capacity, zel::DeflateWalk::Reach::everyCode, c.shown);
    EXPECT_STREQ(endName(walked.end), endName(c.end)) << c.title;
    EXPECT_EQ(walked.inflated, c.inflated) << c.title;
    EXPECT_STREQ(walked.failure, c.failure) << c.title;
    EXPECT_EQ(walked.copied, c.copied) << c.title;
    expectTheSameFaults(c.stream, c.zlibHeader, walked, c.title, c.shown);
    expectTwins(c.stream, c.zlibHeader, capacity, c.shown, c.title);
    // Never asked: the decoder would not return.
    if ((c.end == End::endlessCopies && c.copied == 0) || (walked.end == End::endlessCopies && walked.copied == 0))
        return;
    const Inflated zeros = inflatedByTheDecoder(c.stream, c.zlibHeader, capacity, 0x00);
    const Inflated ones = inflatedByTheDecoder(c.stream, c.zlibHeader, capacity, 0xFF);
    switch (walked.end) {
    case End::finished:
        ASSERT_TRUE(zeros.done && ones.done) << c.title << ": " << zeros.failure;
        EXPECT_EQ(zeros.bytes.size(), walked.inflated) << c.title;
        EXPECT_EQ(ones.bytes.size(), walked.inflated) << c.title;
        if (zeros.bytes.size() == ones.bytes.size()) {
            const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(c.shown, walked.inflated));
            EXPECT_TRUE(std::equal(zeros.bytes.begin(), zeros.bytes.begin() + static_cast<std::ptrdiff_t>(shown),
                                   ones.bytes.begin()))
                << c.title;
        }
        break;
    case End::failed:
        EXPECT_FALSE(zeros.done || ones.done) << c.title;
        EXPECT_EQ(zeros.failure, walked.failure) << c.title;
        EXPECT_EQ(ones.failure, walked.failure) << c.title;
        break;
    case End::distanceZero:
        if (zeros.done && ones.done) {
            EXPECT_EQ(zeros.bytes == ones.bytes, walked.copied == 0) << c.title;
        }
        break;
    case End::endlessCopies:
        EXPECT_FALSE(zeros.done) << c.title;
        EXPECT_EQ(zeros.failure, "outofmem") << c.title;
        break;
    case End::harmless:
        ADD_FAILURE() << c.title << ": a whole walk stopped short";
        break;
    }
}

// Zeros after a stream, so that the decoder does not run out of bits before
// the codes a case is about (it fails where it would read a code with fewer
// than 16 bits in hand and no byte left), and the walk reads them as it
// reads codes far from the end.
Bytes withRoom(Bytes stream)
{
    stream.insert(stream.end(), 32, 0);
    return stream;
}

Bytes zlibOf(const Bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// `count` literals 'a' in a fixed block, then what `then` writes.
template <class Then> Bytes fixedAfterLiterals(unsigned count, Then then)
{
    DeflateWriter w;
    w.fixedBlock(true);
    for (unsigned i = 0; i < count; ++i)
        w.symbol('a');
    then(w);
    return w.bytes();
}

TEST(DeflateWalk, FollowsBlocksAndCodesAsTheDecoderDoes)
{
    Bytes text;
    for (int i = 0; i < 3000; ++i)
        text.push_back(static_cast<unsigned char>("deflate walks "[i % 14] + (i % 97 == 0 ? 1 : 0)));
    // Past 32 KB, the farthest distance: code 29 with all its bits.
    const Bytes farthest = fixedAfterLiterals(1, [](DeflateWriter& w) {
        for (int i = 0; i < 128; ++i)
            w.copy(285, 0, 0, 0);
        w.copy(257, 0, 29, 8191);
        w.end();
    });
    // Lengths 286 and 287 copy nothing.
    const Bytes emptyCopies = fixedAfterLiterals(2, [](DeflateWriter& w) {
        w.copy(286, 0, 1, 0);
        w.copy(287, 0, 0, 0);
        w.end();
    });
    // Codes of up to 15 bits, past what one look-up finds.
    std::vector<unsigned> deep(288, 0);
    for (unsigned i = 0; i < 15; ++i)
        deep['a' + i] = i + 1;
    deep[256] = 15;
    DeflateWriter long15;
    long15.dynamicBlock(true, deep, {1});
    for (unsigned i = 0; i < 15; ++i)
        long15.symbol('a' + i);
    long15.end();
    // A stored, a fixed and a coded block.
    DeflateWriter three;
    three.storedBlock(false, {1, 2, 3});
    three.fixedBlock(false);
    three.copy(258, 0, 2, 0);
    three.end();
    three.dynamicBlock(true, lengthsWith({{'z', 1}, {256, 1}}, 257), {0});
    three.symbol('z');
    three.end();
    // A fixed block whose end code is cut off: the decoder reads its seven
    // zero bits from past the end.
    Bytes cutEnd = fixedAfterLiterals(1, [](DeflateWriter&) {});
    DeflateWriter raw;
    raw.fixedBlock(true);
    raw.symbol('r');
    raw.end();

    const Case cases[] = {
        {"zlib's own stream", zlibOf(text), End::finished, 3000},
        {"the farthest distance", withRoom(farthest), End::finished, 1 + 128 * 258 + 3},
        {"copies of nothing", withRoom(emptyCopies), End::finished, 2},
        {"codes of 1 to 15 bits", withRoom(long15.bytes()), End::finished, 15},
        {"stored, fixed and coded blocks", withRoom(three.bytes()), End::finished, 3 + 4 + 1},
        {"an end code read from past the end", cutEnd, End::finished, 1},
        {"without a zlib header", withRoom(raw.bytes(false)), End::finished, 1, "", 0, false},
    };
    for (const Case& c : cases)
        expectWalk(c);
}

TEST(DeflateWalk, FindsCopiesFromDistanceZero)
{
    DeflateWriter coded;
    coded.dynamicBlock(true, lengthsWith({{'a', 2}, {258, 2}, {256, 1}}, 259), std::vector<unsigned>(32, 5));
    coded.symbol('a');
    coded.copy(258, 0, 31, 0);
    coded.end();
    // Far past the farthest distance, where a copy's distance is looked at
    // only for codes 30 and 31 and a lane walks ahead: a block of its own
    // codes whose copies of 258 bytes take their distance codes in the same
    // look-up as their lengths, then literals of 10 bits.
    std::vector<unsigned> farLengths(286, 0);
    farLengths['a'] = 1;
    farLengths[285] = 2;
    farLengths[256] = 3;
    for (unsigned literal = 128; literal < 256; ++literal)
        farLengths[literal] = 10;
    const auto farCoded = [&](unsigned lastDistance) {
        DeflateWriter w;
        w.dynamicBlock(true, farLengths, std::vector<unsigned>(32, 5));
        w.symbol('a');
        for (int i = 0; i < 130; ++i)
            w.copy(285, 0, 0, 0);
        for (unsigned i = 0; i < 3000; ++i)
            w.symbol(128 + i % 128);
        w.copy(285, 0, lastDistance, 0);
        w.end();
        return w.bytes();
    };
    const std::uint64_t farInflated = 1 + 130 * 258 + 3000;
    const Case cases[] = {
        {"distance code 30 first", withRoom(fixedAfterLiterals(0, [](DeflateWriter& w) { w.copy(265, 1, 30, 0); })),
         End::distanceZero, 0, "", 12},
        {"distance code 30 after a literal",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) { w.copy(257, 0, 30, 0); })), End::distanceZero, 1, "",
         3},
        {"distance code 31 after a copy",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) { w.copy(285, 0, 0, 0), w.copy(284, 30, 31, 0); })),
         End::distanceZero, 259, "", 257},
        {"distance code 30 across the last byte shown",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) { w.copy(257, 0, 30, 0); })), End::distanceZero, 1, "",
         3, true, 2},
        // Nothing shown that the decoder never wrote: followed as it goes on.
        {"distance code 30 copying nothing",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) { w.copy(286, 0, 30, 0), w.end(); })), End::finished, 1},
        {"distance code 31 past the bytes shown",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) { w.copy(257, 0, 31, 0), w.copy(257, 0, 0, 0), w.end(); })),
         End::finished, 7, "", 0, true, 1},
        {"distance code 31 of a block's own codes", withRoom(coded.bytes()), End::distanceZero, 1, "", 4},
        {"distance code 31 far into a long fixed block",
         withRoom(fixedAfterLiterals(40000, [](DeflateWriter& w) { w.copy(257, 0, 31, 0); })), End::distanceZero,
         40000, "", 3},
        {"distance code 30 far into a long block of its own codes", withRoom(farCoded(30)), End::distanceZero,
         farInflated, "", 258},
        {"distance code 30 far into a long block, past the bytes shown", withRoom(farCoded(30)), End::finished,
         farInflated + 258, "", 0, true, farInflated},
        {"distance 1 far into a long block", withRoom(farCoded(0)), End::finished, farInflated + 258},
        // The decoder fails before it gets there.
        {"distance code 30 past a distance too far",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) { w.copy(257, 0, 1, 0), w.copy(257, 0, 30, 0); })), End::failed,
         1, "bad dist"},
    };
    for (const Case& c : cases)
        expectWalk(c);
}

// A long last block whose entries nearly all need no more than themselves
// (literals, and copies joined to their distances), as a noisy picture's
// rows deflate, where the walk goes with three lanes: first 33,025 bytes of
// copies, then `literals` literals, among them codes read aside (a literal
// of a code longer than the table's, a copy whose codes do not fit in one
// entry), copies of 258 bytes from far back, and what `there` writes before
// literal `at` (telling `inflate` what it inflates). Distance code 30 has a
// code where `fromNothing` asks for one: then a lane ahead that reads from
// the middle of a code may stop at it. `before` counts the bytes inflated
// before `at`; `failed`, if not 0, where the decoder's block of `room` bytes
// fills up first.
struct PlainBlock {
    Bytes stream;
    std::uint64_t before = 0;
    std::uint64_t inflated = 0;
    std::uint64_t failed = 0;
};

template <class There>
PlainBlock plainBlock(unsigned literals, unsigned at, std::uint64_t room, bool fromNothing, There there)
{
    // A complete code: no bits of the table start none.
    std::vector<unsigned> lengths(286, 0);
    for (unsigned literal = 0; literal < 60; ++literal)
        lengths[literal] = 6;
    for (unsigned literal = 60; literal < 73; ++literal)
        lengths[literal] = 8;
    for (unsigned literal = 73; literal < 76; ++literal)
        lengths[literal] = 10;
    lengths[76] = 11;
    lengths[257] = 11;
    lengths[256] = 8;
    lengths[285] = 8;
    std::vector<unsigned> distances(31, 0);
    distances[0] = 1;
    distances[29] = fromNothing ? 2 : 1;
    distances[30] = fromNothing ? 2 : 0;
    DeflateWriter w;
    w.dynamicBlock(true, lengths, distances);
    PlainBlock block;
    const auto inflate = [&](std::uint64_t bytes, bool literal) {
        // As the decoder checks: a literal once the block is full, a copy
        // that does not fit.
        if (block.failed == 0 && (literal ? block.inflated >= room : bytes > room - block.inflated))
            block.failed = block.inflated;
        block.inflated += bytes;
    };
    w.symbol(0);
    inflate(1, true);
    for (int i = 0; i < 128; ++i) {
        w.copy(285, 0, 0, 0);
        inflate(258, false);
    }
    for (unsigned i = 0; i < literals; ++i) {
        if (i == at) {
            block.before = block.inflated;
            there(w, inflate);
        }
        if (i % 97 == 0) {
            w.symbol(76);
            inflate(1, true);
        } else if (i % 131 == 0) {
            w.copy(257, 0, 0, 0);
            inflate(3, false);
        } else if (i % 1999 == 0) {
            w.copy(285, 0, 29, 0);
            inflate(258, false);
        } else {
            w.symbol(i % 62);
            inflate(1, true);
        }
    }
    w.end();
    block.stream = withRoom(w.bytes());
    return block;
}

// Where in the long block a copy from distance code 30 lies decides which
// lane meets it first: the first, or one ahead, which leaves it to the
// first. Each is found there, or the decoder's block fills up before it.
TEST(DeflateWalk, FindsFaultsWhereverLanesMeetThem)
{
    const auto nothing = [](DeflateWriter&, auto&&) {};
    const auto fromNothing = [](DeflateWriter& w, auto&&) { w.copy(285, 0, 30, 0); };
    // Copies from far back in a row, 258 bytes each in 23 bits.
    const auto farCopies = [](DeflateWriter& w, auto&& inflate) {
        for (int i = 0; i < 150; ++i) {
            w.copy(285, 0, 29, 0);
            inflate(258, false);
        }
    };
    const PlainBlock whole = plainBlock(20000, 20000, capacity, false, nothing);
    ASSERT_EQ(whole.failed, 0u);
    std::vector<Case> cases{{"the whole block", whole.stream, End::finished, whole.inflated}};
    // The cases keep their titles' addresses: a deque never moves them.
    std::deque<std::string> titles;
    for (const unsigned at : {300u, 4000u, 7000u, 10000u, 13500u, 17000u, 19900u}) {
        const PlainBlock block = plainBlock(20000, at, capacity, true, fromNothing);
        titles.push_back("a copy from distance code 30 before literal " + std::to_string(at));
        cases.push_back({titles.back().c_str(), block.stream, End::distanceZero, block.before, "", 258});
    }
    const PlainBlock overfull = plainBlock(40000, 35000, capacity, true, fromNothing);
    ASSERT_NE(overfull.failed, 0u);
    ASSERT_LT(overfull.failed, overfull.before);
    cases.push_back({"the decoder's block full before a copy from distance code 30", overfull.stream, End::failed,
                     overfull.failed, "outofmem"});
    // Full within the first lane's stretch, with the lanes ahead starting
    // at other places for each length.
    for (const unsigned literals : {18000u, 19000u, 20000u, 21000u, 22000u}) {
        const PlainBlock filled = plainBlock(literals, 1500, capacity, false, farCopies);
        ASSERT_NE(filled.failed, 0u);
        titles.push_back("the decoder's block full within copies from far back, of " + std::to_string(literals));
        cases.push_back({titles.back().c_str(), filled.stream, End::failed, filled.failed, "outofmem"});
    }
    for (const Case& c : cases)
        expectWalk(c);
}

// A literal whose code is thirteen ones reads as itself from any bit: the
// lanes ahead start off the codes' starts (for all but one in thirteen
// places) and never meet the first, which walks the block on alone, and
// finds what is there.
TEST(DeflateWalk, WalksOnAloneWhereNoLaneAheadMeetsTheFirst)
{
    std::vector<unsigned> lengths(286, 0);
    for (unsigned literal = 0; literal < 126; ++literal)
        lengths[literal] = 7;
    for (unsigned literal = 126; literal < 158; ++literal)
        lengths[literal] = 13;
    for (unsigned literal = 158; literal < 166; ++literal)
        lengths[literal] = 10;
    lengths[256] = 9;
    lengths[257] = 10;
    lengths[285] = 10;
    std::vector<unsigned> distances(31, 0);
    distances[0] = 1;
    distances[29] = 2;
    distances[30] = 2;
    // `shift` literals of 7 bits first move the codes' starts against the bytes.
    const auto ones = [&](unsigned shift, unsigned fromNothingAt) {
        DeflateWriter w;
        w.dynamicBlock(true, lengths, distances);
        for (unsigned i = 0; i < 60000; ++i) {
            if (i == fromNothingAt)
                w.copy(285, 0, 30, 0);
            w.symbol(i < shift ? 0 : 157);
        }
        w.end();
        // Bytes past the check value, so that no code is read from fewer
        // than 16 bits, where the decoder fails.
        Bytes stream = w.bytes();
        stream.insert(stream.end(), 4, 0);
        return stream;
    };
    std::vector<Case> cases;
    std::deque<std::string> titles;
    for (const unsigned shift : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        titles.push_back("thirteen ones after " + std::to_string(shift) + " literals of 7 bits");
        cases.push_back({titles.back().c_str(), ones(shift, UINT32_MAX), End::finished, 60000});
        titles.push_back(titles.back() + ", a copy from distance code 30 near the end");
        cases.push_back({titles.back().c_str(), ones(shift, 50000), End::distanceZero, 50000, "", 258});
    }
    for (const Case& c : cases)
        expectWalk(c);
}

TEST(DeflateWalk, FailsWhereTheDecoderFails)
{
    const auto withHeader = [](std::initializer_list<unsigned char> header) {
        Bytes stream = header;
        DeflateWriter w;
        w.fixedBlock(true);
        w.end();
        const Bytes block = w.bytes(false);
        stream.insert(stream.end(), block.begin(), block.end());
        return stream;
    };
    DeflateWriter storedWrong;
    storedWrong.storedBlock(true, {1, 2}, 0x1234);
    Bytes storedShort = [] {
        DeflateWriter w;
        w.storedBlock(true, {1, 2, 3, 4});
        return w.bytes();
    }();
    storedShort.resize(storedShort.size() - 1);
    DeflateWriter notLast;
    notLast.fixedBlock(false);
    notLast.symbol('a');
    notLast.end();
    DeflateWriter reserved;
    reserved.put(1, 1);
    reserved.put(3, 2);
    // Three codes of one bit: more than one bit can tell apart.
    DeflateWriter tooMany;
    tooMany.dynamicHeader(true, 257, 1, std::vector<unsigned>(19, 5),
                          std::vector<DeflateWriter::Written>(258, {1, 0}));
    // Two of one bit and one of two bits: the same.
    DeflateWriter overfull;
    std::vector<DeflateWriter::Written> overfullLengths(254, {0, 0});
    for (unsigned length : {1u, 1u, 2u, 0u})
        overfullLengths.push_back({length, 0});
    overfull.dynamicHeader(true, 257, 1, std::vector<unsigned>(19, 5), overfullLengths);
    DeflateWriter repeatFirst;
    repeatFirst.dynamicHeader(true, 257, 1, std::vector<unsigned>(19, 5), {{16, 0}});
    DeflateWriter repeatPast;
    repeatPast.dynamicHeader(true, 257, 1, std::vector<unsigned>(19, 5), {{18, 127}, {18, 127}});
    // A code for the code lengths of one length of 1 bit only.
    std::vector<unsigned> oneLength(19, 0);
    oneLength[0] = 1;
    DeflateWriter missingLength;
    missingLength.dynamicHeader(true, 257, 1, oneLength, {{0, 0}});
    missingLength.put(1, 1);
    DeflateWriter missingCode;
    missingCode.dynamicBlock(true, lengthsWith({{'a', 2}, {256, 2}}, 257), {1});
    missingCode.symbol('a');
    missingCode.put(3, 2);
    const Case cases[] = {
        {"a header of two bytes only", {0x78, 0x01}, End::failed, 0, "bad zlib header"},
        {"a header whose check fails", withHeader({0x78, 0x02}), End::failed, 0, "bad zlib header"},
        {"a header asking for a dictionary", withHeader({0x78, 0x20}), End::failed, 0, "no preset dict"},
        {"a header of another method", withHeader({0x79, 0x18}), End::failed, 0, "bad compression"},
        {"a stored block's length not complemented", withRoom(storedWrong.bytes()), End::failed, 0, "zlib corrupt"},
        {"a stored block past the end", storedShort, End::failed, 0, "read past buffer"},
        // Zeros past the end read as a stored block, whose length is not complemented.
        {"the end after a block that is not the last", notLast.bytes(), End::failed, 1, "zlib corrupt"},
        {"a block of the reserved type", withRoom(reserved.bytes()), End::failed, 0, ""},
        {"more codes of a length than it has", withRoom(tooMany.bytes()), End::failed, 0, "bad sizes"},
        {"lengths naming more codes than there are", withRoom(overfull.bytes()), End::failed, 0, "bad codelengths"},
        {"a repeat before any length", withRoom(repeatFirst.bytes()), End::failed, 0, "bad codelengths"},
        {"a repeat past the last length", withRoom(repeatPast.bytes()), End::failed, 0, "bad codelengths"},
        {"a code length with no code", withRoom(missingLength.bytes()), End::failed, 0, "bad codelengths"},
        {"a code the block's code does not have", withRoom(missingCode.bytes()), End::failed, 1, "bad huffman code"},
        {"literals, then the data ends", fixedAfterLiterals(3, [](DeflateWriter& w) { w.symbol('b'); }),
         End::failed, 4, "bad huffman code"},
        {"a copy from before the first byte",
         withRoom(fixedAfterLiterals(2, [](DeflateWriter& w) { w.copy(257, 0, 2, 0); })),
         End::failed, 2, "bad dist"},
        {"more than the block holds",
         withRoom(fixedAfterLiterals(1, [](DeflateWriter& w) {
             for (std::size_t i = 0; i <= capacity / 258; ++i)
                 w.copy(285, 0, 0, 0);
         })),
         End::failed, 1 + capacity / 258 * 258, "outofmem"},
    };
    for (const Case& c : cases)
        expectWalk(c);
}

// Past the end of the data the decoder reads zeros, and fails where it
// would read a code with fewer than 16 bits in hand; but a copy's extra
// bits make it fetch zeros again. Where the code of all zeros is a length
// and the distance's all-zero code has extra bits, the bits it holds can
// come round again, and the same copy with them: a copy of nothing, for
// ever.
TEST(DeflateWalk, FindsCopiesRepeatedForEverFromZerosPastTheEnd)
{
    const Case cases[] = {
        {"copies of nothing", endingInCopies(286, 13), End::endlessCopies, 13, "", 0},
        {"copies of three bytes", endingInCopies(257, 13), End::endlessCopies, 19, "", 3},
        {"the same, where the bits never come round", endingInCopies(286, 12), End::failed, 12, "bad huffman code"},
    };
    for (const Case& c : cases)
        expectWalk(c);
}

// How damaged streams end: the decoder reads through some damage and fails
// on other.
struct Endings {
    int finished = 0;
    int failed = 0;
};

// A zlib stream with one to three of its bits flipped, past its header,
// and one time in four cut short.
Bytes damaged(Bytes stream, std::mt19937& random)
{
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < flips; ++i) {
        const std::size_t bit = random() % (8 * (stream.size() - 2));
        stream[2 + bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    }
    if (random() % 4 == 0)
        stream.resize(2 + random() % (stream.size() - 2));
    return stream;
}

// The decoder agrees with the walk of a damaged stream, read with its memory
// full of 00 and of FF: where the walk finishes, it finishes having
// inflated as much (`inflated`, where given, those bytes) whatever its
// memory held; where the walk fails, it fails saying the same.
void expectTheDecoderAgrees(const Bytes& stream, const zel::DeflateWalk::Result& walked, std::size_t capacity,
                            const std::string& title, Endings& endings, const Bytes* inflated = nullptr)
{
    // Never asked: the decoder would not return.
    if (walked.end == End::endlessCopies && walked.copied == 0)
        return;
    const Inflated zeros = inflatedByTheDecoder(stream, true, capacity, 0x00);
    const Inflated ones = inflatedByTheDecoder(stream, true, capacity, 0xFF);
    switch (walked.end) {
    case End::finished:
        ++endings.finished;
        ASSERT_TRUE(zeros.done) << title << ": " << zeros.failure;
        ASSERT_EQ(zeros.bytes.size(), walked.inflated) << title;
        ASSERT_EQ(zeros.bytes, ones.bytes) << title;
        if (inflated != nullptr) {
            ASSERT_EQ(zeros.bytes, *inflated) << title;
        }
        break;
    case End::failed:
        ++endings.failed;
        ASSERT_FALSE(zeros.done) << title;
        ASSERT_EQ(zeros.failure, walked.failure) << title;
        break;
    case End::distanceZero:
    case End::endlessCopies:
    case End::harmless:
        break;
    }
}

// Damaged streams of every kind, from the blocks zlib writes at its fastest
// (fixed codes), its best (codes of their own) and not at all (stored): bits
// flipped, bytes cut off. The walk ends where the decoder does, for the
// same reason, having inflated as much. In three parts of a thousand
// streams, each damaged by a draw of its own, so that a loaded machine runs
// them side by side.
class DeflateWalkDamaged : public testing::TestWithParam<unsigned> {};

TEST_P(DeflateWalkDamaged, AgreesWithTheDecoder)
{
    Bytes picture;
    std::mt19937 random(7);
    for (int i = 0; i < 6000; ++i)
        picture.push_back(static_cast<unsigned char>(i % 61 == 0 ? random() : (i / 3) % 251));
    std::vector<Bytes> streams;
    for (int level : {0, 1, 9}) {
        uLongf size = compressBound(static_cast<uLong>(picture.size()));
        Bytes out(size);
        compress2(out.data(), &size, picture.data(), static_cast<uLong>(picture.size()), level);
        out.resize(size);
        streams.push_back(out);
    }
    random.seed(7 + GetParam());
    Endings endings;
    for (int round = 0; round < 1000; ++round) {
        const Bytes stream = damaged(streams[static_cast<std::size_t>(round) % streams.size()], random);
        const zel::DeflateWalk::Result walked = zel::DeflateWalk::walk(stream.data(), stream.size(), true, capacity);
        expectTheSameFaults(stream, true, walked, "round " + std::to_string(round));
        expectTwins(stream, true, capacity, UINT64_MAX, "round " + std::to_string(round), {{0, 3, 1}});
        expectTheDecoderAgrees(stream, walked, capacity, "round " + std::to_string(round), endings);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Damage the decoder reads through, as well as damage it fails on.
    EXPECT_GT(endings.finished, 30);
    EXPECT_GT(endings.failed, 30);
}

INSTANTIATE_TEST_SUITE_P(Parts, DeflateWalkDamaged, testing::Values(0u, 1u, 2u));

Bytes deflated(const Bytes& data, int level, int strategy)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy);
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Long streams of every kind zlib writes, far past the farthest distance,
// where copies are taken without a look at their distances and a lane walks
// ahead of the first, damaged as above: the walk ends where the decoder
// does, having inflated as much.
TEST(DeflateWalk, AgreesWithTheDecoderOnDamagedLongStreams)
{
    const std::size_t longCapacity = 1 << 20;
    std::mt19937 random(11);
    // Rows as a picture's filters leave them: small differences, runs of a
    // few values, and noise, in turn.
    Bytes picture;
    for (int i = 0; i < 300000; ++i) {
        const int kind = (i / 20000) % 3;
        picture.push_back(static_cast<unsigned char>(kind == 0   ? random() % 7
                                                     : kind == 1 ? (i / 50) % 5 * 40
                                                                 : random()));
    }
    std::vector<Bytes> streams;
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED})
        for (const int level : {1, 9})
            streams.push_back(deflated(picture, level, strategy));
    Endings endings;
    for (std::size_t round = 0; round < 120; ++round) {
        const Bytes& whole = streams[round % streams.size()];
        const Bytes stream = round < streams.size() ? whole : damaged(whole, random);
        const std::string title = "round " + std::to_string(round);
        const zel::DeflateWalk::Result walked =
            zel::DeflateWalk::walk(stream.data(), stream.size(), true, longCapacity);
        expectTwins(stream, true, longCapacity, UINT64_MAX, title, {{4093, 0, 5}, {32768}});
        expectTheDecoderAgrees(stream, walked, longCapacity, title, endings,
                               round < streams.size() ? &picture : nullptr);
        if (testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_GT(endings.finished, 20);
    EXPECT_GT(endings.failed, 20);
}

} // namespace
