// What the window draws of the catalogue and of arrivals: every item has a picture of its own
// whose colours its mesh in the tank wears, entering a location shows its name, and the map
// locks what is for sale.
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "content/location_look.h"
#include "economy/aqua_object.h"
#include "platform/engine.h"
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace aq {
namespace {

// Exact comparison with no tolerance: a mesh must carry the art's r, g and b values unchanged.
bool Same(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(Looks, EveryCatalogueItemHasItsOwnPictureAndItsMeshWearsItsColours) {
    CatalogueResult cat = LoadCatalogue(std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json");
    ASSERT_TRUE(cat.ok) << cat.error;
    Engine engine;
    std::vector<AquaObject*> templates;
    // Built in catalogue order, so templates[i] belongs to items[i]; the loop below relies on that
    // pairing.
    for (const CatalogueItem& item : cat.catalogue.items) templates.push_back(MakeTemplate(item));
    // The call gets the engine and not the list, so the templates must exist before it runs.
    DressTemplates(engine);

    // One form goes in per item and a set drops repeats, so with ten items of which two share a
    // form it would end at nine and fail the size check after the loop.
    std::set<ArtForm> forms;
    for (size_t i = 0; i < templates.size(); ++i) {
        const CatalogueItem& item = cat.catalogue.items[i];
        const SpriteArt* art = FindSpriteArt(item.sprite);
        // ASSERT rather than EXPECT, because art is dereferenced on the lines that follow.
        ASSERT_NE(art, nullptr) << item.title << ": '" << item.sprite << "' would be drawn as its initial";
        EXPECT_EQ(art->fish(), item.fish) << item.title;
        forms.insert(art->form);
        const MeshRenderer* mesh = templates[i]->GetComponent<MeshRenderer>();
        ASSERT_NE(mesh, nullptr) << item.title;
        EXPECT_TRUE(Same(mesh->color, art->body) && Same(mesh->accent, art->accent)) << item.title;
        // Comparing the two booleans checks both directions: a fish must have the Swimmer shape,
        // and anything else must not.
        EXPECT_EQ(mesh->shape == MeshShape::Swimmer, item.fish) << item.title;
    }
    EXPECT_EQ(forms.size(), cat.catalogue.items.size()) << "two items share one picture";
    // An unknown sprite name yields null, not a substitute picture, which is what gives the null
    // check in the loop its meaning.
    EXPECT_EQ(FindSpriteArt("fish/unknown"), nullptr);
}

// Answers of the real `aquarium --headless --automation` program, entered as a guest.
std::vector<std::string> Play(const std::vector<std::string>& script) {
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("aq-looks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the whole script is on disk before the program
        // reads it.
        std::ofstream in(dir / "in.txt");
        in << "click ButtonGuest\n";
        for (const auto& l : script) in << l << "\n";
    }
    // Standard error is dropped so that out.txt holds only what the program prints on standard
    // output.
    const std::string cmd = std::string("'") + AQ_AQUARIUM_BIN + "' --headless --automation --seed 5 < '" +
                            (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() +
                            "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    std::filesystem::remove_all(dir);
    // Drops the answer to the guest click, so that answer i belongs to script[i].
    if (!lines.empty()) lines.erase(lines.begin());
    // Pads with empty strings if the program stopped early, so the caller's fixed indexes stay in
    // range and fail as plain mismatches.
    lines.resize(script.size());
    return lines;
}

TEST(Looks, EnteringALocationShowsItsNameForAMomentAndTheMapItsLocks) {
    const std::string banner = "LocationBanner/Plate", map = "Interface/Popups/MapPref(Clone)";
    // Answers are indexed from 0 in script order. The first click on Location1 leads to the
    // purchase dialog, the second, once it is bought, enters it.
    const auto a = Play({
        "wait 1",
        "active " + banner,
        "text " + banner + "/Text",
        "wait 4",
        "active " + banner,
        "click ButtonGemsShop",
        "click Interface/Popups/AlmazeShop(Clone)/GemsShop/Gems150",
        "wait 2", // the store answers the purchase
        "click Interface/Popups/PoupBuyInfo(Clone)/ButtonOk",
        "click Interface/Popups/AlmazeShop(Clone)/ButtonClose",
        "click ButtonMap",
        "click " + map + "/Location1",
        "click Interface/Popups/PoupBuyErrorLocate(Clone)/ButtonBuyAlmaze",
        "click " + map + "/Location1",
        "wait 1",
        "active " + banner,
        "text " + banner + "/Text",
        "click ButtonMap",
        "active " + map + "/Location1/Lock",
        "active " + map + "/Location2/Lock",
    });
    EXPECT_NE(a[1].find(R"("active":true)"), std::string::npos) << a[1];
    EXPECT_EQ(a[2], R"({"ok":true,"text":"River 1"})");
    EXPECT_NE(a[4].find(R"("active":false)"), std::string::npos) << "gone after a moment: " << a[4];
    // These are the steps from opening the diamond shop to the wait after entering Location1.
    // rfind with position 0 matches only at the start of the answer, so it is a prefix test.
    for (size_t i = 5; i <= 14; ++i) EXPECT_EQ(a[i].rfind(R"({"ok":true)", 0), 0u) << i << ": " << a[i];
    EXPECT_NE(a[15].find(R"("active":true)"), std::string::npos) << a[15];
    EXPECT_EQ(a[16], R"({"ok":true,"text":"River 2"})");
    // The map's padlocks: gone from the bought location, still on the one for sale.
    EXPECT_NE(a[18].find(R"("active":false)"), std::string::npos) << a[18];
    EXPECT_NE(a[19].find(R"("active":true)"), std::string::npos) << a[19];
}

} // namespace
} // namespace aq
