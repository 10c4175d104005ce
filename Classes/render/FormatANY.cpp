#include "render/FormatANY.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <stb/stb_image.h>

#include "foundation/Log.h"
#include "platform/DataStream.h"

namespace zel {

namespace {

// A header probe looks at no more than this many bytes of the file.
const int probeBytes = 1024;

// Whether the Huffman table segment at `at` (its FF C4 marker) declares at
// most 256 codes per table. The decoder (stb_image 2.27) trusts that sum and
// writes past its tables for larger ones, in the size probe too. Each table
// it defines is added to `defined`, when given: bit 4 * class + slot, so DC
// tables are bits 0 to 3 and AC tables bits 4 to 7.
bool huffmanSegmentIsSound(const unsigned char* data, std::size_t size, std::size_t at,
                           unsigned* defined = nullptr)
{
    if (at + 4 > size)
        return true;
    long left = ((data[at + 2] << 8) | data[at + 3]) - 2;
    std::size_t p = at + 4;
    // Past the end the decoder reads zeros, so a table cut short still counts.
    while (left > 0 && p < size) {
        const int kind = data[p] >> 4;
        const int slot = data[p] & 15;
        if (kind > 1 || slot > 3)
            return true; // the decoder refuses this itself
        if (defined != nullptr)
            *defined |= 1u << (4 * kind + slot);
        int codes = 0;
        for (std::size_t i = p + 1; i <= p + 16 && i < size; ++i)
            codes += data[i];
        if (codes > 256)
            return false;
        p += 17 + static_cast<std::size_t>(codes);
        left -= 17 + codes;
    }
    return true;
}

// Checks every Huffman table the decoder could meet in a JPEG: the marker
// segments up to the first scan by their lengths, and after it any FF C4,
// which inside entropy-coded data can only be a marker.
bool jpegTablesAreSound(const unsigned char* data, std::size_t size)
{
    // The start marker, after any FF fill bytes, is what the decoder takes as a JPEG.
    std::size_t p = 1;
    while (p < size && data[p] == 0xFF)
        ++p;
    if (size < 4 || data[0] != 0xFF || p >= size || data[p] != 0xD8)
        return true;
    ++p;
    while (p + 1 < size) {
        // The decoder looks past stray bytes for the next marker.
        if (data[p] != 0xFF) {
            ++p;
            continue;
        }
        while (p + 1 < size && data[p + 1] == 0xFF)
            ++p;
        if (p + 1 >= size)
            return true;
        const unsigned char marker = data[p + 1];
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            p += 2;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0xC4 && !huffmanSegmentIsSound(data, size, p))
            return false;
        if (marker == 0xDA)
            break;
        if (p + 4 > size)
            return true;
        p += 2 + static_cast<std::size_t>((data[p + 2] << 8) | data[p + 3]);
    }
    for (; p + 1 < size; ++p)
        if (data[p] == 0xFF && data[p + 1] == 0xC4 && !huffmanSegmentIsSound(data, size, p))
            return false;
    return true;
}

bool startsWith(const unsigned char* data, std::size_t size, const char* magic, std::size_t length)
{
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// A file read as the decoder reads it: byte by byte, zeros past the end.
struct ByteCursor {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;

    bool atEnd() const { return at >= size; }
    unsigned next() { return at < size ? data[at++] : 0; }
    unsigned next16()
    {
        const unsigned high = next();
        return (high << 8) | next();
    }
    // Whether `count` more bytes are there, taking them if so.
    bool take(std::size_t count)
    {
        if (count > size - at)
            return false;
        at += count;
        return true;
    }
    void skip(std::size_t count) { at = count > size - at ? size : at + count; }
};

// Where the decoder wants a marker it reads FF, any fill FFs, then the
// marker; a first byte other than FF is no marker, which it writes as FF.
const unsigned noMarker = 0xFF;

unsigned nextMarker(ByteCursor& in)
{
    unsigned byte = in.next();
    if (byte != 0xFF)
        return noMarker;
    while (byte == 0xFF)
        byte = in.next();
    return byte;
}

// The marker the decoder meets after a scan's coded data, wherever in it the
// scan ends: the first that is neither a stuffed FF 00 nor a restart (at a
// restart it resets and decodes on, or gives up).
unsigned markerAfterScan(ByteCursor& in)
{
    while (!in.atEnd()) {
        if (in.next() != 0xFF)
            continue;
        unsigned byte = in.next();
        while (byte == 0xFF)
            byte = in.next();
        if (byte != 0 && (byte < 0xD0 || byte > 0xD7))
            return byte;
    }
    return noMarker;
}

// Steps over the segment of `marker` as the decoder does, adding the Huffman
// tables it defines. False where the decoder gives up: a marker it does not
// know, a length below its own two bytes, a table holding too many codes.
bool passSegment(ByteCursor& in, unsigned marker, unsigned* defined)
{
    const bool tables = marker == 0xC4;
    if (!tables && marker != 0xDB && marker != 0xDD && marker != 0xFE && (marker < 0xE0 || marker > 0xEF))
        return false;
    if (tables && !huffmanSegmentIsSound(in.data, in.size, in.at - 2, defined))
        return false;
    const unsigned length = in.next16();
    if (length < 2)
        return false;
    in.skip(length - 2);
    return true;
}

// Reads a scan's header as the decoder does; false where the decoder refuses
// it. Otherwise `undefined` is the first Huffman table (bit number as in
// `defined`) the scan decodes with that `defined` lacks, or -1. Baseline and
// extended scans decode with both tables of each component; progressive ones
// with the DC tables when they are the first of the DC coefficients (the
// decoder refuses DC with AC, and refines DC from raw bits), with the AC
// tables when they hold AC coefficients of one component (it refuses several).
bool readScanHeader(ByteCursor& in, const unsigned* ids, unsigned components, bool progressive,
                    unsigned defined, int& undefined)
{
    const unsigned length = in.next16();
    const unsigned count = in.next();
    if (count < 1 || count > components || length != 6 + 2 * count)
        return false;
    unsigned order[4] = {};
    unsigned dc[4] = {};
    unsigned ac[4] = {};
    for (unsigned i = 0; i < count; ++i) {
        const unsigned id = in.next();
        const unsigned tables = in.next();
        unsigned which = 0;
        while (which < components && ids[which] != id)
            ++which;
        if (which == components || (tables >> 4) > 3 || (tables & 15) > 3)
            return false;
        dc[which] = tables >> 4;
        ac[which] = tables & 15;
        order[i] = which;
    }
    const unsigned start = in.next();
    const unsigned end = in.next();
    const unsigned refine = in.next();
    if (progressive ? start > 63 || end > 63 || start > end || (refine >> 4) > 13 || (refine & 15) > 13
                    : start != 0 || refine != 0)
        return false;
    const bool usesAc = !progressive || (count == 1 && start != 0);
    const bool usesDc = !progressive || (!usesAc && end == 0 && (refine >> 4) == 0);
    undefined = -1;
    for (unsigned i = 0; i < count && undefined < 0; ++i) {
        const unsigned which = order[i];
        if (usesDc && (defined & 1u << dc[which]) == 0)
            undefined = static_cast<int>(dc[which]);
        else if (usesAc && (defined & 1u << (4 + ac[which])) == 0)
            undefined = static_cast<int>(4 + ac[which]);
    }
    return true;
}

// The first Huffman table (bit number as in `defined`) a scan of a JPEG
// decodes with before any segment defined it, or -1. The decoder keeps its
// tables in memory it never clears, so such a scan looks codes up in
// whatever that memory held, far outside the tables. The walk follows the
// decoder's through the file, and stops where the decoder gives up.
int jpegTableUsedUndefined(const unsigned char* data, std::size_t size)
{
    ByteCursor in{data, size, 0};
    if (nextMarker(in) != 0xD8)
        return -1;
    unsigned defined = 0;
    // Up to the frame, the decoder steps over stray bytes between segments.
    unsigned marker = nextMarker(in);
    while (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) {
        if (!passSegment(in, marker, &defined))
            return -1;
        marker = nextMarker(in);
        while (marker == noMarker) {
            if (in.atEnd())
                return -1;
            marker = nextMarker(in);
        }
    }
    const bool progressive = marker == 0xC2;
    in.skip(7); // length, precision, height, width
    const unsigned components = in.next();
    if (components != 1 && components != 3 && components != 4)
        return -1;
    unsigned ids[4] = {};
    for (unsigned i = 0; i < components; ++i) {
        ids[i] = in.next();
        in.skip(2); // sampling, quantisation table
    }
    marker = nextMarker(in);
    while (marker != 0xD9) {
        if (marker == 0xDA) {
            int undefined = -1;
            if (!readScanHeader(in, ids, components, progressive, defined, undefined))
                return -1;
            if (undefined >= 0)
                return undefined;
            marker = markerAfterScan(in);
            continue;
        }
        if (marker == 0xDC)
            in.skip(4); // the height after the first scan
        else if (!passSegment(in, marker, &defined))
            return -1;
        marker = nextMarker(in);
    }
    return -1;
}

// The bytes of one value of the channels a PIC packet flags (the high four bits).
std::size_t picValueBytes(unsigned channel)
{
    std::size_t bytes = 0;
    for (unsigned mask = 0x80; mask > 0x08; mask >>= 1)
        bytes += (channel & mask) != 0 ? 1 : 0;
    return bytes;
}

// Why the decoder would give up on a Softimage PIC's pixel data, or null
// when it would not. It frees its buffer when it gives up and then converts
// the freed (null) result: a read through a null pointer. So the data is
// walked through as the decoder reads it, before it does.
const char* picPixelDataFault(const unsigned char* data, std::size_t size)
{
    if (!startsWith(data, size, "\x53\x80\xF6\x34", 4) || size < 92 || std::memcmp(data + 88, "PICT", 4) != 0)
        return nullptr;
    ByteCursor in{data, size, 92};
    const unsigned width = in.next16();
    const unsigned height = in.next16();
    in.skip(8); // ratio, fields, padding
    const std::size_t maxPackets = 10;
    unsigned types[maxPackets];
    unsigned channels[maxPackets];
    std::size_t packets = 0;
    unsigned chained = 1;
    while (chained != 0) {
        if (packets == maxPackets)
            return "has more than 10 packets";
        chained = in.next();
        const unsigned bits = in.next();
        types[packets] = in.next();
        channels[packets] = in.next();
        if (in.atEnd())
            return "ends early";
        if (bits != 8)
            return "has channels not of 8 bits";
        ++packets;
    }
    // The decoder takes each byte of a value only while the file has one.
    for (unsigned y = 0; y < height; ++y) {
        for (std::size_t p = 0; p < packets; ++p) {
            const std::size_t value = picValueBytes(channels[p]);
            unsigned left = width;
            switch (types[p]) {
            case 0:
                if (!in.take(left * value))
                    return "ends early";
                break;
            case 1:
                while (left > 0) {
                    const unsigned count = in.next();
                    if (in.atEnd() || !in.take(value))
                        return "ends early";
                    left -= count < left ? count : left;
                }
                break;
            case 2:
                while (left > 0) {
                    unsigned count = in.next();
                    if (in.atEnd())
                        return "ends early";
                    const bool repeated = count >= 128;
                    count = !repeated ? count + 1 : count == 128 ? in.next16() : count - 127;
                    if (count > left)
                        return "runs past a row";
                    if (!in.take(repeated ? value : count * value))
                        return "ends early";
                    left -= count;
                }
                break;
            default:
                return "has an unknown packet type";
            }
        }
    }
    return nullptr;
}

// The decoder grows its buffer to a data chunk's stated length before it finds
// the file too short for it, so a PNG of a few bytes could cost gigabytes.
// Returns the length of the first data chunk that runs past the file's end,
// 0 when every one fits (or the file is no PNG).
std::uint32_t pngDataChunkPastTheEnd(const unsigned char* data, std::size_t size, std::size_t* left)
{
    if (!startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return 0;
    std::size_t p = 8;
    while (p + 8 <= size) {
        const std::uint32_t length = (std::uint32_t(data[p]) << 24) | (std::uint32_t(data[p + 1]) << 16) |
                                     (std::uint32_t(data[p + 2]) << 8) | std::uint32_t(data[p + 3]);
        const unsigned char* type = data + p + 4;
        if (std::memcmp(type, "IEND", 4) == 0)
            return 0;
        const std::size_t body = p + 8;
        if (length > size - body) {
            *left = size - body;
            return std::memcmp(type, "IDAT", 4) == 0 ? length : 0;
        }
        p = body + length + 4;
    }
    return 0;
}

// The most pixels one byte of a file can stand for at its format's best
// compression, so a header claiming more than the file's bytes can hold is
// refused before the decoder fills the gap with zeros. Per format: PNM 1
// (a byte a pixel); BMP 8 (1-bit pixels, no compression the decoder reads);
// HDR 16 (runs of 127 in 2 bytes for each of 4 channels); TGA and PSD 64
// (runs of 128 one-byte pixels in 2 bytes); JPEG 8192 (a bit for each 8 x 8
// block of a component sampled 1 x 1 among 4 x 4); PNG 8256 (deflate at
// most 1032 to 1, 1-bit pixels); GIF 10923 (an LZW code of at least 3 bits
// for at most 4096 pixels); PIC 16384 (a run of 65535 pixels in 4 bytes).
long long maxPixelsPerByte(const unsigned char* data, std::size_t size)
{
    std::size_t p = 1;
    while (p < size && data[p] == 0xFF)
        ++p;
    if (size > 1 && data[0] == 0xFF && p < size && data[p] == 0xD8)
        return 8192;
    if (startsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return 8256;
    if (startsWith(data, size, "BM", 2))
        return 8;
    if (startsWith(data, size, "GIF8", 4))
        return 10923;
    if (startsWith(data, size, "8BPS", 4))
        return 64;
    if (startsWith(data, size, "\x53\x80\xF6\x34", 4))
        return 16384;
    if (startsWith(data, size, "P5", 2) || startsWith(data, size, "P6", 2))
        return 1;
    if (startsWith(data, size, "#?", 2))
        return 16;
    return 64;
}

} // namespace

FormatANY::FormatANY(DataStream* stream, bool powerOfTwo, bool headerOnly)
    : Format(stream, powerOfTwo), headerOnly(headerOnly)
{
    readAll(headerOnly, "Illegal ANY header", "FormatANY");
}

FormatANY::~FormatANY()
{
    delete[] fileData;
    if (decodedPixels != nullptr)
        stbi_image_free(decodedPixels);
}

unsigned char* FormatANY::getPixels()
{
    return pixels != nullptr ? pixels : decodedPixels;
}

bool FormatANY::readBytes(int count)
{
    delete[] fileData;
    fileData = new (std::nothrow) unsigned char[static_cast<std::size_t>(count)]();
    fileDataSize = fileData != nullptr ? count : 0;
    if (fileData == nullptr)
        return false;
    stream->seek(0, 0);
    stream->read(fileData, static_cast<unsigned>(fileDataSize));
    if (stream->hasError()) {
        error = "Cannot read data from file";
        Log::say(withStreamName("Can't read data"));
    }
    return true;
}

bool FormatANY::probe()
{
    int components = 0;
    if (!jpegTablesAreSound(fileData, static_cast<std::size_t>(fileDataSize)))
        return false;
    if (stbi_info_from_memory(fileData, fileDataSize, &width, &height, &components) == 0)
        return false;
    depth = components * 8;
    return true;
}

bool FormatANY::readHeader()
{
    const int size = stream->getSize();
    if (size <= 0)
        return false;
    const bool cut = headerOnly && size > probeBytes;
    if (!readBytes(cut ? probeBytes : size))
        return false;
    bool known = probe();
    // A JPEG may carry its size marker after long metadata blocks, past the
    // probe's bytes: look at the whole file before calling it unreadable.
    if (!known && cut && readBytes(size))
        known = probe();
    if (!known) {
        const char* reason = jpegTablesAreSound(fileData, static_cast<std::size_t>(fileDataSize))
                                 ? stbi_failure_reason()
                                 : "bad DHT header";
        String message(reason != nullptr ? reason : "");
        message += String(" ") + width + "x" + height + " (filesize: " + fileDataSize + ")";
        Log::log("FormatANY", message, 2);
        return false;
    }
    // Sizes the buffer is built from are checked here, before anything is
    // decoded, so a header probe already turns an absurd image away.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || depth < 8 || depth > 32)
        return false;
    if (static_cast<long long>(width) * height >
        maxPixelsPerByte(fileData, static_cast<std::size_t>(fileDataSize)) * size) {
        Log::log("FormatANY",
                 String("") + width + "x" + height + " pixels cannot come from " + size + " bytes", 2);
        return false;
    }
    return true;
}

bool FormatANY::readPixels()
{
    int components = 0;
    std::size_t left = 0;
    const std::uint32_t claimed = pngDataChunkPastTheEnd(fileData, static_cast<std::size_t>(fileDataSize), &left);
    if (claimed != 0) {
        Log::log("FormatANY", String("a PNG data chunk claims ") + claimed + " bytes where " +
                                  static_cast<unsigned long long>(left) + " are left", 2);
        return false;
    }
    const int undefinedTable = jpegTableUsedUndefined(fileData, static_cast<std::size_t>(fileDataSize));
    if (undefinedTable >= 0) {
        const String table = String(undefinedTable < 4 ? "DC " : "AC ") + undefinedTable % 4;
        Log::log("FormatANY",
                 withStreamName((String("Huffman table ") + table + " used before it is defined in JPEG").c_str()), 2);
        return false;
    }
    const char* picFault = picPixelDataFault(fileData, static_cast<std::size_t>(fileDataSize));
    if (picFault != nullptr) {
        Log::log("FormatANY", withStreamName((String("Pixel data ") + picFault + " in PIC").c_str()), 2);
        return false;
    }
    stbi_set_unpremultiply_on_load(1);
    decodedPixels = stbi_load_from_memory(fileData, fileDataSize, &width, &height, &components, 0);
    if (decodedPixels == nullptr)
        return false;
    // The decoder's own count describes the block it returned; the info
    // call's may differ (palette images), and copying by it could overrun.
    depth = components * 8;
    bytesPerPixel = components;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || components < 1 || components > 4) {
        stbi_image_free(decodedPixels);
        decodedPixels = nullptr;
        return false;
    }

    textureHeight = powerOfTwo ? nextPowerOfTwo(height) : height;
    textureWidth = powerOfTwo ? nextPowerOfTwo(width) : width;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t stride = static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t size = stride * static_cast<std::size_t>(textureHeight);
    pixels = new (std::nothrow) unsigned char[size];
    if (pixels == nullptr) {
        textureHeight = 0;
        textureWidth = 0;
        return false;
    }
    // The bytes outside the picture are zeroed (transparent black, as the
    // other readers leave them, never stale heap contents); only those, so
    // the picture's bytes are written once.
    const std::size_t bottom = static_cast<std::size_t>(textureHeight - height);
    std::memset(pixels, 0, bottom * stride);
    for (int i = 0; i < height; ++i) {
        const unsigned char* source = decodedPixels + static_cast<std::size_t>(height - 1 - i) * rowBytes;
        unsigned char* target = pixels + (bottom + static_cast<std::size_t>(i)) * stride;
        std::memcpy(target, source, rowBytes);
        std::memset(target + rowBytes, 0, stride - rowBytes);
    }
    stbi_image_free(decodedPixels);
    decodedPixels = nullptr;
    return true;
}

} // namespace zel
