/*
 * Implements 4 x 4 float transforms stored column by column: row r of column c is m[c * 4 + r],
 * and the translation sits in m[12] to m[14]. Vectors are columns on the right, so in a * b the
 * transform b acts first. The make functions replace the whole matrix, while setRotation() and
 * setTranslation() touch only their own elements. The general inverses all go through the
 * cofactors in getInverseTransposed(); the rigid ones take a shortcut that holds only for rotation
 * plus translation.
 */
#include "foundation/Matrix4x4.h"

#include <cmath>

namespace zel {
namespace {

const double PI = 3.141592653589793;
// The perspective half angle uses this float factor, not the double pi.
const float PERSPECTIVE_DEGREES_TO_RADIANS = 0.017453292f;
// The float nearest to 0.999: depth scale of a far plane at infinity.
const float INFINITE_FAR_SCALE = 0.999f;

void sineCosine(double degrees, float& s, float& c)
{
    double radians = degrees * PI / 180.0;
    s = static_cast<float>(std::sin(radians));
    c = static_cast<float>(std::cos(radians));
}

float determinant3(float a, float b, float c,
                   float d, float e, float f,
                   float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

Matrix4x4::Matrix4x4()
{
    setIdentity();
}

// The arguments come column by column, so a matrix written out in rows has to be passed
// transposed; e12 to e14 are the translation.
Matrix4x4::Matrix4x4(float e0, float e1, float e2, float e3,
                     float e4, float e5, float e6, float e7,
                     float e8, float e9, float e10, float e11,
                     float e12, float e13, float e14, float e15)
    : m{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15}
{
}

void Matrix4x4::setElement(unsigned index, float value)
{
    if (index < 16) {
        m[index] = value;
    }
}

float Matrix4x4::getElement(unsigned index) const
{
    return index < 16 ? m[index] : 0.0f;
}

Vector4 Matrix4x4::getRow(int i) const
{
    if (i < 0 || i > 3) {
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return Vector4(m[i], m[i + 4], m[i + 8], m[i + 12]);
}

Vector4 Matrix4x4::getColumn(int i) const
{
    if (i < 0 || i > 3) {
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return Vector4(m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]);
}

void Matrix4x4::setIdentity()
{
    setZero();
    m[0] = 1.0f;
    m[5] = 1.0f;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

void Matrix4x4::setZero()
{
    for (float& e : m) {
        e = 0.0f;
    }
}

bool Matrix4x4::isAffine() const
{
    // The comparison is exact: a last row that is off by rounding counts as not affine and takes
    // the full formulas.
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

Matrix4x4 Matrix4x4::operator+(const Matrix4x4& b) const
{
    Matrix4x4 result;
    for (int i = 0; i < 16; ++i) {
        result.m[i] = m[i] + b.m[i];
    }
    return result;
}

Matrix4x4 Matrix4x4::operator-(const Matrix4x4& b) const
{
    Matrix4x4 result;
    for (int i = 0; i < 16; ++i) {
        result.m[i] = m[i] - b.m[i];
    }
    return result;
}

Matrix4x4 Matrix4x4::operator-() const
{
    Matrix4x4 result;
    for (int i = 0; i < 16; ++i) {
        result.m[i] = -m[i];
    }
    return result;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const
{
    const float* a = m;
    const float* bm = b.m;
    bool affineA = isAffine();
    bool affineB = b.isAffine();
    Matrix4x4 p;

    if (!affineB) {
        // The last row of an affine left operand is (0, 0, 0, 1), so the last row of the product
        // is simply that of b, copied below.
        int rows = affineA ? 3 : 4;
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < rows; ++r) {
                p.m[c * 4 + r] = a[r] * bm[c * 4] + a[4 + r] * bm[c * 4 + 1]
                    + a[8 + r] * bm[c * 4 + 2] + a[12 + r] * bm[c * 4 + 3];
            }
        }
        if (affineA) {
            p.m[3] = bm[3];
            p.m[7] = bm[7];
            p.m[11] = bm[11];
            p.m[15] = bm[15];
        }
        return p;
    }

    // With b affine, the last elements of its first three columns are 0 and drop out of the sums.
    int rows = affineA ? 3 : 4;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < rows; ++r) {
            p.m[c * 4 + r] = a[r] * bm[c * 4] + a[4 + r] * bm[c * 4 + 1] + a[8 + r] * bm[c * 4 + 2];
        }
    }
    for (int r = 0; r < rows; ++r) {
        // The last element of this column of b is 1, so a's translation is added unscaled:
        // translations by 2 and 3 in x give 3 + 2 = 5.
        p.m[12 + r] = a[r] * bm[12] + a[4 + r] * bm[13] + a[8 + r] * bm[14] + a[12 + r];
    }
    if (affineA) {
        p.m[3] = 0.0f;
        p.m[7] = 0.0f;
        p.m[11] = 0.0f;
        p.m[15] = 1.0f;
    }
    return p;
}

Matrix4x4 Matrix4x4::operator*(float s) const
{
    Matrix4x4 result;
    for (int i = 0; i < 16; ++i) {
        result.m[i] = m[i] * s;
    }
    return result;
}

Matrix4x4 Matrix4x4::operator/(float d) const
{
    // Dividing by 0 leaves the matrix as it is instead of filling it with infinities.
    if (d == 0.0f || d == 1.0f) {
        return *this;
    }
    return *this * (1.0f / d);
}

bool Matrix4x4::operator==(const Matrix4x4& b) const
{
    for (int i = 0; i < 16; ++i) {
        // Written as a negated equality so that a NaN element makes the matrices differ, even a
        // matrix from itself.
        if (!(m[i] == b.m[i])) {
            return false;
        }
    }
    return true;
}

bool Matrix4x4::operator!=(const Matrix4x4& b) const
{
    return !(*this == b);
}

void Matrix4x4::operator+=(const Matrix4x4& b)
{
    Matrix4x4 result = *this + b;
    *this = result;
}

void Matrix4x4::operator-=(const Matrix4x4& b)
{
    Matrix4x4 result = *this - b;
    *this = result;
}

void Matrix4x4::operator*=(const Matrix4x4& b)
{
    Matrix4x4 result = *this * b;
    *this = result;
}

void Matrix4x4::operator*=(float s)
{
    Matrix4x4 result = *this * s;
    *this = result;
}

void Matrix4x4::operator/=(float d)
{
    Matrix4x4 result = *this / d;
    *this = result;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const
{
    // The translation is scaled by w, so a point with w = 1 moves and a direction with w = 0 does
    // not.
    float x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    float y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    float z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    if (isAffine()) {
        return Vector4(x, y, z, v.w);
    }
    return Vector4(x, y, z, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

Vector3 Matrix4x4::rotateVector(const Vector3& v) const
{
    return Vector3(m[0] * v.x + m[4] * v.y + m[8] * v.z,
                   m[1] * v.x + m[5] * v.y + m[9] * v.z,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

Vector3 Matrix4x4::inverseRotateVector(const Vector3& v) const
{
    // Multiplies by the transposed 3 x 3 part, which is the inverse only for a pure rotation: with
    // a scale of 2 the vector would be doubled, not halved.
    return Vector3(m[0] * v.x + m[1] * v.y + m[2] * v.z,
                   m[4] * v.x + m[5] * v.y + m[6] * v.z,
                   m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

Vector3 Matrix4x4::translateVector(const Vector3& v) const
{
    return Vector3(v.x + m[12], v.y + m[13], v.z + m[14]);
}

Vector3 Matrix4x4::inverseTranslateVector(const Vector3& v) const
{
    return Vector3(v.x - m[12], v.y - m[13], v.z - m[14]);
}

Matrix4x4 Matrix4x4::getTransposed() const
{
    Matrix4x4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            result.m[c * 4 + r] = m[r * 4 + c];
        }
    }
    return result;
}

void Matrix4x4::transpose()
{
    *this = getTransposed();
}

Matrix4x4 Matrix4x4::getInverse() const
{
    return getInverseTransposed().getTransposed();
}

void Matrix4x4::invert()
{
    *this = getInverse();
}

Matrix4x4 Matrix4x4::getInverseTransposed() const
{
    // Each cofactor is stored at the place of its own element. Divided by the determinant, that is
    // the inverse transposed, so getInverse() needs one more transpose.
    Matrix4x4 cofactors;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            // The 3x3 minor without this row and column, read row by row.
            float minor[9];
            int n = 0;
            for (int r = 0; r < 4; ++r) {
                if (r == row) {
                    continue;
                }
                for (int c = 0; c < 4; ++c) {
                    if (c != col) {
                        minor[n++] = m[c * 4 + r];
                    }
                }
            }
            float value = determinant3(minor[0], minor[1], minor[2],
                                       minor[3], minor[4], minor[5],
                                       minor[6], minor[7], minor[8]);
            cofactors.m[col * 4 + row] = (row + col) % 2 == 0 ? value : -value;
        }
    }
    // Expands along the first column, reusing the cofactors already computed for m[0] to m[3].
    float det = m[0] * cofactors.m[0] + m[1] * cofactors.m[1] + m[2] * cofactors.m[2]
        + m[3] * cofactors.m[3];
    if (det == 0.0f) {
        // A singular matrix yields the identity, so invert() then replaces it with the identity
        // too. Only an exact 0 counts; a nearly singular matrix gives very large elements.
        return Matrix4x4();
    }
    return cofactors / det;
}

void Matrix4x4::invertTransposed()
{
    *this = getInverseTransposed();
}

Matrix4x4 Matrix4x4::getRigidInverse() const
{
    Matrix4x4 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[c * 4 + r] = m[r * 4 + c];
        }
    }
    // The translation must be undone in the turned axes. For a quarter turn about z with
    // translation (5, 0, 0), the inverse translation is (0, 5, 0).
    result.m[12] = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
    result.m[13] = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
    result.m[14] = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
    result.m[3] = 0.0f;
    result.m[7] = 0.0f;
    result.m[11] = 0.0f;
    result.m[15] = 1.0f;
    return result;
}

void Matrix4x4::rigidInvert()
{
    *this = getRigidInverse();
}

Matrix4x4 Matrix4x4::getRigidInverseTransposed() const
{
    // Transposing moves the translation into m[3], m[7] and m[11], so the result is affine only if
    // there is none.
    return getRigidInverse().getTransposed();
}

void Matrix4x4::rigidInvertTransposed()
{
    *this = getRigidInverseTransposed();
}

void Matrix4x4::makeTranslation(const Vector3& t)
{
    setIdentity();
    setTranslation(t);
}

void Matrix4x4::makeScale(const Vector3& s)
{
    setIdentity();
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
}

void Matrix4x4::makeScale(float s)
{
    makeScale(Vector3(s, s, s));
}

void Matrix4x4::setTranslation(const Vector3& t)
{
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
}

void Matrix4x4::makeRotationX(double degrees)
{
    float s, c;
    sineCosine(degrees, s, c);
    setIdentity();
    // Positive angles turn y towards z; makeRotationY() turns z towards x and makeRotationZ()
    // turns x towards y.
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
}

void Matrix4x4::makeRotationY(double degrees)
{
    float s, c;
    sineCosine(degrees, s, c);
    setIdentity();
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
}

void Matrix4x4::makeRotationZ(double degrees)
{
    float s, c;
    sineCosine(degrees, s, c);
    setIdentity();
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
}

void Matrix4x4::makeRotationAxis(double degrees, const Vector3& axis)
{
    // Normalised here, so the length of the axis does not matter; the formulas below need a unit
    // vector.
    Vector3 u = axis.getNormalized();
    float s, c;
    sineCosine(degrees, s, c);
    float t = 1.0f - c;
    float x = u.x;
    float y = u.y;
    float z = u.z;

    setIdentity();
    // The same as x * x * t + c. For the axis (0, 0, 1) the nine elements become those of
    // makeRotationZ().
    m[0] = x * x + (1.0f - x * x) * c;
    m[1] = x * y * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y + (1.0f - y * y) * c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z + (1.0f - z * z) * c;
}

void Matrix4x4::setRotation(double x, double y, double z)
{
    double rx = x * PI / 180.0;
    double ry = y * PI / 180.0;
    double rz = z * PI / 180.0;
    double cx = std::cos(rx);
    double sx = std::sin(rx);
    double cy = std::cos(ry);
    double sy = std::sin(ry);
    double cz = std::cos(rz);
    double sz = std::sin(rz);

    // The product Rz * Ry * Rx written out: a vector turns about x first, then y, then z. Another
    // order would need other formulas. Translation and last row keep their values.
    m[0] = static_cast<float>(cy * cz);
    m[1] = static_cast<float>(cy * sz);
    m[2] = static_cast<float>(-sy);
    m[4] = static_cast<float>(sx * sy * cz - cx * sz);
    m[5] = static_cast<float>(sx * sy * sz + cx * cz);
    m[6] = static_cast<float>(sx * cy);
    m[8] = static_cast<float>(cx * sy * cz + sx * sz);
    m[9] = static_cast<float>(cx * sy * sz - sx * cz);
    m[10] = static_cast<float>(cx * cy);
}

void Matrix4x4::makeRotation(double x, double y, double z)
{
    // setRotation() leaves the translation and the last row alone, so old values there have to be
    // cleared first.
    setIdentity();
    setRotation(x, y, z);
}

void Matrix4x4::makeFrustum(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    setZero();
    // An empty range would divide by zero; the matrix stays all zero instead.
    if (left == right || bottom == top || nearPlane == farPlane) {
        return;
    }
    m[0] = 2.0f * nearPlane / (right - left);
    m[5] = 2.0f * nearPlane / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    // Makes w equal to -z, so the later division shrinks things with distance along the negative z
    // axis.
    m[11] = -1.0f;
    if (farPlane == -1.0f) {
        // A farPlane of -1 stands for infinity. The limits of the terms below are -1 and -2 *
        // nearPlane; the scale keeps the depth of distant points approaching 0.999 rather than 1.
        m[10] = -INFINITE_FAR_SCALE;
        m[14] = nearPlane * -2.0f * INFINITE_FAR_SCALE;
    } else {
        // Depth runs from -1 at the near plane to 1 at the far one: planes 1 and 3 give -2 and -3,
        // so z = -3 becomes (6 - 3) / 3 = 1.
        m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        m[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    }
}

void Matrix4x4::makePerspective(float fovY, float aspect, float nearPlane, float farPlane)
{
    // fovY is the full vertical angle: 90 with nearPlane 1 gives a top of about 1, and an aspect
    // of 2 a right of about 2.
    float halfAngle = fovY * PERSPECTIVE_DEGREES_TO_RADIANS * 0.5f;
    float top = std::tan(halfAngle) * nearPlane;
    float right = top * aspect;
    makeFrustum(-right, right, -top, top, nearPlane, farPlane);
}

void Matrix4x4::makeOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    setIdentity();
    // The two bounds of each pair must differ. With left 0 and right 800 the scale is 0.0025 and
    // m[12] is -1, so x = 0 maps to -1 and x = 800 to 1.
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    // Negative because the view looks along negative z: z = -nearPlane maps to -1 and z =
    // -farPlane to 1.
    m[10] = -2.0f / (farPlane - nearPlane);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
}

Matrix4x4 operator*(float s, const Matrix4x4& matrix)
{
    return matrix * s;
}

} // namespace zel
