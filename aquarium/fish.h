#pragma once
// The decorative free-swimming crowd: an area with a box volume steps the fish placed under
// it through patrol, pause and flee. Scene decoration only: never saved, bought or counted.
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/scene.h"

#include <vector>

namespace aq {

enum class FStates : int { Patrol = 0, Stay = 1, SwimAway = 2 };

class FishArea;

class Fish : public Component {
    AQ_COMPONENT(Fish)
public:
    Ref<Animator> animator;
    float timer = 0.f;
    FStates state = FStates::Patrol;
    // "Player" colliders inside the fish's trigger volume, in order of entry.
    std::vector<Ref<Transform>> playersAround;
    Ref<FishArea> fishArea;
    Vector3 target{0.f};

    void Initialize(FishArea* area);
    // One step of the behaviour; the area calls it every frame.
    void Move();
    void AddPlayer(Transform* t);
    void RemovePlayer(Transform* t);

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    void RePick();
    void Advance(float dt, float factor);
    void SetHeading(const Vector3& h);
    void SetState(int value);
    void LeaveIfAlone();
    bool warnedNoAnimator_ = false;
};

class FishArea : public Component {
    AQ_COMPONENT(FishArea)
public:
    std::vector<Ref<SceneObject>> fishPrefabs; // templates the area is populated from
    int count = 0;
    float speed = 10.f;
    float rotationSpeed = 5.f;
    float raycastDistance = 10.f;
    std::vector<Ref<Fish>> fishes;
    Ref<BoxCollider> collider;
    Vector3 center{0.f}; // area-local; only SpawnFishes moves it off the origin
    Vector3 max{0.f};
    Vector3 min{0.f};

    int Count() const { return count; }
    // Scene building: a new value repopulates the area.
    void setCount(int value);

    void InitializeAllFishes();
    Vector3 GetRandomPoint();
    void UpdateFishes();

    // Population operations for scene building (never called by the game at run time).
    void SpawnFishes();
    void SpawnFish();
    void MixPositions();
    void RemoveFishes();

    // Scratch for the fish's look-ahead rays, reused every step.
    std::vector<RaycastHit> hits;

protected:
    void Start() override;
    void Update() override;

private:
    BoxCollider* resolveCollider();
    void recomputeBounds();
    void collectFishes();
};

} // namespace aq
