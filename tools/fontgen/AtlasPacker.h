#pragma once

#include <string>
#include <vector>

namespace fontgen {

struct PackSize {
    int width = 0;
    int height = 0;
};

struct PackPlacement {
    int page = 0;
    int x = 0;
    int y = 0;
};

struct PackResult {
    bool ok = false;
    std::string error;
    int pageWidth = 0;
    int pageHeight = 0;
    int pageCount = 0;
    std::vector<PackPlacement> placements;  // parallel to the packed sizes
};

// Shelf packing into power-of-two pages: the smallest single page up to maxPageSize
// square (at most 4096) that holds everything, else as many maxPageSize pages as
// needed. `spacing` transparent pixels separate the rectangles from each other and from
// the page edges, so linear filtering never pulls in a neighbour or the opposite edge
// of a repeating texture. Empty rectangles take no room and sit at 0,0 of page 0.
PackResult packAtlas(const std::vector<PackSize>& sizes, int spacing, int maxPageSize);

}  // namespace fontgen
