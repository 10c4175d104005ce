/*
 * Checks how a block stores objects per field and steps those listed for updating. The first tests
 * use a bare block for bounds, order and duplicates; the reset test needs a raster, because
 * placing objects fills the block. UpdateScene then changes the block's list from inside its own
 * update: a Stepper records its name and runs an action, and a second pass shows what the change
 * left behind.
 */
#include "level/LevelSubRaster.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelObject.h"
#include "level/LevelRaster.h"
#include "render/UpdateObject.h"
#include "LevelTestSupport.h"

namespace {

using leveltest::smallFields;

// Writes its name when stepped, then runs what the test gave it.
class Stepper : public zel::UpdateObject {
public:
    Stepper(std::string name, std::vector<std::string>& steps) : name(std::move(name)), steps(steps) {}
    void update() override
    {
        // The name is noted before the action runs, so a step that deletes its own object still
        // shows up in the list.
        steps.push_back(name);
        if (action)
            action();
    }

    std::string name;
    std::vector<std::string>& steps;
    std::function<void()> action;
};

TEST(LevelSubRasterTest, ANewBlockHasNoFieldsUntilSized)
{
    zel::LevelSubRaster block;
    EXPECT_EQ(block.getIndexX(), 0);
    EXPECT_EQ(block.getWidth(), 0);
    EXPECT_EQ(block.getField(0, 0), nullptr);
    block.setSize(10, 10);
    int empty = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            empty += block.getField(x, y) != nullptr && block.getField(x, y)->empty() ? 1 : 0;
    EXPECT_EQ(empty, 100);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 0}, {0, 10}, {-1, 0}, {0, -1}})
        EXPECT_EQ(block.getFieldEntry(x, y), nullptr) << x << ";" << y;
    zel::LevelObject object(nullptr, 0);
    // Column 10 is one past the last of ten. Adding there is ignored, and the object's entry count
    // stays 0, so neither side keeps a trace.
    block.addToField(&object, 10, 3);
    EXPECT_FALSE(block.removeFromField(&object, 10, 3));
    EXPECT_EQ(object.getFieldEntryCount(), 0);
}

TEST(LevelSubRasterTest, FieldsKeepOrderAndDuplicates)
{
    zel::LevelObject a(nullptr, 0);
    zel::LevelObject b(nullptr, 0);
    zel::LevelSubRaster block;
    block.setSize(2, 2);
    block.addToField(&a, 1, 1);
    block.addToField(&b, 1, 1);
    block.addToField(&a, 1, 1);
    // Removal takes the first match and keeps the rest in order: a, b, a becomes b, a.
    EXPECT_TRUE(block.removeFromField(&a, 1, 1));
    EXPECT_EQ(*block.getField(1, 1), (zel::LevelSubRaster::Field{&b, &a}));
    EXPECT_FALSE(block.removeFromField(&a, 0, 1));
    EXPECT_EQ(*block.getField(1, 1), (zel::LevelSubRaster::Field{&b, &a}));
    block.reset();
}

TEST(LevelSubRasterTest, OnlyObjectsWithAnUpdateObjectAreListed)
{
    std::vector<std::string> steps;
    Stepper stepper("s", steps);
    zel::LevelObject without(nullptr, 0);
    zel::LevelObject with(nullptr, 0);
    with.setUpdater(&stepper);
    zel::LevelSubRaster block;
    // An object without an updater is not listed at all; one that has an updater is listed as
    // often as it is added, and stepped as often.
    block.addUpdateObject(&without);
    EXPECT_EQ(block.getUpdateObjectCount(), 0);
    EXPECT_FALSE(block.removeUpdateObject(&without));
    block.addUpdateObject(&with);
    block.addUpdateObject(&with);
    block.update();
    EXPECT_EQ(steps, (std::vector<std::string>{"s", "s"}));
    // An update object gone null is skipped, and the entry cannot be removed by name.
    with.setUpdater(nullptr);
    block.update();
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_FALSE(block.removeUpdateObject(&with));
    // The two entries outlived the missing updater. With it back, one call removes one of them and
    // leaves a count of 1.
    with.setUpdater(&stepper);
    EXPECT_TRUE(block.removeUpdateObject(&with));
    EXPECT_EQ(block.getUpdateObjectCount(), 1);
    block.reset();
}

TEST(LevelSubRasterTest, ResetDetachesOnlySinglePlacementObjects)
{
    zel::LevelRaster raster;
    smallFields(raster);
    zel::LevelObject single(&raster, 0);
    zel::LevelObject multiple(&raster, zel::LevelObject::optionMultiplePlacements);
    // Pixel (30, 30) is field (1, 1), which multiple shares; its second field (2, 1) lies in the
    // same block.
    single.setPosition(30, 30);
    multiple.placeAtField(1, 1);
    multiple.placeAtField(2, 1);
    zel::LevelSubRaster* block = raster.getSubRaster(0, 0);
    ASSERT_EQ(*block->getField(1, 1), (zel::LevelSubRaster::Field{&single, &multiple}));
    const zel::Location multipleBefore = multiple.getLocation();

    block->reset();
    EXPECT_FALSE(single.isPlaced());
    EXPECT_TRUE(single.isRemoved());
    // The single object loses its block but keeps its pixel position. The multiple one keeps its
    // location and is not marked removed, though its field entries are gone as well.
    EXPECT_EQ(single.getLocation().subRaster, nullptr);
    EXPECT_EQ(single.getLocation().globalPixelPositionX, 30.0f);
    EXPECT_FALSE(multiple.isRemoved());
    EXPECT_EQ(multiple.getLocation().globalPixelPositionX, multipleBefore.globalPixelPositionX);
    EXPECT_EQ(single.getFieldEntryCount(), 0);
    EXPECT_EQ(multiple.getFieldEntryCount(), 0);
    EXPECT_EQ(block->getField(1, 1), nullptr);
    EXPECT_EQ(block->getWidth(), 0);
}

// Four objects a, b, c, d on block (0, 0) of a raster, each stepped by a
// stepper of its own; a, b and c are listed in this order, d waits unplaced.
struct UpdateScene {
    // Pixels 10, 11 and 12 all lie in block (0, 0), and placing the objects in turn gives the list
    // order a, b, c. d has an updater but no position, so it is not listed yet.
    UpdateScene()
    {
        smallFields(raster);
        for (const char* name : {"a", "b", "c", "d"}) {
            steppers.emplace_back(new Stepper(name, steps));
            objects.emplace_back(new zel::LevelObject(&raster, 0));
            objects.back()->setUpdater(steppers.back().get());
        }
        for (int i = 0; i < 3; ++i)
            objects[static_cast<std::size_t>(i)]->setPosition(10.0f + static_cast<float>(i), 10);
        block = raster.getSubRaster(0, 0);
    }

    // Once, while object `who` is stepped.
    void when(int who, std::function<void()> action)
    {
        // The flag is shared by all copies of the std::function and set before the action runs.
        // Without it, an object that leaves and lists itself again would do so on its second step
        // too and keep extending the pass.
        auto done = std::make_shared<bool>(false);
        steppers[static_cast<std::size_t>(who)]->action = [done, action] {
            if (!*done) {
                *done = true;
                action();
            }
        };
    }

    std::vector<std::string> pass()
    {
        // The steppers hold references to this vector, so it is emptied in place and a copy is
        // returned.
        steps.clear();
        block->update();
        return steps;
    }

    // Declared first because the steppers refer to it. Members are destroyed in reverse order, so
    // the objects go before their steppers and the raster.
    std::vector<std::string> steps;
    zel::LevelRaster raster;
    std::vector<std::unique_ptr<Stepper>> steppers;
    std::vector<std::unique_ptr<zel::LevelObject>> objects;
    // Not owned. It is still used after a case clears the raster, which works because cleared
    // blocks move to the raster's pool instead of being destroyed.
    zel::LevelSubRaster* block = nullptr;
};

struct DuringUpdateCase {
    const char* name;
    std::function<void(UpdateScene&)> wire;
    std::vector<std::string> firstPass;
    std::vector<std::string> secondPass;
};

// Objects listed or taken out while the block steps its list are neither
// skipped nor touched after they left; under the sanitizers a touch of a
// deleted object fails the test.
TEST(LevelSubRasterTest, ChangesDuringAnUpdateTakeEffectSafely)
{
    using Abc = std::vector<std::string>;
    // The first pass shows the change at work, the second what remains. Taking a out while b is
    // stepped shifts c forward, yet c still comes. An object listed during the pass is stepped in
    // that same pass, as d is, while one that left before its turn is not. Moving b to pixel 500
    // puts it in block 2, off this block's list.
    const std::vector<DuringUpdateCase> cases = {
        {"nothing changes", [](UpdateScene&) {}, Abc{"a", "b", "c"}, Abc{"a", "b", "c"}},
        {"a takes itself out",
         [](UpdateScene& s) { s.when(0, [&s] { s.objects[0]->removePlacement(); }); }, Abc{"a", "b", "c"},
         Abc{"b", "c"}},
        {"a takes b out", [](UpdateScene& s) { s.when(0, [&s] { s.objects[1]->removePlacement(); }); },
         Abc{"a", "c"}, Abc{"a", "c"}},
        {"b takes a out: c still comes",
         [](UpdateScene& s) { s.when(1, [&s] { s.block->removeUpdateObject(s.objects[0].get()); }); },
         Abc{"a", "b", "c"}, Abc{"b", "c"}},
        {"a lists d", [](UpdateScene& s) { s.when(0, [&s] { s.objects[3]->setPosition(15, 15); }); },
         Abc{"a", "b", "c", "d"}, Abc{"a", "b", "c", "d"}},
        {"a deletes b", [](UpdateScene& s) { s.when(0, [&s] { s.objects[1].reset(); }); }, Abc{"a", "c"},
         Abc{"a", "c"}},
        {"b deletes itself", [](UpdateScene& s) { s.when(1, [&s] { s.objects[1].reset(); }); },
         Abc{"a", "b", "c"}, Abc{"a", "c"}},
        {"a moves b to another block",
         [](UpdateScene& s) { s.when(0, [&s] { s.objects[1]->setPosition(500, 10); }); }, Abc{"a", "c"},
         Abc{"a", "c"}},
        {"b leaves and comes back",
         [](UpdateScene& s) {
             // Coming back appends b at the end, so this pass runs a, b, c, b and the next one a,
             // c, b.
             s.when(1, [&s] {
                 s.objects[1]->removePlacement();
                 s.objects[1]->resetPlacement();
                 s.objects[1]->setPosition(12, 12);
             });
         },
         Abc{"a", "b", "c", "b"}, Abc{"a", "c", "b"}},
        {"a clears the raster", [](UpdateScene& s) { s.when(0, [&s] { s.raster.clear(); }); }, Abc{"a"},
         Abc{}},
    };
    for (const DuringUpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Wired actions, deletions and moves last, so a case gets a scene of its own, while its
        // two passes share one.
        UpdateScene scene;
        c.wire(scene);
        EXPECT_EQ(scene.pass(), c.firstPass);
        EXPECT_EQ(scene.pass(), c.secondPass);
    }
}

} // namespace
