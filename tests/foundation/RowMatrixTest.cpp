/*
 * Pins down a 4x4 row-major float matrix: determinant, inverses, transforms applied in place and
 * projection builders. The translation stands in the last column, elements 3, 7 and 11, so a
 * matrix acts on column vectors. Expected values are written out by hand or come from the plain
 * product below, which uses none of the class's arithmetic. Comparisons are exact where two routes
 * must round alike, and take a tolerance where they need not.
 */
#include "foundation/RowMatrix.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using zel::RowMatrix;
using zel::Vector3;

const RowMatrix identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
// The bottom row is not 0, 0, 0, 1, so invert() must take the general path, and a row operation
// that reads the bottom row shows its effect.
const RowMatrix general{{2, 0.5f, 1, 0.25f, 3, 4, 0.5f, 0.125f, 1, 2, 5, 0.75f, 7, 8, 9, 1.5f}};

// Each element gets a different value, so a misplaced one is noticed. Starting from 1 also leaves
// no zeros, which shows whether a builder writes all sixteen elements.
RowMatrix numbered(float first)
{
    RowMatrix m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = first + static_cast<float>(i);
    }
    return m;
}

// A rotation about (2, 3, 6) / 7 plus the translation (5, -3, 2), built by hand.
RowMatrix rigid()
{
    RowMatrix m = identity;
    // The axis has unit length, since 4 + 9 + 36 = 49. It must, because rotate() does not
    // normalise it and the result would otherwise not be rigid.
    m.rotate(50.0f, 2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f);
    // The translation is set after the rotation: rotate() applies on the left and would turn a
    // translation already there.
    m.m[3] = 5.0f;
    m.m[7] = -3.0f;
    m.m[11] = 2.0f;
    return m;
}

// Row-by-column reference product: element (r, c) is row r of a times column c of b. With column
// vectors, b acts first and a second.
RowMatrix product(const RowMatrix& a, const RowMatrix& b)
{
    RowMatrix p;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            }
            p.m[r * 4 + c] = sum;
        }
    }
    return p;
}

void expectElements(const RowMatrix& m, const float (&expected)[16])
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], expected[i]) << "element " << i;
    }
}

// Exact equality, for results that must come from the same arithmetic; a difference in the last
// bit fails. Zeros of either sign count as equal.
void expectSame(const RowMatrix& a, const RowMatrix& b)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
    }
}

void expectNear(const RowMatrix& a, const RowMatrix& b, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }
}

// One order of the product is enough: for square matrices a right inverse is also the left
// inverse.
void expectInverseOf(const RowMatrix& inverse, const RowMatrix& m)
{
    expectNear(product(m, inverse), identity, 1e-4f);
}

TEST(RowMatrixTest, TransposeSwapsAcrossTheDiagonal)
{
    RowMatrix m = numbered(0.0f);
    RowMatrix& result = m.transpose();
    EXPECT_EQ(&result, &m);
    // Counting from zero makes each value its old index, so element 1 must now hold 4, the start
    // of the second row.
    expectElements(m, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15});
}

TEST(RowMatrixTest, DeterminantExpandsAlongTheFirstRow)
{
    struct Case {
        RowMatrix m;
        float expected;
    };
    // The second case is 3 * 4 * (2 * 1 - 1 * 1) = 12. The last reverses the column order, which
    // is two swaps, so 5 * 2 * 3 * 1 keeps its plus sign.
    const Case cases[] = {
        {identity, 1.0f},
        {{{2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 1}}, 12.0f},
        {{{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, -1.0f},
        {{{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}}, 0.0f},
        {{{0, 0, 0, 5, 0, 0, 2, 0, 0, 3, 0, 0, 1, 0, 0, 0}}, 30.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m.determinant(), c.expected);
    }
}

TEST(RowMatrixTest, InversesAgreeWithTheTrueInverse)
{
    struct Case {
        const char* name;
        // A member pointer lets one loop run every inverse, and check that each works in place and
        // returns its own object.
        RowMatrix& (RowMatrix::*invert)();
        RowMatrix m;
    };
    const Case cases[] = {
        {"rigid", &RowMatrix::invertRigid, rigid()},
        {"affine", &RowMatrix::invertAffine, rigid()},
        {"affine with scale", &RowMatrix::invertAffine, {{2, 1, 0, 3, 0, 4, 1, -2, 1, 0, 5, 1, 0, 0, 0, 1}}},
        {"partitioned", &RowMatrix::invertPartitioned, general},
        {"general", &RowMatrix::invertGeneral, general},
        {"invert, affine", &RowMatrix::invert, rigid()},
        {"invert, general", &RowMatrix::invert, general},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowMatrix inverse = c.m;
        RowMatrix& result = (inverse.*c.invert)();
        EXPECT_EQ(&result, &inverse);
        expectInverseOf(inverse, c.m);
    }
}

TEST(RowMatrixTest, InvertTakesTheAffinePathOnlyForAnExactBottomRow)
{
    RowMatrix affine = rigid();
    RowMatrix viaInvert = affine;
    RowMatrix viaAffine = affine;
    expectSame(viaInvert.invert(), viaAffine.invertAffine());

    RowMatrix nearlyAffine = rigid();
    // This is the next float above 1, so even the smallest deviation in the corner must send
    // invert() to the general path.
    nearlyAffine.m[15] = 1.0000001f;
    viaInvert = nearlyAffine;
    RowMatrix viaGeneral = nearlyAffine;
    expectSame(viaInvert.invert(), viaGeneral.invertGeneral());

    viaInvert = general;
    viaGeneral = general;
    expectSame(viaInvert.invert(), viaGeneral.invertGeneral());
}

TEST(RowMatrixTest, RigidAndAffineInversesKeepTheBottomRow)
{
    // The bottom row is filled with values no affine matrix has, to show that both inverses leave
    // elements 12 to 15 as they found them.
    RowMatrix m = rigid();
    m.m[12] = 7.0f;
    m.m[13] = 8.0f;
    m.m[14] = 9.0f;
    m.m[15] = 10.0f;
    RowMatrix r = m;
    r.invertRigid();
    RowMatrix a = m;
    a.invertAffine();
    for (int i = 12; i < 16; ++i) {
        EXPECT_EQ(r.m[i], m.m[i]);
        EXPECT_EQ(a.m[i], m.m[i]);
    }
}

TEST(RowMatrixTest, AffineInverseOfASingularPartNegatesTheTranslation)
{
    // The second row of the 3x3 part is twice the first, so that part becomes the identity and the
    // translation (5, 6, 7) only changes sign. The result is not an inverse, and nothing in it
    // tells the caller so.
    RowMatrix m{{1, 2, 3, 5, 2, 4, 6, 6, 0, 0, 0, 7, 0, 0, 0, 1}};
    m.invertAffine();
    expectElements(m, {1, 0, 0, -5, 0, 1, 0, -6, 0, 0, 1, -7, 0, 0, 0, 1});
}

TEST(RowMatrixTest, GeneralInverseTreatsATinyDeterminantAsSingular)
{
    // Only element 0 differs from the identity, so it is also the determinant. 0.000005 is taken
    // as singular, while 0.00002 is inverted to 1 / 0.00002 = 50000.
    RowMatrix tiny = identity;
    tiny.m[0] = 0.000005f;
    tiny.invertGeneral();
    expectSame(tiny, identity);

    RowMatrix small = identity;
    small.m[0] = 0.00002f;
    small.invertGeneral();
    EXPECT_FLOAT_EQ(small.m[0], 50000.0f);
    EXPECT_EQ(small.m[5], 1.0f);

    RowMatrix singular{{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 0}};
    singular.invertGeneral();
    expectSame(singular, identity);
}

TEST(RowMatrixTest, PartitionedInverse)
{
    // Top-left block invertible, Schur complement zero: the whole matrix is singular.
    RowMatrix singular{{1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1}};
    singular.invertPartitioned();
    expectSame(singular, identity);

    // A singular top-left block in an invertible matrix: the block formula alone
    // would go on with an identity in its place and give a wrong matrix.
    const RowMatrix swapHalves{{0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0}};
    RowMatrix inverse = swapHalves;
    inverse.invertPartitioned();
    expectInverseOf(inverse, swapHalves);
    // The top-left block is all zeros, yet the determinant is (2 * 3 - 1 * 1) * (4 * 5 - 1 * 1) =
    // 95, so a true inverse exists and must be found.
    const RowMatrix zeroCorner{{0, 0, 2, 1, 0, 0, 1, 3, 4, 1, 1, 0, 1, 5, 0, 2}};
    inverse = zeroCorner;
    inverse.invertPartitioned();
    expectInverseOf(inverse, zeroCorner);
}

TEST(RowMatrixTest, TranslateAndScaleApplyOnTheLeft)
{
    RowMatrix m = identity;
    RowMatrix& result = m.translate(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(&result, &m);
    expectElements(m, {1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1});

    const RowMatrix t{{1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1}};
    m = general;
    m.translate(2.0f, 3.0f, 4.0f);
    // Applied on the left, the translation adds multiples of the bottom row to the others: element
    // 0 becomes 2 + 2 * 7 = 16. Applied on the right it would change only the last column.
    expectSame(m, product(t, general));
    m = general;
    m.translate(Vector3(2.0f, 3.0f, 4.0f));
    expectSame(m, product(t, general));

    const RowMatrix s{{2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}};
    m = general;
    m.scale(2.0f, -1.0f, 0.5f);
    expectSame(m, product(s, general));
    m = general;
    m.scale(3.0f);
    // Only the first three rows are scaled; the bottom row stays 7, 8, 9, 1.5.
    expectElements(m, {6, 1.5f, 3, 0.75f, 9, 12, 1.5f, 0.375f, 3, 6, 15, 2.25f, 7, 8, 9, 1.5f});
}

TEST(RowMatrixTest, RotationsUseTheirOwnFloatDegreeFactor)
{
    // 30 * 0.017453294 in float has the sine 0.50000006; the double pi would give 0.5.
    RowMatrix m = identity;
    m.rotateZ(30.0f);
    expectElements(m, {0.866025388f, -0.50000006f, 0, 0, 0.50000006f, 0.866025388f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    RowMatrix byAxis = identity;
    byAxis.rotate(30.0f, 0.0f, 0.0f, 1.0f);
    expectSame(byAxis, m);
    byAxis = identity;
    byAxis.rotate(30.0f, Vector3(0.0f, 0.0f, 1.0f));
    expectSame(byAxis, m);
}

TEST(RowMatrixTest, CoordinateRotationsMatchTheAxisRotation)
{
    struct Case {
        const char* name;
        RowMatrix& (RowMatrix::*rotate)(float);
        Vector3 axis;
    };
    const Case cases[] = {
        {"x", &RowMatrix::rotateX, {1, 0, 0}},
        {"y", &RowMatrix::rotateY, {0, 1, 0}},
        {"z", &RowMatrix::rotateZ, {0, 0, 1}},
    };
    const float angles[] = {30.0f, -45.0f, 60.0f};
    for (const Case& c : cases) {
        for (float degrees : angles) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(degrees);
            RowMatrix coordinate = general;
            RowMatrix& result = (coordinate.*c.rotate)(degrees);
            EXPECT_EQ(&result, &coordinate);
            RowMatrix byAxis = general;
            byAxis.rotate(degrees, c.axis);
            // The match is exact, so rewriting one rotation with another order of operations can
            // fail here even if the formula is still right.
            expectSame(coordinate, byAxis);
        }
    }
}

TEST(RowMatrixTest, RotationsTurnCounterClockwiseAfterTheExistingTransform)
{
    RowMatrix m = identity;
    m.translate(1.0f, 0.0f, 0.0f);
    m.rotateZ(90.0f);
    // The point (1, 0, 0) ends at (0, 1, 0). A clockwise turn would give -1 in element 7, and a
    // rotation applied before the translation would leave the point's x at 1.
    EXPECT_NEAR(m.m[3], 0.0f, 1e-6);
    EXPECT_NEAR(m.m[7], 1.0f, 1e-6);

    m = identity;
    m.rotateX(90.0f);
    // The y axis turns into the z axis: column 1 is (0, 0, 1).
    EXPECT_NEAR(m.m[5], 0.0f, 1e-6);
    EXPECT_NEAR(m.m[9], 1.0f, 1e-6);

    m = identity;
    m.rotateY(90.0f);
    // The z axis turns into the x axis: column 2 is (1, 0, 0).
    EXPECT_NEAR(m.m[2], 1.0f, 1e-6);
    EXPECT_NEAR(m.m[10], 0.0f, 1e-6);
}

TEST(RowMatrixTest, RotateDoesNotNormaliseTheAxis)
{
    RowMatrix m = identity;
    m.rotate(30.0f, 0.0f, 0.0f, 2.0f);
    float c = std::cos(30.0f * 0.017453294f);
    // With c about 0.866 this is about 1.40, where a unit axis gives 1. The length 2 enters
    // squared, so the matrix also scales.
    EXPECT_EQ(m.m[10], 4.0f * (1.0f - c) + c);
    EXPECT_GT(m.m[10], 1.1f);
    EXPECT_GT(std::fabs(m.determinant() - 1.0f), 0.1f);
}

TEST(RowMatrixTest, Frustum)
{
    RowMatrix m = numbered(1.0f);
    RowMatrix* result = RowMatrix::frustum(&m, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(result, &m);
    expectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -200.0f / 99.0f, 0, 0, -1, 0});

    RowMatrix::frustum(&m, -2.0f, 6.0f, 1.0f, 3.0f, 0.5f, 10.0f);
    // The width is 8 and the height 2: 2 * 0.5 / 8 = 0.125 and 2 * 0.5 / 2 = 0.5 scale, (6 - 2) /
    // 8 = 0.5 and (3 + 1) / 2 = 2 shift the off-centre window.
    EXPECT_EQ(m.m[0], 0.125f);
    EXPECT_EQ(m.m[2], 0.5f);
    EXPECT_EQ(m.m[5], 0.5f);
    EXPECT_EQ(m.m[6], 2.0f);

    // Equal left and right divide by a zero width. The builder does not refuse them, so infinities
    // reach the matrix and the caller must keep the two apart.
    RowMatrix::frustum(&m, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_TRUE(std::isinf(m.m[0]));
    EXPECT_TRUE(std::isinf(m.m[2]));
}

TEST(RowMatrixTest, PerspectiveUsesItsOwnFloatDegreeFactor)
{
    RowMatrix perspective = numbered(1.0f);
    RowMatrix* result = RowMatrix::perspective(&perspective, 90.0f, 1.0f, 1.0f, 100.0f);
    EXPECT_EQ(result, &perspective);
    RowMatrix frustum;
    RowMatrix::frustum(&frustum, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    // Half of 90 degrees has the tangent 1, which with near = 1 gives the bounds -1 and 1. The
    // float tangent may miss 1 slightly, hence the tolerance.
    expectNear(perspective, frustum, 1e-6f);

    // tan(0.5 * 60 * 0.017453294) in float is 0.577350378; the 4x4 matrix's
    // factor 0.017453292 would give 0.577350318.
    RowMatrix::perspective(&perspective, 60.0f, 2.0f, 1.0f, 100.0f);
    EXPECT_EQ(perspective.m[5], 1.0f / 0.577350378f);
    // The aspect ratio 2 divides only the x scale; the y scale depends on the angle alone.
    EXPECT_EQ(perspective.m[0], 1.0f / (0.577350378f * 2.0f));
}

TEST(RowMatrixTest, Ortho)
{
    RowMatrix m = numbered(1.0f);
    RowMatrix* result = RowMatrix::ortho(&m, 0.0f, 1024.0f, 768.0f, 0.0f, -1.0f, 1.0f);
    EXPECT_EQ(result, &m);
    // Bottom is 768 and top 0, so y runs downwards: the height is -768, and y = 0 maps to 1 while
    // y = 768 maps to -1.
    expectElements(m, {2.0f / 1024.0f, 0, 0, -1, 0, -2.0f / 768.0f, 0, 1, 0, 0, -1, -0.0f, 0, 0, 0, 1});
    // The comparison above cannot tell -0 from 0, so the sign of the negated near and far sum is
    // checked by itself.
    EXPECT_TRUE(std::signbit(m.m[11]));
}

} // namespace
