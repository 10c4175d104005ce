/*
 * Checks the PNG encoder from two sides: an encoded picture is decoded again and compared sample
 * by sample, and its chunks are walked by hand with each checksum computed anew. The pixels come
 * from a fixed sequence, so every run sees the same pictures. A second test holds the encoder to
 * an empty result when size, channel count and buffer do not make a picture.
 */
#include "PngWriter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <zlib.h>

namespace {

// PNG stores its numbers highest byte first. Each byte is widened before the shift, as a promoted
// int would take 0x80 << 24 into its sign bit. The caller makes sure that four bytes follow.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

// Rows that favour each filter in turn: flat, ramps across, ramps down,
// noise, so every filter type and the Paeth ties are exercised.
std::vector<std::uint8_t> mixedPixels(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels;
    std::uint32_t state = 12345u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // The state moves on for every sample, also in rows that do not use it, so the
                // noise depends only on position and picture size.
                state = state * 1103515245u + 12345u;
                switch (y % 4) {
                case 0: pixels.push_back(static_cast<std::uint8_t>(40 + c)); break;
                case 1: pixels.push_back(static_cast<std::uint8_t>(x * 7 + c)); break;
                case 2: pixels.push_back(static_cast<std::uint8_t>(y * 13 + x)); break;
                default: pixels.push_back(static_cast<std::uint8_t>(state >> 24)); break;
                }
            }
    return pixels;
}

TEST(PngWriterTest, DecodesBackToTheSamePixelsWithValidChunks)
{
    struct Case {
        int width;
        int height;
        int channels;
    };
    const Case cases[] = {{1, 1, 3}, {3, 5, 4}, {64, 17, 3}, {300, 40, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels));
        const std::vector<std::uint8_t> pixels = mixedPixels(c.width, c.height, c.channels);
        const std::vector<std::uint8_t> png = imagegen::PngWriter::encode(c.width, c.height, c.channels, pixels);
        ASSERT_GT(png.size(), 8u);

        int width = 0, height = 0, channels = 0;
        unsigned char* decoded =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 0);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + pixels.size()), pixels);
        stbi_image_free(decoded);

        // The decoder does not look at the checksums; other readers do.
        std::vector<std::string> types;
        // The first 8 bytes are the signature. A chunk has 12 bytes besides its data: length, type
        // and checksum, 4 each.
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::uint32_t length = word(png, at);
            ASSERT_LE(at + 12 + length, png.size());
            types.emplace_back(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
            // The checksum covers type and data but not the length, so an empty IEND is summed
            // over 4 bytes.
            const uLong crc = crc32(0L, png.data() + at + 4, length + 4);
            EXPECT_EQ(word(png, at + 8 + length), static_cast<std::uint32_t>(crc)) << types.back();
            at += 12 + length;
        }
        EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    }
}

TEST(PngWriterTest, RefusesWhatIsNoPicture)
{
    const std::vector<std::uint8_t> four(4, 0);
    EXPECT_TRUE(imagegen::PngWriter::encode(0, 1, 4, four).empty());
    EXPECT_TRUE(imagegen::PngWriter::encode(1, 1, 2, four).empty());
    // Two pixels of 3 channels need 6 bytes, and 4 are given.
    EXPECT_TRUE(imagegen::PngWriter::encode(2, 1, 3, four).empty());
    EXPECT_FALSE(imagegen::PngWriter::encode(1, 1, 4, four).empty());
}
} // namespace
