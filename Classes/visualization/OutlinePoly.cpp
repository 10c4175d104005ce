/*
 * Gives a layer a bare outline: it answers no alpha and no texture, and getPoints hands out the
 * inherited vertex list itself, so callers can edit the points in place.
 */
#include "visualization/OutlinePoly.h"

#include <utility>

namespace zel {

OutlinePoly::OutlinePoly(std::vector<float> points)
{
    setPoints(std::move(points));
}

OutlinePoly::~OutlinePoly() = default;

bool OutlinePoly::hasAlpha()
{
    return false;
}

bool OutlinePoly::isOutline()
{
    return true;
}

bool OutlinePoly::isTextured()
{
    return false;
}

void OutlinePoly::clear()
{
    vertices.clear();
}

void OutlinePoly::setPoints(std::vector<float> points)
{
    vertices = std::move(points);
}

std::vector<float>& OutlinePoly::getPoints()
{
    return vertices;
}

} // namespace zel
