#pragma once

#include <cstdint>

#include "Picture.h"

namespace imagegen {

// Aged writing paper: a warm cream ground with slow changes of tone, fibres
// along the sheet, fine grain, a few foxing spots and edges darkened by
// handling. Every pixel is opaque.
class Paper {
public:
    static constexpr Colour ground = {0.925f, 0.878f, 0.765f};

    static void paint(Picture& picture, std::uint32_t seed);
};

} // namespace imagegen
