/*
 * Keeps the pixels in one float array, four values each, and does the drawing and the final
 * conversion on it. Writing through set, blend and paste drops whatever falls outside, but
 * colourAt and alphaAt do not check, so their callers must pass coordinates inside the picture.
 * Values are stored unclamped and are limited to the byte range only by toBytes.
 */
#include "Picture.h"

namespace imagegen {

namespace {

// The negated test also sends NaN to 0, because converting NaN or an out-of-range float to an
// integer is undefined. Adding a half rounds: 0.5 becomes 128.
std::uint8_t toByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

} // namespace

// A negative size becomes 0 and gives an empty picture. The array size reads the members through
// "this", since the bare names are the unclamped parameters; this relies on data being declared
// after both.
Picture::Picture(int width, int height, Colour colour, float alpha)
    : width(width > 0 ? width : 0), height(height > 0 ? height : 0),
      data(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height) * 4)
{
    for (std::size_t i = 0; i < data.size(); i += 4) {
        data[i] = colour.r;
        data[i + 1] = colour.g;
        data[i + 2] = colour.b;
        data[i + 3] = alpha;
    }
}

// Widened before multiplying, so large pictures do not overflow int. With width 64, pixel (3, 2)
// starts at (128 + 3) * 4 = 524.
std::size_t Picture::index(int x, int y) const
{
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

Colour Picture::colourAt(int x, int y) const
{
    const std::size_t i = index(x, y);
    return {data[i], data[i + 1], data[i + 2]};
}

float Picture::alphaAt(int x, int y) const
{
    return data[index(x, y) + 3];
}

void Picture::set(int x, int y, Colour colour, float alpha)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const std::size_t i = index(x, y);
    data[i] = colour.r;
    data[i + 1] = colour.g;
    data[i + 2] = colour.b;
    data[i + 3] = alpha;
}

void Picture::blend(int x, int y, Colour colour, float opacity)
{
    if (x < 0 || y < 0 || x >= width || y >= height || !(opacity > 0.0f))
        return;
    if (opacity > 1.0f)
        opacity = 1.0f;
    const std::size_t i = index(x, y);
    // What is left of the old pixel's alpha under the new ink. Old alpha 0.5 with opacity 0.5
    // leaves 0.25, so the result has alpha 0.75 and a colour two thirds ink, one third old. The
    // divisor is positive because opacity is.
    const float below = data[i + 3] * (1.0f - opacity);
    const float out = opacity + below;
    // A clear pixel takes the ink colour whole, so a texture filtered at the
    // edge of a mark does not bleed a dark or stray colour into it.
    if (below <= 0.0f) {
        data[i] = colour.r;
        data[i + 1] = colour.g;
        data[i + 2] = colour.b;
    } else {
        data[i] = (colour.r * opacity + data[i] * below) / out;
        data[i + 1] = (colour.g * opacity + data[i + 1] * below) / out;
        data[i + 2] = (colour.b * opacity + data[i + 2] * below) / out;
    }
    data[i + 3] = out;
}

// Replaces pixels, alpha included, rather than blending, so clear parts of the other picture erase
// what was there.
void Picture::paste(const Picture& other, int x, int y)
{
    for (int row = 0; row < other.height; ++row)
        for (int column = 0; column < other.width; ++column)
            set(x + column, y + row, other.colourAt(column, row), other.alphaAt(column, row));
}

std::vector<std::uint8_t> Picture::toBytes(int channels) const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                  static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < data.size(); i += 4) {
        bytes.push_back(toByte(data[i]));
        bytes.push_back(toByte(data[i + 1]));
        bytes.push_back(toByte(data[i + 2]));
        // With 3 channels the alpha is dropped and the colour is written as it stands, not mixed
        // with a background.
        if (channels == 4)
            bytes.push_back(toByte(data[i + 3]));
    }
    return bytes;
}

} // namespace imagegen
