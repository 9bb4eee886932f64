/*
 * Runs a decorative crowd inside a box. The area gathers its child fish on start, gives each a
 * link back to itself and a random target, then steps the active ones every frame. A fish steers
 * toward its target, picks another when a ray ahead hits something, sometimes slows to a drift,
 * and flees while player colliders are in its trigger. Trigger events switch the state, and the
 * next step acts on it. Bounds have to be computed before a target is drawn, because targets come
 * from them.
 */
#include "aquarium/fish.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

#include <algorithm>

namespace aq {

// ---- Fish ----------------------------------------------------------------------------------------

void Fish::Initialize(FishArea* area) {
    state = FStates::Patrol;
    fishArea = area;
    animator = GetComponent<Animator>();
    target = area->GetRandomPoint();
}

// Target and timer are renewed together, so a target that is never reached is dropped after at
// most about ten seconds.
void Fish::RePick() {
    target = fishArea->GetRandomPoint();
    timer = Random::Range(0.f, 10.f);
}

void Fish::Advance(float dt, float factor) {
    Transform& t = transform();
    t.setPosition(t.position() + t.forward() * dt * factor);
}

// A zero (or degenerate) heading has no direction to look along: keep the previous one.
void Fish::SetHeading(const Vector3& h) {
    if (Magnitude(h) > kNormalizeEpsilon) transform().setRotation(LookRotation(h, vec3::up));
}

// The numbers sent here are the animator's own, not FStates: Stay sends 0 although FStates::Stay
// is 1.
void Fish::SetState(int value) {
    if (Animator* a = animator.get()) {
        a->SetInteger("State", value);
        return;
    }
    // Every crowd fish should carry one; say so once instead of failing every frame.
    if (!warnedNoAnimator_) {
        warnedNoAnimator_ = true;
        Log::Error(gameObject().name + ": crowd fish has no animation controller for \"State\"");
    }
}

void Fish::Move() {
    FishArea* area = fishArea.get();
    if (!area) return;
    float dt = Time::deltaTime();
    timer -= dt;
    Transform& t = transform();
    switch (state) {
    case FStates::SwimAway: {
        // A player transform gone without its leave event is dropped here.
        auto gone = std::remove_if(playersAround.begin(), playersAround.end(), [](auto& p) { return !p; });
        if (gone != playersAround.end()) {
            playersAround.erase(gone, playersAround.end());
            if (playersAround.empty()) {
                LeaveIfAlone();
                return;
            }
        }
        // Each player adds a unit vector, so near and far ones weigh the same; the fish turns
        // toward the opposite of their sum.
        Vector3 pos = t.position();
        Vector3 sum(0.f);
        for (auto& p : playersAround) sum += Normalized(p->position() - pos);
        sum = Normalized(sum);
        // The turning step is ten times the patrol's: with rotationSpeed 5 and dt 0.02 it is 1
        // instead of 0.1.
        SetHeading(MoveTowards(t.forward(), -sum, area->rotationSpeed * dt * 10.f));
        Advance(dt, area->speed);
        break;
    }
    case FStates::Stay:
        Advance(dt, area->speed / 20.f);
        SetState(0);
        // The timer still runs from the RePick that came before the pause. Once it is below zero,
        // each step has a 90 percent chance of ending the pause.
        if (timer < 0.f && Random::Range(0.f, 1.f) < 0.9f) state = FStates::Patrol;
        break;
    case FStates::Patrol: {
        SetState(1);
        // The hit buffer belongs to the area and is shared by its fish, so the results hold only
        // until the next fish casts.
        Physics::RaycastNonAlloc(t.position(), t.forward(), area->hits, area->raycastDistance);
        SceneObject* self = &gameObject();
        for (const RaycastHit& h : area->hits) {
            if (&h.collider->gameObject() == self) continue;
            RePick();
            Log::Info("Change direction");
        }
        Advance(dt, area->speed);
        SetHeading(MoveTowards(t.forward(), target - t.position(), area->rotationSpeed * dt));
        // The arrival radius is three steps of travel, so a fish does not jump past its target: at
        // speed 10 and dt 0.02 it is 0.6.
        if (Distance(t.position(), target) < area->speed * dt * 3.f || timer < 0.f) {
            RePick();
            if (Random::Range(0.f, 1.f) > 0.9f) state = FStates::Stay;
        }
        break;
    }
    }
}

void Fish::AddPlayer(Transform* p) {
    playersAround.emplace_back(p);
}

// Takes out one entry per call. AddPlayer does not filter duplicates, so a transform that entered
// twice needs two exits before the fish is alone.
void Fish::RemovePlayer(Transform* p) {
    auto it = std::find_if(playersAround.begin(), playersAround.end(), [p](auto& r) { return r.get() == p; });
    if (it != playersAround.end()) playersAround.erase(it);
}

void Fish::LeaveIfAlone() {
    if (!playersAround.empty()) return;
    state = FStates::Patrol;
    if (FishArea* area = fishArea.get()) target = area->GetRandomPoint();
}

void Fish::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    AddPlayer(&other.transform());
    state = FStates::SwimAway;
    // The flee branch of Move never sets the animator, so a fish startled out of a pause gets its
    // swimming value here.
    if (Animator* a = animator.get()) a->SetInteger("State", 1);
}

void Fish::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    RemovePlayer(&other.transform());
    LeaveIfAlone();
}

// ---- FishArea ------------------------------------------------------------------------------------

void FishArea::Start() {
    collectFishes();
    InitializeAllFishes();
}

void FishArea::Update() {
    UpdateFishes();
}

void FishArea::collectFishes() {
    fishes.clear();
    for (Fish* f : gameObject().GetComponentsInChildren<Fish>()) fishes.emplace_back(f);
}

BoxCollider* FishArea::resolveCollider() {
    if (!collider) collider = GetComponent<BoxCollider>();
    return collider.get();
}

// Area-local corners around `center`: size (4, 2, 6) at the origin gives min (-2, -1, -3) and max
// (2, 1, 3). Without a collider the box shrinks to the center point.
void FishArea::recomputeBounds() {
    Vector3 size = collider ? collider->size : Vector3(0.f);
    max = center + size * 0.5f;
    min = center + size * -0.5f;
}

void FishArea::InitializeAllFishes() {
    resolveCollider();
    recomputeBounds();
    for (auto& f : fishes)
        if (Fish* fish = f.get()) fish->Initialize(this);
}

Vector3 FishArea::GetRandomPoint() {
    float x = Random::Range(min.x, max.x);
    float y = Random::Range(min.y, max.y);
    float z = Random::Range(min.z, max.z);
    // The point is drawn in local space and then transformed, so it follows the area's position,
    // rotation and scale.
    return transform().TransformPoint(Vector3(x, y, z));
}

void FishArea::UpdateFishes() {
    // Index loop over the captured array; a fish destroyed since reads empty and is skipped.
    // A fish put away (a lower quality level swims fewer) costs nothing.
    for (size_t i = 0; i < fishes.size(); ++i)
        if (Fish* f = fishes[i].get(); f && f->gameObject().activeSelf()) f->Move();
}

void FishArea::setCount(int value) {
    if (value == count) return;
    count = value;
    SpawnFishes();
    transform().hasChanged = false;
}

void FishArea::SpawnFishes() {
    collectFishes();
    // The collider's center has to be read before the bounds are rebuilt, as they are laid out
    // around it.
    if (BoxCollider* c = resolveCollider()) center = c->center;
    recomputeBounds();
    int n = static_cast<int>(fishes.size());
    // `n` is the number found before any change: with 3 fish and a count of 5 two are added, with
    // 5 and a count of 3 the first two in the list are destroyed.
    if (n < count)
        for (int i = 0; i < count - n; ++i) SpawnFish();
    if (n > count)
        for (int i = 0; i < n - count; ++i)
            if (Fish* f = fishes[static_cast<size_t>(i)].get()) DestroyImmediate(&f->gameObject());
    // Collected again so that the list holds the new fish and drops the destroyed ones before all
    // are scattered.
    collectFishes();
    MixPositions();
}

void FishArea::SpawnFish() {
    if (fishPrefabs.empty()) {
        Log::Error(gameObject().name + ": no fish templates to populate the area from");
        return;
    }
    int i = Random::Range(0, static_cast<int>(fishPrefabs.size()));
    if (SceneObject* t = fishPrefabs[static_cast<size_t>(i)].get()) Instantiate(*t, &transform());
}

void FishArea::MixPositions() {
    for (auto& f : fishes) {
        Fish* fish = f.get();
        if (!fish) continue;
        fish->transform().setPosition(GetRandomPoint());
        fish->transform().Rotate(vec3::up, Random::Range(0.f, 360.f), Space::Self);
    }
}

void FishArea::RemoveFishes() {
    collectFishes();
    for (auto& f : fishes)
        if (Fish* fish = f.get()) DestroyImmediate(&fish->gameObject());
    fishes.clear();
}

} // namespace aq
