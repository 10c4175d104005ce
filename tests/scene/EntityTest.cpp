/*
 * Checks that an entity draws the model it points to using the model's own position. Two entities
 * share one cube, so the same translation has to be recorded once for each of them.
 */
#include "scene/Entity.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "render/DrawTestSupport.h"
#include "scene/Cube.h"

namespace {

using drawtest::recording;

TEST(EntityTest, DrawsItsModelWhereTheModelStands)
{
    drawtest::Fakes fakes;
    zel::Cube cube;
    cube.setPosition(3, 4, 5);
    zel::Entity first(&cube);
    zel::Entity second(&cube);
    EXPECT_EQ(first.getModel(), &cube);
    recording.calls.clear();
    first.render();
    second.render();
    // Each entity draws the model with the model's own transform and none of its own.
    EXPECT_EQ(recording.draws.size(), 2u);
    EXPECT_EQ(std::count(recording.calls.begin(), recording.calls.end(), "translatef 3 4 5"), 2);
    EXPECT_EQ(recording.calls.front(), "translatef 3 4 5");

    // An entity without a model is allowed: drawing and updating it must make no GL call.
    zel::Entity none(nullptr);
    recording.calls.clear();
    none.render();
    none.update();
    EXPECT_TRUE(recording.calls.empty());
}

} // namespace
