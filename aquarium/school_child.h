#pragma once
// One member of a fish school: steers toward a waypoint around the school's roaming centre,
// eases its speed, avoids obstacles with short rays and pushes itself off what its scanner
// ray finds.
#include "economy/school_member.h"
#include "platform/animation.h"
#include "platform/context.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

#include <string>

namespace aq {

class SchoolController;

class SchoolChild : public SchoolMember {
    AQ_COMPONENT(SchoolChild)
public:
    Ref<SchoolController> _spawner;
    Vector3 _wayPoint{0.f};
    float _speed = 10.f;
    float _stuckCounter = 0.f;
    float _damping = 0.f;
    Ref<Transform> _model;
    float _targetSpeed = 0.f;
    float tParam = 0.f;
    float _rotateCounterR = 0.f;
    float _rotateCounterL = 0.f;
    Ref<Transform> _scanner;
    bool _scan = true;
    bool _instantiated = false;
    static inline int _updateNextSeed = 0;
    static inline const ClassWide classWide{_updateNextSeed}; // each engine counts from 0
    int _updateSeed = -1;
    Ref<Transform> _cacheTransform;

    void SetWaypoint(const Vector3& p);
    void SetRandomWaypoint();
    void Wander(float delay);
    void EmitBubbles();
    Vector3 findWaypoint();

    // The steps of one member update, in the order Update runs them.
    void CheckForDistanceToWaypoint();
    void RotationBasedOnWaypointOrAvoidance();
    bool Avoidance(); // true when it steered
    void ForwardMovement();
    void RayCastToPushAwayFromObstacles();
    void SetAnimationSpeed();

protected:
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CheckForBubblesThenInvoke();
    // Looked up once at start-up: the model's animation components.
    Ref<Animation> _modelAnimation;
    Ref<Animator> _modelAnimator;
    // The colliders around the member, gathered at the start of its step for its rays.
    Physics::Neighbourhood _near;
};

} // namespace aq
