#pragma once
// The engine: owns scenes, the component lists, the routine scheduler, the clock, the random
// source and the log, and runs one frame at a time.
//
// Frame order (Engine::Step), top to bottom:
//   1. advance the clock
//   2. pending scene operations (loads and unloads) make progress
//   3. first-frame hooks (Start) of components that have not had it
//   4. trigger volumes: enter and leave events
//   5. per-frame hooks (Update)
//   6. scheduled calls, callbacks posted to the main thread, one poll of the HTTP transfers,
//      then routines waiting in the frame phase (a routine awaiting a request resumes in the
//      frame the request ended)
//   7. late hooks (LateUpdate)
//   8. routines waiting for the end of the frame
//   9. deferred destruction (destroyed hooks run here)
//  10. per-frame input state is cleared
// Lists changed while they are walked (components added, routines started) take effect at
// the next pass; nothing is removed from a list mid-walk.
#include "platform/ads.h"
#include "platform/context.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/store.h"

#include <cassert>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace aq {

class Physics;
class Input;
class Settings;
class HttpClient;

enum class LoadSceneMode { Single, Additive };

// A scene load or unload finishing over later frames.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // While false, a load stops at 0.9 and waits.
    bool allowSceneActivation = true;

private:
    friend class Engine;
    float progress_ = 0.f;
    bool done_ = false;
    int framesLeft_ = 0;
};

struct EngineConfig {
    uint32_t seed = 12345;
    // Persistent data folder; empty keeps stored settings and files in memory only.
    std::filesystem::path dataDir;
    // The one folder every asset is read from; empty: the source tree of a development build.
    std::filesystem::path assetsDir{};
    // Frames an asynchronous scene operation takes to finish.
    int asyncFrames = 3;
    // Time limit of each HTTP request, in seconds of real time.
    float httpTimeout = 15.f;
    // Outcome of the stand-in rewarded videos; empty keeps the config file's, else watched.
    std::optional<AdOutcome> adOutcome = std::nullopt;
    // Outcome of the stand-in store's purchases; empty keeps the config file's, else purchased.
    std::optional<PurchaseOutcome> storeOutcome = std::nullopt;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Inline: asked for on every ray cast and random number.
    static Engine& current() {
        assert(current_ && "no engine: create an aq::Engine first");
        return *current_;
    }
    static bool exists() { return current_ != nullptr; }

    // One frame of `dt` seconds (unscaled).
    void Step(float dt);
    // Steps frames of `dt` until `seconds` of game time have passed.
    void Run(float seconds, float dt);
    // Delivers the quit hook to every live component.
    void Quit();

    // ---- scenes
    using SceneBuilder = std::function<void(Scene&)>;
    void RegisterScene(int buildIndex, std::string name, SceneBuilder build);
    int sceneCountInBuildSettings() const { return static_cast<int>(builds_.size()); }
    // Synchronous: the scene is in place at the next frame.
    void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                   LoadSceneMode mode = LoadSceneMode::Additive);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                   LoadSceneMode mode = LoadSceneMode::Additive);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    // A new empty loaded scene (tests and tools).
    Scene& CreateScene(const std::string& name);
    Scene* activeScene() const { return active_; }
    bool SetActiveScene(Scene* s);
    Scene* GetSceneByName(const std::string& name) const;
    Scene* GetSceneByBuildIndex(int buildIndex) const;
    int sceneCount() const;
    Scene* GetSceneAt(int i) const;
    // Moves the object's tree to the scene kept across scene changes.
    void DontDestroyOnLoad(SceneObject* o);
    Scene& templateStore() { return *templates_; }

    // Runs `build` with lifecycle hooks held back; when it returns, every object created in
    // it is woken in creation order, as a scene that has just loaded.
    void BuildInScene(Scene& scene, const std::function<void()>& build);

    // ---- lookups among loaded scenes (active objects only)
    template <class T> T* FindObjectOfType() const {
        T* out = nullptr;
        forEachLoadedObject([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return true;
            if (T* t = o.GetComponent<T>()) {
                out = t;
                return false;
            }
            return true;
        });
        return out;
    }
    template <class T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        forEachLoadedObject([&](SceneObject& o) {
            if (!o.activeInHierarchy()) return true;
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    SceneObject* FindObject(std::string_view name) const;
    // Objects in loaded scenes, scene by scene, creation order; `f` returns false to stop.
    void forEachLoadedObject(const std::function<bool(SceneObject&)>& f) const;

    // ---- services
    // The run-wide state, made and freed with this engine.
    Context& context() { return *context_; }
    RandomSource& random() { return random_; }
    Physics& physics() { return *physics_; }
    Input& input() { return *input_; }
    Settings& settings() { return *settings_; }
    HttpClient& http() { return *http_; }
    Advertisement& ads() { return *ads_; }
    Purchases& store() { return *store_; }
    const std::filesystem::path& dataDir() const { return config_.dataDir; }
    std::filesystem::path assetsDir() const;

    // ---- clock
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float timeScale = 1.f;
    long frameCount() const { return frame_; }

    // ---- used by the scene and routine layers
    RoutineHandle startRoutine(Component* owner, Routine r);
    void stopRoutine(const RoutineHandle& h);
    void stopRoutines(const Component* owner);
    void invoke(Component* owner, const std::string& name, std::function<void()> fn, float delay, float rate);
    void cancelInvoke(const Component* owner, const std::string* name);
    bool isInvoking(const Component* owner, const std::string& name) const;
    // Runs `fn` on the main thread in the next frame's scheduled phase (outside libraries'
    // callbacks arrive this way). Posts made while the queue runs wait for the frame after.
    void post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }
    void destroyLater(SceneObject* o);
    void destroyLater(Component* c);
    void destroyNow(SceneObject* o);
    void onAttached(Component* c);
    void onActiveChanged(SceneObject& o);
    void onEnabledChanged(Component& c);
    SceneObject* newObject(Scene& scene, std::string name);
    void moveTree(SceneObject& root, Scene& to);
    SceneObject* instantiate(const SceneObject& original, Transform* parent, const Vector3* position,
                             const Quaternion* rotation, const Object* wanted, Object** counterpart);
    bool building() const { return buildDepth_ > 0; }
    using TriggerStep = std::function<void()>;
    void setTriggerStep(TriggerStep step) { triggerStep_ = std::move(step); }

private:
    struct Build {
        std::string name;
        SceneBuilder build;
    };
    struct Running {
        RoutineHandle state;
        std::shared_ptr<detail::Life> owner;
        const Component* key = nullptr; // its entry in routinesOf_
    };
    // A running routine by its owner, for stopping a component's routines without a walk over
    // all of them. Entries may outlive the owner until the next pass drops them, and a new
    // component may take its address: an entry is the owner's only while the owner's handle
    // still points at it.
    struct Owned {
        RoutineState* state;
        const detail::Life* owner;
    };
    struct Scheduled {
        std::shared_ptr<detail::Life> owner;
        const Component* key; // its entry in invokesOf_
        std::string name;
        std::function<void()> fn;
        double due;
        float rate; // < 0: once
        bool cancelled = false;
    };
    struct PendingOp {
        std::shared_ptr<AsyncOperation> op;
        bool load;
        int buildIndex;
        LoadSceneMode mode;
        bool started = false;
    };

    void wake(SceneObject& root);
    void wakeObject(SceneObject& o);
    void deliverEnable(Component& c);
    void deliverDisable(Component& c);
    void runStarts();
    void runRoutines(RoutineWait::Phase phase);
    void resume(Running& r);
    void runScheduled();
    void flushDestroy();
    void flushComponentList();
    void registerComponent(Component* c);
    void unregister(Component* c); // takes a destroyed component out of the frame lists
    void freeTree(std::vector<SceneObject*>& tree);
    void advanceSceneOps();
    void loadNow(int buildIndex, LoadSceneMode mode);
    void unloadNow(Scene* s);
    int buildIndexOf(const std::string& name) const;
    std::shared_ptr<AsyncOperation> queueOp(bool load, int buildIndex, LoadSceneMode mode, bool async);

    static Engine* current_;
    std::unique_ptr<Context> context_; // first in, last out: the members below use it
    EngineConfig config_;
    RandomSource random_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<Advertisement> ads_;
    std::unique_ptr<Purchases> store_;

    std::map<int, Build> builds_;
    std::vector<std::unique_ptr<Scene>> scenes_; // loaded scenes, in load order
    std::unique_ptr<Scene> templates_;
    Scene* keep_ = nullptr; // the scene kept across scene changes
    Scene* active_ = nullptr;
    std::vector<PendingOp> ops_;

    std::vector<Component*> components_; // every woken component, creation order
    // The same, limited to the components whose class has an Update, or a LateUpdate, hook.
    std::vector<Component*> updaters_, lateUpdaters_;
    // Queues hold handles: an entry destroyed before its turn reads empty and is passed over,
    // so destroying never has to search them.
    std::vector<Ref<Component>> startQueue_;
    bool componentsDirty_ = false;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<Running> routines_;
    std::vector<Running> routinesAdded_;
    std::unordered_map<const Component*, std::vector<Owned>> routinesOf_;
    std::vector<std::unique_ptr<Scheduled>> scheduled_; // in scheduling order
    // The same by component, for cancelling and asking without a walk over all of them.
    std::unordered_map<const Component*, std::vector<Scheduled*>> invokesOf_;
    std::vector<std::function<void()>> posted_;
    int buildDepth_ = 0;
    std::vector<SceneObject*> builtObjects_;
    TriggerStep triggerStep_;

    float deltaTime_ = 0.f, unscaledDeltaTime_ = 0.f;
    double time_ = 0.0, unscaledTime_ = 0.0;
    long frame_ = 0;
};

} // namespace aq
