/*
 * Checks the determinant and in-place inverse of a 2x2 row-major float matrix, including the
 * identity that replaces the inverse when the determinant is too near zero.
 */
#include "foundation/RowMatrix2.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using zel::RowMatrix2;

TEST(RowMatrix2Test, Determinant)
{
    EXPECT_EQ((RowMatrix2{{3.0f, 1.5f, 2.0f, 4.0f}}).determinant(), 9.0f);
    EXPECT_EQ((RowMatrix2{{0.0f, 1.0f, 1.0f, 0.0f}}).determinant(), -1.0f);
}

TEST(RowMatrix2Test, InvertGivesTheTrueInverse)
{
    RowMatrix2 m{{3.0f, 1.5f, 2.0f, 4.0f}};
    RowMatrix2& result = m.invert();
    EXPECT_EQ(&result, &m);
    // The diagonal swaps, the other two elements change sign, and all are divided by the
    // determinant 3 * 4 - 1.5 * 2 = 9.
    EXPECT_FLOAT_EQ(m.m[0], 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(m.m[1], -1.5f / 9.0f);
    EXPECT_FLOAT_EQ(m.m[2], -2.0f / 9.0f);
    EXPECT_FLOAT_EQ(m.m[3], 3.0f / 9.0f);

    RowMatrix2 swap{{0.0f, 1.0f, 1.0f, 0.0f}};
    swap.invert();
    EXPECT_EQ(swap.m[0], 0.0f);
    EXPECT_EQ(swap.m[1], 1.0f);
    EXPECT_EQ(swap.m[2], 1.0f);
    EXPECT_EQ(swap.m[3], 0.0f);
}

TEST(RowMatrix2Test, NearlySingularBecomesTheIdentity)
{
    struct Case {
        RowMatrix2 in;
        bool singular;
    };
    // The first determinant is about 0.000001, inside the tolerance though not zero; the last,
    // 0.0000101, lies just outside it and must give a real inverse.
    const Case cases[] = {
        {{{1.0f, 2.0f, 2.0f, 4.000001f}}, true},
        {{{1.0f, 2.0f, 2.0f, 4.0f}}, true},
        {{{0.0f, 0.0f, 0.0f, 0.0f}}, true},
        // The tolerance itself still counts as singular.
        {{{0.00001f, 0.0f, 0.0f, 1.0f}}, true},
        {{{-0.00001f, 0.0f, 0.0f, 1.0f}}, true},
        {{{0.0000101f, 0.0f, 0.0f, 1.0f}}, false},
    };
    for (const Case& c : cases) {
        RowMatrix2 m = c.in;
        m.invert();
        bool identity = m.m[0] == 1.0f && m.m[1] == 0.0f && m.m[2] == 0.0f && m.m[3] == 1.0f;
        EXPECT_EQ(identity, c.singular) << c.in.m[0] << " " << c.in.m[3];
    }
}

TEST(RowMatrix2Test, NotANumberDeterminantIsNotSingular)
{
    RowMatrix2 m{{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f}};
    m.invert();
    // A NaN must stay visible in the result, not be hidden behind an identity.
    EXPECT_TRUE(std::isnan(m.m[0]));
}

} // namespace
