// A new player's first minutes through the real program and its automation driver, counted in
// presses (each click, tap and finger put down is one; holding a finger down is still one
// press, and waiting costs none, since the driver steps frames only when asked): from the
// menu's guest button, through the tutorial as it asks, to the first merge and then to the
// first plant improvement.
#include "driven_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace aq::test {
namespace {

constexpr int kMergeBudget = 20;
constexpr int kPlantBudget = 30;

// The tutorial's member of a `state` answer.
std::string TutorialOf(const std::string& state) {
    const size_t at = state.find("\"tutorial\":{");
    if (at == std::string::npos) return {};
    return state.substr(at, state.find('}', at) - at + 1);
}
std::string StringOf(const std::string& json, const std::string& key) {
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"" + key + "\":\"([^\"]*)\""))) return m[1];
    return {};
}
// The live object whose title is `title`, as `state` lists it ("" when there is none).
std::string ObjectOf(const std::string& state, const std::string& title) {
    const size_t at = state.find("{\"title\":\"" + title + "\"");
    return at == std::string::npos ? std::string() : state.substr(at, state.find('}', at) - at + 1);
}

class FirstSession {
public:
    FirstSession() : game_({"--tutorial", "--seed", "3"}) {}
    DrivenGame& game() { return game_; }
    int presses() const { return presses_; }

    std::string Press(const std::string& command) {
        ++presses_;
        return game_.Do(command);
    }
    // A finger on (x, y) held for `seconds`, then lifted: one press.
    void Hold(float x, float y, float seconds) {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        Press("touch Began " + at);
        game_.Do("wait " + std::to_string(seconds));
        game_.Do("touch Ended " + at);
    }

private:
    DrivenGame game_;
    int presses_ = 0;
};

TEST(FirstSession, TheFirstMergeAndTheFirstPlantImprovementComeWithinAFewDozenPresses) {
    FirstSession s;
    DrivenGame& g = s.game();
    s.Press("click ButtonGuest");
    g.Do("wait 1");

    // Whatever the tutorial asks, as a player who does what the hint says. The feed button is
    // held rather than tapped twenty times.
    int mergedAt = -1;
    float feedX = 360.f, feedY = 78.f;
    std::string state;
    for (int turn = 0; turn < 200; ++turn) {
        state = g.Do("state");
        if (mergedAt < 0 && ObjectOf(state, "Guppy").find("\"level\":1") != std::string::npos)
            mergedAt = s.presses();
        const std::string t = TutorialOf(state);
        ASSERT_FALSE(t.empty()) << state;
        if (t.find("\"finished\":true") != std::string::npos) break;
        const std::string awaits = StringOf(t, "awaits");
        std::smatch spot;
        const bool lit = std::regex_search(
            t, spot,
            std::regex(R"("spotlight":\[(-?[0-9.e+-]+),(-?[0-9.e+-]+),([0-9.e+-]+),([0-9.e+-]+)\])"));
        if (awaits == "Interface/EatButt" && lit) {
            feedX = std::stof(spot[1]) + std::stof(spot[3]) / 2.f;
            feedY = std::stof(spot[2]) + std::stof(spot[4]) / 2.f;
            s.Hold(feedX, feedY, 2.f);
        } else if (!awaits.empty()) {
            s.Press("click " + awaits);
        } else if (t.find("\"dismissOnClick\":true") != std::string::npos) {
            s.Press("tap 4 400");
            g.Do("wait 0.3");
        } else if (t.find("\"showing\":false") != std::string::npos &&
                   (JsonInt(t, "step") == 1 || JsonInt(t, "step") == 3)) {
            s.Hold(feedX, feedY, 2.f); // the wait for a fish to be fed: feed on
        } else {
            g.Do("wait 0.3"); // a fade
        }
    }
    ASSERT_NE(TutorialOf(state).find("\"finished\":true"), std::string::npos) << state;
    EXPECT_GE(mergedAt, 1) << "the tutorial merges two fish";
    EXPECT_LE(mergedAt, kMergeBudget) << "presses to the first merge";
    // The end is marked by a banner that leaves by itself, not by another step.
    EXPECT_NE(g.Do("active Tutorial/Banner").find("\"active\":true,"), std::string::npos);
    EXPECT_NE(g.Do("text Tutorial/Banner").find("Tutorial complete"), std::string::npos);

    // After the tutorial: the plant it bought, chosen from the aquarium list, fed with money once
    // there is enough of it, then improved.
    s.Press("click ButtonList");
    s.Press("click Interface/ListAqua/Groups/GroupContent/FishIcon[1]/Back");
    s.Press("click Interface/ListAqua/Members/MemberContent/FishIcon/Back");
    state = g.Do("state");
    ASSERT_EQ(StringOf(state, "selection"), "Hornwort") << state;
    for (int i = 0; i < 60 && JsonInt(state, "money") < JsonInt(ObjectOf(state, "Hornwort"), "hunger"); ++i) {
        g.Do("wait 5");
        state = g.Do("state");
    }
    s.Hold(feedX, feedY, 3.f);
    state = g.Do("state");
    ASSERT_EQ(JsonInt(ObjectOf(state, "Hornwort"), "hunger"), 0) << "one hold feeds it fully: " << state;
    s.Press("click Interface/UpgradeGrassWindows/ButtonImprove");
    state = g.Do("state");
    EXPECT_NE(ObjectOf(state, "Hornwort").find("\"level\":1"), std::string::npos) << state;
    EXPECT_LE(s.presses(), kPlantBudget) << "presses to the first plant improvement";
    g.Do("wait 4");
    EXPECT_NE(g.Do("active Tutorial/Banner").find("\"active\":false,"), std::string::npos)
        << "the banner goes by itself";
    std::printf("presses: %d to the first merge, %d to the first plant improvement\n", mergedAt, s.presses());
    g.Do("quit");
    EXPECT_EQ(g.Close(), 0);
}

} // namespace
} // namespace aq::test
