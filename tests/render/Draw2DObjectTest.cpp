/*
 * Checks that a Draw2DObject can be rendered, updated and deleted through either of its base
 * classes: the probe counts its renders and destructor runs, and deleting through each base
 * pointer must reach the derived destructor once.
 */
#include "render/Draw2DObject.h"

#include <gtest/gtest.h>

#include "render/RenderObject.h"
#include "render/UpdateObject.h"

namespace {

int destroyed = 0;
int rendered = 0;

class Probe : public zel::Draw2DObject {
public:
    ~Probe() override { ++destroyed; }
    void render() override { ++rendered; }
};

TEST(Draw2DObjectTest, EitherViewReachesAndDeletesTheWholeObject)
{
    destroyed = rendered = 0;
    Probe* viaRender = new Probe();
    zel::RenderObject* renderView = viaRender;
    renderView->render();
    static_cast<zel::UpdateObject*>(viaRender)->update();
    delete renderView;
    zel::UpdateObject* updateView = new Probe();
    delete updateView;
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(destroyed, 2);
}

} // namespace
