/*
 * Holds one process-wide quality level and maps any level to its name or render settings;
 * out-of-range levels get an empty name but the nearest settings.
 */
#include "platform/quality.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace aq {

namespace {
constexpr std::array<const char*, QualitySettings::kLevelCount> kNames = {
    "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
// Starts at 5, the top level; the only writer clamps, so it stays within 0 to 5.
std::atomic<int> g_level{QualitySettings::kLevelCount - 1};
} // namespace

std::string QualitySettings::LevelName(int level) {
    // Must come before the cast, which would turn -1 into a huge index.
    if (level < 0 || level >= kLevelCount) return {};
    return kNames[static_cast<size_t>(level)];
}

int QualitySettings::GetQualityLevel() {
    return g_level.load();
}

void QualitySettings::SetQualityLevel(int level) {
    g_level.store(std::clamp(level, 0, kLevelCount - 1));
}

RenderQuality QualitySettings::Render(int level) {
    // Cheapest first: the lowest levels drop the moving extras and draw fewer pixels.
    static constexpr std::array<RenderQuality, kLevelCount> kTable = {{
        {false, false, 0.5f, 0},
        {false, true, 0.65f, 0},
        {true, true, 0.75f, 8},
        {true, true, 0.85f, 16},
        {true, true, 1.f, 32},
        {true, true, 1.f, 64},
    }};
    // Level 9 reads the last row, -3 the first.
    return kTable[static_cast<size_t>(std::clamp(level, 0, kLevelCount - 1))];
}

} // namespace aq
