#include "Paper.h"

#include <algorithm>

#include "Noise.h"

namespace imagegen {

namespace {

float smoothStep(float from, float to, float v)
{
    float t = (v - from) / (to - from);
    t = std::min(1.0f, std::max(0.0f, t));
    return t * t * (3.0f - 2.0f * t);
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
            light += 0.06f * (tone.fractal(fx / 220.0f, fy / 220.0f, 4) - 0.5f);
            light += 0.03f * (mottle.fractal(fx / 45.0f, fy / 45.0f, 3) - 0.5f);
            light += 0.018f * (fibres.value(fx / 30.0f, fy / 1.6f) - 0.5f);
            light += 0.010f * (fibres.value(fx / 1.8f + 500.0f, fy / 26.0f) - 0.5f);
            light += 0.020f * (grain.lattice(x, y) - 0.5f);

            Colour c = {ground.r * light, ground.g * light, ground.b * light};

            // Foxing: rare brown spots where the slow noise peaks.
            const float spot = foxing.fractal(fx / 26.0f, fy / 26.0f, 2);
            if (spot > 0.80f) {
                const float k = (spot - 0.80f) / 0.20f * 0.30f;
                c.r += (0.62f - c.r) * k;
                c.g += (0.47f - c.g) * k;
                c.b += (0.30f - c.b) * k;
            }

            // Handled edges: browner towards the border of the sheet, blue
            // falling fastest, as old paper yellows.
            const float dx = (fx + 0.5f - width * 0.5f) / (width * 0.5f);
            const float dy = (fy + 0.5f - height * 0.5f) / (height * 0.5f);
            float shade = 0.15f * smoothStep(0.35f, 1.9f, dx * dx * 0.9f + dy * dy);
            const float edge = std::min(std::min(fx, width - 1.0f - fx), std::min(fy, height - 1.0f - fy));
            if (edge < 12.0f) {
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
