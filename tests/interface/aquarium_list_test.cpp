/*
 * Spawns fish and plants from templates, opens the aquarium list and reads back the tiles, tints
 * and texts it builds. Live objects are gathered into one group tile per template, and a chosen
 * group fills a second row with its members; choosing a member closes the list and selects that
 * object. Replaced tiles linger until a frame has run, so a test that reads a row's children calls
 * Settle first. The sorting test goes round the window and hands its own pairs straight to
 * ListAquaSort.
 */
#include "interface_fixture.h"
#include "platform/random.h"

#include <algorithm>

using namespace aq;
using namespace aq::test;

namespace {

class ListTest : public InterfaceTest {
protected:
    void SetUp() override { Build(); }

    // The values are written after Spawn, so they replace whatever spawning set. Hunger counts
    // down to 0 as the object is fed: 0 of 100 is full, the default 100 of 100 is not fed at all.
    AquaObject* Live(AquaObject* tmpl, int level = 0, int hunger = 100, int hungerStart = 100) {
        AquaObject* a = Spawn(tmpl);
        a->level = level;
        a->hunger = hunger;
        a->hungerStart = hungerStart;
        return a;
    }
    // The texts of one child label of each tile, in the order the row shows them.
    static std::vector<std::string> Row(Transform& container, const char* label) {
        // A tile without the label or without a Text on it is dereferenced as null and ends the
        // run, so pass a label that all tiles of the row carry.
        std::vector<std::string> out;
        for (Transform* t : container.children())
            out.push_back(FindDeep(*t, label)->gameObject().GetComponent<Text>()->text);
        return out;
    }
    std::vector<SceneObject*> Tiles(Transform& container) {
        std::vector<SceneObject*> out;
        for (Transform* t : container.children()) out.push_back(&t->gameObject());
        return out;
    }
    void Settle() { engine.Step(kFrame); } // removes the tiles of the previous build
};

TEST_F(ListTest, GroupsPutFishFirstThenHigherIds) {
    AquaObject* fish5 = FishTemplate("Guppy", 5);
    AquaObject* fish3 = FishTemplate("Tetra", 3);
    AquaObject* fish7 = FishTemplate("Molly", 7);
    AquaObject* plant9 = PlantTemplate("Fern", 9);
    for (AquaObject* t : {fish5, fish3, fish7, plant9}) t->sprite = MakeSprite(t->title());
    // The plant has the highest id and is spawned first, so neither spawn order nor id alone can
    // give the expected row.
    Live(plant9);
    for (int i = 0; i < 3; ++i) Live(fish5);
    Live(fish3);
    Live(fish7);
    im->ListAqua(true);
    Settle();
    EXPECT_TRUE(im->fishListGO->activeSelf());
    EXPECT_FALSE(in->enabled());
    EXPECT_EQ(im->fishIconGroups.size(), 4u);
    // Molly 7, Guppy 5 and Tetra 3 come by falling id, then Fern 9 because it is no fish; the x3
    // is the three Guppies.
    EXPECT_EQ(Row(*im->fishGroupTr, "Text (level)"), (std::vector<std::string>{"x1", "x3", "x1", "x1"}));
    std::vector<std::string> icons;
    for (SceneObject* t : Tiles(*im->fishGroupTr)) {
        Image* icon = FindDeep(t->transform(), "Icon")->gameObject().GetComponent<Image>();
        icons.push_back(icon->sprite ? icon->sprite->name : "");
        // No group has been chosen yet, so all four tiles keep the grey tint.
        EXPECT_EQ(icon->color, (Color{0.7f, 0.7f, 0.7f, 1.f}));
        EXPECT_FALSE(FindDeep(t->transform(), "ProgressBar")->gameObject().activeSelf());
        EXPECT_FALSE(FindDeep(t->transform(), "IconHeart")->gameObject().activeSelf());
        EXPECT_EQ(FindDeep(t->transform(), "Text")->gameObject().GetComponent<Text>()->text, "");
    }
    EXPECT_EQ(icons, (std::vector<std::string>{"Molly", "Guppy", "Tetra", "Fern"}));
}

TEST_F(ListTest, ChoosingAGroupTintsItWhiteAndListsItsMembersByLevelThenFeeding) {
    AquaObject* guppy = FishTemplate("Guppy", 5);
    AquaObject* tetra = FishTemplate("Tetra", 3);
    Live(guppy, 0, 100);
    Live(guppy, 2, 50);
    AquaObject* fed = Live(guppy, 2, 0);
    Live(tetra);
    im->ListAqua(true);
    Settle();
    // These pointers are used again after several presses, so choosing a group must recolour the
    // group tiles in place. The member tiles are rebuilt and have to be fetched anew.
    std::vector<SceneObject*> groups = Tiles(*im->fishGroupTr);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_TRUE(Press("Back", &groups[0]->transform()));
    Settle();
    auto tint = [](SceneObject* t) {
        return FindDeep(t->transform(), "Back")->gameObject().GetComponent<Image>()->color;
    };
    EXPECT_EQ(tint(groups[0]), Color::white);
    EXPECT_EQ(tint(groups[1]), (Color{0.7f, 0.7f, 0.7f, 1.f}));
    // The label is the level plus one: levels 2, 2 and 0 read 3, 3 and 1. Of the two at level 2,
    // the one with hunger 0 comes before the one with 50.
    EXPECT_EQ(Row(*im->fishListTr, "Text (level)"),
              (std::vector<std::string>{"3 level", "3 level", "1 level"}));
    std::vector<SceneObject*> members = Tiles(*im->fishListTr);
    ASSERT_EQ(members.size(), 3u);
    // The bar fills as hunger falls: hunger 0 of 100 gives 1, and 50 of 100 gives 0.5.
    EXPECT_FLOAT_EQ(FindDeep(members[0]->transform(), "Bar")->gameObject().GetComponent<Image>()->fillAmount,
                    1.f);
    EXPECT_FLOAT_EQ(FindDeep(members[1]->transform(), "Bar")->gameObject().GetComponent<Image>()->fillAmount,
                    0.5f);

    // Another group moves the white tint and replaces the members.
    ASSERT_TRUE(Press("Back", &groups[1]->transform()));
    Settle();
    EXPECT_EQ(tint(groups[0]), (Color{0.7f, 0.7f, 0.7f, 1.f}));
    EXPECT_EQ(tint(groups[1]), Color::white);
    EXPECT_EQ(im->fishIconList.size(), 1u);

    // Choosing a member closes the list and selects it.
    ASSERT_TRUE(Press("Back", &groups[0]->transform()));
    Settle();
    members = Tiles(*im->fishListTr);
    ASSERT_TRUE(Press("Back", &members[0]->transform()));
    EXPECT_FALSE(im->fishListGO->activeSelf());
    EXPECT_TRUE(in->enabled());
    EXPECT_EQ(im->selectNow.get(), fed);
    EXPECT_TRUE(im->selectWindow->activeSelf());
}

TEST_F(ListTest, OpeningTheListClosesTheSelectionPanel) {
    AquaObject* f = Live(FishTemplate("Guppy", 5));
    in->SetSelect(f, true);
    ASSERT_TRUE(im->selectWindow->activeSelf());
    ASSERT_TRUE(Press("ButtonList"));
    EXPECT_FALSE(im->selectNow);
    EXPECT_FALSE(im->selectWindow->activeSelf());
    EXPECT_TRUE(im->fishListGO->activeSelf());
    ASSERT_TRUE(Press("ButtonListClose"));
    EXPECT_FALSE(im->fishListGO->activeSelf());
    // Closing drops the group entries at once; no frame runs between the press and this check.
    EXPECT_TRUE(im->fishIconGroups.empty());
    EXPECT_TRUE(in->enabled());
}

TEST_F(ListTest, FiltersHideFishOrOtherObjects) {
    Live(FishTemplate("Guppy", 5));
    Live(PlantTemplate("Fern", 9));
    Live(PlantTemplate("Moss", 8));
    im->ListAqua(true);
    ASSERT_TRUE(Press("ToggleFish")); // switches fish off
    Settle();
    EXPECT_FALSE(im->listAqFish);
    EXPECT_EQ(im->fishIconGroups.size(), 2u);
    // Both filters change before the frame runs, and the list must stay open throughout. With fish
    // on and objects off, the Guppy group alone remains of the three.
    im->ListAqFiltrFish(true);
    im->ListAqFiltrObject(false);
    Settle();
    EXPECT_EQ(im->fishIconGroups.size(), 1u);
    EXPECT_TRUE(im->fishListGO->activeSelf());
}

TEST_F(ListTest, AListWithNothingToShowSaysWhy) {
    struct Case {
        bool fish, objects; // the filters
        const char* line;   // "" when the line is hidden
    } cases[] = {
        {true, true, ""},
        {true, false, "No fish yet — buy one in the shop"},
        {false, true, ""},
        {false, false, "Tick Fish or Plants & decor to see them"},
    };
    Live(PlantTemplate("Fern", 9)); // a plant, no fish
    for (const Case& c : cases) {
        // The trace prints the two filters as digits, so 10 means fish shown and other objects
        // hidden.
        SCOPED_TRACE(std::to_string(c.fish) + std::to_string(c.objects));
        im->listAqFish = c.fish;
        im->listAqObject = c.objects;
        im->ListAqua(true);
        Settle();
        Transform* line = FindDeep(im->fishListGO->transform(), "Text (Empty)");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->gameObject().activeSelf(), *c.line != '\0');
        if (*c.line) {
            EXPECT_EQ(line->gameObject().GetComponent<Text>()->text, c.line);
        }
    }
    Localization::SetLanguage(Language::Russian);
    im->listAqFish = true;
    im->listAqObject = false;
    im->ListAqua(true);
    EXPECT_EQ(TextOf("Text (Empty)"), "Рыбок пока нет — купите рыбку в магазине");
    // The language is set by a static call and not on an object of this test, so it is put back
    // for the tests that follow. The check above does not abort on failure, so this line is still
    // reached.
    Localization::SetLanguage(Language::English);
}

TEST_F(ListTest, ScrollButtonsMoveTheRowsWithinTheViewLimits) {
    im->ListAqua(true);
    ASSERT_TRUE(Press("ButtonGroupsRight"));
    EXPECT_FLOAT_EQ(im->scroll->horizontalNormalizedPosition(), 0.2f);
    // The request goes far past the end of the row, and the position must stop at 1.
    im->ListListScroll(5.f);
    EXPECT_FLOAT_EQ(im->scrollList->horizontalNormalizedPosition(), 1.f);
}

// ---- the order itself ----------------------------------------------------------------------------

TEST_F(ListTest, IncompletePairsSortLastAndNeedlessObjectsSortSafely) {
    AquaObject* guppy = FishTemplate("Guppy", 5);
    AquaObject* fern = PlantTemplate("Fern", 9);
    std::vector<InterfaceManager::ListPair> pairs;
    std::vector<AquaObject*> objects;
    SceneObject* holder = SceneObject::Create("Tiles");
    Random::InitState(3);
    for (int i = 0; i < 60; ++i) {
        // Needless objects (no need from empty) mixed with fed and hungry ones.
        const int start = i % 3 == 0 ? 0 : 100;
        // Hunger may be drawn below zero, and every third object has a starting hunger of 0.
        // Dividing 0 by 0 would give NaN, which compares false with everything and leaves a sort
        // without a consistent order.
        AquaObject* a = Live(i % 4 == 0 ? fern : guppy, i % 2, Random::Range(-5, 101), start);
        objects.push_back(a);
        Transform* tile = &SceneObject::Create("t", &holder->transform())->transform();
        pairs.emplace_back(i % 10 == 0 ? nullptr : tile, a);
    }
    pairs.emplace_back(&holder->transform(), nullptr);
    InterfaceManager::ListAquaSort(pairs);

    // Of the 61 pairs, i = 0, 10, 20, 30, 40 and 50 lack a tile and the last one lacks an object,
    // which leaves 54 complete pairs at the front.
    const size_t complete = pairs.size() - 7; // six without tile, one without object
    for (size_t i = complete; i < pairs.size(); ++i) EXPECT_FALSE(pairs[i].first && pairs[i].second) << i;
    // Neighbours are compared key by key: fish first, then higher id, then higher level, then
    // lower hunger ratio. A later key counts only when the earlier ones are equal, hence the
    // continues; plants have no order beyond their level.
    for (size_t i = 1; i < complete; ++i) {
        AquaObject* x = pairs[i - 1].second.get();
        AquaObject* y = pairs[i].second.get();
        ASSERT_TRUE(pairs[i].first && y) << i;
        EXPECT_GE(x->isFish(), y->isFish()) << i;
        if (x->isFish() != y->isFish()) continue;
        EXPECT_GE(x->id, y->id) << i;
        if (x->id != y->id) continue;
        EXPECT_GE(x->level, y->level) << i;
        if (x->level != y->level || !x->isFish()) continue;
        auto ratio = [](AquaObject* a) {
            return a->hungerStart == 0 ? 0.f
                                       : static_cast<float>(a->hunger) / static_cast<float>(a->hungerStart);
        };
        EXPECT_LE(ratio(x), ratio(y)) << i;
    }
}

TEST_F(ListTest, PlantsOfTheSameLevelAreBothListed) {
    // The two ferns tie on every sort key, and a tie must not make one of them drop out of the
    // list.
    AquaObject* fern = PlantTemplate("Fern", 9);
    Live(fern, 1);
    Live(fern, 1);
    im->ListAqua(true);
    im->ListAquaOpen(9);
    EXPECT_EQ(im->fishIconList.size(), 2u);
}

} // namespace
