#pragma once

#include "foundation/Vector3.h"
#include "foundation/Vector4.h"

namespace zel {

// Column-major, as OpenGL stores it: element index = column * 4 + row, the
// translation in elements 12, 13, 14. Vectors are column vectors (M * v).
// A matrix is affine when elements 3, 7, 11 are exactly 0 and element 15 is
// exactly 1; products and vector transforms then skip the known terms.
// Angles are degrees.
class Matrix4x4 {
public:
    // The identity.
    Matrix4x4();
    Matrix4x4(float e0, float e1, float e2, float e3,
              float e4, float e5, float e6, float e7,
              float e8, float e9, float e10, float e11,
              float e12, float e13, float e14, float e15);

    // Indices above 15 are ignored on writing and read as 0.
    void setElement(unsigned index, float value);
    float getElement(unsigned index) const;
    // Indices outside 0..3 give (0, 0, 0, 0).
    Vector4 getRow(int i) const;
    Vector4 getColumn(int i) const;

    void setIdentity();
    void setZero();

    Matrix4x4 operator+(const Matrix4x4& b) const;
    Matrix4x4 operator-(const Matrix4x4& b) const;
    Matrix4x4 operator-() const;
    Matrix4x4 operator*(const Matrix4x4& b) const;
    Matrix4x4 operator*(float s) const;
    // Dividing by exactly 0 returns the matrix unchanged.
    Matrix4x4 operator/(float d) const;
    bool operator==(const Matrix4x4& b) const;
    bool operator!=(const Matrix4x4& b) const;

    // The operand may be this matrix itself.
    void operator+=(const Matrix4x4& b);
    void operator-=(const Matrix4x4& b);
    void operator*=(const Matrix4x4& b);
    void operator*=(float s);
    void operator/=(float d);

    Vector4 operator*(const Vector4& v) const;
    // The upper-left 3x3 only; the translation is ignored.
    Vector3 rotateVector(const Vector3& v) const;
    // The transposed 3x3: the inverse rotation when the 3x3 part is orthonormal.
    Vector3 inverseRotateVector(const Vector3& v) const;
    Vector3 translateVector(const Vector3& v) const;
    Vector3 inverseTranslateVector(const Vector3& v) const;

    Matrix4x4 getTransposed() const;
    void transpose();
    // A determinant of exactly 0 gives the identity; any other, however tiny,
    // is divided by.
    Matrix4x4 getInverse() const;
    void invert();
    Matrix4x4 getInverseTransposed() const;
    void invertTransposed();
    // Only for a rotation plus translation with bottom row 0, 0, 0, 1; nothing
    // checks that, and a scale is not undone.
    Matrix4x4 getRigidInverse() const;
    void rigidInvert();
    Matrix4x4 getRigidInverseTransposed() const;
    void rigidInvertTransposed();

    void makeTranslation(const Vector3& t);
    void makeScale(const Vector3& s);
    void makeScale(float s);
    // Keeps the other thirteen elements.
    void setTranslation(const Vector3& t);
    void makeRotationX(double degrees);
    void makeRotationY(double degrees);
    void makeRotationZ(double degrees);
    // The axis length does not matter; a zero axis is left unnormalised.
    void makeRotationAxis(double degrees, const Vector3& axis);
    // Writes only the upper-left 3x3: Rz(z) * Ry(y) * Rx(x).
    void setRotation(double x, double y, double z);
    void makeRotation(double x, double y, double z);

    // Equal left/right, bottom/top or near/far give the zero matrix. far = -1
    // stands for a far plane at infinity.
    void makeFrustum(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    void makePerspective(float fovY, float aspect, float nearPlane, float farPlane);
    // Unchecked: equal bounds give IEEE infinities or NaNs.
    void makeOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);

private:
    bool isAffine() const;

    float m[16];
};

Matrix4x4 operator*(float s, const Matrix4x4& matrix);

} // namespace zel
