#include "platform/render.h"

#include <cmath>
#include <cstdint>

namespace aq {

Color NameColor(std::string_view name) {
    // FNV-1a: small and stable across platforms, unlike std::hash.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Hue from the hash; saturation and value kept in a bright band so every kind reads well
    // against blue water.
    const float hue = static_cast<float>(h % 360u) / 60.f;
    const float s = 0.55f + static_cast<float>((h >> 9) % 30u) / 100.f;
    const float v = 0.85f + static_cast<float>((h >> 17) % 15u) / 100.f;
    const float c = v * s;
    const float x = c * (1.f - std::fabs(std::fmod(hue, 2.f) - 1.f));
    float r = 0.f, g = 0.f, b = 0.f;
    switch (static_cast<int>(hue)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    const float m = v - c;
    return {r + m, g + m, b + m, 1.f};
}

} // namespace aq
