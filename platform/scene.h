#pragma once
// Scene objects, their transforms and components, and scenes.
//
// Objects live in a scene (or in the template store, inert). Components get lifecycle
// hooks from the engine only; game code never calls them. Destruction is deferred to the
// end of the frame.
#include "platform/math.h"
#include "platform/object.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace aq {

class SceneObject;
class Component;
class Scene;
class Engine;
class Collider;
class RoutineState;
class Routine;
using RoutineHandle = std::shared_ptr<RoutineState>;

enum class Space { Self, World };

// ---------------------------------------------------------------------------------------------
class Transform : public Object {
public:
    SceneObject& gameObject() const { return *owner_; }

    Vector3 localPosition{0.f};
    Quaternion localRotation = identityRotation();
    Vector3 localScale{1.f};

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    // Direct child by name, or a path "a/b/c"; null when absent.
    Transform* Find(std::string_view name) const;
    Transform* root();
    bool IsChildOf(const Transform* t) const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    // Inline: the school reads and writes these several times per member and frame, and an
    // object without a parent needs no arithmetic.
    Vector3 position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }
    void setPosition(const Vector3& p) {
        localPosition = parent_ ? parent_->InverseTransformPoint(p) : p;
        hasChanged = true;
    }
    Quaternion rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }
    void setRotation(const Quaternion& q) {
        localRotation = Normalized(parent_ ? InverseRotation(parent_->rotation()) * q : q);
        hasChanged = true;
    }
    Vector3 eulerAngles() const { return EulerAngles(rotation()); }
    void setEulerAngles(const Vector3& e) { setRotation(Euler(e)); }
    Vector3 localEulerAngles() const { return EulerAngles(localRotation); }
    void setLocalEulerAngles(const Vector3& e) { localRotation = Euler(e); }
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * vec3::forward; }
    Vector3 right() const { return rotation() * vec3::right; }
    Vector3 up() const { return rotation() * vec3::up; }
    void setForward(const Vector3& f) { setRotation(LookRotation(f, vec3::up)); }

    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return InverseRotation(rotation()) * d; }

    void Translate(const Vector3& d, Space space = Space::Self);
    void Rotate(const Vector3& euler, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = vec3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = vec3::up) {
        LookAt(target.position(), worldUp);
    }

    // Set whenever position, rotation or scale are assigned through this API; tools clear it.
    bool hasChanged = false;

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

// ---------------------------------------------------------------------------------------------
class SceneObject : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool isTemplate() const;

    bool activeSelf() const { return active_; }
    // Inline: the engine asks it for every per-frame hook it calls.
    bool activeInHierarchy() const {
        if (!active_) return false;
        for (const Transform* t = transform_.parent_; t; t = t->parent_)
            if (!t->owner_->active_) return false;
        return true;
    }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // Created in the engine's active scene (or under `parent`, in the parent's scene).
    static SceneObject* Create(std::string name, Transform* parent = nullptr);
    // First active object of that name among loaded scenes.
    static SceneObject* Find(std::string_view name);

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth first in sibling order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) {
        T* found = nullptr;
        walk([&](SceneObject& o) {
            if (found) return false;
            if (!includeInactive && !o.activeInHierarchy()) return false;
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        walk([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return false;
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <class T> T* GetComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Pre-order walk; `visit` returns false to skip an object's children.
    void walk(const std::function<bool(SceneObject&)>& visit);

    SceneObject();
    SceneObject(const SceneObject&) = delete;
    ~SceneObject() override;

private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    friend class Scene;
    void attach(std::unique_ptr<Component> c);
    Transform transform_;
    Scene* scene_ = nullptr;
    size_t slot_ = 0; // index in the scene's object list
    bool active_ = true;
    bool pendingDestroy_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------------------------------------
class Component : public Object {
public:
    SceneObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    const std::string& name() const { return owner_->name; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

    template <class T> T* GetComponent() const { return owner_->GetComponent<T>(); }

    // Routines run between frames until they finish, the component is destroyed or its
    // object deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& h);
    void StopAllCoroutines();

    // Scheduled calls of this component's own operations, keyed by name.
    void Invoke(const std::string& name, std::function<void()> fn, float delay);
    void InvokeRepeating(const std::string& name, std::function<void()> fn, float delay, float rate);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // Copy of this component for Instantiate; every concrete component provides it through
    // AQ_COMPONENT.
    virtual std::unique_ptr<Component> clone() const = 0;

    // The per-frame hooks (Update, LateUpdate) a class overrides, as kUpdateHook | kLateUpdateHook.
    // AQ_COMPONENT works it out from the class; the engine's per-frame passes list only the
    // components that have the hook, since calling the empty base hook does nothing.
    static constexpr unsigned kUpdateHook = 1, kLateUpdateHook = 2;
    virtual unsigned frameHooks() const { return kUpdateHook | kLateUpdateHook; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

private:
    friend class Engine;
    friend class SceneObject;
    friend class Physics; // delivers the trigger hooks
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool inEnabledState_ = false; // OnEnable delivered and OnDisable not yet
    bool removed_ = false;        // Destroy(component) requested
    bool registered_ = false;
    unsigned char hooks_ = 0; // frameHooks() when registered
    // Where it sits in the engine's component lists (-1: absent), so that leaving them
    // costs the same whatever their length.
    long slot_ = -1, updateSlot_ = -1, lateUpdateSlot_ = -1;
};

// A hook the class does not declare (nor any class between it and Component) names
// Component's own, empty one.
#define AQ_COMPONENT(Type)                                                                                   \
public:                                                                                                      \
    std::unique_ptr<::aq::Component> clone() const override {                                                \
        return std::make_unique<Type>(*this);                                                                \
    }                                                                                                        \
    unsigned frameHooks() const override {                                                                   \
        using Hook = void (::aq::Component::*)();                                                            \
        return (std::is_same_v<decltype(&Type::Update), Hook> ? 0u : kUpdateHook) |                          \
               (std::is_same_v<decltype(&Type::LateUpdate), Hook> ? 0u : kLateUpdateHook);                   \
    }                                                                                                        \
                                                                                                             \
private:

// ---------------------------------------------------------------------------------------------
class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    std::vector<SceneObject*> GetRootGameObjects() const;
    // Every object of the scene in creation order.
    std::vector<SceneObject*> objects() const;

private:
    friend class Engine;
    friend class SceneObject;
    friend class Transform;
    std::string name_;
    int buildIndex_ = -1;
    bool loaded_ = false;
    bool isTemplateStore_ = false;
    // Creation order. A destroyed or moved object leaves an empty entry, and the engine closes
    // the gaps once a frame (compact()); every walk skips empty entries.
    std::vector<std::unique_ptr<SceneObject>> objects_;
    bool holes_ = false;
    void add(std::unique_ptr<SceneObject> o);
    void compact();
};

// ---------------------------------------------------------------------------------------------
// Creation, copying and destruction.

// A fresh, inert template root outside any scene. Build its tree and components, then copy it.
SceneObject* CreateTemplate(std::string name);
// Deep-copies `original`'s object tree (components included) into the active scene, or under
// `parent`. Handles inside the copied tree that point into the original tree are redirected
// to the copy. Returns the copy's root.
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent = nullptr);
// The same, returning the copy's counterpart of a component of the original tree.
template <class T>
T* Instantiate(const T& original, const Vector3& position, const Quaternion& rotation,
               Transform* parent = nullptr);
template <class T> T* Instantiate(const T& original, Transform* parent = nullptr);

// Deferred to the end of the frame; the destroyed hook runs then.
void Destroy(SceneObject* o);
void Destroy(Component* c);
// At once (tools and edit-time operations only).
void DestroyImmediate(SceneObject* o);

// Single-instance registration at creation: a live earlier instance in `single` wins and this
// component's object is destroyed (false); otherwise `self` registers (true). A destroyed
// instance reads empty, so it counts as absent.
template <class T> bool ClaimSingle(Ref<T>& single, T* self) {
    if (single && single.get() != self) {
        Destroy(&self->gameObject());
        return false;
    }
    single = self;
    return true;
}

namespace detail {
SceneObject* instantiateTree(const SceneObject& original, Transform* parent, const Vector3* position,
                             const Quaternion* rotation, const Object* wanted, Object** counterpart);
}

template <class T>
T* Instantiate(const T& original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    Object* counterpart = nullptr;
    const SceneObject& root = original.gameObject();
    detail::instantiateTree(root, parent, &position, &rotation, &original, &counterpart);
    return static_cast<T*>(counterpart);
}
template <class T> T* Instantiate(const T& original, Transform* parent) {
    Object* counterpart = nullptr;
    detail::instantiateTree(original.gameObject(), parent, nullptr, nullptr, &original, &counterpart);
    return static_cast<T*>(counterpart);
}

} // namespace aq
