#pragma once
// The renderer's quality levels, from 0 ("Fastest") to 5 ("Fantastic"), and what the desktop
// build draws at the current one. Headless runs keep the level and draw nothing.
#include <string>

namespace aq {

// What a quality level turns on in the desktop renderer.
struct RenderQuality {
    bool bubbles = true;         // rising bubble particles
    bool sway = true;            // plants sway, fish bodies wave
    float resolutionScale = 1.f; // fraction of the window's pixels the scene is drawn at
    int bubbleCount = 0;         // bubbles alive at once
};

class QualitySettings {
public:
    static constexpr int kLevelCount = 6;
    // The level's name, or empty for a level that has none (below 0 or above 5).
    static std::string LevelName(int level);
    static int GetQualityLevel();
    // Clamped to the named levels.
    static void SetQualityLevel(int level);
    // The render settings of `level` (clamped), and of the current level.
    static RenderQuality Render(int level);
    static RenderQuality Current() { return Render(GetQualityLevel()); }
};

} // namespace aq
