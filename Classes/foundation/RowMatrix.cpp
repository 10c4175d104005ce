/*
 * Changes 4x4 row-major matrices in place: it moves, scales, turns and inverts them, and builds
 * projections. The transforms rewrite rows, which equals multiplying on the left, and return the
 * matrix so that chained calls act in the order written. Each inverse copies the values it still
 * needs before overwriting them, and invert chooses between the affine and general ones by the
 * bottom row. The projection builders discard what the matrix held, so a builder has to come
 * before the transforms meant to follow it.
 */
#include "foundation/RowMatrix.h"

#include <cmath>

#include "foundation/RowMatrix2.h"
#include "foundation/RowMatrix3.h"

namespace zel {
namespace {

// RowMatrix2 uses the same limit, and invertPartitioned relies on that: with a larger one there, a
// block that passes the test here would quietly become the identity.
const float SINGULAR_TOLERANCE = 0.00001f;
// One unit in the last place above the float nearest to pi / 180. Kept as it
// is: rotations and projections built with it are pinned to the last bit.
const float DEGREES_TO_RADIANS = 0.017453294f;

void setIdentity(float* m)
{
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

RowMatrix2 block(const float* m, int first)
{
    return RowMatrix2{{m[first], m[first + 1], m[first + 4], m[first + 5]}};
}

void storeBlock(float* m, int first, const RowMatrix2& b)
{
    m[first] = b.m[0];
    m[first + 1] = b.m[1];
    m[first + 4] = b.m[2];
    m[first + 5] = b.m[3];
}

RowMatrix2 multiply(const RowMatrix2& a, const RowMatrix2& b)
{
    return RowMatrix2{{a.m[0] * b.m[0] + a.m[1] * b.m[2], a.m[0] * b.m[1] + a.m[1] * b.m[3],
                       a.m[2] * b.m[0] + a.m[3] * b.m[2], a.m[2] * b.m[1] + a.m[3] * b.m[3]}};
}

RowMatrix2 subtract(const RowMatrix2& a, const RowMatrix2& b)
{
    return RowMatrix2{{a.m[0] - b.m[0], a.m[1] - b.m[1], a.m[2] - b.m[2], a.m[3] - b.m[3]}};
}

RowMatrix2 negate(const RowMatrix2& a)
{
    return RowMatrix2{{-a.m[0], -a.m[1], -a.m[2], -a.m[3]}};
}

// Determinant of the 3x3 minor without the given row and column.
float minor(const float* m, int row, int column)
{
    // The nine kept elements stay in row-major order. The result carries no sign, so callers apply
    // the minus for an odd row + column.
    float values[9];
    int n = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row) {
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            if (c != column) {
                values[n++] = m[r * 4 + c];
            }
        }
    }
    return RowMatrix3::determinant(values[0], values[1], values[2],
                                   values[3], values[4], values[5],
                                   values[6], values[7], values[8]);
}

// Row i of the result is (r0, r1, r2) applied to rows 0-2 of m, all four columns.
void combineRows(float* m, const float (&r)[3][3])
{
    // Each new row reads all three old ones, so the results wait in a scratch array. Row 3 stays
    // as it is because the transform's own bottom row is 0, 0, 0, 1.
    float rows[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            rows[i][j] = r[i][0] * m[j] + r[i][1] * m[4 + j] + r[i][2] * m[8 + j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i * 4 + j] = rows[i][j];
        }
    }
}

// new row a = c * row a - s * row b, new row b = s * row a + c * row b.
void turnRows(float* m, int a, int b, float c, float s)
{
    for (int j = 0; j < 4; ++j) {
        float va = m[a * 4 + j];
        float vb = m[b * 4 + j];
        m[a * 4 + j] = c * va - s * vb;
        m[b * 4 + j] = s * va + c * vb;
    }
}

// With rows 0-2 already holding the inverted 3x3 part, the translation
// column becomes that part applied to the old translation (t0, t1, t2), negated.
void placeInverseTranslation(float* m, float t0, float t1, float t2)
{
    // Undoing p' = A * p + t gives p = inverse(A) * p' - inverse(A) * t. For a 90 degree turn
    // about Z with translation (5, 0, 0), the inverted rows start (0, 1, 0) and (-1, 0, 0), so
    // m[3] becomes 0 and m[7] becomes 5.
    m[3] = -(m[0] * t0 + m[1] * t1 + m[2] * t2);
    m[7] = -(m[4] * t0 + m[5] * t1 + m[6] * t2);
    m[11] = -(m[8] * t0 + m[9] * t1 + m[10] * t2);
}

} // namespace

RowMatrix& RowMatrix::transpose()
{
    static const int pairs[6][2] = {{1, 4}, {2, 8}, {3, 12}, {6, 9}, {7, 13}, {11, 14}};
    for (const auto& p : pairs) {
        float t = m[p[0]];
        m[p[0]] = m[p[1]];
        m[p[1]] = t;
    }
    return *this;
}

float RowMatrix::determinant() const
{
    return m[0] * minor(m, 0, 0) - m[1] * minor(m, 0, 1) + m[2] * minor(m, 0, 2) - m[3] * minor(m, 0, 3);
}

RowMatrix& RowMatrix::invertRigid()
{
    float t0 = m[3];
    float t1 = m[7];
    float t2 = m[11];
    // A rotation's inverse is its transpose, so three swaps do the work of a division by the
    // determinant.
    float swap = m[1];
    m[1] = m[4];
    m[4] = swap;
    swap = m[2];
    m[2] = m[8];
    m[8] = swap;
    swap = m[6];
    m[6] = m[9];
    m[9] = swap;
    placeInverseTranslation(m, t0, t1, t2);
    return *this;
}

RowMatrix& RowMatrix::invertAffine()
{
    RowMatrix3 part{{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}};
    part.invert();
    float t0 = m[3];
    float t1 = m[7];
    float t2 = m[11];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r * 4 + c] = part.m[r * 3 + c];
        }
    }
    placeInverseTranslation(m, t0, t1, t2);
    return *this;
}

RowMatrix& RowMatrix::invertPartitioned()
{
    RowMatrix2 a11 = block(m, 0);
    // With a singular top-left block the block formula goes on with an identity
    // in its place and gives a wrong matrix, so such a matrix takes the general path.
    if (std::fabs(a11.determinant()) <= SINGULAR_TOLERANCE) {
        return invertGeneral();
    }
    RowMatrix2 a12 = block(m, 2);
    RowMatrix2 a21 = block(m, 8);
    RowMatrix2 a22 = block(m, 10);

    RowMatrix2 a11Inverse = a11;
    a11Inverse.invert();
    // This is the Schur complement: the whole determinant is a11's times this block's. The
    // singular limit is therefore tested on each factor, not on their product as in invertGeneral.
    RowMatrix2 schur = subtract(a22, multiply(multiply(a21, a11Inverse), a12));
    if (std::fabs(schur.determinant()) <= SINGULAR_TOLERANCE) {
        setIdentity(m);
        return *this;
    }
    RowMatrix2 schurInverse = schur;
    schurInverse.invert();

    RowMatrix2 topRight = negate(multiply(multiply(a11Inverse, a12), schurInverse));
    RowMatrix2 topLeft = subtract(a11Inverse, multiply(multiply(topRight, a21), a11Inverse));
    RowMatrix2 bottomLeft = negate(multiply(multiply(schurInverse, a21), a11Inverse));
    storeBlock(m, 0, topLeft);
    storeBlock(m, 2, topRight);
    storeBlock(m, 8, bottomLeft);
    storeBlock(m, 10, schurInverse);
    return *this;
}

RowMatrix& RowMatrix::invertGeneral()
{
    float det = determinant();
    if (std::fabs(det) <= SINGULAR_TOLERANCE) {
        setIdentity(m);
        return *this;
    }
    float r = 1.0f / det;
    float inverse[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row and column are swapped on purpose, since the inverse is the transposed cofactor
            // matrix over the determinant. Results go to a separate array because every minor
            // still reads the old elements.
            float cofactor = minor(m, j, i);
            if ((i + j) % 2 != 0) {
                cofactor = -cofactor;
            }
            inverse[i * 4 + j] = cofactor * r;
        }
    }
    for (int i = 0; i < 16; ++i) {
        m[i] = inverse[i];
    }
    return *this;
}

RowMatrix& RowMatrix::invert()
{
    // The comparison is exact because invertAffine never reads or writes the bottom row. An ortho
    // matrix takes that path; a frustum, with bottom row 0, 0, -1, 0, takes the general one. For a
    // singular matrix the general path also resets the translation.
    if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f) {
        return invertAffine();
    }
    return invertGeneral();
}

RowMatrix& RowMatrix::translate(float x, float y, float z)
{
    // Adding multiples of the bottom row is the full left product. In an affine matrix only
    // elements 3, 7 and 11 change, but after a frustum, whose m[14] is -1, x = 5 lowers m[2] by 5.
    const float t[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i * 4 + j] += t[i] * m[12 + j];
        }
    }
    return *this;
}

RowMatrix& RowMatrix::translate(Vector3 t)
{
    return translate(t.x, t.y, t.z);
}

RowMatrix& RowMatrix::scale(float x, float y, float z)
{
    const float s[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i * 4 + j] *= s[i];
        }
    }
    return *this;
}

RowMatrix& RowMatrix::scale(float s)
{
    return scale(s, s, s);
}

RowMatrix& RowMatrix::rotate(float degrees, float x, float y, float z)
{
    float radians = degrees * DEGREES_TO_RADIANS;
    float c = std::cos(radians);
    float s = std::sin(radians);
    float t = 1.0f - c;
    // Axis-angle formula. The axis (0, 0, 1) reduces it to the rows (c, -s, 0), (s, c, 0), (0, 0,
    // 1), the same turn as rotateZ; a zero axis leaves only c on the diagonal.
    const float r[3][3] = {
        {x * x * t + c, x * y * t - z * s, x * z * t + y * s},
        {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
        {x * z * t - y * s, y * z * t + x * s, z * z * t + c},
    };
    combineRows(m, r);
    return *this;
}

RowMatrix& RowMatrix::rotate(float degrees, Vector3 axis)
{
    return rotate(degrees, axis.x, axis.y, axis.z);
}

RowMatrix& RowMatrix::rotateX(float degrees)
{
    float radians = degrees * DEGREES_TO_RADIANS;
    turnRows(m, 1, 2, std::cos(radians), std::sin(radians));
    return *this;
}

// The row order follows the cycle Y-Z, Z-X, X-Y of the three axis turns; passing 0, 2 instead
// would turn the opposite way.
RowMatrix& RowMatrix::rotateY(float degrees)
{
    float radians = degrees * DEGREES_TO_RADIANS;
    // Row 2 leads here: new row 2 = c * row 2 - s * row 0, new row 0 = s * row 2 + c * row 0.
    turnRows(m, 2, 0, std::cos(radians), std::sin(radians));
    return *this;
}

RowMatrix& RowMatrix::rotateZ(float degrees)
{
    float radians = degrees * DEGREES_TO_RADIANS;
    turnRows(m, 0, 1, std::cos(radians), std::sin(radians));
    return *this;
}

RowMatrix* RowMatrix::frustum(RowMatrix* m, float left, float right, float bottom, float top,
                              float nearPlane, float farPlane)
{
    float* e = m->m;
    for (int i = 0; i < 16; ++i) {
        e[i] = 0.0f;
    }
    // Opposite planes must differ, as their distances are divisors. The -1 in e[14] makes w = -z.
    // With near 1 and far 3, e[10] is -2 and e[11] is -3, so z = -1 gives -1 / 1 = -1 and z = -3
    // gives 3 / 3 = 1.
    e[0] = 2.0f * nearPlane / (right - left);
    e[2] = (right + left) / (right - left);
    e[5] = 2.0f * nearPlane / (top - bottom);
    e[6] = (top + bottom) / (top - bottom);
    e[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    e[11] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    e[14] = -1.0f;
    return m;
}

RowMatrix* RowMatrix::perspective(RowMatrix* m, float fovY, float aspect, float nearPlane, float farPlane)
{
    // fovY is the full vertical angle, hence the half. With 90 degrees, aspect 2 and near 1, top
    // is about 1 and right about 2.
    float top = std::tan(0.5f * fovY * DEGREES_TO_RADIANS) * nearPlane;
    float right = top * aspect;
    return frustum(m, -right, right, -top, top, nearPlane, farPlane);
}

RowMatrix* RowMatrix::ortho(RowMatrix* m, float left, float right, float bottom, float top,
                            float nearPlane, float farPlane)
{
    float* e = m->m;
    for (int i = 0; i < 16; ++i) {
        e[i] = 0.0f;
    }
    // Each axis maps its range to -1..1: left 0 and right 800 give e[0] = 0.0025 and e[3] = -1, so
    // x = 800 lands on 1. Here w stays 1, so there is no shrinking with distance.
    e[0] = 2.0f / (right - left);
    e[3] = -(right + left) / (right - left);
    e[5] = 2.0f / (top - bottom);
    e[7] = -(top + bottom) / (top - bottom);
    e[10] = -2.0f / (farPlane - nearPlane);
    e[11] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    e[15] = 1.0f;
    return m;
}

} // namespace zel
