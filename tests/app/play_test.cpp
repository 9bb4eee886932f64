// A player's first session through the real program and its automation driver, headless: buy a
// fish and a plant, feed, merge two fish, improve the plant, look through the aquarium list,
// quit, come back to the same progress, and visit another location and return.
#include "driven_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace aq::test {
namespace {

namespace fs = std::filesystem;

const std::string kBuyGuppy = "Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue";
const std::string kBuyHornwort = "Interface/Shop/ContentGrass/BuyButton/Button - Gradient With Shadow - Blue";
const std::string kGuppyPrice = "Interface/Shop/ContentFish/BuyButton/Button - Gradient With Shadow - Blue";
const std::string kGroups = "Interface/ListAqua/Groups/GroupContent/";
const std::string kMembers = "Interface/ListAqua/Members/MemberContent/";

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aq-play-" + std::to_string(getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::vector<std::string> Flags() const { return {"--data-dir", dir_.string(), "--seed", "3"}; }

    static void Buy(DrivenGame& g, const std::string& button) {
        g.Do("click ButtonShop");
        g.Do("click " + button);
    }
    // Presses the feed button until the selection needs nothing more (or `most` presses).
    static void FeedSelection(DrivenGame& g, int most) {
        for (int i = 0; i < most; ++i) {
            const std::string s = g.Do("state");
            const size_t sel = s.find("\"selection\":\"");
            ASSERT_NE(sel, std::string::npos) << s;
            const std::string path = s.substr(sel + 13, s.find('"', sel + 13) - sel - 13);
            const size_t obj = s.find("\"path\":\"" + path + "\"");
            ASSERT_NE(obj, std::string::npos) << s;
            if (JsonInt(s.substr(obj), "hunger") == 0) return;
            g.Do("click EatButt");
        }
        FAIL() << "the selection is still hungry after " << most << " presses";
    }
    // Selects the object at `path` (a path `state` names) through the aquarium list: its kind's
    // group, then its tile among the members.
    static void SelectFromList(DrivenGame& g, int group, const std::string& path) {
        for (int member = 0; member < 4; ++member) {
            g.Do("click ButtonList");
            g.Do("click " + kGroups + "FishIcon" + (group ? "[" + std::to_string(group) + "]" : "") +
                 "/Back");
            if (g.Ask("click " + kMembers + "FishIcon" + (member ? "[" + std::to_string(member) + "]" : "") +
                      "/Back")
                    .rfind("{\"ok\":true", 0) != 0)
                break;
            if (g.Do("state").find("\"selection\":\"" + path + "\"") != std::string::npos) return;
        }
        FAIL() << "no tile of the list selects " << path;
    }
    static void Move(DrivenGame& g, int to) {
        g.Do("click ButtonMap");
        g.Do("click Interface/Popups/MapPref(Clone)/Location" + std::to_string(to));
        for (int i = 0; i < 600 && JsonInt(g.Do("state"), "locN") != to; ++i) g.Do("step 1");
        g.Do("step 30"); // the location's scene is in place and rebuilt
    }
    // The part of `state` that a save keeps: balances and every object's kind and level.
    static std::string Kept(const std::string& state) {
        std::string out = "money " + std::to_string(JsonInt(state, "money")) + " food " +
                          std::to_string(JsonInt(state, "food")) + " almaze " +
                          std::to_string(JsonInt(state, "almaze"));
        std::smatch m;
        std::string rest = state;
        while (std::regex_search(
            rest, m, std::regex(R"re("title":"([^"]*)","id":(\d+),"path":"[^"]*","level":(\d+))re"))) {
            out += " | " + m[1].str() + " #" + m[2].str() + " L" + m[3].str();
            rest = m.suffix();
        }
        return out;
    }

    fs::path dir_;
};

TEST_F(PlayTest, AFirstSessionIsKeptAcrossAQuitAndALocationVisit) {
    std::string kept, guppyPrice;
    {
        DrivenGame g(Flags());
        g.EnterAsGuest();
        Buy(g, kBuyGuppy);
        Buy(g, kBuyHornwort);
        Buy(g, kBuyGuppy);
        std::string s = g.Do("state");
        EXPECT_EQ(JsonInt(s, "nowFish"), 2) << s;
        EXPECT_NE(s.find(R"("selection":"Guppy[1]")"), std::string::npos)
            << "the newest purchase is selected";

        // Both fish fed, then merged into one of the next level.
        FeedSelection(g, 40);
        SelectFromList(g, 0, "Guppy");
        FeedSelection(g, 40);
        EXPECT_EQ(g.Do("active Interface/UpgradeWindows"), R"({"ok":true,"active":true,"activeSelf":true})");
        g.Do("click Interface/UpgradeWindows/ButtonUpgrade");
        g.Do("step 2");
        s = g.Do("state");
        EXPECT_EQ(JsonInt(s, "nowFish"), 1) << s;
        EXPECT_NE(s.find(R"("title":"Guppy","id":1,"path":"Guppy","level":1)"), std::string::npos) << s;

        // The plant is fed with money, once the merged fish has paid some, and improved.
        g.Do("wait 30");
        SelectFromList(g, 1, "Hornwort");
        FeedSelection(g, 60);
        g.Do("click Interface/UpgradeGrassWindows/ButtonImprove");
        g.Do("step 2");
        s = g.Do("state");
        EXPECT_NE(s.find(R"("title":"Hornwort","id":101,"path":"Hornwort","level":1)"), std::string::npos)
            << s;

        // The list shows the kinds in its fixed order (fish first); the filters narrow it.
        g.Do("click ButtonList");
        EXPECT_EQ(Occurrences(g.Do("find FishIcon"), kGroups), 2);
        g.Do("click Interface/ListAqua/ToggleFish");
        EXPECT_EQ(Occurrences(g.Do("find FishIcon"), kGroups), 1) << "fish filtered out";
        g.Do("click Interface/ListAqua/ToggleFish");
        g.Do("click Interface/ListAqua/ButtonListClose");

        g.Do("click ButtonShop");
        guppyPrice = g.Do("text " + kGuppyPrice);
        g.Do("click Interface/Shop/ButtonShopClose");
        kept = Kept(g.Do("state"));
        EXPECT_EQ(g.Do("quit"), R"({"ok":true})");
        EXPECT_EQ(g.Close(), 0);
    }
    {
        DrivenGame g(Flags());
        g.EnterAsGuest();
        EXPECT_EQ(Kept(g.Do("state")), kept) << "the quit save brings back balances and objects";
        g.Do("click ButtonShop");
        EXPECT_EQ(g.Do("text " + kGuppyPrice), guppyPrice) << "and the shop's grown prices";
        g.Do("click Interface/Shop/ButtonShopClose");

        // The second location, bought with diamonds from the resource shop, then visited.
        g.Do("click ButtonGemsShop");
        g.Do("click Interface/Popups/AlmazeShop(Clone)/GemsShop/Gems150");
        g.Do("wait 2");                                             // the store's answer
        g.Do("click Interface/Popups/PoupBuyInfo(Clone)/ButtonOk"); // the grant's confirmation
        g.Do("click Interface/Popups/AlmazeShop(Clone)/ButtonClose");
        g.Do("click ButtonMap");
        g.Do("click Interface/Popups/MapPref(Clone)/Location1");
        g.Do("click Interface/Popups/PoupBuyErrorLocate(Clone)/ButtonBuyAlmaze");
        g.Do("click Interface/Popups/MapPref(Clone)/ButtonClose");
        Move(g, 1);
        std::string s = g.Do("state");
        EXPECT_EQ(JsonInt(s, "locN"), 1);
        EXPECT_NE(s.find(R"("name":"Location1")"), std::string::npos) << s;
        EXPECT_NE(s.find(R"("objects":[])"), std::string::npos) << "the new location starts empty";
        Move(g, 0);
        s = g.Do("state");
        EXPECT_EQ(JsonInt(s, "locN"), 0);
        EXPECT_NE(s.find(R"("title":"Guppy","id":1,"path":"Guppy","level":1)"), std::string::npos) << s;
        EXPECT_NE(s.find(R"("title":"Hornwort","id":101,"path":"Hornwort","level":1)"), std::string::npos)
            << s;
        g.Do("quit");
        EXPECT_EQ(g.Close(), 0);
    }
}

} // namespace
} // namespace aq::test
