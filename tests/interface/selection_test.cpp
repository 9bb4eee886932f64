/*
 * Exercises the selection panel: what it shows for a chosen fish or plant, and what feeding,
 * merging, improving, rotating and closing do to the objects behind it. A test spawns live objects
 * from a template, hands one to SetSelect through Select, then reads the panel's blocks by child
 * name under a chosen root. The panel looks for a merge partner itself, so candidates have to
 * exist before Select is called. Values written to an object after that reach the texts with the
 * next TextUpdate or a button press that refreshes the panel.
 */
#include "interface_fixture.h"
#include "platform/render.h"

using namespace aq;
using namespace aq::test;

namespace {

class SelectionTest : public InterfaceTest {
protected:
    void SetUp() override {
        Settings::SetInt("Notif", 1);
        Build();
        // LiveFish spawns from this template unless told otherwise. Tests that need another income
        // change the template first and spawn afterwards.
        guppy = FishTemplate("Guppy", 1);
        guppy->addMoney = 4;
    }
    // A live fish with its need from empty and what it still needs.
    AquaObject* LiveFish(int hungerStart, int hunger, int level = 0, AquaObject* tmpl = nullptr) {
        AquaObject* f = Spawn(tmpl ? tmpl : guppy);
        f->hungerStart = hungerStart;
        f->hunger = hunger;
        f->level = level;
        return f;
    }
    void Select(AquaObject* a) { in->SetSelect(a, a->isFish()); }
    // Names such as "Text (level)" occur under more than one block, so a lookup has to start from
    // the right root.
    Transform* Selected() const { return &im->selectMotor->transform(); }
    Transform* Partner() const { return &im->select2->transform(); }
    Transform* Merged() const { return &im->upgSelect->transform(); }

    AquaObject* guppy = nullptr;
};

struct FeedCase {
    // The fed part is hungerStart minus hunger: 100 and 30 give "70" of "100" and a bar of 0.7.
    // The portion follows the full need and not what is left: a need of 100 gives 5 with 30 or 0
    // left, while a need of 19 gives 0.
    int hungerStart, hunger;
    float fill;
    const char *left, *right, *portion;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// FeedCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const FeedCase& c, std::ostream* os) {
    *os << c.hungerStart << " need, " << c.hunger << " left";
}

class FeedTable : public SelectionTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedTable, TheSelectedBlockShowsHowWellFedTheFishIsAndThePortion) {
    const FeedCase& c = GetParam();
    AquaObject* f = LiveFish(c.hungerStart, c.hunger);
    Select(f);
    EXPECT_TRUE(im->selectWindow->activeSelf());
    Transform* bar = Find("Progress Bar", Selected());
    EXPECT_FLOAT_EQ(Get<Image>("Loading Bar", bar)->fillAmount, c.fill);
    EXPECT_EQ(TextOf("Text (ProcL)", bar), c.left);
    EXPECT_EQ(TextOf("Text (ProcR)", bar), c.right);
    EXPECT_EQ(TextOf("Text (Inc)", &im->eatButt->transform()), c.portion);
    EXPECT_TRUE(Shown("Food", &im->eatButt->transform()));
    EXPECT_FALSE(Shown("Money", &im->eatButt->transform()));
    EXPECT_TRUE(Shown("IconGrass", bar));
    EXPECT_FALSE(Shown("IconMoney", bar));
}

// Test names may hold only letters, digits and underscores and must differ, so the index is used
// for them.
INSTANTIATE_TEST_SUITE_P(Selection, FeedTable,
                         ::testing::Values(FeedCase{100, 30, 0.7f, "70", "100", "5"},
                                           FeedCase{19, 19, 0.f, "0", "19", "0"},
                                           FeedCase{100, 0, 1.f, "100", "100", "5"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SelectionTest, FeedingThroughTheFeedButtonRefreshesThePanel) {
    AquaObject* f = LiveFish(100, 30);
    Select(f);
    // The portion of 5 takes hunger from 30 to 25, so the fed figure goes from 70 to 75.
    // TextUpdate is not called here; the press itself has to refresh the texts.
    ASSERT_TRUE(Press("EatButt"));
    EXPECT_EQ(f->hunger, 25);
    EXPECT_EQ(TextOf("Text (ProcL)", Selected()), "75");
    EXPECT_EQ(TextOf("Text (Food)"), "995");
}

TEST_F(SelectionTest, TheSelectedBlockNamesTheObjectWithItsLevelAndIncome) {
    AquaObject* f = LiveFish(100, 30, 2);
    f->addFood = 2;
    f->addMoney = 3;
    Select(f);
    EXPECT_EQ(TextOf("Text (Name)", Selected()), "Guppy");
    // Levels are stored from zero and shown from one, so a stored 2 reads "3 level".
    EXPECT_EQ(TextOf("Text (Lvl)", Selected()), "3 level");
    EXPECT_EQ(TextOf("Text (Income)", Selected()), "Food +2/s  $+3/s");
    // A money bonus replaces the plain line, the food part included. The field changes after the
    // selection, hence the refresh by hand.
    f->addMoneyPrem = 0.25f;
    im->TextUpdate();
    EXPECT_EQ(TextOf("Text (Income)", Selected()), "$+25%");
}

TEST_F(SelectionTest, TwoFedFishOfOneKindMergeIntoOneFishOfTheNextLevel) {
    AquaObject* a = LiveFish(100, 0);
    AquaObject* b = LiveFish(100, 0);
    Select(a);
    EXPECT_EQ(im->selectNow2.get(), b);
    EXPECT_TRUE(im->upgradeWindows->activeSelf());
    EXPECT_FALSE(im->upgradeGrassWindows->activeSelf());
    // "Sin" has two senses here. On the selected and partner blocks it marks a hungry fish, on the
    // merged block it means the merge can go ahead. With a hungry partner both values turn round.
    EXPECT_TRUE(im->upgSelect->GetBool("Sin"));
    EXPECT_FALSE(im->select2->GetBool("Sin"));
    EXPECT_EQ(TextOf("Text (level)", Partner()), "1 level");
    EXPECT_EQ(TextOf("Text (level)", Merged()), "2 level");
    EXPECT_EQ(TextOf("Text", Merged()), "+10/s"); // 4 x 1.25 x 2

    // The language changes after the panel was filled, so the Russian texts below can only come
    // from what the merge itself writes.
    Localization::SetLanguage(Language::Russian);
    ASSERT_TRUE(Press("ButtonUpgrade"));
    engine.Step(kFrame);
    ASSERT_EQ(gm->aquas.size(), 1u);
    // The selected fish survives and moves up a level; the partner is the one used up.
    EXPECT_EQ(gm->aquas[0].get(), a);
    EXPECT_EQ(a->level, 1);
    // The merge shows: sparkles round the merged fish.
    const auto bursts = engine.FindObjectsOfType<SparkleBurst>();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->transform().position(), a->transform().position());
    EXPECT_EQ(gm->nowFish, 1);
    ASSERT_FALSE(im->notification->launched.empty());
    const std::string& mess = im->notification->launched.back().message;
    EXPECT_EQ(im->notification->launched.back().title, "Улучшение");
    EXPECT_EQ(mess, "Получена улучшенная версия Гуппи (Уровень 2)");
    // The panel shows the upgraded fish, now without partner and hungry again.
    EXPECT_EQ(im->selectNow.get(), a);
    EXPECT_EQ(TextOf("Text (Lvl)", Selected()), "2 уровень");
    EXPECT_FALSE(im->upgradeWindows->activeSelf());
    EXPECT_TRUE(im->selectMotor->GetBool("Sin"));
}

TEST_F(SelectionTest, AHungryPartnerBlocksTheMerge) {
    AquaObject* a = LiveFish(100, 0);
    AquaObject* b = LiveFish(100, 40);
    Select(a);
    ASSERT_EQ(im->selectNow2.get(), b);
    EXPECT_TRUE(im->select2->GetBool("Sin"));
    EXPECT_FALSE(im->upgSelect->GetBool("Sin"));
    // The partner's bar uses the same sum as the selected block: (100 - 40) / 100 = 0.6.
    EXPECT_FLOAT_EQ(Get<Image>("Bar", Partner())->fillAmount, 0.6f);
    // The result of the press is left unchecked on purpose, since only the outcome counts. The
    // direct call then shows that UpgradeFish refuses by itself, whatever state the button is in.
    Press("ButtonUpgrade");
    im->UpgradeFish();
    engine.Step(kFrame);
    EXPECT_EQ(gm->aquas.size(), 2u);
    EXPECT_EQ(a->level, 0);
    // A hungry selection blocks it the same way.
    Select(b);
    im->UpgradeFish();
    engine.Step(kFrame);
    EXPECT_EQ(gm->aquas.size(), 2u);
    EXPECT_TRUE(engine.FindObjectsOfType<SparkleBurst>().empty()) << "no merge, no sparkles";
}

TEST_F(SelectionTest, TheMergedPreviewShowsTheDoubledBonus) {
    guppy->addMoney = 0;
    guppy->addMoneyPrem = 0.1f;
    guppy->kofUpg = 1.5f;
    AquaObject* a = LiveFish(100, 0);
    LiveFish(100, 0);
    Select(a);
    // 0.1 x 1.5 x 2 = 0.3, shown as +30%. The partner block keeps the bonus of a single fish,
    // +10%.
    EXPECT_EQ(TextOf("Text", Merged()), "+30%");
    EXPECT_EQ(TextOf("Text", Partner()), "+10%");
}

// Each yield becomes 600000000 x 1.5 x 2 = 1.8e9, which an int holds, but money and food together
// make 3.6e9. The sum has to stop at 2147483647 instead of wrapping to a negative number. The need
// is near the top too: 2000000000 x 1.2 is 2.4e9.
TEST_F(SelectionTest, AMergedPreviewPastTheRangeShowsTheMaximum) {
    guppy->addMoney = 600000000; // each doubled yield fits, their sum does not
    guppy->addFood = 600000000;
    guppy->kofUpg = 1.5f;
    AquaObject* a = LiveFish(2000000000, 0);
    a->kofHunger = 1.2f;
    LiveFish(100, 0);
    Select(a);
    EXPECT_EQ(TextOf("Text", Merged()), "+2147483647/s");
}

TEST_F(SelectionTest, OnlyAFishOfTheSameTitleAndLevelIsAPartner) {
    AquaObject* a = LiveFish(100, 0, 0);
    // This fish differs from the selected one in level, the next one in title, so each condition
    // is tried apart from the other.
    LiveFish(100, 0, 1);
    LiveFish(100, 0, 0, FishTemplate("Tetra", 2));
    Select(a);
    EXPECT_FALSE(im->selectNow2);
    EXPECT_FALSE(im->upgradeWindows->activeSelf());
    EXPECT_FALSE(im->upgradeGrassWindows->activeSelf());
}

TEST_F(SelectionTest, PlantsShowTheImprovementAreaOnlyWhenUpgradeable) {
    AquaObject* fern = Spawn(PlantTemplate("Fern", 3));
    fern->addMoney = 10;
    fern->kofUpg = 1.5f;
    fern->hunger = 0;
    Select(fern);
    EXPECT_FALSE(im->upgradeWindows->activeSelf());
    EXPECT_TRUE(im->upgradeGrassWindows->activeSelf());
    EXPECT_TRUE(im->upgGrassSelect->GetBool("Sin"));
    Transform* improved = &im->upgGrassSelect->transform();
    // A plant improves alone, without using up a second one, so its yield only grows by the
    // factor: 10 x 1.5 = 15.
    EXPECT_EQ(TextOf("Text", improved), "+15/s"); // factor 1, not 2
    // Feeding a plant is marked with the money icon; FeedTable expects the food icon for fish.
    EXPECT_TRUE(Shown("Money", &im->eatButt->transform()));
    EXPECT_FALSE(Shown("Food", &im->eatButt->transform()));

    ASSERT_TRUE(Press("ButtonImprove"));
    EXPECT_EQ(fern->level, 1);
    EXPECT_EQ(fern->addMoney, 15);

    AquaObject* rock = Spawn(PlantTemplate("Rock", 4));
    // The fern's improvement area was open just before, so selecting the rock must also close what
    // an earlier selection left behind.
    rock->upgradeble = false;
    Select(rock);
    EXPECT_FALSE(im->upgradeWindows->activeSelf());
    EXPECT_FALSE(im->upgradeGrassWindows->activeSelf());
}

TEST_F(SelectionTest, RotateButtonsTurnMovableObjectsAndCloseHidesThePanel) {
    AquaObject* fern = Spawn(PlantTemplate("Fern", 3));
    Select(fern);
    EXPECT_TRUE(Shown("ButtonRotRight"));
    ASSERT_TRUE(Press("ButtonRotRight"));
    ASSERT_TRUE(Press("ButtonRotRight"));
    // Two presses make 90 degrees, so one press turns by 45.
    EXPECT_NEAR(fern->transform().eulerAngles().y, 90.f, 1e-3f);

    AquaObject* stone = Spawn(PlantTemplate("Stone", 4));
    stone->isKinemtic = true;
    Select(stone);
    EXPECT_FALSE(Shown("ButtonRotRight"));
    EXPECT_FALSE(Shown("ButtonRotLeft"));

    ASSERT_TRUE(Press("ButtonClose"));
    EXPECT_FALSE(im->selectNow);
    EXPECT_FALSE(im->selectWindow->activeSelf());
    EXPECT_FALSE(im->selectButtWindow->activeSelf());
    EXPECT_FALSE(im->eatButt->activeSelf());
    im->ClickRot(45.f); // nothing selected: nothing happens
    EXPECT_NEAR(fern->transform().eulerAngles().y, 90.f, 1e-3f);
}

TEST_F(SelectionTest, TheMergeAndImprovementAreasCloseWithTheSelection) {
    AquaObject* fish = LiveFish(100, 0);
    LiveFish(100, 0);
    AquaObject* fern = Spawn(PlantTemplate("Fern", 3));
    fern->hunger = 0;
    struct Case {
        AquaObject* selected;
        SceneObject* area;
        const char* closer;
    } cases[] = {
        {fish, im->upgradeWindows.get(), "ButtonClose"},
        {fish, im->upgradeWindows.get(), "ButtonShop"},
        {fern, im->upgradeGrassWindows.get(), "ButtonClose"},
        {fern, im->upgradeGrassWindows.get(), "ButtonShop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected->title()) + " closed by " + c.closer);
        Select(c.selected);
        ASSERT_TRUE(c.area->activeSelf());
        ASSERT_TRUE(Press(c.closer));
        EXPECT_FALSE(im->upgradeWindows->activeSelf());
        EXPECT_FALSE(im->upgradeGrassWindows->activeSelf());
        // The cases share one scene, so windows are closed before the next selection.
        im->CloseAllWin(true);
    }
}

TEST_F(SelectionTest, ThePartnerButtonSelectsThePartner) {
    AquaObject* a = LiveFish(100, 0);
    // A partner that still needs 10 is a partner all the same; hunger blocks the merge, not the
    // pairing.
    AquaObject* b = LiveFish(100, 10);
    Select(a);
    ASSERT_TRUE(Press("ButtonSelect2"));
    EXPECT_EQ(im->selectNow.get(), b);
    EXPECT_EQ(im->selectNow2.get(), a);
}

TEST_F(SelectionTest, ADestroyedPartnerHidesTheMergeAreaAtTheNextRefresh) {
    AquaObject* a = LiveFish(100, 0);
    AquaObject* b = LiveFish(100, 0);
    Select(a);
    Destroy(&b->gameObject());
    engine.Step(kFrame);
    // The partner vanished without the panel being told. The refresh has to notice it, and
    // UpgradeFish must then leave the level alone.
    im->TextUpdate();
    EXPECT_FALSE(im->upgradeWindows->activeSelf());
    im->UpgradeFish();
    EXPECT_EQ(a->level, 0);
}

} // namespace
