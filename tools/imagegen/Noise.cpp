/*
 * Makes repeatable two-dimensional noise between 0 and 1. lattice hashes the seed with
 * whole-number coordinates, value blends the four lattice corners around a point, and fractal adds
 * finer and weaker layers of value. The seed is the only state, so equal inputs give equal
 * results.
 */
#include "Noise.h"

namespace imagegen {

namespace {

std::uint32_t mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

std::int32_t floorToInt(float v)
{
    auto i = static_cast<std::int32_t>(v);
    return (static_cast<float>(i) > v) ? i - 1 : i;
}

float smooth(float t)
{
    // The slope is 0 at both ends, so neighbouring cells join without a visible crease.
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

Noise::Noise(std::uint32_t seed) : seed(seed) {}

float Noise::lattice(std::int32_t x, std::int32_t y) const
{
    std::uint32_t h = mix(seed ^ 0x9E3779B9u);
    h = mix(h ^ static_cast<std::uint32_t>(x) * 0x85EBCA77u);
    h = mix(h ^ static_cast<std::uint32_t>(y) * 0xC2B2AE3Du);
    // Keeps the upper 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float Noise::value(float x, float y) const
{
    const std::int32_t x0 = floorToInt(x);
    const std::int32_t y0 = floorToInt(y);
    const float fx = smooth(x - static_cast<float>(x0));
    const float fy = smooth(y - static_cast<float>(y0));
    const float a = lattice(x0, y0);
    const float b = lattice(x0 + 1, y0);
    const float c = lattice(x0, y0 + 1);
    const float d = lattice(x0 + 1, y0 + 1);
    const float top = a + (b - a) * fx;
    const float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

float Noise::fractal(float x, float y, int octaves) const
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    float scale = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave is shifted so the lattices do not line up at the origin.
        const float shift = static_cast<float>(i) * 17.31f;
        sum += weight * value(x * scale + shift, y * scale - shift);
        total += weight;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    // Dividing by the summed weights, 1.75 for three octaves, restores the range; no octaves give
    // 0.
    return total > 0.0f ? sum / total : 0.0f;
}

} // namespace imagegen
