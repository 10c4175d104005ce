/*
 * Checks zel::Matrix4x4: its column-major element order, arithmetic, vector transforms, inverses
 * and the builders for rotations and projections. The helpers fill matrices with consecutive
 * numbers, so a misplaced or leftover element stands out, or build a rotation with a translation
 * as a typical affine matrix. Products are compared with a plain reference formula, and in-place
 * operations with their copying counterparts. Where the arithmetic is fixed down to the rounding,
 * the comparison is exact, so reordering float operations in the matrix class can fail these tests
 * even if the mathematics stays the same.
 */
#include "foundation/Matrix4x4.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::Matrix4x4;
using zel::Vector3;
using zel::Vector4;

// Element i holds first + i, small whole numbers that float stores exactly. The bottom row,
// elements 3, 7, 11 and 15, is not 0, 0, 0, 1 for the starts used here, so these matrices are not
// affine.
Matrix4x4 numbered(float first = 0.0f)
{
    Matrix4x4 m;
    for (unsigned i = 0; i < 16; ++i) {
        m.setElement(i, first + static_cast<float>(i));
    }
    return m;
}

// Rests on setIdentity, whose elements SixteenValueConstructorKeepsStorageOrder checks one by one.
Matrix4x4 identity()
{
    Matrix4x4 m;
    m.setIdentity();
    return m;
}

// Expected values are listed in storage order, column after column. A list of more than 16 values
// does not compile, while a shorter one is padded with zeros. Comparison is by ==, so 0 and -0
// count as equal.
void expectElements(const Matrix4x4& m, const float (&expected)[16])
{
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(m.getElement(i), expected[i]) << "element " << i;
    }
}

// The tolerance is absolute, so it has to be chosen for the largest elements being compared.
void expectNearMatrix(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance)
{
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.getElement(i), expected.getElement(i), tolerance) << "element " << i;
    }
}

void expectNearVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6);
    EXPECT_NEAR(v.y, y, 1e-6);
    EXPECT_NEAR(v.z, z, 1e-6);
}

// The defining product P[c*4+r] = sum over k of A[k*4+r] * B[c*4+k], summed in k order.
Matrix4x4 referenceProduct(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 p;
    for (unsigned c = 0; c < 4; ++c) {
        for (unsigned r = 0; r < 4; ++r) {
            float sum = a.getElement(r) * b.getElement(c * 4);
            for (unsigned k = 1; k < 4; ++k) {
                // Float addition is not associative; exact comparison with operator* holds just
                // because both add the terms in this order.
                sum = sum + a.getElement(k * 4 + r) * b.getElement(c * 4 + k);
            }
            p.setElement(c * 4 + r, sum);
        }
    }
    return p;
}

// The rotation acts first and the translation second, so elements 12 to 14 are simply 5, -3, 2.
// The axis has length 3, which makeRotationAxis must normalize away for the result to be rigid.
Matrix4x4 translationTimesRotation()
{
    Matrix4x4 translation;
    translation.makeTranslation(Vector3(5.0f, -3.0f, 2.0f));
    Matrix4x4 rotation;
    rotation.makeRotationAxis(40.0, Vector3(1.0f, 2.0f, 2.0f));
    return translation * rotation;
}

TEST(Matrix4x4Test, ElementIndicesOutOfRangeAreIgnored)
{
    // Starting at 1 leaves no zero in the matrix, so a 0 read from a bad index cannot be a real
    // element.
    Matrix4x4 m = numbered(1.0f);
    const Matrix4x4 before = m;
    // Converting -1 to unsigned gives the largest index, the value a caller gets by stepping below
    // 0.
    const unsigned outside[] = {16u, 17u, static_cast<unsigned>(-1)};
    for (unsigned index : outside) {
        EXPECT_EQ(m.getElement(index), 0.0f);
        m.setElement(index, 99.0f);
        EXPECT_TRUE(m == before);
    }
    m.setElement(15, -4.0f);
    EXPECT_EQ(m.getElement(15), -4.0f);
}

TEST(Matrix4x4Test, RowsAndColumnsFollowColumnMajorStorage)
{
    const Matrix4x4 m = numbered();
    struct Case {
        Vector4 actual;
        Vector4 expected;
    };
    // Row r consists of elements r, r + 4, r + 8 and r + 12, column c of 4c to 4c + 3. Indices
    // outside 0..3, negative ones included, yield the zero vector.
    const Case cases[] = {
        {m.getRow(0), {0, 4, 8, 12}},
        {m.getRow(1), {1, 5, 9, 13}},
        {m.getRow(3), {3, 7, 11, 15}},
        {m.getColumn(0), {0, 1, 2, 3}},
        {m.getColumn(2), {8, 9, 10, 11}},
        {m.getColumn(3), {12, 13, 14, 15}},
        {m.getRow(4), {0, 0, 0, 0}},
        {m.getRow(-1), {0, 0, 0, 0}},
        {m.getColumn(4), {0, 0, 0, 0}},
        {m.getColumn(-1), {0, 0, 0, 0}},
        {identity().getRow(0), {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.actual == c.expected) << c.actual.x << " " << c.actual.y << " " << c.actual.z << " "
                                            << c.actual.w;
    }
}

TEST(Matrix4x4Test, SixteenValueConstructorKeepsStorageOrder)
{
    Matrix4x4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    EXPECT_TRUE(m == numbered());
    Matrix4x4 cleared = m;
    cleared.setZero();
    expectElements(cleared, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    cleared.setIdentity();
    expectElements(cleared, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Matrix4x4Test, ElementWiseArithmetic)
{
    const Matrix4x4 a = numbered(1.0f);
    const Matrix4x4 b = numbered(-3.0f);
    // The same single float operation is done on both sides, so equality can be exact.
    for (unsigned i = 0; i < 16; ++i) {
        float x = a.getElement(i);
        float y = b.getElement(i);
        EXPECT_EQ((a + b).getElement(i), x + y);
        EXPECT_EQ((a - b).getElement(i), x - y);
        EXPECT_EQ((-a).getElement(i), -x);
        EXPECT_EQ((a * 1.5f).getElement(i), x * 1.5f);
        EXPECT_EQ((1.5f * a).getElement(i), x * 1.5f);
    }
}

TEST(Matrix4x4Test, DivisionSkipsZeroAndOneAndMultipliesByTheReciprocal)
{
    const Matrix4x4 m = numbered(1.0f);
    EXPECT_TRUE(m / 0.0f == m);
    EXPECT_TRUE(m / 1.0f == m);
    // The reciprocal of 2 is exact in float, so this division and the multiplication agree to the
    // bit.
    EXPECT_TRUE(m / 2.0f == m * 0.5f);
    // 10 * (1 / 3) rounds to 3.33333349; 10 / 3 would give 3.33333325.
    EXPECT_EQ((m / 3.0f).getElement(9), 3.33333349f);

    Matrix4x4 inPlace = m;
    // The compound form has to skip zero in the same way as the binary operator.
    inPlace /= 0.0f;
    EXPECT_TRUE(inPlace == m);
    inPlace /= 4.0f;
    EXPECT_TRUE(inPlace == m * 0.25f);
}

TEST(Matrix4x4Test, CompoundOperatorsAcceptThemselvesAsOperand)
{
    const Matrix4x4 m = numbered(1.0f);
    struct Case {
        const char* name;
        Matrix4x4 actual;
        Matrix4x4 expected;
    };
    Matrix4x4 sum = m;
    const Matrix4x4& sumAlias = sum;
    sum += sumAlias;
    Matrix4x4 difference = m;
    const Matrix4x4& differenceAlias = difference;
    difference -= differenceAlias;
    // A product written straight into its operand would read elements already replaced. Here
    // element 0 becomes 1 + 10 + 27 + 52 = 90, while element 1 still needs the old 1: 2 * 1 + 6 *
    // 2 + 10 * 3 + 14 * 4 = 100, not 278.
    Matrix4x4 product = m;
    const Matrix4x4& productAlias = product;
    product *= productAlias;
    Matrix4x4 scaled = m;
    scaled *= 3.0f;
    // An affine operand is tried separately, because a shortcut for such matrices needs the same
    // protection against overwriting its input.
    Matrix4x4 affineProduct = translationTimesRotation();
    const Matrix4x4& affineAlias = affineProduct;
    affineProduct *= affineAlias;
    const Case cases[] = {
        {"+=", sum, m + m},
        {"-=", difference, m - m},
        {"*= matrix", product, m * m},
        {"*= float", scaled, m * 3.0f},
        {"*= affine", affineProduct, translationTimesRotation() * translationTimesRotation()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.actual == c.expected);
    }
}

TEST(Matrix4x4Test, ProductMatchesTheDefiningFormulaOnEveryPath)
{
    // Neither general matrix has the bottom row 0, 0, 0, 1, so nothing may be left out of their
    // product.
    Matrix4x4 general = numbered(1.0f);
    general.setElement(3, 0.5f);
    Matrix4x4 otherGeneral(2, -1, 0.5f, 3, 1, 4, -2, 0.25f, 0, 1, 3, -1, 7, -3, 2, 2);
    Matrix4x4 affine = translationTimesRotation();
    // A rotation plus setTranslation keeps the bottom row 0, 0, 0, 1, which makes this matrix
    // affine.
    Matrix4x4 otherAffine;
    otherAffine.makeRotation(10.0, -20.0, 35.0);
    otherAffine.setTranslation(Vector3(-1.5f, 4.0f, 0.25f));

    struct Case {
        const char* name;
        Matrix4x4 a;
        Matrix4x4 b;
    };
    const Case cases[] = {
        {"neither affine", general, otherGeneral},
        {"left affine", affine, general},
        {"right affine", general, affine},
        {"both affine", affine, otherAffine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For affine operands, a term with factor 0 adds nothing and one with factor 1 is the
        // plain element. Leaving out that work does not change a finite sum, so a shortcut must
        // still match the full formula exactly.
        EXPECT_TRUE(c.a * c.b == referenceProduct(c.a, c.b));
    }
}

TEST(Matrix4x4Test, ProductOfAffineMatricesHasAnExactBottomRow)
{
    Matrix4x4 a = translationTimesRotation();
    Matrix4x4 b;
    b.makeScale(Vector3(2.0f, 0.5f, -3.0f));
    b.setTranslation(Vector3(1.0f, 2.0f, 3.0f));
    Matrix4x4 p = a * b;
    // These elements combine zeros and a one, so rounding must not reach them: element 15 is 0 * 1
    // + 0 * 2 + 0 * 3 + 1 * 1 = 1.
    EXPECT_EQ(p.getElement(3), 0.0f);
    EXPECT_EQ(p.getElement(7), 0.0f);
    EXPECT_EQ(p.getElement(11), 0.0f);
    EXPECT_EQ(p.getElement(15), 1.0f);

    const Matrix4x4 general = numbered(1.0f);
    EXPECT_TRUE(identity() * general == general);
    EXPECT_TRUE(general * identity() == general);
    EXPECT_TRUE(identity() * a == a);
}

TEST(Matrix4x4Test, VectorTransforms)
{
    Matrix4x4 affine;
    affine.makeScale(2.0f);
    affine.setTranslation(Vector3(10.0f, 20.0f, 30.0f));
    // With w = 1 the translation counts: 2 * 1 + 10 = 12. With w = 0, as in the next transform, it
    // drops out and just the scale remains.
    Vector4 point = affine * Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    EXPECT_TRUE(point == Vector4(12.0f, 24.0f, 36.0f, 1.0f));
    Vector4 direction = affine * Vector4(1.0f, 2.0f, 3.0f, 0.0f);
    EXPECT_TRUE(direction == Vector4(2.0f, 4.0f, 6.0f, 0.0f));

    // A projection is not affine: w comes from the bottom row.
    Matrix4x4 projection;
    projection.makeFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    // The result is not divided by w: element 11 is -1, so w is -z = 10, while x keeps its 0.5.
    Vector4 clip = projection * Vector4(0.5f, -0.5f, -10.0f, 1.0f);
    EXPECT_EQ(clip.w, 10.0f);
    EXPECT_EQ(clip.x, 0.5f);

    Matrix4x4 m = numbered(1.0f);
    Vector3 v(1.0f, 2.0f, 3.0f);
    // Uses the upper 3x3 part without the translation: x is 1 * 1 + 5 * 2 + 9 * 3 = 38.
    EXPECT_TRUE(m.rotateVector(v) == Vector3(1 + 10 + 27, 2 + 12 + 30, 3 + 14 + 33));
    // Multiplies by the transposed 3x3 part, which undoes rotateVector for a pure rotation but not
    // for a general matrix such as this one.
    EXPECT_TRUE(m.inverseRotateVector(v) == Vector3(1 + 4 + 9, 5 + 12 + 21, 9 + 20 + 33));
    // Adds elements 12 to 14, here 13, 14 and 15; the inverse form subtracts them.
    EXPECT_TRUE(m.translateVector(v) == Vector3(14.0f, 16.0f, 18.0f));
    EXPECT_TRUE(m.inverseTranslateVector(v) == Vector3(-12.0f, -12.0f, -12.0f));
}

TEST(Matrix4x4Test, CoordinateRotationsTurnCounterClockwise)
{
    Matrix4x4 m;
    m.makeRotationZ(90.0);
    expectNearVector(m.rotateVector(Vector3(1.0f, 0.0f, 0.0f)), 0.0f, 1.0f, 0.0f);
    expectNearVector(m.inverseRotateVector(Vector3(0.0f, 1.0f, 0.0f)), 1.0f, 0.0f, 0.0f);
    m.makeRotationX(90.0);
    expectNearVector(m.rotateVector(Vector3(0.0f, 1.0f, 0.0f)), 0.0f, 0.0f, 1.0f);
    m.makeRotationY(90.0);
    expectNearVector(m.rotateVector(Vector3(0.0f, 0.0f, 1.0f)), 1.0f, 0.0f, 0.0f);

    // Degrees become radians with the double pi: sin(30) rounds to exactly 0.5.
    m.makeRotationZ(30.0);
    // The sine sits in element 1 and its negative in element 4, the arrangement that turns x
    // towards y in column-major storage.
    expectElements(m, {0.866025388f, 0.5f, 0, 0, -0.5f, 0.866025388f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Matrix4x4Test, AxisRotationIgnoresTheAxisLength)
{
    struct Case {
        Vector3 axis;
        // A member pointer lets a row pair its axis with the builder that must give the same
        // matrix.
        void (Matrix4x4::*make)(double);
    };
    const Case cases[] = {
        {{2.0f, 0.0f, 0.0f}, &Matrix4x4::makeRotationX},
        {{0.0f, 0.5f, 0.0f}, &Matrix4x4::makeRotationY},
        {{0.0f, 0.0f, 2.0f}, &Matrix4x4::makeRotationZ},
    };
    const double angles[] = {30.0, -75.0, 123.0};
    for (const Case& c : cases) {
        for (double degrees : angles) {
            Matrix4x4 byAxis;
            byAxis.makeRotationAxis(degrees, c.axis);
            Matrix4x4 byCoordinate;
            (byCoordinate.*c.make)(degrees);
            // Axes along one coordinate normalize to exactly 1, so the general formula is held to
            // bit equality with the special one.
            EXPECT_TRUE(byAxis == byCoordinate) << degrees;
        }
    }

    // Agrees with the vector rotation about the same axis.
    const Vector3 axis(1.0f, -2.0f, 2.0f);
    const Vector3 v(0.5f, 3.0f, -1.0f);
    Matrix4x4 m;
    m.makeRotationAxis(70.0, axis);
    Vector3 expected = v.getRotated(70.0, axis);
    expectNearVector(m.rotateVector(v), expected.x, expected.y, expected.z);
}

TEST(Matrix4x4Test, SetRotationComposesZYXAndKeepsTheRest)
{
    Matrix4x4 m = numbered(100.0f);
    // The angles are given in x, y, z order, but the x rotation reaches a vector first, as the
    // product rz * ry * rx shows.
    m.setRotation(20.0, -35.0, 50.0);
    Matrix4x4 rx, ry, rz;
    rx.makeRotationX(20.0);
    ry.makeRotationY(-35.0);
    rz.makeRotationZ(50.0);
    Matrix4x4 expected = rz * ry * rx;
    const unsigned rotationElements[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (unsigned i : rotationElements) {
        EXPECT_NEAR(m.getElement(i), expected.getElement(i), 1e-6) << "element " << i;
    }
    // The bottom row and the translation must survive, so element 12 still reads 112 from the
    // numbered start.
    const unsigned keptElements[] = {3, 7, 11, 12, 13, 14, 15};
    for (unsigned i : keptElements) {
        EXPECT_EQ(m.getElement(i), 100.0f + static_cast<float>(i)) << "element " << i;
    }

    // The products are formed in double and rounded once: in float cos(5) * cos(5)
    // would give 0.992403924.
    m.setRotation(5.0, 5.0, 5.0);
    // Element 0 is the cosine of the y angle times the cosine of the z angle.
    EXPECT_EQ(m.getElement(0), 0.992403865f);

    Matrix4x4 made = numbered(100.0f);
    // Unlike setRotation, makeRotation starts from the identity, so nothing of the old contents
    // may remain.
    made.makeRotation(20.0, -35.0, 50.0);
    Matrix4x4 expectedMade = identity();
    expectedMade.setRotation(20.0, -35.0, 50.0);
    EXPECT_TRUE(made == expectedMade);
}

TEST(Matrix4x4Test, BuildingOperations)
{
    // Restarting from the numbered matrix before a builder runs exposes elements it forgets to
    // write. The make functions replace all 16 elements, whereas setTranslation touches elements
    // 12 to 14 and leaves even element 15 at its old value.
    Matrix4x4 m = numbered();
    m.makeTranslation(Vector3(5.0f, -3.0f, 2.0f));
    expectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1});
    m = numbered();
    m.makeScale(Vector3(2.0f, 3.0f, 4.0f));
    expectElements(m, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    m = numbered();
    m.makeScale(-1.5f);
    expectElements(m, {-1.5f, 0, 0, 0, 0, -1.5f, 0, 0, 0, 0, -1.5f, 0, 0, 0, 0, 1});
    m = numbered();
    m.setTranslation(Vector3(-1.0f, -2.0f, -3.0f));
    expectElements(m, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -2, -3, 15});
}

TEST(Matrix4x4Test, TransposeSwapsRowsAndColumns)
{
    const Matrix4x4 m = numbered();
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    expectElements(m.getTransposed(), expected);
    // In place, elements have to be exchanged in pairs, such as 1 with 4; copying one over the
    // other first would lose a value.
    Matrix4x4 inPlace = m;
    inPlace.transpose();
    expectElements(inPlace, expected);
}

TEST(Matrix4x4Test, InverseUndoesTheMatrix)
{
    const Matrix4x4 m = translationTimesRotation();
    // The product is tried in both orders, as an inverse must cancel from the left and from the
    // right.
    expectNearMatrix(m.getInverse() * m, identity(), 1e-6f);
    expectNearMatrix(m * m.getInverse(), identity(), 1e-6f);
    EXPECT_TRUE(m.getInverseTransposed() == m.getInverse().getTransposed());

    // The bottom row is not 0, 0, 0, 1, so a shortcut meant for affine matrices would fail here.
    const Matrix4x4 general(2, -1, 0.5f, 3, 1, 4, -2, 0.25f, 0, 1, 3, -1, 7, -3, 2, 2);
    expectNearMatrix(general.getInverse() * general, identity(), 1e-5f);

    Matrix4x4 inverted = general;
    inverted.invert();
    EXPECT_TRUE(inverted == general.getInverse());
    Matrix4x4 invertedTransposed = general;
    invertedTransposed.invertTransposed();
    EXPECT_TRUE(invertedTransposed == general.getInverseTransposed());
}

TEST(Matrix4x4Test, SingularMatricesInvertToTheIdentity)
{
    Matrix4x4 zero;
    zero.setZero();
    // Two equal columns make the determinant zero although the matrix is not empty. The answer is
    // the identity, so a caller cannot tell from the result alone that the inversion failed.
    const Matrix4x4 repeatedColumn(1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0);
    for (const Matrix4x4& m : {zero, repeatedColumn}) {
        EXPECT_TRUE(m.getInverse() == identity());
        EXPECT_TRUE(m.getInverseTransposed() == identity());
    }

    // No tolerance: a tiny determinant is divided by.
    Matrix4x4 nearlySingular;
    nearlySingular.makeScale(1e-10f);
    Matrix4x4 inverse = nearlySingular.getInverse();
    // The determinant is about 1e-30, tiny but still a normal float. Near 1e10 adjacent floats lie
    // 1024 apart, hence the large absolute tolerance.
    EXPECT_NEAR(inverse.getElement(0), 1e10f, 1e4f);
    EXPECT_EQ(inverse.getElement(15), 1.0f);
}

TEST(Matrix4x4Test, RigidInverse)
{
    const Matrix4x4 m = translationTimesRotation();
    expectNearMatrix(m.getRigidInverse(), m.getInverse(), 1e-5f);

    // A scale is not undone.
    Matrix4x4 scale;
    scale.makeScale(Vector3(2.0f, 3.0f, 4.0f));
    // The 3x3 part is transposed rather than inverted, which leaves a diagonal matrix as it was; a
    // true inverse would hold 1/2, 1/3 and 1/4. It is an inverse just for a rotation with a
    // translation.
    EXPECT_TRUE(scale.getRigidInverse() == scale);

    Matrix4x4 rotation;
    rotation.makeRotationZ(90.0);
    rotation.setTranslation(Vector3(1.0f, 2.0f, 3.0f));
    // The new translation is the old one turned back and negated: (1, 2, 3) turns back to (2, -1,
    // 3), giving (-2, 1, -3). In the transposed form these values move to elements 3, 7 and 11.
    Matrix4x4 rigid = rotation.getRigidInverse();
    Matrix4x4 transposed = rotation.getRigidInverseTransposed();
    EXPECT_TRUE(transposed == rigid.getTransposed());
    EXPECT_EQ(transposed.getElement(12), 0.0f);
    EXPECT_EQ(transposed.getElement(15), 1.0f);
    EXPECT_NEAR(transposed.getElement(3), -2.0f, 1e-6);
    EXPECT_NEAR(transposed.getElement(7), 1.0f, 1e-6);
    EXPECT_EQ(transposed.getElement(11), -3.0f);

    Matrix4x4 inPlace = rotation;
    inPlace.rigidInvert();
    EXPECT_TRUE(inPlace == rigid);
    inPlace = rotation;
    inPlace.rigidInvertTransposed();
    EXPECT_TRUE(inPlace == transposed);
}

TEST(Matrix4x4Test, Frustum)
{
    Matrix4x4 m = numbered(1.0f);
    m.makeFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    // With near 1 and far 100, element 10 is -(100 + 1) / (100 - 1) and element 14 is -2 * 100 * 1
    // / (100 - 1).
    expectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0});

    // A far plane of -1 stands for infinity.
    m.makeFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    expectElements(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.999f, -1, 0, 0, -1.998f, 0});

    // An off-centre view: 2 * 0.5 / 8 = 0.125 and 2 * 0.5 / 2 = 0.5 are the scales, and 4 / 8 =
    // 0.5 and 4 / 2 = 2 the shifts in elements 8 and 9.
    m.makeFrustum(-2.0f, 6.0f, 1.0f, 3.0f, 0.5f, 10.0f);
    EXPECT_EQ(m.getElement(0), 0.125f);
    EXPECT_EQ(m.getElement(5), 0.5f);
    EXPECT_EQ(m.getElement(8), 0.5f);
    EXPECT_EQ(m.getElement(9), 2.0f);
}

TEST(Matrix4x4Test, DegenerateFrustumIsTheZeroMatrix)
{
    struct Case {
        float l, r, b, t, n, f;
    };
    // The rows make width, height and depth zero in turn. Each would be a divisor, so the whole
    // matrix is cleared instead of holding infinities.
    const Case cases[] = {
        {1, 1, -1, 1, 1, 100},
        {-1, 1, 2, 2, 1, 100},
        {-1, 1, -1, 1, 5, 5},
    };
    for (const Case& c : cases) {
        Matrix4x4 m = numbered(1.0f);
        m.makeFrustum(c.l, c.r, c.b, c.t, c.n, c.f);
        expectElements(m, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
}

TEST(Matrix4x4Test, PerspectiveUsesItsOwnFloatDegreeFactor)
{
    Matrix4x4 perspective;
    // Half of 90 degrees has the tangent 1, so at near 1 and aspect 1 the view reaches from -1 to
    // 1, the same as the frustum below.
    perspective.makePerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4 frustum;
    frustum.makeFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    expectNearMatrix(perspective, frustum, 1e-6f);

    // tan(60 * 0.017453292 * 0.5) in float is 0.577350318; the double pi would
    // give 0.577350259 and the factor 0.017453294 0.577350378.
    perspective.makePerspective(60.0f, 2.0f, 1.0f, 100.0f);
    EXPECT_EQ(perspective.getElement(5), 1.0f / 0.577350318f);
    // The aspect ratio widens x alone: element 0 is half of element 5 for an aspect of 2.
    EXPECT_EQ(perspective.getElement(0), 1.0f / (0.577350318f * 2.0f));

    perspective.makePerspective(90.0f, 1.0f, 1.0f, -1.0f);
    EXPECT_EQ(perspective.getElement(10), -0.999f);
}

TEST(Matrix4x4Test, Ortho)
{
    Matrix4x4 m;
    // Bottom 768 and top 0 put the origin at the upper left, so the y scale is negative and the y
    // shift is -(0 + 768) / (0 - 768) = 1.
    m.makeOrtho(0.0f, 1024.0f, 768.0f, 0.0f, -1.0f, 1.0f);
    expectElements(m, {2.0f / 1024.0f, 0, 0, 0, 0, -2.0f / 768.0f, 0, 0, 0, 0, -1, 0, -1, 1, -0.0f, 1});

    // Unlike makeFrustum, a zero width is not caught: the x elements become non-finite, while the
    // y scale stays at 2.
    m.makeOrtho(2.0f, 2.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    EXPECT_FALSE(std::isfinite(m.getElement(0)));
    EXPECT_FALSE(std::isfinite(m.getElement(12)));
    EXPECT_EQ(m.getElement(5), 2.0f);
}

TEST(Matrix4x4Test, EqualityIsExact)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix4x4 a = numbered();
    Matrix4x4 b = numbered();
    a.setElement(0, 0.0f);
    // The two zeros differ in their bits but compare equal, so equality must go by value, not by
    // bytes.
    b.setElement(0, -0.0f);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // This is the next float above 15, so the smallest possible change already makes the matrices
    // differ.
    b.setElement(15, 15.000001f);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    a.setElement(6, nan);
    // A copy holding NaN is unequal to its source, since NaN does not equal itself; == therefore
    // cannot confirm a copy of such a matrix.
    Matrix4x4 c = a;
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);
}

} // namespace
