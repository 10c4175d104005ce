#include "render/FormatANY.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Log.h"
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
Bytes progressiveJpeg()
{
    const std::string file =
        testsupport::readFile(std::string(ZEL_SOURCE_DIR) + "/tests/data/render/progressive-32x24.jpg");
    return Bytes(file.begin(), file.end());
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

std::size_t frameMarker(const Bytes& jpeg)
{
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i;
    return 0;
}

// The decoder reads zeros past the end of a file, so a few bytes would
// decode into a picture of any size the header claims.
TEST(FormatANY, AHeaderClaimingMorePixelsThanItsFileHoldsIsRefusedUndecoded)
{
    const Bytes jpeg = rendertest::jpgFile(8, 8, 1, patternPixels(8, 8, 1));
    const std::size_t frame = frameMarker(jpeg);
    ASSERT_GT(frame, 0u);
    struct Case {
        const char* title;
        Bytes file;
        const char* claim;
    };
    const Case cases[] = {
        {"45-byte raw TGA of 4096 x 4112", tgaHeader(2, 4096, 4112, 45), "4096x4112"},
        {"run-length TGA of 4096 x 4112", tgaHeader(10, 4096, 4112, 45), "4096x4112"},
        {"PNG of 2 x 2 pixels claiming 4000 x 4000", claiming(pngFile(2, 2, 1, patternPixels(2, 2, 1)), 16, 4, 4000, 4000),
         "4000x4000"},
        {"JPEG of 8 x 8 pixels claiming 8000 x 8000", claiming(jpeg, frame + 5, 2, 8000, 8000), "8000x8000"},
    };
    for (const Case& c : cases)
        for (bool headerOnly : {true, false}) {
            MemoryStream stream(c.file);
            testing::internal::CaptureStderr();
            zel::FormatANY reader(&stream, true, headerOnly);
            const std::vector<std::string> log = logLines(testing::internal::GetCapturedStderr());
            EXPECT_EQ(reader.getError(), "Illegal ANY header") << c.title;
            EXPECT_EQ(log, std::vector<std::string>{std::string("!! [FormatANY] ") + c.claim +
                                                    " pixels cannot come from " + std::to_string(c.file.size()) +
                                                    " bytes"})
                << c.title;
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

// A black square of 1-bit grey pixels, compressed at zlib's best: close to
// the most pixels a PNG byte can stand for.
Bytes blackOneBitPng(int side)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = claiming(Bytes(13, 0), 0, 4, static_cast<unsigned>(side), static_cast<unsigned>(side));
    header[8] = 1;
    appendChunk(png, "IHDR", header);
    const Bytes rows(static_cast<std::size_t>(side) * (1 + static_cast<std::size_t>(side) / 8), 0);
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
        return Bytes();
    packed.resize(packedSize);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", Bytes());
    return png;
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

} // namespace
