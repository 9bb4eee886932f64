// The start-up load and the save server exchange, against a loopback server.
#include "flow_fixture.h"

#include <algorithm>

namespace aq::test {
namespace {

const std::string& kLogin = SaveLoadManager::urlLogin;
const std::string& kSave = SaveLoadManager::urlSave;
const std::string& kLoad = SaveLoadManager::urlLoad;

TEST_F(FlowTest, AGuestOnAFreshDeviceMakesNoRequestAndStartsFromAFreshSave) {
    // Through the menu, as the program starts: no account is found, the guest button enters.
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    ASSERT_TRUE(StepUntil(
        engine, [&] { return SceneLoader::_single && SceneLoader::_single->ready; }, kFrame));
    SceneObject* guest = engine.FindObject("ButtonGuest");
    ASSERT_NE(guest, nullptr);
    guest->GetComponent<Button>()->Press();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() >= 1; }, kFrame));
    SaveLoadManager* s = slm();
    Settle();

    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(Log::Contains("Guest not Send"));
    EXPECT_TRUE(Log::Contains("Гость не получает информацию с сервера"));
    EXPECT_EQ(s->sceneNow, kFirstLocationScene);
    EXPECT_NE(engine.GetSceneByBuildIndex(kFirstLocationScene), nullptr);
    EXPECT_EQ(engine.GetSceneByBuildIndex(kMenuSceneIndex), nullptr);
    SLDataPtr saved = FromJson(SaveText());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->money, (std::vector<int>{100, 100}));
    EXPECT_EQ(GameManager::money, 100);
    EXPECT_EQ(SaveLoadManager::idPlayerGlobal, 0);
    for (const auto& e : fs::directory_iterator(dir)) // a first start sets nothing aside as damaged
        EXPECT_EQ(e.path().filename().string().find(".bad"), std::string::npos) << e.path();
}

// Both texts mean "nothing stored"; the line feed belongs to the first.
TEST_F(FlowTest, ASignedInPlayerWithNothingOnTheServerUploadsAFullFirstSave) {
    for (const char* nothing : {"ID not found\n", "ID not set"}) {
        SCOPED_TRACE(nothing);
        FreshDevice();
        server.Set(kLogin, {200, "42"});
        server.Set(kLoad, {200, nothing});
        const size_t before = server.requests().size();

        StartGame(RegistryTipe::Google);
        Settle();

        const std::vector<Received> all = server.requests();
        const std::vector<Received> got(all.begin() + static_cast<long>(before), all.end());
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].path, kLogin);
        EXPECT_EQ(got[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                     {"gp_id", "gp-1"},
                                     {"fb_id", "NotSet"},
                                     {"gc_id", "NotSet"},
                                     {"gp_assertion", "1700000000.gp-proof"}}));
        EXPECT_EQ(got[0].authorization, "");
        EXPECT_EQ(got[1].path, kLoad);
        EXPECT_EQ(got[1].Field("user_id"), "42");
        // Save and load act for the login's session.
        EXPECT_EQ(got[1].authorization, "Bearer session-Token_1");
        EXPECT_EQ(got[2].authorization, "Bearer session-Token_1");
        EXPECT_EQ(got[2].path, kSave);
        EXPECT_EQ(got[2].fields.size(), 5u);
        EXPECT_EQ(got[2].fields[0].first, "data");
        EXPECT_EQ(got[2].Field("user_id"), "42");
        EXPECT_EQ(got[2].Field("gp_id"), "gp-1");
        EXPECT_EQ(got[2].Field("data"), SaveText()); // the upload is the file's own text
        SLDataPtr saved = FromJson(SaveText());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->ID, 42);
        EXPECT_EQ(SaveLoadManager::idPlayerGlobal, 42);
        EXPECT_EQ(Settings::GetInt("GlobalID"), 42);
    }
}

// Which kinds of sign-in log in, download and upload, on a fresh device whose server has
// nothing stored (so the start-up ends in a save that may be uploaded).
TEST_F(FlowTest, TheSignInKindDecidesWhichRequestsAreMade) {
    struct Case {
        RegistryTipe kind;
        bool guestNotSend;
        size_t login, load, save;
    };
    const Case cases[] = {
        {RegistryTipe::None, true, 0, 1, 0},        {RegistryTipe::None, false, 0, 1, 1},
        {RegistryTipe::Guest, true, 0, 0, 0},       {RegistryTipe::Guest, false, 0, 1, 1},
        {RegistryTipe::Google, true, 1, 1, 1},      {RegistryTipe::Facebook, true, 1, 1, 1},
        {RegistryTipe::GameCenter, false, 1, 1, 1},
    };
    server.Set(kLogin, {200, "5"});
    server.Set(kLoad, {200, "ID not found\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kRegistryTipeNames[static_cast<int>(c.kind)]) +
                     (c.guestNotSend ? "" : ", guests send"));
        FreshDevice();
        GameScenesConfig cfg;
        cfg.guestNotSend = c.guestNotSend;
        Scenes(cfg);
        const size_t login = server.requests(kLogin).size(), load = server.requests(kLoad).size(),
                     save = server.requests(kSave).size();
        StartGame(c.kind);
        Settle();
        EXPECT_EQ(server.requests(kLogin).size() - login, c.login);
        EXPECT_EQ(server.requests(kLoad).size() - load, c.load);
        EXPECT_EQ(server.requests(kSave).size() - save, c.save);
        EXPECT_TRUE(fs::exists(savePath()));
    }
}

TEST_F(FlowTest, ASignedInPlayerOnAFreshDeviceOpensTheServersCopy) {
    const std::string copy = *ToJson(Progress(777));
    server.Set(kLogin, {200, "42\n"});
    server.Set(kLoad, {200, copy});

    StartGame(RegistryTipe::Google);
    Settle();

    EXPECT_EQ(SaveText(), copy);
    EXPECT_EQ(GameManager::money, 777);
    EXPECT_EQ(GameManager::almaze, 9);
    EXPECT_EQ(slm()->managerG()->aquas.size(), 1u);
    EXPECT_TRUE(server.requests(kSave).empty()); // taking the copy is not a save
}

TEST_F(FlowTest, AnEncipheredSaveFolderGetsTheServersCopyEnciphered) {
    GameScenesConfig cfg;
    cfg.encrypt = true;
    Scenes(cfg);
    const std::string copy = *ToJson(Progress(777));
    server.Set(kLogin, {200, "42\n"});
    server.Set(kLoad, {200, copy});

    StartGame(RegistryTipe::Google);
    Settle();

    EXPECT_EQ(GameManager::money, 777) << "the copy written was not read back";
    EXPECT_EQ(SaveText().find("\"money\""), std::string::npos) << "the copy was written in the clear";
    EXPECT_FALSE(fs::exists(SaveManager::BackupPath(savePath().string())));
}

// A signed-in first start that cannot reach the server plays a game of its own; the save it
// makes must neither go over the player's copy on the server nor hide it at the next start.
TEST_F(FlowTest, AnOfflineFirstStartNeitherOverwritesNorHidesTheServersCopy) {
    struct Case {
        const char* what;
        Answer load;
        int money;      // what the next start opens
        bool keptAside; // the device's own save is kept beside the server's copy
    } cases[] = {
        {"the server holds the player's progress", {200, *ToJson(Progress(777))}, 777, true},
        {"the server holds nothing", {200, "ID not found\n"}, 555, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshDevice();
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".offline-") != std::string::npos) fs::remove(e.path());
        SaveLoadManager::serverAddress = LoopbackServer::DeadUrl();
        StartGame(RegistryTipe::Google);
        EXPECT_EQ(Settings::GetInt(SaveLoadManager::kServerCopyUnchecked), 1);
        GameManager::money = 555;
        Log::Clear();
        slm()->SaveGameValues();
        EXPECT_TRUE(Log::Contains("Send withheld")) << "the offline game's save went out";

        NextRun();
        SaveLoadManager::serverAddress = server.url();
        server.Set(kLogin, {200, "42"});
        server.Set(kLoad, c.load);
        const size_t saves = server.requests(kSave).size();
        StartGame(RegistryTipe::Google);
        Settle();

        EXPECT_EQ(GameManager::money, c.money);
        EXPECT_FALSE(Settings::HasKey(SaveLoadManager::kServerCopyUnchecked));
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".offline-") != std::string::npos) {
                ++aside;
                std::ifstream in(e.path());
                const std::string kept((std::istreambuf_iterator<char>(in)), {});
                EXPECT_NE(kept.find("555"), std::string::npos) << "not the device's own save: " << kept;
            }
        EXPECT_EQ(aside, c.keptAside ? 1 : 0);
        // From now on this device's saves are the player's newest and go out again.
        slm()->SaveGameValues();
        Settle();
        EXPECT_GT(server.requests(kSave).size(), saves);
    }
}

// A first start that ends while the server has not answered leaves the device marked as one
// that never saw the player's copy, in the stored settings on disk (a killed process runs no
// quit hook), and saves nothing of the game the start-up load has not opened yet.
TEST_F(FlowTest, ASignedInFirstStartIsMarkedUncheckedOnDiskUntilTheServerAnswers) {
    server.Set(kLogin, {200, "42", 400});
    server.Set(kLoad, {200, "ID not found\n"});
    SignInState::registry = RegistryTipe::Google;
    SaveLoadManager::idPlayerGP = "gp-1";
    SaveLoadManager::assertionGP = "1700000000.gp-proof";
    engine.LoadScene(kGameSceneIndex, LoadSceneMode::Single);
    ASSERT_TRUE(StepUntil(
        engine, [&] { return !server.requests(kLogin).empty(); }, kFrame));
    EXPECT_EQ(Settings(dir).getInt(SaveLoadManager::kServerCopyUnchecked, 0), 1);
    engine.Quit(); // the window closed while the login is pending
    EXPECT_FALSE(fs::exists(savePath())) << "the quit saved a game that was never opened";

    // An answer, even "nothing stored", is what clears the mark.
    NextRun();
    server.Set(kLogin, {200, "42"});
    StartGame(RegistryTipe::Google);
    Settle();
    EXPECT_FALSE(Settings(dir).has(SaveLoadManager::kServerCopyUnchecked));
    EXPECT_EQ(server.requests(kSave).size(), 1u) << "the first full save goes out once the server answered";
}

// Until the start-up load has opened the location, nothing of the interface can be pressed:
// a purchase would find no ground.
TEST_F(FlowTest, TheLoadingScreenCoversTheInterfaceUntilTheStartUpLoadOpensTheLocation) {
    server.Set(kLogin, {200, "42", 400});
    server.Set(kLoad, {200, "ID not found\n"});
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    ASSERT_TRUE(StepUntil(
        engine, [&] { return SceneLoader::_single && SceneLoader::_single->ready; }, kFrame));
    SignInState::registry = RegistryTipe::Google;
    SaveLoadManager::idPlayerGP = "gp-1";
    SceneLoader::_single->SceneLoad();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return !server.requests(kLogin).empty(); }, kFrame));
    engine.Step(kFrame);
    SceneObject* shop = engine.FindObject("ButtonShop");
    ASSERT_NE(shop, nullptr);
    const Vector2 at = shop->GetComponent<RectTransform>()->screenRect().center();
    EXPECT_FALSE(SceneLoader::_single->isLoading) << "the scene loads are done; only the login is pending";
    EXPECT_NE(EventSystem::SelectableAt(at), shop->GetComponent<Button>());
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject()) << "a tap would reach the aquarium";

    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() >= 1; }, kFrame));
    engine.Step(kFrame);
    EXPECT_EQ(EventSystem::SelectableAt(at), shop->GetComponent<Button>());
    EXPECT_FALSE(SceneLoader::_single->loadScreen()->activeSelf());
}

TEST_F(FlowTest, ADeviceWithASaveFileNeverTakesTheServersCopy) {
    WriteSave(Progress(300));
    server.Set(kLogin, {200, "42"});
    server.Set(kLoad, {200, *ToJson(Progress(999999))});

    StartGame(RegistryTipe::Google);
    EXPECT_EQ(server.requests(kLogin).size(), 1u); // a signed-in player still logs in
    EXPECT_TRUE(server.requests(kLoad).empty());
    EXPECT_EQ(GameManager::money, 300);

    // Asked for explicitly (the developer key), the copy is fetched and dropped.
    const std::string before = SaveText();
    slm()->StartCoroutine(slm()->GetFromServer());
    ASSERT_TRUE(StepUntil(
        engine, [&] { return !server.requests(kLoad).empty(); }, kFrame));
    Settle();
    EXPECT_EQ(SaveText(), before);
}

// None of these is an answer: the global id and the file stay as they were, and the game
// still opens its location.
TEST_F(FlowTest, AFailedExchangeChangesNeitherTheGlobalIdNorTheFile) {
    struct Case {
        const char* what;
        Answer login, load;
        bool deadServer;
    };
    const std::string record = *ToJson(Progress(5));
    const Case cases[] = {
        {"error status", {500, "43"}, {500, record}, false},
        {"time-out", {200, "43", 1600}, {200, record, 1600}, false},
        {"not a number, not a record", {200, "<html>oops</html>"}, {200, "<html>oops</html>"}, false},
        {"refused", {401, "43"}, {401, record}, false},
        {"a login with no session", {200, "43", 0, ""}, {401, record}, false},
        {"a session that is not a token", {200, "43", 0, "a b"}, {401, record}, false},
        {"dead server", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshDevice();
        SaveLoadManager::idPlayerGlobal = 7;
        SaveLoadManager::serverAddress = c.deadServer ? LoopbackServer::DeadUrl() : server.url();
        server.Set(kLogin, c.login);
        server.Set(kLoad, c.load);
        Log::Clear();

        StartGame(RegistryTipe::Google);

        EXPECT_EQ(SaveLoadManager::idPlayerGlobal, 7);
        EXPECT_FALSE(Settings::HasKey("GlobalID"));
        EXPECT_FALSE(fs::exists(savePath()));
        EXPECT_NE(engine.GetSceneByBuildIndex(kFirstLocationScene), nullptr);
        EXPECT_TRUE(Log::Contains("No Data File Found -> Creating new data..."));
    }
}

TEST_F(FlowTest, EnteringLocationTwoSavesLocationZeroAndShowsLocationTwosKind) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    GameManager* gm = s->managerG();
    GameManager::money = 4321; // river money
    s->SaveGameValues();
    // As the location map moves: save, switch, reload from the file.
    gm->locN = 2;
    s->StartCoroutine(s->LoadStartEn(true, false));
    ASSERT_TRUE(StepUntil(
        engine, [&] { return s->loadsDone >= 2; }, kFrame));

    EXPECT_EQ(engine.GetSceneByBuildIndex(kFirstLocationScene), nullptr);
    EXPECT_NE(engine.GetSceneByBuildIndex(kFirstLocationScene + 2), nullptr);
    EXPECT_EQ(engine.activeScene(), engine.GetSceneByBuildIndex(kFirstLocationScene + 2));
    EXPECT_EQ(s->sceneNow, kFirstLocationScene + 2);
    EXPECT_EQ(gm->tipeNow, TipeLocations::Sea);
    EXPECT_EQ(GameManager::money, 100); // the sea's own balance
    SLDataPtr saved = FromJson(SaveText());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->money[0], 4321);
    EXPECT_TRUE(server.requests().empty());
}

// The loading scene's screen is a canvas drawn over the interface: while a move loads it
// shows, takes the presses meant for the interface under it, and its bar follows the load.
TEST_F(FlowTest, AMoveShowsTheLoadingScreenOverTheInterfaceWithItsBarFilling) {
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    ASSERT_TRUE(StepUntil(
        engine, [&] { return engine.FindObject("ButtonGuest") != nullptr; }, kFrame));
    engine.FindObject("ButtonGuest")->GetComponent<Button>()->Press();
    ASSERT_TRUE(StepUntil(
        engine, [&] { return Loads() >= 1; }, kFrame));
    SaveLoadManager* s = slm();
    SceneLoader* loader = SceneLoader::_single.get();
    ASSERT_TRUE(loader);
    SceneObject* screen = loader->loadScreen();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->activeSelf());
    const Canvas* canvas = screen->GetComponent<Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_GT(canvas->sortingOrder, engine.FindObject("Interface")->GetComponent<Canvas>()->sortingOrder);
    SceneObject* shopButton = engine.FindObject("ButtonShop");
    const Vector2 shop = shopButton->GetComponent<RectTransform>()->screenRect().center();
    const Selectable* shopControl = shopButton->GetComponent<Selectable>();
    ASSERT_EQ(EventSystem::SelectableAt(shop), shopControl);

    s->managerG()->locN = 1;
    s->StartCoroutine(s->LoadStartEn(true, false));
    std::vector<float> fills;
    ASSERT_TRUE(StepUntil(
        engine,
        [&] {
            if (loader->isLoading) {
                EXPECT_TRUE(screen->activeInHierarchy());
                EXPECT_NE(EventSystem::SelectableAt(shop), shopControl) << "the screen covers the button";
                fills.push_back(loader->loadingBar()->fillAmount);
            }
            return s->loadsDone >= 2;
        },
        kFrame));
    // The first frame still shows the last load's bar: it is set from the first update on.
    ASSERT_GE(fills.size(), 3u);
    EXPECT_TRUE(std::is_sorted(fills.begin() + 1, fills.end()));
    EXPECT_GT(fills.back(), 0.f);
    EXPECT_LE(fills.back(), 1.f);
    EXPECT_FALSE(screen->activeInHierarchy());
    EXPECT_EQ(EventSystem::SelectableAt(shop), shopControl);
}

TEST_F(FlowTest, AnUnlockedLocationIsStoredOpenByTheQuitSave) {
    SaveLoadManager* s = StartGame(RegistryTipe::Guest);
    s->UnlockLocation(1);
    engine.Quit();
    SLDataPtr saved = FromJson(SaveText());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->dataList[1]->openMe);
    EXPECT_FALSE(saved->dataList[2]->openMe);
}

} // namespace
} // namespace aq::test
