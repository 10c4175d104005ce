#pragma once

#include <cstdint>

namespace zel {

// MT19937. A generator seeded with a given number repeats the reference
// sequence for that seed exactly: careers and missions are rebuilt from seeds.
class Random {
public:
    // Seed 0 means "seed from the tick count", plus a process-wide mixing
    // value whose first value differs between starts, so time-seeded
    // generators of two starts differ even where their ticks agree.
    Random();
    explicit Random(unsigned int seed);
    virtual ~Random();

    void seed(std::uint32_t seed);

    // 64 bits no other call of this start or of another draws alike: the
    // system's source where it answers, the clock, the addresses and a count
    // always. Never throws: a source that fails is only left out.
    static std::uint64_t freshValue();

    // Inline: a draw must cost no more than a call of std::mt19937.
    std::uint32_t next()
    {
        if (index == end)
            refill(1);
        return output[index++];
    }

    // For loops of millions of draws: the next `count` outputs (at most
    // `lookahead`), readable before they are drawn, so a loop can decide how
    // many to take without a test per draw. The pointer holds until the next
    // draw, peek or seeding; skip(n) then draws the first n of them.
    const std::uint32_t* peek(std::uint32_t count)
    {
        if (end - index < count)
            refill(count);
        return output + index;
    }
    void skip(std::uint32_t count) { index += count; }

    static constexpr std::uint32_t lookahead = 64;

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
    // Keeps the outputs not drawn yet and tempers the next block after them.
    void refill(std::uint32_t count);

    std::uint32_t state[stateSize];
    // Tempered a block at a time, where the loop vectorises; output[index] up
    // to output[end] are the next draws.
    std::uint32_t output[stateSize + lookahead];
    std::uint32_t index;
    std::uint32_t end;
};

} // namespace zel
