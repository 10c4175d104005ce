/*
 * Computes determinants and inverses of 3x3 matrices. The static determinant takes loose values,
 * so RowMatrix can pass it the minors of a 4x4 matrix, while invert supplies the upper-left part
 * of an affine inverse.
 */
#include "foundation/RowMatrix3.h"

#include <cmath>

namespace zel {
namespace {

const float SINGULAR_TOLERANCE = 0.00001f;

} // namespace

float RowMatrix3::determinant() const
{
    return determinant(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

float RowMatrix3::determinant(float m0, float m1, float m2,
                              float m3, float m4, float m5,
                              float m6, float m7, float m8)
{
    return m0 * (m4 * m8 - m5 * m7) + m1 * (m5 * m6 - m3 * m8) + m2 * (m3 * m7 - m4 * m6);
}

RowMatrix3& RowMatrix3::invert()
{
    float det = determinant();
    // The limit is absolute, so small scales reach it: a uniform scale of 0.02 has determinant
    // 0.000008 and becomes the identity, while 0.03 gives 0.000027 and is inverted.
    if (std::fabs(det) <= SINGULAR_TOLERANCE) {
        for (int i = 0; i < 9; ++i) {
            m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        }
        return *this;
    }
    float r = 1.0f / det;
    // Adjugate: element (i, j) is the cofactor of element (j, i).
    float inverse[9] = {
        (m[4] * m[8] - m[5] * m[7]) * r,
        (m[2] * m[7] - m[1] * m[8]) * r,
        (m[1] * m[5] - m[2] * m[4]) * r,
        (m[5] * m[6] - m[3] * m[8]) * r,
        (m[0] * m[8] - m[2] * m[6]) * r,
        (m[2] * m[3] - m[0] * m[5]) * r,
        (m[3] * m[7] - m[4] * m[6]) * r,
        (m[1] * m[6] - m[0] * m[7]) * r,
        (m[0] * m[4] - m[1] * m[3]) * r,
    };
    for (int i = 0; i < 9; ++i) {
        m[i] = inverse[i];
    }
    return *this;
}

} // namespace zel
