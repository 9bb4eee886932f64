/*
 * Builds one complete aquarium inside a single scene, with no menu, loading scene or save
 * component around it. The catalogue's templates are made first, and the build callback then
 * creates the ground, spawn point, school and game object. The school and the shop both refer to
 * those same templates. The result hands back references to the main parts, so a caller can drive
 * them directly.
 */
#include "content/demo_location.h"
#include "content/settings_scene.h"

#include "content/game_scenes.h"
#include "content/game_wiring.h"
#include "content/tutorial_scene.h"

#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "interface/interface_scene.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <memory>

namespace aq {

// Searches in catalogue order, so the first of two templates with the same id wins. Empty
// references are skipped, and an unknown id gives null.
AquaObject* DemoLocation::Template(int id) const {
    for (const auto& t : templates)
        if (t && t->id == id) return t.get();
    return nullptr;
}

AquaObject* MakeTemplate(const CatalogueItem& item) {
    SceneObject* o = CreateTemplate(item.title);
    AquaObject* a = nullptr;
    if (item.fish) {
        // The title lives on the school member; the fish reads it from there.
        o->AddComponent<SchoolChild>()->title = item.title;
        a = o->AddComponent<FishBehaviour>();
    } else {
        a = o->AddComponent<AquaObject>();
    }
    // Comes last because it writes into the component made above; through the base pointer it
    // still fills a fish's distForCam.
    ApplyCatalogueItem(item, *a);
    return a;
}

DemoLocation BuildDemoLocation(Engine& engine, Scene& scene, const Catalogue& catalogue, int locN,
                               bool tutorial) {
    DemoLocation d;
    WireGameHooks();
    LayerMask::SetLayerName(kGroundLayer, kGroundLayerName);

    for (const CatalogueItem& item : catalogue.items) d.templates.emplace_back(MakeTemplate(item));

    // The callback captures locals by reference and fills in the result, so it has to run before
    // this function returns.
    engine.BuildInScene(scene, [&] {
        SceneObject* ground = SceneObject::Create("Ground");
        ground->layer = kGroundLayer;
        ground->AddComponent<GroundCollider>()->extent = Vector2(12.f, 8.f);

        SceneObject* spawn = SceneObject::Create("SpawnPoint");
        spawn->transform().setPosition(Vector3(0.f, 3.f, 0.f));
        d.spawnPoint = &spawn->transform();

        SceneObject* schoolObj = SceneObject::Create("School");
        schoolObj->transform().setPosition(Vector3(0.f, 3.f, 0.f));
        SchoolController* school = schoolObj->AddComponent<SchoolController>();
        // Only bought fish swim here: no random members at start.
        school->_childAmount = 0;
        for (const auto& t : d.templates)
            if (t && t->isFish()) school->_childPrefab.emplace_back(t->GetComponent<SchoolChild>());
        d.school = school;

        SceneObject* game = SceneObject::Create("GameManager");
        GameManager* gm = game->AddComponent<GameManager>();
        InterfaceManager* im = game->AddComponent<InterfaceManager>();
        game->AddComponent<InputManager>();
        // The interface the game uses, with the catalogue as its shop: purchases go through
        // the shop's item buttons and the bar's labels are the ones a player reads.
        SceneObject* canvas = BuildInterfaceWidgets(*im);
        BuildOfferWindows(*im, *canvas, catalogue);
        if (tutorial) BuildTutorial(*im, *canvas);
        LocalizeInterfaceCaptions(canvas->transform());
        BuildSettingsWidgets(canvas->transform());
        for (const auto& t : d.templates) {
            if (!t) continue;
            (t->isFish() ? im->buyAquasFish : im->buyAquasGrass).emplace_back(t.get());
        }
        gm->point = &spawn->transform();
        // A mask with one bit per layer, not a layer number: 1 << 8 is 256.
        gm->llGround = 1 << kGroundLayer;
        gm->waitResUpdate = kIncomeInterval;
        gm->locN = locN;
        gm->tipeLocations = catalogue.locations;
        for (size_t i = 0; i < catalogue.locations.size(); ++i) {
            auto rec = std::make_shared<LocationData>();
            rec->tipe = catalogue.locations[i];
            // With three locations and locN 1, the records read closed, open, closed.
            rec->openMe = static_cast<int>(i) == locN;
            gm->dataLocations.push_back(std::move(rec));
        }
        // An index outside the catalogue leaves tipeNow untouched, and then no record above is
        // open either.
        if (locN >= 0 && static_cast<size_t>(locN) < catalogue.locations.size())
            gm->tipeNow = catalogue.locations[static_cast<size_t>(locN)];
        d.gameManager = gm;
    });
    return d;
}

} // namespace aq
