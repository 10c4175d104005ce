/*
 * Checks conversions between quaternions, Euler angles and axis with angle, together with
 * normalising, inverting and the setters. Components are given in the order w, x, y, z and angles
 * are in degrees. Heading turns about y, attitude about z and bank about x. Many inputs are
 * deliberately longer than 1, because the angles must not depend on the quaternion's length. The
 * zero quaternion is legal input, and its results are fixed here too.
 */
#include "foundation/QuaternionRotation.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/AxisRotation.h"
#include "foundation/EulerRotation.h"

namespace {

using zel::QuaternionRotation;

// The inputs are written with five decimals, such as 0.70711 for the root of one half, so angles
// and components can only be compared within tolerances.
const float DEGREES = 1e-3f;
const float UNIT = 1e-5f;

// Compares exactly and so suits only values that come out without stray rounding. A -0 passes
// where 0 is expected.
void expectQuaternion(const QuaternionRotation& q, float w, float x, float y, float z)
{
    EXPECT_EQ(q.getQuaternion0(), w);
    EXPECT_EQ(q.getQuaternion1(), x);
    EXPECT_EQ(q.getQuaternion2(), y);
    EXPECT_EQ(q.getQuaternion3(), z);
}

TEST(QuaternionRotation, ToEuler)
{
    struct Case {
        const char* name;
        QuaternionRotation q;
        float heading, attitude, bank;
    };
    // The attitude's sine is 2 * (x * y + z * w) over the squared length: for the long mixed case
    // 2 * 1 / 4 = 0.5, so 30 degrees. At the poles heading and bank turn about the same axis, and
    // these cases expect both to be 0.
    const Case cases[] = {
        {"about y", QuaternionRotation(0.70711f, 0, 0.70711f, 0), 90, 0, 0},
        {"about z, north pole", QuaternionRotation(0.70711f, 0, 0, 0.70711f), 0, 90, 0},
        {"about -z, south pole", QuaternionRotation(0.70711f, 0, 0, -0.70711f), 0, -90, 0},
        {"mixed", QuaternionRotation(0.70711f, 0.5f, 0.5f, 0), 54.73561f, 30, 54.73561f},
        {"identity", QuaternionRotation(1, 0, 0, 0), 0, 0, 0},
        {"long identity", QuaternionRotation(2, 0, 0, 0), 0, 0, 0},
        {"long, about y", QuaternionRotation(3, 0, 3, 0), 90, 0, 0},
        {"long, mixed", QuaternionRotation(1.41422f, 1, 1, 0), 54.73561f, 30, 54.73561f},
        {"long, north pole", QuaternionRotation(2, 0, 0, 2), 0, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.q.getHeading(), c.heading, DEGREES);
        EXPECT_NEAR(c.q.getAttitude(), c.attitude, DEGREES);
        EXPECT_NEAR(c.q.getBank(), c.bank, DEGREES);
    }
}

TEST(QuaternionRotation, ToAxisAngle)
{
    struct Case {
        const char* name;
        QuaternionRotation q;
        float angle, x, y, z;
    };
    // The angle is twice the arc cosine of w over the length, so w = 0 means 180 degrees even for
    // the zero quaternion. Without a vector part there is no direction, and the axis is then zero
    // and not some default direction.
    const Case cases[] = {
        {"about y", QuaternionRotation(0.70711f, 0, 0.70711f, 0), 90, 0, 1, 0},
        {"mixed", QuaternionRotation(0.70711f, 0.5f, 0.5f, 0), 90, 0.70711f, 0.70711f, 0},
        {"identity", QuaternionRotation(1, 0, 0, 0), 0, 0, 0, 0},
        {"long identity", QuaternionRotation(2, 0, 0, 0), 0, 0, 0, 0},
        {"zero", QuaternionRotation(0, 0, 0, 0), 180, 0, 0, 0},
        {"long half turn", QuaternionRotation(0, 0, 0, 4), 180, 0, 0, 1},
        {"long, mixed", QuaternionRotation(1.41422f, 1, 1, 0), 90, 0.70711f, 0.70711f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.q.getAxisAngle(), c.angle, DEGREES);
        EXPECT_NEAR(c.q.getAxisX(), c.x, UNIT);
        EXPECT_NEAR(c.q.getAxisY(), c.y, UNIT);
        EXPECT_NEAR(c.q.getAxisZ(), c.z, UNIT);
    }
}

TEST(QuaternionRotation, ZeroQuaternionHasNoAttitude)
{
    // Default construction gives the zero quaternion, not the identity. Its attitude would need 0
    // / 0 and is NaN, which needs isnan() because NaN equals nothing.
    QuaternionRotation zero;
    EXPECT_EQ(zero.getHeading(), 0.0f);
    EXPECT_EQ(zero.getBank(), 0.0f);
    EXPECT_TRUE(std::isnan(zero.getAttitude()));
}

TEST(QuaternionRotation, NormalizedAndInverted)
{
    expectQuaternion(QuaternionRotation(2, 0, 0, 0).normalized(), 1, 0, 0, 0);
    // The length is 5, so 3 and 4 become 0.6 and 0.8. The zero quaternion in the next check has no
    // length to divide by and stays zero.
    expectQuaternion(QuaternionRotation(0, 3, 0, 4).normalized(), 0, 0.6f, 0, 0.8f);
    expectQuaternion(QuaternionRotation(0, 0, 0, 0).normalized(), 0, 0, 0, 0);
    expectQuaternion(QuaternionRotation(0, 1, 0, 0).normalized(), 0, 1, 0, 0);
    // The result is the unit conjugate: z = 2 becomes -1. The algebraic inverse would give -0.5,
    // so multiplying a long quaternion by inverted() does not give the identity.
    expectQuaternion(QuaternionRotation(0, 0, 0, 2).inverted(), 0, 0, 0, -1);
    expectQuaternion(QuaternionRotation(1, 0, 0, 0).inverted(), 1, -0.0f, -0.0f, -0.0f);
}

TEST(QuaternionRotation, SettersMakeTheCachesStaleAndResetIsZero)
{
    QuaternionRotation q(1, 0, 0, 0);
    // These reads fill the cached Euler and axis values. Without them the checks after the setters
    // would pass even if a setter left old values in place.
    EXPECT_NEAR(q.getHeading(), 0, DEGREES);
    EXPECT_NEAR(q.getAxisAngle(), 0, DEGREES);

    q.setW(0.70711f);
    q.setY(0.70711f);
    EXPECT_NEAR(q.getHeading(), 90, DEGREES);
    EXPECT_NEAR(q.getAxisAngle(), 90, DEGREES);
    EXPECT_NEAR(q.getAxisY(), 1, UNIT);

    // Each round clears the previous component and sets another, so that a getter answering from
    // the earlier state would give a wrong angle.
    q.setY(0);
    q.setX(0.70711f);
    EXPECT_NEAR(q.getBank(), 90, DEGREES);
    EXPECT_NEAR(q.getAxisX(), 1, UNIT);

    q.setX(0);
    q.setZ(0.70711f);
    EXPECT_NEAR(q.getAttitude(), 90, DEGREES);

    q.reset();
    expectQuaternion(q, 0, 0, 0, 0);
    // After reset() the angle is 180 and not 0, since w is 0.
    EXPECT_NEAR(q.getAxisAngle(), 180, DEGREES);
}

TEST(QuaternionRotation, FromOtherRotations)
{
    // Half of 270 degrees is 135, so w is its cosine, -0.70711, and z is its sine times 2,
    // 1.41421. The axis is taken at its given length, so a long axis makes a long quaternion.
    QuaternionRotation fromAxis{zel::AxisRotation(270, 0, 0, 2)};
    EXPECT_NEAR(fromAxis.getQuaternion0(), -0.70711f, UNIT);
    EXPECT_NEAR(fromAxis.getQuaternion3(), 1.41421f, UNIT);

    // With half angles of 15, 20 and 25 degrees, w is the product of the cosines minus that of the
    // sines, 0.82263 - 0.03741 = 0.78522. Three different angles reveal any mix-up of the turns or
    // their order.
    QuaternionRotation fromEuler{zel::EulerRotation(30, 40, 50)};
    EXPECT_NEAR(fromEuler.getQuaternion0(), 0.78522f, UNIT);
    EXPECT_NEAR(fromEuler.getQuaternion1(), 0.46383f, UNIT);
    EXPECT_NEAR(fromEuler.getQuaternion2(), 0.36004f, UNIT);
    EXPECT_NEAR(fromEuler.getQuaternion3(), 0.19663f, UNIT);
    EXPECT_NEAR(fromEuler.getHeading(), 30, DEGREES);
    EXPECT_NEAR(fromEuler.getAttitude(), 40, DEGREES);
    EXPECT_NEAR(fromEuler.getBank(), 50, DEGREES);
}

} // namespace
