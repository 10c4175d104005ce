/*
 * Checks that heading, attitude and bank, in degrees, convert to an axis with an angle and to a
 * quaternion, and back from both. The expected values fix the convention: heading turns about y,
 * attitude about z and bank about x. One test reads converted values between changes to the same
 * object, since a result kept from an earlier read must not survive a change.
 */
#include "foundation/EulerRotation.h"

#include <gtest/gtest.h>

#include "foundation/AxisRotation.h"
#include "foundation/QuaternionRotation.h"

namespace {

using zel::EulerRotation;

// Angles get the wider tolerance: near 360 neighbouring floats are about 3e-5 apart, more than
// UNIT allows.
const float DEGREES = 1e-3f;
const float UNIT = 1e-5f;

TEST(EulerRotation, ToAxisAngle)
{
    struct Case {
        const char* name;
        EulerRotation r;
        float angle, x, y, z;
    };
    // No rotation has no axis of its own, so x is expected. A full turn keeps its 360 degrees but
    // also falls back to x, as the sine of its half angle is zero.
    const Case cases[] = {
        {"heading", EulerRotation(90, 0, 0), 90, 0, 1, 0},
        {"attitude", EulerRotation(0, 90, 0), 90, 0, 0, 1},
        {"bank", EulerRotation(0, 0, 90), 90, 1, 0, 0},
        {"all three", EulerRotation(30, 40, 50), 76.5178f, 0.74906f, 0.58145f, 0.31754f},
        {"identity", EulerRotation(0, 0, 0), 0, 1, 0, 0},
        {"default", EulerRotation(), 0, 1, 0, 0},
        {"full turn", EulerRotation(360, 0, 0), 360, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.r.getAxisAngle(), c.angle, DEGREES);
        EXPECT_NEAR(c.r.getAxisX(), c.x, UNIT);
        EXPECT_NEAR(c.r.getAxisY(), c.y, UNIT);
        EXPECT_NEAR(c.r.getAxisZ(), c.z, UNIT);
    }
}

TEST(EulerRotation, ToQuaternion)
{
    struct Case {
        const char* name;
        EulerRotation r;
        float w, x, y, z;
    };
    // A quaternion holds half angles: a bank of -90 gives cos(-45) = 0.70711 and sin(-45) =
    // -0.70711, so the sign shows in x alone.
    const Case cases[] = {
        {"all three", EulerRotation(30, 40, 50), 0.78522f, 0.46383f, 0.36004f, 0.19663f},
        {"identity", EulerRotation(0, 0, 0), 1, 0, 0, 0},
        {"heading", EulerRotation(90, 0, 0), 0.70711f, 0, 0.70711f, 0},
        {"bank", EulerRotation(0, 0, -90), 0.70711f, -0.70711f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.r.getQuaternion0(), c.w, UNIT);
        EXPECT_NEAR(c.r.getQuaternion1(), c.x, UNIT);
        EXPECT_NEAR(c.r.getQuaternion2(), c.y, UNIT);
        EXPECT_NEAR(c.r.getQuaternion3(), c.z, UNIT);
    }
}

TEST(EulerRotation, SettersAndAddersMakeTheCachesStale)
{
    EulerRotation r(90, 0, 0);
    // These reads come before the setters on purpose; without them there would be no earlier
    // result to go stale.
    EXPECT_NEAR(r.getAxisY(), 1, UNIT);
    EXPECT_NEAR(r.getQuaternion0(), 0.70711f, UNIT);

    r.setHeading(0);
    r.setBank(90);
    EXPECT_NEAR(r.getAxisX(), 1, UNIT);
    EXPECT_NEAR(r.getAxisY(), 0, UNIT);
    EXPECT_NEAR(r.getQuaternion1(), 0.70711f, UNIT);

    r.addBank(-60);
    EXPECT_EQ(r.getBank(), 30.0f);
    EXPECT_NEAR(r.getAxisAngle(), 30, DEGREES);
    EXPECT_NEAR(r.getQuaternion0(), 0.96593f, UNIT);

    r.setBank(0);
    r.setAttitude(20);
    r.addAttitude(10);
    r.addHeading(5);
    EXPECT_EQ(r.getAttitude(), 30.0f);
    EXPECT_EQ(r.getHeading(), 5.0f);
    // sin(15) * cos(2.5) = 0.25857, from half of attitude 30 and half of heading 5, so both adders
    // must have taken effect.
    EXPECT_NEAR(r.getQuaternion3(), 0.25857f, UNIT);

    r.reset();
    EXPECT_EQ(r.getHeading(), 0.0f);
    EXPECT_EQ(r.getAttitude(), 0.0f);
    EXPECT_NEAR(r.getAxisAngle(), 0, DEGREES);
    EXPECT_EQ(r.getQuaternion0(), 1.0f);
}

TEST(EulerRotation, FromOtherRotations)
{
    struct Case {
        const char* name;
        EulerRotation r;
        float heading, attitude, bank;
    };
    // For the quaternion, attitude is asin(2 * (x * y + z * w)) = asin(0.5) = 30. The cast in the
    // last case hides the concrete type, so the copy goes through the constructor for any
    // Rotation.
    const Case cases[] = {
        {"axis", EulerRotation(zel::AxisRotation(90, 0, 1, 0)), 90, 0, 0},
        {"quaternion", EulerRotation(zel::QuaternionRotation(0.70711f, 0.5f, 0.5f, 0)), 54.73561f, 30, 54.73561f},
        {"copy", EulerRotation(static_cast<const zel::Rotation&>(EulerRotation(1, 2, 3))), 1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.r.getHeading(), c.heading, DEGREES);
        EXPECT_NEAR(c.r.getAttitude(), c.attitude, DEGREES);
        EXPECT_NEAR(c.r.getBank(), c.bank, DEGREES);
    }
}

} // namespace
