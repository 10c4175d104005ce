/*
 * Builds ZEL files in memory, runs the reader over them and checks the picture, the padded texture
 * buffer, the number of stream reads and the error texts. The reader works in its constructor, so
 * a test prepares a MemoryStream, constructs the reader on it and then asks for results. The flag
 * after the stream turns on padding to power-of-two sides, and the last one stops the reader after
 * the header. Failures fall into three texts: a stream already in error, a header that is refused,
 * and pixel data that cannot be read.
 */
#include "render/FormatZEL.h"

#include <gtest/gtest.h>

#include <string>

#include "render/ReaderTestSupport.h"

namespace {

using rendertest::Bytes;
using rendertest::MemoryStream;
using rendertest::zgFile;

// Bytes count up from 1, so for the 45 bytes of a 3 x 5 picture none is zero and picture bytes
// cannot be mistaken for padding. Longer runs wrap: index 255 holds 0 and index 256 holds 1.
Bytes sequence(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(i + 1);
    return bytes;
}

TEST(FormatZEL, LaysThreeByFiveIntoFourByEight)
{
    const Bytes pixels = sequence(3 * 5 * 3);
    MemoryStream stream(zgFile(3, 5, 24, pixels));
    zel::FormatZEL reader(&stream, true, false);

    ASSERT_FALSE(reader.hasError()) << reader.getError().getText();
    EXPECT_EQ(reader.getWidth(), 3);
    EXPECT_EQ(reader.getHeight(), 5);
    EXPECT_EQ(reader.getDepth(), 24);
    ASSERT_EQ(reader.getTextureWidth(), 4);
    ASSERT_EQ(reader.getTextureHeight(), 8);
    const unsigned char* buffer = reader.getPixels();
    ASSERT_NE(buffer, nullptr);
    // Stored row i lands in buffer row 3 + i; rows 0-2 and column 3 stay zero.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 4; ++column)
            for (int channel = 0; channel < 3; ++channel) {
                // Buffer rows are 4 pixels wide and stored rows 3. Row 7, column 2, channel 2 is
                // buffer byte (28 + 2) * 3 + 2 = 92 and must equal stored byte (12 + 2) * 3 + 2 =
                // 44.
                const int at = (row * 4 + column) * 3 + channel;
                const int expected = row >= 3 && column < 3 ? pixels[((row - 3) * 3 + column) * 3 + channel] : 0;
                EXPECT_EQ(buffer[at], expected) << "row " << row << " column " << column;
            }
}

TEST(FormatZEL, PowerOfTwoSidesAreReadInOneBlock)
{
    struct Case {
        unsigned width, height, depth;
        bool powerOfTwo;
    };
    // The third case has sides that are no powers of two, but with padding switched off it keeps
    // them and is read in one block too.
    const Case cases[] = {{64, 32, 32, true}, {1, 1, 24, true}, {3, 5, 24, false}};
    for (const Case& c : cases) {
        const Bytes pixels = sequence(c.width * c.height * c.depth / 8);
        MemoryStream stream(zgFile(c.width, c.height, c.depth, pixels));
        zel::FormatZEL reader(&stream, c.powerOfTwo, false);
        ASSERT_FALSE(reader.hasError()) << c.width << "x" << c.height;
        EXPECT_EQ(reader.getTextureWidth(), static_cast<int>(c.width));
        EXPECT_EQ(reader.getTextureHeight(), static_cast<int>(c.height));
        // The buffer equals the file's pixel bytes with nothing moved or converted. For 64 x 32 at
        // 32 bits that is 8192 bytes; reading row by row would take 48 reads in place of 17.
        EXPECT_EQ(Bytes(reader.getPixels(), reader.getPixels() + pixels.size()), pixels);
        // Two signature bytes and fourteen header bytes, one by one, then the block.
        EXPECT_EQ(stream.reads, 17);
    }
}

TEST(FormatZEL, HeaderOnlyGivesTheFactsWithoutPixels)
{
    // No pixel bytes follow the header. A reader that went on to fetch the 100 * 50 * 4 = 20000
    // bytes would end in error, so success shows that it stopped in time.
    MemoryStream stream(zgFile(100, 50, 32, Bytes()));
    zel::FormatZEL reader(&stream, true, true);
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(reader.getWidth(), 100);
    EXPECT_EQ(reader.getHeight(), 50);
    EXPECT_EQ(reader.getDepth(), 32);
    EXPECT_EQ(reader.getPixels(), nullptr);
    // The texture sides stay 0 and are not worked out as 128 x 64, since no buffer was made.
    EXPECT_EQ(reader.getTextureWidth(), 0);
    EXPECT_EQ(reader.getTextureHeight(), 0);
}

TEST(FormatZEL, GapAndTrailingWordChangeNothing)
{
    const Bytes pixels = sequence(2 * 2 * 4);
    MemoryStream plain(zgFile(2, 2, 32, pixels));
    MemoryStream padded(zgFile(2, 2, 32, pixels, 7, 0xDEADBEEF));
    zel::FormatZEL a(&plain, true, false);
    zel::FormatZEL b(&padded, true, false);
    ASSERT_FALSE(a.hasError());
    ASSERT_FALSE(b.hasError());
    // The 16 bytes are the whole buffer: 2 x 2 pixels of 4 bytes, with sides that need no padding.
    EXPECT_EQ(Bytes(a.getPixels(), a.getPixels() + 16), Bytes(b.getPixels(), b.getPixels() + 16));
}

TEST(FormatZEL, BadFilesGiveTheirErrorText)
{
    struct Case {
        const char* title;
        Bytes file;
        const char* error;
    };
    const Bytes good = zgFile(3, 5, 24, sequence(45));
    Bytes wrongSignature = good;
    wrongSignature[1] = 'X';
    Bytes shortData = good;
    // One byte short of the 45 is enough to fail, so a partly filled last row is not accepted.
    shortData.resize(good.size() - 1);
    Bytes offsetPastEnd = good;
    // These two bytes follow the signature directly. With both at 0xFF the offset they hold lies
    // far beyond this small file.
    offsetPastEnd[2] = 0xFF;
    offsetPastEnd[3] = 0xFF;
    // The expected text shows which stage refuses. The 65535 x 65535 picture would need
    // 17179344900 bytes, more than 32 bits can count, and must fail at the header. Side 8193 fails
    // there although all its pixels are present. A side of 0 passes the header and fails at the
    // pixel stage.
    const Case cases[] = {
        {"wrong signature", wrongSignature, "Illegal ZEL header"},
        {"depth 16", zgFile(3, 5, 16, sequence(30)), "Illegal ZEL header"},
        {"header cut short", Bytes(good.begin(), good.begin() + 10), "Illegal ZEL header"},
        {"only the signature", Bytes{'Z', 'G'}, "Illegal ZEL header"},
        {"empty file", Bytes(), "Illegal ZEL header"},
        {"sides too large for any buffer", zgFile(65535, 65535, 32, Bytes()), "Illegal ZEL header"},
        {"side above the cap", zgFile(8193, 1, 24, sequence(8193 * 3)), "Illegal ZEL header"},
        {"pixel data cut short", shortData, "Unable to read pixel data"},
        {"pixel offset past the end", offsetPastEnd, "Unable to read pixel data"},
        {"width 0", zgFile(0, 5, 24, Bytes()), "Unable to read pixel data"},
        {"height 0", zgFile(5, 0, 24, Bytes()), "Unable to read pixel data"},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        zel::FormatZEL reader(&stream, true, false);
        EXPECT_EQ(reader.getError(), c.error) << c.title;
        EXPECT_TRUE(reader.hasError()) << c.title;
    }
}

TEST(FormatZEL, RowsTheStreamDoesNotHoldAreNotAllocated)
{
    // A tiny file claiming a big picture is refused before any buffer exists.
    MemoryStream stream(zgFile(8192, 8192, 32, sequence(64)));
    // The claimed size is 8192 * 8192 * 4 = 268435456 bytes against 64 in the stream. The sides
    // themselves are allowed, so the refusal comes from comparing the need with what the stream
    // holds.
    zel::FormatZEL reader(&stream, true, false);
    EXPECT_EQ(reader.getError(), "Unable to read pixel data");
    EXPECT_EQ(reader.getPixels(), nullptr);
}

TEST(FormatZEL, StreamInErrorCannotBeLoaded)
{
    // The picture itself is complete and valid, so the refusal can come only from the error state
    // the stream starts in.
    MemoryStream stream(zgFile(1, 1, 24, sequence(3)), true);
    testing::internal::CaptureStderr();
    zel::FormatZEL reader(&stream, true, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot load file\n");
    EXPECT_EQ(reader.getError(), "Cannot load file");
    EXPECT_EQ(reader.getWidth(), 0);
    EXPECT_EQ(reader.getPixels(), nullptr);
}

TEST(FormatZEL, NextPowerOfTwo)
{
    // Zero and negative values give 1, and exact powers stay as they are. 1 << 30 is the largest
    // power of two that a 32-bit int holds.
    const std::pair<int, int> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8},
                                         {8, 8}, {100, 128}, {1 << 30, 1 << 30}};
    for (const auto& c : cases)
        EXPECT_EQ(zel::FormatZEL::nextPowerOfTwo(c.first), c.second) << c.first;
}

} // namespace
