/*
 * Keeps width * height floats row by row in an array that each matrix owns alone, so copies are
 * deep. The arithmetic reads and writes through get() and set(), whose bounds check makes outside
 * elements harmless zeros. Rotations are turned into a 4 x 4 matrix by Math and then go through
 * the ordinary product. The inverse eliminates on a working copy, while the determinant recurses
 * over the unused indices.
 */
#include "foundation/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Math.h"
#include "foundation/QuaternionRotation.h"
#include "foundation/Vertex.h"

namespace zel {
namespace {

// In size_t: width * height and y * width + x may not fit an int.
std::size_t elementCount(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::size_t elementIndex(int x, int y, int width)
{
    // Row by row: in a matrix of width 3, element (2, 1) is at 1 * 3 + 2 = 5.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

float* allocate(int width, int height)
{
    std::size_t count = elementCount(width, height);
    // The parentheses zero the elements, which the operators rely on when they return an untouched
    // result. An empty matrix holds a null pointer, which delete[] accepts.
    return count ? new float[count]() : nullptr;
}

} // namespace

Matrix::Matrix() : width(0), height(0), data(nullptr) {}

Matrix::Matrix(int width, int height) : width(width), height(height), data(allocate(width, height)) {}

Matrix::Matrix(const Vertex& v) : Matrix(1, 3)
{
    data[0] = v.getX();
    data[1] = v.getY();
    data[2] = v.getZ();
}

Matrix::Matrix(const Matrix& other) : Matrix(other.width, other.height)
{
    std::copy(other.data, other.data + elementCount(width, height), data);
}

Matrix& Matrix::operator=(const Matrix& other)
{
    // Copy first: releasing our array before copying would read freed memory
    // on self-assignment.
    Matrix copy(other);
    // After the swaps copy holds the old array and frees it on return. If the allocation above
    // throws, this matrix is still unchanged.
    std::swap(width, copy.width);
    std::swap(height, copy.height);
    std::swap(data, copy.data);
    return *this;
}

Matrix::~Matrix()
{
    delete[] data;
}

int Matrix::getWidth() const
{
    return width;
}

int Matrix::getHeight() const
{
    return height;
}

bool Matrix::contains(int x, int y) const
{
    return x >= 0 && y >= 0 && x < width && y < height;
}

void Matrix::set(int x, int y, float value)
{
    if (contains(x, y))
        data[elementIndex(x, y, width)] = value;
}

float Matrix::get(int x, int y) const
{
    return contains(x, y) ? data[elementIndex(x, y, width)] : 0.0f;
}

void Matrix::setZero()
{
    std::fill(data, data + elementCount(width, height), 0.0f);
}

Matrix Matrix::operator+(const Matrix& b) const
{
    Matrix result(width, height);
    if (b.width == width && b.height == height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                result.set(x, y, get(x, y) + b.get(x, y));
    }
    return result;
}

Matrix Matrix::operator-(const Matrix& b) const
{
    Matrix result(width, height);
    if (b.width == width && b.height == height) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                result.set(x, y, get(x, y) - b.get(x, y));
    }
    return result;
}

Matrix Matrix::operator*(const float& s) const
{
    Matrix result(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.set(x, y, get(x, y) * s);
    return result;
}

Matrix Matrix::operator*(const Matrix& b) const
{
    // Row y of b meets column x of this matrix, so a * b is the textbook product b a, and a is
    // applied first. A 1 wide, 3 high column times a 3 x 3 matrix is again a 3 high column.
    Matrix result(width, b.height);
    if (b.width != height) {
        Log::say("illegal matrix multiplication width=", b.width, " and height=", height);
        return result;
    }
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum = 0.0f;
            for (int k = 0; k < height; ++k)
                sum += get(x, k) * b.get(k, y);
            result.set(x, y, sum);
        }
    }
    return result;
}

Matrix Matrix::operator*(const Rotation& r) const
{
    QuaternionRotation q(r);
    Matrix rotation(4, 4);
    // The returned bool can be ignored: it is false only for a size other than 4 x 4.
    Math::quaternionToMatrix(q.getQuaternion0(), q.getQuaternion1(), q.getQuaternion2(), q.getQuaternion3(),
                             rotation);
    return *this * rotation;
}

Matrix Matrix::getTransposed() const
{
    Matrix result(height, width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.set(y, x, get(x, y));
    return result;
}

Matrix Matrix::getInverse() const
{
    const int n = width;
    Matrix result(n, n);
    if (width != height)
        return result;

    // result starts as the identity and receives the same row operations as work, so it holds the
    // inverse once work is reduced. Here the first index plays the row, which does not change the
    // inverse because result is indexed the same way.
    Matrix work(*this);
    for (int i = 0; i < n; ++i)
        result.set(i, i, 1.0f);

    for (int k = 0; k < n; ++k) {
        int pivot = k;
        // Taking the largest candidate avoids dividing by a zero on the diagonal, as in the matrix
        // that swaps two axes, and limits rounding errors.
        float largest = std::fabs(work.get(k, k));
        for (int i = k + 1; i < n; ++i) {
            float candidate = std::fabs(work.get(i, k));
            if (candidate > largest) {
                largest = candidate;
                pivot = i;
            }
        }
        // Saved before the division loop, which overwrites work(k, k) at j = k; later elements
        // must still be divided by the old value.
        const double v = work.get(pivot, k);

        if (pivot != k) {
            for (int j = 0; j < n; ++j) {
                float w = work.get(k, j);
                work.set(k, j, work.get(pivot, j));
                work.set(pivot, j, w);
                float r = result.get(k, j);
                result.set(k, j, result.get(pivot, j));
                result.set(pivot, j, r);
            }
        }
        for (int j = 0; j < n; ++j) {
            work.set(k, j, static_cast<float>(work.get(k, j) / v));
            result.set(k, j, static_cast<float>(result.get(k, j) / v));
        }

        for (int i = 0; i < n; ++i) {
            if (i == k)
                continue;
            const float f = work.get(i, k);
            // Index k of work is not needed by later steps, so it is left uncleared; result needs
            // its full row updated.
            for (int j = k + 1; j < n; ++j)
                work.set(i, j, work.get(i, j) - work.get(k, j) * f);
            for (int j = 0; j < n; ++j)
                result.set(i, j, result.get(i, j) - result.get(k, j) * f);
        }
    }
    return result;
}

float Matrix::determinant() const
{
    if (width != height)
        return 0.0f;
    std::vector<bool> usedColumns(static_cast<std::size_t>(width), false);
    return determinant(0, usedColumns);
}

// Laplace expansion along the first index; usedColumns marks the second
// indices taken by the outer depths. Only meant for the small matrices the
// callers use (the cost grows as n!).
float Matrix::determinant(int depth, std::vector<bool>& usedColumns) const
{
    // The empty product that ends the recursion; a 0 x 0 matrix therefore has determinant 1.
    if (depth >= width)
        return 1.0f;
    float sum = 0.0f;
    float sign = 1.0f;
    for (int j = 0; j < width; ++j) {
        if (usedColumns[static_cast<std::size_t>(j)])
            continue;
        usedColumns[static_cast<std::size_t>(j)] = true;
        // The sign alternates over the free indices only, since skipped ones do not flip it. For 2
        // x 2 this gives get(0, 0) * get(1, 1) - get(0, 1) * get(1, 0).
        sum += sign * get(depth, j) * determinant(depth + 1, usedColumns);
        usedColumns[static_cast<std::size_t>(j)] = false;
        sign = -sign;
    }
    return sum;
}

} // namespace zel
