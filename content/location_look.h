#pragma once
// The look of a location for the windowed build: the water and tank, a sand height field for
// the ground, rocks and background plants, meshes on the shop's templates (so every bought
// fish and plant is drawn, coloured per kind and scaled by level, highlighted when selected),
// a bubble stream, the crowd fish, the camera rig the input drives and the event system that
// turns clicks into button presses.
#include "platform/ui.h"

#include <cstdint>

namespace aq {

class Engine;
class Scene;

struct LocationLook {
    uint32_t seed = 7; // rock layout and dunes
    Color shallow{0.32f, 0.72f, 0.86f, 1.f};
    Color deep{0.03f, 0.16f, 0.32f, 1.f};
    Color sand{0.86f, 0.76f, 0.55f, 1.f};
    int crowd = 10;   // crowd fish patrolling the tank
    bool sea = false; // a reef of corals and kelp instead of river weed
};

inline constexpr int kAquaLayer = 9;
inline constexpr const char* kAquaLayerName = "Aqua";

// Meshes and tap colliders on the catalogue's templates in the template store (once each).
void DressTemplates(Engine& engine);
// The look of a loaded scene: a location's scene (its "Ground") gets the water, sand, rocks and
// crowd; the game scene (its "GameManager") the camera rig, the event system and the school's
// bubbles. False when the scene needs nothing or has its look already.
bool DressScene(Engine& engine, Scene& scene, const LocationLook& look);
// The same with the look of the location the scene holds ("Location<N>": each location its own
// water, sand and rock layout).
bool DressScene(Engine& engine, Scene& scene);

} // namespace aq
