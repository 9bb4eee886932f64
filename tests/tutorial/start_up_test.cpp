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
    struct Case {
        std::optional<int> stored;
        int money;
        size_t aquas;
        bool tutorial;
    } cases[] = {{std::nullopt, 100, 0, true}, {1, 777, 1, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored ? "Tutorial 1" : "Tutorial absent");
        FreshDevice();
        Settings::DeleteAll();
        if (k.stored) Settings::SetInt("Tutorial", *k.stored);
        WriteSave(Progress(777));
        StartGame(RegistryTipe::Guest);
        EXPECT_EQ(GameManager::money, k.money);
        EXPECT_EQ(GameManager::_single->aquas.size(), k.aquas);
        const HighlightOverlay* overlay = engine.FindObjectOfType<HighlightOverlay>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->view().visible, k.tutorial);
    }
}

} // namespace
} // namespace aq::test
