/*
 * Builds small BMP files in memory, hands them to a reader and compares the resulting buffer,
 * sizes and error text byte by byte. The reader does its work in its constructor, so a test sets
 * up the stream first and queries the reader afterwards. Where pixels are read, the test first
 * asserts that there is no error, because a failed or header-only read can leave the pixel pointer
 * null. Pixel values encode their own position, which lets a shifted row, a wrong margin or
 * exchanged channels show up as wrong bytes.
 */
#include "render/FormatBMP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/ReaderTestSupport.h"

namespace {

using rendertest::bmpFile;
using rendertest::Bytes;
using rendertest::MemoryStream;

// Stored rows, bottom first, in file order (blue, green, red[, alpha]); the
// pixel at stored row r and column x is (x, r, 7) as red, green, blue.
std::vector<Bytes> storedRows(int width, int height, int depth, unsigned char alpha = 0)
{
    // Rows hold pixel bytes without filler: width 3 at 24 bits gives 9 bytes. Positions are cast
    // to one byte, so a width or height above 256 would repeat values.
    std::vector<Bytes> rows;
    for (int r = 0; r < height; ++r) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            row.push_back(7);
            row.push_back(static_cast<unsigned char>(r));
            row.push_back(static_cast<unsigned char>(x));
            if (depth == 32)
                row.push_back(alpha);
        }
        rows.push_back(row);
    }
    return rows;
}

// The sizes are literals here, which pins the rounding itself; the table test below takes its
// expected sizes from nextPowerOfTwo.
TEST(FormatBMP, PadsAHundredByFiftyPictureIntoItsTexture)
{
    MemoryStream stream(bmpFile(100, 50, 24, storedRows(100, 50, 24)));
    zel::FormatBMP reader(&stream, true, false);
    ASSERT_FALSE(reader.hasError()) << reader.getError().getText();
    ASSERT_EQ(reader.getTextureWidth(), 128);
    ASSERT_EQ(reader.getTextureHeight(), 64);
    const unsigned char* buffer = reader.getPixels();
    for (int row = 0; row < 64; ++row)
        for (int x = 0; x < 128; ++x) {
            const unsigned char* pixel = buffer + (row * 128 + x) * 3;
            // The picture fills the last 50 of 64 rows, so 64 - 50 = 14 margin rows come first,
            // and columns 100 to 127 are margin too. Stored row 0, column 5 lands at pixel 14 *
            // 128 + 5 = 1797 and reads 5, 0, 7.
            const bool inside = row >= 14 && x < 100;
            const Bytes expected = inside ? Bytes{static_cast<unsigned char>(x), static_cast<unsigned char>(row - 14), 7}
                                          : Bytes{0, 0, 0};
            ASSERT_EQ(Bytes(pixel, pixel + 3), expected) << "row " << row << " x " << x;
        }
}

TEST(FormatBMP, SkipsRowFillerAndSwapsChannels)
{
    struct Case {
        int width, height, depth;
        bool powerOfTwo;
    };
    // Width 3 at 24 bits has 3 filler bytes per row; 64 x 32 needs no margin.
    const Case cases[] = {{3, 2, 24, true}, {3, 2, 24, false}, {1, 3, 24, true}, {2, 2, 24, true},
                          {64, 32, 24, true}, {5, 3, 32, false}};
    for (const Case& c : cases) {
        // Alpha 200 matters at depth 32 only. Being nonzero, it must come through unchanged
        // instead of being turned into 255.
        MemoryStream stream(bmpFile(c.width, c.height, c.depth, storedRows(c.width, c.height, c.depth, 200)));
        zel::FormatBMP reader(&stream, c.powerOfTwo, false);
        ASSERT_FALSE(reader.hasError()) << c.width << "x" << c.height;
        const int textureWidth = c.powerOfTwo ? zel::FormatBMP::nextPowerOfTwo(c.width) : c.width;
        // Sides that are already powers of two must stay as they are: 64 x 32 remains 64 x 32,
        // while 3 x 2 becomes 4 x 2.
        const int textureHeight = c.powerOfTwo ? zel::FormatBMP::nextPowerOfTwo(c.height) : c.height;
        ASSERT_EQ(reader.getTextureWidth(), textureWidth);
        ASSERT_EQ(reader.getTextureHeight(), textureHeight);
        const int bytes = c.depth / 8;
        for (int r = 0; r < c.height; ++r)
            for (int x = 0; x < c.width; ++x) {
                // With no padding the row offset is 0 and the stride is the picture width. For 1 x
                // 3 padded to 1 x 4, stored row 0 sits in buffer row 1.
                const unsigned char* pixel =
                    reader.getPixels() + ((textureHeight - c.height + r) * textureWidth + x) * bytes;
                Bytes expected{static_cast<unsigned char>(x), static_cast<unsigned char>(r), 7};
                if (bytes == 4)
                    expected.push_back(200);
                EXPECT_EQ(Bytes(pixel, pixel + bytes), expected) << c.width << "x" << c.height << " at " << x << "," << r;
            }
    }
}

TEST(FormatBMP, ThirtyTwoBitAlpha)
{
    struct Case {
        const char* title;
        Bytes stored;   // one row of two pixels, blue green red alpha
        Bytes expected; // the same two pixels in the buffer
    };
    const Case cases[] = {
        {"stored alpha is kept", {10, 20, 30, 40, 1, 2, 3, 255}, {30, 20, 10, 40, 3, 2, 1, 255}},
        // Writers that leave every fourth byte 0 mean an opaque picture.
        {"all alpha zero reads as opaque", {10, 20, 30, 0, 1, 2, 3, 0}, {30, 20, 10, 255, 3, 2, 1, 255}},
        // With a real alpha channel a transparent pixel keeps its colour.
        {"one transparent pixel among others", {10, 20, 30, 0, 1, 2, 3, 128}, {30, 20, 10, 0, 3, 2, 1, 128}},
    };
    for (const Case& c : cases) {
        MemoryStream stream(bmpFile(2, 1, 32, {c.stored}));
        zel::FormatBMP reader(&stream, true, false);
        ASSERT_FALSE(reader.hasError()) << c.title;
        // 2 x 1 needs no margin, so these 8 bytes are the whole buffer.
        EXPECT_EQ(Bytes(reader.getPixels(), reader.getPixels() + 8), c.expected) << c.title;
    }
}

TEST(FormatBMP, MarginOfAPaddedThirtyTwoBitBufferIsTransparentBlack)
{
    // Every stored alpha is 0, so the picture turns opaque while the margin must keep alpha 0.
    // Filling alpha over the whole buffer would break this.
    MemoryStream stream(bmpFile(3, 3, 32, storedRows(3, 3, 32, 0)));
    zel::FormatBMP reader(&stream, true, false);
    ASSERT_FALSE(reader.hasError());
    ASSERT_EQ(reader.getTextureWidth(), 4);
    const unsigned char* buffer = reader.getPixels();
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0, 0, 0, 0}));                      // row 0, below the picture
    EXPECT_EQ(Bytes(buffer + 4 * 7, buffer + 4 * 8), (Bytes{0, 0, 0, 0}));          // row 1, column 3
    EXPECT_EQ(Bytes(buffer + 4 * 4, buffer + 4 * 5), (Bytes{0, 0, 7, 255}));        // row 1, column 0
}

TEST(FormatBMP, HeaderOnlyGivesTheFactsWithoutPixels)
{
    // The file has no rows, so a reader that tried to fetch pixels would report an error here.
    MemoryStream stream(bmpFile(100, 50, 32, {}));
    zel::FormatBMP reader(&stream, true, true);
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(reader.getWidth(), 100);
    EXPECT_EQ(reader.getHeight(), 50);
    EXPECT_EQ(reader.getDepth(), 32);
    EXPECT_EQ(reader.getPixels(), nullptr);
    EXPECT_EQ(reader.getTextureWidth(), 0);
    EXPECT_EQ(reader.getTextureHeight(), 0);
}

TEST(FormatBMP, BadFilesGiveTheirErrorText)
{
    struct Case {
        const char* title;
        Bytes file;
        const char* error;
    };
    const Bytes good = bmpFile(3, 2, 24, storedRows(3, 2, 24));
    Bytes notBmp = good;
    notBmp[0] = 'P';
    Bytes cutRows = good;
    // Eight bytes are more than the 3 filler bytes of the last row, so real pixel data is missing.
    cutRows.resize(good.size() - 8);
    Bytes offsetPastEnd = good;
    // The offset is a little-endian field at bytes 10 to 13, so byte 12 counts in units of
    // 0x10000.
    offsetPastEnd[12] = 0x10; // pixel offset 54 + 0x100000
    // Header faults must be found before any pixel read, since several of these files also lack
    // rows. The size cases guard the arithmetic as well: rounding 0x7FFFFFFF up to a power of two
    // would give 2^31, which does not fit a signed 32-bit int.
    const Case cases[] = {
        {"not BM", notBmp, "Illegal BMP header"},
        {"empty file", Bytes(), "Illegal BMP header"},
        {"header cut short", Bytes(good.begin(), good.begin() + 30), "Illegal BMP header"},
        {"8-bit palette", bmpFile(3, 2, 8, {}), "Illegal BMP header"},
        {"16-bit", bmpFile(3, 2, 16, {}), "Illegal BMP header"},
        {"32-bit bit fields", bmpFile(3, 2, 32, {}, 3), "Illegal BMP header"},
        {"8-bit run-length", bmpFile(3, 2, 8, {}, 1), "Illegal BMP header"},
        {"width 0", bmpFile(0, 2, 24, {}), "Illegal BMP header"},
        {"height 0", bmpFile(3, 0, 24, {}), "Illegal BMP header"},
        {"rows stored top first", bmpFile(3, -2, 24, storedRows(3, 2, 24)), "Illegal BMP header"},
        {"negative width", bmpFile(-3, 2, 24, {}), "Illegal BMP header"},
        {"side above the cap", bmpFile(8193, 1, 24, {}), "Illegal BMP header"},
        {"sides past 2^30", bmpFile(0x7FFFFFFF, 0x7FFFFFFF, 32, {}), "Illegal BMP header"},
        {"rows cut short", cutRows, "Unable to read pixel data"},
        {"pixel offset past the end", offsetPastEnd, "Unable to read pixel data"},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        zel::FormatBMP reader(&stream, true, false);
        EXPECT_EQ(reader.getError(), c.error) << c.title;
        EXPECT_TRUE(reader.hasError()) << c.title;
    }
}

TEST(FormatBMP, RowsTheStreamDoesNotHoldAreNotAllocated)
{
    // 8192 is the largest side accepted, so the header passes and the failure comes from the pixel
    // stage. The full picture would need 8192 * 8192 * 4 = 268435456 bytes, against the 8 bytes of
    // pixels supplied.
    MemoryStream stream(bmpFile(8192, 8192, 32, storedRows(2, 1, 32)));
    zel::FormatBMP reader(&stream, true, false);
    EXPECT_EQ(reader.getError(), "Unable to read pixel data");
    EXPECT_EQ(reader.getPixels(), nullptr);
}

TEST(FormatBMP, StreamInErrorCannotBeLoaded)
{
    MemoryStream stream(bmpFile(1, 1, 24, storedRows(1, 1, 24)), true);
    // Capture has to start before the reader is constructed, because the message is printed during
    // construction. The printed text ends in a newline, the stored error does not.
    testing::internal::CaptureStderr();
    zel::FormatBMP reader(&stream, true, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot load file\n");
    EXPECT_EQ(reader.getError(), "Cannot load file");
}

} // namespace
