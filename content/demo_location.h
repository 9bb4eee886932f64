#pragma once
// The small built-in aquarium used by the headless run and by tests: a ground, a spawn
// point, a school with one member template per fish kind, plant templates, and the game
// object carrying the game state, the interface and the input.
#include "content/catalogue.h"
#include "platform/object.h"

#include <string>
#include <vector>

namespace aq {

class AquaObject;
class Engine;
class GameManager;
class Scene;
class SchoolController;
class Transform;

inline constexpr int kGroundLayer = 8;
inline constexpr const char* kGroundLayerName = "Ground";

// A template of a catalogue item: a fish (with its school member) or a plain object.
AquaObject* MakeTemplate(const CatalogueItem& item);

struct DemoLocation {
    Ref<GameManager> gameManager;
    Ref<SchoolController> school;
    Ref<Transform> spawnPoint;
    // One template per catalogue item, in catalogue order (fish templates are the school's).
    std::vector<Ref<AquaObject>> templates;

    AquaObject* Template(int id) const;
};

// Builds the location into `scene` (woken as a freshly loaded scene). `locN` is the index
// of this location among the catalogue's locations; its kind selects the balances. With
// `tutorial` the interface gets the first-run tutorial, its overlay and the shop's tabs, as
// the game has them; without, the plain interface that tests of single parts drive.
DemoLocation BuildDemoLocation(Engine& engine, Scene& scene, const Catalogue& catalogue, int locN = 0,
                               bool tutorial = false);

} // namespace aq
