#pragma once

#include <cstdint>
#include <vector>

namespace imagegen {

struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// A picture being drawn: straight (not premultiplied) RGBA in floats, row 0 at
// the top. Converted to 8-bit bytes only once, when it is written.
class Picture {
public:
    Picture(int width, int height, Colour colour, float alpha);

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    Colour colourAt(int x, int y) const;
    float alphaAt(int x, int y) const;
    void set(int x, int y, Colour colour, float alpha);
    // Source-over of one colour with the given opacity; outside the picture
    // nothing happens.
    void blend(int x, int y, Colour colour, float opacity);
    // Copies the other picture with its top-left corner at (x, y).
    void paste(const Picture& other, int x, int y);

    // Rows top first, 3 or 4 bytes per pixel, each channel rounded to the
    // nearest of 0..255.
    std::vector<std::uint8_t> toBytes(int channels) const;

private:
    std::size_t index(int x, int y) const;

    int width;
    int height;
    std::vector<float> data;
};

} // namespace imagegen
