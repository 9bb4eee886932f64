// Engines one after another in one process, as the automation driver and end-to-end runs
// restart the game: each starts from the same clean state, whatever the one before it did.
#include "accounts/authent.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "content/game_wiring.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/save_manager.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/physics.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace aq;

namespace {

using State = std::map<std::string, std::string>;

// Flattens the process-wide state into named strings, so two snapshots compare with one map
// equality and a failed check prints readable values. The names must match those in kClean
// exactly: a name on one side only makes the maps unequal, and the lookup by name in the test
// throws when the name is absent here.
State Observe() {
    // Pointers and callbacks are reduced to whether they are present, because their addresses may
    // differ from run to run.
    auto set = [](bool s) { return std::string(s ? "set" : "empty"); };
    return {
        {"balances", fmt::format("{} {} {}", GameManager::money, GameManager::food, GameManager::almaze)},
        {"starting balances",
         fmt::format("{} {} {}", GameManager::moneyStart, GameManager::foodStart, GameManager::almazeStart)},
        {"game single", set(bool(GameManager::_single))},
        {"interface single", set(bool(InterfaceManager::_single))},
        {"input single", set(bool(InputManager::_single))},
        {"school seed", std::to_string(SchoolChild::_updateNextSeed)},
        {"signed-in name", Authent::nameUser},
        {"sign-in kind", std::to_string(static_cast<int>(Authent::registry))},
        {"service ids",
         fmt::format("{} {} {} {} {} '{}'", SaveLoadManager::locationKl, SaveLoadManager::idPlayerGP,
                     SaveLoadManager::idPlayerFB, SaveLoadManager::idPlayerGC,
                     SaveLoadManager::idPlayerGlobal, SaveLoadManager::serverAddress)},
        {"save sender", set(bool(SaveManager::Instance().sender))},
        {"ground layer", LayerMask::LayerToName(kGroundLayer)},
        {"live virtual camera", VirtualCamera::Live() ? VirtualCamera::Live()->gameObject().name : "none"},
        {"separator", Format("{0}", 1.5f)},
        {"language", std::string(Localization::LanguageName(Localization::currentLanguage()))},
        {"shop text", Localization::GetText("Shop")},
        {"triggers hit", set(Physics::queriesHitTriggers)},
        {"screen", fmt::format("{}x{}", Screen::width, Screen::height)},
        {"log lines", std::to_string(Log::lines().size())},
    };
}

// The expected snapshot is written out by hand instead of being taken from the first engine, so a
// wrong start in the first run is caught too. In "service ids" the closing pair of quotes is an
// empty server address, quoted so that it stays visible in the joined text.
const State kClean = {
    {"balances", "100 100 100"},
    {"starting balances", "100 100 100"},
    {"game single", "empty"},
    {"interface single", "empty"},
    {"input single", "empty"},
    {"school seed", "0"},
    {"signed-in name", "Guest"},
    {"sign-in kind", std::to_string(static_cast<int>(RegistryTipe::None))},
    {"service ids", "3 NotSet NotSet NotSet 0 ''"},
    {"save sender", "empty"},
    {"ground layer", ""},
    {"live virtual camera", "none"},
    {"separator", "1.5"},
    {"language", "English"},
    {"shop text", "Shop"},
    {"triggers hit", "set"},
    {"screen", "1280x720"},
    {"log lines", "0"},
};

// A game played for a while, then everything a player, the platform or a load may change.
State PlayAndChangeEverything(Engine& engine) {
    // The catalogue comes from the source tree, so the test does not depend on the working
    // directory. The check below does not stop the function, since the fatal GoogleTest assertions
    // cannot be used in one that returns a value.
    CatalogueResult cat = LoadCatalogue(std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
    EXPECT_TRUE(cat.ok) << cat.error;
    Scene& s = engine.CreateScene("Game");
    engine.SetActiveScene(&s);
    WireGameHooks();
    DemoLocation loc = BuildDemoLocation(engine, s, cat.catalogue, 1);
    engine.Step(0.25f);
    // Items without fish data are skipped, because the school takes fish only.
    for (const CatalogueItem& item : cat.catalogue.items)
        if (item.fish) loc.school->AddFish(item.title, 3, {});
    engine.Run(2.f, 0.25f);
    // The three balances share one entry of the snapshot, so what matters is that the joined text
    // stops being "100 100 100". The exact money after the played time is not checked.
    GameManager::AddMoney(250);
    GameManager::AddFood(-20);
    GameManager::AddAlmaze(5);
    // The "starting balances" entry becomes "7 7 7".
    GameManager::moneyStart = GameManager::foodStart = GameManager::almazeStart = 7;
    SchoolChild::_updateNextSeed = 3;
    Authent::nameUser = "Player";
    SaveLoadManager::locationKl = 5;
    SaveLoadManager::idPlayerGP = "g-1";
    SaveLoadManager::idPlayerGlobal = 42;
    SaveLoadManager::serverAddress = "http://127.0.0.1:1";
    Authent::registry = RegistryTipe::Google;
    SaveManager::Instance().sender = [](const std::string&) { return true; };
    SceneObject::Create("Follow Cam")->AddComponent<VirtualCamera>();
    // From here 1.5 is formatted as "1,5", which is what the "separator" entry notices.
    NumberFormat::SetDecimalSeparator(',');
    // Both languages get a text other than the built-in "Shop", so that entry changes whichever
    // language is current. With French chosen next it reads "Magasin".
    Localization::LoadText(R"({"English": {"Shop": "Store"}, "French": {"Shop": "Magasin"}})");
    Localization::SetLanguage(Language::French);
    Physics::queriesHitTriggers = false;
    Screen::width = 640;
    Screen::height = 480;
    Log::Info("played");
    // The snapshot is taken while the engine and its location still exist, since the singles and
    // the live camera are expected to be present in it.
    return Observe();
}

// The first run checks the state the process begins with, and the second checks what is left after
// a full game and the end of its engine. The engine lives inside the loop body, so it is destroyed
// before the next one is built.
TEST(Restart, EachEngineStartsFromTheSameCleanStateWhateverTheOneBeforeDid) {
    for (int run = 0; run < 2; ++run) {
        Engine engine;
        // Observed after the engine is constructed, so it does not matter whether the old engine's
        // destructor or the new one's constructor restores a value.
        const State start = Observe();
        EXPECT_EQ(start, kClean) << "run " << run;
        const State played = PlayAndChangeEverything(engine);
        // Guards the test itself: an entry that the played game left at its clean value would pass
        // the second run without proving any reset.
        for (const auto& [what, clean] : kClean)
            EXPECT_NE(played.at(what), clean) << what << " was not changed";
    }
}

} // namespace
