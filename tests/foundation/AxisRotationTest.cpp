/*
 * Checks a rotation stored as an angle in degrees and an axis, and its conversions to Euler angles
 * and to a quaternion. Both results are cached, so a setter has to make them stale before the next
 * read. The two conversions treat the axis differently: the Euler angles use only its direction,
 * while the quaternion takes its length as it stands. Rotations of the other classes are converted
 * the opposite way, into angle and axis.
 */
#include "foundation/AxisRotation.h"

#include <gtest/gtest.h>

#include "foundation/EulerRotation.h"
#include "foundation/QuaternionRotation.h"

namespace {

using zel::AxisRotation;

// The expected values are rounded to about five decimals, so the tolerances only have to absorb
// that and float error.
const float DEGREES = 1e-3f;
const float UNIT = 1e-5f;

TEST(AxisRotation, ToEuler)
{
    struct Case {
        const char* name;
        AxisRotation r;
        float heading, attitude, bank;
    };
    // Heading turns about y, attitude about z and bank about x. At an attitude of 90 or -90
    // heading and bank can no longer be told apart, and bank is reported as 0. The south pole row
    // gives a heading of -360, a full turn, not 0. The diagonal axis has length 1.414 yet gives
    // the angles of a unit axis.
    const Case cases[] = {
        {"about y", AxisRotation(90, 0, 1, 0), 90, 0, 0},
        {"about x", AxisRotation(90, 1, 0, 0), 0, 0, 90},
        {"about z, north pole", AxisRotation(90, 0, 0, 1), 0, 90, 0},
        {"long diagonal axis", AxisRotation(30, 1, 1, 0), 20.75357f, 3.84097f, 20.75357f},
        {"south pole, long axis", AxisRotation(270, 0, 0, 2), -360, -90, 0},
        {"negative about y", AxisRotation(-45, 0, 1, 0), -45, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.r.getHeading(), c.heading, DEGREES);
        EXPECT_NEAR(c.r.getAttitude(), c.attitude, DEGREES);
        EXPECT_NEAR(c.r.getBank(), c.bank, DEGREES);
    }
}

TEST(AxisRotation, ToQuaternionUsesTheAxisAsStored)
{
    struct Case {
        const char* name;
        AxisRotation r;
        float w, x, y, z;
    };
    // The parts are the cosine of half the angle and the axis times its sine. For 270 degrees
    // about (0, 0, 2) half the angle is 135, which gives -0.70711 and 2 * 0.70711 = 1.41421, so
    // the result is not of unit length.
    const Case cases[] = {
        {"about y", AxisRotation(90, 0, 1, 0), 0.70711f, 0, 0.70711f, 0},
        {"about z", AxisRotation(90, 0, 0, 1), 0.70711f, 0, 0, 0.70711f},
        {"diagonal", AxisRotation(30, 1, 1, 0), 0.96593f, 0.25882f, 0.25882f, 0},
        {"long axis", AxisRotation(270, 0, 0, 2), -0.70711f, 0, 0, 1.41421f},
        {"zero", AxisRotation(0, 0, 0, 0), 1, 0, 0, 0},
        {"default", AxisRotation(), 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.r.getQuaternion0(), c.w, UNIT);
        EXPECT_NEAR(c.r.getQuaternion1(), c.x, UNIT);
        EXPECT_NEAR(c.r.getQuaternion2(), c.y, UNIT);
        EXPECT_NEAR(c.r.getQuaternion3(), c.z, UNIT);
    }
}

TEST(AxisRotation, SettersMakeTheCachesStale)
{
    AxisRotation r(90, 0, 1, 0);
    // Reading both forms first fills both caches; without these reads the setters below would have
    // nothing to make stale.
    EXPECT_NEAR(r.getHeading(), 90, DEGREES);
    EXPECT_NEAR(r.getQuaternion2(), 0.70711f, UNIT);

    r.setAngle(45);
    EXPECT_NEAR(r.getHeading(), 45, DEGREES);
    EXPECT_NEAR(r.getQuaternion2(), 0.38268f, UNIT);

    // Between these two setters the axis is zero. No angle is read until the second one has given
    // it a direction again.
    r.setAxisY(0);
    r.setAxisX(1);
    EXPECT_NEAR(r.getHeading(), 0, DEGREES);
    EXPECT_NEAR(r.getBank(), 45, DEGREES);
    EXPECT_NEAR(r.getQuaternion1(), 0.38268f, UNIT);

    r.setAxisX(0);
    r.setAxisZ(1);
    EXPECT_NEAR(r.getAttitude(), 45, DEGREES);

    r.reset();
    EXPECT_EQ(r.getAxisAngle(), 0.0f);
    EXPECT_EQ(r.getAxisZ(), 0.0f);
    EXPECT_EQ(r.getQuaternion0(), 1.0f);
}

TEST(AxisRotation, ZeroAxisKeepsTheEulerCache)
{
    EXPECT_EQ(AxisRotation(90, 0, 0, 0).getHeading(), 0.0f);

    AxisRotation r(90, 0, 1, 0);
    EXPECT_NEAR(r.getHeading(), 90, DEGREES);
    // A zero axis has no direction to compute Euler angles from, so the last ones stay: 90 here,
    // and 0 on the new object above. The quaternion needs no direction and is computed afresh,
    // with its y part now 0.
    r.setAxisY(0);
    EXPECT_NEAR(r.getHeading(), 90, DEGREES);
    EXPECT_NEAR(r.getQuaternion0(), 0.70711f, UNIT);
    EXPECT_EQ(r.getQuaternion2(), 0.0f);
}

TEST(AxisRotation, InvertedNegatesTheAngle)
{
    // The axis keeps its length and sign; turning it round as well would cancel the negated angle.
    AxisRotation inverse = AxisRotation(30, 1, 2, 3).inverted();
    EXPECT_EQ(inverse.getAxisAngle(), -30.0f);
    EXPECT_EQ(inverse.getAxisX(), 1.0f);
    EXPECT_EQ(inverse.getAxisY(), 2.0f);
    EXPECT_EQ(inverse.getAxisZ(), 3.0f);
}

TEST(AxisRotation, FromOtherRotations)
{
    // The axis that comes out of a conversion has unit length, as the squares of these three parts
    // add up to 1.
    AxisRotation fromEuler{zel::EulerRotation(30, 40, 50)};
    EXPECT_NEAR(fromEuler.getAxisAngle(), 76.5178f, DEGREES);
    EXPECT_NEAR(fromEuler.getAxisX(), 0.74906f, UNIT);
    EXPECT_NEAR(fromEuler.getAxisY(), 0.58145f, UNIT);
    EXPECT_NEAR(fromEuler.getAxisZ(), 0.31754f, UNIT);
    // Round trip through the stored form of another class.
    EXPECT_NEAR(fromEuler.getHeading(), 30, DEGREES);
    EXPECT_NEAR(fromEuler.getAttitude(), 40, DEGREES);
    EXPECT_NEAR(fromEuler.getBank(), 50, DEGREES);

    // A first part of 0.70711 is the cosine of 45, so the angle is 90; dividing 0.5 by the sine of
    // 45 gives the axis parts of 0.70711.
    AxisRotation fromQuaternion{zel::QuaternionRotation(0.70711f, 0.5f, 0.5f, 0)};
    EXPECT_NEAR(fromQuaternion.getAxisAngle(), 90, DEGREES);
    EXPECT_NEAR(fromQuaternion.getAxisX(), 0.70711f, UNIT);
    EXPECT_NEAR(fromQuaternion.getAxisY(), 0.70711f, UNIT);
    EXPECT_NEAR(fromQuaternion.getAxisZ(), 0, UNIT);

    // The reference keeps the temporary alive. Because its type is the base class, the copy below
    // goes through the conversion from any rotation and not through the copy constructor.
    const zel::Rotation& base = AxisRotation(10, 0, 0, 1);
    AxisRotation copy(base);
    EXPECT_EQ(copy.getAxisAngle(), 10.0f);
    EXPECT_EQ(copy.getAxisZ(), 1.0f);
}

} // namespace
