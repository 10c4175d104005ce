/*
 * Exercises the collision search of zel::LevelObject. checkCollisions visits the fields around the
 * searching object, tests the outlines of the objects listed there against its own, may ask both
 * owners for consent, records where the contact was, may tell the owners, and returns what it met.
 * The fixture's probe does most of the searching, among objects put at field centres. Owners that
 * write down their calls make the order of questions and messages visible.
 */
#include "level/LevelObject.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelRaster.h"
#include "level/LevelSubRaster.h"
#include "render/CollisionInfo.h"
#include "LevelTestSupport.h"
#include "support/LogCapture.h"

namespace {

using leveltest::CallLog;
using leveltest::giveSquare;
using testsupport::logged;
using leveltest::smallFields;

// A raster of 20-pixel fields with a probe at the centre of field (5, 5).
class CollisionTest : public testing::Test {
protected:
    CollisionTest()
    {
        smallFields(raster);
        probe.setPosition(fieldCentre(5), fieldCentre(5));
        giveSquare(probe, 5);
    }

    static float fieldCentre(int field) { return static_cast<float>(field * 20 + 10); }

    // A single-placement object at the centre of a field with a square outline.
    zel::LevelObject& objectAt(int fx, int fy, float half)
    {
        // The vector holds pointers, so the returned reference stays valid while later calls make
        // it grow.
        objects.emplace_back(new zel::LevelObject(&raster, 0));
        zel::LevelObject& object = *objects.back();
        object.setPosition(fieldCentre(fx), fieldCentre(fy));
        giveSquare(object, half);
        return object;
    }

    // Declared first and so destroyed last: the probe and the objects refer to it.
    zel::LevelRaster raster;
    zel::LevelObject probe{&raster, 0};
    std::vector<std::unique_ptr<zel::LevelObject>> objects;
};

// The fields of the objects found, relative to the probe's.
std::vector<std::pair<int, int>> offsetsOf(const std::vector<zel::LevelObject*>& found)
{
    // User values hold field x * 100 + field y: 306 becomes 3 - 5 = -2 and 6 - 5 = 1.
    std::vector<std::pair<int, int>> offsets;
    for (const zel::LevelObject* object : found)
        offsets.emplace_back(object->getUserValue() / 100 - 5, object->getUserValue() % 100 - 5);
    return offsets;
}

// Outlines reaching 500 pixels overlap the probe from wherever they stand here, so the radius
// alone decides what is found. Radius r covers a square of 2r + 1 fields a side, giving 1, 9 and
// 25 objects; those three fields away stay out.
TEST_F(CollisionTest, TheSearchWalksColumnsThenRowsWithinTheRadius)
{
    // An object that meets everything on each field from (2, 2) to (8, 8).
    for (int fx = 2; fx <= 8; ++fx)
        for (int fy = 2; fy <= 8; ++fy)
            objectAt(fx, fy, 500).setUserValue(fx * 100 + fy);

    probe.setCollisionRadius(0);
    EXPECT_EQ(offsetsOf(probe.checkCollisions(false, false)), (std::vector<std::pair<int, int>>{{0, 0}}));
    probe.setCollisionRadius(1);
    EXPECT_EQ(offsetsOf(probe.checkCollisions(false, false)),
              (std::vector<std::pair<int, int>>{
                  {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}));
    probe.setCollisionRadius(2);
    const std::vector<std::pair<int, int>> two = offsetsOf(probe.checkCollisions(false, false));
    ASSERT_EQ(two.size(), 25u);
    const std::vector<std::pair<int, int>> firstSix(two.begin(), two.begin() + 6);
    EXPECT_EQ(firstSix, (std::vector<std::pair<int, int>>{{-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, -2}}));
    EXPECT_EQ(two.back(), (std::pair<int, int>{2, 2}));
    // A negative radius leaves no field to visit, not even the probe's own.
    probe.setCollisionRadius(-1);
    EXPECT_TRUE(probe.checkCollisions(false, false).empty());
}

TEST_F(CollisionTest, EveryListingIsTestedButNeverTheProbeItself)
{
    zel::LevelObject& twice = objectAt(5, 5, 3);
    zel::LevelSubRaster* block = raster.getSubRaster(0, 0);
    // These extra entries list both objects twice in field (5, 5). Results are not reduced to
    // distinct objects, and the probe is skipped at each of its entries.
    block->addToField(&twice, 5, 5);
    block->addToField(&probe, 5, 5);
    probe.setCollisionRadius(1);
    EXPECT_EQ(probe.checkCollisions(false, false), (std::vector<zel::LevelObject*>{&twice, &twice}));
}

TEST_F(CollisionTest, ASharedOutlineIsMovedToEachPlacementBeforeItsTest)
{
    // One outline serves three placements, centred at x 110, 130 and 170. With half size 5 the
    // second begins at 125, beyond the probe's right edge at 115, so only the first is hit.
    zel::LevelObject brick(&raster, zel::LevelObject::optionMultiplePlacements);
    giveSquare(brick, 5);
    brick.placeAtField(5, 5);
    brick.placeAtField(6, 5);
    brick.placeAtField(8, 5);
    probe.setCollisionRadius(3);
    EXPECT_EQ(probe.checkCollisions(false, false), (std::vector<zel::LevelObject*>{&brick}));
    // Grown, the placement at (6, 5) touches the probe edge to edge; (8, 5) stays too far.
    giveSquare(brick, 15);
    EXPECT_EQ(probe.checkCollisions(false, false), (std::vector<zel::LevelObject*>{&brick, &brick}));
    // Both objects record the field of the last contact, even the probe, which stands in field 5.
    // The recorded positions stay each object's own, 130 and 110.
    EXPECT_EQ(brick.getCollisionFieldX(), 6);
    EXPECT_EQ(probe.getCollisionFieldX(), 6);
    EXPECT_EQ(probe.getCollisionFieldY(), 5);
    EXPECT_EQ(brick.getCollisionPositionX(), fieldCentre(6));
    EXPECT_EQ(probe.getCollisionPositionX(), fieldCentre(5));
    // The drawing offset moves every placement's outline with it.
    brick.setOffset(-12, 0);
    EXPECT_EQ(probe.checkCollisions(false, false), (std::vector<zel::LevelObject*>{&brick, &brick}));
    // With the offset the centres are 98, 118 and 158; the first two outlines, 83 to 113 and 103
    // to 133, still meet the probe at 105 to 115.
    EXPECT_EQ(brick.getCollisionPositionX(), fieldCentre(6) - 12);
    // Taking out the placement that was hit last.
    EXPECT_TRUE(brick.removeFromCollisionField());
    // isRemoved reports true although two placements stay listed. The second removal finds nothing
    // left at the recorded field and returns false.
    EXPECT_TRUE(brick.isRemoved());
    EXPECT_EQ(brick.getFieldEntryCount(), 2);
    EXPECT_FALSE(brick.removeFromCollisionField());
    // The brick dies before the fixture's raster, so its remaining placements are taken off first.
    raster.clear();
}

TEST_F(CollisionTest, OutlinesOrTheirBoxes)
{
    // An L whose corner is empty: the probe sits in the corner.
    zel::LevelObject& corner = objectAt(5, 5, 0);
    // Around the centre at 110 the arms keep to 90 to 98 in y or in x, while the box round both
    // covers 90 to 130 each way. The probe, moved to 115, spans 110 to 120: inside the box, clear
    // of the arms.
    zel::CollisionInfo l;
    l.addLine(-20, -20, 20, -12);
    l.addLine(-20, -20, -12, 20);
    corner.copyCollisionInfo(&l);
    probe.setPosition(fieldCentre(5) + 5, fieldCentre(5) + 5);
    const struct {
        bool objectBoxOnly, callBoxOnly, found;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
    for (const auto& c : cases) {
        probe.setBoundingBoxOnly(c.objectBoxOnly);
        EXPECT_EQ(probe.checkCollisions(false, c.callBoxOnly).size(), c.found ? 1u : 0u)
            << c.objectBoxOnly << c.callBoxOnly;
    }
}

TEST_F(CollisionTest, AMultiplePlacementObjectDoesNotSearch)
{
    zel::LevelObject brick(&raster, zel::LevelObject::optionMultiplePlacements);
    brick.placeAtField(5, 5);
    // Filled beforehand, so that an empty list afterwards must come from the call.
    std::vector<zel::LevelObject*> found{&probe};
    EXPECT_EQ(logged([&] { found = brick.checkCollisions(true, false); }),
              (std::vector<std::string>{
                  " w [LevelObject] Multiple placement objects must not call collision checks themselves"}));
    EXPECT_TRUE(found.empty());
    // The brick overlaps the probe, so a search that went ahead would have recorded field 5.
    EXPECT_EQ(probe.getCollisionFieldX(), 0);
    raster.clear();
}

TEST_F(CollisionTest, TheOutlineInUse)
{
    leveltest::TestTile source(&raster);
    zel::CollisionInfo sourced;
    zel::CollisionInfo explicitOutline;
    zel::LevelObject& object = objectAt(1, 1, 2);
    zel::CollisionInfo* own = object.getCollisionInfo();
    object.setCollisionSource(&source);
    // A source that gives no outline leaves the object's own in use.
    EXPECT_EQ(object.getCollisionInfo(), own);
    source.givenOutline = &sourced;
    EXPECT_EQ(object.getCollisionInfo(), &sourced);
    // An explicit outline displaces the source, and setting the source again displaces the
    // explicit one without forgetting it: it returns after the copy below, which ends the use of
    // the source.
    object.setCollisionInfo(&explicitOutline);
    EXPECT_EQ(object.getCollisionInfo(), &explicitOutline);
    object.setCollisionSource(&source);
    EXPECT_EQ(object.getCollisionInfo(), &sourced);
    // A copy goes into the object's own outline; an explicit one still wins.
    zel::CollisionInfo copied;
    copied.addLine(0, 0, 9, 9);
    object.copyCollisionInfo(&copied);
    EXPECT_EQ(object.getCollisionInfo(), &explicitOutline);
    EXPECT_EQ(own->getMaxX(), 9.0f);
}

// One contact between the probe, owned by figure p, and an object owned by tile o. The first four
// flags set it up, found and calls are the expected outcome. A call names the owner told, the
// callback, the other owner, and whether the called side started the search.
struct OwnerCase {
    const char* name;
    bool probeAsks, otherAsks, otherAccepts, notify;
    bool found;
    CallLog calls;
};

// One asking object is enough for both owners to be asked, the searcher's first. Consent comes
// before any record or message, and a refusal drops the object from the result.
TEST_F(CollisionTest, OwnersAreAskedAndToldInOrder)
{
    const std::vector<OwnerCase> cases = {
        {"nobody asks", false, false, true, true, true,
         {"p.onCollisionWithTile(o, true)", "o.onCollisionWithFigure(p, false)"}},
        {"nobody asks, the refusal is never heard", false, false, false, true, true,
         {"p.onCollisionWithTile(o, true)", "o.onCollisionWithFigure(p, false)"}},
        {"the probe asks", true, false, true, true, true,
         {"p.canCollideWithTile(o, true)", "o.canCollideWithFigure(p, false)", "p.onCollisionWithTile(o, true)",
          "o.onCollisionWithFigure(p, false)"}},
        {"the other asks: the probe's owner first", false, true, true, true, true,
         {"p.canCollideWithTile(o, true)", "o.canCollideWithFigure(p, false)", "p.onCollisionWithTile(o, true)",
          "o.onCollisionWithFigure(p, false)"}},
        {"refused", true, false, false, true, false,
         {"p.canCollideWithTile(o, true)", "o.canCollideWithFigure(p, false)"}},
        {"silent", false, false, true, false, true, {}},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog calls;
        leveltest::RecordingFigure figure("p", calls, &raster);
        leveltest::RecordingTile tile("o", calls, &raster);
        tile.accepts = c.otherAccepts;
        zel::LevelObject& other = objectAt(5, 5, 3);
        // The value -7 marks untouched fields: a refused contact leaves it on both objects, an
        // accepted one overwrites it with 5 even when nobody is told.
        other.setCollisionField(-7, -7);
        probe.setCollisionField(-7, -7);
        probe.setOwner(&figure);
        other.setOwner(&tile);
        probe.setAskOwners(c.probeAsks);
        other.setAskOwners(c.otherAsks);
        const std::vector<zel::LevelObject*> found = probe.checkCollisions(c.notify, false);
        EXPECT_EQ(found.size(), c.found ? 1u : 0u);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(other.getCollisionFieldX(), c.found ? 5 : -7);
        EXPECT_EQ(probe.getCollisionFieldY(), c.found ? 5 : -7);
        // The next case puts a new object into field (5, 5), so this one must go first; its owner
        // also ends with the loop body.
        objects.clear();
    }
}

TEST_F(CollisionTest, EachOwnerKindHearsOfTheOthersKind)
{
    CallLog calls;
    leveltest::RecordingFigure figure("f", calls, &raster);
    leveltest::RecordingTile tile("t", calls, &raster);
    leveltest::RecordingMovable movable("m", calls, &raster);
    zel::LevelObject& a = objectAt(5, 5, 3);
    zel::LevelObject& b = objectAt(5, 5, 3);
    a.setOwner(&tile);
    b.setOwner(&movable);
    probe.setOwner(&movable);
    probe.setOwner(&figure);
    // An object has one owner at a time: setting the figure displaced the movable.
    EXPECT_EQ(probe.getOwnerMovable(), nullptr);
    probe.setAskOwners(true);
    EXPECT_EQ(probe.checkCollisions(true, false).size(), 2u);
    EXPECT_EQ(calls, (CallLog{"f.canCollideWithTile(t, true)", "t.canCollideWithFigure(f, false)",
                             "f.onCollisionWithTile(t, true)", "t.onCollisionWithFigure(f, false)",
                             "f.canCollideWithMovable(m, true)", "m.canCollideWithFigure(f, false)",
                             "f.onCollisionWithMovable(m, true)", "m.onCollisionWithFigure(f, false)"}));
    // An object without owner is accepted without a question.
    calls.clear();
    zel::LevelObject& plain = objectAt(5, 5, 3);
    (void)plain;
    b.setCollisionRadius(0);
    b.setAskOwners(true);
    b.checkCollisions(true, false);
    // Now b searches, so its movable hears true. The probe comes first because the fixture placed
    // it before the others, and the contact with plain leaves no entry.
    EXPECT_EQ(calls, (CallLog{"m.canCollideWithFigure(f, true)", "f.canCollideWithMovable(m, false)",
                             "m.onCollisionWithFigure(f, true)", "f.onCollisionWithMovable(m, false)",
                             "m.canCollideWithTile(t, true)", "t.canCollideWithMovable(m, false)",
                             "m.onCollisionWithTile(t, true)", "t.onCollisionWithMovable(m, false)"}));
}

// An owner that removes objects from the searched field while it is told of
// a contact: the walk reads the field anew and never reads past its end.
TEST_F(CollisionTest, OwnersMayChangeTheFieldDuringTheSearch)
{
    // Its callback runs while checkCollisions is still walking the very field whose list it
    // shortens.
    class Remover : public leveltest::TestTile {
    public:
        using TestTile::TestTile;
        void onCollisionWithFigure(zel::GameFigure*, bool) override
        {
            for (zel::LevelObject* object : victims)
                object->removePlacement();
            if (clearAll)
                raster->clear();
        }
        std::vector<zel::LevelObject*> victims;
        bool clearAll = false;
    };
    leveltest::TestFigure figure(&raster);
    probe.setOwner(&figure);
    Remover remover(&raster);
    zel::LevelObject& first = objectAt(5, 5, 3);
    zel::LevelObject& second = objectAt(5, 5, 3);
    zel::LevelObject& third = objectAt(5, 5, 3);
    first.setOwner(&remover);
    // The field lists probe, first, second and third at indexes 0 to 3. The callback at index 1
    // leaves probe and third, so the next index, 2, is already past the end.
    remover.victims = {&first, &second};
    probe.setCollisionRadius(1);
    // first leaves, and second with it; third moves into an index already
    // passed and is not tested in this search.
    EXPECT_EQ(probe.checkCollisions(true, false), (std::vector<zel::LevelObject*>{&first}));
    (void)third;

    zel::LevelObject& fourth = objectAt(5, 5, 3);
    fourth.setOwner(&remover);
    remover.victims.clear();
    remover.clearAll = true;
    // The field now holds probe, third and fourth. third has no owner and is simply found; the
    // contact with fourth empties the raster but stays in the result, and the fields still to be
    // walked yield nothing. The probe loses its own placement too.
    EXPECT_EQ(probe.checkCollisions(true, false).size(), 2u);
    EXPECT_FALSE(probe.isPlaced());
}

} // namespace
