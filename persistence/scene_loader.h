#pragma once
// The scene loader: every scene change goes through it. It keeps a queue of pending
// asynchronous scene operations, shows the loading screen with a progress bar while any is
// pending, and hands callers one routine handle that ends when the whole queue is done.
//
// It sits in persistence because the persistence component hands it its location loads;
// sign-in (accounts/, above) reaches it through `_single`.
#include "platform/context.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"

#include <memory>
#include <vector>

namespace aq {

class SceneLoader : public Component {
    AQ_COMPONENT(SceneLoader)
public:
    static constexpr int kMenuScene = 0;
    static constexpr int kGameScene = 1;
    static constexpr const char* kLoadingScene = "Loading";

    Ref<SceneObject> _loadScreen;
    Ref<Image> _loadingBar;
    bool isLoading = false;
    std::vector<std::shared_ptr<AsyncOperation>> asyncs;
    RoutineHandle cor;
    static inline Ref<SceneLoader> _single;
    static inline const ClassWide classWide{_single}; // empty when an engine starts
    bool ready = false;

    // The loading screen: the set one while it lives, else the active object "LoadScreen".
    SceneObject* loadScreen();
    // The bar: the set one while it lives, else the image on the active "ProgressLoadingBar".
    Image* loadingBar();

    // Enter the game: at once when ready, else as soon as the loader becomes ready.
    void SceneLoad();
    // Unload the menu scene and load scene `index` additively, both under the loading screen.
    // Ignored (with a log line) while scene `index` is loaded or being loaded.
    void SceneLoad(int index);
    // Leave the game for the menu.
    void Menu();
    // Queues one pending operation; the handle ends when every queued operation is done.
    RoutineHandle Loading(std::shared_ptr<AsyncOperation> async);
    // Keeps the loading screen up once the queue is done, until as many releases: the
    // persistence component holds it while its start-up load has not opened a location, so
    // nothing behind the screen can be pressed before there is ground to put a purchase on.
    void HoldScreen();
    void ReleaseScreen();

    Routine LoadStart();
    Routine SceneLoadEn();
    Routine LoadingEn();

protected:
    void Awake() override;
    void Start() override;

private:
    bool loadedOrLoading(int index) const;
    int screenHolds_ = 0;
    std::vector<std::pair<int, std::shared_ptr<AsyncOperation>>> sceneLoads_; // loads asked for by index
};

} // namespace aq
