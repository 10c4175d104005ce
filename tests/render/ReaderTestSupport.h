#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <stb/stb_image_write.h>

#include "platform/DataStream.h"

namespace rendertest {

using Bytes = std::vector<unsigned char>;

// A byte stream in memory that fails the way a zel::File does: a short read
// or a read of zero bytes sets a sticky error flag, and read returns it.
class MemoryStream : public zel::DataStream {
public:
    explicit MemoryStream(Bytes bytes, bool failed = false) : data(std::move(bytes)), error(failed) {}

    int getSize() override { return static_cast<int>(data.size()); }
    bool isEndOfStream() override { return position >= data.size(); }
    bool isOpen() override { return true; }
    bool canRead() override { return true; }
    bool canWrite() override { return false; }
    void close() override {}
    bool hasError() override { return error; }
    void seek(int offset, int origin) override
    {
        long long base = origin == 1 ? static_cast<long long>(position)
                                     : origin == 2 ? static_cast<long long>(data.size()) : 0;
        const long long target = base + offset;
        if (target >= 0)
            position = static_cast<std::size_t>(target);
    }
    bool read(void* buffer, unsigned size) override
    {
        ++reads;
        const std::size_t available = position < data.size() ? data.size() - position : 0;
        const std::size_t taken = std::min<std::size_t>(available, size);
        if (taken > 0)
            std::memcpy(buffer, data.data() + position, taken);
        position += taken;
        if (size == 0 || taken < size)
            error = true;
        return error;
    }
    bool write(const void*, unsigned) override
    {
        error = true;
        return error;
    }

    int reads = 0;

private:
    Bytes data;
    std::size_t position = 0;
    bool error;
};

// A MemoryStream that names its file, as a zel::File does.
class NamedMemoryStream : public MemoryStream {
public:
    NamedMemoryStream(Bytes bytes, const char* name) : MemoryStream(std::move(bytes)), name(name) {}
    zel::String getName() override { return name; }

private:
    zel::String name;
};

inline void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

inline void put32(Bytes& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline void putFloat(Bytes& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, bits);
}

// Engine bitmap: header, `gap` filler bytes, then the given pixel bytes.
inline Bytes zgFile(unsigned width, unsigned height, unsigned depth, const Bytes& pixels, unsigned gap = 0,
                    std::uint32_t trailing = 0)
{
    Bytes out = {'Z', 'G'};
    put32(out, 16 + gap);
    put16(out, width);
    put16(out, height);
    put16(out, depth);
    put32(out, trailing);
    out.insert(out.end(), gap, 0xEE);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Windows bitmap with the 40-byte info header; `rows` are the stored rows,
// bottom first, already in file order (BGR(A)) without their filler.
inline Bytes bmpFile(std::int32_t width, std::int32_t height, int depth, const std::vector<Bytes>& rows,
                     std::uint32_t compression = 0)
{
    Bytes out = {'B', 'M'};
    const std::size_t rowBytes = rows.empty() ? 0 : rows[0].size();
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    put32(out, static_cast<std::uint32_t>(54 + stride * rows.size()));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<unsigned>(depth));
    put32(out, compression);
    put32(out, static_cast<std::uint32_t>(stride * rows.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (const Bytes& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        out.insert(out.end(), stride - row.size(), 0xAB);
    }
    return out;
}

// LZW codes of minimum size 2 that make a GIF decoder walk the longest
// strings it can: after each clear, the code it is about to define, so that
// each string is one pixel longer than the last, up to code 4095; then 4095
// again until its table is full. `bytes` bytes of them.
inline Bytes longestStrings(std::size_t bytes)
{
    Bytes out;
    const unsigned clear = 4;
    unsigned size = 3;
    unsigned avail = clear + 2;
    bool coded = false;
    std::uint32_t bits = 0;
    unsigned count = 0;
    const auto put = [&](unsigned code) {
        bits |= code << count;
        for (count += size; count >= 8; count -= 8) {
            out.push_back(static_cast<unsigned char>(bits & 0xFF));
            bits >>= 8;
        }
    };
    // As the decoder reads them: a code past a clear's first defines the
    // next string, and the code size grows as the table reaches its width.
    const auto code = [&](unsigned value) {
        put(value);
        avail += coded ? 1 : 0;
        if ((avail & ((1u << size) - 1)) == 0 && avail <= 0x0FFF)
            ++size;
        coded = true;
    };
    while (out.size() < bytes) {
        put(clear);
        size = 3;
        avail = clear + 2;
        coded = false;
        code(0);
        while (avail <= 4095 && out.size() < bytes)
            code(avail);
        while (avail < 8192 && out.size() < bytes)
            code(4095);
    }
    return out;
}

// A GIF89a of a width x height screen with two colours, black first, whose
// one frame of frameWidth x frameHeight at its corner is `codes` of minimum
// size 2, in blocks of 255.
inline Bytes gifFrame(unsigned width, unsigned height, unsigned frameWidth, unsigned frameHeight, const Bytes& codes)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, width);
    put16(out, height);
    out.insert(out.end(), {0x80, 0x00, 0x00, 0, 0, 0, 255, 255, 255, 0x2C, 0, 0, 0, 0});
    put16(out, frameWidth);
    put16(out, frameHeight);
    out.insert(out.end(), {0x00, 0x02});
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t block = std::min<std::size_t>(codes.size() - at, 255);
        out.push_back(static_cast<unsigned char>(block));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + block));
    }
    out.insert(out.end(), {0x00, 0x3B});
    return out;
}

inline void appendWritten(void* context, void* data, int size)
{
    Bytes* out = static_cast<Bytes*>(context);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Picture rows top first, `components` bytes per pixel, as the encoder takes them.
inline Bytes pngFile(int width, int height, int components, const Bytes& pixels)
{
    Bytes out;
    stbi_write_png_to_func(appendWritten, &out, width, height, components, pixels.data(), width * components);
    return out;
}

inline Bytes jpgFile(int width, int height, int components, const Bytes& pixels)
{
    Bytes out;
    stbi_write_jpg_to_func(appendWritten, &out, width, height, components, pixels.data(), 90);
    return out;
}

// What ImageMagick's convert writes to its standard output, given its
// arguments (ending in an output such as "jpg:-"); empty where it fails.
inline Bytes convertOutput(const std::string& arguments)
{
    Bytes out;
    std::FILE* pipe = ::popen(("convert " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return out;
    unsigned char buffer[65536];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + read);
    return ::pclose(pipe) == 0 ? out : Bytes();
}

// A picture whose every pixel tells where it is: (x, y, x + y, 255 - x).
inline Bytes patternPixels(int width, int height, int components)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char values[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                                             static_cast<unsigned char>(x + y), static_cast<unsigned char>(255 - x)};
            pixels.insert(pixels.end(), values, values + components);
        }
    return pixels;
}

} // namespace rendertest
