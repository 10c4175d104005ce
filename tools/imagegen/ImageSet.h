#pragma once

#include <vector>

#include "InkPen.h"
#include "Sheet.h"

namespace imagegen {

// The career menus' images, as tools/imagegen/README.md lists them.
class ImageSet {
public:
    enum class Look { Active, Over, Down, Inactive };

    static std::vector<Sheet> build();

    static Sheet paper(const char* fileName, int frames);
    static Sheet buttons();
    static Sheet ornaments();

    // A rule with a central diamond and curled flourishes, centred on (cx, cy);
    // `scale` 1 is about 14 pixels high.
    static void headerRule(InkPen& pen, float cx, float cy, float halfLength, float scale);
    // Printed double-ruled frame whose outer edge is the rectangle given.
    static void frame(InkPen& pen, float left, float top, float right, float bottom);
    static void button(Picture& picture, int x, int y, int width, int height, Look look, std::uint32_t seed);
    static void divider(InkPen& pen, float x, float y);
    static void stamp(Picture& picture, float cx, float cy, std::uint32_t seed);
};

} // namespace imagegen
