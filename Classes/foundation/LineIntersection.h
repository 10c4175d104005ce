/*
 * Holds the result of a line intersection, without default values.
 */
#pragma once

namespace zel {

struct LineIntersection {
    bool intersect;
    bool onFirstSegment;
    bool onSecondSegment;
    bool parallel;
    float x;
    float y;
};

} // namespace zel
