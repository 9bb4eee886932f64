#pragma once
// The school that moves the bought fish: spawns members from its templates, keeps the member
// list, moves the shared roaming centre and hands members the frame's shared timing.
#include "platform/animation.h"
#include "platform/math.h"
#include "platform/scene.h"

#include <string>
#include <vector>

namespace aq {

class FishBehaviour;
class SchoolBubbles;
class SchoolChild;

class SchoolController : public Component {
    AQ_COMPONENT(SchoolController)
public:
    std::vector<Ref<SchoolChild>> _childPrefab; // member templates
    bool _groupChildToNewTransform = false;
    Ref<Transform> _groupTransform;
    std::string _groupName;
    bool _groupChildToSchool = false;
    int _childAmount = 250;
    float _spawnSphere = 3.f;
    float _spawnSphereDepth = 3.f;
    float _spawnSphereHeight = 1.5f;
    float _childSpeedMultipler = 2.f;
    float _minSpeed = 6.f;
    float _maxSpeed = 10.f;
    AnimationCurve _speedCurveMultiplier = AnimationCurve::Constant(0.f, 1.f, 1.f);
    float _minScale = 0.7f;
    float _maxScale = 1.f;
    float _minDamping = 1.f;
    float _maxDamping = 2.f;
    float _waypointDistance = 1.f;
    float _minAnimationSpeed = 2.f;
    float _maxAnimationSpeed = 4.f;
    float _randomPositionTimerMax = 10.f;
    float _randomPositionTimerMin = 4.f;
    float _acceleration = 0.025f;
    float _brake = 0.01f;
    float _positionSphere = 25.f;
    float _positionSphereDepth = 5.f;
    float _positionSphereHeight = 5.f;
    bool _childTriggerPos = false;
    bool _forceChildWaypoints = false;
    bool _autoRandomPosition = false;
    float _forcedRandomDelay = 1.5f;
    float _schoolSpeed = 0.f;
    std::vector<Ref<SchoolChild>> _roamers;
    Vector3 _posBuffer{0.f}; // the roaming centre
    Vector3 _posOffset{0.f};
    bool _avoidance = false;
    float _avoidAngle = 0.35f;
    float _avoidDistance = 1.f;
    float _avoidSpeed = 75.f;
    float _stopDistance = 0.5f;
    float _stopSpeedMultiplier = 2.f;
    int _avoidanceMask = -1; // every layer
    bool _push = false;
    float _pushDistance = 0.f;
    float _pushForce = 5.f;
    Ref<SchoolBubbles> _bubbles;
    int _updateDivisor = 1;
    float _newDelta = 0.f;
    int _updateCounter = 0;
    int _activeChildren = 0;

    // `amount` members from random templates at the templates' own placement.
    void AddFish(int amount);
    // The game's way in: `amount` members of the kind `title` at `pos`; returns the last one's fish.
    FishBehaviour* AddFish(const std::string& title, int amount, const Vector3& pos);
    // Removes the last `amount` members; the target number stays (only the balance step uses it).
    void RemoveFish(int amount);
    void RemoveFish(const std::string& title, int amount);
    // Called by a member when it is destroyed.
    void RemoveFish(SchoolChild* fish);
    void UpdateFishAmount();
    void InstantiateGroup();
    void AddChildToParent(Transform& t);
    void SetRandomWaypointPosition();
    void AutoRandomWaypointPosition();
    float RandomWaypointTime();

protected:
    void Start() override;
    void Update() override;
};

// Emits bubble particles at members.
class SchoolBubbles : public Component {
    AQ_COMPONENT(SchoolBubbles)
public:
    Ref<ParticleSystem> _bubbleParticles;
    float _emitEverySecond = 0.01f;
    float _speedEmitMultiplier = 0.25f;
    int _minBubbles = 0;
    int _maxBubbles = 5;

    void EmitBubbles(const Vector3& pos, float amount);

protected:
    void Start() override;
};

} // namespace aq
