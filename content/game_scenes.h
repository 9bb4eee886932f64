#pragma once
// The scenes of the game as the engine loads them by build index: the menu (0), the game
// scene (1), the loading scene "Loading" (2) and one scene per location (3 onwards).
//
// The menu carries the sign-in component (the start-up sign-in), the sign-in buttons
// ("ButtonGuest", "ButtonGooglePlay", "ButtonFacebook"; "ButtonGameCenter" stays hidden in
// this build) and the scene loader's object. The game scene holds the game state, the interface, the
// input, the school and the persistence component; a location scene holds that location's
// ground, and the objects the save rebuilds there.
#include "content/catalogue.h"

#include <vector>

namespace aq {

class Engine;
class InterfaceManager;
class SceneObject;

inline constexpr int kMenuSceneIndex = 0;
inline constexpr int kGameSceneIndex = 1;
inline constexpr int kLoadingSceneIndex = 2;
inline constexpr int kFirstLocationScene = 3;

struct GameScenesConfig {
    Catalogue catalogue;
    // Persistence settings the scene sets on its component.
    bool encrypt = false;
    float waitSave = 60.f;
    bool hotKey = false;
    bool guestNotSend = true;
    // The first-run tutorial in the game scene. Runs a player drives have it; the demo's
    // automatic player and tests of the start-up flow leave it out, since it clears the saved
    // progress at every start until a player finishes it.
    bool withTutorial = false;
};

// Registers every scene with the engine; the catalogue's templates are made once, here.
// Build indices of the location scenes: kFirstLocationScene + location index.
void RegisterGameScenes(Engine& engine, const GameScenesConfig& config);

// The build index of each location's scene, for the persistence component.
std::vector<int> LocationScenes(const Catalogue& catalogue);

// The income tick's interval in the game's scenes: every second, so the bar's "+N/s" is what
// arrives each second and an offer's "minutes of income" are minutes.
inline constexpr float kIncomeInterval = 1.f;

// The prices of access to each location on the map, by location index: the second location
// is bought with $25,000 or 250 diamonds, the third with $1,000,000 or 1,000 diamonds (see
// docs/balance.md); the first is free.
struct LocationPrice {
    int money = 0;
    int almaze = 0;
};
inline constexpr LocationPrice kLocationPrices[] = {{0, 0}, {25000, 250}, {1000000, 1000}};

// The resource shop, the location map (one entry per catalogue location) and their buttons on
// the interface's canvas.
void BuildOfferWindows(InterfaceManager& im, SceneObject& canvas, const Catalogue& catalogue);
// A location's name as the player reads it (on the map and in the arrival banner): its kind
// and its number among the locations of that kind ("River 2", "Sea 1").
std::string LocationCaption(const Catalogue& catalogue, size_t index);

// Sets the single instances, the sign-in kind and ids and the global id back to their start
// values in a running engine, as on a device that never ran the game (each engine starts
// with them so already).
void ResetRunState();

} // namespace aq
