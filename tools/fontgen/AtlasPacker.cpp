#include "AtlasPacker.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace fontgen {

namespace {

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Places the rectangles in `order` onto pages of the given size. With allowMorePages
// false the first rectangle that does not fit the single page fails the attempt.
bool shelfPack(const std::vector<PackSize>& sizes, const std::vector<size_t>& order, int spacing,
               int pageWidth, int pageHeight, bool allowMorePages, PackResult& result) {
    result.placements.assign(sizes.size(), PackPlacement{});
    int page = 0;
    int penX = spacing;
    int shelfY = spacing;
    int shelfHeight = 0;
    bool pageUsed = false;
    for (size_t index : order) {
        const PackSize& s = sizes[index];
        if (s.width == 0 || s.height == 0)
            continue;
        if (s.width + 2 * spacing > pageWidth || s.height + 2 * spacing > pageHeight)
            return false;
        if (penX + s.width + spacing > pageWidth) {
            shelfY += shelfHeight + spacing;
            penX = spacing;
            shelfHeight = 0;
        }
        if (shelfY + s.height + spacing > pageHeight) {
            if (!allowMorePages || !pageUsed)
                return false;
            ++page;
            penX = spacing;
            shelfY = spacing;
            shelfHeight = 0;
        }
        result.placements[index] = PackPlacement{page, penX, shelfY};
        pageUsed = true;
        penX += s.width + spacing;
        shelfHeight = std::max(shelfHeight, s.height);
    }
    result.pageWidth = pageWidth;
    result.pageHeight = pageHeight;
    result.pageCount = page + 1;
    return true;
}

}  // namespace

PackResult packAtlas(const std::vector<PackSize>& sizes, int spacing, int maxPageSize) {
    PackResult result;
    // The common block stores the page size in 16 bits; beyond 4096 no texture is portable.
    if (!isPowerOfTwo(maxPageSize) || maxPageSize > 4096) {
        result.error = "page size " + std::to_string(maxPageSize) + " is not a power of two up to 4096";
        return result;
    }
    if (spacing < 0) {
        result.error = "spacing must not be negative";
        return result;
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackSize& s = sizes[i];
        if (s.width < 0 || s.height < 0 || s.width + 2 * spacing > maxPageSize ||
            s.height + 2 * spacing > maxPageSize) {
            result.error = "rectangle " + std::to_string(i) + " (" + std::to_string(s.width) + " x " +
                           std::to_string(s.height) + ") does not fit a page of " +
                           std::to_string(maxPageSize) + " pixels";
            return result;
        }
    }

    // Tallest first keeps the shelves full; the index breaks ties so the layout is the
    // same on every run.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].height != sizes[b].height)
            return sizes[a].height > sizes[b].height;
        return sizes[a].width > sizes[b].width;
    });

    // Candidates by growing area: w x w/2, then w x w.
    std::vector<std::pair<int, int>> candidates;
    for (int w = 16; w <= maxPageSize; w *= 2) {
        if (w / 2 >= 16)
            candidates.emplace_back(w, w / 2);
        candidates.emplace_back(w, w);
    }
    if (candidates.empty())
        candidates.emplace_back(maxPageSize, maxPageSize);
    for (const auto& c : candidates) {
        if (shelfPack(sizes, order, spacing, c.first, c.second, false, result)) {
            result.ok = true;
            return result;
        }
    }
    shelfPack(sizes, order, spacing, maxPageSize, maxPageSize, true, result);
    result.ok = true;
    return result;
}

}  // namespace fontgen
