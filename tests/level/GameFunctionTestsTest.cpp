/*
 * Runs the GameFunctionTests self-test and judges it by its log, since creating the object is all
 * a caller does to start it. The lines of each tag are picked out with tagged, first with two tags
 * raised to 5, then at the default limits, where one LevelObject warning remains.
 */
#include "level/GameFunctionTests.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "level/LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;
using leveltest::tagged;

TEST(GameFunctionTestsTest, TheSelfTestReportsItsCountsAtLevelFive)
{
    zel::Log::setTagMaxLevel("GameFunctionTests", 5);
    zel::Log::setTagMaxLevel("LevelRaster", 5);
    const std::vector<std::string> lines = logged([] { zel::GameFunctionTests check; });
    // The second run must report the same counts, so objects of the first run may not linger where
    // the search would find them.
    const std::vector<std::string> again = logged([] { zel::GameFunctionTests check; });
    // The limits go back before the first check, so a failed ASSERT cannot leave them raised for
    // later tests.
    zel::Log::setTagMaxLevel("LevelRaster", 3);
    zel::Log::setTagMaxLevel("GameFunctionTests", 3);

    // The first object stands alone on its field, the second one field to
    // its right; a radius of 0 searches the first object's field only.
    const std::vector<std::string> counts = {
        "d  [GameFunctionTests] Number of objects: 1", "d  [GameFunctionTests] Number of right objects: 1",
        "d  [GameFunctionTests] Number of collisions: 0", "d  [GameFunctionTests] Done"};
    EXPECT_EQ(tagged(lines, "GameFunctionTests"), counts);
    EXPECT_EQ(tagged(again, "GameFunctionTests"), counts);

    const std::vector<std::string> dumps = tagged(lines, "LevelRaster");
    // Guards the fixed indexes below. They depend on how many lines a dump prints: the field X
    // lines lie ten entries apart.
    ASSERT_GE(dumps.size(), 60u);
    EXPECT_EQ(dumps[12], "d  [LevelRaster] Location.globalFieldPositionX: 10");
    EXPECT_EQ(dumps[22], "d  [LevelRaster] Location.globalFieldPositionX: -11");
    EXPECT_EQ(dumps[32], "d  [LevelRaster] Location.globalFieldPositionX: -12");
    EXPECT_EQ(dumps[42], "d  [LevelRaster] Location.globalFieldPositionX: -10");
    EXPECT_EQ(dumps[50], "d  [LevelRaster] Location.globalPixelPositionX: 13");
    // rfind from position 0 can match at the start only, so this compares the prefix.
    EXPECT_EQ(dumps.back().rfind("d  [LevelRaster] Origin: ", 0), 0u);
    // The level kit's own warning of the fixed object going away stays at level 3.
    EXPECT_EQ(tagged(lines, "LevelObject").size(), 1u);
}

TEST(GameFunctionTestsTest, AtTheDefaultLevelOnlyWarningsShow)
{
    const std::vector<std::string> lines = logged([] { zel::GameFunctionTests check; });
    EXPECT_TRUE(tagged(lines, "GameFunctionTests").empty());
    EXPECT_TRUE(tagged(lines, "LevelRaster").empty());
    EXPECT_EQ(tagged(lines, "LevelObject"),
              (std::vector<std::string>{" w [LevelObject] LevelObjects with multiple placements set their fix "
                                        "positions with placeAtField"}));
}

} // namespace
