#pragma once
// The renderer's quality levels, from 0 ("Fastest") to 5 ("Fantastic"), and what the desktop
// build draws at the current one. Headless runs keep the level and draw nothing.
#include <string>

namespace aq {

// What a quality level turns on in the desktop renderer. "Fastest" is meant for weak phones:
// a sixth of the pixels, flat water and no moving extras.
struct RenderQuality {
    float resolutionScale = 1.f; // fraction of the view's width and height the scene is drawn at
    int causticLayers = 2;       // light patterns on lit surfaces: 0 none, 1 one, 2 two scales
    bool fog = true;             // distance fades into the water's colour
    bool shadows = true;         // soft blobs on the sand under fish and decorations
    bool lightShafts = true;     // slow shafts of light in the water behind the tank
    bool sway = true;            // plants sway, fish bodies wave
    int bubbleCount = 0;         // bubbles alive at once; 0 draws none
    float crowdShare = 1.f;      // share of a location's crowd fish that swim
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
    // The crowd that swims at `level` out of a location's full crowd: at least one fish while
    // the location has any.
    static int CrowdSize(int fullCrowd, int level);
};

} // namespace aq
