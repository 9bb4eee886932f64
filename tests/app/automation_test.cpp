// The automation driver, in the test's own process over the built-in location, and through the
// real `aquarium --headless --automation` program.
#include "app/automation.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "content/game_scenes.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace aq;

namespace {

// No index follows BuyButton, though several siblings share that name. The tests expect this path
// to reach the button that sells the Guppy.
const char* kBuyFirstFish = "Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue";

// gtest builds a new fixture for each test, so every test starts with its own engine and a freshly
// built location. The money, the play counts and the log are reached through static members
// instead, so tests that check for a change take a reading first.
struct DriverTest : ::testing::Test {
    Engine engine;
    // Declared after the engine because members are destroyed in reverse order: the driver goes
    // first and never outlives the engine it was given.
    std::unique_ptr<AutomationDriver> driver;

    // gtest's fatal ASSERT checks cannot be used in a constructor, so a catalogue that fails to
    // load is reported here and the build still goes on with what came back.
    DriverTest() {
        CatalogueResult cat =
            LoadCatalogue(std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
        EXPECT_TRUE(cat.ok) << cat.error;
        Scene& s = engine.CreateScene("Game");
        engine.SetActiveScene(&s);
        BuildDemoLocation(engine, s, cat.catalogue, 0);
        // One frame of a sixtieth of a second runs before the driver exists, so no command meets a
        // location that has never been stepped.
        engine.Step(1.f / 60.f);
        // The Host keeps its defaults. The screenshot row of the first test counts on that to be
        // refused.
        driver = std::make_unique<AutomationDriver>(engine, AutomationDriver::Host{});
    }
    std::string Run(const std::string& line) { return driver->Execute(line); }
};

// Looks for the prefix at position 0 only, so a "{\"ok\":true" quoted further on in an answer does
// not count. The closing brace is left out so that answers carrying more members, such as a path
// or a text, pass as well.
bool Ok(const std::string& answer) {
    return answer.rfind("{\"ok\":true", 0) == 0;
}

TEST_F(DriverTest, BadCommandsAnswerWithTheReasonAndChangeNothing) {
    // The reason is a fragment looked for anywhere in the answer, so a row may leave out the path
    // or the ending of a longer message.
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"fly away", "unknown command 'fly'"},
        {"", "empty command"},
        {"step", "usage: step N"},
        {"step -1", "step: N must be a whole number"},
        {"step 2x", "step: N must be a whole number"},
        {"wait nan", "wait: SECONDS must be from 0"},
        {"tap 10", "usage: tap X Y"},
        {"tap 10 inf", "tap: X and Y must be finite numbers"},
        {"touch Moved 1 2", "touch: no finger is down for Moved"},
        {"touch Wiggle 1 2", "touch: unknown phase 'Wiggle'"},
        {"key F13", "key: unknown key 'F13'"},
        {"click NoSuchButton", "click: no object at 'NoSuchButton'"},
        {"text Interface/Nope/Text", "text: no object at 'Interface/Nope/Text'"},
        {"active Interface/Shop/ContentFish/BuyButton[9]", "active: no object at"},
        {"text Interface", "text: 'Interface' has no text label"},
        {"click Interface/ResourceBar", "is not a control a player can press"},
        {"screenshot shot.png", "screenshot: only the windowed build draws frames"},
        {"state now", "usage: state"},
        {"text \"unclosed", "unclosed quote"},
    };
    // Read once before all the rows and compared after them. A row such as "step 2x" would move
    // the count by two if the number were read only up to the x.
    const long frame = engine.frameCount();
    const int money = GameManager::money;
    for (const Case& c : cases) {
        const std::string a = Run(c.line);
        // rfind gives 0 when the answer starts with the error form. The checks are EXPECT rather
        // than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(a.rfind("{\"ok\":false,\"error\":", 0), 0u) << c.line << " -> " << a;
        EXPECT_NE(a.find(c.reason), std::string::npos) << c.line << " -> " << a;
    }
    EXPECT_EQ(engine.frameCount(), frame) << "a refused command steps no frame";
    EXPECT_EQ(GameManager::money, money);
}

TEST_F(DriverTest, AClickIsRefusedWhenAPlayerCouldNotPressTheButton) {
    // The shop is closed: its buy buttons are inactive.
    EXPECT_NE(Run(std::string("click ") + kBuyFirstFish).find("is inactive"), std::string::npos);
    // Opening the shop takes away the first reason for refusal, being inactive, so that the next
    // refusal can only come from the flag cleared below.
    ASSERT_TRUE(Ok(Run("click ButtonShop")));
    Button* buy = driver->Resolve(kBuyFirstFish)->GetComponent<Button>();
    buy->interactable = false;
    EXPECT_NE(Run(std::string("click ") + kBuyFirstFish).find("is not interactable"), std::string::npos);
    // A refusal must also have no effect: the fish count is still 0 after two refused clicks on
    // the buy button.
    EXPECT_EQ(GameManager::_single->nowFish, 0);
    buy->interactable = true;
    // A full-screen panel on top of the shop takes the pointer.
    SceneObject* cover =
        CreateWidget("Cover", &driver->Resolve("Interface")->transform(), {640.f, 360.f}, {4000.f, 4000.f});
    cover->AddComponent<Image>();
    const std::string covered = Run(std::string("click ") + kBuyFirstFish);
    EXPECT_NE(covered.find("is covered at its centre by Interface/Cover"), std::string::npos) << covered;
    Destroy(cover);
    // The frame between Destroy and the next click lets the cover leave the scene, so the click is
    // tried with nothing on top of the button.
    ASSERT_TRUE(Ok(Run("step 1")));
    EXPECT_TRUE(Ok(Run(std::string("click ") + kBuyFirstFish)));
    // Of the four clicks on the buy button only the last went through, so exactly one fish was
    // bought.
    EXPECT_EQ(GameManager::_single->nowFish, 1);
}

TEST_F(DriverTest, PressesPlayTheClickAndOnlyAPurchasePlaysTheChime) {
    // The counts are static and may already be above zero, so the test compares differences and
    // not totals.
    const long clicks = Audio::PlayedCount(AudioCue::Click), chimes = Audio::PlayedCount(AudioCue::Chime);
    ASSERT_TRUE(Ok(Run("click ButtonShop")));
    // Checked between the two presses, so a chime played by merely opening the shop is not
    // mistaken for the one the purchase plays.
    EXPECT_EQ(Audio::PlayedCount(AudioCue::Chime), chimes);
    ASSERT_TRUE(Ok(Run(std::string("click ") + kBuyFirstFish)));
    // Two presses, the shop button and the buy button, make two clicks; the single purchase adds
    // one chime.
    EXPECT_EQ(Audio::PlayedCount(AudioCue::Click), clicks + 2);
    EXPECT_EQ(Audio::PlayedCount(AudioCue::Chime), chimes + 1);
}

TEST_F(DriverTest, AFishBoughtThroughTheShopShowsInTheStateAsTheSelectionUntilThePanelCloses) {
    ASSERT_TRUE(Ok(Run("click ButtonShop")));
    // The whole answer is compared here, so an extra member or a changed spacing fails the test.
    // The state answers below are searched for fragments because they hold much more.
    EXPECT_EQ(Run("text Interface/Shop/ContentFish/BuyButton/Text (Name)"), R"({"ok":true,"text":"Guppy"})");
    ASSERT_TRUE(Ok(Run(std::string("click ") + kBuyFirstFish)));
    const std::string s = Run("state");
    EXPECT_NE(s.find(R"("money":75)"), std::string::npos) << s;
    EXPECT_NE(s.find(R"("nowFish":1)"), std::string::npos) << s;
    // The title and the id have to stand next to each other in this order for the fragment to
    // match.
    EXPECT_NE(s.find(R"("title":"Guppy","id":1)"), std::string::npos) << s;
    EXPECT_NE(s.find(R"("selection":"Guppy")"), std::string::npos) << s;
    EXPECT_EQ(Run("active Interface/Shop"), R"({"ok":true,"active":false,"activeSelf":false})")
        << "a purchase closes the shop";
    ASSERT_TRUE(Ok(Run("click Interface/SelectButtWindow/ButtonClose")));
    const std::string closed = Run("state");
    EXPECT_NE(closed.find(R"("selection":null)"), std::string::npos) << closed;
}

TEST_F(DriverTest, WaitStepsUntilThatMuchGameTimeHasPassed) {
    const double t0 = engine.time();
    ASSERT_TRUE(Ok(Run("wait 5")));
    EXPECT_GE(engine.time(), t0 + 5.0);
    EXPECT_LT(engine.time(), t0 + 5.0 + 1.5 / 60.0);
}

TEST_F(DriverTest, TheLogAnswersOnlyTheLinesSinceTheLastCall) {
    Log::Info("first line");
    EXPECT_NE(Run("log").find(R"({"level":"info","text":"first line"})"), std::string::npos);
    Log::Error("second \"line\"");
    // The second call must leave out the line the first call already gave, and the quotes inside
    // the message must come back escaped for the answer to stay valid JSON.
    const std::string a = Run("log");
    EXPECT_EQ(a.find("first line"), std::string::npos);
    EXPECT_NE(a.find(R"({"level":"error","text":"second \"line\""})"), std::string::npos) << a;
}

TEST_F(DriverTest, APathNamesTheKthOfSiblingsThatShareAName) {
    ASSERT_TRUE(Ok(Run("click ButtonShop")));
    const std::string paths = Run("find BuyButton");
    EXPECT_NE(paths.find("\"Interface/Shop/ContentFish/BuyButton[1]\""), std::string::npos) << paths;
    for (const char* p :
         {"Interface/Shop/ContentFish/BuyButton[1]", "Interface/Shop/ContentFish/BuyButton[2]"}) {
        // Checks the round trip: the path finds an object, and PathOf must write the same path for
        // it, index included. The null check is an ASSERT because the next line dereferences the
        // pointer.
        SceneObject* o = driver->Resolve(p);
        ASSERT_NE(o, nullptr) << p;
        EXPECT_EQ(AutomationDriver::PathOf(*o), p);
    }
}

// ---- the program -----------------------------------------------------------------------------

std::vector<std::string> RunProgram(const std::string& script, const std::string& flags = "") {
    // The process id keeps test processes that run side by side apart. Within one process each
    // call uses the same directory, so calls must follow one another.
    const auto dir = std::filesystem::temp_directory_path() / ("aq-automation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "in.txt") << script; }
    // The temporary stream above is already destroyed, so the script is on disk before the program
    // reads it. The paths are quoted against spaces, while the flags go in bare so the shell
    // splits them into arguments; a caller must quote a path inside its own flags.
    const std::string cmd = std::string("'") + AQ_AQUARIUM_BIN + "' --headless --automation " + flags +
                            " < '" + (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() +
                            "' 2>/dev/null";
    // Zero means the program ran and ended normally. Scripts without a quit end at the end of the
    // input, and that must give zero too.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir / "out.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::filesystem::remove_all(dir);
    return lines;
}

TEST(AutomationProgram, AnswersEveryLineWithOneLineOfJsonAndReplaysExactly) {
    const std::string script = "click ButtonGuest\nwait 1\nclick ButtonShop\nclick " +
                               std::string(kBuyFirstFish) + "\nnonsense\nwait 12\nstate\nquit\nstate\n";
    const auto a = RunProgram(script, "--seed 7 --dt 0.02");
    // The script has nine lines and the last comes after quit, which leaves eight answers. Index 4
    // is the unknown command, 6 the state and 7 the quit.
    ASSERT_EQ(a.size(), 8u) << "nothing is read after quit";
    EXPECT_TRUE(Ok(a[0]) && Ok(a[1]) && Ok(a[2]) && Ok(a[3]) && Ok(a[5]) && Ok(a[7]));
    EXPECT_EQ(a[4], R"({"ok":false,"error":"unknown command 'nonsense'"})");
    EXPECT_NE(a[6].find(R"("nowFish":1)"), std::string::npos) << a[6];
    // Every answer line is compared, the full state included, so anything in it taken from the
    // real clock would break this.
    EXPECT_EQ(RunProgram(script, "--seed 7 --dt 0.02"), a)
        << "the same script and seed give the same answers";
}

// The program starts as a device does: in the menu, with the sign-in the run is configured for.
TEST(AutomationProgram, TheStartUpStopsInTheMenuUntilTheGuestButtonUnlessASilentSignInFindsAnAccount) {
    const auto guest =
        RunProgram("wait 1\nstate\nclick ButtonGuest\nstate\nwait 1\nstate\n", "--server http://127.0.0.1:1");
    // The size is an ASSERT because the checks below index into the answers: 1 is the state in the
    // menu, 3 the state right after the button, 5 the state a second later.
    ASSERT_EQ(guest.size(), 6u);
    EXPECT_NE(guest[1].find(R"({"name":"Menu","buildIndex":0})"), std::string::npos) << guest[1];
    EXPECT_EQ(guest[1].find(R"("name":"Game")"), std::string::npos) << "nothing entered the game by itself";
    EXPECT_NE(guest[1].find(
                  R"("signIn":{"registry":"Guest","nameUser":"Guest","avatar":false,"idPlayerGP":"NotSet")"),
              std::string::npos)
        << guest[1];
    EXPECT_EQ(guest[2], R"({"ok":true,"path":"Menu/MainMenu/ButtonGuest"})");
    // The loading screen covers the way from the menu into the game.
    EXPECT_NE(guest[3].find(R"("loading":{"showing":true,)"), std::string::npos) << guest[3];
    EXPECT_NE(guest[5].find(R"({"name":"Game","buildIndex":1})"), std::string::npos) << guest[5];
    EXPECT_EQ(guest[5].find(R"("name":"Menu")"), std::string::npos) << guest[5];
    EXPECT_NE(guest[5].find(R"("loading":{"showing":false,"progress":1})"), std::string::npos) << guest[5];

    // Nobody answers at the server address: the login fails and the game still opens.
    const auto signedIn =
        RunProgram("wait 1\nstate\nclick ButtonGuest\n",
                   "--server http://127.0.0.1:1 --sign-in gp.status=Success --sign-in gp.id=g-5 "
                   "--sign-in gp.name=Rita");
    ASSERT_EQ(signedIn.size(), 3u);
    // This state comes before the click on the guest button, so the game was entered by the
    // sign-in alone.
    EXPECT_NE(signedIn[1].find(R"({"name":"Game","buildIndex":1})"), std::string::npos) << signedIn[1];
    EXPECT_NE(signedIn[1].find(
                  R"("signIn":{"registry":"Google","nameUser":"Rita","avatar":false,"idPlayerGP":"g-5")"),
              std::string::npos)
        << signedIn[1];
    EXPECT_FALSE(Ok(signedIn[2])) << "the menu is gone: " << signedIn[2];
}

TEST(AutomationProgram, ABadSignInSettingStopsTheRunWithTheReason) {
    const std::string cmd =
        std::string("'") + AQ_AQUARIUM_BIN +
        "' --headless --automation --sign-in gp.status=Maybe < /dev/null > /dev/null 2>&1";
    // The input is empty, so a program that accepted the setting would reach the end of it and
    // exit with zero instead of waiting, and the test would fail.
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace

namespace {

// The tutorial's member of a `state` answer.
std::string TutorialOf(const std::string& state) {
    // Cuts from the key to the first closing brace, which holds as long as the tutorial's member
    // contains no nested object and no brace in its texts. Without the key the result is empty,
    // and any fragment then fails to match.
    const size_t at = state.find("\"tutorial\":{");
    if (at == std::string::npos) return {};
    return state.substr(at, state.find('}', at) - at + 1);
}

TEST(AutomationProgram, ANewPlayersFirstMinutesFollowTheTutorialToTheBackButton) {
    // RunProgram deletes its own directory on each call, so the saved data needs a separate one
    // that lasts from the first run to the second.
    const auto dir =
        std::filesystem::temp_directory_path() / ("aq-tutorial-e2e-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would make this start a returning
    // player's.
    std::filesystem::remove_all(dir);
    const std::string fishBuy = kBuyFirstFish;
    const std::string plantBuy = "Interface/Shop/ContentGrass/BuyButton/Button - Gradient With Shadow - Blue";
    // Each step is a command and what the tutorial shows after it ("" for no check).
    struct Step {
        std::string command;
        std::string expect;
    };
    std::vector<Step> steps = {
        {"click ButtonGuest", ""}, // the menu, as every start
        {"wait 1", ""},
        {"state", R"("awaits":"Interface/ButtonShop","showing":true)"},
        {"click Interface/ButtonList", ""}, // covered by the dark area: refused
        {"click ButtonShop", R"("awaits":")" + fishBuy},
        {"key Escape", R"("awaits":"Interface/ButtonShop")"}, // the back closes the shop: open it again
        {"click ButtonShop", R"("awaits":")" + fishBuy},
        {"click " + fishBuy,
         R"("hint":"This bar fills up as the fish eats. Tap anywhere to go on","dismissOnClick":true)"},
        {"tap 4 400", ""},
        {"wait 0.3", R"("awaits":"Interface/EatButt")"},
        {"key Escape", R"("awaits":"Interface/EatButt")"}, // the selection stays
    };
    // Adds one row for each press and then one state row, so feed(20, 2) adds 21 rows. Each press
    // must be accepted, and only the final state is checked for the step number.
    auto feed = [&](int times, int stepAfter) {
        for (int i = 0; i < times; ++i) steps.push_back({"click EatButt", ""});
        steps.push_back({"state", "\"step\":" + std::to_string(stepAfter)});
    };
    feed(20, 2); // 2 food a press against a hunger of 40: the last press ends the wait
    steps.push_back({"state", R"("awaits":"Interface/ButtonShop")"});
    steps.push_back({"click ButtonShop", ""});
    steps.push_back({"click " + fishBuy, R"("awaits":"Interface/EatButt")"});
    feed(20, 4);
    steps.push_back({"state", R"("awaits":"Interface/UpgradeWindows/ButtonUpgrade")"});
    steps.push_back({"click ButtonUpgrade", R"("dismissOnClick":true)"});
    // While the hint waits for a tap anywhere, the money shop button is expected not to be
    // pressable.
    steps.push_back({"active Interface/ResourceBar/ButtonMoneyShop", R"("interactable":false)"});
    steps.push_back({"tap 4 400", ""});
    steps.push_back({"wait 0.3", R"("awaits":"Interface/ButtonShop")"});
    steps.push_back({"click ButtonShop", R"("awaits":"Interface/Shop/ButtonTabGrass")"});
    steps.push_back({"click ButtonTabGrass", R"("awaits":")" + plantBuy});
    steps.push_back({"click " + plantBuy, R"("awaits":"Interface/SelectButtWindow/ButtonClose")"});
    steps.push_back({"click ButtonClose", R"("finished":true)"});
    steps.push_back({"prefs", R"("Tutorial":1)"});

    // `state`, `prefs` and `active` answer what is checked themselves; after any other
    // command with an expectation the script asks for the state.
    auto answersItself = [](const Step& s) {
        // state and prefs stand alone, but active carries a path, so only its beginning is
        // compared. Both the loop that writes the script and the loop that reads the answers use
        // this rule, which keeps them in step.
        return s.command == "state" || s.command == "prefs" || s.command.rfind("active", 0) == 0;
    };
    std::string script;
    for (const Step& s : steps)
        script += s.command + "\n" + (s.expect.empty() || answersItself(s) ? "" : "state\n");
    script += "quit\n";
    const auto a = RunProgram(script, "--tutorial --seed 3 --data-dir '" + dir.string() + "'");
    // Position in the answers, which runs ahead of the steps: "wait 1" with no expectation uses
    // one answer, while "click ButtonShop" with one uses two, its own and that of the added state.
    size_t line = 0;
    for (const Step& s : steps) {
        ASSERT_LT(line, a.size());
        const std::string& answer = a[line++];
        // The one row that must be refused, so it is handled before the check for success. Its
        // expectation is empty, so no state was added after it and skipping on leaves the position
        // right.
        if (s.command == "click Interface/ButtonList") {
            EXPECT_NE(answer.find("is covered at its centre by Tutorial/Highlight"), std::string::npos)
                << answer;
            continue;
        }
        EXPECT_TRUE(Ok(answer)) << s.command << " -> " << answer;
        if (s.expect.empty()) continue;
        // The prefs and active answers are searched whole, a state answer only in its tutorial
        // member, and for other commands the tutorial member of the next answer is used. The
        // narrowing matters because the loading member of the state has a "showing" of its own.
        const std::string checked = answersItself(s) && s.command != "state" ? answer
                                    : answersItself(s)                       ? TutorialOf(answer)
                                                                             : TutorialOf(a.at(line++));
        EXPECT_NE(checked.find(s.expect), std::string::npos) << s.command << " -> " << checked;
    }

    // The next start on this device shows no tutorial.
    const auto again = RunProgram("click ButtonGuest\nwait 1\nstate\nquit\n",
                                  "--tutorial --seed 3 --data-dir '" + dir.string() + "'");
    ASSERT_EQ(again.size(), 4u);
    // Depends on the first run having saved "Tutorial":1 in the shared data directory; the flags
    // are otherwise the same, so only the saved data can keep the tutorial hidden.
    EXPECT_NE(TutorialOf(again[2]).find(R"("showing":false)"), std::string::npos) << again[2];
    std::filesystem::remove_all(dir);
}

} // namespace
