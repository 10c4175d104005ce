/*
 * Checks how a border places, stretches, colours and draws its nine pieces. Each test registers
 * the pieces as frames of one picture through an index file, builds a border from the layout that
 * names them, and then reads the pieces back or looks at the recorded draws. The image registry is
 * a single shared instance, so it is emptied around each test and between the cases of a table.
 */
#include "scene/Border.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/BorderLayout.h"
#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using drawtest::recording;

// Nine images on one 64 x 64 picture; piece k is named "p<k>" and its size
// is given per test.
class BorderTest : public testing::Test {
protected:
    // Piece names repeat from test to test, so frames left in the registry by another test could
    // be mistaken for this one's.
    void SetUp() override { zel::ImageHandler::getInstance()->unloadAll(); }
    void TearDown() override { zel::ImageHandler::getInstance()->unloadAll(); }

    // Writes the picture and its index side by side, loads them, and names the layout's pieces p0
    // to p8. It needs at least nine sizes, since the layout is given nine names in any case. A 16
    // x 16 piece is written with dims of 18 x 18.
    void registerPieces(const std::vector<std::pair<int, int>>& sizes)
    {
        // A frame shows its rectangle less a pixel of margin on every side.
        std::string index;
        for (std::size_t k = 0; k < sizes.size(); ++k)
            index += "image=p" + std::to_string(k) + "\ndims=0 0 " + std::to_string(sizes[k].first + 2) + " " +
                     std::to_string(sizes[k].second + 2) + "\n";
        const std::string path = folder / "border.png";
        testsupport::writeFile(path, rendertest::pngFile(64, 64, 4, rendertest::patternPixels(64, 64, 4)));
        testsupport::writeFile(folder / "border.idx", rendertest::Bytes(index.begin(), index.end()));
        zel::Bitmap* bitmap = zel::ImageHandler::getInstance()->loadBitmap(zel::String(path), 1, 0, 1.0f);
        // Enters the loaded bitmap with the fakes under texture name 5, as the draw tests need a
        // ready texture.
        drawtest::fakeBitmaps[bitmap] = {5, 5, {}, nullptr};
        for (int k = 0; k < 9; ++k)
            layout.names[k] = "p" + std::to_string(k);
    }

    struct Placed {
        float x, y, scaleX, scaleY;
        // Exact comparison works because the expected numbers are whole or multiples of 1/16,
        // which a float holds without rounding.
        bool operator==(const Placed& o) const
        {
            return x == o.x && y == o.y && scaleX == o.scaleX && scaleY == o.scaleY;
        }
    };
    // Dereferences the image of each piece, so call it only for a border whose nine images were
    // all found.
    static std::vector<Placed> placed(const zel::Border& border)
    {
        std::vector<Placed> pieces;
        for (int k = 0; k < 9; ++k) {
            const zel::Border::Piece& p = border.getPiece(k);
            pieces.push_back({p.x, p.y, p.scaleX, p.scaleY});
            // The image stands where the piece says.
            EXPECT_EQ(p.image->getX(), p.x) << k;
            EXPECT_EQ(p.image->getY(), p.y) << k;
            EXPECT_EQ(p.image->getScaleX(), p.scaleX) << k;
        }
        return pieces;
    }

    // Declared first, so the fakes are built before the other members and destroyed after them.
    drawtest::Fakes fakes;
    testsupport::ScratchFolder folder;
    zel::BorderLayout layout;
};

TEST_F(BorderTest, CornersKeepTheirSizeAndEdgesStretch)
{
    struct Case {
        const char* title;
        std::vector<std::pair<int, int>> sizes;
        int x, y, width, height;
        std::vector<float> columns; // x of the left, middle and right column
        std::vector<float> rows;
        float stretchX, stretchY;
    };
    const std::vector<std::pair<int, int>> sixteen(9, {16, 16});
    std::vector<std::pair<int, int>> narrowLeft = sixteen;
    narrowLeft[3] = {7, 16};
    // The far column starts at x + width - right piece, and the middle is stretched over what is
    // left between. For the first case that is 100 + 200 - 16 = 284 and (200 - 32) / 16 = 10.5.
    // With a left piece of 7 it is (100 - 7 - 16) / 16 = 77 / 16. In a width of 20 the corners
    // overlap, and (20 - 32) / 16 = -0.75 mirrors the middle.
    const Case cases[] = {
        {"nine of 16 x 16", sixteen, 100, 50, 200, 120, {100, 116, 284}, {50, 66, 154}, 10.5f, 5.5f},
        {"the middle row's left piece sets the columns", narrowLeft, 10, 0, 100, 40, {10, 17, 94}, {0, 16, 24},
         77.0f / 16.0f, 0.5f},
        {"a frame smaller than its corners is not clamped", sixteen, 0, 0, 20, 24, {0, 16, 4}, {0, 16, 8}, -0.75f,
         -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        registerPieces(c.sizes);
        zel::Border border(&layout, c.x, c.y, c.width, c.height);
        std::vector<Placed> expected;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                expected.push_back({c.columns[static_cast<std::size_t>(column)], c.rows[static_cast<std::size_t>(row)],
                                    column == 1 ? c.stretchX : 1.0f, row == 1 ? c.stretchY : 1.0f});
        const std::vector<Placed> got = placed(border);
        for (int k = 0; k < 9; ++k)
            EXPECT_TRUE(got[static_cast<std::size_t>(k)] == expected[static_cast<std::size_t>(k)])
                << k << ": " << got[static_cast<std::size_t>(k)].x << "," << got[static_cast<std::size_t>(k)].y
                << " x" << got[static_cast<std::size_t>(k)].scaleX << "," << got[static_cast<std::size_t>(k)].scaleY;
        EXPECT_EQ(border.getColor(), 0xFFFFFFFFu);
        zel::ImageHandler::getInstance()->unloadAll();
    }
}

TEST_F(BorderTest, MovingColouringAndDrawing)
{
    registerPieces(std::vector<std::pair<int, int>>(9, {16, 16}));
    zel::Border border(&layout, 100, 50, 200, 120);
    border.setPosition(110, 60);
    EXPECT_EQ(border.getX(), 110.0f);
    EXPECT_EQ(border.getY(), 60.0f);
    // The size stays 200 x 120, so the last corner moves to 110 + 200 - 16 = 294 and 60 + 120 - 16
    // = 164.
    const std::vector<Placed> moved = placed(border);
    EXPECT_TRUE(moved[0] == (Placed{110, 60, 1, 1}));
    EXPECT_TRUE(moved[8] == (Placed{294, 164, 1, 1}));

    // The float overload takes a fraction: 0.5 * 255 = 127.5 is cut to 0x7F. The integer overload
    // below keeps the low byte, so 0x1280 gives 0x80, and the other three bytes of the colour
    // stay.
    border.setAlpha(0.5f);
    EXPECT_EQ(border.getColor(), 0x7FFFFFFFu);
    border.setColor(0xFF102030u);
    border.setAlpha(0x1280);
    EXPECT_EQ(border.getColor(), 0x80102030u);
    border.render();
    // The colour reaches every image at the draw.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(border.getPiece(k).image->getColor(0), 0x80102030u) << k;
    EXPECT_EQ(recording.draws.size(), 9u);
}

TEST_F(BorderTest, MissingLayoutOrCentreDrawsWithoutFault)
{
    testing::internal::CaptureStderr();
    zel::Border empty(nullptr, 5, 6, 100, 100);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("BorderLayout does not exist\n"), std::string::npos);
    empty.render();
    empty.setPosition(7, 8);
    EXPECT_EQ(empty.getX(), 7.0f);
    EXPECT_TRUE(recording.draws.empty());
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(empty.getPiece(k).image, nullptr);

    // A centre the registry does not know has no size to stretch from.
    registerPieces(std::vector<std::pair<int, int>>(9, {16, 16}));
    // Piece 4 is the centre. The name is changed after registerPieces(), which would otherwise set
    // it back to p4.
    layout.names[4] = "unknown";
    testing::internal::CaptureStderr();
    zel::Border hollow(&layout, 0, 0, 100, 100);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("[Border] The centre image \"unknown\" has no size"), std::string::npos) << said;
    for (int k : {1, 3, 4, 5, 7})
        EXPECT_TRUE(std::isfinite(hollow.getPiece(k).scaleX) && std::isfinite(hollow.getPiece(k).scaleY)) << k;
    // With no centre width to divide by, the stretch becomes 0 rather than infinity; corners keep
    // their scale of 1.
    EXPECT_EQ(hollow.getPiece(1).scaleX, 0.0f);
    EXPECT_EQ(hollow.getPiece(0).scaleX, 1.0f);
    hollow.render();
}

} // namespace
