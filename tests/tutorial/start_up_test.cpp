// The tutorial in the game's start-up: an unfinished tutorial starts the player over, a
// finished one leaves the saved progress alone.
#include "../persistence/flow_fixture.h"

#include "platform/highlight.h"
#include "platform/storage.h"
#include "tutorial/tutorial_manager.h"

#include <optional>

namespace aq::test {
namespace {

TEST_F(FlowTest, AtStartUpAnUnfinishedTutorialStartsTheSavedGameOverAndAFinishedOneKeepsIt) {
    GameScenesConfig c;
    c.withTutorial = true;
    Scenes(c);
    server.Set(SaveLoadManager::urlLogin, {200, "42"});
    struct Case {
        const char* what;
        std::optional<int> stored;
        RegistryTipe kind;
        bool deviceSave;       // the device has Progress(777) of its own
        std::string serverHas; // what a download answers
        int money;
        size_t aquas;
        bool tutorial;
    } cases[] = {
        {"unfinished, a save on the device", std::nullopt, RegistryTipe::Guest, true, "", 100, 0, true},
        {"finished, a save on the device", 1, RegistryTipe::Guest, true, "", 777, 1, false},
        // A returning player's first start on this device: the server's copy is looked at before
        // anything clears it, and that player is not led through the tutorial again.
        {"a new device, the server has progress", std::nullopt, RegistryTipe::Google, false,
         *ToJson(Progress(777)), 777, 1, false},
        {"a new device, a new player", std::nullopt, RegistryTipe::Google, false, "ID not found\n", 100, 0,
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FreshDevice();
        Settings::DeleteAll();
        if (k.stored) Settings::SetInt("Tutorial", *k.stored);
        if (k.deviceSave) WriteSave(Progress(777));
        server.Set(SaveLoadManager::urlLoad, {200, k.serverHas});
        StartGame(k.kind);
        Settle();
        EXPECT_EQ(GameManager::money, k.money);
        EXPECT_EQ(GameManager::_single->aquas.size(), k.aquas);
        const HighlightOverlay* overlay = engine.FindObjectOfType<HighlightOverlay>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->view().visible, k.tutorial);
        EXPECT_EQ(Settings::GetInt("Tutorial", 0), k.tutorial ? 0 : 1);
    }
}

} // namespace
} // namespace aq::test
