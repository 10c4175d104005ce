/*
 * Checks the MD5 class and md5Hex against known digests, and checks that the way input is cut up
 * does not alter the result. Bytes go in through update, finalize closes the sum, and hexDigest
 * stays empty until then; the constructor taking a text does all of this at once. Generated texts
 * of chosen lengths put the end of the input, and the cuts between updates, on and around the
 * 64-byte block limits.
 */
#include "foundation/MD5.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The values run from 0 to 250 and repeat every 251 bytes. As 251 is no multiple of 64,
// neighbouring blocks differ, and a block skipped or hashed twice would show.
std::string patternBytes(std::size_t length)
{
    // Includes bytes at and above 0x80, which must be hashed as unsigned.
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((i * 7 + 3) % 251);
    return text;
}

// Feeds the text through update in the given sizes, starting over when the list runs out and
// clipping the last piece. For 1000 bytes, {300, 0, 5} makes three rounds of 305, then clips 300
// to 85. The list must hold at least one size above zero: an empty one divides by zero, and one of
// zeros never ends.
std::string feedInPieces(const std::string& text, const std::vector<std::uint32_t>& pieces)
{
    zel::MD5 md5;
    std::size_t offset = 0;
    std::size_t next = 0;
    while (offset < text.size()) {
        std::uint32_t piece = pieces[next++ % pieces.size()];
        if (piece > text.size() - offset)
            piece = static_cast<std::uint32_t>(text.size() - offset);
        md5.update(text.data() + offset, piece);
        offset += piece;
    }
    return md5.finalize().hexDigest();
}

TEST(MD5, ReferenceSuite)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    // The last two texts, of 62 and 80 bytes, need two blocks once padding is added.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zel::MD5(std::string(c.text)).hexDigest(), c.digest);
    }
}

TEST(MD5, PaddingBoundaries)
{
    // Lengths around the 56-byte mark where the length field no longer fits
    // the last block and a second final block is needed.
    struct Case {
        std::size_t length;
        const char* digest;
    };
    // Padding takes one byte and the length eight: 55 + 9 = 64 just fills a block, while 56 spills
    // into another. 119 and 120 repeat this one block later.
    const Case cases[] = {
        {55, "030157be00035d098644cfc70e5deaea"},  {56, "8e758df1ec8681fc06daa64253668f13"},
        {57, "7cc4dbe44c422ac3e98466e4ff92bb95"},  {63, "4a805576b511a836fefee199fb797ae5"},
        {64, "7a0cbe2eab91195c56eae7f83588d243"},  {65, "940b4e909b09d4828b0eebe642613192"},
        {119, "c78b1987e67f5f382adb7de5fed3e55e"}, {120, "4bebaf2293f8b2e434f1a4f024eea593"},
        {121, "3c68a71adfe5801bdfdfe28e0cf56421"}, {128, "087b965e51e4b1200ebfd13e9761caa5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text = patternBytes(c.length);
        EXPECT_EQ(zel::MD5(text).hexDigest(), c.digest);
        // Byte by byte walks the buffer through every index.
        EXPECT_EQ(feedInPieces(text, {1}), c.digest);
    }
}

TEST(MD5, PiecewiseFeedingMatchesOneUpdate)
{
    const std::string text = patternBytes(1000);
    const std::string whole = zel::MD5(text).hexDigest();
    // Sizes next to 64 leave a block one byte short, fill it exactly or run one byte over. With
    // {63}, the second update completes the block with its first byte and keeps 62. The zeros
    // check that an empty update changes nothing.
    const std::vector<std::vector<std::uint32_t>> splits = {
        {0, 1}, {63}, {64}, {65}, {0, 63, 0, 1}, {7, 200}, {300, 0, 5}, {1000},
    };
    for (const auto& split : splits) {
        SCOPED_TRACE(::testing::PrintToString(split));
        EXPECT_EQ(feedInPieces(text, split), whole);
    }
}

TEST(MD5, MillionBytesInPieces)
{
    const std::string text(1000000, 'a');
    EXPECT_EQ(zel::MD5(text).hexDigest(), "7707d6ae4e027c70eea2a935c2296f21");
    // 4096 + 3 + 61 = 4160 is 65 whole blocks, so each large piece starts on a block limit and the
    // two small ones share a block.
    EXPECT_EQ(feedInPieces(text, {4096, 3, 61}), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, ZeroBytesInsideTheTextAreHashed)
{
    // The explicit length matters: built from the bare literal, the string would end at the zero
    // byte.
    EXPECT_EQ(zel::MD5(std::string("ab\0cd", 5)).hexDigest(), "5d622b3d4d8cc07754fd386e7f29326e");
}

TEST(MD5, DigestLifecycle)
{
    zel::MD5 md5;
    md5.update("abc", 3);
    EXPECT_EQ(md5.hexDigest(), "");

    md5.finalize();
    EXPECT_EQ(md5.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");

    // Once finalized, the object ignores further input, and a second finalize must not pad and
    // hash again. Only init makes it usable for a new text.
    md5.update("more", 4);
    md5.finalize();
    EXPECT_EQ(md5.hexDigest(), "900150983cd24fb0d6963f7d28e17f72");

    md5.init();
    EXPECT_EQ(md5.hexDigest(), "");
    md5.update("a", 1);
    EXPECT_EQ(md5.finalize().hexDigest(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(MD5, CopyContinuesIndependently)
{
    zel::MD5 first;
    first.update("abcdefghijklm", 13);
    // The copy is taken with 13 bytes waiting in an unfilled block, so a buffer shared between the
    // two would mix their later input.
    zel::MD5 second = first;
    first.update("nopqrstuvwxyz", 13);
    second.update("X", 1);
    EXPECT_EQ(first.finalize().hexDigest(), "c3fcd3d76192e4007dfb496cca67e13b");
    EXPECT_EQ(second.finalize().hexDigest(), zel::MD5(std::string("abcdefghijklmX")).hexDigest());
}

TEST(MD5, StreamOutputWritesOnlyTheDigest)
{
    std::ostringstream finished;
    finished << zel::MD5(std::string("abc"));
    EXPECT_EQ(finished.str(), "900150983cd24fb0d6963f7d28e17f72");

    std::ostringstream unfinished;
    zel::MD5 collecting;
    unfinished << collecting;
    EXPECT_EQ(unfinished.str(), "");
}

TEST(MD5, EncodeAndDecodeAreLittleEndian)
{
    // The second word has its top bit set in the byte 0x98, so a byte widened as signed would
    // spoil the result. The length passed to both calls counts bytes, not words.
    const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0xfe, 0xdc, 0xba, 0x98};
    std::uint32_t words[2] = {};
    zel::MD5::decode(words, bytes, 8);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x98badcfeu);

    unsigned char back[8] = {};
    zel::MD5::encode(back, words, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), 8), std::string(reinterpret_cast<const char*>(bytes), 8));
}

TEST(MD5, HexOfStringText)
{
    struct Case {
        zel::String text;
        const char* digest;
    };
    // The number is hashed as its decimal text, the five characters 12345, not as the bytes of an
    // int.
    const Case cases[] = {
        {zel::String(), "d41d8cd98f00b204e9800998ecf8427e"},
        {zel::String("message digest"), "f96b697d7cb7938d525a2f31aaf161d0"},
        // The whole text, not up to the zero byte.
        {zel::String(std::string("ab\0cd", 5)), "5d622b3d4d8cc07754fd386e7f29326e"},
        // Bytes above 0x7f are hashed as unsigned.
        {zel::String(std::string("\x80\xff\xc3\xa4")), "e45e202cf6435dbdf621c6fb2a87e13e"},
        {zel::String(12345), "827ccb0eea8a706c4c34a16891f84e7b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digest);
        zel::String hex = zel::md5Hex(c.text);
        EXPECT_EQ(hex.getText(), c.digest);
        EXPECT_EQ(hex.getSeparator(), "");
    }
}

} // namespace
