#pragma once

#include <vector>

namespace zel {

class Rotation;
class Vertex;

// A matrix of any size. Element (x, y) is column x of row y; indices outside
// the matrix read 0 and write nothing.
class Matrix {
public:
    Matrix();
    Matrix(int width, int height);
    // A column of width 1 and height 3.
    explicit Matrix(const Vertex& v);
    Matrix(const Matrix& other);
    Matrix& operator=(const Matrix& other);
    virtual ~Matrix();

    int getWidth() const;
    int getHeight() const;
    void set(int x, int y, float value);
    float get(int x, int y) const;
    void setZero();

    // Different sizes give an all-zero matrix of this matrix's size.
    Matrix operator+(const Matrix& b) const;
    Matrix operator-(const Matrix& b) const;
    Matrix operator*(const float& s) const;
    // P(x, y) = sum over k of this(x, k) * b(k, y); needs b's width to equal
    // this height, otherwise a message on stderr and a zero matrix.
    Matrix operator*(const Matrix& b) const;
    // Through the rotation's quaternion as a 4 x 4 matrix; needs height 4.
    Matrix operator*(const Rotation& r) const;

    Matrix getTransposed() const;
    // Gauss-Jordan without a singularity test: a singular matrix gives
    // non-finite elements, a non-square one the zero matrix.
    Matrix getInverse() const;
    float determinant() const;

private:
    bool contains(int x, int y) const;
    float determinant(int depth, std::vector<bool>& usedColumns) const;

    int width;
    int height;
    float* data;
};

} // namespace zel
