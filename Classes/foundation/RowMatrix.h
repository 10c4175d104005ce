#pragma once

#include "foundation/Vector3.h"

namespace zel {

// Plain 4x4 storage, row-major: element index = row * 4 + column. Vectors are
// column vectors, so an affine matrix has its translation in elements 3, 7, 11
// and the bottom row 0, 0, 0, 1. Transforms are applied on the left (M = T * M),
// after what the matrix already holds.
// Angles are degrees, converted with the float factor 0.017453294 (not the
// nearest float to pi / 180) and fed to the float sine, cosine and tangent.
// The inverses treat |determinant| <= 0.00001 as singular and give the identity.
struct RowMatrix {
    RowMatrix& transpose();
    float determinant() const;

    // Only for a rotation plus translation; nothing checks that.
    RowMatrix& invertRigid();
    // A singular 3x3 part becomes the identity and the translation is still negated.
    RowMatrix& invertAffine();
    RowMatrix& invertPartitioned();
    RowMatrix& invertGeneral();
    // Affine when the bottom row is exactly 0, 0, 0, 1, else general.
    RowMatrix& invert();

    RowMatrix& translate(float x, float y, float z);
    RowMatrix& translate(Vector3 t);
    RowMatrix& scale(float x, float y, float z);
    RowMatrix& scale(float s);
    // The axis is used as given: only a unit axis gives a rotation.
    RowMatrix& rotate(float degrees, float x, float y, float z);
    RowMatrix& rotate(float degrees, Vector3 axis);
    RowMatrix& rotateX(float degrees);
    RowMatrix& rotateY(float degrees);
    RowMatrix& rotateZ(float degrees);

    // Each fills all sixteen elements of *m and returns m; nothing is checked.
    static RowMatrix* frustum(RowMatrix* m, float left, float right, float bottom, float top,
                              float nearPlane, float farPlane);
    static RowMatrix* perspective(RowMatrix* m, float fovY, float aspect, float nearPlane, float farPlane);
    static RowMatrix* ortho(RowMatrix* m, float left, float right, float bottom, float top,
                            float nearPlane, float farPlane);

    float m[16];
};

} // namespace zel
