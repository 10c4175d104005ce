/*
 * Covers Vertex arithmetic, lengths and the product with a Matrix, comparing components exactly
 * through the getters. It also fixes the results for awkward input: dividing by zero and
 * normalising a zero vertex give infinities or NaN, and a matrix of the wrong width gives a zero
 * vertex and a message on stderr.
 */
#include "foundation/Vertex.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Matrix.h"

namespace {

using zel::Matrix;
using zel::Vertex;

void expectVertex(const Vertex& v, float x, float y, float z)
{
    EXPECT_EQ(v.getX(), x);
    EXPECT_EQ(v.getY(), y);
    EXPECT_EQ(v.getZ(), z);
}

// Values are listed row by row: number 5 goes to column 5 % 3 = 2, row 5 / 3 = 1. The list must
// hold no more than 3 * height values.
Matrix rows3(std::initializer_list<float> values, int height)
{
    Matrix m(3, height);
    int i = 0;
    for (float v : values) {
        m.set(i % 3, i / 3, v);
        ++i;
    }
    return m;
}

TEST(Vertex, ComponentArithmetic)
{
    const Vertex a(1, 2, 3);
    const Vertex b(0.5f, -4, 10);
    expectVertex(a + b, 1.5f, -2, 13);
    expectVertex(a - b, 0.5f, 6, -7);
    expectVertex(a * 2.0f, 2, 4, 6);
    expectVertex(a / 2.0f, 0.5f, 1, 1.5f);
    expectVertex(Vertex(), 0, 0, 0);

    Vertex c(a);
    c.setY(7);
    expectVertex(c, 1, 7, 3);
    expectVertex(a, 1, 2, 3);
    c.reset();
    expectVertex(c, 0, 0, 0);
}

TEST(Vertex, DivisionByZeroGivesNonFiniteComponents)
{
    Vertex v = Vertex(1, -1, 0) / 0.0f;
    EXPECT_TRUE(std::isinf(v.getX()) && v.getX() > 0);
    EXPECT_TRUE(std::isinf(v.getY()) && v.getY() < 0);
    EXPECT_TRUE(std::isnan(v.getZ()));
}

TEST(Vertex, LengthDistanceAndDirection)
{
    EXPECT_EQ(Vertex(3, 4, 0).length(), 5.0f);
    EXPECT_EQ(Vertex(2, 3, 6).length(), 7.0f);
    EXPECT_EQ(Vertex(1, 1, 1).distance(Vertex(1, 1, 4)), 3.0f);
    expectVertex(Vertex(0, 3, 4).normalized(), 0, 0.6f, 0.8f);

    // 0 / 0 is NaN, whereas a zero Vector3 stays zero when normalised.
    Vertex zero = Vertex().normalized();
    EXPECT_TRUE(std::isnan(zero.getX()));
    EXPECT_TRUE(std::isnan(zero.getY()));
    EXPECT_TRUE(std::isnan(zero.getZ()));
}

TEST(Vertex, TimesMatrixAppliesRowsToTheColumn)
{
    struct Case {
        const char* name;
        Vertex v;
        Matrix m;
        float x, y, z;
    };
    // Each result is a row times the vertex: the single row gives 10 + 40 + 90 = 140, and rows
    // that are absent give 0. In the general case the last row gives 2 - 3 = -1.
    const Case cases[] = {
        {"quarter turn", Vertex(1, 0, 0), rows3({0, -1, 0, 1, 0, 0, 0, 0, 1}, 3), 0, 1, 0},
        {"single row", Vertex(1, 2, 3), rows3({10, 20, 30}, 1), 140, 0, 0},
        {"general", Vertex(1, 2, 3), rows3({1, 0, 0, 1, 1, 0, 2, 0, -1}, 3), 1, 3, -1},
        {"fourth row ignored", Vertex(1, 1, 1), rows3({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5}, 4), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVertex(c.v * c.m, c.x, c.y, c.z);
    }
}

TEST(Vertex, TimesMatrixOfWrongWidthGivesZero)
{
    // Capturing must start before the product, which writes its message while it runs.
    testing::internal::CaptureStderr();
    Vertex v = Vertex(1, 2, 3) * Matrix(2, 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "illegal matrix multiplication width=2 and height=3\n");
    expectVertex(v, 0, 0, 0);
}

} // namespace
