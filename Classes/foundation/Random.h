#pragma once

#include <cstdint>

namespace zel {

// MT19937. A generator seeded with a given number repeats the reference
// sequence for that seed exactly: careers and missions are rebuilt from seeds.
class Random {
public:
    // Seed 0 means "seed from the tick count".
    Random();
    explicit Random(unsigned int seed);
    virtual ~Random();

    void seed(std::uint32_t seed);

    // Inline: a draw must cost no more than a call of std::mt19937.
    std::uint32_t next()
    {
        if (index >= stateSize)
            regenerate();
        std::uint32_t y = state[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

    // Closed range, bounds in either order, plain modulo.
    int getInt(int low, int high);
    bool getBool();
    // From low towards high; the rounding to float can return high itself.
    float getFloat(float low, float high);
    // Closed at both ends.
    double getDouble(double low, double high);
    // Closed range, no swapping.
    unsigned int getUInt(unsigned int low, unsigned int high);
    // In [0, 1).
    double getUnit();

private:
    static constexpr std::uint32_t stateSize = 624;

    void initState(std::uint32_t seed);
    void regenerate();

    std::uint32_t state[stateSize];
    std::uint32_t index;
};

} // namespace zel
