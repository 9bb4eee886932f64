#include "content/game_scenes.h"

#include "accounts/setting_window.h"
#include "content/demo_location.h"
#include "content/game_wiring.h"
#include "content/settings_scene.h"
#include "content/tutorial_scene.h"

#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "interface/interface_scene.h"
#include "offers/offers_scene.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "records/sign_in_state.h"

#include <iterator>
#include <memory>
#include <string>

namespace aq {

namespace {

// Stands in for the start-up sign-in until it lands: resets the service ids as the menu does,
// and on the first visit of a run enters the game as a guest through the scene loader.
class GuestStart : public Component {
    AQ_COMPONENT(GuestStart)
public:
    Ref<SceneObject> loadSceneGO;

protected:
    void Awake() override {
        SaveLoadManager::idPlayerGP = SaveLoadManager::idPlayerFB = SaveLoadManager::idPlayerGC = "NotSet";
        if (SignInState::registry != RegistryTipe::None) return; // back in the menu: wait for a button
        SignInState::registry = RegistryTipe::Guest;
        SceneObject* go = loadSceneGO.get();
        if (!go) return;
        go->SetActive(true);
        if (SceneLoader* loader = go->GetComponent<SceneLoader>()) loader->SceneLoad();
    }
};

void BuildMenu(Scene&) {
    SceneObject* loaderGO = SceneObject::Create("SceneLoader");
    loaderGO->SetActive(false); // sign-in brings the loader to life
    loaderGO->AddComponent<SceneLoader>();
    SceneObject* start = SceneObject::Create("Authent");
    start->AddComponent<GuestStart>()->loadSceneGO = loaderGO;
}

void BuildLoading(Scene&) {
    SceneObject* screen = SceneObject::Create("LoadScreen");
    SceneObject* bar = SceneObject::Create("ProgressLoadingBar", &screen->transform());
    Image* img = bar->AddComponent<Image>();
    img->type = ImageType::Filled;
    img->fillAmount = 0.f;
}

void BuildLocation(Scene&) {
    SceneObject* ground = SceneObject::Create("Ground");
    ground->layer = kGroundLayer;
    ground->AddComponent<GroundCollider>()->extent = Vector2(12.f, 8.f);
}

struct GameSceneParts {
    GameScenesConfig config;
    std::vector<Ref<AquaObject>> templates;
};

void BuildGame(Scene&, const GameSceneParts& p) {
    const Catalogue& cat = p.config.catalogue;
    SceneObject* spawn = SceneObject::Create("SpawnPoint");
    spawn->transform().setPosition(Vector3(0.f, 3.f, 0.f));

    SceneObject* schoolObj = SceneObject::Create("School");
    schoolObj->transform().setPosition(Vector3(0.f, 3.f, 0.f));
    SchoolController* school = schoolObj->AddComponent<SchoolController>();
    school->_childAmount = 0; // only bought fish swim
    for (const auto& t : p.templates)
        if (t && t->isFish()) school->_childPrefab.emplace_back(t->GetComponent<SchoolChild>());

    SceneObject* game = SceneObject::Create("GameManager");
    GameManager* gm = game->AddComponent<GameManager>();
    InterfaceManager* im = game->AddComponent<InterfaceManager>();
    game->AddComponent<InputManager>();
    SceneObject* canvas = BuildInterfaceWidgets(*im);
    BuildOfferWindows(*im, *canvas, cat);
    if (p.config.withTutorial) BuildTutorial(*im, *canvas);
    LocalizeInterfaceCaptions(canvas->transform());
    BuildSettingsWidgets(canvas->transform());
    for (const auto& t : p.templates)
        if (t) (t->isFish() ? im->buyAquasFish : im->buyAquasGrass).emplace_back(t.get());
    gm->point = &spawn->transform();
    gm->llGround = 1 << kGroundLayer;
    gm->locN = 0;
    gm->tipeLocations = cat.locations;
    for (size_t i = 0; i < cat.locations.size(); ++i) {
        auto rec = std::make_shared<LocationData>();
        rec->tipe = cat.locations[i];
        rec->openMe = i == 0;
        gm->dataLocations.push_back(std::move(rec));
    }
    if (!cat.locations.empty()) gm->tipeNow = cat.locations[0];

    SceneObject* save = SceneObject::Create("SaveLoadManager");
    SaveLoadManager* slm = save->AddComponent<SaveLoadManager>();
    slm->locationcScenes = LocationScenes(cat);
    slm->encrypt = p.config.encrypt;
    slm->waitSave = p.config.waitSave;
    slm->hotKey = p.config.hotKey;
    slm->guestNotSend = p.config.guestNotSend;
}

} // namespace

void BuildOfferWindows(InterfaceManager& im, SceneObject& canvas, const Catalogue& catalogue) {
    std::vector<MapEntry> map;
    int rivers = 0, seas = 0;
    for (size_t i = 0; i < catalogue.locations.size(); ++i) {
        MapEntry e;
        e.locN = static_cast<int>(i);
        if (i < std::size(kLocationPrices)) {
            e.priceMoney = kLocationPrices[i].money;
            e.priceAlmaze = kLocationPrices[i].almaze;
        }
        const bool river = catalogue.locations[i] == TipeLocations::River;
        e.caption = (river ? "River " : "Sea ") + std::to_string(river ? ++rivers : ++seas);
        map.push_back(std::move(e));
    }
    BuildOffersWidgets(im, canvas, DefaultOffers(std::move(map)));
}

std::vector<int> LocationScenes(const Catalogue& catalogue) {
    std::vector<int> out;
    for (size_t i = 0; i < catalogue.locations.size(); ++i)
        out.push_back(kFirstLocationScene + static_cast<int>(i));
    return out;
}

void ResetRunState() {
    GameManager::_single = nullptr;
    InterfaceManager::_single = nullptr;
    InputManager::_single = nullptr;
    SceneLoader::_single = nullptr;
    SettingWindow::load = false;
    SignInState::registry = RegistryTipe::None;
    SaveLoadManager::idPlayerGP = SaveLoadManager::idPlayerFB = SaveLoadManager::idPlayerGC = "NotSet";
    SaveLoadManager::idPlayerGlobal = 0;
}

void RegisterGameScenes(Engine& engine, const GameScenesConfig& config) {
    WireGameHooks();
    LayerMask::SetLayerName(kGroundLayer, kGroundLayerName);
    auto parts = std::make_shared<GameSceneParts>();
    parts->config = config;
    for (const CatalogueItem& item : config.catalogue.items)
        parts->templates.emplace_back(MakeTemplate(item));

    engine.RegisterScene(kMenuSceneIndex, "Menu", BuildMenu);
    engine.RegisterScene(kGameSceneIndex, "Game", [parts](Scene& s) { BuildGame(s, *parts); });
    engine.RegisterScene(kLoadingSceneIndex, SceneLoader::kLoadingScene, BuildLoading);
    for (size_t i = 0; i < config.catalogue.locations.size(); ++i) {
        const int index = static_cast<int>(i);
        engine.RegisterScene(kFirstLocationScene + index, "Location" + std::to_string(index), BuildLocation);
    }
}

} // namespace aq
