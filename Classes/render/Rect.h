#pragma once

#include <cstdint>

#include "render/Image.h"

namespace zel {

// A rectangle filled with one colour: an image without bitmap, drawn as a
// coloured quad. Blended only when the colour is not opaque.
class Rect : public Image {
public:
    Rect(int x, int y, int width, int height, std::uint32_t argb);
    ~Rect() override;
};

} // namespace zel
