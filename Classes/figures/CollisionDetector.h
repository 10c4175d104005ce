#pragma once

#include <cstdint>
#include <vector>

namespace zel {

// Finds the first overlap between two sets of axis-aligned boxes, the first
// set's boxes in order against the second's, and copies the two boxes'
// indices, flags and values into its hit record. Per frame: clear, add both
// sets, detect, and on true read the record.
class CollisionDetector {
public:
    struct Box {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        std::uint8_t flag = 0;
        std::uint32_t value1 = 0;
        std::uint32_t value2 = 0;
        std::uint32_t value3 = 0;
    };

    CollisionDetector() = default;
    virtual ~CollisionDetector();

    // The answer is the box's index in its set.
    int addFirst(float x, float y, float width, float height, std::uint8_t flag, std::uint32_t value1,
                 std::uint32_t value2, std::uint32_t value3);
    int addSecond(float x, float y, float width, float height, std::uint8_t flag, std::uint32_t value1,
                  std::uint32_t value2, std::uint32_t value3);
    // Scales one box about its centre; a negative factor mirrors it. An
    // index that is not in the set changes nothing.
    void scaleFirst(int index, float sx, float sy);
    void scaleSecond(int index, float sx, float sy);
    void clearFirst();
    void clearSecond();
    // Both sets and the hit record.
    void clear();
    // When nothing overlaps the hit record stays as it was.
    bool detect();
    // Boxes that only touch overlap; one with a negative size overlaps nothing.
    static bool intersects(const Box& a, const Box& b);

    std::uint32_t getFirstIndex() const { return firstIndex; }
    std::uint32_t getSecondIndex() const { return secondIndex; }
    std::uint8_t getFirstFlag() const { return firstFlag; }
    std::uint8_t getSecondFlag() const { return secondFlag; }
    std::uint32_t getFirstValue1() const { return firstValue1; }
    std::uint32_t getSecondValue1() const { return secondValue1; }
    std::uint32_t getFirstValue2() const { return firstValue2; }
    std::uint32_t getSecondValue2() const { return secondValue2; }
    std::uint32_t getFirstValue3() const { return firstValue3; }
    std::uint32_t getSecondValue3() const { return secondValue3; }

private:
    std::vector<Box> first;
    std::vector<Box> second;
    std::uint32_t firstIndex = 0;
    std::uint32_t secondIndex = 0;
    std::uint8_t firstFlag = 0;
    std::uint8_t secondFlag = 0;
    std::uint32_t firstValue1 = 0;
    std::uint32_t secondValue1 = 0;
    std::uint32_t firstValue2 = 0;
    std::uint32_t secondValue2 = 0;
    std::uint32_t firstValue3 = 0;
    std::uint32_t secondValue3 = 0;
};

} // namespace zel
