#include "platform/quality.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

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
    // Cheapest first; each level keeps everything the one below it draws. Pixels cost most
    // under a software renderer, so the scale does most of the saving at the bottom.
    //  scale caustics fog   shadows shafts sway   bubbles crowd
    static constexpr std::array<RenderQuality, kLevelCount> kTable = {{
        {0.4f, 0, false, false, false, false, 0, 0.3f},
        {0.55f, 0, true, false, false, true, 0, 0.5f},
        {0.75f, 1, true, true, false, true, 40, 0.6f},
        {0.85f, 1, true, true, true, true, 120, 0.8f},
        {1.f, 1, true, true, true, true, 300, 1.f},
        {1.f, 2, true, true, true, true, 600, 1.f},
    }};
    return kTable[static_cast<size_t>(std::clamp(level, 0, kLevelCount - 1))];
}

int QualitySettings::CrowdSize(int fullCrowd, int level) {
    if (fullCrowd <= 0) return 0;
    const float share = Render(level).crowdShare;
    return std::clamp(static_cast<int>(std::lround(share * static_cast<float>(fullCrowd))), 1, fullCrowd);
}

} // namespace aq
