// The shipped catalogue in the shipped location, read as a player reads it: the bar's income is
// what arrives, every improvement pays what its preview promised, and no number prints with a
// float's rounding tail.
#include "../support/game_fixture.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "economy/fish_behaviour.h"
#include "interface/buy_fish.h"
#include "platform/ui.h"

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace aq;
using namespace aq::test;

namespace {

// Built from the source directory, so the test reads the project's own catalogue whatever the
// working directory is.
const std::filesystem::path kShipped = std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json";

// A decimal with a run of nines or zeros after the point, as 4.599999 or 3.0000001 print.
bool HasFloatTail(const std::string& s) {
    // Four equal digits in a row are needed: 4.599999 matches at its nines, while 0.125 and 2.999
    // pass as ordinary numbers.
    static const std::regex tail(R"(\d\.\d*(9999|0000)\d*)");
    return std::regex_search(s, tail);
}

// The whole label must have the form, so "+12/s" gives 12 and "+-3/s" gives -3. A null label or
// another form records a failure and returns -1, which lets the caller run on without a crash.
int PerSecond(const Text* label) {
    EXPECT_NE(label, nullptr);
    if (!label) return -1;
    std::smatch m;
    static const std::regex form(R"(\+(-?\d+)/s)");
    EXPECT_TRUE(std::regex_match(label->text, m, form)) << label->text;
    return m.empty() ? -1 : std::stoi(m[1]);
}

class ShippedCatalogue : public GameTest {
protected:
    ShippedCatalogue() : GameTest(515, "Location") {}

    // Call this first in a test: the pointers below are null until it has run. The location's
    // first frame is stepped before the managers are fetched.
    void Open(int locN) {
        CatalogueResult r = LoadCatalogue(kShipped);
        ASSERT_TRUE(r.ok) << r.error;
        catalogue = r.catalogue;
        loc = BuildDemoLocation(engine, *scene, catalogue, locN);
        engine.Step(kFrame);
        gm = loc.gameManager.get();
        ASSERT_NE(gm, nullptr);
        im = gm->GetComponent<InterfaceManager>();
        in = gm->GetComponent<InputManager>();
        // Place expects every creation to succeed, so the fish limit is raised to its ceiling.
        gm->maxFish = gm->maxMaxFish;
    }

    // Returns null, with a failure recorded, when the template is unknown or the game refuses the
    // object. Level 0 is left as created, without a call to SetData.
    AquaObject* Place(int id, int level = 0) {
        AquaObject* t = loc.Template(id);
        EXPECT_NE(t, nullptr) << "no template " << id;
        if (!t) return nullptr;
        AquaObject* a = gm->CreateAquaObject(t);
        EXPECT_NE(a, nullptr) << t->title();
        if (a && level > 0) a->SetData(level, 0);
        return a;
    }

    // A missing label comes back as a marker text and not as an empty string, so the failed check
    // that follows names what was not found.
    std::string TextIn(SceneObject& block, std::string_view name) const {
        Transform* t = FindDeep(block.transform(), name);
        Text* text = t ? t->gameObject().GetComponent<Text>() : nullptr;
        return text ? text->text : "<missing " + std::string(name) + ">";
    }

    // The preview block the panel shows for the selection's next level.
    SceneObject* PreviewBlock(AquaObject& a) const {
        Animator* block = a.isFish() ? im->upgSelect.get() : im->upgGrassSelect.get();
        return block ? &block->gameObject() : nullptr;
    }

    Catalogue catalogue;
    DemoLocation loc;
    GameManager* gm = nullptr;
    InterfaceManager* im = nullptr;
    InputManager* in = nullptr;
};

// Leaving the four other-income values at zero means the other location is not touched and no
// reload is made.
struct ObjectSet {
    const char* what;
    int locN;
    std::vector<std::pair<int, int>> objects; // template id, level
    int otherMoney = 0, otherFood = 0;        // income of another location of the same kind
    float otherMoneyKof = 0.f, otherFoodKof = 0.f;
};

// GoogleTest finds this by argument-dependent lookup and prints the description of a set where it
// would otherwise dump its bytes.
void PrintTo(const ObjectSet& s, std::ostream* os) {
    *os << s.what;
}

class BarIncome : public ShippedCatalogue, public ::testing::WithParamInterface<ObjectSet> {};

TEST_P(BarIncome, IsWhatArrivesEachSecond) {
    const ObjectSet& set = GetParam();
    Open(set.locN);
    for (auto [id, level] : set.objects) Place(id, level);
    if (set.otherMoney || set.otherFood || set.otherMoneyKof != 0.f || set.otherFoodKof != 0.f) {
        // The other location's income counts only once Reload has gathered it, so the values are
        // written first.
        LocationData& other = *gm->dataLocations[1];
        other.addMoney = set.otherMoney;
        other.addFood = set.otherFood;
        other.addMoneyKof = set.otherMoneyKof;
        other.addFoodKof = set.otherFoodKof;
        gm->Reload();
    }
    im->TextUpdate();
    const int money = PerSecond(im->addMoneyTmp.get());
    const int food = PerSecond(im->addFoodTmp.get());
    // From the frame of a tick, over whole seconds.
    while (engine.time() + 1e-3 < gm->waitResUpdate) engine.Step(kFrame);
    // Counting starts right after a tick, since a start between ticks could let one payment more
    // or fewer into the window. With a bar of +5/s, exactly 60 must arrive in the 12 seconds; no
    // tolerance is given.
    const int money0 = GameManager::money, food0 = GameManager::food;
    const int seconds = 12;
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) engine.Step(kFrame);
    EXPECT_EQ(GameManager::money - money0, money * seconds) << im->addMoneyTmp->text;
    EXPECT_EQ(GameManager::food - food0, food * seconds) << im->addFoodTmp->text;
}

// Ids: 1 Guppy, 2 Neon tetra, 7 Angelfish, 8 Discus, 101 Hornwort, 102 Java fern, 107 Water lily,
// 103 Driftwood; at sea 4 Clownfish, 5 Blue tang, 10 Lionfish, 104 Kelp, 105 Sea anemone, 106 Brain coral.
INSTANTIATE_TEST_SUITE_P(
    ObjectSets, BarIncome,
    ::testing::Values(
        ObjectSet{"nothing", 0, {}},
        ObjectSet{"starter fish and the food plant", 0, {{1, 0}, {1, 0}, {101, 0}}},
        ObjectSet{"river tiers with driftwood",
                  0,
                  {{2, 0}, {7, 1}, {102, 0}, {107, 2}, {103, 0}, {103, 0}, {103, 0}}},
        ObjectSet{
            "merged fish, seven driftwoods and another river's income",
            0,
            {{8, 3}, {1, 4}, {102, 1}, {103, 0}, {103, 0}, {103, 0}, {103, 0}, {103, 0}, {103, 0}, {103, 0}},
            37,
            5,
            0.06f,
            0.03f},
        ObjectSet{"the sea", 2, {{4, 0}, {5, 2}, {10, 0}, {104, 1}, {105, 0}, {106, 0}, {106, 0}, {103, 0}}}),
    [](const ::testing::TestParamInfo<ObjectSet>& i) { return "set" + std::to_string(i.index); });

// One improvement as the panel shows it: the yields before, the preview's text, the yields after.
struct Improvement {
    std::string title;
    // Counted from 0 and taken before the improvement; messages print it plus one.
    int level = 0;
    int moneyBefore = 0, foodBefore = 0;
    std::string preview;
    int moneyAfter = 0, foodAfter = 0;
    std::vector<std::string> texts; // every text the panel and the shop showed meanwhile
};

class Improvements : public ShippedCatalogue, public ::testing::WithParamInterface<int> {
protected:
    // Every item the location sells, through `levels` improvements: fed full, selected, improved
    // with the panel's button (a fish merges with a fed partner of its level).
    std::vector<Improvement> Walk(int levels) {
        // Placed objects are not removed between items, so later items are improved in a tank that
        // already holds the earlier ones.
        std::vector<Improvement> out;
        for (const auto& ref : loc.templates) {
            AquaObject* tmpl = ref.get();
            if (!tmpl || tmpl->soon || !tmpl->upgradeble || !Sold(*tmpl)) continue;
            AquaObject* a = Place(tmpl->id);
            if (!a) continue;
            for (int level = 0; level < levels; ++level) {
                // Refilled before each improvement so that cost cannot stop the walk. A billion
                // still leaves room for income below the 32-bit limit of about 2.147 billion.
                GameManager::money = GameManager::food = 1000000000;
                // The partner is made at the fish's present level, which rises with each pass, and
                // is in place and fed before the selection fills the panel.
                if (a->isFish())
                    if (AquaObject* partner = Place(tmpl->id, a->level))
                        GameManager::Nourish(partner->hunger, partner);
                GameManager::Nourish(a->hunger, a);
                in->SetSelect(a, true);
                Improvement step;
                step.title = tmpl->title();
                step.level = a->level;
                step.moneyBefore = a->addMoney;
                step.foodBefore = a->addFood;
                SceneObject* preview = PreviewBlock(*a);
                // A hidden preview is recorded as a marker, which cannot match the yield pattern,
                // so the yield test reports it.
                step.preview =
                    preview && preview->activeInHierarchy() ? TextIn(*preview, "Text") : "<hidden>";
                Transform& selected = im->selectMotor->gameObject().transform();
                for (const char* name : {"Text (Income)", "Text (ProcL)", "Text (ProcR)"})
                    step.texts.push_back(TextIn(selected.gameObject(), name));
                step.texts.push_back(step.preview);
                for (const Ref<BuyFish>& b : im->buys)
                    if (BuyFish* item = b.get()) {
                        step.texts.push_back(item->priceTmp->text);
                        step.texts.push_back(item->incominTmp->text);
                    }
                for (Text* bar : {im->addMoneyKofTmp.get(), im->addFoodKofTmp.get()})
                    step.texts.push_back(bar->text);
                // It takes no argument and works on the selection, so SetSelect must come first.
                // All texts are gathered before this call, while they still describe the old
                // level.
                im->UpgradeFish();
                engine.Step(kFrame); // the merged partner goes
                step.moneyAfter = a->addMoney;
                step.foodAfter = a->addFood;
                // A refused improvement is recorded before the loop ends, so an item that stops
                // early fails the yield checks and does not quietly drop out.
                const bool improved = a->level == step.level + 1;
                out.push_back(std::move(step));
                if (!improved) break;
            }
        }
        return out;
    }

    bool Sold(const AquaObject& t) const {
        return std::find(t.tipeLocations.begin(), t.tipeLocations.end(), gm->tipeNow) !=
               t.tipeLocations.end();
    }
};

TEST_P(Improvements, EachRaisesTheYieldItsPreviewShowsAndPaysIt) {
    Open(GetParam());
    const std::vector<Improvement> steps = Walk(10);
    ASSERT_FALSE(steps.empty());
    for (const Improvement& s : steps) {
        SCOPED_TRACE(s.title + " from level " + std::to_string(s.level + 1));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(s.preview, m, std::regex(R"(\+(\d+)/s)")))
            << "the preview should show the next level's yield: " << s.preview;
        // The preview gives a single number, so money and food are added up: +12/s is met by 12
        // money and 0 food.
        EXPECT_EQ(s.moneyAfter + s.foodAfter, std::stoi(m[1])) << "pays what the preview showed";
        EXPECT_GT(s.moneyAfter + s.foodAfter, s.moneyBefore + s.foodBefore);
        // The sum alone could hide a standstill: money 3 to 3 with food 2 to 4 still rises from 5
        // to 7. So each yield that was above zero must rise by itself; one that was zero may stay
        // there.
        if (s.moneyBefore > 0) {
            EXPECT_GT(s.moneyAfter, s.moneyBefore) << "the money yield stands still";
        }
        if (s.foodBefore > 0) {
            EXPECT_GT(s.foodAfter, s.foodBefore) << "the food yield stands still";
        }
    }
}

TEST_P(Improvements, NoNumberInTheShopOrPanelPrintsAFloatTail) {
    Open(GetParam());
    // Bonus decorations, for the bar's multipliers and their own panel.
    AquaObject* decor = nullptr;
    for (int i = 0; i < 7; ++i) decor = Place(GetParam() == 0 ? 103 : 106);
    ASSERT_NE(decor, nullptr);
    in->SetSelect(decor, true);
    // Read before Walk, which moves the selection to other objects.
    const std::string decorIncome = TextIn(im->selectMotor->gameObject(), "Text (Income)");
    // Without this check a missing label would pass the next one, as its marker text holds no
    // decimal at all.
    EXPECT_NE(decorIncome.find('%'), std::string::npos) << decorIncome;
    EXPECT_FALSE(HasFloatTail(decorIncome)) << decorIncome;
    // Texts recur from step to step; each distinct one is checked once and reported with the first
    // step that showed it.
    std::set<std::string> seen;
    for (const Improvement& s : Walk(6))
        for (const std::string& text : s.texts)
            if (seen.insert(text).second) {
                EXPECT_FALSE(HasFloatTail(text))
                    << "with " << s.title << " at level " << s.level + 1 << ": " << text;
            }
}

// The parameter is the location number given to Open. Both this naming and the choice of
// decoration above treat 0 as the river and anything else as the sea, so a further location needs
// a change in both places.
INSTANTIATE_TEST_SUITE_P(Locations, Improvements, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Sea" : "River"; });

} // namespace
