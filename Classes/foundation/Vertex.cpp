/*
 * Component arithmetic, length and matrix product for a point with private coordinates. The
 * operators return new vertices and leave their operands alone; distance() and normalized() are
 * built from those operators and length().
 */
#include "foundation/Vertex.h"

#include "foundation/Math.h"
#include "foundation/Matrix.h"

namespace zel {

Vertex::Vertex() : x(0.0f), y(0.0f), z(0.0f) {}

// In each initialiser the outer name is the member and the inner one the parameter that hides it.
Vertex::Vertex(float x, float y, float z) : x(x), y(y), z(z) {}

Vertex::Vertex(const Vertex& other) = default;

Vertex& Vertex::operator=(const Vertex& other) = default;

Vertex::~Vertex() = default;

Vertex Vertex::operator+(const Vertex& o) const
{
    return Vertex(x + o.x, y + o.y, z + o.z);
}

Vertex Vertex::operator-(const Vertex& o) const
{
    return Vertex(x - o.x, y - o.y, z - o.z);
}

Vertex Vertex::operator*(const float& s) const
{
    return Vertex(x * s, y * s, z * s);
}

Vertex Vertex::operator/(const float& s) const
{
    // Each component is divided directly, so a zero divisor yields infinities or NaN.
    return Vertex(x / s, y / s, z / s);
}

Vertex Vertex::operator*(const Matrix& m) const
{
    // The vertex is converted to a Matrix first, so the product is a matrix whose first three
    // cells are read back.
    Matrix product = Matrix(*this) * m;
    return Vertex(product.get(0, 0), product.get(0, 1), product.get(0, 2));
}

void Vertex::reset()
{
    x = y = z = 0.0f;
}

void Vertex::set(float newX, float newY, float newZ)
{
    x = newX;
    y = newY;
    z = newZ;
}

void Vertex::setX(float value) { x = value; }
void Vertex::setY(float value) { y = value; }
void Vertex::setZ(float value) { z = value; }
float Vertex::getX() const { return x; }
float Vertex::getY() const { return y; }
float Vertex::getZ() const { return z; }

float Vertex::length() const
{
    float sum = x * x + y * y + z * z;
    return Math::sqrt(sum);
}

float Vertex::distance(const Vertex& o) const
{
    // From (1, 2, 3) to (1, 5, 7) the difference is (0, -3, -4), whose squares sum to 25.
    return (*this - o).length();
}

Vertex Vertex::normalized() const
{
    return *this / length();
}

} // namespace zel
