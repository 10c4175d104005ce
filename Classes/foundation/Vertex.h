#pragma once

namespace zel {

class Matrix;

// A point or direction in 3-D space.
class Vertex {
public:
    Vertex();
    Vertex(float x, float y, float z);
    Vertex(const Vertex& other);
    Vertex& operator=(const Vertex& other);
    virtual ~Vertex();

    Vertex operator+(const Vertex& o) const;
    Vertex operator-(const Vertex& o) const;
    Vertex operator*(const float& s) const;
    Vertex operator/(const float& s) const;
    // The matrix applied to this vertex as a column vector; the matrix needs
    // width 3, missing rows give 0.
    Vertex operator*(const Matrix& m) const;

    void reset();
    void set(float x, float y, float z);
    void setX(float value);
    void setY(float value);
    void setZ(float value);
    float getX() const;
    float getY() const;
    float getZ() const;

    float length() const;
    float distance(const Vertex& o) const;
    // No guard for the zero vertex: its components become NaN.
    Vertex normalized() const;

private:
    float x;
    float y;
    float z;
};

} // namespace zel
