#include "foundation/RowMatrix2.h"

#include <cmath>

namespace zel {
namespace {

const float SINGULAR_TOLERANCE = 0.00001f;

} // namespace

float RowMatrix2::determinant() const
{
    return m[0] * m[3] - m[1] * m[2];
}

RowMatrix2& RowMatrix2::invert()
{
    float det = determinant();
    // A NaN determinant is not singular: it spreads into the result instead.
    if (std::fabs(det) <= SINGULAR_TOLERANCE) {
        m[0] = 1.0f;
        m[1] = 0.0f;
        m[2] = 0.0f;
        m[3] = 1.0f;
        return *this;
    }
    float r = 1.0f / det;
    float a = m[0];
    m[0] = m[3] * r;
    m[1] = -m[1] * r;
    m[2] = -m[2] * r;
    m[3] = a * r;
    return *this;
}

} // namespace zel
