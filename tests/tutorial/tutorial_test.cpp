// The first-run tutorial over the game's own interface: its start, the whole sequence with its
// waits and dark-area steps, and what it stores at the end.
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "economy/aqua_object.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/highlight.h"
#include "platform/input.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "tutorial/tutorial_manager.h"

#include "../support/step_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace aq;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.f / 60.f;
// A marker text: the tests compare the save file with it byte for byte, so a file that was
// rewritten, emptied or removed counts as cleared.
const char* kOldSave = "{\"progress\":\"old\"}";

// One run of the game on a data folder; the folder outlives the run, so a second run is a
// restart on the same device.
struct GameRun {
    std::unique_ptr<Engine> engine;
    TutorialManager* tutorial = nullptr;
    HighlightOverlay* overlay = nullptr;
    Transform* ui = nullptr;

    explicit GameRun(const fs::path& dir) {
        // These pointers are static, so in a second run within one process they would still hold
        // what the first run left there. They are emptied before the new engine and scene are
        // built.
        GameManager::_single = nullptr;
        InterfaceManager::_single = nullptr;
        InputManager::_single = nullptr;
        EngineConfig c;
        c.seed = 5;
        c.dataDir = dir;
        engine = std::make_unique<Engine>(c);
        CatalogueResult cat = LoadCatalogue(fs::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
        EXPECT_TRUE(cat.ok) << cat.error;
        Scene& s = engine->CreateScene("Game");
        engine->SetActiveScene(&s);
        BuildDemoLocation(*engine, s, cat.catalogue, 0, true);
        // The tutorial's Start looks for a SaveLoadManager and calls ClearData on it. Loading and
        // the automatic saves are switched off so that a changed save file can be put down to that
        // call.
        engine->BuildInScene(s, [] {
            auto* save = SceneObject::Create("SaveLoadManager")->AddComponent<SaveLoadManager>();
            save->loadOnStart = false;
            save->autosave = false;
            save->exitsave = false;
        });
        // This first frame runs the tutorial's Start, so a new GameRun already shows the shop step
        // if the tutorial is unfinished. The raw pointers taken below belong to this engine's
        // scene and must not be used after the engine is reset.
        engine->Step(kFrame);
        tutorial = engine->FindObjectOfType<TutorialManager>();
        overlay = engine->FindObjectOfType<HighlightOverlay>();
        ui = &SceneObject::Find("Interface")->transform();
    }

    Button* ButtonAt(const std::string& name) {
        Transform* t = FindDeep(*ui, name);
        return t ? t->gameObject().GetComponent<Button>() : nullptr;
    }
    Button* FirstBuyButton(const char* content) {
        return FindDeep(*FindDeep(*ui, content)->GetChild(0), TutorialManager::kBuyButtonName)
            ->gameObject()
            .GetComponent<Button>();
    }
    // A player's press at the button's centre: it must reach the button through the overlay.
    void Press(Button* b) {
        ASSERT_NE(b, nullptr);
        const Vector2 at = b->gameObject().GetComponent<RectTransform>()->screenRect().center();
        ASSERT_EQ(EventSystem::SelectableAt(at), b) << b->name() << " is covered";
        b->Press();
        engine->Step(kFrame);
    }
    void TapDarkArea() {
        engine->input().beginTouch(0, {4.f, 400.f});
        engine->Step(kFrame);
        engine->input().endTouch(0);
        engine->Step(0.3f); // the fade out
    }
    void Feed(AquaObject& fish, bool fully) {
        Button* eat = ButtonAt("EatButt");
        do Press(eat);
        while (fully && fish.hunger > 0);
    }
    AquaObject& Aqua(size_t i) { return *GameManager::_single->aquas.at(i).get(); }
    // The text of a label on the tutorial's canvas while it shows; "" when hidden.
    std::string Shown(const char* name) {
        Transform* t = FindDeep(SceneObject::Find("Tutorial")->transform(), name);
        const Text* text = t ? t->gameObject().GetComponent<Text>() : nullptr;
        return text && t->gameObject().activeInHierarchy() ? text->text : "";
    }
    std::string Hint() const { return overlay->view().hint; }
    bool Shows() const { return overlay->view().visible; }
    // The spotlight covers the centre of this widget.
    bool Spotlights(const std::string& name) {
        const Vector2 c =
            FindDeep(*ui, name)->gameObject().GetComponent<RectTransform>()->screenRect().center();
        return Shows() && overlay->view().spotlight.Contains(c);
    }
};

class TutorialTest : public ::testing::Test {
protected:
    TutorialTest() {
        dir = fs::temp_directory_path() / ("aq-tutorial-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Log::Clear();
        Localization::SetLanguage(Language::English);
    }
    ~TutorialTest() override { fs::remove_all(dir); }
    void WriteOldSave() { std::ofstream(dir / "LocalFileName") << kOldSave; }
    std::string SaveText() const {
        std::ifstream in(dir / "LocalFileName");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void StoreTutorial(std::optional<int> value) {
        Engine e([this] {
            EngineConfig c;
            c.dataDir = dir;
            return c;
        }());
        Settings::DeleteAll();
        if (value) Settings::SetInt("Tutorial", *value);
        Settings::Save();
    }
    static InterfaceManager& im() { return *InterfaceManager::_single; }
    fs::path dir;
};

TEST_F(TutorialTest, AnUnfinishedTutorialClearsTheSaveAndShowsTheShopStepAFinishedOneNothing) {
    // Absent and 0 must act alike, because the tutorial reads the setting with 0 as its default.
    struct Case {
        std::optional<int> stored;
        bool runs;
    } cases[] = {{std::nullopt, true}, {0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        StoreTutorial(c.stored);
        WriteOldSave();
        GameRun run(dir);
        // The file may be read only once no save is in progress; otherwise the comparison below
        // could see the old text or half of the new one.
        ASSERT_TRUE(test::StepUntil(
            *run.engine, [&] { return !run.engine->FindObjectOfType<SaveLoadManager>()->saving(); }));
        EXPECT_EQ(SaveText() != kOldSave, c.runs) << SaveText();
        EXPECT_EQ(run.Shows(), c.runs);
        if (!c.runs) continue;
        EXPECT_TRUE(run.Spotlights("ButtonShop"));
        EXPECT_EQ(run.Hint(), Localization::GetText("TutShop"));
        EXPECT_EQ(run.tutorial->awaitedButton(), run.ButtonAt("ButtonShop"));
    }
}

TEST_F(TutorialTest, APlayerIsLedFromTheShopToTheBackButtonAndTheEndIsStored) {
    GameRun run(dir);
    Button* shop = run.ButtonAt("ButtonShop");

    // ---- first pass: shop, fish, the hunger hint on the dark area, feeding
    run.TapDarkArea();
    EXPECT_TRUE(run.Spotlights("ButtonShop")) << "in a button step the dark area does nothing";
    run.Press(shop);
    EXPECT_EQ(run.Hint(), Localization::GetText("TutBuyFish"));
    EXPECT_EQ(EventSystem::SelectableAt({4.f, 400.f}), nullptr);
    run.Press(run.FirstBuyButton("ContentFish"));
    ASSERT_EQ(GameManager::_single->aquas.size(), 1u) << "the button's own action ran too";
    EXPECT_TRUE(run.Spotlights("Progress Bar"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutHunger"));
    run.TapDarkArea();
    EXPECT_TRUE(run.Spotlights("EatButt"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutEat"));
    run.Feed(run.Aqua(0), false);
    EXPECT_EQ(run.tutorial->step, 1);

    // ---- the wait: nothing until the first fish is fully fed, then the shop again
    run.engine->Step(0.3f);
    ASSERT_GT(run.Aqua(0).hunger, 0);
    EXPECT_FALSE(run.Shows());
    const AquaObject& first = run.Aqua(0);
    EXPECT_EQ(run.Shown("FedCue"), "Fed " + std::to_string(first.hungerStart - first.hunger) + " of " +
                                       std::to_string(first.hungerStart))
        << "the wait says how far the fish is fed";
    run.Feed(run.Aqua(0), true);
    EXPECT_EQ(run.tutorial->step, 2);
    EXPECT_TRUE(run.Spotlights("ButtonShop"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutShop2"));
    EXPECT_EQ(run.Shown("FedCue"), "") << "only while waiting";

    // ---- second pass: no hunger hint, the second feeding text
    run.Press(shop);
    run.Press(run.FirstBuyButton("ContentFish"));
    ASSERT_EQ(GameManager::_single->aquas.size(), 2u);
    EXPECT_TRUE(run.Spotlights("EatButt"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutEat2"));
    run.Feed(run.Aqua(1), false);
    EXPECT_EQ(run.tutorial->step, 3);
    run.Feed(run.Aqua(1), true);
    EXPECT_EQ(run.tutorial->step, 4);

    // ---- merge, then the plant resource with its button disabled behind the opening
    EXPECT_TRUE(run.Spotlights("ButtonUpgrade"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutMirrage"));
    run.Press(run.ButtonAt("ButtonUpgrade"));
    Button* money = run.ButtonAt("ButtonMoneyShop");
    EXPECT_TRUE(run.Spotlights("ButtonMoneyShop"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutGrass"));
    EXPECT_FALSE(money->IsInteractable());
    run.TapDarkArea();
    EXPECT_TRUE(money->IsInteractable());

    // ---- third pass: the shop's plant tab, a plant, back
    EXPECT_TRUE(run.Spotlights("ButtonShop"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutShopGrass"));
    run.Press(shop);
    EXPECT_TRUE(run.Spotlights("ButtonTabGrass"));
    EXPECT_EQ(run.Hint(), "");
    run.Press(run.ButtonAt("ButtonTabGrass"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutBuyGrass"));
    run.Press(run.FirstBuyButton("ContentGrass"));
    EXPECT_TRUE(run.Spotlights("ButtonClose"));
    EXPECT_EQ(run.Hint(), Localization::GetText("TutBack"));
    EXPECT_EQ(Settings::GetInt("Tutorial", 0), 0) << "stored only at the last step";
    run.Press(run.ButtonAt("ButtonClose"));
    EXPECT_EQ(Settings::GetInt("Tutorial", 0), 1);
    EXPECT_TRUE(run.tutorial->finished());
    EXPECT_EQ(run.Shown("Banner"), Localization::GetText("TutDone")) << "the end is marked";
    run.engine->Step(0.3f);
    EXPECT_FALSE(run.Shows());
    EXPECT_NE(run.Shown("Banner"), "");
    run.engine->Step(run.tutorial->bannerSeconds);
    EXPECT_EQ(run.Shown("Banner"), "") << "and the mark goes by itself";
    for (const char* b : {"ButtonShop", "EatButt", "ButtonClose", "ButtonTabGrass"})
        EXPECT_EQ(run.ButtonAt(b)->onClick.listenerCount(), 1 + (std::string(b) == "ButtonShop")) << b;

    // ---- a restart on the same device keeps the save and shows nothing
    run.engine.reset(); // one engine at a time
    WriteOldSave();
    GameRun again(dir);
    again.engine->Step(0.5f);
    EXPECT_FALSE(again.Shows());
    EXPECT_EQ(SaveText(), kOldSave);
}

// A back press (the Esc key as the automation driver's `key Escape` gives it, or the game's
// back action called directly) at every step of the tutorial: each step keeps a way on.
TEST_F(TutorialTest, ABackPressAtAnyStepLeavesAWayOn) {
    enum After { Stays, BackToShop, Ends };
    struct Step {
        const char* hint; // its key; "" for the plant tab's step, which shows none
        After after;
        const char* shopHint = ""; // the shop step it goes back to
    } steps[] = {
        {"TutShop", Stays},
        {"TutBuyFish", BackToShop, "TutShop"},
        {"TutHunger", Stays},
        {"TutEat", Stays},
        {"TutShop2", Stays},
        {"TutBuyFish", BackToShop, "TutShop2"},
        {"TutEat2", Stays},
        {"TutMirrage", Stays},
        {"TutGrass", Stays},
        {"TutShopGrass", Stays},
        {"", BackToShop, "TutShopGrass"},
        {"TutBuyGrass", BackToShop, "TutShopGrass"},
        {"TutBack", Ends},
    };
    auto text = [](const char* key) { return *key ? Localization::GetText(key) : std::string(); };
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "the Esc key" : "the back action");
        StoreTutorial(std::nullopt);
        GameRun run(dir);
        auto back = [&] {
            if (byKey)
                run.engine->input().releaseKey(KeyCode::Escape);
            else
                InterfaceManager::_single->Back();
            run.engine->Step(0.3f); // a fade, if any
        };
        // What the step asks for: its button, a tap on the dark area, or (a wait) feeding.
        auto wayOn = [&] {
            if (Button* b = run.tutorial->awaitedButton())
                run.Press(b);
            else if (run.Shows() && run.overlay->defaultOptions.dismissOnClick)
                run.TapDarkArea();
            else
                for (const auto& a : GameManager::_single->aquas)
                    if (a->hunger > 0) return run.Feed(*a, true);
        };
        for (const Step& st : steps) {
            SCOPED_TRACE(*st.hint ? st.hint : "plant tab");
            ASSERT_TRUE(run.Shows());
            ASSERT_EQ(run.Hint(), text(st.hint));
            Button* awaited = run.tutorial->awaitedButton();
            const bool darkArea = run.overlay->defaultOptions.dismissOnClick;
            back();
            switch (st.after) {
            case Stays:
                EXPECT_TRUE(run.Shows());
                EXPECT_EQ(run.Hint(), text(st.hint));
                EXPECT_EQ(run.tutorial->awaitedButton(), awaited);
                EXPECT_EQ(run.overlay->defaultOptions.dismissOnClick, darkArea);
                break;
            case BackToShop:
                EXPECT_FALSE(im().shopGO->activeSelf());
                EXPECT_TRUE(run.Spotlights("ButtonShop"));
                EXPECT_EQ(run.Hint(), text(st.shopHint));
                EXPECT_EQ(run.tutorial->awaitedButton(), run.ButtonAt("ButtonShop"));
                // The shop button, then (for the plant) its tab, lead back to this step.
                for (int i = 0; i < 2 && run.Hint() != text(st.hint); ++i) wayOn();
                ASSERT_EQ(run.Hint(), text(st.hint));
                break;
            case Ends:
                EXPECT_TRUE(run.tutorial->finished());
                EXPECT_EQ(Settings::GetInt("Tutorial", 0), 1);
                continue;
            }
            wayOn();
            run.engine->Step(0.3f);    // the fade out
            if (!run.Shows()) wayOn(); // the wait until the fish is fed
        }
        EXPECT_TRUE(run.tutorial->finished());
        run.engine.reset();
    }
}

// The step after the purchase needs the bought fish's selection; without the fish the shop
// step comes back, and buying once affordable leads on, in both passes.
TEST_F(TutorialTest, ARefusedPurchaseStillAdvancesTheStepAndTheShopStepComesBack) {
    GameRun run(dir);
    struct Pass {
        const char* nextHint;
        size_t fish;
    } passes[] = {{"TutHunger", 1}, {"TutEat2", 2}};
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.nextHint);
        const int money = GameManager::money;
        GameManager::money = 0;
        run.Press(run.ButtonAt("ButtonShop"));
        Button* buy = run.FirstBuyButton("ContentFish");
        buy->Press();
        EXPECT_EQ(GameManager::_single->aquas.size(), p.fish - 1);
        EXPECT_EQ(run.Hint(), Localization::GetText(p.nextHint)) << "the step advanced";
        run.engine->Step(0.3f);
        EXPECT_TRUE(run.Spotlights("ButtonShop"));
        EXPECT_EQ(run.Hint(), Localization::GetText("TutNotEnough"));
        GameManager::money = money;
        run.Press(run.ButtonAt("ButtonShop"));
        run.Press(run.FirstBuyButton("ContentFish"));
        ASSERT_EQ(GameManager::_single->aquas.size(), p.fish);
        EXPECT_EQ(run.Hint(), Localization::GetText(p.nextHint));
        if (p.fish == 1) run.TapDarkArea();
        run.Feed(run.Aqua(p.fish - 1), true);
    }
    EXPECT_EQ(run.tutorial->step, 4);
}

} // namespace
