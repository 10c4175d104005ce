#pragma once

namespace zel {

// Plain 2x2 storage, row-major (a b / c d), used as a block of RowMatrix inverses.
struct RowMatrix2 {
    float determinant() const;
    // A matrix with |determinant| <= 0.00001 becomes the identity.
    RowMatrix2& invert();

    float m[4];
};

} // namespace zel
