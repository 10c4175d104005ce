/*
 * Checks the 3x3 row-major float matrix: its determinant, its in-place inverse, and the identity
 * left in place of an inverse when the determinant is within the tolerance of zero.
 */
#include "foundation/RowMatrix3.h"

#include <gtest/gtest.h>

namespace {

using zel::RowMatrix3;

// The determinant is 2 * (3 * 4 - 2 * 1) + 1 * (1 * 4 - 2 * 0) = 24, exact in float.
const RowMatrix3 sample{{2.0f, -1.0f, 0.0f, 1.0f, 3.0f, 2.0f, 0.0f, 1.0f, 4.0f}};

bool isIdentity(const RowMatrix3& m)
{
    for (int i = 0; i < 9; ++i) {
        // Indices 0, 4 and 8 are the diagonal. The comparison is exact because the fallback writes
        // a plain identity.
        if (m.m[i] != (i % 4 == 0 ? 1.0f : 0.0f)) {
            return false;
        }
    }
    return true;
}

TEST(RowMatrix3Test, DeterminantOfMembersAndOfLooseValuesAgree)
{
    EXPECT_EQ(sample.determinant(), 24.0f);
    EXPECT_EQ(RowMatrix3::determinant(2, -1, 0, 1, 3, 2, 0, 1, 4), 24.0f);
    // Swapping two rows flips the sign.
    EXPECT_EQ(RowMatrix3::determinant(1, 3, 2, 2, -1, 0, 0, 1, 4), -24.0f);
}

TEST(RowMatrix3Test, InvertGivesTheTrueInverse)
{
    RowMatrix3 inverse = sample;
    RowMatrix3& result = inverse.invert();
    EXPECT_EQ(&result, &inverse);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += sample.m[r * 3 + k] * inverse.m[k * 3 + c];
            }
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-6) << r << "," << c;
        }
    }
    // Element (0, 1) is the cofactor of element (1, 0) over the determinant: 4 / 24.
    EXPECT_FLOAT_EQ(inverse.m[1], 4.0f / 24.0f);
    // Together with element 1 this catches a transposed result: 4 / 24 and -4 / 24 would change
    // places.
    EXPECT_FLOAT_EQ(inverse.m[3], -4.0f / 24.0f);
}

TEST(RowMatrix3Test, NearlySingularBecomesTheIdentity)
{
    struct Case {
        RowMatrix3 in;
        bool singular;
    };
    // The first two determinants are exactly zero; the last two are 0.00001, still singular, and
    // 0.00002, which is inverted.
    const Case cases[] = {
        {{{1, 2, 3, 2, 4, 6, 0, 1, 5}}, true},
        {{{1, 2, 3, 4, 5, 6, 7, 8, 9}}, true},
        {{{0.00001f, 0, 0, 0, 1, 0, 0, 0, 1}}, true},
        {{{0.00002f, 0, 0, 0, 1, 0, 0, 0, 1}}, false},
    };
    for (const Case& c : cases) {
        RowMatrix3 m = c.in;
        m.invert();
        EXPECT_EQ(isIdentity(m), c.singular) << c.in.m[0];
    }
}

} // namespace
