#include "render/FormatANY.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"

namespace {

using rendertest::Bytes;
using testsupport::logLines;
using rendertest::MemoryStream;
using rendertest::patternPixels;
using rendertest::pngFile;

TEST(FormatANY, PngPicturesLandUpsideDownInAPowerOfTwoBuffer)
{
    struct Case {
        const char* title;
        int width, height, components;
        int textureWidth, textureHeight;
    };
    const Case cases[] = {
        {"RGBA 100 x 50", 100, 50, 4, 128, 64},
        {"RGB 256 x 256, already powers of two", 256, 256, 3, 256, 256},
        {"RGB 3 x 5", 3, 5, 3, 4, 8},
        {"grey 5 x 3", 5, 3, 1, 8, 4},
        {"grey and alpha 1 x 1", 1, 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        const Bytes picture = patternPixels(c.width, c.height, c.components);
        MemoryStream stream(pngFile(c.width, c.height, c.components, picture));
        zel::FormatANY reader(&stream, true, false);
        ASSERT_FALSE(reader.hasError()) << c.title << ": " << reader.getError().getText();
        EXPECT_EQ(reader.getWidth(), c.width) << c.title;
        EXPECT_EQ(reader.getHeight(), c.height) << c.title;
        EXPECT_EQ(reader.getDepth(), c.components * 8) << c.title;
        ASSERT_EQ(reader.getTextureWidth(), c.textureWidth) << c.title;
        ASSERT_EQ(reader.getTextureHeight(), c.textureHeight) << c.title;
        const unsigned char* buffer = reader.getPixels();
        ASSERT_NE(buffer, nullptr);
        const int top = c.textureHeight - 1;
        const int bottom = c.textureHeight - c.height;
        for (int row = 0; row < c.textureHeight; ++row)
            for (int x = 0; x < c.textureWidth; ++x) {
                const unsigned char* pixel = buffer + (row * c.textureWidth + x) * c.components;
                Bytes expected(static_cast<std::size_t>(c.components), 0);
                if (row >= bottom && x < c.width) {
                    const int y = top - row; // picture row from the top
                    const unsigned char* source = picture.data() + (y * c.width + x) * c.components;
                    expected.assign(source, source + c.components);
                }
                ASSERT_EQ(Bytes(pixel, pixel + c.components), expected) << c.title << " row " << row << " x " << x;
            }
    }
}

TEST(FormatANY, WithoutPowerOfTwoTheBufferKeepsThePictureSize)
{
    const Bytes picture = patternPixels(3, 5, 4);
    MemoryStream stream(pngFile(3, 5, 4, picture));
    zel::FormatANY reader(&stream, false, false);
    ASSERT_FALSE(reader.hasError());
    EXPECT_EQ(reader.getTextureWidth(), 3);
    EXPECT_EQ(reader.getTextureHeight(), 5);
    // Top picture row is the last buffer row.
    EXPECT_EQ(Bytes(reader.getPixels() + 4 * 3 * 4, reader.getPixels() + 4 * 3 * 5), Bytes(picture.begin(), picture.begin() + 12));
}

TEST(FormatANY, HeaderOnlyGivesTheFactsWithoutPixels)
{
    MemoryStream stream(pngFile(100, 50, 4, patternPixels(100, 50, 4)));
    zel::FormatANY reader(&stream, true, true);
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(reader.getWidth(), 100);
    EXPECT_EQ(reader.getHeight(), 50);
    EXPECT_EQ(reader.getDepth(), 32);
    EXPECT_EQ(reader.getPixels(), nullptr);
    EXPECT_EQ(reader.getTextureWidth(), 0);
    EXPECT_EQ(reader.getTextureHeight(), 0);
}

// A JPEG with a comment segment of `comment` bytes between its start marker
// and everything else, so its size marker sits past that many bytes.
Bytes jpegWithLongComment(int width, int height, std::size_t comment)
{
    const Bytes jpeg = rendertest::jpgFile(width, height, 3, patternPixels(width, height, 3));
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(0xFE);
    const std::size_t length = comment + 2;
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(length & 0xFF));
    out.insert(out.end(), comment, 'c');
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(FormatANY, JpegSizeMarkerPastTheProbeIsFoundInTheWholeFile)
{
    const Bytes file = jpegWithLongComment(20, 10, 3000);
    ASSERT_GT(file.size(), 3000u);
    for (bool headerOnly : {true, false}) {
        MemoryStream stream(file);
        zel::FormatANY reader(&stream, true, headerOnly);
        ASSERT_FALSE(reader.hasError()) << headerOnly << ": " << reader.getError().getText();
        EXPECT_EQ(reader.getWidth(), 20);
        EXPECT_EQ(reader.getHeight(), 10);
        EXPECT_EQ(reader.getDepth(), 24);
    }
}

// A JPEG whose first Huffman table claims 512 codes, more than a table holds.
Bytes jpegWithOversizedHuffmanTable()
{
    const Bytes jpeg = rendertest::jpgFile(8, 8, 3, patternPixels(8, 8, 3));
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const unsigned length = 2 + 17 + 512;
    const Bytes head = {0xFF, 0xC4, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF), 0x00};
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), 16, 0x20);
    out.insert(out.end(), 512, 0x01);
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(FormatANY, UnreadableFilesGiveTheirErrorAndLogLine)
{
    struct Case {
        const char* title;
        Bytes file;
        bool headerOnly;
        const char* error;
        std::vector<std::string> log;
    };
    const Bytes garbage(2000, 'x');
    // A PNG claiming 9000 x 10 pixels: the decoder reads its header happily.
    Bytes wide = pngFile(2, 2, 3, patternPixels(2, 2, 3));
    wide[16] = 0;
    wide[17] = 0;
    wide[18] = 0x23;
    wide[19] = 0x28;
    Bytes withFill = jpegWithOversizedHuffmanTable();
    withFill.insert(withFill.begin(), 3, 0xFF);
    const Case cases[] = {
        {"empty file", Bytes(), false, "Illegal ANY header", {}},
        {"not an image, whole file", Bytes(garbage.begin(), garbage.begin() + 100), false, "Illegal ANY header",
         {"!! [FormatANY] unknown image type 0x0 (filesize: 100)"}},
        // The probe looks at the first 1024 bytes, then at the whole file.
        {"not an image, probed", garbage, true, "Illegal ANY header",
         {"!! [FormatANY] unknown image type 0x0 (filesize: 2000)"}},
        {"side above the cap", wide, true, "Illegal ANY header", {}},
        // The decoder would write past its tables for this one.
        {"Huffman table with too many codes", jpegWithOversizedHuffmanTable(), false, "Illegal ANY header",
         {"!! [FormatANY] bad DHT header 0x0 (filesize: " + std::to_string(jpegWithOversizedHuffmanTable().size()) + ")"}},
        // Fill bytes before the start marker still make a JPEG for the decoder.
        {"the same after fill bytes", withFill, true, "Illegal ANY header",
         {"!! [FormatANY] bad DHT header 0x0 (filesize: " + std::to_string(withFill.size()) + ")"}},
        {"side above the cap, loading", wide, false, "Illegal ANY header", {}},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        testing::internal::CaptureStderr();
        zel::FormatANY reader(&stream, true, c.headerOnly);
        const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(reader.getError(), c.error) << c.title;
        EXPECT_EQ(log, c.log) << c.title;
        EXPECT_EQ(reader.getPixels(), nullptr) << c.title;
    }
}

TEST(FormatANY, CorruptPixelDataCannotBeDecoded)
{
    Bytes png = pngFile(16, 16, 4, patternPixels(16, 16, 4));
    // Keep the header chunk, spoil the compressed data behind it.
    for (std::size_t i = 45; i < png.size() - 12; ++i)
        png[i] = static_cast<unsigned char>(i * 37);
    MemoryStream stream(png);
    zel::FormatANY reader(&stream, true, false);
    EXPECT_EQ(reader.getError(), "Unable to read pixel data");
    EXPECT_EQ(reader.getPixels(), nullptr);
}

TEST(FormatANY, StreamInErrorCannotBeLoaded)
{
    MemoryStream stream(pngFile(1, 1, 3, patternPixels(1, 1, 3)), true);
    testing::internal::CaptureStderr();
    zel::FormatANY reader(&stream, true, false);
    EXPECT_EQ(logLines(testing::internal::GetCapturedStderr()), std::vector<std::string>{" w [FormatANY] Cannot load file"});
    EXPECT_EQ(reader.getError(), "Cannot load file");
    EXPECT_EQ(reader.getWidth(), 0);
}

} // namespace
