/*
 * Steers the raster's view without a window and checks where it ends up. The followed object's
 * position, less the offset and plus the shift, is the target; limits can hold it back, and an
 * update covers the follow factor's share of the distance. The last tests turn the view centre
 * into a range of fields and step the blocks found in a range.
 */
#include "level/LevelRaster.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "render/UpdateObject.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;

// update() runs here without a window: the view follows, blocks are not
// stepped, and the raster says so once.
class LevelViewTest : public testing::Test {
protected:
    // The level belongs to the log tag, not to this raster, so it outlives the test and the
    // destructor puts it back to 3. Level 2 keeps the warning about the missing window quiet.
    LevelViewTest() { zel::Log::setTagMaxLevel("LevelRaster", 2); }
    ~LevelViewTest() override { zel::Log::setTagMaxLevel("LevelRaster", 3); }

    zel::LevelRaster raster;
    zel::LevelObject target{&raster, 0};
};

TEST_F(LevelViewTest, TheFirstFollowedObjectPlacesTheView)
{
    target.setPosition(200, 50);
    // No view is set yet, so following places it at once, with the offset subtracted: 200 - 10 =
    // 190. A later change of object does not make the view jump.
    raster.setFollowObject(&target, 10, 0);
    EXPECT_TRUE(raster.isViewSet());
    EXPECT_EQ(raster.getViewX(), 190.0f);
    EXPECT_EQ(raster.getViewY(), 50.0f);
    zel::LevelObject other(&raster, 0);
    other.setPosition(900, 900);
    raster.setFollowObject(&other, 0, 0);
    EXPECT_EQ(raster.getViewX(), 190.0f);
    // With no object to follow the view stays where it is.
    raster.setFollowObject(nullptr, 0, 0);
    raster.update();
    EXPECT_EQ(raster.getViewX(), 190.0f);
}

TEST_F(LevelViewTest, TheViewCoversItsShareOfTheDistancePerUpdate)
{
    const struct {
        float factor;
        // With factor 0.5 and a target of 100 the view goes 0, 50, 75, 87.5. These halves are
        // exact in a float, so the vectors can be compared directly.
        std::vector<float> views;
    } cases[] = {{0.5f, {50, 75, 87.5f}}, {1.0f, {100, 100, 100}}, {0.0f, {0, 0, 0}}};
    for (const auto& c : cases) {
        zel::LevelRaster view;
        zel::LevelObject followed(&view, 0);
        followed.setPosition(100, 0);
        // Setting a centre first keeps setFollowObject from placing the view on the object
        // straight away.
        view.setViewCenter(0, 0);
        view.setFollowObject(&followed, 0, 0);
        view.setFollowFactor(c.factor);
        std::vector<float> seen;
        for (int i = 0; i < 3; ++i) {
            view.update();
            seen.push_back(view.getViewX());
        }
        EXPECT_EQ(seen, c.views) << c.factor;
    }
}

struct LimitCase {
    const char* name;
    // Axis (0 is x, 1 is y), kind, value and whether it is on. Kinds 0 and 1 act as maximums, 2
    // and 3 as minimums. When they conflict the minimum has the last word: 400 is cut to 300, then
    // raised to 500.
    std::vector<std::tuple<int, int, float, bool>> limits;
    bool followX;
    float viewX, viewY;
};

TEST_F(LevelViewTest, LimitsHoldTheTarget)
{
    const std::vector<LimitCase> cases = {
        {"none", {}, true, 400, 40},
        {"a maximum of 300", {{0, 0, 300, true}}, true, 300, 40},
        {"maximum 300 and minimum 500: the minimum wins", {{0, 1, 300, true}, {0, 2, 500, true}}, true, 500, 40},
        {"a limit switched off", {{0, 0, 300, false}}, true, 400, 40},
        {"a y minimum", {{1, 3, 100, true}}, true, 400, 100},
        {"x not followed", {{1, 0, 10, true}}, false, 0, 10},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        zel::LevelRaster view;
        zel::LevelObject followed(&view, 0);
        followed.setPosition(400, 40);
        view.setViewCenter(0, 0);
        view.setFollowObject(&followed, 0, 0);
        // Factor 1 reaches the target in one update, so the view shows the limited target itself.
        view.setFollowFactor(1.0f);
        view.setFollowAxes(c.followX, true);
        for (const auto& [axis, kind, value, on] : c.limits)
            view.setViewLimit(axis, kind, value, on);
        view.update();
        EXPECT_EQ(view.getViewX(), c.viewX);
        EXPECT_EQ(view.getViewY(), c.viewY);
    }
}

TEST_F(LevelViewTest, ShiftsAndOffsetsMoveTheTarget)
{
    target.setPosition(100, 100);
    raster.setViewCenter(0, 0);
    raster.setFollowObject(&target, 10, -20);
    raster.setFollowShift(5, 5);
    raster.setFollowFactors(1.0f, 0.5f);
    // x: 100 - 10 + 5 = 95, covered in full. y: 100 + 20 + 5 = 125, of which factor 0.5 covers
    // 62.5.
    raster.update();
    EXPECT_EQ(raster.getViewX(), 95.0f);
    EXPECT_EQ(raster.getViewY(), 62.5f);
}

TEST_F(LevelViewTest, TheVisibleAreaSurroundsTheViewWithItsMargin)
{
    raster.setViewCenter(480, 240);
    const zel::LevelRaster::VisibleArea area = raster.getVisibleArea(1024, 768);
    // 1024 / 48 + 2 = 23 columns and 768 / 48 + 2 = 18 rows: 11 and 9 on each
    // side, and the margin of 2.
    EXPECT_EQ(area.centerFieldX, 10.0f);
    // The centre is field (10, 5), so x spans 10 - 11 - 2 = -3 to 10 + 11 + 2 = 23. The offsets
    // are half the window less the centre: 512 - 480 = 32 and 384 - 240 = 144.
    EXPECT_EQ(area.minFieldX, -3.0f);
    EXPECT_EQ(area.maxFieldX, 23.0f);
    EXPECT_EQ(area.minFieldY, -6.0f);
    EXPECT_EQ(area.maxFieldY, 16.0f);
    EXPECT_EQ(area.offsetX, 32.0f);
    EXPECT_EQ(area.offsetY, 144.0f);
    raster.setViewMargin(0);
    EXPECT_EQ(raster.getVisibleArea(1024, 768).maxFieldX, 21.0f);
}

// Steps the block it was placed in and notes the block's column.
class BlockStep : public zel::UpdateObject {
public:
    BlockStep(int column, std::vector<int>& stepped) : column(column), stepped(stepped) {}
    void update() override { stepped.push_back(column); }
    int column;
    std::vector<int>& stepped;
};

TEST_F(LevelViewTest, UpdateStepsTheBlocksOfTheSampledFields)
{
    std::vector<int> stepped;
    std::vector<std::unique_ptr<BlockStep>> steps;
    std::vector<std::unique_ptr<zel::LevelObject>> objects;
    for (int column = -2; column <= 2; ++column) {
        steps.emplace_back(new BlockStep(column, stepped));
        objects.emplace_back(new zel::LevelObject(&raster, 0));
        objects.back()->setUpdater(steps.back().get());
        // Places one object in the middle of its ten-field block, which creates the block if
        // needed.
        objects.back()->setPositionAtField(column * 10 + 5, 0, 0, 0);
    }
    // From -3.4 to 20.6 the sampled columns are -3, 7 and 17.
    zel::LevelRaster::VisibleArea area{};
    area.minFieldX = -3.4f;
    area.maxFieldX = 20.6f;
    area.minFieldY = 0.0f;
    area.maxFieldY = 1.0f;
    // Columns -3, 7 and 17 fall in blocks -1, 0 and 1. The next sample would be 27, past 20.6, so
    // block 2 is not stepped although field 20 belongs to it.
    raster.updateArea(area);
    EXPECT_EQ(stepped, (std::vector<int>{-1, 0, 1}));

    // Without a window update only follows and retires texts, and says so once.
    stepped.clear();
    // Lets through the warning that the fixture keeps quiet; two updates and a render share one
    // line.
    zel::Log::setTagMaxLevel("LevelRaster", 3);
    EXPECT_EQ(logged([&] {
                  raster.update();
                  raster.update();
                  raster.render();
              }),
              (std::vector<std::string>{" w [LevelRaster] No window: the level is neither stepped nor drawn"}));
    EXPECT_TRUE(stepped.empty());
    raster.clear();
}

} // namespace
