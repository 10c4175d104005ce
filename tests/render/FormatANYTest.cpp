#include "render/FormatANY.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <stb/stb_image.h>

#include "foundation/Log.h"
#include "render/DeflateTestSupport.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"

namespace {

using rendertest::Bytes;
using testsupport::logLines;
using rendertest::MemoryStream;
using rendertest::NamedMemoryStream;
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
        {"RGB 256 x 100, rows placed once then swapped", 256, 100, 3, 256, 128},
        {"RGBA 100 x 64, rows spread to the width then swapped", 100, 64, 4, 128, 64},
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

// Every refusal logs a line naming the file.
TEST(FormatANY, UnreadableFilesGiveTheirErrorAndLogLine)
{
    struct Case {
        const char* title;
        Bytes file;
        bool headerOnly;
        const char* error;
        std::string line; // the log line, less the file's name
    };
    const Bytes garbage(2000, 'x');
    // A PNG claiming 9000 x 2 pixels: the decoder reads its header happily.
    Bytes wide = pngFile(2, 2, 3, patternPixels(2, 2, 3));
    wide[16] = 0;
    wide[17] = 0;
    wide[18] = 0x23;
    wide[19] = 0x28;
    Bytes withFill = jpegWithOversizedHuffmanTable();
    withFill.insert(withFill.begin(), 3, 0xFF);
    Bytes corrupt = pngFile(16, 16, 4, patternPixels(16, 16, 4));
    // Keep the header chunk, spoil the compressed data behind it.
    for (std::size_t i = 45; i < corrupt.size() - 12; ++i)
        corrupt[i] = static_cast<unsigned char>(i * 37);
    // A 1 x 1 grey PNG with an empty critical chunk of the type 0A 1B 5B 32
    // before its data: the decoder names that type in its reason, a line end
    // and a terminal command.
    const Bytes controlChunk = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B,
        0x55, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x1B, 0x5B, 0x32, 0xCF, 0x12, 0xA6, 0xF6, 0x00, 0x00, 0x00,
        0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48,
        0xAF, 0xA4, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
    };
    // The same with a zero byte first in the type: the decoder's reason
    // holds it, and the words after it are the decoder's own.
    Bytes zeroChunk = controlChunk;
    zeroChunk[37] = 0x00;
    // A GIF that ends before any picture: the decoder fails with the empty
    // reason its GIF reader leaves, not with a chunk type.
    const Bytes noPicture = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3B};
    const Case cases[] = {
        {"empty file", Bytes(), false, "Illegal ANY header", "Empty file"},
        {"not an image, whole file", Bytes(garbage.begin(), garbage.begin() + 100), false, "Illegal ANY header",
         "unknown image type 0x0 (filesize: 100)"},
        // The probe looks at the first 1024 bytes, then at the whole file.
        {"not an image, probed", garbage, true, "Illegal ANY header", "unknown image type 0x0 (filesize: 2000)"},
        {"side above the cap", wide, true, "Illegal ANY header", "A picture of 9000x2 in 3 channels is out of bounds"},
        {"side above the cap, loading", wide, false, "Illegal ANY header",
         "A picture of 9000x2 in 3 channels is out of bounds"},
        // The decoder would write past its tables for this one.
        {"Huffman table with too many codes", jpegWithOversizedHuffmanTable(), false, "Illegal ANY header",
         "bad DHT header 0x0 (filesize: " + std::to_string(jpegWithOversizedHuffmanTable().size()) + ")"},
        // Fill bytes before the start marker still make a JPEG for the decoder.
        {"the same after fill bytes", withFill, true, "Illegal ANY header",
         "bad DHT header 0x0 (filesize: " + std::to_string(withFill.size()) + ")"},
        {"compressed data the decoder fails on", corrupt, false, "Unable to read pixel data",
         "Cannot decode (bad dist)"},
        {"a chunk type of control bytes", controlChunk, false, "Unable to read pixel data",
         "Cannot decode (\\x0A\\x1B[2 PNG chunk not known)"},
        {"a chunk type starting with a zero byte", zeroChunk, false, "Unable to read pixel data",
         "Cannot decode (\\x00\\x1B[2 PNG chunk not known)"},
        {"a GIF without a picture", noPicture, false, "Unable to read pixel data", "Cannot decode ()"},
    };
    for (const Case& c : cases) {
        NamedMemoryStream stream(c.file, "Bitmaps/bad.img");
        testing::internal::CaptureStderr();
        zel::FormatANY reader(&stream, true, c.headerOnly);
        const std::string captured = testing::internal::GetCapturedStderr();
        const std::vector<std::string> log = logLines(captured);
        EXPECT_EQ(reader.getError(), c.error) << c.title;
        EXPECT_EQ(log, std::vector<std::string>{"!! [FormatANY] " + c.line + " Bitmaps/bad.img"}) << c.title;
        EXPECT_EQ(std::count_if(captured.begin(), captured.end(),
                                [](char b) { return (b >= 0 && b < 32 && b != '\n') || b == 127; }),
                  0)
            << c.title;
        EXPECT_EQ(reader.getPixels(), nullptr) << c.title;
    }
}

// Where each scan of a JPEG starts (its FF DA marker): segments are stepped
// over by their lengths, a scan's coded data up to the next marker.
std::vector<std::size_t> scanMarkers(const Bytes& jpeg)
{
    std::vector<std::size_t> scans;
    std::size_t p = 2;
    while (p + 4 <= jpeg.size() && jpeg[p + 1] != 0xD9) {
        const bool scan = jpeg[p + 1] == 0xDA;
        if (scan)
            scans.push_back(p);
        p += 2 + static_cast<std::size_t>((jpeg[p + 2] << 8) | jpeg[p + 3]);
        while (scan && p + 1 < jpeg.size() &&
               (jpeg[p] != 0xFF || jpeg[p + 1] == 0 || (jpeg[p + 1] >= 0xD0 && jpeg[p + 1] <= 0xD7)))
            ++p;
    }
    return scans;
}

// The JPEG with one component of one scan naming other Huffman tables: the
// DC table's number in the high four bits, the AC table's in the low four.
Bytes naming(Bytes jpeg, std::size_t scan, std::size_t component, unsigned char tables)
{
    jpeg[scanMarkers(jpeg).at(scan) + 6 + 2 * component] = tables;
    return jpeg;
}

// A segment defining the JPEG's Huffman tables of number `from` again as
// tables of number `to`.
Bytes huffmanTablesCopied(const Bytes& jpeg, int from, int to)
{
    Bytes tables;
    const std::size_t end = scanMarkers(jpeg).at(0);
    for (std::size_t p = 2; p < end; p += 2 + static_cast<std::size_t>((jpeg[p + 2] << 8) | jpeg[p + 3])) {
        if (jpeg[p + 1] != 0xC4)
            continue;
        const std::size_t segmentEnd = p + 2 + static_cast<std::size_t>((jpeg[p + 2] << 8) | jpeg[p + 3]);
        for (std::size_t t = p + 4; t < segmentEnd;) {
            std::size_t codes = 0;
            for (std::size_t i = t + 1; i <= t + 16; ++i)
                codes += jpeg[i];
            if ((jpeg[t] & 15) == from) {
                tables.push_back(static_cast<unsigned char>((jpeg[t] & 0xF0) | to));
                tables.insert(tables.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(t + 1),
                              jpeg.begin() + static_cast<std::ptrdiff_t>(t + 17 + codes));
            }
            t += 17 + codes;
        }
    }
    const std::size_t length = tables.size() + 2;
    Bytes segment = {0xFF, 0xC4, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF)};
    segment.insert(segment.end(), tables.begin(), tables.end());
    return segment;
}

Bytes inserted(Bytes file, std::size_t at, const Bytes& bytes)
{
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    return file;
}

// A progressive JPEG as libjpeg writes it, with the Huffman tables of each
// scan defined just before that scan; made by ImageMagick:
//   convert -size 32x24 gradient:red-blue -fill yellow -draw "circle 16,12 16,4"
//           -interlace Plane -quality 85 progressive-32x24.jpg
Bytes fixture(const char* name)
{
    const std::string file = testsupport::readFile(std::string(ZEL_SOURCE_DIR) + "/tests/data/render/" + name);
    return Bytes(file.begin(), file.end());
}

Bytes progressiveJpeg()
{
    return fixture("progressive-32x24.jpg");
}

void expectRefusedBeforeDecoding(zel::FormatANY& reader, const std::vector<std::string>& log, const std::string& line,
                                 const char* title)
{
    EXPECT_EQ(reader.getError(), "Unable to read pixel data") << title;
    EXPECT_EQ(log, std::vector<std::string>{line}) << title;
    EXPECT_EQ(reader.getPixels(), nullptr) << title;
}

// The decoder keeps its Huffman tables in memory it never clears: a scan
// decoding with a table no segment before it defined would read whatever
// that memory holds, so such a file is refused before it is decoded.
TEST(FormatANY, JpegScansDecodeOnlyWithHuffmanTablesDefinedBeforeThem)
{
    const Bytes baseline = rendertest::jpgFile(16, 8, 3, patternPixels(16, 8, 3));
    const Bytes namingTwo = naming(baseline, 0, 0, 0x22);
    const Bytes tablesTwo = huffmanTablesCopied(baseline, 0, 2);
    // Scans of the progressive file, as the encoder wrote it: 0 the first of
    // DC, naming AC table 0 that only a later segment defines; 1 AC of the
    // first component with AC table 0; 6 the DC refinement.
    const Bytes progressive = progressiveJpeg();
    ASSERT_EQ(scanMarkers(progressive).size(), 10u);
    struct Case {
        const char* title;
        Bytes file;
        const char* undefined; // the table the log line names, null when the file loads
    };
    const Case cases[] = {
        {"baseline, as written", baseline, nullptr},
        {"baseline naming DC table 2", naming(baseline, 0, 0, 0x20), "DC 2"},
        {"baseline naming AC table 3 for its last component", naming(baseline, 0, 2, 0x13), "AC 3"},
        {"baseline naming tables 2 defined before its scan",
         inserted(namingTwo, scanMarkers(namingTwo)[0], tablesTwo), nullptr},
        {"baseline naming tables 2 defined only after its scan",
         inserted(namingTwo, namingTwo.size() - 2, tablesTwo), "DC 2"},
        {"progressive, as written", progressive, nullptr},
        {"progressive first DC scan naming DC table 3", naming(progressive, 0, 1, 0x31), "DC 3"},
        {"progressive AC scan naming AC table 3", naming(progressive, 1, 0, 0x03), "AC 3"},
        {"progressive AC scan naming AC table 1, first defined after it", naming(progressive, 1, 0, 0x01),
         "AC 1"},
        {"progressive AC scan naming DC table 3, which it does not decode with", naming(progressive, 1, 0, 0x30),
         nullptr},
        {"progressive DC refinement naming tables 3, decoded without tables", naming(progressive, 6, 2, 0x33),
         nullptr},
    };
    for (const Case& c : cases) {
        NamedMemoryStream stream(c.file, "Bitmaps/scan.jpg");
        testing::internal::CaptureStderr();
        zel::FormatANY reader(&stream, true, false);
        const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
        if (c.undefined == nullptr) {
            EXPECT_FALSE(reader.hasError()) << c.title << ": " << reader.getError().getText();
            EXPECT_NE(reader.getPixels(), nullptr) << c.title;
            EXPECT_EQ(log, std::vector<std::string>()) << c.title;
            continue;
        }
        expectRefusedBeforeDecoding(reader, log,
                                    std::string("!! [FormatANY] Huffman table ") + c.undefined +
                                        " used before it is defined in JPEG Bitmaps/scan.jpg",
                                    c.title);
    }
}

TEST(FormatANY, ProgressiveJpegLoads)
{
    MemoryStream stream(progressiveJpeg());
    zel::FormatANY reader(&stream, false, false);
    ASSERT_FALSE(reader.hasError()) << reader.getError().getText();
    ASSERT_EQ(reader.getWidth(), 32);
    ASSERT_EQ(reader.getHeight(), 24);
    ASSERT_EQ(reader.getDepth(), 24);
    // A red to blue gradient from the top down with a yellow disc in the middle.
    struct Probe {
        int x, y;
        int red, green, blue;
    };
    const Probe probes[] = {{0, 0, 254, 0, 7}, {16, 12, 255, 251, 2}, {31, 23, 9, 0, 254}};
    for (const Probe& p : probes) {
        const unsigned char* pixel = reader.getPixels() + ((23 - p.y) * 32 + p.x) * 3;
        EXPECT_NEAR(pixel[0], p.red, 12) << p.x << "," << p.y;
        EXPECT_NEAR(pixel[1], p.green, 12) << p.x << "," << p.y;
        EXPECT_NEAR(pixel[2], p.blue, 12) << p.x << "," << p.y;
    }
}

// A Softimage PIC: its header for width x height pixels, then the packets
// (chained, bits, type, channels: four bytes each) and the pixel data.
Bytes picFile(int width, int height, const Bytes& packets, const Bytes& data)
{
    Bytes out = {0x53, 0x80, 0xF6, 0x34};
    out.resize(88, 0);
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    for (int side : {width, height}) {
        out.push_back(static_cast<unsigned char>(side >> 8));
        out.push_back(static_cast<unsigned char>(side & 0xFF));
    }
    out.insert(out.end(), {0x3F, 0x80, 0, 0, 0, 3, 0, 0}); // ratio 1.0, both fields, padding
    out.insert(out.end(), packets.begin(), packets.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A PIC 8192 wide of one packet of RGB runs, each row one run.
Bytes picOfOnePacket(int height)
{
    Bytes rows;
    for (int y = 0; y < height; ++y)
        rows.insert(rows.end(), {0x80, 0x20, 0x00, 40, 80, 120});
    return picFile(8192, height, {0, 8, 2, 0xE0}, rows);
}

// The decoder frees its buffer when a PIC's pixel data fails it, then
// converts the null result: such a file is refused before it is decoded.
TEST(FormatANY, PicPixelDataTheDecoderWouldFailOnIsRefusedBeforeDecoding)
{
    // 4 x 4 in one mixed run-length packet of RGB: each row one run of 4.
    const Bytes mixedPacket = {0, 8, 2, 0xE0};
    Bytes runs;
    for (unsigned char y = 0; y < 4; ++y)
        runs.insert(runs.end(), {0x83, static_cast<unsigned char>(10 * y), 20, 30});
    // 3 x 2 in two packets: RGB uncompressed, then alpha in pure runs.
    const Bytes chainedPackets = {1, 8, 0, 0xE0, 0, 8, 1, 0x10};
    Bytes chained;
    for (unsigned char y = 0; y < 2; ++y) {
        for (unsigned char x = 0; x < 3; ++x)
            chained.insert(chained.end(), {x, y, 7});
        chained.insert(chained.end(), {3, 200});
    }
    Bytes raw = {0x04}; // five raw pixels in a row of four
    raw.resize(16, 9);
    // The damaged font page: its only run is cut after its count.
    const Bytes cut = picFile(4, 4, mixedPacket, {0x00});
    ASSERT_EQ(cut.size(), 109u);
    struct Case {
        const char* title;
        Bytes file;
        Bytes topLeft;     // the first pixel, when it loads
        const char* fault; // the log line's, when it is refused
    };
    const Case cases[] = {
        {"mixed runs", picFile(4, 4, mixedPacket, runs), {0, 20, 30}, nullptr},
        {"chained packets with alpha", picFile(3, 2, chainedPackets, chained), {0, 0, 7, 200}, nullptr},
        {"mixed packet ending after one byte", cut, {}, "ends early"},
        {"raw run longer than the row", picFile(4, 4, mixedPacket, raw), {}, "runs past a row"},
        {"chained packets one byte short", picFile(3, 2, chainedPackets, Bytes(chained.begin(), chained.end() - 1)),
         {}, "ends early"},
        {"packet of an unknown type", picFile(4, 4, {0, 8, 3, 0xE0}, runs), {}, "has an unknown packet type"},
    };
    for (const Case& c : cases) {
        NamedMemoryStream stream(c.file, "Fonts/font_0.pic");
        testing::internal::CaptureStderr();
        zel::FormatANY reader(&stream, false, false);
        const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
        if (c.fault == nullptr) {
            ASSERT_FALSE(reader.hasError()) << c.title << ": " << reader.getError().getText();
            ASSERT_EQ(reader.getDepth(), static_cast<int>(c.topLeft.size()) * 8) << c.title;
            // The top row is the buffer's last.
            const unsigned char* pixel =
                reader.getPixels() + (reader.getHeight() - 1) * reader.getWidth() * static_cast<int>(c.topLeft.size());
            EXPECT_EQ(Bytes(pixel, pixel + c.topLeft.size()), c.topLeft) << c.title;
            EXPECT_EQ(log, std::vector<std::string>()) << c.title;
            continue;
        }
        expectRefusedBeforeDecoding(reader, log,
                                    std::string("!! [FormatANY] Pixel data ") + c.fault + " in PIC Fonts/font_0.pic",
                                    c.title);
    }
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

// A TGA header (type 2 raw or 10 run-length, 24-bit) claiming width x
// height, padded with zeros to `size` bytes.
Bytes tgaHeader(int type, int width, int height, std::size_t size)
{
    Bytes out = {0, 0, static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rendertest::put16(out, static_cast<unsigned>(width));
    rendertest::put16(out, static_cast<unsigned>(height));
    out.push_back(24);
    out.push_back(0);
    out.resize(size, 0);
    return out;
}

// The file with its size fields (big-endian, at `at`: height then width for
// a JPEG's frame, width then height of 32 bits for a PNG) claiming more.
Bytes claiming(Bytes file, std::size_t at, int fieldBytes, unsigned first, unsigned second)
{
    for (int i = 0; i < fieldBytes; ++i) {
        const int shift = 8 * (fieldBytes - 1 - i);
        file[at + i] = static_cast<unsigned char>(first >> shift);
        file[at + fieldBytes + i] = static_cast<unsigned char>(second >> shift);
    }
    return file;
}

// A grey JPEG of width x height up to its first scan, with a table of one
// one-bit code for a DC difference of none.
Bytes greyJpegHead(unsigned width, unsigned height, bool progressive)
{
    Bytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, static_cast<unsigned char>(progressive ? 0xC2 : 0xC0), 0x00, 0x0B, 0x08,
                           static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height & 0xFF),
                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 0xFF), 0x01,
                           0x01, 0x11, 0x00});
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01});
    out.insert(out.end(), 15, 0);
    out.push_back(0x00);
    return out;
}

// A progressive grey JPEG of width x height whose `scans` scans are each the
// first of DC, as one table of a single one-bit code reads them: the first
// in `firstBytes` bytes of scan data, the others in two.
Bytes dcScans(unsigned width, unsigned height, int scans, std::size_t firstBytes = 2)
{
    Bytes out = greyJpegHead(width, height, true);
    for (int i = 0; i < scans; ++i) {
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
        out.insert(out.end(), i == 0 ? firstBytes : 2, 0x00);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A grey JPEG of side x side whose AC table's one code, of `codeBits` zero
// bits, stands for `symbol`: zeros decode to it, and for 0x0A (no zeros
// before a coefficient of 10 bits) fill every block with 63 coefficients.
// Baseline, one scan of `bytes` zeros; progressive, a scan of DC in
// `dcBytes` and `scans` first scans of AC 1 to 63 in `bytes` each.
Bytes acScans(unsigned side, bool progressive, unsigned char symbol, int scans, std::size_t bytes,
              std::size_t dcBytes = 0, unsigned codeBits = 1)
{
    Bytes out = greyJpegHead(side, side, progressive);
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10});
    for (unsigned length = 1; length <= 16; ++length)
        out.push_back(length == codeBits ? 1 : 0);
    out.push_back(symbol);
    if (progressive) {
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
        out.insert(out.end(), dcBytes, 0x00);
    }
    const unsigned char start = progressive ? 1 : 0;
    for (int i = 0; i < scans; ++i) {
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, start, 0x3F, 0x00});
        out.insert(out.end(), bytes, 0x00);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A baseline colour JPEG of side x side, its three components sampled as
// given (across << 4 | down), in one scan of `bytes` zeros whose every block
// decodes to nothing.
Bytes colourJpeg(unsigned side, const std::vector<unsigned char>& samplings, std::size_t bytes)
{
    Bytes out = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<unsigned char>(side >> 8),
                           static_cast<unsigned char>(side & 0xFF), static_cast<unsigned char>(side >> 8),
                           static_cast<unsigned char>(side & 0xFF), 0x03});
    for (unsigned char i = 0; i < 3; ++i)
        out.insert(out.end(), {static_cast<unsigned char>(i + 1), samplings[i], 0x00});
    for (const unsigned char table : {0x00, 0x10}) {
        out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, table, 0x01});
        out.insert(out.end(), 16, 0);
    }
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x3F, 0x00});
    out.insert(out.end(), bytes, 0x00);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A GIF of one pixel in the corner of a width x height screen, made up to
// `size` bytes with a comment.
Bytes gifOfOnePixel(unsigned width, unsigned height, std::size_t size)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    rendertest::put16(out, width);
    rendertest::put16(out, height);
    out.insert(out.end(), {0x80, 0x00, 0x00, 0, 0, 0, 255, 255, 255});
    out.insert(out.end(), {0x21, 0xFE});
    const std::size_t tail = 18; // the comment's count and end, the frame and the trailer
    while (out.size() + 255 + tail < size) {
        out.push_back(255);
        out.insert(out.end(), 255, 'c');
    }
    const std::size_t last = size - out.size() - tail;
    out.push_back(static_cast<unsigned char>(last));
    out.insert(out.end(), last, 'c');
    out.push_back(0);
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
    return out;
}

std::size_t frameMarker(const Bytes& jpeg)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i;
    return 0;
}

// A GIF of 43 bytes: one black pixel in the corner of a width x height screen.
Bytes onePixelGif(unsigned width, unsigned height)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    rendertest::put16(out, width);
    rendertest::put16(out, height);
    out.insert(out.end(), {0x80, 0x00, 0x00, 0, 0, 0, 255, 255, 255});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
    return out;
}

// The decoder reads zeros past the end of a file, so a few bytes would
// decode into a picture of any size the header claims; the header probe
// already refuses it.
TEST(FormatANY, AHeaderClaimingMorePixelsThanItsFileHoldsIsRefusedUndecoded)
{
    const Bytes jpeg = rendertest::jpgFile(8, 8, 1, patternPixels(8, 8, 1));
    const std::size_t frame = frameMarker(jpeg);
    ASSERT_GT(frame, 0u);
    Bytes trailing = onePixelGif(8192, 8192);
    trailing.resize(trailing.size() + 24540, 0);
    struct Case {
        const char* title;
        Bytes file;
        const char* line; // after "!! [FormatANY] ", a pattern
    };
    const Case cases[] = {
        {"45-byte raw TGA of 4096 x 4112", tgaHeader(2, 4096, 4112, 45),
         "4096x4112 pixels cannot come from 27 bytes of pixel data in TGA"},
        {"run-length TGA of 4096 x 4112", tgaHeader(10, 4096, 4112, 45),
         "4096x4112 pixels cannot come from 27 bytes of pixel data in TGA"},
        {"PNG of 2 x 2 pixels claiming 4000 x 4000", claiming(pngFile(2, 2, 1, patternPixels(2, 2, 1)), 16, 4, 4000, 4000),
         "4000x4000 pixels cannot come from [0-9]+ bytes of image data in PNG"},
        {"JPEG of 8 x 8 pixels claiming 8000 x 8000", claiming(jpeg, frame + 5, 2, 8000, 8000),
         "8000x8000 pixels in 1 scan cannot come from [0-9]+ bytes of scan data in JPEG"},
        {"progressive JPEG of 8192 x 8192 in 809 scans of DC", dcScans(8192, 8192, 809),
         "8192x8192 pixels in [0-9]+ scans? cannot come from [0-9]+ bytes of scan data in JPEG"},
        // The file of the field, and its twin with a comment block of that size.
        {"GIF of one pixel on a screen of 8192 x 8192 and 24540 zero bytes",
         trailing,
         "A screen of 8192x8192 cannot come from 2 bytes of image data in GIF"},
        {"GIF of one pixel on a screen of 8192 x 8192 after a comment", gifOfOnePixel(8192, 8192, 900),
         "A screen of 8192x8192 cannot come from 2 bytes of image data in GIF"},
    };
    for (const Case& c : cases)
        for (bool headerOnly : {true, false}) {
            MemoryStream stream(c.file);
            testing::internal::CaptureStderr();
            zel::FormatANY reader(&stream, true, headerOnly);
            const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
            EXPECT_EQ(reader.getError(), "Illegal ANY header") << c.title;
            ASSERT_EQ(log.size(), 1u) << c.title;
            EXPECT_THAT(log[0], testing::MatchesRegex(std::string("!! \\[FormatANY\\] ") + c.line)) << c.title;
            EXPECT_EQ(reader.getPixels(), nullptr) << c.title;
        }
}

// A data chunk stating gigabytes in a file of a few bytes: the decoder would
// grow its buffer to the stated length before finding the bytes missing.
TEST(FormatANY, APngDataChunkLongerThanItsFileIsRefusedBeforeDecoding)
{
    const Bytes png = pngFile(4, 4, 4, patternPixels(4, 4, 4));
    std::size_t idat = 0;
    for (std::size_t i = 8; i + 4 <= png.size(); ++i)
        if (std::memcmp(&png[i], "IDAT", 4) == 0) {
            idat = i - 4;
            break;
        }
    ASSERT_GT(idat, 0u);
    const std::size_t left = png.size() - (idat + 8);
    struct Case {
        const char* title;
        Bytes file;
        std::string claim;
    };
    const Case cases[] = {
        {"length of 2 GB", claiming(png, idat, 4, 0x7F000012u, 0x49444154u), "2130706450"},
        {"length one past the end", claiming(png, idat, 4, static_cast<unsigned>(left + 1), 0x49444154u),
         std::to_string(left + 1)},
    };
    for (const Case& c : cases) {
        MemoryStream stream(c.file);
        testing::internal::CaptureStderr();
        zel::FormatANY reader(&stream, true, false);
        const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
        EXPECT_EQ(reader.getError(), "Unable to read pixel data") << c.title;
        EXPECT_EQ(log, std::vector<std::string>{"!! [FormatANY] a PNG data chunk claims " + c.claim +
                                                " bytes where " + std::to_string(left) + " are left"})
            << c.title;
        EXPECT_EQ(reader.getPixels(), nullptr) << c.title;
    }
    MemoryStream whole(png);
    zel::FormatANY reader(&whole, true, false);
    EXPECT_NE(reader.getPixels(), nullptr);
}

void appendChunk(Bytes& png, const char* type, const Bytes& data)
{
    Bytes chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const auto be32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<unsigned char>(value >> shift));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    png.insert(png.end(), chunk.begin(), chunk.end());
    be32(static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
}

// The image data chunk of `rows` deflated at zlib's best, then the end
// chunk; false if zlib fails.
bool appendDeflated(Bytes& png, const Bytes& rows)
{
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", Bytes());
    return true;
}

// A black square of 1-bit grey pixels, compressed at zlib's best: close to
// the most pixels a PNG byte can stand for.
Bytes blackOneBitPng(int side)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, static_cast<unsigned>(side), static_cast<unsigned>(side));
    header[8] = 1;
    appendChunk(png, "IHDR", header);
    const Bytes rows(static_cast<std::size_t>(side) * (1 + static_cast<std::size_t>(side) / 8), 0);
    return appendDeflated(png, rows) ? png : Bytes();
}

// Pictures of one colour come as close to each format's bound as an encoder gets.
TEST(FormatANY, ImagesAtTheirBestCompressionStillLoad)
{
    const Bytes deflated = blackOneBitPng(4096);
    ASSERT_FALSE(deflated.empty());
    // Past 7500 pixels a byte, near the format's bound.
    ASSERT_LT(deflated.size() * 7500, 4096u * 4096u);
    for (bool headerOnly : {true, false}) {
        MemoryStream stream(deflated);
        zel::FormatANY reader(&stream, false, headerOnly);
        ASSERT_FALSE(reader.hasError()) << deflated.size() << " bytes: " << reader.getError().getText();
        EXPECT_EQ(reader.getWidth(), 4096);
        if (!headerOnly) {
            EXPECT_EQ(reader.getPixels()[0], 0);
        }
    }

    // One colour as ImageMagick writes it, a frame covering its screen:
    //   convert -size 1024x1024 xc:'#3060a0' -colors 2 one-colour-1024.gif
    // At 2600 x 2600 its few bytes pay nothing: the screen and the frame
    // drawn on it cost no more than 32 MiB of PNG.
    for (const char* name : {"one-colour-1024.gif", "one-colour-2600.gif"}) {
        MemoryStream gif(fixture(name));
        zel::FormatANY gifReader(&gif, false, false);
        ASSERT_FALSE(gifReader.hasError()) << name << ": " << gifReader.getError().getText();
        EXPECT_EQ(Bytes(gifReader.getPixels(), gifReader.getPixels() + 4), Bytes({0x30, 0x60, 0xA0, 0xFF})) << name;
    }

    using Writer = int (*)(stbi_write_func*, void*, int, int, int, const void*);
    const Writer tga = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_tga_to_func(f, c, w, h, n, d);
    };
    const Writer bmp = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_bmp_to_func(f, c, w, h, n, d);
    };
    const Writer png = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_png_to_func(f, c, w, h, n, d, w * n);
    };
    const Writer jpg = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_jpg_to_func(f, c, w, h, n, d, 10);
    };
    struct Case {
        const char* title;
        Writer write;
        int rle;
        int side, components;
    };
    const Case cases[] = {
        {"run-length TGA, grey", tga, 1, 512, 1},
        {"raw TGA, grey", tga, 0, 64, 1},
        {"run-length TGA, RGBA", tga, 1, 512, 4},
        {"BMP", bmp, 1, 256, 3},
        {"PNG, grey", png, 1, 2048, 1},
        {"JPEG, grey", jpg, 1, 2048, 1},
    };
    const int rle = stbi_write_tga_with_rle;
    for (const Case& c : cases) {
        stbi_write_tga_with_rle = c.rle;
        const Bytes flat(static_cast<std::size_t>(c.side) * c.side * c.components, 0x5A);
        Bytes file;
        ASSERT_NE(c.write(rendertest::appendWritten, &file, c.side, c.side, c.components, flat.data()), 0) << c.title;
        for (bool headerOnly : {true, false}) {
            MemoryStream stream(file);
            zel::FormatANY reader(&stream, false, headerOnly);
            ASSERT_FALSE(reader.hasError()) << c.title << " (" << file.size() << " bytes): " << reader.getError().getText();
            EXPECT_EQ(reader.getWidth(), c.side) << c.title;
            EXPECT_EQ(reader.getHeight(), c.side) << c.title;
            if (!headerOnly) {
                EXPECT_NEAR(reader.getPixels()[0], 0x5A, 4) << c.title;
            }
        }
    }
    stbi_write_tga_with_rle = rle;
}

// A PNG of width x height pixels of `depth` bits and colour type `colour`
// (with a palette of four greys for type 3), interlaced or not, whose image
// data is `bytes` zeros: a header that claims them, which is all the cost's
// bound reads. With `transparency`, a transparency colour of grey or RGB
// samples, or of a palette's first entry.
Bytes pngClaiming(unsigned width, unsigned height, int depth, int colour, bool interlaced, std::size_t bytes,
                  bool transparency = false)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, width, height);
    header[8] = static_cast<unsigned char>(depth);
    header[9] = static_cast<unsigned char>(colour);
    header[12] = interlaced ? 1 : 0;
    appendChunk(png, "IHDR", header);
    if (colour == 3)
        appendChunk(png, "PLTE", Bytes(12, 0x80));
    if (transparency)
        appendChunk(png, "tRNS", Bytes(colour == 3 ? 1 : colour == 2 ? 6 : 2, 0));
    appendChunk(png, "IDAT", Bytes(bytes, 0));
    appendChunk(png, "IEND", Bytes());
    return png;
}

// A GIF whose one frame covers its width x height screen with `bytes` of
// image data in blocks of 255.
Bytes screenGif(unsigned width, unsigned height, std::size_t bytes)
{
    return rendertest::gifFrame(width, height, width, height, Bytes(bytes, 0x44));
}

// The whole of a file read under a name, with the lines the reader logged.
struct NamedRead {
    NamedRead(const Bytes& file, const char* name) : stream(file, name)
    {
        testing::internal::CaptureStderr();
        reader = std::make_unique<zel::FormatANY>(&stream, false, false);
        log = logLines(testing::internal::GetCapturedStderr());
    }
    // The pixel at x, y from the picture's top left.
    Bytes pixel(int x, int y) const
    {
        const int bytes = reader->getDepth() / 8;
        const unsigned char* at =
            reader->getPixels() + ((reader->getHeight() - 1 - y) * reader->getWidth() + x) * bytes;
        return Bytes(at, at + bytes);
    }

    NamedMemoryStream stream;
    std::unique_ptr<zel::FormatANY> reader;
    std::vector<std::string> log;
};

// A read that loads with nothing logged or, with `line`, is refused at its
// header with that log line (the file's name follows).
void expectPaidFor(const NamedRead& read, const char* title, const char* line, const char* name)
{
    if (line == nullptr) {
        EXPECT_FALSE(read.reader->hasError()) << title << ": " << read.reader->getError().getText();
        EXPECT_EQ(read.log, std::vector<std::string>()) << title;
        return;
    }
    EXPECT_EQ(read.reader->getError(), "Illegal ANY header") << title;
    EXPECT_EQ(read.log, std::vector<std::string>{std::string("!! [FormatANY] ") + line + " " + name}) << title;
}

// A file and what reading it gives: the fault of the log line that refuses
// it (the file's name follows), else its pixels from the top left.
struct Reading {
    const char* title;
    Bytes file;
    const char* fault;
    std::vector<Bytes> pixels;
};

void expectReading(const Reading& c, const char* name)
{
    NamedRead read(c.file, name);
    if (c.fault != nullptr) {
        expectRefusedBeforeDecoding(*read.reader, read.log, std::string("!! [FormatANY] ") + c.fault + " " + name,
                                    c.title);
        return;
    }
    ASSERT_FALSE(read.reader->hasError()) << c.title << ": " << read.reader->getError().getText();
    EXPECT_EQ(read.log, std::vector<std::string>()) << c.title;
    for (std::size_t i = 0; i < c.pixels.size(); ++i)
        EXPECT_EQ(read.pixel(static_cast<int>(i), 0), c.pixels[i]) << c.title << ", pixel " << i;
}

Bytes text(const std::string& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

Bytes joined(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Bytes withoutLast(Bytes file)
{
    file.pop_back();
    return file;
}

// A black PNG of 4 x 4 pixels of 8-bit samples of the colour type given,
// with the chunks given before its image data.
Bytes blackPng(int colour, const Bytes& chunks)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, 4, 4);
    header[8] = 8;
    header[9] = static_cast<unsigned char>(colour);
    appendChunk(png, "IHDR", header);
    png.insert(png.end(), chunks.begin(), chunks.end());
    const std::size_t channels = colour == 2 ? 3 : 1;
    return appendDeflated(png, Bytes(4 * (1 + 4 * channels), 0)) ? png : Bytes();
}

Bytes chunk(const char* type, const Bytes& data)
{
    Bytes out;
    appendChunk(out, type, data);
    return out;
}

// The decoder hands grey or RGB samples with a transparency colour back with
// alpha, which its header probe does not look for: the header tells the
// channels of the picture a whole read gives, which the cost is reckoned in,
// even where the transparency comes past the bytes a header read looks at.
TEST(FormatANY, TheHeaderTellsTheChannelsTheDecoderHandsBack)
{
    const Bytes text = chunk("tEXt", joined(Bytes{'a', 0}, Bytes(2048, 't')));
    struct Case {
        const char* title;
        Bytes file;
        int depth;
    };
    const Case cases[] = {
        {"grey", blackPng(0, {}), 8},
        {"grey with a transparency colour", blackPng(0, chunk("tRNS", {0, 0})), 16},
        {"RGB with a transparency colour", blackPng(2, chunk("tRNS", Bytes(6, 0))), 32},
        {"a palette with transparency", blackPng(3, joined(chunk("PLTE", Bytes(3, 0)), chunk("tRNS", {0}))), 32},
        {"grey with a transparency colour past 2 KB of text", blackPng(0, joined(text, chunk("tRNS", {0, 0}))), 16},
    };
    for (const Case& c : cases) {
        for (bool headerOnly : {true, false}) {
            MemoryStream stream(c.file);
            zel::FormatANY reader(&stream, true, headerOnly);
            ASSERT_FALSE(reader.hasError()) << c.title << ": " << reader.getError().getText();
            EXPECT_EQ(reader.getDepth(), c.depth) << c.title << (headerOnly ? ", header" : ", whole");
        }
    }
}

// An uncompressed TGA (type 2 colour, 3 grey) of `bits` a pixel with its
// first row at the top, then the given pixel bytes.
Bytes tgaFile(int type, int bits, int width, int height, const Bytes& data)
{
    Bytes out = {0, 0, static_cast<unsigned char>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rendertest::put16(out, static_cast<unsigned>(width));
    rendertest::put16(out, static_cast<unsigned>(height));
    out.push_back(static_cast<unsigned char>(bits));
    out.push_back(0x20);
    return joined(out, data);
}

Bytes hdrFile(const std::string& sides, const Bytes& data)
{
    return joined(text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + sides + "\n"), data);
}

// A run-length HDR scanline of `width` equal pixels: each channel in runs of
// at most 127.
Bytes hdrRunScanline(int width, const Bytes& rgbe)
{
    Bytes out = {2, 2, static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 0xFF)};
    for (unsigned char value : rgbe)
        for (int left = width; left > 0; left -= 127)
            out.insert(out.end(), {static_cast<unsigned char>(128 + (left < 127 ? left : 127)), value});
    return out;
}

// The decoder copies such data only when it is all there, and otherwise
// hands back whatever its memory held in the picture's place: refused.
TEST(FormatANY, RawPixelDataShorterThanThePictureIsRefused)
{
    const Bytes rgb = {30, 20, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9}; // 2 x 2, blue first
    const Bytes half = {0x12, 0x34, 0xAB, 0xCD};
    // Run-length pixels are read a byte at a time, zeros past the end.
    const Bytes runs = tgaFile(10, 24, 2, 2, {0x83, 30, 20, 10});
    const Bytes flat(16, 0);
    const Reading cases[] = {
        {"raw TGA, whole", tgaFile(2, 24, 2, 2, rgb), nullptr, {{10, 20, 30}, {3, 2, 1}}},
        {"raw TGA, a byte short", tgaFile(2, 24, 2, 2, withoutLast(rgb)), "Pixel data ends early in TGA", {}},
        {"raw TGA of 64 x 64 in 64 bytes", tgaFile(2, 24, 64, 64, Bytes(46, 7)), "Pixel data ends early in TGA",
         {}},
        {"raw grey and alpha TGA, a byte short", tgaFile(3, 16, 2, 1, {1, 2, 3}), "Pixel data ends early in TGA",
         {}},
        {"run-length TGA cut after its count", Bytes(runs.begin(), runs.end() - 3), nullptr, {{0, 0, 0}}},
        {"P6, whole", text("P6\n# two\n2 1\n255\n\x0A\x14\x1E\x01\x02\x03"), nullptr, {{10, 20, 30}, {1, 2, 3}}},
        {"P6, a byte short", text("P6\n2 1\n255\n\x0A\x14\x1E\x01\x02"), "Pixel data ends early in PNM", {}},
        {"P6 of 16 x 16 in 256 bytes", joined(text("P6\n16 16\n255\n"), Bytes(243, 9)),
         "Pixel data ends early in PNM", {}},
        // Samples are big-endian: the high byte is the one kept.
        {"P5 of 16 bits, whole", joined(text("P5\n2 1\n65535\n"), half), nullptr, {{0x12}, {0xAB}}},
        {"P5 of 16 bits, a byte short", joined(text("P5\n2 1\n65535\n"), withoutLast(half)),
         "Pixel data ends early in PNM", {}},
        {"flat HDR, whole", hdrFile("-Y 1 +X 4", flat), nullptr, {{0, 0, 0}}},
        {"flat HDR, a byte short", hdrFile("-Y 1 +X 4", withoutLast(flat)), "Pixel data ends early in HDR", {}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/short.img");
}

// A run-length scanline cut before a count byte: the decoder takes the
// missing byte as a run of none and asks again, for ever.
TEST(FormatANY, HdrScanlinesThatNeverEndAreRefused)
{
    const Bytes white = {128, 128, 128, 129}; // 1.0
    const Bytes row = hdrRunScanline(16, white);
    const Bytes twoRows = joined(row, row);
    const Bytes flatPixels = [&white] {
        Bytes out;
        for (int i = 0; i < 8; ++i)
            out.insert(out.end(), white.begin(), white.end());
        return out;
    }();
    const Reading cases[] = {
        {"run-length, whole", hdrFile("-Y 2 +X 16", twoRows), nullptr, {{255, 255, 255}}},
        // The 52 bytes found in the field: one channel of the first row.
        {"run-length, cut after the first channel", hdrFile("-Y 2 +X 16", {2, 2, 0, 16, 0x90, 0x20}),
         "A scanline ends early in HDR", {}},
        {"run-length, the last count missing", hdrFile("-Y 2 +X 16", Bytes(twoRows.begin(), twoRows.end() - 2)),
         "A scanline ends early in HDR", {}},
        {"run-length, runs of none at the end", hdrFile("-Y 1 +X 16", joined(Bytes(row.begin(), row.end() - 2), {0, 0})),
         "A scanline ends early in HDR", {}},
        // A width that is run-length with a first scanline that is not.
        {"flat pixels in a run-length width, whole", hdrFile("-Y 1 +X 8", flatPixels), nullptr, {{255, 255, 255}}},
        {"flat pixels in a run-length width, a byte short", hdrFile("-Y 1 +X 8", withoutLast(flatPixels)),
         "Pixel data ends early in HDR", {}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/sky.hdr");
}

void appendBigEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// A Photoshop PSD of RGB channels (planes of width x height samples), raw or
// each row one literal run.
Bytes psdFile(unsigned width, unsigned height, int depth, bool runs, const std::vector<Bytes>& planes)
{
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    appendBigEndian(out, static_cast<std::uint32_t>(planes.size()), 2);
    appendBigEndian(out, height, 4);
    appendBigEndian(out, width, 4);
    appendBigEndian(out, static_cast<std::uint32_t>(depth), 2);
    appendBigEndian(out, 3, 2);
    out.insert(out.end(), 12, 0); // no mode data, resources or layers
    appendBigEndian(out, runs ? 1 : 0, 2);
    if (runs)
        out.insert(out.end(), 2 * height * planes.size(), 0); // the rows' lengths, which the decoder skips
    for (const Bytes& plane : planes) {
        const std::size_t rowBytes = plane.size() / height;
        for (unsigned y = 0; y < height; ++y) {
            if (runs)
                out.push_back(static_cast<unsigned char>(rowBytes - 1));
            out.insert(out.end(), plane.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                       plane.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
        }
    }
    return out;
}

Bytes sixteenBits(const Bytes& plane)
{
    Bytes out;
    for (unsigned char value : plane)
        out.insert(out.end(), {value, 0x77});
    return out;
}

// The decoder takes off the white matte behind semi-transparent pixels by
// (colour - (255 - alpha)) * 255 / alpha: for a colour darker than the matte
// that is a negative float made a byte, which is undefined. Such a colour
// comes out as 0, the least it could be.
TEST(FormatANY, PsdColoursDarkerThanTheirWhiteMatteComeOutAsNothing)
{
    // Two pixels: at alpha 128, none darker; at alpha 64 (matte 191), red.
    const std::vector<Bytes> planes = {{255, 10}, {128, 200}, {200, 255}, {128, 64}};
    const std::vector<Bytes> expected = {{255, 1, 145, 128}, {0, 35, 255, 64}};
    std::vector<Bytes> withFifth = planes;
    withFifth.push_back({1, 2});
    std::vector<Bytes> wide;
    for (const Bytes& plane : planes)
        wide.push_back(sixteenBits(plane));
    const Reading cases[] = {
        // The 44 bytes found in the field: black at alpha 128.
        {"one black pixel at half alpha", psdFile(1, 1, 8, false, {{0}, {0}, {0}, {128}}), nullptr, {{0, 0, 0, 128}}},
        {"raw", psdFile(2, 1, 8, false, planes), nullptr, expected},
        {"runs, with a fifth channel", psdFile(2, 1, 8, true, withFifth), nullptr, expected},
        {"16 bits", psdFile(2, 1, 16, false, wide), nullptr, expected},
        {"opaque and clear pixels keep their colours", psdFile(2, 1, 8, false, {{0, 5}, {0, 6}, {0, 7}, {255, 0}}),
         nullptr, {{0, 0, 0, 255}, {5, 6, 7, 0}}},
        {"no alpha", psdFile(1, 1, 8, true, {{10}, {20}, {30}}), nullptr, {{10, 20, 30, 255}}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/layer.psd");

    // A file with no colour darker than its matte reaches the decoder as it is.
    const Bytes sound = psdFile(1, 1, 8, false, {{255}, {128}, {200}, {128}});
    int width = 0;
    int height = 0;
    int components = 0;
    unsigned char* direct = stbi_load_from_memory(sound.data(), static_cast<int>(sound.size()), &width, &height,
                                                  &components, 0);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(Bytes(direct, direct + 4), expected[0]);
    stbi_image_free(direct);
}

// Leaves a pattern where the decoder's stack frames will lie, so that what it
// reads without having written shows.
__attribute__((noinline)) void dirtyTheStack()
{
    volatile unsigned char filler[1 << 16];
    for (std::size_t i = 0; i < sizeof filler; ++i)
        filler[i] = 0xA5;
}

// A BMP of 8 bits a pixel: one row of indexes after a palette of `colours`
// (blue, green, red each, then a filler byte) that starts at `paletteAt`.
Bytes paletteBmp(const Bytes& colours, const Bytes& indexes, std::uint32_t paletteAt = 54)
{
    Bytes out = {'B', 'M'};
    const std::uint32_t offset = paletteAt + static_cast<std::uint32_t>(colours.size());
    rendertest::put32(out, static_cast<std::uint32_t>(offset + indexes.size()));
    rendertest::put32(out, 0);
    rendertest::put32(out, offset);
    rendertest::put32(out, 40);
    rendertest::put32(out, static_cast<std::uint32_t>(indexes.size()));
    rendertest::put32(out, 1);
    rendertest::put16(out, 1);
    rendertest::put16(out, 8);
    out.resize(paletteAt > 54 ? paletteAt : 54, 0);
    out.insert(out.end(), colours.begin(), colours.end());
    return joined(out, indexes);
}

// An 8-bit indexed PNG of one row, with the palette (red, green, blue each)
// and the transparency of its entries when given.
Bytes palettePng(const Bytes& palette, const Bytes& indexes, const Bytes& transparency = {})
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(indexes.size()), 4);
    appendBigEndian(header, 1, 4);
    header.insert(header.end(), {8, 3, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    appendChunk(png, "PLTE", palette);
    if (!transparency.empty())
        appendChunk(png, "tRNS", transparency);
    Bytes row = {0};
    row.insert(row.end(), indexes.begin(), indexes.end());
    return appendDeflated(png, row) ? png : Bytes();
}

// The decoder looks a pixel's colour up in a palette it never cleared: past
// the palette's entries it would show what its memory held. Those pixels
// are black, as other decoders show them.
TEST(FormatANY, PixelsPastTheirPaletteAreBlack)
{
    const Bytes twoColours = {0, 0, 255, 0, 0, 255, 0, 0}; // red, green
    const Reading cases[] = {
        {"BMP", paletteBmp(twoColours, {1, 200, 0, 2}), nullptr, {{0, 255, 0}, {0, 0, 0}, {255, 0, 0}, {0, 0, 0}}},
        {"BMP with a full palette", paletteBmp(Bytes(4 * 256, 0x40), {255}), nullptr, {{0x40, 0x40, 0x40}}},
        {"BMP with no room for its palette", paletteBmp({}, {0}, 40), "No room for a palette before the pixels in BMP",
         {}},
        {"PNG", palettePng({255, 0, 0, 0, 255, 0}, {1, 200, 0}), nullptr, {{0, 255, 0}, {0, 0, 0}, {255, 0, 0}}},
        {"PNG with transparency", palettePng({255, 0, 0, 0, 255, 0}, {1, 200}, {128}), nullptr,
         {{0, 255, 0, 255}, {0, 0, 0, 255}}},
        {"PNG with transparency for more colours than its palette", palettePng({255, 0, 0}, {0}, {128, 128}),
         "Transparency for more colours than the palette holds in PNG", {}},
    };
    for (const Reading& c : cases) {
        dirtyTheStack();
        expectReading(c, "Bitmaps/indexed.img");
    }
}

// A JPEG ends with its scans' coded data: the scan at `index` and everything
// after it but the end marker cut away.
Bytes cutAtScan(const Bytes& jpeg, std::size_t index)
{
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scanMarkers(jpeg).at(index)));
    return joined(out, {0xFF, 0xD9});
}

// The JPEG without the scan at `index`: its header and coded data, up to the
// next marker.
Bytes withoutScan(const Bytes& jpeg, std::size_t index)
{
    const std::size_t scan = scanMarkers(jpeg).at(index);
    std::size_t end = scan + 2 + static_cast<std::size_t>((jpeg[scan + 2] << 8) | jpeg[scan + 3]);
    while (end + 1 < jpeg.size() &&
           (jpeg[end] != 0xFF || jpeg[end + 1] == 0 || (jpeg[end + 1] >= 0xD0 && jpeg[end + 1] <= 0xD7)))
        ++end;
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(scan));
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(end), jpeg.end());
    return out;
}

std::size_t firstMarker(const Bytes& jpeg, unsigned char marker)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    return 0;
}

// The JPEG with the frame's component `component` using quantisation table `table`.
Bytes quantisedBy(Bytes jpeg, unsigned char frame, std::size_t component, unsigned char table)
{
    jpeg[firstMarker(jpeg, frame) + 12 + 3 * component] = table;
    return jpeg;
}

// A baseline grey JPEG of 2048 x 2048 asking for a restart marker after
// every block, in `scans` scans without any: the first of 12000 zero bytes,
// the others of none, then `last` before the end marker. The decoder stops
// each scan at its first block, and the whole scans' blocks cost more than
// the bytes pay for; only what the decoder does settles it.
Bytes scansStoppedAtTheirFirstBlock(int scans, const Bytes& last = Bytes())
{
    Bytes out = greyJpegHead(2048, 2048, false);
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01});
    out.insert(out.end(), 15, 0);
    out.push_back(0x00);
    out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});
    for (int i = 0; i < scans; ++i) {
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
        out.insert(out.end(), i == 0 ? 12000 : 0, 0x00);
    }
    out.insert(out.end(), last.begin(), last.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Two faults of the decoder that a JPEG's segments and scans show without
// decoding it, both of which would show memory the decoder never wrote: a
// component some block of which no scan writes, and a table used that no
// segment defined.
TEST(FormatANY, JpegsTheDecoderWouldNotWriteWholeAreRefused)
{
    const Bytes baseline = rendertest::jpgFile(16, 8, 3, patternPixels(16, 8, 3));
    const Bytes progressive = progressiveJpeg();
    // Six MCUs, a restart marker after each row of three:
    //   convert -size 48x32 gradient:red-blue -fill yellow -draw "circle 24,16 24,6" -quality 85 base.jpg
    //   jpegtran -restart 1 -outfile restart-every-row-48x32.jpg base.jpg
    const Bytes restarts = fixture("restart-every-row-48x32.jpg");
    const std::size_t restart = firstMarker(restarts, 0xD0);
    ASSERT_GT(restart, 0u);
    Bytes restartCut(restarts.begin(), restarts.begin() + static_cast<std::ptrdiff_t>(restart));
    restartCut.insert(restartCut.end(), {0xFF, 0xD9});
    const Bytes tableTwo = joined({0xFF, 0xDB, 0x00, 0x43, 0x02}, Bytes(64, 1));
    const Bytes progressiveTwo = quantisedBy(progressive, 0xC2, 2, 2);
    struct Case {
        const char* title;
        Bytes file;
        std::string fault;
    };
    const Case cases[] = {
        {"baseline", baseline, ""},
        {"progressive", progressive, ""},
        {"restart markers", restarts, ""},
        {"progressive without its first scan of DC", withoutScan(progressive, 0),
         "Component 1 of 3 is not decoded whole in JPEG"},
        {"progressive with DC only", cutAtScan(progressive, 1), ""},
        {"cut before its first restart marker", restartCut, "Component 1 of 3 is not decoded whole in JPEG"},
        {"60 scans without the restart markers they ask for", scansStoppedAtTheirFirstBlock(60),
         "Component 1 of 1 is not decoded whole in JPEG"},
        {"baseline quantised by a table never defined", quantisedBy(baseline, 0xC0, 2, 3),
         "Quantisation table 3 used before it is defined in JPEG"},
        {"progressive quantised by a table never defined", progressiveTwo,
         "Quantisation table 2 used before it is defined in JPEG"},
        {"progressive quantised by a table defined after its scans",
         inserted(progressiveTwo, progressiveTwo.size() - 2, tableTwo), ""},
        {"baseline quantised by a table defined after its scan",
         inserted(quantisedBy(baseline, 0xC0, 2, 2), baseline.size() - 2, tableTwo),
         "Quantisation table 2 used before it is defined in JPEG"},
    };
    for (const Case& c : cases) {
        NamedRead read(c.file, "Bitmaps/scan.jpg");
        if (c.fault.empty()) {
            EXPECT_FALSE(read.reader->hasError()) << c.title << ": " << read.reader->getError().getText();
            EXPECT_EQ(read.log, std::vector<std::string>()) << c.title;
            continue;
        }
        expectRefusedBeforeDecoding(*read.reader, read.log, "!! [FormatANY] " + c.fault + " Bitmaps/scan.jpg",
                                    c.title);
    }
}

// A Huffman table of more codes than the decoder's tables hold is found
// wherever it stands, however much the scans before it seem to cost.
TEST(FormatANY, JpegHuffmanTableTooLargeAfterDearScansIsRefused)
{
    Bytes table = {0xFF, 0xC4, 0x01, 0x43, 0x11};
    for (unsigned length = 1; length <= 16; ++length)
        table.push_back(length > 8 ? 38 : 0);
    table.insert(table.end(), 304, 0x00);
    const Bytes file = scansStoppedAtTheirFirstBlock(60, table);
    NamedMemoryStream stream(file, "Bitmaps/scan.jpg");
    testing::internal::CaptureStderr();
    zel::FormatANY reader(&stream, true, false);
    const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(reader.getError(), "Illegal ANY header");
    EXPECT_EQ(log, std::vector<std::string>{"!! [FormatANY] bad DHT header 0x0 (filesize: " +
                                            std::to_string(file.size()) + ") Bitmaps/scan.jpg"});
    EXPECT_EQ(reader.getPixels(), nullptr);
}

// ---- Each check reads a file as the decoder reads it ----

// The bytes of a string literal, NULs and all, without its terminating NUL.
template <std::size_t N>
Bytes literal(const char (&bytes)[N])
{
    return Bytes(bytes, bytes + N - 1);
}

Bytes repeated(const Bytes& unit, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// The decoder reads each header line into a buffer it then compares as a C
// string: a NUL byte ends what it sees of a line, and a line that begins
// with one ends the header.
TEST(FormatANY, HdrHeaderLinesAreReadAsCStrings)
{
    const Bytes white = {128, 128, 128, 129};
    const Bytes flatRow = repeated(white, 4);
    const Bytes header = literal("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\0junk\n-Y 1 +X 4\n");
    const Reading cases[] = {
        // The 54 and 57 bytes found from outside: a run-length scanline cut
        // after its first channel, behind a header only C strings end.
        {"a NUL in the format's line", literal("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\0x\n\n-Y 2 +X 16\n\2\2\0\x10\x90\x20"),
         "A scanline ends early in HDR", {}},
        {"a line that begins with a NUL",
         literal("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\0junk\n-Y 2 +X 16\n\2\2\0\x10\x90\x20"),
         "A scanline ends early in HDR", {}},
        {"flat pixels after such a line, whole", joined(header, flatRow), nullptr, {{255, 255, 255}, {255, 255, 255}}},
        {"flat pixels after such a line, a byte short", joined(header, withoutLast(flatRow)),
         "Pixel data ends early in HDR", {}},
        // Sides through strtol into an int: 4294967298 is 2.
        {"a height the int wraps", joined(text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4294967298 +X 4\n"),
                                          repeated(white, 8)),
         nullptr, {{255, 255, 255}}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/sky.hdr");
}

// The decoder reads a PNM header's numbers into ints that wrap.
TEST(FormatANY, PnmNumbersWrapAsTheDecodersIntsDo)
{
    const Bytes rgb = {10, 20, 30, 1, 2, 3};
    const Bytes wide = {0x01, 0x00, 0x01, 0xFE}; // 256 and 510 of 510
    const Reading cases[] = {
        // 4294967551 is 255: 768 bytes wanted, 240 there.
        {"largest sample 4294967551, short", joined(text("P6\n16 16\n4294967551\n"), Bytes(240, '@')),
         "Pixel data ends early in PNM", {}},
        {"largest sample 4294967551, whole", joined(text("P6\n2 1\n4294967551\n"), rgb), nullptr,
         {{10, 20, 30}, {1, 2, 3}}},
        // 4294967806 is 510, so samples of 16 bits.
        {"largest sample 4294967806, a byte short", joined(text("P5\n2 1\n4294967806\n"), withoutLast(wide)),
         "Pixel data ends early in PNM", {}},
        {"largest sample 4294967806, whole", joined(text("P5\n2 1\n4294967806\n"), wide), nullptr, {{128}, {255}}},
        {"a width the int wraps", joined(text("P6\n4294967298 1\n255\n"), rgb), nullptr, {{10, 20, 30}, {1, 2, 3}}},
        // Samples stand for their share of the largest value, as ImageMagick
        // rounds it (586 of 2047 is 72.9995 of 255, but 18761 of 65535, 73 of 255).
        {"largest sample 15", joined(text("P5\n3 1\n15\n"), {0, 1, 15}), nullptr, {{0}, {17}, {255}}},
        {"largest sample 2047", joined(text("P5\n2 1\n2047\n"), {0x02, 0x4A, 0x07, 0xFF}), nullptr, {{73}, {255}}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/grey.pnm");
}

// The picture of a file through the reader, top row first.
Bytes pictureOf(const Bytes& file, int& components)
{
    MemoryStream stream(file);
    zel::FormatANY reader(&stream, false, false);
    if (reader.hasError())
        return Bytes();
    components = reader.getDepth() / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(reader.getWidth()) * components;
    Bytes out;
    for (int y = reader.getHeight() - 1; y >= 0; --y)
        out.insert(out.end(), reader.getPixels() + y * rowBytes, reader.getPixels() + (y + 1) * rowBytes);
    return out;
}

// Files ImageMagick wrote load with the picture it shows of them (its PNG of
// each, beside it):
//   convert -size 64x16 pattern:checkerboard -monochrome bmp2:os2-1bit-64x16.bmp
//   convert rose: -resize 64x48! -colors 16 bmp2:os2-4bit-64x48.bmp
//   convert rose: -resize 32x24! -colors 100 bmp3:rle8-32x24.bmp
//   convert <file>.bmp -strip png24:<file>.png
//   convert rose: -resize 16x12! -colorspace Gray -compress RLE psd:psd-grey-16x12.psd
//   convert 'psd-grey-16x12.psd[0]' -strip png32:psd-grey-16x12.png
// The 12-byte header's palette (3 bytes an entry, of which the decoder
// counts 4 fewer than there are), and pixels the decoder does not read at
// all: run-length BMP ones and grey PSD ones.
TEST(FormatANY, FilesLoadAsImageMagickShowsThem)
{
    struct Case {
        const char* file;
        const char* picture;
        int components;
    };
    const Case cases[] = {
        {"os2-1bit-64x16.bmp", "os2-1bit-64x16.png", 3},
        {"os2-4bit-64x48.bmp", "os2-4bit-64x48.png", 3},
        {"rle8-32x24.bmp", "rle8-32x24.png", 3},
        {"psd-grey-16x12.psd", "psd-grey-16x12.png", 4},
    };
    for (const Case& c : cases) {
        int components = 0;
        int expectedComponents = 0;
        const Bytes picture = pictureOf(fixture(c.file), components);
        const Bytes expected = pictureOf(fixture(c.picture), expectedComponents);
        ASSERT_FALSE(expected.empty()) << c.picture;
        ASSERT_EQ(expectedComponents, c.components) << c.picture;
        EXPECT_EQ(components, c.components) << c.file;
        EXPECT_TRUE(picture == expected) << c.file;
    }
}

// A BMP with a negative height holds its rows from the top down.
TEST(FormatANY, TopDownBmpLoads)
{
    const Bytes file = rendertest::bmpFile(2, -2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    MemoryStream stream(file);
    zel::FormatANY header(&stream, false, true);
    ASSERT_FALSE(header.hasError()) << header.getError().getText();
    EXPECT_EQ(header.getWidth(), 2);
    EXPECT_EQ(header.getHeight(), 2);
    NamedRead read(file, "Bitmaps/top.bmp");
    ASSERT_FALSE(read.reader->hasError()) << read.reader->getError().getText();
    EXPECT_EQ(read.log, std::vector<std::string>());
    EXPECT_EQ(read.pixel(0, 0), Bytes({3, 2, 1}));
    EXPECT_EQ(read.pixel(1, 1), Bytes({12, 11, 10}));
}

// A BMP of `bits` a pixel (1, 4 or 8) with the 40-byte header, a palette of
// `colours` (blue, green, red each, then a filler byte) and pixel data
// compressed by `compression` (0 none, 1 run-length of 8 bits, 2 of 4).
Bytes palettedBmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression,
                  const Bytes& colours, const Bytes& data)
{
    Bytes out = {'B', 'M'};
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(colours.size());
    rendertest::put32(out, offset + static_cast<std::uint32_t>(data.size()));
    rendertest::put32(out, 0);
    rendertest::put32(out, offset);
    rendertest::put32(out, 40);
    rendertest::put32(out, static_cast<std::uint32_t>(width));
    rendertest::put32(out, static_cast<std::uint32_t>(height));
    rendertest::put16(out, 1);
    rendertest::put16(out, static_cast<unsigned>(bits));
    rendertest::put32(out, compression);
    out.resize(54, 0);
    out.insert(out.end(), colours.begin(), colours.end());
    return joined(out, data);
}

// Run-length pixels, which the decoder does not read, are unpacked for it:
// runs, rows ended early, moves and literal runs (padded to an even count of
// bytes), of 8 or 4 bits a pixel; what no run writes is colour 0.
TEST(FormatANY, RunLengthBmpPixelsAreUnpacked)
{
    const Bytes colours = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}; // red, green, blue
    const Bytes red = {255, 0, 0};
    const Bytes green = {0, 255, 0};
    const Bytes blue = {0, 0, 255};
    // 4 x 2, the bottom row first: the top row is green, blue, blue, red.
    const Bytes runs8 = {4, 0, 0, 0, 1, 1, 2, 2, 1, 0, 0, 1};
    const Bytes literal8 = {4, 0, 0, 0, 0, 4, 1, 2, 2, 0, 0, 1};
    const Bytes literalOdd = {4, 0, 0, 0, 0, 3, 1, 2, 2, 0, 1, 1, 0, 1}; // three and a pad byte, then a run
    const Bytes moved = {0, 2, 2, 1, 1, 1, 0, 1}; // two right and one up, a green pixel there
    const Bytes runs4 = {4, 0, 0, 0, 4, 0x12, 0, 1};                  // alternating 1 and 2
    const Reading cases[] = {
        {"runs of 8 bits", palettedBmp(4, 2, 8, 1, colours, runs8), nullptr, {green, blue, blue, red}},
        {"a literal run", palettedBmp(4, 2, 8, 1, colours, literal8), nullptr, {green, blue, blue, red}},
        {"an odd literal run and its pad", palettedBmp(4, 2, 8, 1, colours, literalOdd), nullptr,
         {green, blue, blue, green}},
        {"a move", palettedBmp(4, 2, 8, 1, colours, moved), nullptr, {red, red, green, red}},
        {"runs of 4 bits", palettedBmp(4, 2, 4, 2, colours, runs4), nullptr, {green, blue, green, blue}},
        {"ending before its last row", palettedBmp(4, 2, 8, 1, colours, Bytes(runs8.begin(), runs8.begin() + 6)),
         "Run-length pixel data ends early in BMP", {}},
        {"runs of 8 bits in a picture of 4", palettedBmp(4, 2, 4, 1, colours, runs8),
         "Run-length pixels of 4 bits in BMP", {}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/runs.bmp");
}

// The 12-byte header: 3 bytes a palette entry, and the decoder counts 4
// entries fewer than the offset leaves room for.
Bytes coreBmp(int width, int bits, const Bytes& colours, const Bytes& row, std::uint32_t offset = 0)
{
    Bytes out = {'B', 'M'};
    const std::uint32_t start = offset != 0 ? offset : 26 + static_cast<std::uint32_t>(colours.size());
    rendertest::put32(out, start + static_cast<std::uint32_t>(row.size()));
    rendertest::put32(out, 0);
    rendertest::put32(out, start);
    rendertest::put32(out, 12);
    rendertest::put16(out, static_cast<unsigned>(width));
    rendertest::put16(out, 1);
    rendertest::put16(out, 1);
    rendertest::put16(out, static_cast<unsigned>(bits));
    out.insert(out.end(), colours.begin(), colours.end());
    if (out.size() < start)
        out.resize(start, 0);
    return joined(out, row);
}

TEST(FormatANY, BmpPalettesAreCountedAsTheDecoderCountsThem)
{
    Bytes greys;
    for (int i = 0; i < 256; ++i)
        greys.insert(greys.end(), 3, static_cast<unsigned char>(i));
    const Reading cases[] = {
        // The decoder's count would be 2 less than none.
        {"1 bit, two colours", coreBmp(2, 1, {0, 0, 255, 0, 255, 0}, {0x40, 0, 0, 0}), nullptr,
         {{255, 0, 0}, {0, 255, 0}}},
        // It would count 252 and leave the last four colours unread.
        {"8 bits, all 256 colours", coreBmp(2, 8, greys, {254, 3, 0, 0}), nullptr, {{254, 254, 254}, {3, 3, 3}}},
        {"8 bits, colours past its palette", coreBmp(2, 8, {9, 9, 9}, {0, 200, 0, 0}), nullptr,
         {{9, 9, 9}, {0, 0, 0}}},
        {"pixels inside the header", coreBmp(2, 8, {}, {0, 0, 0, 0}, 20), "No room for a palette before the pixels in BMP",
         {}},
        // The decoder reads the compression into an int: past 2^31 it is
        // negative, and no compression.
        {"a compression the int makes negative", palettedBmp(2, 1, 8, 0xFF000001u, {9, 9, 9, 0}, {0, 200, 0, 0}), nullptr,
         {{9, 9, 9}, {0, 0, 0}}},
    };
    for (const Reading& c : cases) {
        dirtyTheStack();
        expectReading(c, "Bitmaps/old.bmp");
    }
}

// A Photoshop PSD of grey channels (planes of width x height samples), raw.
Bytes greyPsd(unsigned width, unsigned height, const std::vector<Bytes>& planes)
{
    Bytes out = psdFile(width, height, 8, false, planes);
    out[25] = 1; // grey
    return out;
}

// A run-length grey PSD of width x height, its rows' lengths and then
// `zeros` zeros: runs of one sample each.
Bytes greyRunPsd(unsigned width, unsigned height, std::size_t zeros)
{
    Bytes out = greyPsd(width, height, {Bytes()});
    out[39] = 1; // run-length
    out.insert(out.end(), 2 * height, 0);
    out.insert(out.end(), zeros, 0);
    return out;
}

// The decoder reads no grey PSD, which Photoshop and ImageMagick write for
// pictures without colour: it is handed over as RGB.
TEST(FormatANY, GreyPsdLoads)
{
    const Reading cases[] = {
        {"grey", greyPsd(2, 1, {{10, 200}}), nullptr, {{10, 10, 10, 255}, {200, 200, 200, 255}}},
        {"grey and alpha", greyPsd(2, 1, {{10, 200}, {255, 0}}), nullptr, {{10, 10, 10, 255}, {200, 200, 200, 0}}},
        // Darker than its white matte, as in colour.
        {"grey darker than its matte", greyPsd(1, 1, {{0}, {128}}), nullptr, {{0, 0, 0, 128}}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/grey.psd");
    for (bool headerOnly : {true, false}) {
        MemoryStream stream(greyPsd(2, 1, {{10, 200}}));
        zel::FormatANY reader(&stream, false, headerOnly);
        ASSERT_FALSE(reader.hasError()) << headerOnly << ": " << reader.getError().getText();
        EXPECT_EQ(reader.getWidth(), 2);
        EXPECT_EQ(reader.getDepth(), 32);
    }
}

// Whatever the decoder takes a file for, its check follows it; a file it
// takes for nothing is refused.
TEST(FormatANY, EveryFileTheDecoderTakesIsChecked)
{
    // The header probe takes the PIC's start alone for one; the decoder
    // wants its name at byte 88 as well.
    Bytes picStart = picFile(4, 4, {0, 8, 0, 0xE0}, Bytes(48, 7));
    picStart[88] = 'X';
    // A text chunk of 256 bytes after the header chunk, in a file of fewer.
    Bytes chunkPastEnd = pngFile(2, 2, 3, patternPixels(2, 2, 3));
    chunkPastEnd.insert(chunkPastEnd.begin() + 33, {0, 0, 1, 0, 't', 'E', 'X', 't', 'a'});
    // Grey rows of one literal run each, the run made longer than its row.
    Bytes greyRuns = psdFile(2, 1, 8, true, {{1, 2}});
    greyRuns[25] = 1;
    greyRuns[greyRuns.size() - 3] = 0x7F;
    struct Case {
        const char* title;
        Bytes file;
        const char* error;
        const char* line; // the log line, less the file's name
    };
    const Case cases[] = {
        // A header cut before its last byte: the pixels are all past the end.
        {"raw TGA of 17 bytes", withoutLast(tgaFile(2, 8, 1, 1, {})), "Illegal ANY header",
         "1x1 pixels cannot come from 0 bytes of pixel data in TGA"},
        {"PIC start without its name", picStart, "Illegal ANY header", "Unknown image type"},
        {"PNG chunk past the end", chunkPastEnd, "Unable to read pixel data", "A chunk runs past the end in PNG"},
        {"grey PSD with a run past its channel's end", greyRuns, "Unable to read pixel data",
         "A run passes its channel's end in PSD"},
    };
    for (const Case& c : cases) {
        NamedRead read(c.file, "Bitmaps/any.img");
        EXPECT_EQ(read.reader->getError(), c.error) << c.title;
        EXPECT_EQ(read.log, std::vector<std::string>{std::string("!! [FormatANY] ") + c.line + " Bitmaps/any.img"})
            << c.title;
        EXPECT_EQ(read.reader->getPixels(), nullptr) << c.title;
    }
}

// The JPEG with comment segments of `bytes` in all after its start marker.
Bytes withComments(const Bytes& jpeg, std::size_t bytes)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (std::size_t left = bytes; left > 4;) {
        const std::size_t length = left - 2 < 65535 ? left - 2 : 65535;
        out.insert(out.end(), {0xFF, 0xFE, static_cast<unsigned char>(length >> 8),
                               static_cast<unsigned char>(length & 0xFF)});
        out.insert(out.end(), length - 2, 'c');
        left -= length + 2;
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A Photoshop PSD of width x height RGB pixels whose image resources hold
// `resources` bytes, and no pixel data.
Bytes psdWithResources(unsigned width, unsigned height, std::uint32_t resources)
{
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    appendBigEndian(out, 3, 2);
    appendBigEndian(out, height, 4);
    appendBigEndian(out, width, 4);
    appendBigEndian(out, 8, 2);
    appendBigEndian(out, 3, 2);
    appendBigEndian(out, 0, 4);
    appendBigEndian(out, resources, 4);
    out.insert(out.end(), resources, 'r');
    appendBigEndian(out, 0, 4);
    appendBigEndian(out, 0, 2);
    return out;
}

// A BMP of width x height 1-bit pixels whose pixel data lies `gap` bytes
// past its palette, and is missing.
Bytes bmpPastAGap(std::int32_t width, std::int32_t height, std::uint32_t gap)
{
    return palettedBmp(width, height, 1, 0, joined({0, 0, 0, 0, 255, 255, 255, 0}, Bytes(gap, 0)), {});
}

// What the decoder spends is paid for by the bytes it decodes, never by
// comments, metadata, gaps it steps over or bytes after the picture (nor by
// the zeros it reads past the end): a small picture, or one coded as densely
// as real encoders code, loads; a large one those bytes do not pay for is
// refused with the header.
TEST(FormatANY, OnlyTheBytesTheDecoderDecodesPayForWhatItSpends)
{
    // A 64 x 48 red frame at 10, 10 on a 1024 x 1024 screen, 98 bytes:
    //   convert -size 64x48 xc:red -repage 1024x1024+10+10 small-frame-on-1024-screen.gif
    const Bytes smallFrame = fixture("small-frame-on-1024-screen.gif");
    // A blank page in two scans, its first of DC at a bit a block, as densely
    // as a JPEG is coded:
    //   convert -size 1024x1024 xc:white -colorspace Gray blank.jpg
    //   jpegtran -scans two.txt -outfile blank-1024-grey-in-two-scans.jpg blank.jpg
    // with the script "0: 0 0 0 0;", "0: 1 63 0 0;".
    const Bytes twoScans = fixture("blank-1024-grey-in-two-scans.jpg");
    Bytes pngText = claiming(pngFile(2, 2, 1, patternPixels(2, 2, 1)), 16, 4, 4000, 4000);
    Bytes text;
    appendChunk(text, "tEXt", joined(Bytes{'a', 0}, Bytes(2048, 't')));
    pngText = inserted(pngText, 33, text);
    Bytes tgaId = tgaHeader(10, 128, 128, 18 + 255);
    const Bytes flatRuns = {255, 0, 255, 0, 255, 0, 255, 0, 4, 0, 0, 0};
    // A literal run of 3 and its pad byte, a move, a run, a row's end and the
    // end code, as the unpacker reads them; three 4-bit pixels take two bytes
    // and need no pad.
    const Bytes everyCode8 = {0, 3, 0, 0, 0, 0, 0, 2, 1, 1, 5, 0, 0, 0, 0, 1};
    const Bytes everyCode4 = {0, 3, 0, 0, 0, 2, 1, 1, 5, 0, 0, 0, 0, 1};
    tgaId[0] = 255;
    struct Case {
        const char* title;
        Bytes file;
        const char* line; // null when it loads
        bool headerOnly = false; // a picture that loads read only to its header, which judges its cost
    };
    const Case cases[] = {
        {"GIF of a small frame on a screen its data does not pay for", smallFrame, nullptr},
        // Past 2048 x 2048, 8192 pixels of screen for each of its 2 bytes.
        {"GIF of one pixel on a screen of 2048 x 2056", onePixelGif(2048, 2056), nullptr, true},
        {"GIF of one pixel on a screen of 2048 x 2057", onePixelGif(2048, 2057),
         "A screen of 2048x2057 cannot come from 2 bytes of image data in GIF"},
        {"GIF of one pixel on a screen of 8192 x 8192 after a comment block of 24540 bytes",
         gifOfOnePixel(8192, 8192, 43 + 24540),
         "A screen of 8192x8192 cannot come from 2 bytes of image data in GIF"},
        {"a blank page in two scans", twoScans, nullptr},
        // Costs 4555 units a byte of scan data, of the 8192 allowed:
        //   jpegtran -scans twelve.txt -outfile blank-1024-in-twelve-scans.jpg blank.jpg
        // with the script "0: 0 0 0 0;", "0: 1 63 0 10;", then "0: 1 63 a a-1;" for a from 10 down to 1.
        {"a blank page in twelve scans", fixture("blank-1024-in-twelve-scans.jpg"), nullptr},
        {"JPEG of 32 KB of comments and a scan of 4096 x 4096 with no data", withComments(dcScans(4096, 4096, 1, 0), 32768),
         "4096x4096 pixels in 1 scan cannot come from 0 bytes of scan data in JPEG"},
        {"the same after its end marker", joined(dcScans(4096, 4096, 1, 0), Bytes(32768, 0)),
         "4096x4096 pixels in 1 scan cannot come from 0 bytes of scan data in JPEG"},
        // Its first scan pays for the picture, and each further one costs far
        // more than its two bytes.
        {"JPEG of 1024 x 1024 in 40 scans of DC", dcScans(1024, 1024, 40, 512),
         "1024x1024 pixels in 13 scans cannot come from 536 bytes of scan data in JPEG"},
        {"PNG of 2 x 2 pixels claiming 4000 x 4000 after a text chunk", pngText,
         "4000x4000 pixels cannot come from 14 bytes of image data in PNG"},
        {"BMP whose pixel data lies past a gap", bmpPastAGap(256, 256, 8192),
         "256x256 pixels cannot come from 0 bytes of pixel data in BMP"},
        // Rows of four runs of 255 and one of 4, as ImageMagick writes a flat
        // picture: 85 pixels a byte.
        {"flat run-length BMP", palettedBmp(1024, 1024, 8, 1, {0, 0, 255, 0}, repeated(flatRuns, 1024)), nullptr},
        {"run-length BMP that ends at once", palettedBmp(1024, 1024, 8, 1, {0, 0, 255, 0}, {0, 1}),
         "1024x1024 pixels cannot come from 2 bytes of pixel data in BMP"},
        // The unpacker stops at the end code: what follows it pays nothing.
        {"run-length BMP whose end code comes before 16400 zero bytes",
         palettedBmp(4096, 2048, 8, 1, {0, 0, 255, 0}, joined({0, 1}, Bytes(16400, 0))),
         "4096x2048 pixels cannot come from 2 bytes of pixel data in BMP"},
        {"run-length BMP of 4097 x 2729 whose end code comes before 22000 zero bytes",
         palettedBmp(4097, 2729, 8, 1, {0, 0, 255, 0}, joined({0, 1}, Bytes(22000, 0))),
         "4097x2729 pixels cannot come from 2 bytes of pixel data in BMP"},
        {"run-length BMP of codes of every kind before its end code",
         palettedBmp(1024, 1024, 8, 1, {0, 0, 255, 0}, joined(everyCode8, Bytes(10000, 0))),
         "1024x1024 pixels cannot come from 16 bytes of pixel data in BMP"},
        {"4-bit run-length BMP of codes of every kind before its end code",
         palettedBmp(1024, 1024, 4, 2, {0, 0, 255, 0}, joined(everyCode4, Bytes(10000, 0))),
         "1024x1024 pixels cannot come from 14 bytes of pixel data in BMP"},
        {"TGA behind an id of 255 bytes", tgaId, "128x128 pixels cannot come from 0 bytes of pixel data in TGA"},
        {"PSD behind image resources", psdWithResources(256, 256, 2048),
         "256x256 pixels cannot come from 0 bytes of pixel data in PSD"},
        // Pictures their format's bound lets through, whose decoding costs
        // more than a second: past what 32 MiB of 8-bit PNG costs, the cost
        // of 512 bytes of it a byte.
        {"PNG of 8192 x 8192 colours of 2 bits in 16 KB of image data", pngClaiming(8192, 8192, 2, 3, false, 16384),
         "Decoding 8192x8192 pixels costs more than 16384 bytes of image data in PNG pay for"},
        {"GIF of 4096 x 4096 in 11600 bytes of image data, as ImageMagick codes one colour",
         screenGif(4096, 4096, 11600),
         "Decoding 4096x4096 pixels costs more than 11600 bytes of image data in GIF pay for"},
        {"JPEG of 8192 x 8192 grey, 2048 samples a byte of scan data", dcScans(8192, 8192, 1, 32768),
         "Decoding 8192x8192 pixels costs more than 32768 bytes of scan data in JPEG pay for"},
        // As much as 32 MiB of 8-bit PNG costs needs no pay.
        {"GIF of 2400 x 2400 in 600 bytes of image data", screenGif(2400, 2400, 600), nullptr, true},
    };
    for (const Case& c : cases) {
        if (c.headerOnly) {
            NamedMemoryStream stream(c.file, "Bitmaps/cost.img");
            testing::internal::CaptureStderr();
            zel::FormatANY reader(&stream, false, true);
            EXPECT_EQ(logLines(testing::internal::GetCapturedStderr()), std::vector<std::string>()) << c.title;
            EXPECT_FALSE(reader.hasError()) << c.title << ": " << reader.getError().getText();
            continue;
        }
        expectPaidFor(NamedRead(c.file, "Bitmaps/cost.img"), c.title, c.line, "Bitmaps/cost.img");
    }
    NamedRead small(smallFrame, "Bitmaps/cost.gif");
    ASSERT_FALSE(small.reader->hasError());
    EXPECT_EQ(small.pixel(10, 10), Bytes({255, 0, 0, 255}));
    EXPECT_EQ(small.pixel(9, 10), Bytes({0, 0, 0, 0}));
}

// What decoding costs is the work of the decoder's passes and of the
// reader's copy, not only the bytes handed back: pictures that hand back no
// more than 32 MiB, and loaded before, cost more than a file of under 64 KB
// may. Each is judged with its header, before anything is decoded.
TEST(FormatANY, WhatTheDecoderWorksOnIsPaidFor)
{
    struct Case {
        const char* title;
        Bytes file;
        bool powerOfTwo;
        const char* line; // after "!! [FormatANY] ", null when it loads
    };
    const Case cases[] = {
        // Twice the bytes inflated and unfiltered, passes copied a pixel at a time.
        {"16-bit grey interlaced PNG of 4096 x 8150", pngClaiming(4096, 8150, 16, 0, true, 62000), true,
         "Decoding 4096x8150 pixels costs more than 62000 bytes of image data in PNG pay for"},
        {"16-bit grey PNG of 4096 x 8150", pngClaiming(4096, 8150, 16, 0, false, 62000), true,
         "Decoding 4096x8150 pixels costs more than 62000 bytes of image data in PNG pay for"},
        {"interlaced grey PNG of 4096 x 8150", pngClaiming(4096, 8150, 8, 0, true, 62000), true,
         "Decoding 4096x8150 pixels costs more than 62000 bytes of image data in PNG pay for"},
        {"grey PNG of 4096 x 8150", pngClaiming(4096, 8150, 8, 0, false, 62000), true, nullptr},
        // Image data the rows do not need may be blocks of nothing, each
        // costing a build of the decoder's code tables: 5792 x 5792 needs
        // 32513 bytes at the densest, and real encoders' block headers add
        // up to 256.
        {"grey PNG of 5792 x 5792 in 32700 bytes of image data", pngClaiming(5792, 5792, 8, 0, false, 32700), true,
         nullptr},
        {"grey PNG of 5792 x 5792 in 33000 bytes of image data", pngClaiming(5792, 5792, 8, 0, false, 33000), true,
         "Decoding 5792x5792 pixels costs more than 33000 bytes of image data in PNG pay for"},
        // The decoder hands grey samples with a transparency colour back
        // with alpha, in a buffer twice the size, which its header probe
        // does not say.
        {"2-bit grey PNG of 4423 x 4423 with a transparency colour", pngClaiming(4423, 4423, 2, 0, false, 10437, true),
         true, "Decoding 4423x4423 pixels costs more than 10437 bytes of image data in PNG pay for"},
        {"the same without it", pngClaiming(4423, 4423, 2, 0, false, 10437), true, nullptr},
        {"1-bit grey PNG of 4423 x 4423 with a transparency colour", pngClaiming(4423, 4423, 1, 0, false, 10437, true),
         true, "Decoding 4423x4423 pixels costs more than 10437 bytes of image data in PNG pay for"},
        // The reader's buffer padded to powers of two is zeroed.
        {"grey PNG of 5000 x 7000", pngClaiming(5000, 7000, 8, 0, false, 8000), false, nullptr},
        {"grey PNG of 5000 x 7000 in a buffer of 8192 x 8192", pngClaiming(5000, 7000, 8, 0, false, 8000), true,
         "Decoding 5000x7000 pixels costs more than 8000 bytes of image data in PNG pay for"},
        // Coefficients kept and transformed at the end.
        {"progressive grey JPEG of 6144 x 6144", dcScans(6144, 6144, 1, 50000), true,
         "Decoding 6144x6144 pixels costs more than 50000 bytes of scan data in JPEG pay for"},
        // Each block at the codes zeros make in it: 63 coefficients with a
        // table whose all-zero code is one, an end of block with a real
        // encoder's; and every scan again. Those that pass fit the probe's
        // bytes, so their whole scans are judged.
        {"grey JPEG of 7384 x 7384 whose zeros decode to 63 coefficients a block", acScans(7384, false, 0x0A, 1, 60000),
         true, "7384x7384 pixels in 1 scan cannot come from 60000 bytes of scan data in JPEG"},
        {"grey JPEG of 1024 x 1024 whose zeros decode to 63 coefficients a block", acScans(1024, false, 0x0A, 1, 512),
         true, "1024x1024 pixels in 1 scan cannot come from 512 bytes of scan data in JPEG"},
        {"grey JPEG of 1024 x 1024 whose zeros end every block", acScans(1024, false, 0x00, 1, 512), true, nullptr},
        {"progressive grey JPEG of 2048 x 2048 in 201 first scans of AC whose zeros fill every block",
         acScans(2048, true, 0x0A, 201, 48, 2048), true,
         "2048x2048 pixels in 2 scans cannot come from 2096 bytes of scan data in JPEG"},
        {"progressive grey JPEG of 1024 x 1024 in 20 such scans", acScans(1024, true, 0x0A, 20, 2, 512), true,
         "1024x1024 pixels in 2 scans cannot come from 514 bytes of scan data in JPEG"},
        {"progressive grey JPEG of 1024 x 1024 in 20 scans whose zeros end every block",
         acScans(1024, true, 0x00, 20, 2, 512), true, nullptr},
        // Every plane sampled less than the most either way is stretched to
        // the picture's size, the 4 x 1 and 1 x 4 ones beside each other too.
        {"colour JPEG of 4096 x 4096 sampled 4 x 1, 1 x 4 and 1 x 1", colourJpeg(4096, {0x41, 0x14, 0x11}, 60000),
         false, "Decoding 4096x4096 pixels costs more than 60000 bytes of scan data in JPEG pay for"},
        {"colour JPEG of 3500 x 3500 so sampled", colourJpeg(3500, {0x41, 0x14, 0x11}, 60000), false, nullptr},
        // Past the frame's last pixel the decoder walks the strings of the
        // codes it reads, drawing nothing.
        {"GIF of one pixel followed by 63000 bytes of codes for the longest strings",
         rendertest::gifFrame(1, 1, 1, 1, rendertest::longestStrings(63000)), true,
         "Decoding 1x1 pixels costs more than 63001 bytes of image data in GIF pay for"},
        {"GIF of one pixel followed by 600 bytes of such codes",
         rendertest::gifFrame(1, 1, 1, 1, rendertest::longestStrings(600)), true, nullptr},
        {"GIF of a frame of 2896 x 2896 followed by such codes",
         rendertest::gifFrame(2896, 2896, 2896, 2896, rendertest::longestStrings(30000)), true,
         "Decoding 2896x2896 pixels costs more than 30000 bytes of image data in GIF pay for"},
        {"GIF of one pixel on a screen of 4096 x 4096 followed by such codes",
         rendertest::gifFrame(4096, 4096, 1, 1, rendertest::longestStrings(30000)), true,
         "Decoding 4096x4096 pixels costs more than 30000 bytes of image data in GIF pay for"},
        // The screen's three blocks are set in memory new to the process,
        // whatever the frame and its codes.
        {"GIF of one pixel on a screen of 4096 x 4096 in 1600 bytes of codes",
         rendertest::gifFrame(4096, 4096, 1, 1, rendertest::longestStrings(1600)), false,
         "Decoding 4096x4096 pixels costs more than 1601 bytes of image data in GIF pay for"},
        {"GIF of one pixel on a screen of 2896 x 2896 in 1600 bytes of codes",
         rendertest::gifFrame(2896, 2896, 1, 1, rendertest::longestStrings(1600)), false, nullptr},
        // The picture filled, converted and copied a pixel at a time, each
        // into new memory, whatever its packets.
        {"PIC of 8192 x 2000 in one packet of runs", picOfOnePacket(2000), false,
         "Decoding 8192x2000 pixels costs more than 12000 bytes of pixel data in PIC pay for"},
        {"PIC of 8192 x 1000 so packed", picOfOnePacket(1000), false, nullptr},
        // Three powers a pixel.
        {"HDR of 2048 x 1250", hdrFile("-Y 1250 +X 2048", Bytes(40000, 0)), true,
         "Decoding 2048x1250 pixels costs more than 40000 bytes of pixel data in HDR pay for"},
        // Pixels read one at a time, as runs, palette indexes or 16-bit colours.
        {"run-length TGA of 32-bit pixels, 4096 x 2600 in 60000 bytes", tgaFile(10, 32, 4096, 2600, Bytes(60000, 0)),
         false, "Decoding 4096x2600 pixels costs more than 60000 bytes of pixel data in TGA pay for"},
        {"run-length TGA of 32-bit pixels, 4096 x 1800 in 60000 bytes", tgaFile(10, 32, 4096, 1800, Bytes(60000, 0)),
         false, nullptr},
        // Grey of 15 bits is read as colours of 5 bits a channel, as 16-bit
        // colours are.
        {"raw grey TGA of 15-bit pixels, 4096 x 2600 in 60000 bytes", tgaFile(3, 15, 4096, 2600, Bytes(60000, 0)),
         false, "Decoding 4096x2600 pixels costs more than 60000 bytes of pixel data in TGA pay for"},
        {"raw grey TGA of 15-bit pixels, 4096 x 1800 in 60000 bytes", tgaFile(3, 15, 4096, 1800, Bytes(60000, 0)),
         false, nullptr},
        // A grey picture is read twice, first to be handed over as RGB.
        {"run-length grey PSD of 4096 x 1700 in 60000 bytes", greyRunPsd(4096, 1700, 60000), false,
         "Decoding 4096x1700 pixels costs more than 60000 bytes of pixel data in PSD pay for"},
        {"run-length grey PSD of 4096 x 1500 in 60000 bytes", greyRunPsd(4096, 1500, 60000), false, nullptr},
        // Unpacked, decoded from a palette and turned upside down.
        {"run-length BMP of 4097 x 2729 in 22000 bytes of runs",
         palettedBmp(4097, 2729, 8, 1, {0, 0, 255, 0}, joined(repeated({255, 0}, 10999), {0, 1})), true,
         "Decoding 4097x2729 pixels costs more than 22000 bytes of pixel data in BMP pay for"},
    };
    for (const Case& c : cases) {
        // Refused, the whole file is read; a picture that passes is read to
        // its header only, its data being no picture at all.
        NamedMemoryStream stream(c.file, "Bitmaps/work.img");
        testing::internal::CaptureStderr();
        zel::FormatANY reader(&stream, c.powerOfTwo, c.line == nullptr);
        const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
        if (c.line == nullptr) {
            EXPECT_FALSE(reader.hasError()) << c.title << ": " << reader.getError().getText();
            EXPECT_EQ(log, std::vector<std::string>()) << c.title;
            continue;
        }
        EXPECT_EQ(reader.getError(), "Illegal ANY header") << c.title;
        EXPECT_EQ(log, std::vector<std::string>{std::string("!! [FormatANY] ") + c.line + " Bitmaps/work.img"})
            << c.title;
    }
}

// A progressive grey JPEG of 1024 x 1024 whose first scan of DC spends
// `dcBytes` on its blocks, then scans of AC 1 to 63 with the given bytes
// each: the first of AC, then, where `refinements` is not 0, that many
// refining a bit. Their table's two codes are of one bit: 0 for `zero`, and 1
// for a run of ends of 2^13 blocks and the 13 bits after it more.
Bytes acRunsJpeg(unsigned char zero, const Bytes& first, int firsts, const Bytes& refinement = Bytes(),
                 int refinements = 0, std::size_t dcBytes = 2048)
{
    Bytes out = greyJpegHead(1024, 1024, true);
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x15, 0x11, 0x02});
    out.insert(out.end(), 15, 0);
    out.insert(out.end(), {zero, 0xD0});
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
    out.insert(out.end(), dcBytes, 0x00);
    for (int i = 0; i < firsts + refinements; ++i) {
        const bool refining = i >= firsts;
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x01, 0x01, 0x3F,
                               static_cast<unsigned char>(refining ? 0x10 : 0x00)});
        const Bytes& data = refining ? refinement : first;
        out.insert(out.end(), data.begin(), data.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A progressive grey JPEG of side x side: a first scan of DC in `dcBytes`,
// then `scans` scans refining AC place 63 alone in two bytes each, with an
// AC table whose one code, of 16 zero bits, ends a block. Its zeros end
// every block afresh, each with a code the decoder seeks past its look-up.
Bytes lastPlaceRefinements(unsigned side, int scans, std::size_t dcBytes)
{
    Bytes out = greyJpegHead(side, side, true);
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10});
    out.insert(out.end(), 15, 0);
    out.insert(out.end(), {0x01, 0x00});
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
    out.insert(out.end(), dcBytes, 0x00);
    for (int i = 0; i < scans; ++i)
        out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x3F, 0x3F, 0x10, 0x00, 0x00});
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A block is priced at the codes the decoder reads in it: where the scan's
// bytes are, the codes they make, as the decoder follows them (a run of ends
// of blocks covers many blocks with one code); past them, the zeros, which
// decode to the table's first symbol again and again. Such a symbol may be a
// coefficient, as libjpeg puts one first in its tables for refinements.
TEST(FormatANY, JpegBlocksArePricedAtTheCodesTheirBytesMake)
{
    // Two runs of ends of 2^13 blocks, 1 and thirteen 0s each, cover all
    // 16384 blocks; one covers the first half.
    const Bytes everyBlock = {0x80, 0x02, 0x00, 0x0F};
    const Bytes halfTheBlocks = {0x80, 0x00};
    const Bytes zeros(4, 0x00);
    struct Case {
        const char* title;
        Bytes file;
        const char* line; // after "!! [FormatANY] ", null when it loads
    };
    const Case cases[] = {
        {"first scans of AC whose bytes end every block, with a table whose zeros make 63 coefficients",
         acRunsJpeg(0x0A, everyBlock, 4), nullptr},
        {"the same scans made of zeros", acRunsJpeg(0x0A, zeros, 4),
         "1024x1024 pixels in 3 scans cannot come from 2056 bytes of scan data in JPEG"},
        {"the same scans whose bytes end the first half of the blocks", acRunsJpeg(0x0A, halfTheBlocks, 4),
         "1024x1024 pixels in 5 scans cannot come from 2056 bytes of scan data in JPEG"},
        {"refinements whose bytes end every block, with a table whose zeros make 32 coefficients",
         acRunsJpeg(0x11, everyBlock, 1, everyBlock, 10), nullptr},
        {"the same refinements made of zeros", acRunsJpeg(0x11, everyBlock, 1, zeros, 10),
         "1024x1024 pixels in 8 scans cannot come from 2076 bytes of scan data in JPEG"},
        // A refinement walks every place of its band, however empty, when
        // zeros end each block, each block at the price of the decoder's
        // loop, call and code besides: past a scan of DC whose bytes pay for
        // no more than what needs no pay, 95 such scans are what that pays
        // for. The walk stops at the scan past what the file's bytes could
        // pay for, however many follow.
        {"refinements of empty blocks made of zeros, each block ended afresh",
         acRunsJpeg(0x00, everyBlock, 1, zeros, 90, 50000), nullptr},
        {"158 such refinements", acRunsJpeg(0x00, everyBlock, 1, zeros, 158, 50000),
         "1024x1024 pixels in 101 scans cannot come from 50400 bytes of scan data in JPEG"},
        // So does a band of one place: a few kilobytes no longer pay for
        // hundreds of such scans (which took the sanitizer build's decoder
        // many seconds), while as many as they pay for load.
        {"2048 x 2048 in 578 refinements of AC place 63, a code of 16 bits ending each block",
         lastPlaceRefinements(2048, 578, 14000),
         "2048x2048 pixels in 124 scans cannot come from 14246 bytes of scan data in JPEG"},
        {"4096 x 4096 in 66 such refinements", lastPlaceRefinements(4096, 66, 16000),
         "4096x4096 pixels in 31 scans cannot come from 16060 bytes of scan data in JPEG"},
        {"2048 x 2048 in 100 such refinements", lastPlaceRefinements(2048, 100, 14000), nullptr},
    };
    for (const Case& c : cases) {
        const NamedRead read(c.file, "Bitmaps/codes.jpg");
        expectPaidFor(read, c.title, c.line, "Bitmaps/codes.jpg");
        if (c.line == nullptr && !read.reader->hasError()) {
            EXPECT_EQ(read.pixel(0, 0), Bytes{128}) << c.title;
        }
    }
}

// A file's scans are priced first at the most their headers let each block
// cost, and their codes are followed only where the bytes do not pay for
// that. Blocks whose every code is the dearest their scan allows cost the
// same either way, so one byte of scan data less refuses them, whichever of
// the two settles it: zeros making 63 coefficients of -1 a block, each in a
// code the decoder seeks past its look-up or one its AC look-up gives whole.
TEST(FormatANY, JpegBlocksAtTheirDearestCostAsMuchPricedFromHeadersAsFromCodes)
{
    struct Case {
        const char* title;
        Bytes file;
        const char* line; // after "!! [FormatANY] ", null when it loads
    };
    const Case cases[] = {
        {"codes of 16 bits in 1199 bytes", acScans(1024, false, 0x01, 1, 1199, 0, 16), nullptr},
        {"codes of 16 bits in 1198 bytes", acScans(1024, false, 0x01, 1, 1198, 0, 16),
         "1024x1024 pixels in 1 scan cannot come from 1198 bytes of scan data in JPEG"},
        {"codes of 1 bit in 697 bytes", acScans(1024, false, 0x01, 1, 697), nullptr},
        {"codes of 1 bit in 696 bytes", acScans(1024, false, 0x01, 1, 696),
         "1024x1024 pixels in 1 scan cannot come from 696 bytes of scan data in JPEG"},
        {"a first scan of AC of codes of 16 bits in 661 bytes", acScans(1024, true, 0x01, 1, 661, 512, 16), nullptr},
        {"a first scan of AC of codes of 16 bits in 660 bytes", acScans(1024, true, 0x01, 1, 660, 512, 16),
         "1024x1024 pixels in 2 scans cannot come from 1172 bytes of scan data in JPEG"},
    };
    for (const Case& c : cases)
        expectPaidFor(NamedRead(c.file, "Bitmaps/dearest.jpg"), c.title, c.line, "Bitmaps/dearest.jpg");
}

// ImageMagick's progressive JPEGs of smooth pictures code whole bands of
// blocks with a run of ends, and libjpeg's tables for their refinements put
// a coefficient first: priced at what zeros would make of each block, their
// bytes paid for none of these. Made as the test runs, at sizes where their
// bytes pay only for what they make.
TEST(FormatANY, RealEncodersProgressiveJpegsLoad)
{
    struct Case {
        const char* arguments;
        int width;
        int height;
        Bytes top; // the first column's first and last pixels
        Bytes bottom;
    };
    const Case cases[] = {
        {"-size 2896x2896 gradient:red-blue -quality 85 -interlace JPEG jpg:-", 2896, 2896, {255, 0, 0}, {0, 0, 255}},
        {"-size 4096x1536 gradient:red-blue -quality 85 -interlace JPEG jpg:-", 4096, 1536, {255, 0, 0}, {0, 0, 255}},
        {"-size 4096x4096 gradient:white-black -colorspace gray -quality 85 -interlace JPEG jpg:-", 4096, 4096, {255},
         {0}},
        {"-size 2400x2400 gradient:red-blue -sampling-factor 1x1 -quality 85 -interlace JPEG jpg:-", 2400, 2400,
         {255, 0, 0}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        const Bytes file = rendertest::convertOutput(c.arguments);
        ASSERT_FALSE(file.empty()) << "convert " << c.arguments;
        NamedRead read(file, "Bitmaps/gradient.jpg");
        ASSERT_FALSE(read.reader->hasError()) << c.arguments << ": " << read.reader->getError().getText();
        EXPECT_EQ(read.log, std::vector<std::string>()) << c.arguments;
        ASSERT_EQ(read.reader->getWidth(), c.width) << c.arguments;
        ASSERT_EQ(read.reader->getHeight(), c.height) << c.arguments;
        for (const auto& [y, expected] : {std::make_pair(0, c.top), std::make_pair(c.height - 1, c.bottom)}) {
            const Bytes pixel = read.pixel(0, y);
            ASSERT_EQ(pixel.size(), expected.size()) << c.arguments;
            for (std::size_t i = 0; i < pixel.size(); ++i)
                EXPECT_NEAR(pixel[i], expected[i], 8) << c.arguments << ", row " << y;
        }
    }
}

// ImageMagick's progressive gradients at lower qualities spend fewer bytes
// on the same ten scans, and still cost less to decode than the dearest
// picture the reader takes unpaid, in a buffer of the picture's size or
// padded to powers of two (SOURCE.txt beside them).
TEST(FormatANY, ImageMagicksCheaperProgressiveGradientsLoad)
{
    const char* const names[] = {"gradient-red-blue-2896-q50-progressive.jpg",
                                 "gradient-red-blue-2896-q75-progressive.jpg"};
    for (const char* name : names)
        for (bool powerOfTwo : {false, true}) {
            const std::string file =
                testsupport::readFile(std::string(ZEL_EXTERNAL_TESTDATA) + "/imagemagick/" + name);
            ASSERT_FALSE(file.empty()) << name;
            NamedMemoryStream stream(Bytes(file.begin(), file.end()), "Bitmaps/gradient.jpg");
            testing::internal::CaptureStderr();
            zel::FormatANY reader(&stream, powerOfTwo, false);
            EXPECT_EQ(logLines(testing::internal::GetCapturedStderr()), std::vector<std::string>()) << name;
            ASSERT_FALSE(reader.hasError()) << name << ": " << reader.getError().getText();
            ASSERT_EQ(reader.getWidth(), 2896) << name;
            ASSERT_EQ(reader.getDepth(), 24) << name;
            const int stride = reader.getTextureWidth() * 3;
            const int bottom = reader.getTextureHeight() - 2896; // the buffer's rows below the picture
            const unsigned char* topLeft = reader.getPixels() + (bottom + 2895) * stride;
            const unsigned char* bottomLeft = reader.getPixels() + bottom * stride;
            const Bytes red = {255, 0, 0};
            const Bytes blue = {0, 0, 255};
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(topLeft[i], red[i], 8) << name;
                EXPECT_NEAR(bottomLeft[i], blue[i], 8) << name;
            }
        }
}

// An 8-bit grey PNG of width x height black pixels, interlaced or not,
// whose image data inflates to its rows and then `extra` zero bytes.
Bytes greyPngInflatingTo(unsigned width, unsigned height, bool interlaced, std::size_t extra)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, width, height);
    header[8] = 8;
    header[12] = interlaced ? 1 : 0;
    appendChunk(png, "IHDR", header);
    // A filter byte and a byte a pixel each row, of each pass.
    const auto rowsOf = [](std::size_t across, std::size_t down) { return across == 0 ? 0 : down * (1 + across); };
    std::size_t rows = rowsOf(width, height);
    if (interlaced) {
        const unsigned passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        rows = 0;
        for (const auto& pass : passes)
            rows += rowsOf((width + pass[2] - 1 - pass[0]) / pass[2], (height + pass[3] - 1 - pass[1]) / pass[3]);
    }
    return appendDeflated(png, Bytes(rows + extra, 0)) ? png : Bytes();
}

// A few bytes of image data could inflate to a thousand times as many past
// the picture's rows, which the decoder inflates all the same, growing its
// block for them. It may grow the block only as far as the rows need, or
// as its block for the image data itself grows: past that, it fails.
TEST(FormatANY, ImageDataIsNotInflatedPastThePicture)
{
    const Reading cases[] = {
        {"1 x 1 inflating to 1 MB", greyPngInflatingTo(1, 1, false, 1 << 20),
         "Cannot decode (image data past the picture)", {}},
        {"64 x 64 followed by 1 MB", greyPngInflatingTo(64, 64, false, 1 << 20),
         "Cannot decode (image data past the picture)", {}},
        {"interlaced 64 x 64 followed by 1 MB", greyPngInflatingTo(64, 64, true, 1 << 20),
         "Cannot decode (image data past the picture)", {}},
        // Within what the decoder's blocks grow to anyway.
        {"1 x 1 followed by 4000 bytes", greyPngInflatingTo(1, 1, false, 4000), nullptr, {{0}}},
        {"interlaced 64 x 64, whose rows need a block twice its first", greyPngInflatingTo(64, 64, true, 0),
         nullptr, {{0}, {0}}},
        {"interlaced 64 x 64 followed by what fills that block", greyPngInflatingTo(64, 64, true, 3000), nullptr,
         {{0}, {0}}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/rows.png");
}

// An 8-bit grey PNG of 4 x 1 pixels whose image data is the deflate stream given.
Bytes greyRowPng(const Bytes& imageData)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, 4, 1);
    header[8] = 8;
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", imageData);
    appendChunk(png, "IEND", Bytes());
    return png;
}

// The same, its image data cut into chunks of `size` bytes, an empty chunk
// after each: the decoder joins them.
Bytes greyRowPngInChunks(const Bytes& imageData, std::size_t size)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, 4, 1);
    header[8] = 8;
    appendChunk(png, "IHDR", header);
    for (std::size_t at = 0; at < imageData.size(); at += size) {
        const std::size_t end = std::min(at + size, imageData.size());
        appendChunk(png, "IDAT", Bytes(imageData.begin() + static_cast<std::ptrdiff_t>(at),
                                       imageData.begin() + static_cast<std::ptrdiff_t>(end)));
        appendChunk(png, "IDAT", Bytes());
    }
    appendChunk(png, "IEND", Bytes());
    return png;
}

// The filter byte and `greys` greys 9 as literals, then copies, each a
// length symbol and a distance code (0: distance 1), then zeros the decoder
// reads as the block's end.
Bytes copiedRow(unsigned greys, const std::vector<std::pair<unsigned, unsigned>>& copies)
{
    deflatetest::DeflateWriter w;
    w.fixedBlock(true);
    w.symbol(0);
    for (unsigned i = 0; i < greys; ++i)
        w.symbol(9);
    for (const auto& copy : copies)
        w.copy(copy.first, 0, copy.second, 0);
    Bytes stream = w.bytes();
    stream.insert(stream.end(), 4, 0);
    return stream;
}

// The decoder's inflater takes distance codes 30 and 31, which deflate never
// writes, as distance 0, and copies bytes of its block it never wrote onto
// themselves. And past the end of the image data it reads zeros, which
// may read as the same copy again and again with the same bits in hand:
// of nothing, it would never stop; of bytes, only when its block is full.
TEST(FormatANY, ImageDataTheDecoderWouldInflateFromNothingIsRefused)
{
    const char* fromNothing = "A copy from distance code 30 or 31 in PNG image data";
    const Reading cases[] = {
        {"a copy from distance 1", greyRowPng(copiedRow(1, {{258, 0}})), nullptr, {{9}, {9}, {9}, {9}}},
        {"a copy from distance code 30", greyRowPng(copiedRow(1, {{258, 30}})), fromNothing, {}},
        {"a copy from distance code 31", greyRowPng(copiedRow(1, {{258, 31}})), fromNothing, {}},
        {"a copy from distance code 30 onto the last pixel", greyRowPng(copiedRow(3, {{258, 30}})), fromNothing, {}},
        // Nothing the decoder never wrote shows: read as it reads them.
        {"a copy of nothing from distance code 30", greyRowPng(copiedRow(1, {{286, 30}, {258, 0}})), nullptr,
         {{9}, {9}, {9}, {9}}},
        {"a copy from distance code 31 past the row", greyRowPng(copiedRow(4, {{258, 31}})), nullptr,
         {{9}, {9}, {9}, {9}}},
        {"copies of nothing for ever past the end", greyRowPng(deflatetest::endingInCopies(286, 13)),
         "PNG image data ends in copies the decoder repeats for ever", {}},
        {"copies of bytes past the end", greyRowPng(deflatetest::endingInCopies(257, 13)),
         "PNG image data ends in copies the decoder repeats until its block is full", {}},
        // Image data in many chunks is walked as it is joined.
        {"a copy from distance 1, in chunks of a byte", greyRowPngInChunks(copiedRow(1, {{258, 0}}), 1), nullptr,
         {{9}, {9}, {9}, {9}}},
        {"a copy from distance code 30, in chunks of a byte", greyRowPngInChunks(copiedRow(1, {{258, 30}}), 1),
         fromNothing, {}},
        {"copies of nothing for ever past the end, in chunks of three bytes",
         greyRowPngInChunks(deflatetest::endingInCopies(286, 13), 3),
         "PNG image data ends in copies the decoder repeats for ever", {}},
    };
    for (const Reading& c : cases)
        expectReading(c, "Bitmaps/row.png");
}

} // namespace
