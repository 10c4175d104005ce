/*
 * Builds a textureless, single-colour Image whose flags follow from its ARGB value.
 */
#include "render/Rect.h"

namespace zel {

Rect::Rect(int x, int y, int width, int height, std::uint32_t argb) : Image(nullptr, 0, 0, width, height)
{
    setColorARGB(argb, 0);
    withoutTexture = true;
    // The top byte is alpha: 0x80FF0000 is blended, 0xFFFF0000 is not.
    if ((argb >> 24) != 0xFFu)
        addFlags(FLAG_BLEND);
    addFlags(FLAG_COLORS);
    setPosition(static_cast<float>(x), static_cast<float>(y));
}

Rect::~Rect() = default;

} // namespace zel
