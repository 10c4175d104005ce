#pragma once

#include <cstdint>

namespace imagegen {

// Deterministic noise from an integer hash: the same numbers on every machine,
// because nothing here goes through the maths library.
class Noise {
public:
    explicit Noise(std::uint32_t seed);

    // Uniform in [0, 1) for one lattice point.
    float lattice(std::int32_t x, std::int32_t y) const;
    // Smoothly interpolated lattice values, in [0, 1).
    float value(float x, float y) const;
    // Sum of octaves of value noise, each half the size and weight of the one
    // before; normalised to [0, 1).
    float fractal(float x, float y, int octaves) const;

private:
    std::uint32_t seed;
};

} // namespace imagegen
