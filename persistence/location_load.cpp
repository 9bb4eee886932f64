// SaveLoadManager: loading a location's scene and rebuilding the location from the save.
#include "economy/game_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "records/sign_in_state.h"

#include <string>
#include <utility>

namespace aq {

void SaveLoadManager::StartUpCheck() {
    if (!loadOnStart || strt) return;
    const bool signedIn = SignInState::signedIn();
    const bool hasSave = Files::Exists(fullPath());
    // Until the server answers, a signed-in first start has not seen the player's copy. The
    // mark is stored (written through at once) before anything of this run can be saved, so a
    // start cut short while the login or the download is pending (a quit, a closed window, a
    // killed process) never leaves a save that is later uploaded over the player's progress.
    if (signedIn && !hasSave && !serverCopyUnchecked()) Settings::SetInt(kServerCopyUnchecked, 1);
    // A device whose own save may be older than the server's asks for the server's copy.
    const bool unchecked = serverCopyUnchecked() && signedIn;
    // Nothing behind the loading screen may act before the location is open.
    if (SceneLoader* loader = SceneLoader::_single.get()) {
        loader->HoldScreen();
        heldScreen_ = loader;
    }
    startUpPending_ = true;
    strt = true;
    StartCoroutine(LoadStartEn(hasSave && !unchecked, true));
}

void SaveLoadManager::AtStartUpSaveKnown(std::function<void()> step) {
    if (!loadOnStart || startUpSaveKnown_) {
        step();
        return;
    }
    atStartUpSaveKnown_.push_back(std::move(step));
}

void SaveLoadManager::StartUpSaveKnown() {
    startUpSaveKnown_ = true;
    std::vector<std::function<void()>> steps;
    steps.swap(atStartUpSaveKnown_);
    for (auto& step : steps) step();
}

void SaveLoadManager::ReleaseLoadScreen() {
    if (SceneLoader* loader = heldScreen_.get()) loader->ReleaseScreen();
    heldScreen_ = nullptr;
}

void SaveLoadManager::LoadStart(bool reedFile, bool userid) {
    StartCoroutine(LoadStartEn(reedFile, userid));
}

Routine SaveLoadManager::LoadStartEn(bool reedFile, bool userid) {
    const bool startUp = std::exchange(startUpPending_, false);
    if (userid) co_await WaitFor(StartCoroutine(GetLoginFromServer()));
    if (!reedFile) co_await WaitFor(StartCoroutine(GetFromServer()));
    if (startUp) StartUpSaveKnown();
    while (isSave) co_await NextFrame();
    GameManager* gm = managerG();
    if (!gm) {
        Log::Error("LoadStartEn: no game state is loaded; no location is opened");
        if (startUp) ReleaseLoadScreen();
        co_return;
    }
    const int locN = gm->locN;
    RoutineHandle loading = LoadLocationScene(locN);
    if (!loading) {
        if (startUp) ReleaseLoadScreen();
        co_return;
    }
    co_await WaitFor(loading);
    // New objects go to the active scene: the location's own.
    Engine& e = Engine::current();
    if (!e.SetActiveScene(e.GetSceneByBuildIndex(sceneNow)))
        Log::Error("LoadStartEn: the scene of location " + std::to_string(locN) + " did not load");
    LoadGameValues();
    liveLocation = locN;
    ++loadsDone;
    if (startUp) ReleaseLoadScreen();
}

namespace {
// Waits for one operation when no scene loader exists (tests and tools without the loading
// scene); the game always has a loader.
Routine WaitForOperation(std::shared_ptr<AsyncOperation> op) {
    co_await WaitFor(std::move(op));
}
} // namespace

RoutineHandle SaveLoadManager::LoadLocationScene(int n) {
    if (n < 0 || static_cast<size_t>(n) >= locationcScenes.size()) {
        Log::Error("LoadLocationScene: location " + std::to_string(n) +
                   " has no scene (locationcScenes holds " + std::to_string(locationcScenes.size()) + ")");
        return nullptr;
    }
    Engine& e = Engine::current();
    if (sceneNow != -1 && e.GetSceneByBuildIndex(sceneNow)) e.UnloadSceneAsync(sceneNow);
    sceneNow = locationcScenes[static_cast<size_t>(n)];
    auto op = e.LoadSceneAsync(sceneNow, LoadSceneMode::Additive);
    if (!op) return nullptr;
    if (SceneLoader* loader = SceneLoader::_single.get()) return loader->Loading(op);
    return StartCoroutine(WaitForOperation(op));
}

void SaveLoadManager::UnlockLocation(int n) {
    SLData& d = slData();
    if (n >= 0 && static_cast<size_t>(n) < d.dataList.size() && d.dataList[static_cast<size_t>(n)])
        d.dataList[static_cast<size_t>(n)]->openMe = true;
    GameManager* gm = managerG();
    if (gm && n >= 0 && static_cast<size_t>(n) < gm->dataLocations.size() &&
        gm->dataLocations[static_cast<size_t>(n)])
        gm->dataLocations[static_cast<size_t>(n)]->openMe = true;
}

} // namespace aq
