// The language a player chooses is the only one on screen: every text label of every screen,
// read through the automation driver's `tree` and `text`, holds no word of another language,
// in English and in Russian, after a switch in the settings and from the start of the next run.
#include "driven_game.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace aq::test {
namespace {

namespace fs = std::filesystem;

// Names the table leaves as they are in every language: the sign-in services' own names, and
// the close buttons' cross.
const std::set<std::string> kKeptNames = {"Google",   "Play", "Games",  "Services",
                                          "Facebook", "Game", "Center", "X"};

struct Shown {
    std::string screen, path, text;
};

// Words of the wrong script in `text` (rich-text tags such as <color=black> are markup, not
// words): for English any Cyrillic letter, for Russian any Latin word but the kept names.
std::vector<std::string> Foreign(const std::string& text, bool russian) {
    const std::string plain = std::regex_replace(text, std::regex("<[^>]*>"), "");
    std::vector<std::string> found;
    if (!russian) {
        // Cyrillic letters are U+0400..U+04FF: UTF-8 lead bytes D0..D3.
        for (unsigned char c : plain)
            if (c >= 0xD0 && c <= 0xD3) return {plain};
        return found;
    }
    static const std::regex latin("[A-Za-z]+");
    for (auto it = std::sregex_iterator(plain.begin(), plain.end(), latin); it != std::sregex_iterator();
         ++it)
        if (!kKeptNames.count(it->str())) found.push_back(it->str());
    return found;
}

std::string Str(simdjson::dom::element e) {
    std::string_view v;
    return e.get(v) ? std::string() : std::string(v);
}

// The paths (in the driver's Name[K] form) of the active objects with a text label.
void TextPaths(simdjson::dom::array siblings, const std::string& prefix, std::vector<std::string>& out) {
    std::map<std::string, int> count, seen;
    for (simdjson::dom::element o : siblings) ++count[Str(o["name"])];
    for (simdjson::dom::element o : siblings) {
        const std::string name = Str(o["name"]);
        const int k = seen[name]++;
        if (!bool(o["active"])) continue;
        const std::string path = prefix + name + (count[name] > 1 ? "[" + std::to_string(k) + "]" : "");
        for (std::string_view c : simdjson::dom::array(o["components"]))
            if (c == "Text") out.push_back(path);
        TextPaths(o["children"], path + "/", out);
    }
}

class LanguageTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aq-language-" + std::to_string(getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::vector<std::string> Flags() const { return {"--data-dir", dir_.string(), "--seed", "5"}; }
    bool Russian() const { return GetParam() == 2; }

    // Every label now on screen, for the later check.
    void Look(DrivenGame& g, const std::string& screen) {
        simdjson::dom::parser parser;
        const std::string answer = g.Do("tree");
        simdjson::dom::element root;
        ASSERT_FALSE(parser.parse(answer).get(root)) << answer.substr(0, 200);
        std::vector<std::string> paths;
        for (simdjson::dom::element s : simdjson::dom::array(root["scenes"]))
            TextPaths(s["objects"], "", paths);
        for (const std::string& p : paths) {
            const std::string a = g.Do("text " + p);
            simdjson::dom::parser textParser;
            simdjson::dom::element t;
            ASSERT_FALSE(textParser.parse(a).get(t)) << a;
            shown_.push_back({screen, p, Str(t["text"])});
        }
    }
    void ExpectOneLanguage() {
        int labels = 0;
        for (const Shown& s : shown_) {
            if (s.text.empty()) continue;
            ++labels;
            const std::vector<std::string> foreign = Foreign(s.text, Russian());
            EXPECT_TRUE(foreign.empty()) << s.screen << ": " << s.path << " shows \"" << s.text << "\"";
        }
        EXPECT_GT(labels, 150) << "the walk saw too few screens to mean anything";
    }
    // Clicks and lets a popup's opening animation end.
    static void Open(DrivenGame& g, const std::string& what) {
        g.Do("click " + what);
        g.Do("wait 0.5");
    }
    static void Back(DrivenGame& g) {
        g.Do("key Escape");
        g.Do("wait 0.5");
    }

    fs::path dir_;
    std::vector<Shown> shown_;
};

const std::string kBuy = "/Button - Gradient With Shadow - Blue";

TEST_P(LanguageTest, EveryScreenSpeaksOnlyTheChosenLanguage) {
    {
        DrivenGame g(Flags());
        g.EnterAsGuest();
        Open(g, "ButtonSettings");
        g.Do("set " + std::to_string(GetParam()) + " DropdownLang");
        g.Do("set 1 ToggleNotif"); // toasts on
        Look(g, "settings after the switch");
        g.Do("click ButtonSave");
        g.Do("wait 0.5");
        // What was on screen before the switch follows it.
        Look(g, "game after the switch");
        Open(g, "ButtonShop");
        Look(g, "shop after the switch");
        g.Do("quit");
    }
    DrivenGame g(Flags());
    g.Do("step 2");
    Look(g, "menu");
    g.EnterAsGuest();
    Look(g, "game");
    Open(g, "ButtonSettings");
    Look(g, "settings");
    Open(g, "ButtonClearData");
    Look(g, "reset confirmation");
    Back(g);
    Back(g);

    Open(g, "ButtonShop");
    Look(g, "shop");
    Open(g, "Interface/Shop/ContentFish/BuyButton[0]" + kBuy);
    Look(g, "purchase toast and selection");
    Open(g, "ButtonShop");
    Open(g, "Interface/Shop/ContentFish/BuyButton[0]" + kBuy);
    Look(g, "merge panel");
    Open(g, "ButtonShop");
    Open(g, "Interface/Shop/ContentFish/BuyButton[1]" + kBuy);
    Look(g, "shortfall dialog");
    Back(g);
    Back(g);
    Open(g, "ButtonShop");
    Open(g, "Interface/Shop/ContentGrass/BuyButton[0]" + kBuy);
    Look(g, "plant panel");
    Open(g, "ButtonList");
    Look(g, "aquarium list");
    Back(g);

    Open(g, "ButtonFreeShop");
    Look(g, "free rewards");
    Open(g, "GemsShopDisabled");
    Look(g, "diamond offers");
    Open(g, "FreeShopDisabled");
    g.Do("ads watched");
    Open(g, "FreeMoney1");
    Look(g, "rewarded video");
    g.Do("wait 40");
    Look(g, "reward message");
    Back(g);
    Back(g);

    Open(g, "ButtonMap");
    Look(g, "map");
    Open(g, "Location1");
    Look(g, "location dialog");
    Back(g);
    Back(g);
    Open(g, "ButtonMaxFish");
    Look(g, "capacity dialog");
    g.Do("quit");

    // A new player's first steps, with the shop's tabs that the tutorial adds.
    std::vector<std::string> flags = Flags();
    flags.push_back("--tutorial");
    DrivenGame t(flags);
    t.EnterAsGuest();
    Look(t, "tutorial");
    Open(t, "ButtonShop");
    Look(t, "tutorial shop");
    t.Do("quit");

    ExpectOneLanguage();
}

// The stored "Lang" indexes English, French, Russian, Spanish.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param == 2 ? "Russian" : "English"; });

} // namespace
} // namespace aq::test
