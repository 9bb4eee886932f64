// SaveLoadManager: loading a location's scene and rebuilding the location from the save.
#include "economy/game_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "records/sign_in_state.h"

#include <string>

namespace aq {

void SaveLoadManager::StartUpCheck() {
    if (!loadOnStart || strt) return;
    // A device whose own save may be older than the server's asks for the server's copy.
    const bool unchecked = serverCopyUnchecked() && SignInState::signedIn();
    StartCoroutine(LoadStartEn(Files::Exists(fullPath()) && !unchecked, true));
    strt = true;
}

void SaveLoadManager::LoadStart(bool reedFile, bool userid) {
    StartCoroutine(LoadStartEn(reedFile, userid));
}

Routine SaveLoadManager::LoadStartEn(bool reedFile, bool userid) {
    if (userid) co_await WaitFor(StartCoroutine(GetLoginFromServer()));
    if (!reedFile) co_await WaitFor(StartCoroutine(GetFromServer()));
    while (isSave) co_await NextFrame();
    GameManager* gm = managerG();
    if (!gm) {
        Log::Error("LoadStartEn: no game state is loaded; no location is opened");
        co_return;
    }
    const int locN = gm->locN;
    RoutineHandle loading = LoadLocationScene(locN);
    if (!loading) co_return;
    co_await WaitFor(loading);
    // New objects go to the active scene: the location's own.
    Engine& e = Engine::current();
    if (!e.SetActiveScene(e.GetSceneByBuildIndex(sceneNow)))
        Log::Error("LoadStartEn: the scene of location " + std::to_string(locN) + " did not load");
    LoadGameValues();
    liveLocation = locN;
    ++loadsDone;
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
