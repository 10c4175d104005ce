/*
 * Checks Matrix through its public calls: element access, arithmetic, inverse, determinant,
 * copying and products with rotation types. Many tests build their input with rows(), run one
 * operation and flatten the result with elements() or hand it to expectNear(). The first index
 * runs along a row and the second picks the row, and the expected lists follow that order.
 * Arithmetic on small numbers is compared exactly, while results that carry rounding get a
 * tolerance. The tests share no state, so their order does not matter.
 */
#include "foundation/Matrix.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/AxisRotation.h"
#include "foundation/EulerRotation.h"
#include "foundation/QuaternionRotation.h"
#include "foundation/Vertex.h"

namespace {

using zel::Matrix;

// Values are given row by row, as a matrix is written on paper.
Matrix rows(int width, int height, std::initializer_list<float> values)
{
    // A new matrix is all zero, so a list that is too short leaves zeros at the end. Surplus
    // values fall below the last row, where set() ignores them.
    Matrix m(width, height);
    int i = 0;
    for (float v : values) {
        // With width 2 the sixth value has i = 5 and goes to x = 5 % 2 = 1, y = 5 / 2 = 2. The
        // width must not be 0 when there are values, since it is the divisor here.
        m.set(i % width, i / width, v);
        ++i;
    }
    return m;
}

std::vector<float> elements(const Matrix& m)
{
    std::vector<float> out;
    for (int y = 0; y < m.getHeight(); ++y)
        for (int x = 0; x < m.getWidth(); ++x)
            out.push_back(m.get(x, y));
    return out;
}

// The sizes are compared first because get() reads 0 outside the matrix, which could hide a
// missing row of zeros. A failed ASSERT leaves only this helper, and the calling test goes on.
void expectNear(const Matrix& actual, const Matrix& expected, float tolerance)
{
    ASSERT_EQ(actual.getWidth(), expected.getWidth());
    ASSERT_EQ(actual.getHeight(), expected.getHeight());
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            EXPECT_NEAR(actual.get(x, y), expected.get(x, y), tolerance) << "element (" << x << ", " << y << ")";
}

TEST(Matrix, OutsideIndicesReadZeroAndWriteNothing)
{
    Matrix m(2, 3);
    EXPECT_EQ(elements(m), std::vector<float>(6, 0.0f));

    // Both indices need their own check. For (2, 0) a flat index of 0 * 2 + 2 = 2 would still lie
    // within the six elements and reach (0, 1) instead.
    const int outside[][2] = {{-1, 0}, {2, 0}, {0, 3}, {0, -1}, {-1, -1}, {2, 3}};
    for (const auto& at : outside) {
        m.set(at[0], at[1], 9.0f);
        EXPECT_EQ(m.get(at[0], at[1]), 0.0f) << at[0] << ", " << at[1];
    }
    // Reading back the whole matrix shows that no outside write landed on a neighbouring element,
    // which the reads at the outside indices alone would not tell.
    EXPECT_EQ(elements(m), std::vector<float>(6, 0.0f));

    m.set(1, 2, 4.0f);
    EXPECT_EQ(m.get(1, 2), 4.0f);
    EXPECT_EQ(m.get(0, 2), 0.0f);
}

TEST(Matrix, EmptyMatrixHasNoElements)
{
    Matrix empty;
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(empty.getHeight(), 0);
    EXPECT_EQ(empty.get(0, 0), 0.0f);
    empty.set(0, 0, 1.0f);
    Matrix copy(empty);
    copy = empty;
    EXPECT_EQ(copy.getWidth(), 0);
}

TEST(Matrix, ColumnFromVertex)
{
    Matrix column(zel::Vertex(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(column.getWidth(), 1);
    EXPECT_EQ(column.getHeight(), 3);
    EXPECT_EQ(elements(column), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(Matrix, ProductSumsFirstIndexAgainstSecond)
{
    Matrix a = rows(2, 2, {1, 2, 3, 4});
    Matrix b = rows(2, 2, {5, 6, 7, 8});
    Matrix p = a * b;
    // The sum runs down the left matrix's column and along the operand's row: element (0, 0) is 1
    // * 5 + 3 * 6 = 23. On paper this is b times a, so swapping the operands changes the result.
    EXPECT_EQ(elements(p), (std::vector<float>{23, 34, 31, 46}));

    // Non-square: the result takes this matrix's width and the operand's height.
    Matrix wide = rows(3, 2, {1, 2, 3, 4, 5, 6});
    // The left height must equal the operand's width, here 2 and 2. The last row (1, 1) of tall
    // adds both rows of wide, which gives 5, 7, 9.
    Matrix tall = rows(2, 3, {1, 0, 0, 1, 1, 1});
    Matrix q = wide * tall;
    EXPECT_EQ(q.getWidth(), 3);
    EXPECT_EQ(q.getHeight(), 3);
    EXPECT_EQ(elements(q), (std::vector<float>{1, 2, 3, 4, 5, 6, 5, 7, 9}));
}

TEST(Matrix, IllegalProductReportsSizesOnStderrAndGivesZero)
{
    Matrix column(1, 3);
    column.set(0, 0, 1.0f);
    Matrix square = rows(2, 2, {1, 2, 3, 4});

    // Standard output is captured as well, so that a message sent to the wrong stream is noticed.
    // Both captures have to be ended before the checks.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Matrix p = column * square;
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();

    // The width in the message is the operand's and the height is the left matrix's, the two
    // numbers that had to match. The result still has the size a legal product would have: width 1
    // from the left, height 2 from the operand.
    EXPECT_EQ(err, "illegal matrix multiplication width=2 and height=3\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(p.getWidth(), 1);
    EXPECT_EQ(p.getHeight(), 2);
    EXPECT_EQ(elements(p), std::vector<float>(2, 0.0f));
}

TEST(Matrix, AdditionAndSubtractionNeedEqualSizes)
{
    Matrix a = rows(2, 2, {1, 2, 3, 4});
    Matrix b = rows(2, 2, {10, 20, 30, 40});
    EXPECT_EQ(elements(a + b), (std::vector<float>{11, 22, 33, 44}));
    EXPECT_EQ(elements(b - a), (std::vector<float>{9, 18, 27, 36}));

    Matrix other = rows(2, 3, {1, 1, 1, 1, 1, 1});
    // With unequal sizes the result takes the left operand's size and is all zero, with no partial
    // sum over the rows both have.
    for (const Matrix& r : {a + other, a - other}) {
        EXPECT_EQ(r.getWidth(), 2);
        EXPECT_EQ(r.getHeight(), 2);
        EXPECT_EQ(elements(r), std::vector<float>(4, 0.0f));
    }
    EXPECT_EQ(elements(a * 0.5f), (std::vector<float>{0.5f, 1, 1.5f, 2}));
}

TEST(Matrix, TransposeSwapsSizeAndIndices)
{
    Matrix m = rows(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix t = m.getTransposed();
    EXPECT_EQ(t.getWidth(), 3);
    EXPECT_EQ(t.getHeight(), 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(t.get(y, x), m.get(x, y));
}

TEST(Matrix, InverseTimesMatrixIsIdentity)
{
    // The leading element is not zero here, so the need for a row exchange is left to a test of
    // its own.
    Matrix m = rows(4, 4, {2, 0.5f, 1, 0.25f, 3, 4, 0.5f, 0.125f, 1, 2, 5, 0.75f, 7, 8, 9, 1.5f});
    Matrix identity(4, 4);
    for (int i = 0; i < 4; ++i)
        identity.set(i, i, 1.0f);
    // The inverse has elements above 100, so the products carry rounding of
    // a few 1e-4.
    expectNear(m.getInverse() * m, identity, 1e-3f);
    expectNear(m * m.getInverse(), identity, 1e-3f);

    Matrix exact = rows(4, 4, {-4.0f, -34.0f / 7, -45.0f / 7, 30.0f / 7,
                               2.0f, 20.0f / 7, 24.0f / 7, -16.0f / 7,
                               -12.0f, -90.0f / 7, -115.0f / 7, 79.0f / 7,
                               80.0f, 592.0f / 7, 772.0f / 7, -524.0f / 7});
    expectNear(m.getInverse(), exact, 1e-3f);
}

TEST(Matrix, InverseExchangesRowsForAZeroPivot)
{
    Matrix swap = rows(2, 2, {0, 1, 1, 0});
    EXPECT_EQ(elements(swap.getInverse()), elements(swap));

    // The leading element is 0 but the determinant is -2 * 3 + 1 * 1 = -5, so an inverse exists.
    // Elimination has to bring up the second row before it can divide.
    Matrix m = rows(3, 3, {0, 2, 1, 1, 0, 0, 0, 1, 3});
    Matrix identity(3, 3);
    for (int i = 0; i < 3; ++i)
        identity.set(i, i, 1.0f);
    expectNear(m * m.getInverse(), identity, 1e-6f);
}

TEST(Matrix, SingularAndNonSquareInverses)
{
    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0. The result shows
    // this by at least one infinite element, not by zeros, and the test leaves the other elements
    // open.
    Matrix singular = rows(2, 2, {1, 2, 2, 4}).getInverse();
    bool anyInfinite = false;
    for (float v : elements(singular))
        anyInfinite = anyInfinite || std::isinf(v);
    EXPECT_TRUE(anyInfinite);

    // A matrix that is not square gives zeros in a square result, here 2 by 2 from width 2 and
    // height 3, so its size differs from the input's.
    Matrix nonSquare = rows(2, 3, {1, 2, 3, 4, 5, 6}).getInverse();
    EXPECT_EQ(nonSquare.getWidth(), 2);
    EXPECT_EQ(nonSquare.getHeight(), 2);
    EXPECT_EQ(elements(nonSquare), std::vector<float>(4, 0.0f));
}

TEST(Matrix, Determinant)
{
    struct Case {
        Matrix m;
        float expected;
    };
    // The expected values are exact, for example 3 * 4 - 1.5 * 2 = 9. A size that is not square
    // gives 0, while the empty matrix gives 1, the value of an empty product.
    const Case cases[] = {
        {rows(2, 2, {3, 1.5f, 2, 4}), 9.0f},
        {rows(2, 3, {1, 2, 3, 4, 5, 6}), 0.0f},
        {Matrix(), 1.0f},
        {rows(1, 1, {-7}), -7.0f},
        {rows(3, 3, {6, 1, 1, 4, -2, 5, 2, 8, 7}), -306.0f},
        {rows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10}), -3.0f},
        {rows(4, 4, {1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0}), 30.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.determinant(), c.expected) << c.m.getWidth() << " x " << c.m.getHeight();
}

TEST(Matrix, CopiesOwnTheirElements)
{
    Matrix kept;
    {
        Matrix a = rows(2, 2, {1, 2, 3, 4});
        // The source of this assignment is a temporary and a itself ends with the block, so kept
        // must hold elements of its own to be read afterwards.
        kept = a * a;
    }
    EXPECT_EQ(elements(kept), (std::vector<float>{7, 10, 15, 22}));

    Matrix copy(kept);
    copy.set(0, 0, 100.0f);
    EXPECT_EQ(kept.get(0, 0), 7.0f);

    // The target starts larger than the source, so assignment has to replace its size as well as
    // its elements.
    Matrix assigned(5, 5);
    assigned = kept;
    assigned.set(1, 1, 100.0f);
    EXPECT_EQ(assigned.getWidth(), 2);
    EXPECT_EQ(kept.get(1, 1), 22.0f);

    // Through the reference, source and target are the same object. An assignment that released
    // its old elements before copying would lose the values here.
    Matrix& alias = kept;
    kept = alias;
    EXPECT_EQ(elements(kept), (std::vector<float>{7, 10, 15, 22}));
}

TEST(Matrix, TimesRotationTurnsAColumn)
{
    // A quarter turn about z takes +x to +y. The fourth element stays 1, as the rotation acts like
    // a 4 by 4 matrix without translation.
    const zel::AxisRotation quarterAboutZ(90.0f, 0.0f, 0.0f, 1.0f);
    Matrix column = rows(1, 4, {1, 0, 0, 1});
    expectNear(column * quarterAboutZ, rows(1, 4, {0, 1, 0, 1}), 1e-6f);

    // A heading turns about y, so 90 degrees take +z to +x.
    const zel::EulerRotation quarterHeading(90.0f, 0.0f, 0.0f);
    Matrix alongZ = rows(1, 4, {0, 0, 1, 1});
    expectNear(alongZ * quarterHeading, rows(1, 4, {1, 0, 0, 1}), 1e-6f);

    Matrix m = rows(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(elements(m * zel::QuaternionRotation(1, 0, 0, 0)), elements(m));
}

TEST(Matrix, TimesRotationNeedsHeightFour)
{
    testing::internal::CaptureStderr();
    // The vertex gives a column of height 3, while the rotation counts as an operand of width 4.
    // The product is refused in the same way as one of two matrices and leaves a column of four
    // zeros.
    Matrix p = Matrix(zel::Vertex(1, 2, 3)) * zel::QuaternionRotation(1, 0, 0, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "illegal matrix multiplication width=4 and height=3\n");
    EXPECT_EQ(elements(p), std::vector<float>(4, 0.0f));
}

} // namespace
