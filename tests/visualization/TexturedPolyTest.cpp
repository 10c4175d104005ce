/*
 * Checks how a textured polygon turns an outline into triangle corners and gives those corners
 * texture coordinates. The constructor does the work: it cuts the outline, looks up the texture
 * pair of the outline point under a corner, and falls back to the corner's position where there is
 * none, so log capture has to start before the polygon is built. The remaining tests cover the
 * image: its alpha, a name that is not found, and who deletes it after a copy.
 */
#include "visualization/TexturedPoly.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/DrawTestSupport.h"
#include "render/Image.h"
#include "render/ReaderTestSupport.h"
#include "support/LogCapture.h"
#include "visualization/VisualizationTestSupport.h"

namespace {

using Floats = std::vector<float>;
using Point = std::pair<float, float>;

const Floats square = {0, 0, 4, 0, 4, 4, 0, 4};
// Four different pairs, none of them (0, 0), so a corner given the wrong pair cannot pass by
// chance.
const Floats squareTexture = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};

// Every pair of a list as points.
std::vector<Point> points(const Floats& list)
{
    std::vector<Point> out;
    // Comparing i + 1 with the size drops a last value without a partner and also copes with an
    // empty list: five values give two points.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        out.emplace_back(list[i], list[i + 1]);
    return out;
}

class TexturedPolyTest : public testing::Test {
protected:
    vistest::CleanRegistry registry;
    vistest::Sheet sheet;
};

TEST_F(TexturedPolyTest, TheOutlineIsCutIntoTrianglesOfItsOwnCorners)
{
    zel::TexturedPoly poly(zel::String("sheet_tile"), square, 2);
    const std::vector<Point> corners = points(poly.getVertices());
    // Four outline points make two triangles, and these are stored as three separate corners
    // apiece.
    ASSERT_EQ(corners.size(), 6u);
    const std::vector<Point> outline = points(square);
    // Which diagonal is cut and in what order the corners come is left open; only membership in
    // the outline is required.
    for (const Point& corner : corners)
        EXPECT_NE(std::find(outline.begin(), outline.end(), corner), outline.end())
            << corner.first << ", " << corner.second;
    // Without texture coordinates the texture is laid out in object units.
    EXPECT_EQ(poly.getTexCoords(), poly.getVertices());
    EXPECT_EQ(poly.getImage()->getFrame(), 2);
    EXPECT_TRUE(poly.hasAlpha());
    EXPECT_TRUE(poly.isTextured());

    // A value without its pair is left out.
    Floats odd = square;
    // Nine values now: the four pairs of the square and a lone 9, which must not become a corner.
    odd.push_back(9);
    EXPECT_EQ(zel::TexturedPoly(zel::String("sheet_tile"), odd, 0).getVertices(), poly.getVertices());
}

TEST_F(TexturedPolyTest, EachCornerTakesTheTexturePairOfItsOutlinePoint)
{
    // Keyed by position because cutting reorders the corners and repeats two of them, so list
    // indices no longer match the outline. A corner that is not in the outline would look up (0,
    // 0) and fail.
    std::map<Point, Point> expected;
    for (std::size_t j = 0; j < 4; ++j)
        expected[{square[2 * j], square[2 * j + 1]}] = {squareTexture[2 * j], squareTexture[2 * j + 1]};

    testing::internal::CaptureStderr();
    zel::TexturedPoly poly(zel::String("sheet_tile"), square, squareTexture, 0);
    EXPECT_TRUE(testsupport::taggedLogLines(testing::internal::GetCapturedStderr(), "TexturedPoly").empty());
    const std::vector<Point> corners = points(poly.getVertices());
    const std::vector<Point> texture = points(poly.getTexCoords());
    ASSERT_EQ(texture.size(), corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ(texture[i], expected[corners[i]]) << i;
}

TEST_F(TexturedPolyTest, ACornerWithoutATexturePairIsLoggedAndTexturedAtItsPosition)
{
    // Pairs for the first two outline points only.
    const Floats texture = {0.1f, 0.2f, 0.3f, 0.4f};
    testing::internal::CaptureStderr();
    zel::TexturedPoly poly(zel::String("sheet_tile"), square, texture, 0);
    const std::vector<std::string> said =
        testsupport::taggedLogLines(testing::internal::GetCapturedStderr(), "TexturedPoly");
    const std::vector<Point> corners = points(poly.getVertices());
    const std::vector<Point> coords = points(poly.getTexCoords());
    ASSERT_EQ(coords.size(), corners.size());
    // The square's points (4, 4) and (0, 4) have no pair. One of them lies on the diagonal
    // whichever way the square is cut, and so occurs twice.
    std::size_t unmatched = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (corners[i] == Point{0, 0}) {
            EXPECT_EQ(coords[i], (Point{0.1f, 0.2f}));
        } else if (corners[i] == Point{4, 0}) {
            EXPECT_EQ(coords[i], (Point{0.3f, 0.4f}));
        } else {
            EXPECT_EQ(coords[i], corners[i]);
            ++unmatched;
        }
    }
    ASSERT_GT(unmatched, 0u);
    // The warning comes once per triangle corner, not per outline point, so a repeated corner is
    // logged again.
    EXPECT_EQ(said, std::vector<std::string>(unmatched, " w [TexturedPoly] Incorrect texCoords"));
}

TEST_F(TexturedPolyTest, AnOutlineThatCannotBeCutLeavesThePolygonEmptyAndSaysNothing)
{
    testing::internal::CaptureStderr();
    zel::TexturedPoly line(zel::String("sheet_tile"), {0, 0, 4, 4}, 0);
    // Two points span no triangle. With no corners there is nothing to match, hence no warning
    // even though pairs were given.
    zel::TexturedPoly textured(zel::String("sheet_tile"), {0, 0, 4, 4}, {0, 0, 1, 1}, 0);
    EXPECT_TRUE(testsupport::taggedLogLines(testing::internal::GetCapturedStderr(), "TexturedPoly").empty());
    EXPECT_TRUE(line.getVertices().empty());
    EXPECT_TRUE(line.getTexCoords().empty());
    EXPECT_TRUE(textured.getVertices().empty());
    EXPECT_TRUE(textured.getTexCoords().empty());
}

TEST_F(TexturedPolyTest, AnUnknownImageGivesNoBitmapNoAlphaAndNoTexture)
{
    drawtest::Fakes fakes;
    testing::internal::CaptureStderr();
    zel::TexturedPoly poly(zel::String("no_such_image"), square, 0);
    // Ends the capture; what was logged about the missing image is dropped here.
    testing::internal::GetCapturedStderr();
    ASSERT_NE(poly.getImage(), nullptr);
    EXPECT_FALSE(poly.getImage()->hasBitmap());
    EXPECT_FALSE(poly.hasAlpha());
    EXPECT_EQ(poly.getTextureName(), 0u);
    // Cutting does not depend on the image: six corners of two values are still there.
    EXPECT_EQ(poly.getVertices().size(), 12u);

    vistest::Sheet opaque(24, "opaque");
    EXPECT_FALSE(zel::TexturedPoly(zel::String("opaque_tile"), square, 0).hasAlpha());
}

TEST_F(TexturedPolyTest, ACopySharesTheImageAndOnlyTheOriginalDeletesIt)
{
    auto original = std::make_unique<zel::TexturedPoly>(zel::String("sheet_tile"), square, 1);
    {
        zel::TexturedPoly copy(*original);
        EXPECT_EQ(copy.getImage(), original->getImage());
        EXPECT_EQ(copy.getVertices(), original->getVertices());
    }
    // The copy has been destroyed by now. Had it deleted the shared image, this would read freed
    // memory, and the reset below would delete the image a second time.
    EXPECT_EQ(original->getImage()->getFrameCount(), 3);
    original.reset();
}

TEST_F(TexturedPolyTest, ClearEmptiesTheVerticesOnly)
{
    zel::TexturedPoly poly(zel::String("sheet_tile"), square, squareTexture, 0);
    const Floats texCoords = poly.getTexCoords();
    poly.clear();
    EXPECT_TRUE(poly.getVertices().empty());
    EXPECT_EQ(poly.getTexCoords(), texCoords);
}

} // namespace
