/*
 * Checks that an object deriving from both the update and the render base can be held and deleted
 * through a pointer to either one. A counter raised in the destructor shows that each delete
 * reaches the derived class once.
 */
#include "render/UpdateAndRenderObject.h"

#include <gtest/gtest.h>

namespace {

class Counted : public zel::UpdateAndRenderObject {
public:
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }
    void update() override {}
    void render() override {}

    // Padding, so that a wrongly adjusted delete would free the wrong block.
    int payload[8] = {};

private:
    int* destroyed;
};

TEST(UpdateAndRenderObjectTest, DeletingThroughEitherBaseDestroysTheWholeObjectOnce)
{
    int destroyed = 0;
    zel::RenderObject* drawing = new Counted(&destroyed);
    delete drawing;
    EXPECT_EQ(destroyed, 1);

    zel::UpdateObject* stepping = new Counted(&destroyed);
    delete stepping;
    EXPECT_EQ(destroyed, 2);
}

TEST(UpdateAndRenderObjectTest, TheUpdatePartSitsAtTheObjectsAddressAndTheDrawingPartDoesNot)
{
    int destroyed = 0;
    Counted object(&destroyed);
    const void* address = &object;
    EXPECT_EQ(static_cast<const void*>(static_cast<zel::UpdateObject*>(&object)), address);
    EXPECT_NE(static_cast<const void*>(static_cast<zel::RenderObject*>(&object)), address);

    // A null pointer must stay null in the cast, although the render part lies at an offset from
    // the object's start.
    zel::UpdateAndRenderObject* none = nullptr;
    EXPECT_EQ(static_cast<zel::RenderObject*>(none), nullptr);
}

} // namespace
