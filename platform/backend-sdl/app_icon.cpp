/*
 * Computes the icon pixel by pixel from simple shape formulas, with no image file.
 */
#include "platform/backend-sdl/app_icon.h"

#include <cmath>

namespace aq {

std::vector<std::uint8_t> AppIconPixels(int n) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4, 0);
    const float half = (static_cast<float>(n) - 1.f) * 0.5f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Maps the pixel to -1..1 on both axes, so the shapes scale with `n`.
            float fx = (static_cast<float>(x) - half) / half, fy = (static_cast<float>(y) - half) / half;
            float r = std::sqrt(fx * fx + fy * fy);
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + x) * 4;
            float body = (fx * fx) / 0.3f + (fy * fy) / 0.09f;
            // A triangle with its tip at x = -0.45, widening leftward to a half height of 0.36
            // near -0.85.
            bool tail = fx < -0.45f && fx > -0.85f && std::fabs(fy) < (-0.45f - fx) * 0.9f;
            // Skipped pixels keep their initial zeros, hence zero alpha.
            if (r > 1.f) continue;
            if (body < 1.f || tail) {
                p[0] = 255, p[1] = static_cast<std::uint8_t>(150 - 60 * fy), p[2] = 40, p[3] = 255;
            } else {
                p[0] = 20, p[1] = static_cast<std::uint8_t>(110 + 80 * (1 - fy) * 0.5f), p[2] = 200,
                p[3] = 255;
            }
        }
    return px;
}

} // namespace aq
