/*
 * Runs scene loads and unloads through one queue, `asyncs`, which the LoadingEn coroutine works
 * through in order while the loading screen is up. SceneLoad(int) and Menu feed it by way of
 * Loading, which starts the coroutine only when none is running. Start comes first: its LoadStart
 * adds the loading scene and then sets `ready`, which the SceneLoad without an index waits for.
 * `isLoading` and `screenHolds_` together decide when the screen may be hidden.
 */
#include "persistence/scene_loader.h"

#include "persistence/save_load_manager.h"
#include "platform/log.h"

#include <string>

namespace aq {

void SceneLoader::Awake() {
    // A second loader (the menu scene loaded again) removes itself and leaves `_single` alone.
    ClaimSingle(_single, this);
}

void SceneLoader::Start() {
    // A loader that lost the claim in Awake stops here, so the loading scene is not added twice.
    if (_single.get() != this) return;
    Engine::current().DontDestroyOnLoad(&gameObject());
    StartCoroutine(LoadStart());
}

SceneObject* SceneLoader::loadScreen() {
    if (!_loadScreen) _loadScreen = SceneObject::Find("LoadScreen");
    return _loadScreen.get();
}

Image* SceneLoader::loadingBar() {
    if (!_loadingBar)
        if (SceneObject* o = SceneObject::Find("ProgressLoadingBar")) _loadingBar = o->GetComponent<Image>();
    return _loadingBar.get();
}

Routine SceneLoader::LoadStart() {
    Engine::current().LoadScene(kLoadingScene, LoadSceneMode::Additive);
    co_await NextFrame();
    // This first lookup also caches the screen while it is still active; once hidden, a search by
    // name would not find it.
    if (SceneObject* s = loadScreen()) s->SetActive(false);
    ready = true;
}

void SceneLoader::SceneLoad() {
    if (ready)
        SceneLoad(kGameScene);
    else
        StartCoroutine(SceneLoadEn());
}

Routine SceneLoader::SceneLoadEn() {
    while (!ready) co_await EndOfFrame();
    SceneLoad(kGameScene);
}

bool SceneLoader::loadedOrLoading(int index) const {
    if (Engine::current().GetSceneByBuildIndex(index)) return true;
    // Finished operations do not count, so a scene that was unloaded since can be loaded again.
    for (const auto& [i, op] : sceneLoads_)
        if (i == index && op && !op->isDone()) return true;
    return false;
}

void SceneLoader::SceneLoad(int index) {
    // A silent sign-in can succeed after the player pressed a menu button: the game scene
    // must still be loaded only once.
    if (loadedOrLoading(index)) {
        Log::Info("Scene " + std::to_string(index) + " is already loaded or loading: request ignored");
        return;
    }
    Engine& e = Engine::current();
    if (e.GetSceneByBuildIndex(kMenuScene)) Loading(e.UnloadSceneAsync(kMenuScene));
    auto op = e.LoadSceneAsync(index, LoadSceneMode::Additive);
    std::erase_if(sceneLoads_, [](const auto& p) { return !p.second || p.second->isDone(); });
    sceneLoads_.emplace_back(index, op);
    Loading(op);
}

void SceneLoader::Menu() {
    Engine& e = Engine::current();
    if (SaveLoadManager* slm = e.FindObjectOfType<SaveLoadManager>()) {
        // Before any location was loaded there is no location scene to unload.
        if (slm->sceneNow != -1 && e.GetSceneByBuildIndex(slm->sceneNow))
            Loading(e.UnloadSceneAsync(slm->sceneNow));
        if (e.GetSceneByBuildIndex(kGameScene)) Loading(e.UnloadSceneAsync(kGameScene));
    }
    Loading(e.LoadSceneAsync(kMenuScene, LoadSceneMode::Additive));
}

RoutineHandle SceneLoader::Loading(std::shared_ptr<AsyncOperation> async) {
    if (async)
        asyncs.push_back(std::move(async));
    else
        Log::Error("SceneLoader: no scene operation to wait for");
    // The running coroutine also reaches the operation just queued, so its handle serves this
    // caller too.
    if (isLoading) return cor;
    cor = StartCoroutine(LoadingEn());
    return cor;
}

Routine SceneLoader::LoadingEn() {
    isLoading = true;
    if (SceneObject* s = loadScreen()) s->SetActive(true);
    // The length is read at every step: operations queued meanwhile are worked through here.
    for (size_t i = 0; i < asyncs.size(); ++i) {
        while (!asyncs[i]->isDone()) {
            co_await NextFrame();
            // With two operations, the first half done gives (0.5 + 0) / 2 = 0.25 and the second
            // half done 0.75; one queued meanwhile raises the divisor, so the bar can move back.
            if (Image* bar = loadingBar())
                bar->fillAmount =
                    (asyncs[i]->progress() + static_cast<float>(i)) / static_cast<float>(asyncs.size());
        }
    }
    asyncs.clear();
    if (screenHolds_ == 0)
        if (SceneObject* s = loadScreen()) s->SetActive(false);
    isLoading = false;
}

void SceneLoader::HoldScreen() {
    ++screenHolds_;
    if (SceneObject* s = loadScreen()) s->SetActive(true);
}

void SceneLoader::ReleaseScreen() {
    // Of two holds, the first release only lowers the count; the last hides the screen, or leaves
    // that to LoadingEn while the queue runs. A release without a hold does nothing.
    if (screenHolds_ == 0 || --screenHolds_ > 0 || isLoading) return;
    if (SceneObject* s = loadScreen()) s->SetActive(false);
}

} // namespace aq
