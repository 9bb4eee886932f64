#pragma once
// The start every game test shares: a fresh engine with a fixed seed, one active scene and
// the game's hooks wired. The engine starts the game's class-wide fields (balances, `_single`s)
// and its own run-wide state (texts, decimal separator, layer names, log) from their defaults,
// so nothing is reset here.
#include "content/game_wiring.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace aq::test {

// Frames of a quarter second, so the income tick lands on an exact frame.
inline constexpr float kFrame = 0.25f;
inline constexpr int kGround = 8;

class GameTest : public ::testing::Test {
protected:
    explicit GameTest(uint32_t seed = EngineConfig{}.seed, const std::string& sceneName = "Game")
        : engine(Config(seed)) {
        WireGameHooks();
        scene = &engine.CreateScene(sceneName);
        engine.SetActiveScene(scene);
    }

    static EngineConfig Config(uint32_t seed) {
        EngineConfig c;
        c.seed = seed;
        return c;
    }

    // The game state, interface and input on one object, as the game scene has them.
    struct Managers {
        GameManager* gm;
        InterfaceManager* im;
        InputManager* in;
    };
    static Managers AddManagers(SceneObject& o) {
        GameManager* gm = o.AddComponent<GameManager>();
        InterfaceManager* im = o.AddComponent<InterfaceManager>();
        return {gm, im, o.AddComponent<InputManager>()};
    }

    Engine engine;
    Scene* scene = nullptr;
};

} // namespace aq::test
