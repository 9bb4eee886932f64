// The resource shop's rewarded videos and the location map, played through the real
// `aquarium --headless --automation` program as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kShop = "Interface/Popups/AlmazeShop(Clone)";
const std::string kMap = "Interface/Popups/MapPref(Clone)";

// One answer line per command of `script`.
// The script runs in the game, entered from the menu as a guest; answers are the script's own.
std::vector<std::string> Play(const std::vector<std::string>& script, const std::string& flags) {
    const std::vector<std::string> enter = {"click ButtonGuest", "wait 1"};
    static int run = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("aq-offers-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
    std::filesystem::create_directories(dir);
    {
        std::ofstream in(dir / "in.txt");
        for (const auto& l : enter) in << l << "\n";
        for (const auto& l : script) in << l << "\n";
    }
    const std::string cmd = std::string("'") + AQ_AQUARIUM_BIN + "' --headless --automation " + flags +
                            " < '" + (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() +
                            "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    std::filesystem::remove_all(dir);
    EXPECT_GE(lines.size(), enter.size());
    for (size_t i = 0; i < enter.size() && i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("{\"ok\":true", 0), 0u) << enter[i] << ": " << lines[i];
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(enter.size(), lines.size())));
    EXPECT_EQ(lines.size(), script.size());
    lines.resize(script.size());
    return lines;
}

bool Has(const std::string& answer, const std::string& part) {
    return answer.find(part) != std::string::npos;
}

TEST(OffersProgram, AWatchedVideoPaysItsTileAndASkippedOneNothing) {
    const std::vector<std::string> script = {
        "click ButtonFreeShop", // 0
        "text " + kShop + "/FreeShop/FreeMoney1/Text (Result)",
        "click " + kShop + "/FreeShop/FreeMoney1", // 2
        "ads",                                     // 3
        "state",                                   // 4
        "wait 6",                                  // 5
        "state",                                   // 6
        "log",                                     // 7
        "find PoupBuyInfo(Clone)",                 // 8
    };
    // No object pays yet: one minute of an income of 0 plus one is 60.
    const auto watched = Play(script, "--seed 3");
    EXPECT_TRUE(Has(watched[0], R"("ok":true)")) << watched[0];
    EXPECT_EQ(watched[1], R"({"ok":true,"text":"$60"})");
    EXPECT_TRUE(Has(watched[3], R"("pending":1,"showing":true)")) << watched[3];
    EXPECT_TRUE(Has(watched[4], R"("money":100,)")) << "not before the video ends: " << watched[4];
    EXPECT_TRUE(Has(watched[6], R"("money":160,)")) << watched[6];
    EXPECT_TRUE(Has(watched[7], "Rewarded video watched to the end")) << watched[7];
    EXPECT_TRUE(Has(watched[8], "PoupBuyInfo(Clone)")) << "the confirmation is shown: " << watched[8];

    const auto skipped = Play(script, "--seed 3 --ads skipped");
    EXPECT_TRUE(Has(skipped[6], R"("money":100,)")) << skipped[6];
    EXPECT_TRUE(Has(skipped[7], "Ad skipped -> no reward for you")) << skipped[7];
    EXPECT_EQ(skipped[8], R"({"ok":true,"paths":[]})") << "no popup";
}

TEST(OffersProgram, TheSecondLocationIsBoughtOnTheMapAndVisitedThereAndBack) {
    const std::vector<std::string> script = {
        "click ButtonGemsShop",                                             // 0
        "click " + kShop + "/GemsShop/Gems150",                             // 1: 100 + 150
        "click Interface/Popups/PoupBuyInfo(Clone)/ButtonOk",               // 2: the confirmation
        "click " + kShop + "/ButtonClose",                                  // 3
        "click ButtonMap",                                                  // 4
        "text " + kMap + "/Location1/Text (Price)",                         // 5
        "click " + kMap + "/Location1",                                     // 6
        "click Interface/Popups/PoupBuyErrorLocate(Clone)/ButtonBuyAlmaze", // 7
        "state",                                                            // 8
        "text " + kMap + "/Location1/Text (Price)",                         // 9
        "click " + kMap + "/Location1",                                     // 10
        "wait 1",                                                           // 11
        "state",                                                            // 12
        "find MapPref(Clone)",                                              // 13
        "click ButtonMap",                                                  // 14
        "click " + kMap + "/Location0",                                     // 15
        "wait 1",                                                           // 16
        "state",                                                            // 17
        "log",                                                              // 18
    };
    const auto a = Play(script, "--seed 5");
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 10u, 14u, 15u})
        EXPECT_TRUE(Has(a[i], R"("ok":true)")) << i << ": " << a[i];
    EXPECT_EQ(a[5], R"({"ok":true,"text":"$25000"})");
    EXPECT_TRUE(Has(a[8], R"("almaze":0,)")) << "the exact price leaves 0: " << a[8];
    EXPECT_TRUE(Has(a[8], R"("locN":0,)")) << a[8];
    EXPECT_EQ(a[9], R"({"ok":true,"text":""})");
    EXPECT_TRUE(Has(a[12], R"("locN":1,)")) << a[12];
    EXPECT_TRUE(Has(a[12], R"("name":"Location1")")) << a[12];
    EXPECT_FALSE(Has(a[12], R"("name":"Location0")")) << a[12];
    EXPECT_EQ(a[13], R"({"ok":true,"paths":[]})") << "the move closed the map";
    EXPECT_TRUE(Has(a[17], R"("locN":0,)")) << a[17];
    EXPECT_TRUE(Has(a[17], R"("name":"Location0")")) << a[17];
    EXPECT_TRUE(Has(a[18], "LoadLocationy 1") && Has(a[18], "LoadLocationy 0")) << a[18];
}

} // namespace
