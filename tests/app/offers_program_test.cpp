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

// ButtonFreeShop and ButtonGemsShop both lead to this popup; the scripts then address its FreeShop
// or GemsShop part.
const std::string kShop = "Interface/Popups/AlmazeShop(Clone)";
const std::string kMap = "Interface/Popups/MapPref(Clone)";

// One answer line per command of `script`.
// The script runs in the game, entered from the menu as a guest; answers are the script's own.
std::vector<std::string> Play(const std::vector<std::string>& script, const std::string& flags) {
    // These two commands run before each script; their answers are checked and then removed, so
    // callers never see them.
    const std::vector<std::string> enter = {"click ButtonGuest", "wait 1"};
    // A test may call Play several times, so the counter gives each run its own folder, while the
    // process id separates processes.
    static int run = 0;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("aq-offers-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
    std::filesystem::create_directories(dir);
    {
        // The stream has to be closed, and so flushed, before the shell command opens the file;
        // the block's end does that.
        std::ofstream in(dir / "in.txt");
        for (const auto& l : enter) in << l << "\n";
        for (const auto& l : script) in << l << "\n";
    }
    // The paths are quoted but flags is not, so the shell splits it into words: "--seed 3 --ads
    // skipped" arrives as four arguments.
    const std::string cmd = std::string("'") + AQ_AQUARIUM_BIN + "' --headless --automation " + flags +
                            " < '" + (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() +
                            "' 2>/dev/null";
    // A failed run is reported but does not stop here, so whatever was answered is still compared
    // and printed.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    std::filesystem::remove_all(dir);
    EXPECT_GE(lines.size(), enter.size());
    // Bounded by both sizes, since a program that ended early may have answered fewer lines than
    // were sent.
    for (size_t i = 0; i < enter.size() && i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("{\"ok\":true", 0), 0u) << enter[i] << ": " << lines[i];
    // The minimum keeps the erase inside the vector: with one line and two entry commands it
    // removes one.
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(enter.size(), lines.size())));
    // The count is checked before the resize, which would hide a difference. The resize then keeps
    // the callers' fixed indexes valid.
    EXPECT_EQ(lines.size(), script.size());
    lines.resize(script.size());
    return lines;
}

// A plain substring test. The number patterns below end in a comma so that "money":100, does not
// also match 1000.
bool Has(const std::string& answer, const std::string& part) {
    return answer.find(part) != std::string::npos;
}

TEST(OffersProgram, AWatchedVideoPaysItsTileAndASkippedOneNothing) {
    // The trailing numbers are the indexes of the answers, used in the checks below.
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
    // No wait comes between the click and this state, so the video is still showing and the money
    // is the starting 100.
    EXPECT_TRUE(Has(watched[4], R"("money":100,)")) << "not before the video ends: " << watched[4];
    // After the six-second wait the tile's amount has been added: 100 + 60 = 160.
    EXPECT_TRUE(Has(watched[6], R"("money":160,)")) << watched[6];
    EXPECT_TRUE(Has(watched[7], "Rewarded video watched to the end")) << watched[7];
    EXPECT_TRUE(Has(watched[8], "PoupBuyInfo(Clone)")) << "the confirmation is shown: " << watched[8];

    // The same script under another flag, so a difference in the answers comes from the video's
    // outcome alone.
    const auto skipped = Play(script, "--seed 3 --ads skipped");
    EXPECT_TRUE(Has(skipped[6], R"("money":100,)")) << skipped[6];
    EXPECT_TRUE(Has(skipped[7], "Ad skipped -> no reward for you")) << skipped[7];
    // A search without a match still answers ok, with an empty list, so the whole answer is
    // compared.
    EXPECT_EQ(skipped[8], R"({"ok":true,"paths":[]})") << "no popup";
}

TEST(OffersProgram, TheStoreDeliversADiamondPackOnlyWhenPurchased) {
    const std::string sheet = "StoreOverlay/Purchase/Sheet";
    const std::vector<std::string> script = {
        "click ButtonGemsShop", // 0
        "text " + kShop + "/GemsShop/Gems50/Price/Text (Price)",
        "click " + kShop + "/GemsShop/Gems50",            // 2
        "store",                                          // 3
        "text " + sheet + "/Text (Price)",                // 4
        "state",                                          // 5
        "wait 2",                                         // 6
        "state",                                          // 7
        "text Interface/Popups/PoupBuyInfo(Clone)/Title", // 8
    };
    // What each store outcome must leave: the diamonds in the state after the wait, and the title
    // of the popup. All three outcomes use the same popup, so the title tells them apart.
    struct Case {
        const char* flags;
        const char* almaze;
        const char* title;
    };
    // Without a flag the purchase goes through: 100 + 50 = 150. The other two outcomes leave the
    // starting 100.
    for (const Case& c : {Case{"", R"("almaze":150,)", "DIAMOND"},
                          Case{"--store cancelled", R"("almaze":100,)", "Purchase cancelled"},
                          Case{"--store failed", R"("almaze":100,)", "Purchase failed"}}) {
        SCOPED_TRACE(c.flags);
        const auto a = Play(script, std::string("--seed 3 ") + c.flags);
        // The price is read twice, here on the shop's tile and at index 4 on the store's sheet,
        // and both must agree.
        EXPECT_EQ(a[1], R"({"ok":true,"text":"$3.99"})");
        EXPECT_TRUE(Has(a[3], R"("pending":1,"showing":"diamonds_50")")) << a[3];
        EXPECT_EQ(a[4], R"({"ok":true,"text":"$3.99"})");
        EXPECT_TRUE(Has(a[5], R"("almaze":100,)")) << "nothing before the answer: " << a[5];
        EXPECT_TRUE(Has(a[7], c.almaze)) << a[7];
        EXPECT_EQ(a[8], std::string(R"({"ok":true,"text":")") + c.title + "\"}");
    }
    // The sheet's cancel button, pressed by the driver: nothing is charged or granted.
    const auto cancelled = Play({"click ButtonGemsShop", "click " + kShop + "/GemsShop/Gems10", "step 1",
                                 "click " + sheet + "/ButtonCancelPurchase", "step 1", "store", "state",
                                 "text Interface/Popups/PoupBuyInfo(Clone)/Title", "store cancel"},
                                "--seed 3");
    // The outcome still reads "purchased": the button cancels this one purchase and leaves the
    // store's setting as it was.
    EXPECT_TRUE(Has(cancelled[5], R"("outcome":"purchased","pending":0,"showing":null)")) << cancelled[5];
    EXPECT_TRUE(Has(cancelled[6], R"("almaze":100,)")) << cancelled[6];
    EXPECT_EQ(cancelled[7], R"({"ok":true,"text":"Purchase cancelled"})");
    // With the sheet already closed, a further cancel is answered with a message, which also
    // confirms that nothing is left pending.
    EXPECT_TRUE(Has(cancelled[8], "no purchase is on screen")) << cancelled[8];
}

TEST(OffersProgram, TheSecondLocationIsBoughtOnTheMapAndVisitedThereAndBack) {
    // Location1 is clicked twice: at 7 to buy it, at 11 to go there. The state at 9, between the
    // two, shows the purchase by itself.
    const std::vector<std::string> script = {
        "click ButtonGemsShop",                                             // 0
        "click " + kShop + "/GemsShop/Gems150",                             // 1: 100 + 150, once bought
        "wait 2",                                                           // 2: the store's answer
        "click Interface/Popups/PoupBuyInfo(Clone)/ButtonOk",               // 3: the confirmation
        "click " + kShop + "/ButtonClose",                                  // 4
        "click ButtonMap",                                                  // 5
        "text " + kMap + "/Location1/Text (Price)",                         // 6
        "click " + kMap + "/Location1",                                     // 7
        "click Interface/Popups/PoupBuyErrorLocate(Clone)/ButtonBuyAlmaze", // 8
        "state",                                                            // 9
        "text " + kMap + "/Location1/Text (Price)",                         // 10
        "click " + kMap + "/Location1",                                     // 11
        "wait 1",                                                           // 12
        "state",                                                            // 13
        "find MapPref(Clone)",                                              // 14
        "click ButtonMap",                                                  // 15
        "click " + kMap + "/Location0",                                     // 16
        "wait 1",                                                           // 17
        "state",                                                            // 18
        "log",                                                              // 19
    };
    const auto a = Play(script, "--seed 5");
    // These are the script's clicks; the texts, states and searches have checks of their own
    // below.
    for (size_t i : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 11u, 15u, 16u})
        EXPECT_TRUE(Has(a[i], R"("ok":true)")) << i << ": " << a[i];
    EXPECT_EQ(a[6], R"({"ok":true,"text":"$25000"})");
    // The starting 100 and the pack's 150 make 250, and the purchase takes all of it.
    EXPECT_TRUE(Has(a[9], R"("almaze":0,)")) << "the exact price leaves 0: " << a[9];
    // Buying does not move the player: the current location is still 0 until the tile is clicked
    // again.
    EXPECT_TRUE(Has(a[9], R"("locN":0,)")) << a[9];
    // Once the location is owned its price label is empty, though the label itself can still be
    // read.
    EXPECT_EQ(a[10], R"({"ok":true,"text":""})");
    EXPECT_TRUE(Has(a[13], R"("locN":1,)")) << a[13];
    EXPECT_TRUE(Has(a[13], R"("name":"Location1")")) << a[13];
    // The old location must be gone as well as the new one present, so both names are checked
    // after the move.
    EXPECT_FALSE(Has(a[13], R"("name":"Location0")")) << a[13];
    EXPECT_EQ(a[14], R"({"ok":true,"paths":[]})") << "the move closed the map";
    // Going back needs no purchase: a single click on the tile of location 0 is enough.
    EXPECT_TRUE(Has(a[18], R"("locN":0,)")) << a[18];
    EXPECT_TRUE(Has(a[18], R"("name":"Location0")")) << a[18];
    // The log must name both locations; the order of the visits is shown by the states at 13 and
    // 18.
    EXPECT_TRUE(Has(a[19], "LoadLocationy 1") && Has(a[19], "LoadLocationy 0")) << a[19];
}

} // namespace
