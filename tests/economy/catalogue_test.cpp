/*
 * Checks that catalogue JSON becomes locations and items, and that bad data is reported without
 * losing the rest. ParseCatalogue works on text and LoadCatalogue on a path; both return a result
 * with an ok flag, an error for a document that cannot be used and a list of problems for single
 * entries. The last test feeds the shipped catalogue through BuildDemoLocation and creates its
 * items by way of the game manager. That test ties the order of the items to the order of the
 * templates.
 */
#include "economy_fixture.h"

#include "content/catalogue.h"
#include "content/demo_location.h"

#include <algorithm>
#include <filesystem>

using namespace aq;
using namespace aq::test;

namespace {

// Built from the source directory, so the tests do not depend on the working directory.
const std::filesystem::path kShipped = std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json";

// Compares whole messages, so rewording a problem in the parser breaks these tests.
bool HasProblem(const CatalogueResult& r, const std::string& text) {
    return std::any_of(r.problems.begin(), r.problems.end(), [&](const std::string& p) { return p == text; });
}

TEST(Catalogue, AnUnknownLocationKindIsReportedAndTheEntryKept) {
    // Twelve plain entries with ids 0 to 11 push the odd one to position 12, where position and id
    // agree. Each filler ends in a comma, which joins it to the entry that follows.
    std::string items;
    for (int i = 0; i < 12; ++i) items += R"({"id": )" + std::to_string(i) + R"(, "title": "t"},)";
    const std::string json = R"({"locations": [0, 1], "items": [)" + items +
                             R"({"id": 12, "title": "Odd", "tipeLocations": [1, 7]}]})";
    Log::Clear();
    CatalogueResult r = ParseCatalogue(json);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(HasProblem(r, "catalogue entry 12: unknown location kind 7; expected 0 (River) or 1 (Sea)"));
    EXPECT_TRUE(Log::Contains("catalogue entry 12: unknown location kind 7", LogLevel::Error));
    const CatalogueItem* odd = r.catalogue.Find(12);
    ASSERT_NE(odd, nullptr);
    // Only the unknown kind is dropped; the valid 1 beside it survives as Sea.
    EXPECT_EQ(odd->tipeLocations, std::vector<TipeLocations>{TipeLocations::Sea});
}

// Messages number entries by position from 0, not by id, so the array [1, 2] is entry 3. Entries
// 1, 2 and 3 are skipped; 0 and 4 stay with defaults for their bad fields, which makes Moss
// items[1].
TEST(Catalogue, BadEntriesAreSkippedOrDefaultedWithAReason) {
    const char* json = R"({"locations": [0, 3], "items": [
        {"id": 1, "title": "Guppy", "fish": true, "price": "cheap", "kofUpg": 1.5, "prise": 3},
        {"title": "No id"},
        {"id": 1, "title": "Again"},
        [1, 2],
        {"id": 2, "title": "Moss", "addMoney": -4, "soon": 1}
    ]})";
    CatalogueResult r = ParseCatalogue(json);
    ASSERT_TRUE(r.ok);
    // An unknown location kind becomes River instead of being removed, so the locations after it
    // keep their index.
    EXPECT_EQ(r.catalogue.locations,
              (std::vector<TipeLocations>{TipeLocations::River, TipeLocations::River}));
    EXPECT_TRUE(
        HasProblem(r, "catalogue location 1: unknown location kind 3; expected 0 (River) or 1 (Sea)"));
    EXPECT_TRUE(HasProblem(
        r, "catalogue entry 0: \"price\" should be a 32-bit integer, found \"cheap\"; 25 is used"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 0: unknown field \"prise\"; ignored"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 1: has no usable \"id\"; skipped"));
    EXPECT_TRUE(
        HasProblem(r, "catalogue entry 2: id 1 (Again) is already used by an earlier entry; skipped"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 3: should be an object with \"id\" and \"title\"; skipped"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 4: \"addMoney\" is -4, it cannot be negative; 0 is used"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 4: \"soon\" should be true or false, found 1; false is used"));
    ASSERT_EQ(r.catalogue.items.size(), 2u);
    EXPECT_EQ(r.catalogue.items[0].price, 25);
    EXPECT_FLOAT_EQ(r.catalogue.items[0].kofUpg, 1.5f);
    EXPECT_TRUE(r.catalogue.items[0].fish);
    EXPECT_EQ(r.catalogue.items[1].title, "Moss");
}

// 1e39 is beyond the range of a float, yet the message still shows the number as written. Each
// rejected factor falls back to its own default, such as 0.1 for kofPrice and 1.25 for kofUpg.
TEST(Catalogue, FactorsThatAreNegativeNotFiniteOrHugeAreReportedAndTheDefaultKept) {
    const char* json = R"({"locations": [0], "items": [
        {"id": 1, "title": "Guppy", "kofPrice": -0.5, "kofPriceAlmaze": 1e39, "kofUpg": 5000,
         "kofHunger": 2.5, "addMoneyPrem": -1, "addFoodPrem": 0.25}
    ]})";
    CatalogueResult r = ParseCatalogue(json);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(HasProblem(r, "catalogue entry 0: \"kofPrice\" is -0.5, it cannot be negative; 0.1 is used"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 0: \"kofPriceAlmaze\" is 1e+39, more than 1000 is not a "
                              "usable factor; 0.1 is used"));
    EXPECT_TRUE(HasProblem(
        r, "catalogue entry 0: \"kofUpg\" is 5000, more than 1000 is not a usable factor; 1.25 is used"));
    EXPECT_TRUE(HasProblem(r, "catalogue entry 0: \"addMoneyPrem\" is -1, it cannot be negative; 0 is used"));
    // The exact count shows that the valid 2.5 and 0.25 raise no complaint.
    EXPECT_EQ(r.problems.size(), 4u);
    ASSERT_EQ(r.catalogue.items.size(), 1u);
    const CatalogueItem& it = r.catalogue.items[0];
    EXPECT_FLOAT_EQ(it.kofPrice, 0.1f);
    EXPECT_FLOAT_EQ(it.kofPriceAlmaze, 0.1f);
    EXPECT_FLOAT_EQ(it.kofUpg, 1.25f);
    EXPECT_FLOAT_EQ(it.kofHunger, 2.5f);
    EXPECT_FLOAT_EQ(it.addMoneyPrem, 0.f);
    EXPECT_FLOAT_EQ(it.addFoodPrem, 0.25f);
}

// Three ways to fail as a whole: a path that cannot be read, JSON cut off in the middle, and sound
// JSON without "items".
TEST(Catalogue, AMissingOrUnreadableFileIsAnErrorResult) {
    CatalogueResult missing = LoadCatalogue("/nonexistent/catalogue.json");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot read /nonexistent/catalogue.json"), std::string::npos);
    EXPECT_FALSE(ParseCatalogue("{\"locations\": [0], \"items\": [").ok);
    CatalogueResult shape = ParseCatalogue(R"({"locations": [0]})");
    EXPECT_FALSE(shape.ok);
    EXPECT_NE(shape.error.find("\"items\""), std::string::npos);
}

TEST(Catalogue, TheShippedCatalogueLoadsCleanly) {
    CatalogueResult r = LoadCatalogue(kShipped);
    ASSERT_TRUE(r.ok) << r.error;
    // The streamed front() is evaluated only when the check fails, and then the list has at least
    // one problem.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.catalogue.locations.size(), 3u);
    // Each kind of location needs at least two fish and two plants on sale; an item sold in both
    // counts for both.
    for (TipeLocations kind : {TipeLocations::River, TipeLocations::Sea}) {
        int fish = 0, plants = 0;
        for (const auto& i : r.catalogue.items)
            if (i.soldIn(kind)) ++(i.fish ? fish : plants);
        EXPECT_GE(fish, 2);
        EXPECT_GE(plants, 2);
    }
}

TEST_F(EconomyTest, TheDemoLocationPlacesEveryItemItsShopOffers) {
    CatalogueResult r = LoadCatalogue(kShipped);
    ASSERT_TRUE(r.ok);
    // The shipped locations are River, River, Sea.
    DemoLocation d = BuildDemoLocation(engine, *scene, r.catalogue, 2);
    engine.Step(kFrame);
    GameManager* g = d.gameManager.get();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->school.get(), d.school.get());
    EXPECT_EQ(g->tipeNow, TipeLocations::Sea);
    EXPECT_TRUE(g->dataLocations[2]->openMe);
    EXPECT_FALSE(g->dataLocations[0]->openMe);
    // Templates run parallel to the catalogue items, and the loop relies on this when it pairs
    // them by index.
    ASSERT_EQ(d.templates.size(), r.catalogue.items.size());
    int fish = 0, placed = 0;
    for (size_t i = 0; i < d.templates.size(); ++i) {
        AquaObject* t = d.templates[i].get();
        const CatalogueItem& item = r.catalogue.items[i];
        SCOPED_TRACE(item.title);
        EXPECT_EQ(t->title(), item.title);
        EXPECT_EQ(t->isFish(), item.fish);
        EXPECT_EQ(t->addMoney, item.addMoney);
        const bool offered = std::find(item.tipeLocations.begin(), item.tipeLocations.end(),
                                       TipeLocations::Sea) != item.tipeLocations.end();
        // Only fish depend on what is on sale here: a plant that is not offered is still created,
        // and so counts towards placed.
        AquaObject* made = g->CreateAquaObject(t);
        if (!offered && item.fish) {
            // The shop gives the school only the fish it sells here.
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->pref.get(), t);
        EXPECT_EQ(made->title(), item.title);
        fish += item.fish;
        ++placed;
    }
    // Without this the test could pass with no fish created at all.
    EXPECT_GT(fish, 0);
    EXPECT_EQ(g->nowFish, fish);
    EXPECT_EQ(static_cast<int>(g->aquas.size()), placed);
    // That word is logged when a plant finds no ground, so its absence means every plant landed.
    EXPECT_FALSE(Log::Contains("mimo"));
}

} // namespace
