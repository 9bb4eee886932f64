/*
 * Drives the whole game frame by frame, and owns the scenes, objects, routines, delayed calls and
 * services that take part in it. Step fixes the order within a frame: scene operations, Start,
 * physics triggers, Update, delayed and posted calls, service answers, routines, LateUpdate,
 * end-of-frame routines, and then the real freeing of destroyed things. Game code runs inside
 * these phases and may create or destroy at will, so lists are walked by index, removed entries
 * become null, and new work is queued for a later pass. Handles (Ref, or a component's life
 * handle) carry references across hooks, because they read empty once their target is gone.
 */
#include "platform/engine.h"

#include "platform/ads.h"
#include "platform/http.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/time.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unordered_set>

namespace aq {

Engine* Engine::current_ = nullptr;

namespace {
// Routines record the pass in which they suspended so that a pass never resumes what it
// has just suspended. Kept in the engine's context: the states are keyed by address, which
// a later engine's routines may reuse.
struct RoutineMeta {
    // The pass and the frame in which the routine last suspended; runRoutines compares both with
    // the current ones before resuming it.
    long pass = 0;
    long frame = 0;
};
struct RoutinePasses {
    // Goes up once per runRoutines call, so twice in a Step: once for the Frame phase and once for
    // EndOfFrame.
    long pass = 0;
    std::unordered_map<const RoutineState*, RoutineMeta> meta;
};
RoutinePasses& passes() {
    return Context::current().part<RoutinePasses>();
}
std::unordered_map<const RoutineState*, RoutineMeta>& meta() {
    return passes().meta;
}
} // namespace

// The context comes first: making it resets the class-wide fields and makes it the current one,
// which the routine passes and the random source rely on. The seed is read from config_, because
// the parameter has been moved from.
Engine::Engine(EngineConfig config)
    : context_(std::make_unique<Context>()), config_(std::move(config)), random_(config_.seed) {
    assert(!current_ && "only one engine at a time");
    current_ = this;
    context_->random = &random_;
    templates_ = std::make_unique<Scene>();
    templates_->name_ = "Templates";
    // Marks the store so that newObject keeps its objects out of builtObjects_; they are not woken
    // at the end of a build.
    templates_->isTemplateStore_ = true;
    physics_ = std::make_unique<Physics>();
    input_ = std::make_unique<Input>();
    settings_ = std::make_unique<Settings>(config_.dataDir);
    http_ = std::make_unique<HttpClient>(config_.httpTimeout);
    ads_ = std::make_unique<Advertisement>();
    ads_->LoadConfig(config_.dataDir);
    // Applied after LoadConfig, so an outcome given in the engine's config wins over the loaded
    // one. The store below follows the same order.
    if (config_.adOutcome) ads_->outcome = *config_.adOutcome;
    store_ = std::make_unique<Purchases>();
    store_->LoadConfig(config_.dataDir);
    if (config_.storeOutcome) store_->outcome = *config_.storeOutcome;
}

std::filesystem::path Engine::assetsDir() const {
    return config_.assetsDir.empty() ? std::filesystem::path(AQ_ASSET_DIR) : config_.assetsDir;
}

// Takes things down in dependency order. Coroutine frames go first, while the components and
// objects their locals may refer to still exist; the objects go later with their scenes. The
// context is still current here, which meta() needs.
Engine::~Engine() {
    for (auto* list : {&routines_, &routinesAdded_})
        for (auto& r : *list)
            if (r.state->h) {
                r.state->h.destroy();
                r.state->h = nullptr;
            }
    routines_.clear();
    routinesAdded_.clear();
    meta().clear();
    routinesOf_.clear();
    http_.reset();
    ads_.reset(); // unanswered requests are dropped: their game objects go next
    store_.reset();
    scheduled_.clear();
    invokesOf_.clear();
    // Objects are freed without hooks: the game is over.
    components_.clear();
    updaters_.clear();
    lateUpdaters_.clear();
    scenes_.clear();
    templates_.reset();
    physics_.reset();
    context_->random = nullptr; // the source goes before the context
    current_ = nullptr;
}

// ---- frame ---------------------------------------------------------------------------------------

void Engine::Step(float dt) {
    // Counted before anything runs, so a routine suspended during this Step carries this frame's
    // number and a Frame wait is not met until the next one.
    ++frame_;
    unscaledDeltaTime_ = dt;
    deltaTime_ = dt * timeScale;
    time_ += deltaTime_;
    unscaledTime_ += dt;

    // Scene operations come before runStarts, so the objects of a scene loaded now get Awake,
    // OnEnable, Start and their first Update within this same Step.
    advanceSceneOps();
    runStarts();
    if (triggerStep_) triggerStep_();
    {
        // A large scene's components and objects are out of cache from one frame to the
        // next. Their lines are asked for a few components ahead: the component first, then,
        // once its line is in, the object it sits on, so the loads overlap with the updates
        // before them.
        constexpr size_t kAhead = 8;
        // The count is taken before the loop: components registered by an Update are first updated
        // in the next frame. Entries removed meanwhile are null, not erased, so the indexes stay
        // valid.
        size_t n = updaters_.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) PrefetchSpan(updaters_[i + kAhead], 256);
            if (i + kAhead / 2 < n)
                if (const Component* next = updaters_[i + kAhead / 2])
                    PrefetchSpan(next->owner_, sizeof(SceneObject));
            Component* c = updaters_[i];
            if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
        }
    }
    runScheduled();
    // The list is swapped out first, so a function that posts another one defers it to the next
    // Step instead of growing the list being walked.
    if (!posted_.empty()) {
        std::vector<std::function<void()>> now;
        now.swap(posted_);
        for (auto& fn : now) fn();
    }
    http_->Poll();
    ads_->Poll(unscaledTime_);
    store_->Poll(unscaledTime_);
    // Runs after the polls, so a routine waiting for an answer that arrived in this Step can go on
    // in the same frame.
    runRoutines(RoutineWait::Phase::Frame);
    {
        size_t n = lateUpdaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = lateUpdaters_[i];
            if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
        }
    }
    runRoutines(RoutineWait::Phase::EndOfFrame);
    // Destruction waits until the hooks and routines of the frame are through. Then the component
    // lists close the gaps left by unregister, and the scenes those left by freeTree and moveTree.
    flushDestroy();
    flushComponentList();
    for (auto& sc : scenes_) sc->compact();
    templates_->compact();
    input_->EndFrame();
}

void Engine::Run(float seconds, float dt) {
    // Counts game time, not steps: at timeScale 0.5, Run(1, 0.25) advances 0.125 a step and takes
    // eight. The small margin keeps a rounding error in the sum from costing an extra step.
    double end = time_ + seconds - 1e-9;
    while (time_ < end) Step(dt);
}

// Reaches disabled components too, since they stay registered once awake. It only delivers the
// hook; nothing is destroyed here.
void Engine::Quit() {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = components_[i]) c->OnApplicationQuit();
}

// ---- lifecycle -----------------------------------------------------------------------------------

SceneObject* Engine::newObject(Scene& scene, std::string name) {
    auto o = std::make_unique<SceneObject>();
    o->name = std::move(name);
    SceneObject* raw = o.get();
    scene.add(std::move(o));
    // While a scene is being built the object is only noted; BuildInScene wakes it when the
    // outermost build is complete.
    if (building() && !scene.isTemplateStore_) builtObjects_.push_back(raw);
    return raw;
}

// Called when a component joins an object. Templates, objects without a scene and objects still
// being built get no hooks now; for a live object wakeObject passes over the components that are
// already awake.
void Engine::onAttached(Component* c) {
    SceneObject& o = c->gameObject();
    if (o.isTemplate() || !o.scene() || building()) return;
    if (!o.activeInHierarchy()) return; // woken when first activated
    wakeObject(o);
}

void Engine::deliverEnable(Component& c) {
    if (c.inEnabledState_) return;
    // The flag changes before the hook runs, so a hook that switches its own component off finds a
    // consistent state and gets the matching OnDisable. Together with deliverDisable this keeps
    // the two hooks strictly alternating.
    c.inEnabledState_ = true;
    c.OnEnable();
}

void Engine::deliverDisable(Component& c) {
    if (!c.inEnabledState_) return;
    c.inEnabledState_ = false;
    c.OnDisable();
}

// Brings an object's components to life: Awake once, then OnEnable if enabled, then a place in the
// queue for Start. It can be called again at no cost, since each stage is guarded by its own flag.
void Engine::wakeObject(SceneObject& o) {
    // Index loop: hooks may add components to this object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // Checked for each component because a hook before it may have deactivated the object. The
        // remaining ones then stay asleep until the next activation.
        if (!o.activeInHierarchy()) return;
        if (!c->awoken_) {
            c->awoken_ = true;
            // Registered before Awake, and only here, so a component that never woke is in none of
            // the frame lists and has no slot to release.
            registerComponent(c);
            c->Awake();
        }
        // Both conditions are read again after Awake, which may have disabled the component or its
        // object.
        if (c->enabled_ && o.activeInHierarchy() && !c->inEnabledState_) {
            deliverEnable(*c);
            if (!c->started_) startQueue_.push_back(c);
        }
    }
}

void Engine::wake(SceneObject& root) {
    root.walk([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return false;
        wakeObject(o);
        return true;
    });
}

// Follows a change of an object's active state down its tree. Activation goes through wake, which
// also gives first-time Awake calls; deactivation delivers OnDisable and stops the routines.
void Engine::onActiveChanged(SceneObject& root) {
    if (root.isTemplate() || building()) return;
    if (root.activeInHierarchy()) {
        wake(root);
        return;
    }
    root.walk([&](SceneObject& o) {
        // A descendant switched off by itself was already inactive before this change, so its
        // components have had their OnDisable.
        if (&o != &root && !o.activeSelf()) return false;
        for (auto& c : o.components_) {
            deliverDisable(*c);
            // Deactivating an object ends its components' routines for good. Disabling a single
            // component, in onEnabledChanged, leaves its routines running.
            stopRoutines(c.get());
        }
        return true;
    });
}

// A component that is not awake yet goes through wakeObject, so that its Awake comes before its
// OnEnable. An awake one gets only the enable or disable hook.
void Engine::onEnabledChanged(Component& c) {
    SceneObject& o = c.gameObject();
    if (o.isTemplate() || building() || !c.awoken_) {
        if (!c.awoken_ && c.enabled_ && !o.isTemplate() && !building() && o.activeInHierarchy())
            wakeObject(o);
        return;
    }
    if (c.enabled_ && o.activeInHierarchy()) {
        deliverEnable(c);
        // Switching off and on again before the first Start queues the component twice; runStarts
        // skips the second entry because started_ is set by then.
        if (!c.started_) startQueue_.push_back(&c);
    } else {
        deliverDisable(c);
    }
}

// Runs a builder with `scene` as the active scene and holds back the hooks until it is done, so an
// Awake can already find the other objects of the scene. Builds may nest: an inner one returns
// early and leaves its objects for the outermost to wake, in order of creation.
void Engine::BuildInScene(Scene& scene, const std::function<void()>& build) {
    Scene* prevActive = active_;
    active_ = &scene;
    ++buildDepth_;
    size_t first = builtObjects_.size();
    build();
    --buildDepth_;
    // The earlier active scene comes back; if there was none, the built scene stays active.
    active_ = prevActive ? prevActive : &scene;
    if (buildDepth_ > 0) return;
    std::vector<SceneObject*> objs(builtObjects_.begin() + static_cast<long>(first), builtObjects_.end());
    builtObjects_.resize(first);
    // Collect handles first: a hook may destroy objects of the batch.
    std::vector<Ref<SceneObject>> refs(objs.begin(), objs.end());
    for (auto& r : refs)
        if (SceneObject* o = r.get(); o && o->activeInHierarchy()) wakeObject(*o);
}

void Engine::runStarts() {
    std::vector<Ref<Component>> refs;
    // Works on a swapped-out batch: a component woken by one of these Start calls is started in
    // the next Step. Step requires started_, so it gets no Update before that.
    refs.swap(startQueue_);
    for (auto& r : refs) {
        Component* c = r.get();
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue; // queued again when enabled
        c->started_ = true;
        c->Start();
    }
}

// Puts the component in the full list and in those frame lists its hooks ask for, so Step does not
// visit components without the hook. Each slot remembers the position in its list, which lets
// unregister find the entry without a search.
void Engine::registerComponent(Component* c) {
    c->registered_ = true;
    c->hooks_ = static_cast<unsigned char>(c->frameHooks());
    c->slot_ = static_cast<long>(components_.size());
    components_.push_back(c);
    if (c->hooks_ & Component::kUpdateHook) {
        c->updateSlot_ = static_cast<long>(updaters_.size());
        updaters_.push_back(c);
    }
    if (c->hooks_ & Component::kLateUpdateHook) {
        c->lateUpdateSlot_ = static_cast<long>(lateUpdaters_.size());
        lateUpdaters_.push_back(c);
    }
}

void Engine::flushComponentList() {
    if (!componentsDirty_) return;
    // Closes the gaps in one pass, keeping the order, and renumbers the slots.
    auto compactList = [](std::vector<Component*>& list, long Component::*slot) {
        // Entries move down over the nulls: for [A, null, B], A keeps slot 0 and B moves from slot
        // 2 to 1. The slot must change together with the position, or unregister would clear
        // another component's entry.
        size_t kept = 0;
        for (Component* c : list) {
            if (!c) continue;
            c->*slot = static_cast<long>(kept);
            list[kept++] = c;
        }
        list.resize(kept);
    };
    compactList(components_, &Component::slot_);
    compactList(updaters_, &Component::updateSlot_);
    compactList(lateUpdaters_, &Component::lateUpdateSlot_);
    componentsDirty_ = false;
}

// ---- destruction ---------------------------------------------------------------------------------

void Engine::destroyLater(SceneObject* o) {
    if (o->pendingDestroy_) return;
    if (o->isTemplate()) {
        destroyNow(o);
        return;
    }
    o->pendingDestroy_ = true;
    destroyQueue_.emplace_back(o);
}

// The component keeps its place on the object until flushDestroy; removed_ keeps it from being
// queued twice.
void Engine::destroyLater(Component* c) {
    if (c->removed_) return;
    c->removed_ = true;
    componentDestroyQueue_.emplace_back(c);
}

void Engine::unregister(Component* c) {
    auto unlink = [&](std::vector<Component*>& list, long& slot) {
        if (slot < 0) return;
        assert(list[static_cast<size_t>(slot)] == c);
        // Nulled instead of erased, because this may happen while Step walks the list by index.
        // The dirty flag has flushComponentList close the gap at the end of the frame.
        list[static_cast<size_t>(slot)] = nullptr;
        slot = -1;
    };
    unlink(components_, c->slot_);
    unlink(updaters_, c->updateSlot_);
    unlink(lateUpdaters_, c->lateUpdateSlot_);
    c->registered_ = false;
    componentsDirty_ = true;
}

void Engine::flushDestroy() {
    // Repeats until both queues are empty, since OnDisable and OnDestroy hooks may queue more.
    // Each round works on swapped-out batches, so those additions do not disturb the walk.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>> cq;
        cq.swap(componentDestroyQueue_);
        for (auto& ref : cq) {
            Component* c = ref.get();
            if (!c) continue; // went with its object already
            SceneObject& o = c->gameObject();
            if (o.pendingDestroy_) continue; // goes with its object
            deliverDisable(*c);
            if (c->awoken_) c->OnDestroy();
            stopRoutines(c);
            cancelInvoke(c, nullptr);
            if (c->registered_) unregister(c);
            auto& cs = o.components_;
            // Erasing the owning pointer frees the component, so this comes last: the steps above
            // still use its address, slots and life handle.
            cs.erase(std::remove_if(cs.begin(), cs.end(), [c](auto& p) { return p.get() == c; }), cs.end());
        }
        std::vector<Ref<SceneObject>> q;
        q.swap(destroyQueue_);
        for (auto& root : q)
            if (SceneObject* o = root.get()) destroyNow(o); // empty: went with a tree queued before
    }
}

// Destroys a whole tree at once, in stages: the hooks for all its objects, then the removal from
// the engine's lists, then the cut from the parent, and finally the freeing. Hooks can therefore
// still reach the other objects of the tree. Templates go without hooks.
void Engine::destroyNow(SceneObject* root) {
    std::vector<SceneObject*> tree;
    root->walk([&](SceneObject& o) {
        tree.push_back(&o);
        return true;
    });
    bool hooks = !root->isTemplate();
    for (SceneObject* o : tree) {
        o->pendingDestroy_ = true;
        // By index, with the size read anew each time, because a hook may add a component to the
        // object.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (hooks) {
                deliverDisable(*c);
                if (c->awoken_) c->OnDestroy();
            }
            stopRoutines(c);
            cancelInvoke(c, nullptr);
        }
    }
    // Entries the tree leaves in the queues read empty once it is freed.
    for (SceneObject* o : tree)
        for (auto& c : o->components_)
            if (c->registered_) unregister(c.get());
    // builtObjects_ holds plain pointers. An object destroyed during a build must leave it, or
    // BuildInScene would make a handle to freed memory.
    if (!builtObjects_.empty()) {
        std::unordered_set<SceneObject*> dying(tree.begin(), tree.end());
        builtObjects_.erase(std::remove_if(builtObjects_.begin(), builtObjects_.end(),
                                           [&](SceneObject* o) { return dying.count(o) > 0; }),
                            builtObjects_.end());
    }
    // Only the root needs cutting from its parent; the links inside the tree go with it.
    if (Transform* p = root->transform().parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &root->transform()), sib.end());
        root->transform().parent_ = nullptr;
    }
    freeTree(tree);
}

void Engine::freeTree(std::vector<SceneObject*>& tree) {
    // In the scene's order, as the objects were created.
    std::sort(tree.begin(), tree.end(), [](const SceneObject* a, const SceneObject* b) {
        return a->scene_ != b->scene_ ? a->scene_ < b->scene_ : a->slot_ < b->slot_;
    });
    for (SceneObject* o : tree) {
        Scene& s = *o->scene_;
        s.holes_ = true;
        // The slot stays behind empty, so the other objects' slot numbers hold until the scene is
        // compacted at the end of the Step.
        s.objects_[o->slot_].reset();
    }
}

// ---- instantiate ---------------------------------------------------------------------------------

SceneObject* Engine::instantiate(const SceneObject& original, Transform* parent, const Vector3* position,
                                 const Quaternion* rotation, const Object* wanted, Object** counterpart) {
    Scene* scene = parent ? parent->gameObject().scene() : active_;
    if (!scene) scene = &CreateScene("Untitled");
    detail::RemapContext ctx;
    // The previous context is kept and put back, so a copy begun during another one does not take
    // over its map.
    detail::RemapContext* prev = detail::RemapContext::current();
    detail::RemapContext::current() = &ctx;

    std::function<SceneObject*(const SceneObject&, Transform*)> copy = [&](const SceneObject& src,
                                                                           Transform* into) -> SceneObject* {
        SceneObject* dst = newObject(*scene, src.name);
        dst->tag = src.tag;
        dst->layer = src.layer;
        dst->active_ = src.active_;
        const Transform& st = src.transform();
        Transform& dt = dst->transform();
        dt.localPosition = st.localPosition;
        dt.localRotation = st.localRotation;
        dt.localScale = st.localScale;
        if (into) {
            dt.parent_ = into;
            into->children_.push_back(&dt);
        }
        ctx.map[&src] = dst;
        ctx.map[&st] = &dt;
        for (auto& c : src.components_) {
            std::unique_ptr<Component> cc = c->clone();
            // The clone is neither awake nor registered yet; wake, or the end of the build, does
            // that.
            cc->owner_ = dst;
            ctx.map[c.get()] = cc.get();
            dst->components_.push_back(std::move(cc));
        }
        for (Transform* k : st.children()) copy(k->gameObject(), &dt);
        return dst;
    };
    SceneObject* root = copy(original, nullptr);
    detail::RemapContext::current() = prev;
    // Must wait for the whole tree: a component on the parent that refers to a child is cloned
    // before that child's copy exists.
    for (detail::RefBase* r : ctx.refs) r->remap(ctx);
    // Hands back the copy that matches `wanted`, for callers that passed a component and expect
    // its twin rather than the root object. It is null if `wanted` is not part of the tree.
    if (counterpart && wanted) {
        auto it = ctx.map.find(wanted);
        *counterpart = it == ctx.map.end() ? nullptr : it->second;
    }

    Transform& t = root->transform();
    if (parent) {
        t.parent_ = parent;
        parent->children_.push_back(&t);
    }
    // Applied last, so they replace the local pose copied from the original; without them the copy
    // keeps that local pose under its new parent.
    if (position) t.setPosition(*position);
    if (rotation) t.setRotation(*rotation);
    if (!building()) wake(*root);
    return root;
}

// ---- routines and scheduled calls ----------------------------------------------------------------

RoutineHandle Engine::startRoutine(Component* owner, Routine r) {
    auto state = std::make_shared<RoutineState>();
    state->h = r.release();
    if (!state->h) {
        state->done_ = true;
        return state;
    }
    Running run{state, owner ? owner->life() : nullptr, owner};
    resume(run); // runs up to its first wait at once
    if (!state->done_) {
        // Recorded as suspended now. Started from an Update in frame 5, a routine with a Frame
        // wait resumes in frame 6 at the earliest, while one with an EndOfFrame wait can resume at
        // the end of frame 5.
        meta()[state.get()] = {passes().pass, frame_};
        if (owner) routinesOf_[owner].push_back(Owned{state.get(), run.owner.get()});
        // Goes to a side list because runRoutines may be walking routines_ at this moment; the
        // next pass takes it in.
        routinesAdded_.push_back(std::move(run));
    }
    return state;
}

// Continues a routine to its next wait or its end. An exception that escapes it is logged and goes
// no further, so one failing routine does not stop the frame. At the end the coroutine frame is
// destroyed and h cleared, which tells the sweep there is nothing left to free.
void Engine::resume(Running& r) {
    RoutineState& s = *r.state;
    s.h.resume();
    if (s.h.done()) {
        if (auto err = s.h.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                Log::Error(std::string("routine failed: ") + e.what());
            } catch (...) {
                Log::Error("routine failed with an unknown error");
            }
        }
        s.h.destroy();
        s.h = nullptr;
        s.done_ = true;
    }
}

// Only marks the routine. It may be stopping itself, and a coroutine must not be destroyed while
// it runs; the sweep in runRoutines frees it.
void Engine::stopRoutine(const RoutineHandle& h) {
    if (!h || h->done_) return;
    h->stopped_ = true;
    h->done_ = true;
}

// The map is keyed by address, and a later component may get the address of a dead one, so each
// entry is also checked through its life handle.
void Engine::stopRoutines(const Component* owner) {
    auto it = routinesOf_.find(owner);
    if (it == routinesOf_.end()) return;
    for (const Owned& r : it->second)
        if (r.owner->ptr == owner && !r.state->done_) {
            r.state->stopped_ = true;
            r.state->done_ = true;
        }
}

// Resumes the routines that wait for this phase and are ready, then sweeps out the finished ones.
// Those started since the last pass join at its beginning.
void Engine::runRoutines(RoutineWait::Phase phase) {
    long pass = ++passes().pass;
    for (auto& r : routinesAdded_) routines_.push_back(std::move(r));
    routinesAdded_.clear();
    for (size_t i = 0; i < routines_.size(); ++i) {
        Running& r = routines_[i];
        RoutineState& s = *r.state;
        if (s.done_) continue;
        // The owner was destroyed, so the routine ends with it. A routine started without an owner
        // has no handle and passes this test.
        if (r.owner && !r.owner->ptr) {
            s.done_ = true;
            continue;
        }
        auto& m = meta()[&s];
        // Already suspended in this pass: resuming it again would let a routine whose wait is
        // ready at once run on without a frame going by.
        if (m.pass >= pass) continue;
        auto& w = s.h.promise().wait;
        if (w.phase != phase) continue;
        // Each Frame wait lasts into a later frame at least, even one of zero seconds. A missing
        // ready test then counts as ready.
        if (phase == RoutineWait::Phase::Frame && m.frame >= frame_) continue;
        if (w.ready && !w.ready()) continue;
        Running copy = r; // the list may grow while it runs
        resume(copy);
        if (!copy.state->done_) meta()[copy.state.get()] = {passes().pass, frame_};
    }
    // Finished and stopped routines leave the list here, never mid-walk.
    auto gone = [this](Running& r) {
        if (!r.state->done_) return false;
        // A frame is still there if the routine was stopped or lost its owner before reaching its
        // end. Its records in meta and routinesOf_ go too, as both are keyed by addresses that may
        // be reused.
        if (r.state->h) {
            r.state->h.destroy();
            r.state->h = nullptr;
        }
        meta().erase(r.state.get());
        if (r.key) {
            auto it = routinesOf_.find(r.key);
            auto& mine = it->second;
            mine.erase(std::find_if(mine.begin(), mine.end(),
                                    [&](const Owned& o) { return o.state == r.state.get(); }));
            if (mine.empty()) routinesOf_.erase(it);
        }
        return true;
    };
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), gone), routines_.end());
}

// Schedules a call on game time, so it stands still at timeScale 0. A negative rate means a single
// call. scheduled_ owns the entry and invokesOf_ only points at it, so the two must be cleaned up
// together, as runScheduled does.
void Engine::invoke(Component* owner, const std::string& name, std::function<void()> fn, float delay,
                    float rate) {
    auto s = std::make_unique<Scheduled>();
    s->owner = owner->life();
    s->key = owner;
    s->name = name;
    s->fn = std::move(fn);
    s->due = time_ + delay;
    s->rate = rate;
    invokesOf_[owner].push_back(s.get());
    scheduled_.push_back(std::move(s));
}

// A component's entries may outlive it until the next pass drops them, and a new component
// may take its address: an entry counts only while its owner's handle still points at it.
void Engine::cancelInvoke(const Component* owner, const std::string* name) {
    auto it = invokesOf_.find(owner);
    if (it == invokesOf_.end()) return;
    for (Scheduled* s : it->second)
        if (s->owner->ptr == owner && (!name || s->name == *name)) s->cancelled = true;
}

bool Engine::isInvoking(const Component* owner, const std::string& name) const {
    auto it = invokesOf_.find(owner);
    if (it == invokesOf_.end()) return false;
    for (const Scheduled* s : it->second)
        if (!s->cancelled && s->owner->ptr == owner && s->name == name) return true;
    return false;
}

void Engine::runScheduled() {
    // Calls scheduled by the calls made here lie beyond n and wait for the next Step, even with no
    // delay.
    size_t n = scheduled_.size();
    for (size_t i = 0; i < n; ++i) {
        Scheduled* s = scheduled_[i].get();
        if (s->cancelled || !s->owner || !s->owner->ptr) {
            s->cancelled = true;
            continue;
        }
        if (s->due > time_ + 1e-9) continue;
        // Settled before the call, so a single call no longer counts as pending while it runs. A
        // repeating one moves on from its due time, not from the current time, and so does not
        // drift: due at 1.0 with rate 0.5 and run at 1.1, it is next due at 1.5. A rate of 0 still
        // moves forward a little and fires once per Step.
        if (s->rate < 0.f)
            s->cancelled = true;
        else
            s->due += std::max(s->rate, 1e-6f);
        auto fn = s->fn; // the call may schedule or cancel
        fn();
    }
    // Drops the pointer in invokesOf_ before the entry itself is freed.
    auto gone = [this](const std::unique_ptr<Scheduled>& s) {
        if (!s->cancelled) return false;
        auto it = invokesOf_.find(s->key);
        auto& mine = it->second;
        mine.erase(std::find(mine.begin(), mine.end(), s.get()));
        if (mine.empty()) invokesOf_.erase(it);
        return true;
    };
    scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), gone), scheduled_.end());
}

namespace detail {
// The end time is fixed when the wait is made, and the routine goes on in the first frame that
// reaches it: a wait of 0.5 from time 2.0 with steps of 0.2 ends at 2.6. It follows timeScale;
// waitSecondsRealtime does not and also ends while the game is paused.
RoutineWait waitSeconds(float seconds) {
    double until = Engine::current().time() + seconds;
    return {RoutineWait::Phase::Frame, [until] { return Engine::current().time() >= until - 1e-9; }};
}
RoutineWait waitSecondsRealtime(float seconds) {
    double until = Engine::current().unscaledTime() + seconds;
    return {RoutineWait::Phase::Frame, [until] { return Engine::current().unscaledTime() >= until - 1e-9; }};
}
} // namespace detail

// A null operation counts as done, so waiting on a LoadSceneAsync that was refused just goes on in
// the next frame. The captured pointer keeps the operation alive for the wait.
detail::WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> op) {
    return {{RoutineWait::Phase::Frame, [op = std::move(op)] { return !op || op->isDone(); }}};
}

// ---- scenes --------------------------------------------------------------------------------------

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder build) {
    // Stores the builder to be run at each load of the scene; registering the same index again
    // replaces it.
    builds_[buildIndex] = Build{std::move(name), std::move(build)};
}

int Engine::buildIndexOf(const std::string& name) const {
    for (auto& [i, b] : builds_)
        if (b.name == name) return i;
    return -1;
}

Scene& Engine::CreateScene(const std::string& name) {
    auto s = std::make_unique<Scene>();
    s->name_ = name;
    s->loaded_ = true;
    Scene* raw = s.get();
    scenes_.push_back(std::move(s));
    if (!active_) active_ = raw;
    return *raw;
}

// Refuses the scene of kept objects, so new objects do not land there by default.
bool Engine::SetActiveScene(Scene* s) {
    if (!s || !s->loaded_ || s == keep_) return false;
    active_ = s;
    return true;
}

Scene* Engine::GetSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s.get() != keep_ && s->name_ == name) return s.get();
    return nullptr;
}

Scene* Engine::GetSceneByBuildIndex(int buildIndex) const {
    for (auto& s : scenes_)
        if (s.get() != keep_ && s->buildIndex_ == buildIndex) return s.get();
    return nullptr;
}

int Engine::sceneCount() const {
    int n = 0;
    for (auto& s : scenes_)
        if (s.get() != keep_) ++n;
    return n;
}

// Counts only the ordinary scenes, as sceneCount does: with [A, kept, B], index 1 gives B. An
// index out of range gives null.
Scene* Engine::GetSceneAt(int i) const {
    for (auto& s : scenes_)
        if (s.get() != keep_ && i-- == 0) return s.get();
    return nullptr;
}

// Visits the kept objects as well, unlike the scene lookups above, until `f` returns false. Slots
// emptied since the last compaction are skipped. `f` must not add or remove scenes.
void Engine::forEachLoadedObject(const std::function<bool(SceneObject&)>& f) const {
    for (auto& s : scenes_) {
        if (!s->loaded_) continue;
        for (size_t i = 0; i < s->objects_.size(); ++i)
            if (SceneObject* o = s->objects_[i].get(); o && !f(*o)) return;
    }
}

SceneObject* Engine::FindObject(std::string_view name) const {
    SceneObject* out = nullptr;
    forEachLoadedObject([&](SceneObject& o) {
        if (o.name == name && o.activeInHierarchy()) {
            out = &o;
            return false;
        }
        return true;
    });
    return out;
}

// Moves ownership of each object to the other scene. The objects keep their addresses, so pointers
// and handles to them stay valid; the old slots are left empty for the next compaction.
void Engine::moveTree(SceneObject& root, Scene& to) {
    Scene* from = root.scene_;
    if (from == &to) return;
    std::vector<SceneObject*> tree;
    root.walk([&](SceneObject& o) {
        tree.push_back(&o);
        return true;
    });
    for (SceneObject* o : tree) {
        if (o->scene_ != from) continue;
        to.add(std::move(from->objects_[o->slot_]));
        from->holes_ = true;
    }
}

void Engine::DontDestroyOnLoad(SceneObject* o) {
    if (!o) return;
    if (!keep_) {
        auto s = std::make_unique<Scene>();
        s->name_ = "DontDestroyOnLoad";
        s->loaded_ = true;
        keep_ = s.get();
        scenes_.push_back(std::move(s));
    }
    // The whole tree moves, from its topmost object down, even when `o` is a child deep inside it.
    SceneObject* root = &o->transform().root()->gameObject();
    moveTree(*root, *keep_);
}

void Engine::unloadNow(Scene* s) {
    auto roots = s->GetRootGameObjects();
    // Handles, because the hooks run by destroying one root may destroy another.
    std::vector<Ref<SceneObject>> refs(roots.begin(), roots.end());
    for (auto& r : refs)
        if (SceneObject* o = r.get()) destroyNow(o);
    s->loaded_ = false;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
    // Keeps the scene alive until the function ends, so it is freed only after active_ has moved
    // on to another ordinary scene, or to null.
    std::unique_ptr<Scene> hold;
    if (it != scenes_.end()) {
        hold = std::move(*it);
        scenes_.erase(it);
    }
    if (active_ == s) {
        active_ = nullptr;
        for (auto& x : scenes_)
            if (x.get() != keep_) {
                active_ = x.get();
                break;
            }
    }
}

// Builds a registered scene now. An unknown index is reported before anything is unloaded, so the
// present scenes survive a failed request.
void Engine::loadNow(int buildIndex, LoadSceneMode mode) {
    auto b = builds_.find(buildIndex);
    if (b == builds_.end()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it has not been registered");
        return;
    }
    if (mode == LoadSceneMode::Single) {
        // Collected first, since unloadNow erases from scenes_. The kept objects stay, which is
        // how they outlive a Single load.
        std::vector<Scene*> old;
        for (auto& s : scenes_)
            if (s.get() != keep_) old.push_back(s.get());
        for (Scene* s : old) unloadNow(s);
    }
    auto s = std::make_unique<Scene>();
    s->name_ = b->second.name;
    s->buildIndex_ = buildIndex;
    s->loaded_ = true;
    Scene* raw = s.get();
    scenes_.push_back(std::move(s));
    if (mode == LoadSceneMode::Single || !active_) active_ = raw;
    // A copy, so registering this index again during the build cannot replace the function while
    // it runs.
    SceneBuilder build = b->second.build;
    BuildInScene(*raw, [&] { build(*raw); });
}

std::shared_ptr<AsyncOperation> Engine::queueOp(bool load, int buildIndex, LoadSceneMode mode, bool async) {
    auto op = std::make_shared<AsyncOperation>();
    // With 1, the operation runs in the next Step if nothing is queued before it. An async one
    // with asyncFrames 3 waits through two Steps, adding 0.3 to its progress in each, and loads in
    // the third.
    op->framesLeft_ = async ? std::max(1, config_.asyncFrames) : 1;
    ops_.push_back(PendingOp{op, load, buildIndex, mode});
    return op;
}

// Only queues the load: the current frame runs to its end with the old scene, and the change comes
// in a later Step.
void Engine::LoadScene(int buildIndex, LoadSceneMode mode) {
    queueOp(true, buildIndex, mode, false);
}
void Engine::LoadScene(const std::string& name, LoadSceneMode mode) {
    int i = buildIndexOf(name);
    if (i < 0) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return;
    }
    LoadScene(i, mode);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!builds_.count(buildIndex)) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it has not been registered");
        return nullptr;
    }
    return queueOp(true, buildIndex, mode, true);
}
std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    int i = buildIndexOf(name);
    if (i < 0) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return nullptr;
    }
    return LoadSceneAsync(i, mode);
}

std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(int buildIndex) {
    if (!GetSceneByBuildIndex(buildIndex)) {
        Log::Error("Scene to unload is invalid: build index " + std::to_string(buildIndex));
        return nullptr;
    }
    return queueOp(false, buildIndex, LoadSceneMode::Additive, true);
}
std::shared_ptr<AsyncOperation> Engine::UnloadSceneAsync(const std::string& name) {
    Scene* s = GetSceneByName(name);
    if (!s) {
        Log::Error("Scene to unload is invalid: " + name);
        return nullptr;
    }
    return UnloadSceneAsync(s->buildIndex_);
}

void Engine::advanceSceneOps() {
    // One operation at a time, in request order, like a loading queue.
    while (!ops_.empty()) {
        PendingOp& p = ops_.front();
        AsyncOperation& op = *p.op;
        p.started = true;
        if (op.framesLeft_ > 1) {
            --op.framesLeft_;
            op.progress_ = std::min(0.9f, op.progress_ + 0.9f / static_cast<float>(config_.asyncFrames));
            return;
        }
        // A load held back by its caller waits here at 0.9 and keeps its place at the front, so
        // the operations behind it wait too.
        if (p.load && !op.allowSceneActivation) {
            op.progress_ = 0.9f;
            return;
        }
        // Taken off the queue before it runs, because hooks in the load or unload may queue more
        // operations and move the entries that p refers to.
        PendingOp done = std::move(p);
        ops_.erase(ops_.begin());
        if (done.load)
            loadNow(done.buildIndex, done.mode);
        else if (Scene* s = GetSceneByBuildIndex(done.buildIndex))
            unloadNow(s);
        // Set after the work is done, so a routine waiting on the operation resumes in this same
        // Step with the scene already in place.
        done.op->progress_ = 1.f;
        done.op->done_ = true;
        return;
    }
}

// ---- Time facade -------------------------------------------------------------------------------------

float Time::deltaTime() {
    return Engine::current().deltaTime();
}
float Time::unscaledDeltaTime() {
    return Engine::current().unscaledDeltaTime();
}
// Rounded to float, which grows coarser as the run gets longer; timeAsDouble keeps the full
// precision.
float Time::time() {
    return static_cast<float>(Engine::current().time());
}
double Time::timeAsDouble() {
    return Engine::current().time();
}
float Time::unscaledTime() {
    return static_cast<float>(Engine::current().unscaledTime());
}
// The sum of the dt values passed to Step, not a reading of a clock, so it does not move within a
// frame.
float Time::realtimeSinceStartup() {
    return static_cast<float>(Engine::current().unscaledTime());
}
float Time::timeScale() {
    return Engine::current().timeScale;
}
// Takes effect with the next Step, as deltaTime for the current one is already worked out.
void Time::setTimeScale(float s) {
    Engine::current().timeScale = s;
}
long Time::frameCount() {
    return Engine::current().frameCount();
}

} // namespace aq
