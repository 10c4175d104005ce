/*
 * Checks how a level object keeps itself listed in a raster of fields: a single-placement object
 * moves one entry along with its position, while a multiple-placement object collects fixed
 * entries through placeAtField. The tests read the raster's field lists, update registrations and
 * layer counts next to the object's own flags, so both sides of the link are compared. Calls meant
 * for the other kind of object are caught through the log. The teardown cases destroy objects,
 * blocks and raster in different orders, since objects and raster refer to each other and either
 * may go first.
 */
#include "level/LevelObject.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelRaster.h"
#include "level/LevelSubRaster.h"
#include "render/Image.h"
#include "render/UpdateObject.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using testsupport::logged;
using leveltest::smallFields;

// Logged when setPosition or removePlacement is called on an object with multiple placements, and
// once by its destructor.
const std::string multipleWarning =
    " w [LevelObject] LevelObjects with multiple placements set their fix positions with placeAtField";
// Logged when placeAtField is called on a single-placement object, which is placed nevertheless.
const std::string singleWarning =
    " w [LevelObject] LevelObjects without multiple placements set their dynamic position with setPosition";

// Writes a pointer through a stream, so an expected message can contain addresses known only at
// run time.
std::string address(const void* pointer)
{
    std::ostringstream out;
    out << pointer;
    return out.str();
}

class NoStep : public zel::UpdateObject {
public:
    void update() override {}
};

// The field entries of (fx, fy), or an empty list when it has no block.
zel::LevelSubRaster::Field entriesAt(zel::LevelRaster& raster, int fx, int fy)
{
    zel::LevelSubRaster::Field* field = raster.getField(fx, fy);
    // The list is returned by value, so it stays as it was when the raster changes later. An empty
    // result does not tell an empty field from a block that does not exist.
    return field != nullptr ? *field : zel::LevelSubRaster::Field{};
}

TEST(LevelObjectTest, ANewObjectIsUnplacedOnLayerTwo)
{
    zel::LevelRaster raster;
    zel::LevelObject object(&raster, 0);
    EXPECT_FALSE(object.isPlaced());
    EXPECT_FALSE(object.isRemoved());
    EXPECT_FALSE(object.hasMultiplePlacements());
    EXPECT_EQ(object.getZLayer(), 2);
    EXPECT_EQ(object.getLinkId(), -1);
    EXPECT_EQ(object.getX(), 0.0f);
    EXPECT_EQ(object.getLocation().mainRaster, &raster);
    EXPECT_EQ(raster.getLayerObjectCount(2), 1);
    EXPECT_FALSE(raster.isGridStarted());
    // Of the options 3 and 1 only 3 contains the bit of value 2, so that bit makes placements
    // multiple and the lowest bit has no part in it.
    EXPECT_TRUE(zel::LevelObject(&raster, 3).hasMultiplePlacements());
    EXPECT_FALSE(zel::LevelObject(&raster, 1).hasMultiplePlacements());

    std::unique_ptr<zel::LevelObject> without;
    EXPECT_EQ(logged([&] { without.reset(new zel::LevelObject(nullptr, 0)); }),
              (std::vector<std::string>{" w [LevelObject] LevelRaster does not exist"}));
    // Without a raster these calls must do nothing instead of following the null pointer.
    without->setPosition(5, 5);
    without->placeAtField(1, 1);
    without->setZLayer(4);
    EXPECT_FALSE(without->isPlaced());
    EXPECT_EQ(without->getNeighbourField(0, 0), nullptr);
    EXPECT_TRUE(without->checkCollisions(true, false).empty());
}

// One step of a walk made by a single object: each case starts where the previous one ended, so
// their order matters. The flag newBlock says whether the grid has to grow for the move.
struct MoveCase {
    const char* name;
    float x, y;
    int fieldX, fieldY;
    bool newBlock;
};

TEST(LevelObjectTest, ASinglePlacementObjectIsListedOnlyOnTheFieldOfItsPosition)
{
    zel::LevelRaster raster;
    smallFields(raster);
    NoStep step;
    zel::LevelObject object(&raster, 0);
    object.setUpdater(&step);
    object.setPosition(30, 30);
    ASSERT_EQ(entriesAt(raster, 1, 1), (zel::LevelSubRaster::Field{&object}));
    EXPECT_EQ(raster.getSubRaster(0, 0)->getUpdateObjectCount(), 1);

    // Fields are 20 pixels wide with ten to a block: x = 230 gives field 11 in block column 1, and
    // y = -5 gives field -1 in block row -1, so the grid must grow. The last move returns to block
    // 0;0, which still exists, and adds nothing.
    const std::vector<MoveCase> moves = {
        {"inside the field", 35, 22, 1, 1, false},
        {"same block, next field", 45, 22, 2, 1, false},
        {"into a new block", 230, -5, 11, -1, true},
        {"back into the first block", 10, 10, 0, 0, false},
    };
    zel::LevelSubRaster* lastBlock = raster.getSubRaster(0, 0);
    for (const MoveCase& c : moves) {
        SCOPED_TRACE(c.name);
        const int gridBefore = raster.getGridWidth() * raster.getGridHeight();
        object.setPosition(c.x, c.y);
        EXPECT_EQ(object.getX(), c.x);
        EXPECT_EQ(entriesAt(raster, c.fieldX, c.fieldY), (zel::LevelSubRaster::Field{&object}));
        EXPECT_EQ(object.getFieldEntryCount(), 1);
        EXPECT_EQ(raster.getField(object.getLocation()), raster.getField(c.fieldX, c.fieldY));
        EXPECT_EQ(raster.getGridWidth() * raster.getGridHeight() > gridBefore, c.newBlock);
        // The update registration follows the block, and only the block.
        zel::LevelSubRaster* block = object.getLocation().subRaster;
        EXPECT_EQ(block->getUpdateObjectCount(), 1);
        if (block != lastBlock) {
            EXPECT_EQ(lastBlock->getUpdateObjectCount(), 0);
        }
        lastBlock = block;
    }
    EXPECT_EQ(object.getUpdateEntryCount(), 1);
}

TEST(LevelObjectTest, RemovalAndItsFlags)
{
    zel::LevelRaster raster;
    smallFields(raster);
    zel::LevelObject object(&raster, 0);
    object.setPosition(30, 30);
    EXPECT_TRUE(object.removePlacement());
    EXPECT_TRUE(object.isRemoved());
    EXPECT_FALSE(object.isPlaced());
    EXPECT_TRUE(entriesAt(raster, 1, 1).empty());
    EXPECT_FALSE(object.removePlacement());

    // The in-field flag survives the removal: the same position stays a no-op.
    object.setPosition(30, 30);
    EXPECT_FALSE(object.isPlaced());
    // One pixel further is still field 1;1 but a different position, which is enough to list the
    // object again. The removed flag stays set until resetPlacement clears it.
    object.setPosition(31, 30);
    EXPECT_TRUE(object.isPlaced());
    EXPECT_TRUE(object.isRemoved());
    object.resetPlacement();
    EXPECT_FALSE(object.isRemoved());
    EXPECT_FALSE(object.isPlaced());
    EXPECT_EQ(object.getX(), 0.0f);
    // resetPlacement leaves the list alone; the destructor still finds the entry.
    EXPECT_EQ(entriesAt(raster, 1, 1), (zel::LevelSubRaster::Field{&object}));
    // After the reset the object no longer counts as placed, so it is listed without taking off
    // the old entry, and field 1;1 names it twice.
    object.setPosition(31, 30);
    EXPECT_EQ(entriesAt(raster, 1, 1), (zel::LevelSubRaster::Field{&object, &object}));
}

TEST(LevelObjectTest, AMissingEntryIsLoggedWithBothAddresses)
{
    zel::LevelRaster raster;
    smallFields(raster);
    zel::LevelObject object(&raster, 0);
    object.setPosition(30, 30);
    zel::LevelSubRaster* block = object.getLocation().subRaster;
    // Takes the entry out behind the object's back, so the object still counts as placed and its
    // own removal finds nothing.
    ASSERT_TRUE(block->removeFromField(&object, 1, 1));
    const std::string message = " w [LevelObject] Wasn't able to remove object " + address(&object) +
                                " at LevelSubRaster " + address(block) + " at 1;1";
    bool answer = true;
    EXPECT_EQ(logged([&] { answer = object.removePlacement(); }), (std::vector<std::string>{message}));
    EXPECT_FALSE(answer);
    // A failed removal leaves the placed flag set, which is why the move below tries the removal
    // again and logs the same message a second time.
    EXPECT_TRUE(object.isPlaced());
    // A move goes on and lists the object at its new field all the same.
    EXPECT_EQ(logged([&] { object.setPosition(50, 30); }), (std::vector<std::string>{message}));
    EXPECT_EQ(entriesAt(raster, 2, 1), (zel::LevelSubRaster::Field{&object}));
}

TEST(LevelObjectTest, MultiplePlacementsAreFixedEntriesOnFields)
{
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    zel::LevelObject brick(&raster, zel::LevelObject::optionMultiplePlacements);
    const zel::Location before = brick.getLocation();
    brick.placeAtField(1, 0);
    brick.placeAtField(1, 0);
    EXPECT_EQ(entriesAt(raster, 1, 0), (zel::LevelSubRaster::Field{&brick, &brick}));
    EXPECT_EQ(brick.getLocation().globalPixelPositionX, before.globalPixelPositionX);
    EXPECT_FALSE(brick.isPlaced());

    // Fractional fields land on the nearest field, halves going up.
    const struct {
        // Rounding works like the floor of the value plus one half: -0.5 becomes 0, while -0.6
        // becomes -1 and 1.5 becomes 2.
        float fx, fy;
        int fieldX, fieldY;
    } fractions[] = {{2.7f, -0.5f, 3, 0}, {1.5f, 4, 2, 4}, {1.4f, 5, 1, 5}, {-0.6f, 6, -1, 6}};
    for (const auto& f : fractions) {
        brick.placeAtField(f.fx, f.fy);
        EXPECT_EQ(entriesAt(raster, f.fieldX, f.fieldY), (zel::LevelSubRaster::Field{&brick}))
            << f.fx << ";" << f.fy;
    }
    // Two entries on field 1;0 and one for each of the four fractional cases; a repeated placement
    // counts as its own entry.
    EXPECT_EQ(brick.getFieldEntryCount(), 6);

    // With the offset form the offset is kept for drawing and searches.
    brick.placeAtField(7, 7, 3, -2);
    EXPECT_EQ(brick.getOffsetX(), 3.0f);

    EXPECT_EQ(logged([&] { brick.setPosition(100, 100); }), (std::vector<std::string>{multipleWarning}));
    bool answer = true;
    EXPECT_EQ(logged([&] { answer = brick.removePlacement(); }), (std::vector<std::string>{multipleWarning}));
    EXPECT_FALSE(answer);
    EXPECT_EQ(brick.getFieldEntryCount(), 7);
    raster.clear();
}

TEST(LevelObjectTest, PlaceAtFieldOnASingleObjectWarnsAndTruncates)
{
    zel::LevelRaster raster;
    raster.setFieldSize(48, 48);
    zel::LevelObject object(&raster, 0);
    EXPECT_EQ(logged([&] { object.placeAtField(2.7f, -0.5f); }), (std::vector<std::string>{singleWarning}));
    // The fraction is cut off, giving field 2;0 where rounding would give 3;0, and the object goes
    // to the field's centre: 2 * 48 + 24 = 120 and 0 * 48 + 24 = 24.
    EXPECT_EQ(object.getX(), 120.0f);
    EXPECT_EQ(object.getY(), 24.0f);
    EXPECT_EQ(entriesAt(raster, 2, 0), (zel::LevelSubRaster::Field{&object}));

    zel::LevelRaster other;
    other.setFieldSize(32, 16);
    zel::LevelObject movable(&other, 0);
    movable.setPositionAtField(2, 3, 4, 5);
    // Field origin plus half a field plus offset: 2 * 32 + 16 + 4 = 84 and 3 * 16 + 8 + 5 = 61.
    EXPECT_EQ(movable.getX(), 84.0f);
    EXPECT_EQ(movable.getY(), 61.0f);
}

TEST(LevelObjectTest, LayerChangesMoveTheRastersCounts)
{
    zel::LevelRaster raster;
    zel::LevelObject object(&raster, 0);
    object.setZLayer(4);
    EXPECT_EQ(raster.getLayerObjectCount(2), 0);
    EXPECT_EQ(raster.getLayerObjectCount(4), 1);
    object.setZLayer(4);
    EXPECT_EQ(raster.getLayerObjectCount(4), 1);
    // A layer outside 0..4 is stored but counted nowhere.
    object.setZLayer(9);
    EXPECT_EQ(object.getZLayer(), 9);
    EXPECT_EQ(raster.getLayerObjectCount(4), 0);
    // Layer 9 has no count to lower, so only the count of layer 0 changes.
    object.setZLayer(0);
    EXPECT_EQ(raster.getLayerObjectCount(0), 1);
}

TEST(LevelObjectTest, ImagesAndImageTilesExcludeEachOther)
{
    zel::LevelRaster raster;
    zel::LevelObject object(&raster, 0);
    zel::Image own(nullptr);
    own.addFrame(nullptr, 0, 0, 4, 4);
    own.addFrame(nullptr, 4, 0, 4, 4);
    zel::Image tileImage(nullptr, 0, 0, 2, 2);
    leveltest::TestTile tile(&raster);
    tile.shownImage = &tileImage;

    EXPECT_EQ(object.getImage(), nullptr);
    object.setImage(&own);
    object.setImageFrame(1);
    EXPECT_EQ(object.getImage(), &own);
    EXPECT_EQ(own.getFrame(), 1);
    // The visual set last is the one returned, in both directions.
    object.setImageTile(&tile);
    EXPECT_EQ(object.getImage(), &tileImage);
    object.setImage(&own);
    EXPECT_EQ(object.getImage(), &own);
}

// Destroying an object takes it out of every list that names it, whatever
// the order of destruction, clearing and trimming; a dangling entry would be
// read by the last step of each case, which the sanitizers report.
struct TeardownCase {
    const char* name;
    // The owners are passed by reference so a case can destroy any of the three itself and decide
    // the order.
    std::function<void(std::unique_ptr<zel::LevelRaster>&, std::unique_ptr<zel::LevelObject>&,
                       std::unique_ptr<zel::LevelObject>&)>
        steps;
};

TEST(LevelObjectTest, TeardownInAnyOrderLeavesNoDanglingEntry)
{
    using Raster = std::unique_ptr<zel::LevelRaster>;
    using Object = std::unique_ptr<zel::LevelObject>;
    const std::vector<TeardownCase> cases = {
        {"delete single, then clear", [](Raster& r, Object& s, Object&) {
             s.reset();
             r->clear();
         }},
        {"delete multiple, then clear", [](Raster& r, Object&, Object& m) {
             m.reset();
             r->clear();
         }},
        {"clear, then delete both", [](Raster& r, Object& s, Object& m) {
             r->clear();
             s.reset();
             m.reset();
         }},
        {"trim, delete, then update and clear", [](Raster& r, Object& s, Object& m) {
             // Field 12 lies in block column 1, so this drops the block with both 12;0 entries
             // while the multiple object is still alive. Block 0;0 stays and can be stepped below.
             r->trimColumnsRight(1);
             s.reset();
             m.reset();
             r->getSubRaster(0, 0)->update();
             r->clear();
         }},
        {"trim, then removePlacement", [](Raster& r, Object& s, Object&) {
             // This drops the block the single object stands in, so its removal has no entry to
             // find and its location no longer leads to a field.
             r->trimColumnsLeft(1);
             EXPECT_FALSE(s->removePlacement());
             EXPECT_EQ(r->getField(s->getLocation()), nullptr);
         }},
        {"delete single after resetPlacement, then step", [](Raster& r, Object& s, Object& m) {
             // The reset clears the placed flag but leaves the entry in the list, so the
             // destructor cannot go by that flag when it decides whether to clean up.
             s->resetPlacement();
             s.reset();
             EXPECT_EQ(entriesAt(*r, 1, 1), (zel::LevelSubRaster::Field{m.get()}));
             r->getSubRaster(0, 0)->update();
         }},
        {"delete single after removePlacement, then step", [](Raster& r, Object& s, Object&) {
             s->removePlacement();
             s.reset();
             r->getSubRaster(0, 0)->update();
             r->clear();
         }},
        {"delete multiple, then look at its fields", [](Raster& r, Object& s, Object& m) {
             m.reset();
             EXPECT_EQ(entriesAt(*r, 1, 1), (zel::LevelSubRaster::Field{s.get()}));
             EXPECT_TRUE(entriesAt(*r, 12, 0).empty());
             // The objects carry the type bits 0x8 and 0x1; once the multiple one is gone, its 0x1
             // must be gone from the field's properties too.
             EXPECT_EQ(r->getFieldProperties(1, 1), 0x8u);
         }},
        {"destroy the raster first", [](Raster& r, Object& s, Object& m) {
             // Both objects now outlive their raster, so their destructors must not reach into it.
             r.reset();
             s.reset();
             m.reset();
         }},
    };
    for (const TeardownCase& c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster(new zel::LevelRaster());
        smallFields(*raster);
        NoStep step;
        Object single(new zel::LevelObject(raster.get(), 0));
        single->setTypeMask(0x8);
        single->setUpdater(&step);
        single->setPosition(30, 30);
        Object multiple(new zel::LevelObject(raster.get(), zel::LevelObject::optionMultiplePlacements));
        multiple->setTypeMask(0x1);
        multiple->placeAtField(1, 1);
        multiple->placeAtField(12, 0);
        // The same field is used twice so that destroying the object has to take out both entries,
        // not just the first one found.
        multiple->placeAtField(12, 0);
        testing::internal::CaptureStderr();
        c.steps(raster, single, multiple);
        // Destroys what the case left alive while the step object and the capture still exist. A
        // pointer the case already reset is empty, and resetting it again does nothing.
        single.reset();
        multiple.reset();
        testing::internal::GetCapturedStderr();
    }
}

TEST(LevelObjectTest, DestroyingAMultiplePlacementObjectWarnsOnce)
{
    zel::LevelRaster raster;
    auto brick = std::make_unique<zel::LevelObject>(&raster, zel::LevelObject::optionMultiplePlacements);
    brick->placeAtField(0, 0);
    // The destructor takes the entry out itself, although removePlacement refuses to do so for
    // this kind of object.
    EXPECT_EQ(logged([&] { brick.reset(); }), (std::vector<std::string>{multipleWarning}));
    EXPECT_TRUE(entriesAt(raster, 0, 0).empty());
}

} // namespace
