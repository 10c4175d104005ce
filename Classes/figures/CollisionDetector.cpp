/*
 * Keeps two lists of boxes and looks for a pair that overlaps. The add functions turn a position
 * and size into edges and answer an index, which the scale functions take to resize that box.
 * detect copies the first hit into the record, which keeps its values until the next hit or a full
 * clear; emptying one list leaves it alone.
 */
#include "figures/CollisionDetector.h"

#include <algorithm>
#include <cstddef>

namespace zel {

namespace {

int addBox(std::vector<CollisionDetector::Box>& set, float x, float y, float width, float height,
           std::uint8_t flag, std::uint32_t value1, std::uint32_t value2, std::uint32_t value3)
{
    CollisionDetector::Box box;
    box.left = x;
    box.top = y;
    box.right = x + width;
    box.bottom = y + height;
    box.flag = flag;
    box.value1 = value1;
    box.value2 = value2;
    box.value3 = value3;
    set.push_back(box);
    // Boxes are not removed one by one, so an index holds until its set is cleared.
    return static_cast<int>(set.size()) - 1;
}

void scaleBox(std::vector<CollisionDetector::Box>& set, int index, float sx, float sy)
{
    if (index < 0 || static_cast<std::size_t>(index) >= set.size())
        return;
    CollisionDetector::Box& box = set[static_cast<std::size_t>(index)];
    // A box from 10 to 30 has its centre at 20: a factor of 0.5 gives 15 to 25, and -0.5 gives 25
    // and 15.
    const float cx = (box.left + box.right) * 0.5f;
    const float cy = (box.top + box.bottom) * 0.5f;
    const float l = (box.left - cx) * sx + cx;
    const float r = cx + (box.right - cx) * sx;
    const float t = (box.top - cy) * sy + cy;
    const float b = (box.bottom - cy) * sy + cy;
    // Puts mirrored edges back in order, since intersects needs left no greater than right.
    box.left = std::min(l, r);
    box.right = std::max(l, r);
    box.top = std::min(t, b);
    box.bottom = std::max(t, b);
}

} // namespace

CollisionDetector::~CollisionDetector() = default;

int CollisionDetector::addFirst(float x, float y, float width, float height, std::uint8_t flag,
                                std::uint32_t value1, std::uint32_t value2, std::uint32_t value3)
{
    return addBox(first, x, y, width, height, flag, value1, value2, value3);
}

int CollisionDetector::addSecond(float x, float y, float width, float height, std::uint8_t flag,
                                 std::uint32_t value1, std::uint32_t value2, std::uint32_t value3)
{
    return addBox(second, x, y, width, height, flag, value1, value2, value3);
}

void CollisionDetector::scaleFirst(int index, float sx, float sy)
{
    scaleBox(first, index, sx, sy);
}

void CollisionDetector::scaleSecond(int index, float sx, float sy)
{
    scaleBox(second, index, sx, sy);
}

void CollisionDetector::clearFirst()
{
    first.clear();
}

void CollisionDetector::clearSecond()
{
    second.clear();
}

void CollisionDetector::clear()
{
    first.clear();
    second.clear();
    firstIndex = secondIndex = 0;
    firstFlag = secondFlag = 0;
    firstValue1 = secondValue1 = 0;
    firstValue2 = secondValue2 = 0;
    firstValue3 = secondValue3 = 0;
}

bool CollisionDetector::intersects(const Box& a, const Box& b)
{
    // The shared stretch runs from the larger left to the smaller right: 0 to 10 against 10 to 20
    // gives 10 <= 10, a hit, while 11 to 20 gives 11 <= 10, a miss.
    if (!(std::max(a.left, b.left) <= std::min(a.right, b.right)))
        return false;
    return std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

bool CollisionDetector::detect()
{
    // The first set's order counts before the second's: with overlaps at (0, 5) and (1, 0), the
    // record gets 0 and 5.
    for (std::size_t i = 0; i < first.size(); ++i) {
        for (std::size_t j = 0; j < second.size(); ++j) {
            const Box& a = first[i];
            const Box& b = second[j];
            if (!intersects(a, b))
                continue;
            firstIndex = static_cast<std::uint32_t>(i);
            secondIndex = static_cast<std::uint32_t>(j);
            firstFlag = a.flag;
            secondFlag = b.flag;
            firstValue1 = a.value1;
            secondValue1 = b.value1;
            firstValue2 = a.value2;
            secondValue2 = b.value2;
            firstValue3 = a.value3;
            secondValue3 = b.value3;
            return true;
        }
    }
    return false;
}

} // namespace zel
