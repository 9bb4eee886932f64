/*
 * Turns the catalogue and the settings into scene builders that the engine runs by build index.
 * Registration makes the templates once and shares them with the game scene's builder, which wires
 * state, interface, school and persistence together each time that scene is built. The menu hands
 * an inactive loader object to the sign-in component, and the location scenes add only a ground.
 * The parts also meet through names and numbers: the arrival banner reads the location's index out
 * of the scene's name and spots the loading screen by its object name, and the persistence
 * component gets the same build indices that registration uses.
 */
#include "content/game_scenes.h"

#include "accounts/setting_window.h"
#include "content/demo_location.h"
#include "content/game_wiring.h"
#include "content/settings_scene.h"
#include "content/tutorial_scene.h"

#include "accounts/authent.h"
#include "accounts/main_menu.h"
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
#include "platform/localization.h"
#include "platform/localized_text.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "records/sign_in_state.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace aq {

namespace {

// ---- menu: the sign-in component, the buttons and the loader's object ---------------------

SceneObject* MenuButton(const std::string& name, Transform& parent, Vector2 at, const std::string& caption,
                        const char* skin, std::function<void()> onClick) {
    SceneObject* o = CreateWidget(name, &parent, at, {440.f, 88.f});
    o->AddComponent<Image>()->sprite = MakeSprite(skin);
    o->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
    // The child has to keep the name "Text": BuildMenu finds the guest button's caption by it.
    Text* t = CreateWidget("Text", &o->transform(), {0.f, 0.f}, {420.f, 72.f})->AddComponent<Text>();
    t->text = caption;
    t->fontSize = 32;
    return o;
}

// Returns the label it was given, so making a label and giving it a translation key fit in one
// expression. Null passes through, which covers a caption lookup that found no Text.
Text* Localized(Text* t, const char* key) {
    if (t) t->gameObject().AddComponent<LocalizedText>()->key = key;
    return t;
}

// Leaves the text empty: it comes either from a key added by Localized or from the component the
// label is handed to.
Text* MenuLabel(const std::string& name, Transform& parent, Vector2 at, Vector2 size, int font) {
    Text* t = CreateWidget(name, &parent, at, size)->AddComponent<Text>();
    t->fontSize = font;
    return t;
}

void BuildMenu(Scene&) {
    // Runs before any localized label exists, so the labels are created with the stored language
    // already applied.
    ApplyStoredLanguage();
    SceneObject* loaderGO = SceneObject::Create("SceneLoader");
    loaderGO->SetActive(false); // sign-in brings the loader to life
    // Added to an object that is already inactive, so the loader does not wake together with the
    // menu. Authent receives the object below as loadSceneGO.
    loaderGO->AddComponent<SceneLoader>();

    SceneObject* canvas = CreateWidget("Menu", nullptr, {0.f, 0.f}, {720.f, 1280.f});
    canvas->AddComponent<Canvas>();
    Transform& root = canvas->transform();
    CreateWidget("Background", &root, {360.f, 640.f}, {720.f, 1280.f})->AddComponent<Image>()->sprite =
        MakeSprite("ui/keyart");
    CreateWidget("Logo", &root, {360.f, 1060.f}, {560.f, 230.f})->AddComponent<Image>()->sprite =
        MakeSprite("ui/logo");
    Localized(MenuLabel("Title", root, {360.f, 1030.f}, {480.f, 90.f}, 64), "Gametitle");
    Image* avatar = CreateWidget("Avatar", &root, {360.f, 900.f}, {120.f, 120.f})->AddComponent<Image>();
    Text* name = MenuLabel("Text (Name)", root, {360.f, 810.f}, {500.f, 48.f}, 32);
    Text* log = MenuLabel("Text (Log)", root, {360.f, 120.f}, {680.f, 120.f}, 18);

    SceneObject* menuGO = CreateWidget("MainMenu", &root, {360.f, 480.f}, {460.f, 520.f});
    Ref<MainMenu> menu = menuGO->AddComponent<MainMenu>();
    // Wraps a menu operation as a click handler. The handler holds a reference and looks the menu
    // up at the time of the click, so a click after the component is gone does nothing.
    auto call = [menu](auto op) {
        return [menu, op] {
            if (MainMenu* m = menu.get()) op(*m);
        };
    };
    // Button positions are relative to the MainMenu object. They step by 120 from 180 down to
    // -180, which leaves a gap of 32 between buttons 88 high.
    Transform& buttons = menuGO->transform();
    // Groups the buttons by platform: guest and Facebook for all, Google Play for Android, Game
    // Center for iOS. A new button must join one of these lists to be handled with the rest.
    RegistryButton* shown = menuGO->AddComponent<RegistryButton>();
    SceneObject* guest = MenuButton("ButtonGuest", buttons, {0.f, 180.f}, "", "ui/button",
                                    call([](MainMenu& m) { m.LoadGuest(); }));
    if (Transform* caption = guest->transform().Find("Text"))
        Localized(caption->gameObject().GetComponent<Text>(), "Playasguest");
    shown->allGOs.emplace_back(guest);
    shown->androidGOs.emplace_back(MenuButton("ButtonGooglePlay", buttons, {0.f, 60.f}, "Google Play Games",
                                              "ui/button-green",
                                              call([](MainMenu& m) { m.LoadGooglePlay(true); })));
    shown->allGOs.emplace_back(MenuButton("ButtonFacebook", buttons, {0.f, -60.f}, "Facebook",
                                          "ui/button-blue", call([](MainMenu& m) { m.LoadFacebook(true); })));
    shown->iosGOs.emplace_back(MenuButton("ButtonGameCenter", buttons, {0.f, -180.f}, "Game Center",
                                          "ui/button-red",
                                          call([](MainMenu& m) { m.LoadGameCenter(true); })));

    // Covers the menu while the start-up sign-in is being started.
    SceneObject* cover = CreateWidget("MenuLoadScreen", &root, {360.f, 640.f}, {720.f, 1280.f});
    cover->AddComponent<Image>()->sprite = MakeSprite("ui/dim");
    cover->SetActive(false);

    // Last, so that its creation (the start-up sign-in) finds every widget it sets.
    SceneObject* authGO = SceneObject::Create("Authent");
    // Inactive while the fields are assigned. On an active object the component would wake as soon
    // as it is added, before it has its labels, cover and loader.
    authGO->SetActive(false);
    Authent* auth = authGO->AddComponent<Authent>();
    auth->tmp = log;
    auth->avatarImg = avatar;
    auth->nameUserTmp = name;
    auth->loadScreen = cover;
    auth->loadSceneGO = loaderGO;
    authGO->SetActive(true);
}

// Drawn over every other canvas (the tutorial's spotlight and the video overlay too), and its
// background takes the pointer: what is under it is being unloaded or rebuilt, or the start-up
// load has not opened the location yet.
constexpr int kLoadScreenSortingOrder = 1000;

void BuildLoading(Scene&) {
    // ArrivalBanner::Loading looks for a canvas object with exactly this name. Under another name
    // the banner could start its short run while still covered by this screen.
    SceneObject* screen = CreateWidget("LoadScreen", nullptr, {0.f, 0.f}, {720.f, 1280.f});
    screen->AddComponent<Canvas>()->sortingOrder = kLoadScreenSortingOrder;
    Transform& root = screen->transform();
    CreateWidget("Background", &root, {360.f, 640.f}, {720.f, 1280.f})->AddComponent<Image>()->sprite =
        MakeSprite("ui/keyart");
    // The card: the logo over the key art, the bar on a plate of its own so it reads at 0 %.
    CreateWidget("Logo", &root, {360.f, 760.f}, {560.f, 230.f})->AddComponent<Image>()->sprite =
        MakeSprite("ui/logo");
    Localized(MenuLabel("Text (Loading)", root, {360.f, 730.f}, {480.f, 72.f}, 60), "Gametitle");
    CreateWidget("ProgressPlate", &root, {360.f, 520.f}, {600.f, 140.f})->AddComponent<Image>()->sprite =
        MakeSprite("ui/tile");
    Localized(MenuLabel("Text (Progress)", root, {360.f, 555.f}, {520.f, 44.f}, 30), "Loading");
    SceneObject* track = CreateWidget("ProgressLoadingTrack", &root, {360.f, 495.f}, {520.f, 40.f});
    track->AddComponent<Image>()->sprite = MakeSprite("ui/bar-back");
    SceneObject* bar = CreateWidget("ProgressLoadingBar", &track->transform(), {0.f, 0.f}, {520.f, 40.f});
    Image* img = bar->AddComponent<Image>();
    // The bar has the full size of its track and shows progress through fillAmount alone, so at
    // zero only the track is visible.
    img->type = ImageType::Filled;
    img->fillAmount = 0.f;
}

void BuildLocation(Scene&) {
    SceneObject* ground = SceneObject::Create("Ground");
    // The game scene's llGround mask contains this layer's bit and no other, so a ground on a
    // different layer would not match it.
    ground->layer = kGroundLayer;
    ground->AddComponent<GroundCollider>()->extent = Vector2(12.f, 8.f);
}

// The location's name over the tank for a moment after each arrival, once the loading screen
// is gone: its "Plate" shows while it does. It never takes the pointer.
class ArrivalBanner : public Component {
    AQ_COMPONENT(ArrivalBanner)
public:
    std::vector<TipeLocations> kinds; // by location index; the caption is "<kind's word> <n>"
    // A child of the object that carries this component. Hiding the plate therefore leaves
    // LateUpdate running, which has to show it again later.
    Ref<SceneObject> plate;
    float shownFor = 2.6f; // seconds, fades included
    // Index of the last location announced, -1 before the first. It is not cleared on leaving, so
    // loading the same location again with no other in between does not restart the banner.
    int shownLocation = -1;
    // Starts far beyond shownFor, so the banner stays hidden until a first arrival sets it to
    // zero.
    float age = 1e9f;

protected:
    // Restarts the clock when a new location is loaded and nothing is loading any more. The index
    // is recorded only at that moment, so an arrival behind the loading screen is not lost: the
    // test succeeds in the first frame after the screen has gone.
    void LateUpdate() override {
        SceneObject* p = plate.get();
        if (!p) return;
        const int here = LoadedLocation();
        if (here >= 0 && here != shownLocation && !Loading()) {
            shownLocation = here;
            age = 0.f;
        }
        // Unscaled time keeps the banner moving and lets it end even when game time is slowed or
        // stopped.
        age += Engine::current().unscaledDeltaTime();
        const bool showing = age < shownFor;
        if (p->activeSelf() != showing) p->SetActive(showing);
        if (!showing) return;
        // Read while it shows, so a change of language reaches a banner on screen too.
        if (Text* t = p->GetComponentInChildren<Text>(true)) t->text = Caption(shownLocation);
        // The smaller of two ramps: 0.35 seconds in and 0.6 seconds out. At age 0.175 the first
        // gives 0.5, at 2.3 the second gives 0.5, and from 0.35 to 2.0 both are at least 1 and the
        // clamp holds full opacity. A shownFor below 0.95 would never reach it.
        const float fade = std::clamp(std::min(age / 0.35f, (shownFor - age) / 0.6f), 0.f, 1.f);
        if (Text* t = p->GetComponentInChildren<Text>(true)) t->color.a = fade;
        if (Image* i = p->GetComponent<Image>()) i->color.a = fade;
    }

private:
    // Numbers a location among those of its own kind by counting matches up to and including it:
    // for River, Sea, River, index 2 gives number 2 and index 1 gives number 1. An index outside
    // the list gives an empty caption. LocationCaption and BuildOfferWindows number the same way,
    // so the three must change together or the map and the banner disagree.
    std::string Caption(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= kinds.size()) return {};
        int number = 0;
        for (int i = 0; i <= index; ++i)
            number += kinds[static_cast<size_t>(i)] == kinds[static_cast<size_t>(index)];
        return Localization::GetText(kinds[static_cast<size_t>(index)] == TipeLocations::River ? "River"
                                                                                               : "Sea") +
               " " + std::to_string(number);
    }
    // Reads the index back from the name given in RegisterGameScenes: 8 is the length of
    // "Location", so "Location2" gives 2. The first loaded scene with that prefix wins, and -1
    // means there is none.
    static int LoadedLocation() {
        Engine& e = Engine::current();
        for (int i = 0; i < e.sceneCount(); ++i)
            if (Scene* s = e.GetSceneAt(i); s && s->isLoaded() && s->name().rfind("Location", 0) == 0)
                return std::atoi(s->name().c_str() + 8);
        return -1;
    }
    // Either sign is enough: the loader's own flag, or a loading canvas that is still active. The
    // second also holds the banner back when there is no loader instance or its flag is already
    // down.
    static bool Loading() {
        SceneLoader* l = SceneLoader::_single.get();
        if (l && l->isLoading) return true;
        for (Canvas* c : Engine::current().FindObjectsOfType<Canvas>())
            if (c->gameObject().name == "LoadScreen" && c->isActiveAndEnabled()) return true;
        return false;
    }
};

// Over the tutorial's spotlight and the video overlay, under the loading screen: the banner
// never takes the pointer, so it hides nothing a step waits for.
constexpr int kBannerSortingOrder = 500;

void BuildArrivalBanner(const Transform& interfaceCanvas, const Catalogue& cat) {
    const RectTransform* rt = interfaceCanvas.gameObject().GetComponent<RectTransform>();
    // Takes the interface canvas's size so the plate lands in the same place on it; without a rect
    // it falls back to 720 by 1280, which puts the plate at 360, 921.6.
    const Vector2 screen = rt ? rt->sizeDelta : Vector2{720.f, 1280.f};
    SceneObject* o = CreateWidget("LocationBanner", nullptr, {0.f, 0.f}, screen);
    o->AddComponent<Canvas>()->sortingOrder = kBannerSortingOrder;
    SceneObject* plate =
        CreateWidget("Plate", &o->transform(), {screen.x * 0.5f, screen.y * 0.72f}, {560.f, 130.f});
    Image* ribbon = plate->AddComponent<Image>();
    ribbon->sprite = MakeSprite("ui/banner");
    ribbon->raycastTarget = false;
    Text* t = CreateWidget("Text", &plate->transform(), {0.f, 4.f}, {440.f, 80.f})->AddComponent<Text>();
    t->fontSize = 52;
    t->raycastTarget = false;
    plate->SetActive(false);
    ArrivalBanner* b = o->AddComponent<ArrivalBanner>();
    b->plate = plate;
    b->kinds = cat.locations;
}

// What the game scene's builder needs each time it runs. It holds its own copy of the settings, so
// the caller's need not outlive registration.
struct GameSceneParts {
    GameScenesConfig config;
    std::vector<Ref<AquaObject>> templates;
};

// Runs at every entry to the game scene, so the objects and location records are new each time
// while the templates are reused. The interface canvas comes first because the offer windows,
// tutorial, captions, settings and banner all build on it.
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
    BuildArrivalBanner(canvas->transform(), cat);
    for (const auto& t : p.templates)
        if (t) (t->isFish() ? im->buyAquasFish : im->buyAquasGrass).emplace_back(t.get());
    gm->point = &spawn->transform();
    gm->llGround = 1 << kGroundLayer;
    gm->waitResUpdate = kIncomeInterval;
    // The session starts at the first location, the free one on the map; the loop below marks only
    // that record open.
    gm->locN = 0;
    gm->tipeLocations = cat.locations;
    for (size_t i = 0; i < cat.locations.size(); ++i) {
        auto rec = std::make_shared<LocationData>();
        rec->tipe = cat.locations[i];
        rec->openMe = i == 0;
        gm->dataLocations.push_back(std::move(rec));
    }
    if (!cat.locations.empty()) gm->tipeNow = cat.locations[0];

    // The persistence component outlives scene changes: entering the game again (after a sign-out
    // to the menu) would leave the last session's one running beside the new one, both saving
    // the same live game on their own timers. The game keeps exactly one: the new session's.
    for (SaveLoadManager* old : Engine::current().FindObjectsOfType<SaveLoadManager>())
        Destroy(&old->gameObject());
    // Created after the loop above, which would otherwise find this component too and destroy it.
    SceneObject* save = SceneObject::Create("SaveLoadManager");
    SaveLoadManager* slm = save->AddComponent<SaveLoadManager>();
    slm->locationcScenes = LocationScenes(cat);
    slm->encrypt = p.config.encrypt;
    slm->waitSave = p.config.waitSave;
    slm->hotKey = p.config.hotKey;
    slm->guestNotSend = p.config.guestNotSend;
}

} // namespace

// Restarts the count for each kind: Sea, River, Sea gives "Sea 2" for index 2 in English. An index
// past the end gives an empty string.
std::string LocationCaption(const Catalogue& catalogue, size_t index) {
    if (index >= catalogue.locations.size()) return {};
    const TipeLocations kind = catalogue.locations[index];
    int number = 0;
    for (size_t i = 0; i <= index; ++i) number += catalogue.locations[i] == kind ? 1 : 0;
    return Localization::GetText(kind == TipeLocations::River ? "River" : "Sea") + " " +
           std::to_string(number);
}

void BuildOfferWindows(InterfaceManager& im, SceneObject& canvas, const Catalogue& catalogue) {
    std::vector<MapEntry> map;
    // Running counts, one per kind, give each entry its number in a single pass. They are raised
    // before use, so numbering starts at 1.
    int rivers = 0, seas = 0;
    for (size_t i = 0; i < catalogue.locations.size(); ++i) {
        MapEntry e;
        e.locN = static_cast<int>(i);
        // Locations beyond the end of the price table keep the default prices of MapEntry, so a
        // longer catalogue needs more rows there.
        if (i < std::size(kLocationPrices)) {
            e.priceMoney = kLocationPrices[i].money;
            e.priceAlmaze = kLocationPrices[i].almaze;
        }
        const bool river = catalogue.locations[i] == TipeLocations::River;
        // The word and the number are kept apart so the word can be translated on its own. The
        // caption field holds the two joined with the untranslated word, such as "River 2".
        e.captionKey = river ? "River" : "Sea";
        e.captionSuffix = " " + std::to_string(river ? ++rivers : ++seas);
        e.caption = (river ? "River" : "Sea") + e.captionSuffix;
        e.sea = !river;
        map.push_back(std::move(e));
    }
    BuildOffersWidgets(im, canvas, DefaultOffers(std::move(map)));
}

// Must follow the numbering in RegisterGameScenes, or a location would lead to the wrong scene.
// Three locations give 3, 4 and 5.
std::vector<int> LocationScenes(const Catalogue& catalogue) {
    std::vector<int> out;
    for (size_t i = 0; i < catalogue.locations.size(); ++i)
        out.push_back(kFirstLocationScene + static_cast<int>(i));
    return out;
}

// Resets static state only, which outlives scenes; objects in loaded scenes are not destroyed
// here.
void ResetRunState() {
    GameManager::_single = nullptr;
    InterfaceManager::_single = nullptr;
    InputManager::_single = nullptr;
    SceneLoader::_single = nullptr;
    SettingWindow::load = false;
    Authent::ResetRunState();
    // The ids, assertions, session token and global id are reset together, so nothing from an
    // earlier sign-in is left for the next one.
    SaveLoadManager::idPlayerGP = SaveLoadManager::idPlayerFB = SaveLoadManager::idPlayerGC = "NotSet";
    SaveLoadManager::assertionGP.clear();
    SaveLoadManager::assertionFB.clear();
    SaveLoadManager::assertionGC.clear();
    SaveLoadManager::sessionToken.clear();
    SaveLoadManager::idPlayerGlobal = 0;
}

void RegisterGameScenes(Engine& engine, const GameScenesConfig& config) {
    WireGameHooks();
    LayerMask::SetLayerName(kGroundLayer, kGroundLayerName);
    // Shared with the game scene's builder below, whose captured copy keeps the settings and
    // template references alive after this function returns.
    auto parts = std::make_shared<GameSceneParts>();
    parts->config = config;
    for (const CatalogueItem& item : config.catalogue.items)
        parts->templates.emplace_back(MakeTemplate(item));

    engine.RegisterScene(kMenuSceneIndex, "Menu", BuildMenu);
    engine.RegisterScene(kGameSceneIndex, "Game", [parts](Scene& s) { BuildGame(s, *parts); });
    engine.RegisterScene(kLoadingSceneIndex, SceneLoader::kLoadingScene, BuildLoading);
    for (size_t i = 0; i < config.catalogue.locations.size(); ++i) {
        const int index = static_cast<int>(i);
        // Index and name both carry the location number: location 2 becomes build index 5 and
        // "Location2". The banner parses that name, so its prefix must stay in step with
        // LoadedLocation.
        engine.RegisterScene(kFirstLocationScene + index, "Location" + std::to_string(index), BuildLocation);
    }
}

} // namespace aq
