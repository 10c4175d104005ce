/*
 * Does float arithmetic for scalars, angles, vertices, colours and triangles. The trigonometric
 * wrappers turn degrees into double radians, call the library and narrow the result once; the
 * polar and rotation functions build on them. orientation() takes the sign of a Matrix determinant
 * and serves the triangle edge tests. The triangle functions share one static state: corners go in
 * through setTrianglePoint(), and both queries run prepareTriangle() themselves before reading the
 * ordered copy, so a caller only has to set the corners first.
 */
#include "foundation/Math.h"

#include <climits>
#include <cmath>

#include "foundation/Matrix.h"

namespace zel {
namespace {

const double PI = 3.141592653589793;

double toRadians(float degrees)
{
    return static_cast<double>(degrees) * 2.0 * PI / 360.0;
}

float toDegrees(double radians)
{
    return static_cast<float>(radians * 360.0 * 0.5 / PI);
}

struct Corner {
    float x;
    float y;
    float z;
};

// The triangle facility's state. A function-local static: other files'
// static initialisers may already test a triangle.
struct TriangleState {
    Corner current[3] = {};
    // The same corners in the order prepareTriangle() chose; z moves with its corner.
    Corner prepared[3] = {};
    // Row r holds (1, x, y) of prepared corner r.
    Matrix matrix{3, 3};
};

TriangleState& triangle()
{
    static TriangleState state;
    return state;
}

void setCurrentTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2)
{
    Math::setTrianglePoint(0, x0, y0, z0);
    Math::setTrianglePoint(1, x1, y1, z1);
    Math::setTrianglePoint(2, x2, y2, z2);
}

} // namespace

float Math::abs(float v)
{
    return std::fabs(v);
}

int Math::abs(int v)
{
    // Negating in unsigned arithmetic: -INT_MIN would overflow.
    return v < 0 ? static_cast<int>(0u - static_cast<unsigned>(v)) : v;
}

float Math::sign(float v)
{
    return v >= 0.0f ? 1.0f : -1.0f;
}

int Math::sign(int v)
{
    return v < 0 ? -1 : 1;
}

int Math::mod(int a, int b)
{
    // Both would trap in the division.
    if (b == 0 || (a == INT_MIN && b == -1))
        return 0;
    // The remainder takes the sign of the dividend: -7 % 3 is -1, and adding 3 gives 2.
    int r = a % b;
    return r < 0 ? r + b : r;
}

float Math::min(float a, float b)
{
    return a < b ? a : b;
}

float Math::max(float a, float b)
{
    return a > b ? a : b;
}

float Math::sqrt(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

float Math::pow(float base, float exponent)
{
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

float Math::sin(float degrees)
{
    return static_cast<float>(std::sin(toRadians(degrees)));
}

float Math::cos(float degrees)
{
    return static_cast<float>(std::cos(toRadians(degrees)));
}

float Math::tan(float degrees)
{
    return static_cast<float>(std::tan(toRadians(degrees)));
}

float Math::asin(float v)
{
    return toDegrees(std::asin(static_cast<double>(v)));
}

float Math::acos(float v)
{
    return toDegrees(std::acos(static_cast<double>(v)));
}

float Math::atan(float v)
{
    return toDegrees(std::atan(static_cast<double>(v)));
}

float Math::atan2(float y, float x)
{
    return toDegrees(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Math::normalizeAngle(float a)
{
    // fmod keeps the sign and stays below 360 in size, so one correction is enough: 540 gives 180
    // and stays, -190 becomes 170.
    float r = static_cast<float>(std::fmod(static_cast<double>(a), 360.0));
    if (r > 180.0f)
        return r - 360.0f;
    if (r <= -180.0f)
        return r + 360.0f;
    return r;
}

float Math::angleDifference(float a, float b)
{
    // The shortest turn from a to b: from 350 to 10 the difference is -340, which normalises to
    // 20.
    return normalizeAngle(b - a);
}

float Math::length(float x, float y)
{
    float sum = x * x + y * y;
    return sqrt(sum);
}

Polar Math::toPolar(float x, float y)
{
    // Angle 0 points to negative y and grows towards positive x: (0, -1) gives 0 and (1, 0) gives
    // 90. fromPolar() undoes this.
    return Polar{atan2(x, -y), length(x, y)};
}

Polar Math::toPolar(float x0, float y0, float x1, float y1)
{
    return toPolar(x0 - x1, y0 - y1);
}

Vertex Math::fromPolar(float angle, float length)
{
    return Vertex(sin(angle) * length, -cos(angle) * length, 0.0f);
}

Vertex Math::fromPolar(const Polar& p)
{
    return fromPolar(p.angle, p.length);
}

Vertex Math::fromPolar(float angle, float length, float originY, float originX)
{
    return Vertex(originX + sin(angle) * length, originY - cos(angle) * length, 0.0f);
}

Vertex Math::fromPolar(const Polar& p, float originY, float originX)
{
    return fromPolar(p.angle, p.length, originY, originX);
}

unsigned Math::orientation(float x0, float y0, float x1, float y1, float x2, float y2)
{
    Matrix m(3, 3);
    const float rows[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
    for (int r = 0; r < 3; ++r) {
        m.set(0, r, rows[r][0]);
        m.set(1, r, rows[r][1]);
        m.set(2, r, 1.0f);
    }
    // Equals (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0), twice the signed area: (0, 0), (1, 0),
    // (0, 1) gives 1, counter-clockwise.
    float det = m.determinant();
    if (det > 0.0f)
        return 0;
    if (det < 0.0f)
        return 1;
    return 2;
}

LineIntersection Math::intersectLines(float x1, float y1, float x2, float y2,
                                      float x3, float y3, float x4, float y4)
{
    const float e = 0.001f;
    // A vertical segment gets a huge slope instead of a division by zero.
    const float vertical = 1e10f;

    float mA = (x2 - x1 == 0.0f) ? vertical : (y2 - y1) / (x2 - x1);
    float mB = (x4 - x3 == 0.0f) ? vertical : (y4 - y3) / (x4 - x3);
    float bA = y1 - mA * x1;
    float bB = y3 - mB * x3;

    LineIntersection result{};
    // Two vertical segments share the huge slope and so count as parallel. k is then infinite and
    // x and y are not finite, but intersect stays false.
    result.parallel = (mB - mA == 0.0f);
    float k = 1.0f / (mB - mA);
    // Solves mA * x + bA = mB * x + bB. For y = x and y = -x + 4, k is -0.5 and the point is (2,
    // 2).
    float x = (bA - bB) * k;
    float y = (bA * mB - bB * mA) * k;

    // The margin e keeps a hit at an end point from being lost to rounding, and gives the flat box
    // of a horizontal or vertical segment some thickness.
    result.onFirstSegment = min(x1, x2) <= x + e && x - e <= max(x1, x2)
                         && min(y1, y2) <= y + e && y - e <= max(y1, y2);
    result.onSecondSegment = min(x3, x4) <= x + e && x - e <= max(x3, x4)
                          && min(y3, y4) <= y + e && y - e <= max(y3, y4);
    result.intersect = !result.parallel && result.onFirstSegment && result.onSecondSegment;
    result.x = x;
    result.y = y;
    return result;
}

Vertex Math::rotateX(const Vertex& v, float degrees)
{
    // Positive degrees turn y towards z: (0, 1, 0) at 90 becomes (0, 0, 1).
    float c = cos(degrees);
    float s = sin(degrees);
    return Vertex(v.getX(), v.getY() * c - v.getZ() * s, v.getY() * s + v.getZ() * c);
}

Vertex Math::rotateY(const Vertex& v, float degrees)
{
    // Positive degrees turn z towards x.
    float c = cos(degrees);
    float s = sin(degrees);
    return Vertex(c * v.getX() + s * v.getZ(), v.getY(), -s * v.getX() + c * v.getZ());
}

Vertex Math::rotateZ(const Vertex& v, float degrees)
{
    // Positive degrees turn x towards y.
    float c = cos(degrees);
    float s = sin(degrees);
    return Vertex(c * v.getX() - s * v.getY(), s * v.getX() + c * v.getY(), v.getZ());
}

Vertex Math::rotate(const Vertex& v, float degrees, float ax, float ay, float az)
{
    float c = cos(degrees);
    float s = sin(degrees);
    float t = 1.0f - c;
    // Rodrigues' rotation formula; for the axis (0, 0, 1) the rows reduce to the coefficients
    // rotateZ() uses.
    const float rows[3][3] = {
        {t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
        {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
        {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c},
    };
    Matrix r(3, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r.set(column, row, rows[row][column]);
    return v * r;
}

Vertex Math::normalize(const Vertex& v)
{
    return v / v.length();
}

Vertex Math::multiplyComponents(const Vertex& a, const Vertex& b)
{
    return Vertex(a.getX() * b.getX(), a.getY() * b.getY(), a.getZ() * b.getZ());
}

Vertex Math::cross(const Vertex& a, const Vertex& b)
{
    return Vertex(a.getY() * b.getZ() - a.getZ() * b.getY(),
                  a.getZ() * b.getX() - a.getX() * b.getZ(),
                  a.getX() * b.getY() - a.getY() * b.getX());
}

bool Math::quaternionToMatrix(float w, float x, float y, float z, Matrix& m)
{
    if (m.getWidth() != 4 || m.getHeight() != 4)
        return false;
    // Expects a unit quaternion, as nothing here divides by its length. w = z = 0.7071 gives the
    // quarter turn that takes x to y.
    const float rows[4][4] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y), 0.0f},
        {2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x), 0.0f},
        {2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.set(column, row, rows[row][column]);
    return true;
}

unsigned Math::multiplyColors(unsigned c1, unsigned c2)
{
    // Only a shortcut: a * 255 / 255 is a, so the loop would return the same colour.
    if (c1 == 0xFFFFFFFFu)
        return c2;
    if (c2 == 0xFFFFFFFFu)
        return c1;
    // Integer form: (a / 255) * (b / 255) * 255 in floating point truncates
    // one too low for some pairs (17 and 195).
    unsigned result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned a = (c1 >> shift) & 0xFFu;
        unsigned b = (c2 >> shift) & 0xFFu;
        // At most 255 * 255 / 255 = 255, so a channel cannot spill into its neighbour. The
        // division rounds down: 128 and 128 give 64.
        result |= (a * b / 255u) << shift;
    }
    return result;
}

float Math::interpolate(float x, float x0, float x1, float y0, float y1, bool clamp)
{
    // x0 and x1 must differ. With x = 5 between 0 and 10, the range 100 to 200 gives 150.
    float v = y0 + ((y1 - y0) / (x1 - x0)) * (x - x0);
    if (clamp) {
        // y0 is the lower bound and y1 the upper, so clamping expects y0 <= y1.
        if (y0 > v)
            v = y0;
        if (v > y1)
            v = y1;
    }
    return v;
}

void Math::setTrianglePoint(unsigned i, float x, float y, float z)
{
    if (i > 2)
        return;
    // Only the caller's copy changes; prepared and matrix keep the old triangle until the next
    // prepareTriangle().
    triangle().current[i] = Corner{x, y, z};
}

void Math::prepareTriangle()
{
    TriangleState& t = triangle();
    const Corner* c = t.current;
    unsigned o = orientation(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
    // Counter-clockwise triangles are turned round so the edge tests can
    // always ask for a clockwise turn.
    if (o == 0) {
        // Swapping two corners reverses the turning direction but leaves the triangle itself the
        // same.
        t.prepared[0] = c[0];
        t.prepared[1] = c[2];
        t.prepared[2] = c[1];
    } else {
        t.prepared[0] = c[0];
        t.prepared[1] = c[1];
        t.prepared[2] = c[2];
    }
    // This matrix times the coefficients of z = c0 + c1 * x + c2 * y yields the corner heights,
    // which is why planeValue() inverts it.
    for (int r = 0; r < 3; ++r) {
        t.matrix.set(0, r, 1.0f);
        t.matrix.set(1, r, t.prepared[r].x);
        t.matrix.set(2, r, t.prepared[r].y);
    }
}

bool Math::isInsideTriangle(float px, float py)
{
    prepareTriangle();
    const Corner* c = triangle().prepared;
    for (int i = 0; i < 3; ++i) {
        // An inside point lies on the clockwise side of the three edges; the modulo closes the
        // loop from corner 2 back to corner 0.
        const Corner& from = c[i];
        const Corner& to = c[(i + 1) % 3];
        if (orientation(from.x, from.y, to.x, to.y, px, py) != 1)
            return false;
    }
    return true;
}

bool Math::isInsideTriangle(float px, float py, float x0, float y0, float x1, float y1, float x2, float y2)
{
    // Replaces the shared corners, so points set earlier through setTrianglePoint() are lost.
    setCurrentTriangle(x0, y0, 0.0f, x1, y1, 0.0f, x2, y2, 0.0f);
    return isInsideTriangle(px, py);
}

float Math::planeValue(float px, float py)
{
    prepareTriangle();
    const TriangleState& t = triangle();
    Matrix inverse = t.matrix.getInverse();
    float coefficients[3];
    for (int row = 0; row < 3; ++row) {
        // The heights must come from prepared, whose order matches the matrix rows. Corners (0, 0,
        // 1), (1, 0, 3), (0, 1, 1) give the coefficients 1, 2, 0, so the point (0.5, 0.5) yields
        // 2.
        coefficients[row] = inverse.get(0, row) * t.prepared[0].z + inverse.get(1, row) * t.prepared[1].z
                          + inverse.get(2, row) * t.prepared[2].z;
    }
    return coefficients[0] + coefficients[1] * px + coefficients[2] * py;
}

float Math::planeValue(float px, float py, const Vertex& a, const Vertex& b, const Vertex& c)
{
    setCurrentTriangle(a.getX(), a.getY(), a.getZ(), b.getX(), b.getY(), b.getZ(), c.getX(), c.getY(), c.getZ());
    return planeValue(px, py);
}

} // namespace zel
