/*
 * Checks the overlap test for boxes and the detector that looks for a hit between two sets of
 * them. Boxes are added by position and size with a flag and three values, and detect copies the
 * data of the first overlapping pair into a record that the getters read. The record survives a
 * search without a hit and is emptied by clear. Scaling is checked from outside, by probing the
 * edges with boxes of no size.
 */
#include "figures/CollisionDetector.h"

#include <gtest/gtest.h>

namespace {

using Box = zel::CollisionDetector::Box;

// Takes the four edges as they are, without sorting them, so that boxes with a negative width or
// height can be built.
Box box(float left, float top, float right, float bottom)
{
    Box b;
    b.left = left;
    b.top = top;
    b.right = right;
    b.bottom = bottom;
    return b;
}

TEST(CollisionDetector, BoxesOverlapUpToTouchingEdges)
{
    struct Case {
        const char* name;
        Box a, b;
        bool overlap;
    };
    // Edges are inclusive: 10 against 10 overlaps, 10 against 10.5 does not. A box from 5 to 4
    // would pass a plain comparison of edges with 0 to 10, so negative sizes have to be refused
    // separately.
    const Case cases[] = {
        {"corners touching", box(0, 0, 10, 10), box(10, 10, 20, 20), true},
        {"edges touching", box(0, 0, 10, 10), box(10, 0, 20, 10), true},
        {"a gap of half a unit", box(0, 0, 10, 10), box(10.5f, 0, 20, 20), false},
        {"apart vertically only", box(0, 0, 10, 10), box(0, 11, 10, 20), false},
        {"one inside the other", box(0, 0, 10, 10), box(2, 2, 3, 3), true},
        {"crossing", box(0, 4, 10, 6), box(4, 0, 6, 10), true},
        {"negative width", box(5, 0, 4, 10), box(0, 0, 10, 10), false},
        {"negative height", box(0, 5, 10, 4), box(0, 0, 10, 10), false},
    };
    for (const Case& c : cases) {
        // Asked both ways round, since the answer must not depend on which box comes first.
        EXPECT_EQ(zel::CollisionDetector::intersects(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(zel::CollisionDetector::intersects(c.b, c.a), c.overlap) << c.name;
    }
}

TEST(CollisionDetector, TheFirstOverlappingPairInOrderFillsTheHitRecord)
{
    zel::CollisionDetector detector;
    // The arguments are x, y, width, height, flag and three values; the result is the index within
    // the set. This box spans 0 to 10, the next one 100 to 110 across.
    EXPECT_EQ(detector.addFirst(0, 0, 10, 10, 1, 11, 12, 13), 0);
    EXPECT_EQ(detector.addFirst(100, 0, 10, 10, 2, 21, 22, 23), 1);
    // B0 meets A1, B1 meets A0: A0 comes first.
    EXPECT_EQ(detector.addSecond(105, 5, 10, 10, 3, 31, 32, 33), 0);
    EXPECT_EQ(detector.addSecond(5, 5, 10, 10, 4, 41, 42, 43), 1);
    ASSERT_TRUE(detector.detect());
    EXPECT_EQ(detector.getFirstIndex(), 0u);
    EXPECT_EQ(detector.getSecondIndex(), 1u);
    EXPECT_EQ(detector.getFirstFlag(), 1);
    EXPECT_EQ(detector.getSecondFlag(), 4);
    EXPECT_EQ(detector.getFirstValue1(), 11u);
    EXPECT_EQ(detector.getSecondValue1(), 41u);
    EXPECT_EQ(detector.getFirstValue2(), 12u);
    EXPECT_EQ(detector.getSecondValue2(), 42u);
    EXPECT_EQ(detector.getFirstValue3(), 13u);
    EXPECT_EQ(detector.getSecondValue3(), 43u);

    // Nothing found: the record stays.
    detector.clearSecond();
    EXPECT_FALSE(detector.detect());
    // Spans 50 to 51, which lies between the two boxes of the first set.
    detector.addSecond(50, 50, 1, 1, 5, 0, 0, 0);
    EXPECT_FALSE(detector.detect());
    EXPECT_EQ(detector.getSecondValue1(), 41u);

    // Unlike clearSecond, this also wipes the hit record.
    detector.clear();
    EXPECT_FALSE(detector.detect());
    EXPECT_EQ(detector.getFirstIndex(), 0u);
    EXPECT_EQ(detector.getSecondIndex(), 0u);
    EXPECT_EQ(detector.getFirstFlag(), 0);
    EXPECT_EQ(detector.getSecondFlag(), 0);
    // Joined by OR, the six values give 0 only if each of them is 0.
    EXPECT_EQ(detector.getFirstValue1() | detector.getSecondValue1() | detector.getFirstValue2() |
                  detector.getSecondValue2() | detector.getFirstValue3() | detector.getSecondValue3(),
              0u);
    // Indices start again after a clear.
    EXPECT_EQ(detector.addFirst(0, 0, 1, 1, 0, 0, 0, 0), 0);
}

// Whether a point at (x, y) meets a box of the first set.
bool meets(zel::CollisionDetector& detector, float x, float y)
{
    // Removes the point of the previous call, which could otherwise still give a hit.
    detector.clearSecond();
    // A box of no size still counts as overlapping because touching edges do, so it can probe an
    // edge exactly.
    detector.addSecond(x, y, 0, 0, 0, 0, 0, 0);
    return detector.detect();
}

TEST(CollisionDetector, ScalingWorksAboutTheCentreAndMirrorsWithoutBreakingTheEdgeOrder)
{
    struct Case {
        float sx, sy;
        float left, top, right, bottom;
    };
    // The box is 10 by 20 with its centre at (5, 10). A factor of 2 gives 5 - 10 = -5 to 5 + 10 =
    // 15 across. A factor of -2 gives the same two edges swapped, and they must be put back in
    // order or the box would have a negative width and meet nothing.
    const Case cases[] = {
        {2, 2, -5, -10, 15, 30},
        {-1, -1, 0, 0, 10, 20},
        {0.5f, 3, 2.5f, -20, 7.5f, 40},
        {-2, 0.5f, -5, 5, 15, 15},
    };
    const float step = 0.01f;
    for (const Case& c : cases) {
        zel::CollisionDetector detector;
        detector.addFirst(0, 0, 10, 20, 0, 0, 0, 0);
        detector.scaleFirst(0, c.sx, c.sy);
        const float midX = (c.left + c.right) / 2;
        const float midY = (c.top + c.bottom) / 2;
        EXPECT_TRUE(meets(detector, c.left, c.top)) << c.sx << ", " << c.sy;
        EXPECT_TRUE(meets(detector, c.right, c.bottom)) << c.sx << ", " << c.sy;
        // Each miss is tried just outside one edge and halfway along it, so no other edge can be
        // the reason for it.
        EXPECT_FALSE(meets(detector, c.left - step, midY)) << c.sx << ", " << c.sy;
        EXPECT_FALSE(meets(detector, c.right + step, midY)) << c.sx << ", " << c.sy;
        EXPECT_FALSE(meets(detector, midX, c.top - step)) << c.sx << ", " << c.sy;
        EXPECT_FALSE(meets(detector, midX, c.bottom + step)) << c.sx << ", " << c.sy;
    }
}

TEST(CollisionDetector, ScalingABoxThatIsNotThereChangesNothing)
{
    zel::CollisionDetector detector;
    detector.addFirst(0, 0, 10, 10, 0, 0, 0, 0);
    detector.addSecond(20, 0, 10, 10, 0, 0, 0, 0);
    // One index below the range, the first one past the end and one far beyond. Were such an index
    // applied to box 0 instead, the factor 10 would stretch it to -45 to 55 and it would meet the
    // second box.
    for (int index : {-1, 1, 1000}) {
        detector.scaleFirst(index, 10, 10);
        detector.scaleSecond(index, 10, 10);
    }
    EXPECT_FALSE(detector.detect());
    // The boxes that are there still scale.
    detector.scaleFirst(0, 3, 1);
    // Scaled by 3 about its centre at 5, the first box reaches from -10 to 20 and just touches the
    // second one's left edge at 20.
    EXPECT_TRUE(detector.detect());
}

} // namespace
