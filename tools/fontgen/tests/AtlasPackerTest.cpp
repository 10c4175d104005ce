/*
 * Tests packAtlas from three sides: the exact page size and count for small chosen inputs, the
 * refusal of input that cannot be packed, and the spread of a larger mix over several pages.
 * expectSoundLayout serves the first and the last. It checks only that the placements are legal
 * and not where each rectangle went, so a different placement strategy can still pass as long as
 * the expected page sizes hold.
 */
#include "AtlasPacker.h"

#include <gtest/gtest.h>

using namespace fontgen;

namespace {

// Every rectangle lies inside its page with `spacing` free pixels to the edges, and no
// two on a page come closer than `spacing`.
void expectSoundLayout(const std::vector<PackSize>& sizes, int spacing, const PackResult& r) {
    // Placement i belongs to size i, and the loops below index both by the same number. A failed
    // ASSERT leaves this helper only; the calling test carries on.
    ASSERT_EQ(r.placements.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackSize& s = sizes[i];
        const PackPlacement& p = r.placements[i];
        // A rectangle with an empty side covers no pixels, so its placement is not checked.
        if (s.width == 0 || s.height == 0)
            continue;
        EXPECT_GE(p.page, 0);
        EXPECT_LT(p.page, r.pageCount);
        EXPECT_GE(p.x, spacing) << i;
        EXPECT_GE(p.y, spacing) << i;
        // The far edge needs its spacing too: 14 wide at x 1 with spacing 1 ends at 1 + 14 + 1 =
        // 16, which just fits a page of 16.
        EXPECT_LE(p.x + s.width + spacing, r.pageWidth) << i;
        EXPECT_LE(p.y + s.height + spacing, r.pageHeight) << i;
        // Starting after i compares each pair once, which is enough because the test for distance
        // is symmetric.
        for (size_t j = i + 1; j < sizes.size(); ++j) {
            const PackSize& t = sizes[j];
            const PackPlacement& q = r.placements[j];
            if (t.width == 0 || t.height == 0 || q.page != p.page)
                continue;
            // Being apart along one axis is enough, and neighbours share a single gap: with
            // spacing 1, a width of 10 at x 1 allows the next rectangle at x 12.
            bool apart = p.x + s.width + spacing <= q.x || q.x + t.width + spacing <= p.x ||
                         p.y + s.height + spacing <= q.y || q.y + t.height + spacing <= p.y;
            EXPECT_TRUE(apart) << "rectangles " << i << " and " << j << " overlap";
        }
    }
}

// The cases fill this by position, so the order of the fields matters. The last three are the
// expected result, the ones before them the input.
struct PackCase {
    const char* name;
    std::vector<PackSize> sizes;
    int spacing;
    int maxPage;
    int pageWidth, pageHeight, pageCount;
};

class AtlasPackerTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(AtlasPackerTest, ChoosesTheSmallestPowerOfTwoPagesThatHoldEverything) {
    const PackCase& c = GetParam();
    PackResult r = packAtlas(c.sizes, c.spacing, c.maxPage);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.pageWidth, c.pageWidth);
    EXPECT_EQ(r.pageHeight, c.pageHeight);
    EXPECT_EQ(r.pageCount, c.pageCount);
    expectSoundLayout(c.sizes, c.spacing, r);
}

std::vector<PackSize> many(int count, int w, int h) { return std::vector<PackSize>(static_cast<size_t>(count), {w, h}); }

// A fixed formula gives varied sizes that are the same on every run: widths from 1 to 23 and
// heights from 1 to 31. The two entries without area check that empty glyphs among real ones do no
// harm.
std::vector<PackSize> mixed() {
    std::vector<PackSize> out;
    for (int i = 0; i < 200; ++i)
        out.push_back({1 + (i * 7) % 23, 1 + (i * 11) % 31});
    out.push_back({0, 0});
    out.push_back({0, 12});
    return out;
}

// A side needs its length plus spacing at both ends. 14 + 2 = 16 fits the smallest page, while 15
// + 2 = 17 doubles the width but not the height. In RowsWrap three widths need 1 + 3 x 11 = 34,
// more than 32, so two go in a row, and three rows need 1 + 3 x 6 = 19, more than 16. In
// EachOnItsOwnPage two side by side would need 2 + 40 + 2 + 40 + 2 = 86 of 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtlasPackerTest,
    ::testing::Values(
        PackCase{"Nothing", {}, 1, 512, 16, 16, 1},
        PackCase{"OnlyEmptyGlyphs", {{0, 0}, {5, 0}}, 1, 512, 16, 16, 1},
        PackCase{"OneFillsTheSmallestPageExactly", {{14, 14}}, 1, 512, 16, 16, 1},
        PackCase{"OnePixelTooWideDoublesTheWidth", {{15, 6}}, 1, 512, 32, 16, 1},
        PackCase{"TooTallForHalfHeightTakesASquare", {{20, 20}}, 1, 512, 32, 32, 1},
        PackCase{"NoSpacing", many(16, 4, 4), 0, 512, 16, 16, 1},
        PackCase{"RowsWrap", many(6, 10, 5), 1, 512, 32, 32, 1},
        PackCase{"ExactlyTheLargestPage", {{62, 62}}, 1, 64, 64, 64, 1},
        PackCase{"EachOnItsOwnPage", many(3, 40, 40), 2, 64, 64, 64, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtlasPackerErrorTest, RefusesWhatCannotBePacked) {
    struct Case {
        const char* name;
        std::vector<PackSize> sizes;
        int spacing;
        int maxPage;
        const char* error;
    };
    // Each error text is only a part of the message that must appear. Rectangles are numbered from
    // 0, so the second one is named as 1; its 63 pixels need 65 with the spacing, one more than
    // the page has.
    const Case cases[] = {
        {"wider than a page with its spacing", {{4, 4}, {63, 10}}, 1, 64, "rectangle 1 (63 x 10)"},
        {"taller than a page", {{10, 65}}, 0, 64, "rectangle 0 (10 x 65)"},
        {"page size not a power of two", {{1, 1}}, 1, 100, "page size 100"},
        {"page size zero", {{1, 1}}, 1, 0, "page size 0"},
        {"negative spacing", {{1, 1}}, -1, 64, "spacing"},
        {"negative size", {{-3, 1}}, 1, 64, "rectangle 0"},
    };
    for (const Case& c : cases) {
        PackResult r = packAtlas(c.sizes, c.spacing, c.maxPage);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(AtlasPackerSpillTest, FillsFullSizePagesWhenOneIsNotEnough) {
    const std::vector<PackSize> sizes = mixed();
    long area = 0;
    for (const PackSize& s : sizes)
        area += static_cast<long>(s.width) * s.height;
    for (int maxPage : {64, 128, 512}) {
        PackResult r = packAtlas(sizes, 1, maxPage);
        ASSERT_TRUE(r.ok) << r.error;
        expectSoundLayout(sizes, 1, r);
        // A lower bound that holds for any correct packing: the pages cannot have fewer pixels
        // than the rectangles cover.
        EXPECT_GE(static_cast<long>(r.pageCount) * r.pageWidth * r.pageHeight, area);
        EXPECT_LE(r.pageWidth, maxPage);
        // Smaller pages are acceptable only when one page holds everything; once the input spills
        // over, each page must have the full size.
        if (r.pageCount > 1) {
            EXPECT_EQ(r.pageWidth, maxPage);
            EXPECT_EQ(r.pageHeight, maxPage);
        }
        // Marks the pages that received a rectangle with pixels, to catch a page count that
        // includes an empty page.
        std::vector<bool> used(static_cast<size_t>(r.pageCount), false);
        for (size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i].width > 0 && sizes[i].height > 0)
                used[static_cast<size_t>(r.placements[i].page)] = true;
        for (int p = 0; p < r.pageCount; ++p)
            EXPECT_TRUE(used[static_cast<size_t>(p)]) << "page " << p << " of " << r.pageCount << " is empty";
    }
    // Makes sure the spill really happens: the rectangles cover far more than the 4,096 pixels of
    // a 64 x 64 page. Without this, the checks for several pages might never run.
    EXPECT_GT(packAtlas(sizes, 1, 64).pageCount, 1);
}

}  // namespace
