/*
 * Paints an old sheet one pixel at a time: several noises make a brightness factor for the ground
 * colour, stains and spots then pull the result towards brown, and the shade of the border darkens
 * it last. The noises get separate seeds derived from the one passed in, so their patterns do not
 * line up. No pixel depends on another, so the same size and seed give the same sheet in whatever
 * order the pixels are visited. Earlier contents of the picture are overwritten.
 */
#include "Paper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Noise.h"

namespace imagegen {

namespace {

// Eased ramp from 0 at "from" to 1 at "to", flat outside them. The two must differ, since their
// difference is the divisor. A quarter of the way along gives 0.0625 * 2.5, about 0.16; halfway
// gives 0.5.
float smoothStep(float from, float to, float v)
{
    float t = (v - from) / (to - from);
    t = std::min(1.0f, std::max(0.0f, t));
    return t * t * (3.0f - 2.0f * t);
}

// Cell side in pixels. It must stay larger than a spot's reach, or looking at the neighbouring
// cells alone would cut spots off. The largest radius is just under 11.5, and halo plus ragged
// edge reach 2.45 times that, about 28.
constexpr float foxingCell = 96.0f;

// Foxing: small roundish brown spots, at most one in a cell of the sheet, with
// ragged edges. Returns how far the paper turns to the spot's brown.
float foxingAt(const Noise& spots, const Noise& ragged, float x, float y)
{
    const auto cellX = static_cast<std::int32_t>(x / foxingCell);
    const auto cellY = static_cast<std::int32_t>(y / foxingCell);
    float strongest = 0.0f;
    for (std::int32_t j = cellY - 1; j <= cellY + 1; ++j) {
        for (std::int32_t i = cellX - 1; i <= cellX + 1; ++i) {
            // Lets roughly 45 cells in 100 carry a spot.
            if (spots.lattice(i, j) >= 0.45f)
                continue;
            // The shifted coordinates read other lattice points of the same noise. Reusing the
            // value tested above, which is below 0.45 here, would keep the centres in the left and
            // upper part of their cells.
            const float cx = (static_cast<float>(i) + spots.lattice(i + 7001, j)) * foxingCell;
            const float cy = (static_cast<float>(j) + spots.lattice(i, j + 7001)) * foxingCell;
            const float size = spots.lattice(i + 3001, j + 3001);
            // Squaring favours small spots: a size of 0.5 gives a radius of 4, not 6.5.
            const float radius = 1.5f + 10.0f * size * size;
            const float dx = x - cx;
            const float dy = y - cy;
            // The noise moves the apparent distance by up to a quarter of the radius either way,
            // which makes the outline ragged.
            const float distance = std::sqrt(dx * dx + dy * dy) + radius * 0.5f * (ragged.value(x / 3.0f, y / 3.0f) - 0.5f);
            const float strength = 0.10f + 0.20f * spots.lattice(i + 5001, j - 5001);
            // A darker core with a faint halo around it.
            const float core = 1.0f - smoothStep(radius * 0.4f, radius, distance);
            const float halo = 1.0f - smoothStep(radius, radius * 2.2f, distance);
            // The weights add up to 1, so a spot never exceeds its own strength, and taking the
            // maximum keeps overlapping spots from adding up to a dark patch.
            strongest = std::max(strongest, strength * (0.8f * core + 0.2f * halo));
        }
    }
    return strongest;
}

} // namespace

void Paper::paint(Picture& picture, std::uint32_t seed)
{
    const Noise tone(seed);
    const Noise mottle(seed + 101u);
    const Noise fibres(seed + 202u);
    const Noise grain(seed + 303u);
    const Noise foxing(seed + 404u);
    const Noise wear(seed + 505u);

    const float width = static_cast<float>(picture.getWidth());
    const float height = static_cast<float>(picture.getHeight());
    for (int y = 0; y < picture.getHeight(); ++y) {
        for (int x = 0; x < picture.getWidth(); ++x) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);

            float light = 1.0f;
            // Each noise is centred on zero before weighting, so together they move the brightness
            // by at most 0.069 either way and leave the mean near the ground colour.
            light += 0.06f * (tone.fractal(fx / 220.0f, fy / 220.0f, 4) - 0.5f);
            light += 0.03f * (mottle.fractal(fx / 45.0f, fy / 45.0f, 3) - 0.5f);
            // Unequal divisors stretch the noise into streaks, long across the sheet here and
            // upright in the next line, where the offset of 500 reads a different region of the
            // same noise.
            light += 0.018f * (fibres.value(fx / 30.0f, fy / 1.6f) - 0.5f);
            light += 0.010f * (fibres.value(fx / 1.8f + 500.0f, fy / 26.0f) - 0.5f);
            light += 0.020f * (grain.lattice(x, y) - 0.5f);

            Colour c = {ground.r * light, ground.g * light, ground.b * light};

            // Faint tide marks where the slow noise peaks, and foxing spots.
            const float stain = foxing.fractal(fx / 70.0f + 300.0f, fy / 70.0f, 3);
            // The stronger of tide mark and spot wins. A stain value of 0.85 gives 0.5 * 0.14 =
            // 0.07, and 0.14 is the ceiling for tide marks.
            const float k = std::max(stain > 0.70f ? (stain - 0.70f) / 0.30f * 0.14f : 0.0f,
                                     foxingAt(foxing, wear, fx + 0.5f, fy + 0.5f));
            if (k > 0.0f) {
                c.r += (0.62f - c.r) * k;
                c.g += (0.47f - c.g) * k;
                c.b += (0.30f - c.b) * k;
            }

            // Handled edges: browner towards the border of the sheet, blue
            // falling fastest, as old paper yellows.
            const float dx = (fx + 0.5f - width * 0.5f) / (width * 0.5f);
            const float dy = (fy + 0.5f - height * 0.5f) / (height * 0.5f);
            // The middle of a side edge reaches about 0.9, a shade near 0.06, while a corner
            // reaches about 1.9 and nearly the full 0.22.
            float shade = 0.22f * smoothStep(0.35f, 1.9f, dx * dx * 0.9f + dy * dy);
            const float edge = std::min(std::min(fx, width - 1.0f - fx), std::min(fy, height - 1.0f - fy));
            if (edge < 12.0f) {
                // Squared below, so the extra shade gathers at the rim: full at the outermost
                // pixel, a quarter of that six pixels in. Total shade stays within 0.32, so even
                // blue, at 1.5 times, keeps a positive factor.
                const float e = 1.0f - edge / 12.0f;
                shade += e * e * 0.10f * (0.6f + 0.4f * wear.value(fx / 5.0f, fy / 5.0f));
            }
            c.r *= 1.0f - shade;
            c.g *= 1.0f - shade * 1.15f;
            c.b *= 1.0f - shade * 1.5f;

            picture.set(x, y, c, 1.0f);
        }
    }
}

} // namespace imagegen
