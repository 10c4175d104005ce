#pragma once

namespace zel {

// Plain 3x3 storage, row-major: element index = row * 3 + column.
struct RowMatrix3 {
    float determinant() const;
    static float determinant(float m0, float m1, float m2,
                             float m3, float m4, float m5,
                             float m6, float m7, float m8);
    // A matrix with |determinant| <= 0.00001 becomes the identity.
    RowMatrix3& invert();

    float m[9];
};

} // namespace zel
