/*
 * Implements the scene tree: transforms convert between local and world space by recursing through
 * their parents, objects own their components, and scenes own their objects in a flat list. Parent
 * and child links are plain pointers that SetParent keeps matched on both sides. Work that
 * involves hooks, timing, copying or destruction is handed to the current Engine. Calls guarded by
 * Engine::exists() also work without one; the others need it.
 */
#include "platform/scene.h"

#include "platform/engine.h"

#include <algorithm>

namespace aq {

// ---- Transform ---------------------------------------------------------------------------------

Transform* Transform::Find(std::string_view name) const {
    // For "a/b" the head is "a" and the rest goes to the recursive call. If one child "a" has no
    // "b", later siblings named "a" are still tried.
    auto slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject().name == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* t = c->Find(name.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as its own child here, which lets the assertion in SetParent reject
// self-parenting too. A null argument gives false.
bool Transform::IsChildOf(const Transform* t) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == t) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would keep every walk up the parent chain from ending.
    assert(!(parent && parent->IsChildOf(this)) && "a transform cannot become a child of its own descendant");
    Vector3 wp{};
    Quaternion wr{};
    Vector3 ws{};
    // The world pose has to be read before relinking, because these getters go through the old
    // parent.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        Scene* to = parent->gameObject().scene();
        // The whole subtree follows the new parent into its scene; detaching to no parent leaves
        // the scene as it was.
        if (to != owner_->scene() && to && Engine::exists()) Engine::current().moveTree(*owner_, *to);
    }
    if (worldPositionStays) {
        // The setters convert through parent_, so they must run after it has changed.
        setPosition(wp);
        setRotation(wr);
        Vector3 ps = parent ? parent->lossyScale() : Vector3(1.f);
        // World scale 6 under a parent of scale 3 gives local scale 2. An axis where the parent's
        // scale is 0 cannot be divided and takes the world value.
        localScale = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                             ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    hasChanged = true;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    // Removing first makes the index count among the other siblings: moving A to 1 in A, B, C
    // leaves B, C and then gives B, A, C.
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to turn a huge index into the end position.
    SetSiblingIndex(1 << 30);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    // Scale, then rotation, then translation: with scale 2, no rotation and position x = 1, a
    // point at x = 1 lands at x = 3 in the parent's space.
    Vector3 lp = localPosition + localRotation * (localScale * p);
    return parent_ ? parent_->TransformPoint(lp) : lp;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // Undoes TransformPoint in reverse, outermost ancestor first. An axis with scale 0 has no
    // inverse and is left undivided.
    Vector3 pl = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vector3 v = InverseRotation(localRotation) * (pl - localPosition);
    return Vector3(localScale.x != 0 ? v.x / localScale.x : v.x, localScale.y != 0 ? v.y / localScale.y : v.y,
                   localScale.z != 0 ? v.z / localScale.z : v.z);
}

Vector3 Transform::lossyScale() const {
    // Multiplies scales only and ignores rotations, so it is approximate under a rotated, unevenly
    // scaled parent.
    return parent_ ? parent_->lossyScale() * localScale : localScale;
}

void Transform::Translate(const Vector3& d, Space space) {
    // A Self offset is rotated but not scaled, so its length is in world units.
    setPosition(position() + (space == Space::Self ? rotation() * d : d));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    // Normalizing keeps rounding errors from building up over many turns.
    if (space == Space::Self)
        localRotation = Normalized(localRotation * Euler(euler));
    else
        setRotation(Euler(euler) * rotation());
    hasChanged = true;
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    if (space == Space::Self)
        localRotation = Normalized(localRotation * AngleAxis(degrees, axis));
    else
        setRotation(AngleAxis(degrees, axis) * rotation());
    hasChanged = true;
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 d = worldPoint - position();
    // A target at nearly the same position gives no usable direction, so the rotation stays as it
    // is.
    if (Magnitude(d) > kNormalizeEpsilon) setRotation(LookRotation(d, worldUp));
}

// ---- SceneObject -------------------------------------------------------------------------------

SceneObject::SceneObject() {
    transform_.owner_ = this;
}

SceneObject::~SceneObject() {
    // Components go first so their handles empty before the object's own.
    components_.clear();
}

bool SceneObject::isTemplate() const {
    return scene_ && scene_->isTemplateStore_;
}

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    // Compares the effective state before and after: under an inactive ancestor only the object's
    // own flag flips, and the engine is not told.
    bool was = activeInHierarchy();
    active_ = active;
    if (was != activeInHierarchy() && Engine::exists()) Engine::current().onActiveChanged(*this);
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    Engine& e = Engine::current();
    Scene* s = parent ? parent->gameObject().scene() : e.activeScene();
    if (!s) s = &e.CreateScene("Untitled");
    SceneObject* o = e.newObject(*s, std::move(name));
    // The object is created in the parent's scene already, so this only links it, and its local
    // values are kept.
    if (parent) o->transform().SetParent(parent, false);
    return o;
}

SceneObject* SceneObject::Find(std::string_view name) {
    return Engine::current().FindObject(name);
}

void SceneObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    // Owner and list entry are in place before the engine hears of the component, so code it runs
    // can already find the component on its object.
    components_.push_back(std::move(c));
    if (Engine::exists()) Engine::current().onAttached(raw);
}

void SceneObject::walk(const std::function<bool(SceneObject&)>& visit) {
    // The visit comes before the snapshot, so children the visitor adds to this object are walked
    // too.
    if (!visit(*this)) return;
    // Children may be re-parented by the visitor; walk a snapshot.
    std::vector<Transform*> kids = transform_.children();
    for (Transform* k : kids) k->gameObject().walk(visit);
}

// ---- Component ---------------------------------------------------------------------------------

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (Engine::exists()) Engine::current().onEnabledChanged(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    return Engine::current().startRoutine(this, std::move(routine));
}
void Component::StopCoroutine(const RoutineHandle& h) {
    Engine::current().stopRoutine(h);
}
void Component::StopAllCoroutines() {
    Engine::current().stopRoutines(this);
}

void Component::Invoke(const std::string& name, std::function<void()> fn, float delay) {
    // Passes -1 where InvokeRepeating passes its rate; otherwise both make the same engine call.
    Engine::current().invoke(this, name, std::move(fn), delay, -1.f);
}
void Component::InvokeRepeating(const std::string& name, std::function<void()> fn, float delay, float rate) {
    Engine::current().invoke(this, name, std::move(fn), delay, rate);
}
void Component::CancelInvoke(const std::string& name) {
    Engine::current().cancelInvoke(this, &name);
}
void Component::CancelInvoke() {
    // A null name stands for all of this component's scheduled calls, as opposed to the one named
    // above.
    Engine::current().cancelInvoke(this, nullptr);
}
bool Component::IsInvoking(const std::string& name) const {
    return Engine::current().isInvoking(this, name);
}

// ---- Scene -------------------------------------------------------------------------------------

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
    std::vector<SceneObject*> out;
    // Children sit in the same flat list as roots, so the missing parent is what marks a root.
    for (auto& o : objects_)
        if (o && !o->transform().parent()) out.push_back(o.get());
    return out;
}

std::vector<SceneObject*> Scene::objects() const {
    std::vector<SceneObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (o) out.push_back(o.get());
    return out;
}

void Scene::add(std::unique_ptr<SceneObject> o) {
    o->scene_ = this;
    // The size before the push is the new entry's index; empty entries count, so the slot matches
    // the real position.
    o->slot_ = objects_.size();
    objects_.push_back(std::move(o));
}

void Scene::compact() {
    if (!holes_) return;
    size_t kept = 0;
    // Moves live entries down in order: A, empty, C becomes A, C, with C's slot going from 2 to 1.
    // `kept` never passes i, so no live entry is overwritten.
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        objects_[i]->slot_ = kept;
        if (i != kept) objects_[kept] = std::move(objects_[i]);
        ++kept;
    }
    objects_.resize(kept);
    holes_ = false;
}

// ---- creation and destruction ------------------------------------------------------------------

SceneObject* CreateTemplate(std::string name) {
    Engine& e = Engine::current();
    return e.newObject(e.templateStore(), std::move(name));
}

SceneObject* detail::instantiateTree(const SceneObject& original, Transform* parent, const Vector3* position,
                                     const Quaternion* rotation, const Object* wanted, Object** counterpart) {
    return Engine::current().instantiate(original, parent, position, rotation, wanted, counterpart);
}

SceneObject* Instantiate(const SceneObject& original, Transform* parent) {
    // Null position and rotation mean none was given; the last two arguments serve the component
    // overloads, which want a counterpart back.
    return detail::instantiateTree(original, parent, nullptr, nullptr, nullptr, nullptr);
}

SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent) {
    return detail::instantiateTree(original, parent, &position, &rotation, nullptr, nullptr);
}

void Destroy(SceneObject* o) {
    // Null is ignored before the engine is asked for, so destroying nothing needs no engine.
    if (o) Engine::current().destroyLater(o);
}
void Destroy(Component* c) {
    if (c) Engine::current().destroyLater(c);
}
void DestroyImmediate(SceneObject* o) {
    if (o) Engine::current().destroyNow(o);
}

} // namespace aq
