// A generated level built from placeholder pictures and drawn view by view in
// a real window; each cell's fields are checked against what its map
// character asks for, and the whole level is kept as one screenshot.
#include "level/LevelBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelRaster.h"
#include "render/ImageHandler.h"
#include "LevelBuilderTestSupport.h"
#include "LevelGeneratorTestSupport.h"
#include "LevelWindowFixture.h"
#include "support/Screenshot.h"

namespace {

using Pixel = testsupport::ScreenReader::Pixel;
using leveltest::LevelWindowTest;

// These are compared for exact equality with pixels read back from the window, so a change in the
// placeholder pictures' colours must be repeated here.
const Pixel black{0, 0, 0};
const Pixel brick{178, 51, 38};
const Pixel grass{64, 153, 51};
const Pixel gold{230, 191, 51};
const Pixel triangle{250, 140, 20};

bool isBrickOrLedge(char c)
{
    return c == '+' || c == '-';
}

// Characters that get no tile of their own.
bool isBare(char c)
{
    // The string lists the characters that do have a tile, and everything else counts as bare. A
    // character missing from it would have its cells expected to be black.
    return std::string("+-~|\\_/EMTgGQws!v'h").find(c) == std::string::npos;
}

TEST_F(LevelWindowTest, AGeneratedLevelIsDrawnAsItsMapSays)
{
    ASSERT_NE(zel::ImageHandler::getInstance()->loadBitmap(zel::String(leveltest::builderAtlas()), 1, 0, 1.0f), nullptr);
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    leveltest::BuilderTiles tiles(&raster, 0);

    constexpr int cellsX = 40;
    // One map cell covers 2 x 2 fields, so 40 x 11 cells become 80 x 22 fields, or 3840 x 1056
    // pixels at 48 pixels per field.
    constexpr int cellsY = 11;
    // A level with chains, rope bridges, ledges, lightning and spikes.
    leveltest::TestGenerator generator(33);
    generator.setLevel(2, 1, 3);
    generator.generate(cellsX, cellsY);
    zel::LevelBuilder builder(0, 1);
    ASSERT_TRUE(builder.buildFromGenerator(generator));

    // The window shows 10 x 7 whole fields; four bands of views cover the
    // 22 field rows, the last band overlapping the one before.
    constexpr int field = 48;
    constexpr int fieldsX = 2 * cellsX;
    constexpr int fieldsY = 2 * cellsY;
    const int levelWidth = fieldsX * field;
    // Row-major pixels of the whole level. A place that no view covers would stay black and could
    // pass for an empty cell, so the bands below must reach every row.
    std::vector<Pixel> level(static_cast<std::size_t>(levelWidth) * fieldsY * field, black);
    // The bands start at rows 0, 7, 14 and 15. Three bands of seven rows reach only row 20, and
    // the fourth adds row 21 while redrawing rows 15 to 20.
    for (const int top : {0, 7, 14, fieldsY - 7}) {
        for (int left = 0; left < fieldsX; left += 10) {
            // The view is set by its centre, so half the screen is added to put the window's upper
            // left corner on field (left, top).
            raster.setViewCenter(static_cast<float>(screenWidth / 2 + left * field),
                                 static_cast<float>(screenHeight / 2 + top * field));
            drawFrame(raster);
            const testsupport::ScreenReader screen(screenWidth, screenHeight);
            for (int y = 0; y < 7 * field; ++y)
                for (int x = 0; x < 10 * field; ++x)
                    level[static_cast<std::size_t>(top * field + y) * levelWidth + left * field + x] =
                        screen.at(x, y);
        }
    }

    // Kept at half size.
    std::vector<std::uint8_t> half;
    // Taking every second pixel in both directions gives 1920 x 528, with 5760 bytes per row as
    // the stride passed to the PNG writer.
    for (int y = 0; y < fieldsY * field; y += 2)
        for (int x = 0; x < levelWidth; x += 2) {
            const Pixel p = level[static_cast<std::size_t>(y) * levelWidth + x];
            half.insert(half.end(), {static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                                     static_cast<std::uint8_t>(p.b)});
        }
    EXPECT_NE(stbi_write_png(testsupport::screenshotPath("level/builder-level").c_str(), levelWidth / 2, fieldsY * field / 2, 3,
                             half.data(), levelWidth / 2 * 3),
              0);

    // Reads the middle pixel of one of a cell's four fields, away from the field's edges. For cx 3
    // and dx 1 that is field 7, pixel column 7 * 48 + 24 = 360.
    const auto at = [&](int cx, int cy, int dx, int dy) {
        return level[static_cast<std::size_t>((2 * cy + dy) * field + field / 2) * levelWidth +
                     static_cast<std::size_t>((2 * cx + dx) * field + field / 2)];
    };
    std::map<std::string, int> checked;
    for (int cy = 0; cy < cellsY; ++cy) {
        for (int cx = 0; cx < cellsX; ++cx) {
            const char c = builder.cellAt(cx, cy);
            const char north = builder.cellAt(cx, cy - 1);
            std::string kind;
            std::array<Pixel, 4> expected{};
            // True only if the cell and its eight neighbours are all bricks. On the border this
            // asks cellAt for cells just outside the map, such as column -1 or row 11.
            bool surrounded = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    surrounded = surrounded && builder.cellAt(cx + dx, cy + dy) == '+';
            // The order of the branches matters: a surrounded brick has to be caught before the
            // open-sky case. The four expected pixels run upper left, upper right, lower left,
            // lower right.
            if (isBare(c)) {
                kind = "no tile";
                expected = {{black, black, black, black}};
            } else if (surrounded) {
                kind = "brick among bricks";
                expected = {{brick, brick, brick, brick}};
            } else if (c == '-') {
                kind = "ledge";
                expected = {{black, black, grass, grass}};
            } else if (c == '~') {
                kind = "lightning";
                expected = {{black, black, gold, gold}};
            } else if (c == '|' && north != '+') {
                kind = "spikes";
                expected = {{triangle, black, black, black}};
            } else if (c == '+' && !isBrickOrLedge(north) && north != '!') {
                // Only the upper two fields are compared here, so this case does its own check and
                // count and skips the four-field comparison below.
                kind = "brick under the open sky";
                const std::vector<Pixel> top = {at(cx, cy, 0, 0), at(cx, cy, 1, 0)};
                EXPECT_EQ(top, (std::vector<Pixel>{grass, grass})) << kind << " at cell " << cx << "," << cy;
                ++checked[kind];
                continue;
            } else {
                // Other cells, such as a '|' under a brick, are neither checked nor counted.
                continue;
            }
            const std::array<Pixel, 4> seen = {
                {at(cx, cy, 0, 0), at(cx, cy, 1, 0), at(cx, cy, 0, 1), at(cx, cy, 1, 1)}};
            EXPECT_EQ(seen, expected) << kind << " '" << c << "' at cell " << cx << "," << cy;
            ++checked[kind];
        }
    }
    // A kind that did not occur reads as 0 from the map and fails, so a changed generator or seed
    // cannot leave one of the branches above untested.
    for (const char* kind :
         {"no tile", "brick among bricks", "ledge", "lightning", "spikes", "brick under the open sky"})
        EXPECT_GT(checked[kind], 0) << "the level holds no cell of the kind " << kind;
    raster.clear();
}

} // namespace
