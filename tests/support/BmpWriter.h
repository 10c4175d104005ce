#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct Bgr {
    unsigned char blue, green, red;
};

// Writes a 24-bit BMP of the given size; colour(column, row) gives each
// pixel, row 0 at the bottom as the file stores it. Rows are padded to four
// bytes. False when the file cannot be written.
template <typename Colour>
bool writeBmp24(const std::string& path, int width, int height, Colour colour)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * height);
    std::vector<unsigned char> file(54 + pixelBytes, 0);
    auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 54 + pixelBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, pixelBytes);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Bgr pixel = colour(column, row);
            unsigned char* p = &file[static_cast<std::size_t>(54 + row * rowBytes + column * 3)];
            p[0] = pixel.blue;
            p[1] = pixel.green;
            p[2] = pixel.red;
        }
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

} // namespace testsupport
