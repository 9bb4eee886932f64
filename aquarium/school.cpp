#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/time.h"

#include <algorithm>

namespace aq {

// ---- SchoolController ----------------------------------------------------------------------------

void SchoolController::Start() {
    _posBuffer = transform().position() + _posOffset;
    _schoolSpeed = Random::Range(1.f, _childSpeedMultipler);
    AddFish(_childAmount);
    Invoke(
        "AutoRandomWaypointPosition", [this] { AutoRandomWaypointPosition(); }, RandomWaypointTime());
}

void SchoolController::Update() {
    if (_activeChildren < 1) return; // _newDelta keeps its last value
    if (_updateDivisor >= 2) {
        _updateCounter = (_updateCounter + 1) % _updateDivisor;
        _newDelta = Time::deltaTime() * static_cast<float>(_updateDivisor);
    } else {
        _newDelta = Time::deltaTime();
    }
    UpdateFishAmount();
}

void SchoolController::AddFish(int amount) {
    if (_groupChildToNewTransform) InstantiateGroup();
    for (int i = 0; i < amount; ++i) {
        if (_childPrefab.empty()) {
            Log::Error(gameObject().name + ": the school has no member templates to add from");
            return;
        }
        SchoolChild* tmpl =
            _childPrefab[static_cast<size_t>(Random::Range(0, static_cast<int>(_childPrefab.size())))].get();
        if (!tmpl) continue;
        SchoolChild* copy = Instantiate(*tmpl);
        copy->_spawner = this;
        _roamers.emplace_back(copy);
        AddChildToParent(copy->transform());
    }
}

FishBehaviour* SchoolController::AddFish(const std::string& title, int amount, const Vector3& pos) {
    if (_groupChildToNewTransform) InstantiateGroup();
    FishBehaviour* last = nullptr;
    for (int i = 0; i < amount; ++i) {
        SchoolChild* tmpl = nullptr;
        for (auto& p : _childPrefab)
            if (p && p->title == title) tmpl = p.get();
        if (!tmpl) return last;
        SchoolChild* copy = Instantiate(*tmpl, pos, transform().rotation());
        FishBehaviour* fish = copy->GetComponent<FishBehaviour>();
        if (fish) fish->pref = tmpl->GetComponent<AquaObject>();
        copy->_spawner = this;
        _roamers.emplace_back(copy);
        AddChildToParent(copy->transform());
        ++_childAmount;
        last = fish;
    }
    return last;
}

void SchoolController::RemoveFish(int amount) {
    for (int i = 0; i < amount && !_roamers.empty(); ++i) {
        Ref<SchoolChild> last = _roamers.back();
        _roamers.pop_back();
        if (SchoolChild* c = last.get()) Destroy(&c->gameObject());
    }
}

void SchoolController::RemoveFish(const std::string& title, int amount) {
    size_t from = 0;
    for (int i = 0; i < amount; ++i) {
        auto it = std::find_if(_roamers.begin() + static_cast<long>(std::min(from, _roamers.size())),
                               _roamers.end(), [&](auto& r) { return r && r->title == title; });
        if (it == _roamers.end()) return;
        from = static_cast<size_t>(it - _roamers.begin());
        SchoolChild* c = it->get();
        --_childAmount;
        _roamers.erase(it);
        Destroy(&c->gameObject());
    }
}

void SchoolController::RemoveFish(SchoolChild* fish) {
    auto it = std::find_if(_roamers.begin(), _roamers.end(), [fish](auto& r) { return r.get() == fish; });
    if (it == _roamers.end()) return;
    --_childAmount;
    _roamers.erase(it);
    Destroy(&fish->gameObject());
}

void SchoolController::UpdateFishAmount() {
    int n = static_cast<int>(_roamers.size());
    if (_childAmount >= 0 && _childAmount < n)
        RemoveFish(1);
    else if (_childAmount > n)
        AddFish(1);
}

void SchoolController::InstantiateGroup() {
    if (_groupTransform) return;
    SceneObject* g =
        SceneObject::Create(_groupName.empty() ? gameObject().name + " Fish Container" : _groupName);
    g->transform().setPosition(transform().position());
    _groupTransform = &g->transform();
}

void SchoolController::AddChildToParent(Transform& t) {
    if (_groupChildToSchool)
        t.SetParent(&transform());
    else if (_groupChildToNewTransform && _groupTransform)
        t.SetParent(_groupTransform.get());
}

void SchoolController::SetRandomWaypointPosition() {
    _schoolSpeed = Random::Range(1.f, _childSpeedMultipler);
    float x = Random::Range(-_positionSphere, _positionSphere);
    float y = Random::Range(-_positionSphereHeight, _positionSphereHeight);
    float z = Random::Range(-_positionSphereDepth, _positionSphereDepth);
    _posBuffer = transform().position() + Vector3(x, y, z);
    if (_forceChildWaypoints)
        for (size_t i = 0; i < _roamers.size(); ++i)
            if (SchoolChild* c = _roamers[i].get()) c->Wander(Random::value() * _forcedRandomDelay);
}

void SchoolController::AutoRandomWaypointPosition() {
    if (_autoRandomPosition && _activeChildren >= 1) SetRandomWaypointPosition();
    CancelInvoke("AutoRandomWaypointPosition");
    Invoke(
        "AutoRandomWaypointPosition", [this] { AutoRandomWaypointPosition(); }, RandomWaypointTime());
}

float SchoolController::RandomWaypointTime() {
    return Random::Range(_randomPositionTimerMin, _randomPositionTimerMax);
}

// ---- SchoolBubbles -------------------------------------------------------------------------------

void SchoolBubbles::Start() {
    if (!_bubbleParticles) _bubbleParticles = GetComponent<ParticleSystem>();
}

void SchoolBubbles::EmitBubbles(const Vector3& pos, float amount) {
    float m = _speedEmitMultiplier * amount;
    if (m < 1.f) return;
    ParticleSystem* ps = _bubbleParticles.get();
    if (!ps) return;
    ps->transform().setPosition(pos);
    ps->Emit(std::clamp(static_cast<int>(m), _minBubbles, _maxBubbles));
}

// ---- SchoolChild ---------------------------------------------------------------------------------

void SchoolChild::Start() {
    if (!_cacheTransform) _cacheTransform = &transform();
    SchoolController* s = _spawner.get();
    if (!s) {
        setEnabled(false);
        Log::Info(
            gameObject().name + " found no school to swim in: " + gameObject().name +
            " (SchoolChild) disabled... Standalone fish not supported, please use the SchoolController");
        return;
    }
    transform().localScale = vec3::one * Random::Range(s->_minScale, s->_maxScale);
    if (!_model) {
        Transform* m = transform().Find("Model");
        _model = m ? m : &transform();
    }
    if (!_scanner) {
        SceneObject* sc = SceneObject::Create("Scanner", &transform());
        sc->transform().localRotation = identityRotation();
        sc->transform().localPosition = vec3::zero;
        _scanner = &sc->transform();
    }
    _modelAnimation = _model->gameObject().GetComponent<Animation>();
    _modelAnimator = _model->gameObject().GetComponent<Animator>();
    if (Animation* a = _modelAnimation.get())
        for (auto& st : a->states) st.time = Random::value() * st.length;
    _model->setRotation(Euler(0.f, 0.f, static_cast<float>(Random::Range(-25, 25))));
    _speed = Random::Range(s->_minSpeed, s->_maxSpeed);
    Wander(0.f);
    tParam = 0.f;
    _wayPoint = findWaypoint();
    CheckForBubblesThenInvoke();
    _instantiated = true;
    transform().setPosition(_wayPoint + Vector3(-0.1f, -0.1f, -0.1f));
    if (s->_updateDivisor >= 2) {
        _updateNextSeed += 1;
        _updateSeed = _updateNextSeed;
        _updateNextSeed = _updateNextSeed % (s->_updateDivisor - 1);
    }
    s->_activeChildren += 1;
}

void SchoolChild::Update() {
    SchoolController* s = _spawner.get();
    if (!s) return;
    if (s->_updateDivisor < 2 || s->_updateCounter == _updateSeed) {
        // The scanner and the model are separate objects, read only at the end of the step;
        // in a large school they are out of cache by then. Their loads start now, to overlap
        // with the gathering and the rays.
        _scanner.prefetch();
        _modelAnimator.prefetch();
        _modelAnimation.prefetch();
        // Every ray of this step starts within a short way of where the member is now: the
        // colliders around it are gathered once for all of them.
        if (s->_avoidance || s->_push) {
            float moved = _speed * s->_newDelta;
            float reach = std::max(std::max(s->_avoidDistance, s->_stopDistance), s->_pushDistance + moved);
            _near = Engine::current().physics().gather(_cacheTransform->position(), reach * 1.01f);
        }
        PrefetchSpan(_scanner.get(), sizeof(Transform));
        PrefetchSpan(_modelAnimator.get(), sizeof(Animator));
        PrefetchSpan(_modelAnimation.get(), sizeof(Animation));
        CheckForDistanceToWaypoint();
        RotationBasedOnWaypointOrAvoidance();
        ForwardMovement();
        RayCastToPushAwayFromObstacles();
        SetAnimationSpeed();
    }
}

void SchoolChild::OnEnable() {
    if (!_instantiated) return;
    CheckForBubblesThenInvoke();
    if (SchoolController* s = _spawner.get()) s->_activeChildren += 1;
}

void SchoolChild::OnDisable() {
    CancelInvoke();
    // Only a member that counted itself in at start-up counts itself out.
    if (!_instantiated) return;
    if (SchoolController* s = _spawner.get()) s->_activeChildren -= 1;
}

void SchoolChild::OnDestroy() {
    if (SchoolController* s = _spawner.get()) s->RemoveFish(this);
}

void SchoolChild::SetWaypoint(const Vector3& p) {
    tParam = 0.f;
    _wayPoint = p;
}

void SchoolChild::SetRandomWaypoint() {
    tParam = 0.f;
    _wayPoint = findWaypoint();
}

Vector3 SchoolChild::findWaypoint() {
    SchoolController& s = *_spawner;
    float x = Random::Range(-s._spawnSphere, s._spawnSphere);
    float y = Random::Range(-s._spawnSphereHeight, s._spawnSphereHeight);
    float z = Random::Range(-s._spawnSphereDepth, s._spawnSphereDepth);
    return s._posBuffer + Vector3(x, y, z);
}

void SchoolChild::Wander(float delay) {
    SchoolController& s = *_spawner;
    _damping = Random::Range(s._minDamping, s._maxDamping);
    float base = Random::Range(s._minSpeed, s._maxSpeed);
    _targetSpeed = base * s._speedCurveMultiplier.Evaluate(Random::value()) * s._schoolSpeed;
    Invoke(
        "SetRandomWaypoint", [this] { SetRandomWaypoint(); }, delay);
}

void SchoolChild::CheckForBubblesThenInvoke() {
    SchoolController* s = _spawner.get();
    if (!s || !s->_bubbles) return;
    CancelInvoke("EmitBubbles");
    float every = s->_bubbles->_emitEverySecond;
    InvokeRepeating(
        "EmitBubbles", [this] { EmitBubbles(); }, every * Random::value() + 1.f, every);
}

void SchoolChild::EmitBubbles() {
    SchoolController* s = _spawner.get();
    if (s && s->_bubbles) s->_bubbles->EmitBubbles(_cacheTransform->position(), _speed);
}

void SchoolChild::CheckForDistanceToWaypoint() {
    SchoolController& s = *_spawner;
    float d = Distance(_cacheTransform->position(), _wayPoint);
    if (d < s._waypointDistance + _stuckCounter) {
        Wander(0.f);
        _stuckCounter = 0.f;
        if (s._childTriggerPos) s.SetRandomWaypointPosition();
    } else {
        _stuckCounter += s._waypointDistance * 0.25f * s._newDelta;
    }
}

void SchoolChild::RotationBasedOnWaypointOrAvoidance() {
    SchoolController& s = *_spawner;
    Transform& t = *_cacheTransform;
    // Avoidance turns the member but never moves it, so the look rotation toward the waypoint
    // is only worked out when it is used.
    if (!Avoidance()) {
        Quaternion look = LookRotation(_wayPoint - t.position(), vec3::up);
        t.setRotation(Slerp(t.rotation(), look, s._newDelta * _damping));
    }
    // Pitch limit: the local x angle as a signed angle, kept within 50 degrees either way.
    // Without a parent the local angles are the world ones, and a pitch within the limit
    // makes Euler(p, y, z) this very rotation again: rebuilding it from its angles would only
    // add rounding, at the cost of two arc tangents, three sine-cosine pairs and a
    // normalisation. Whether the pitch is within is read off the rotation without an angle:
    // its sine is 2 (w x - y z) / |q|^2. A hundredth of a degree short of the limit leaves
    // rounding no say; from there on the angles are worked out as written.
    if (!t.parent()) {
        const Quaternion& q = t.localRotation;
        constexpr float kInside = 0.7659322f; // sin(49.99 degrees)
        if (std::fabs(2.f * (q.w * q.x - q.y * q.z)) < kInside * glm::dot(q, q)) return;
    }
    Vector3 e = t.eulerAngles();
    float p = t.parent() ? t.localEulerAngles().x : e.x;
    if (p > 180.f) p -= 360.f;
    if (p < -360.f) p += 360.f;
    if (p > 360.f) p -= 360.f;
    p = Clamp(p, -50.f, 50.f);
    t.setRotation(Euler(p, e.y, e.z));
}

bool SchoolChild::Avoidance() {
    SchoolController& s = *_spawner;
    if (!s._avoidance) return false;
    Transform& t = *_cacheTransform;
    Quaternion rot = t.rotation();
    // The Euler angles of the starting rotation, worked out on the first hit only: most steps
    // hit nothing.
    Vector3 e{0.f};
    bool haveAngles = false;
    auto angles = [&]() -> Vector3& {
        if (!haveAngles) {
            e = EulerAngles(rot);
            haveAngles = true;
        }
        return e;
    };
    Vector3 fwd = rot * vec3::forward, right = rot * vec3::right, pos = t.position();
    const Vector3 up = vec3::up;
    float dt = s._newDelta;
    // The five rays all start where the member is and point where its starting rotation
    // points, so they are cast in one pass; the steps below read their answers in the order
    // the rays are tried. The third ray's sideways jitter is drawn here, where nothing else
    // draws between it and its old place.
    const float jitter = Random::Range(-0.1f, 0.1f);
    const Physics::Cast casts[5] = {{fwd * 0.1f - up, s._avoidDistance},
                                    {fwd * 0.1f + up, s._avoidDistance},
                                    {fwd + right * jitter, s._stopDistance},
                                    {fwd + right * (s._avoidAngle + _rotateCounterL), s._avoidDistance},
                                    {fwd - right * (s._avoidAngle + _rotateCounterR), s._avoidDistance}};
    RaycastHit hits[5];
    const unsigned got = Engine::current().physics().raycast(_near, pos, casts, 5, hits, s._avoidanceMask);
    auto k = [](float d, float D) { return (D - d) / D; };
    if (got & 1u) {
        angles().x -= k(hits[0].distance, s._avoidDistance) * s._avoidSpeed * dt * (_speed + 1.f);
        t.setRotation(Euler(e));
    }
    if (got & 2u) {
        angles().x += k(hits[1].distance, s._avoidDistance) * s._avoidSpeed * dt * (_speed + 1.f);
        t.setRotation(Euler(e));
    }
    if (got & 4u) {
        float f = k(hits[2].distance, s._stopDistance);
        angles().y -= s._avoidSpeed * f * dt * (_targetSpeed + 3.f);
        t.setRotation(Euler(e));
        _speed -= _speed * f * dt * s._stopSpeedMultiplier;
        if (_speed < 0.01f) _speed = 0.01f;
        return true;
    }
    if (got & 8u) {
        _rotateCounterL += 0.1f;
        angles().y -=
            _rotateCounterL * k(hits[3].distance, s._avoidDistance) * s._avoidSpeed * dt * (_speed + 1.f);
        t.setRotation(Euler(e));
        _rotateCounterL = std::min(_rotateCounterL, 1.5f);
        _rotateCounterR = 0.f;
        return true;
    }
    if (got & 16u) {
        const RaycastHit& hit = hits[4];
        float a = k(hit.distance, s._avoidDistance) * s._avoidSpeed * dt * (_speed + 1.f);
        if (hit.point.y < pos.y)
            angles().y -= a;
        else
            angles().x += a;
        _rotateCounterR += 0.1f;
        e.y += _rotateCounterR * a;
        t.setRotation(Euler(e));
        _rotateCounterR = std::min(_rotateCounterR, 1.5f);
        _rotateCounterL = 0.f;
        return true;
    }
    _rotateCounterR = 0.f;
    _rotateCounterL = 0.f;
    return false;
}

void SchoolChild::ForwardMovement() {
    SchoolController& s = *_spawner;
    Transform& t = *_cacheTransform;
    t.setPosition(t.position() + t.forward() * _speed * s._newDelta);
    if (tParam < 1.f) {
        tParam += s._newDelta * (_speed > _targetSpeed ? s._acceleration : s._brake);
        _speed = Lerp(_speed, _targetSpeed, tParam);
    }
}

void SchoolChild::RayCastToPushAwayFromObstacles() {
    SchoolController& s = *_spawner;
    if (!s._push) return;
    Transform& sc = *_scanner;
    if (_scan)
        sc.setRotation(Random::rotationUniform());
    else
        sc.Rotate(vec3::right, s._newDelta * 150.f, Space::Self);
    Transform& t = *_cacheTransform;
    RaycastHit hit;
    Vector3 dir = sc.forward();
    const Vector3 pos = t.position(); // nothing below moves the member before it is pushed
    // A zero-length push ray would divide by its length on a touching hit. The member has
    // moved since the ray casts' snapshot, so its own collider is skipped: the ray would
    // otherwise find it where the member was at the start of the frame.
    if (s._pushDistance <= 0.f || !Engine::current().physics().raycast(_near, pos, dir, hit, s._pushDistance,
                                                                       s._avoidanceMask, &gameObject())) {
        _scan = true;
        return;
    }
    float f = (s._pushDistance - hit.distance) / s._pushDistance;
    Vector3 push = dir * s._newDelta * f * s._pushForce;
    if (hit.collider->gameObject().GetComponent<SchoolChild>()) {
        t.setPosition(pos - push);
    } else {
        _speed = std::max(_speed - 0.01f * s._newDelta, 0.1f);
        t.setPosition(pos - push * 2.f);
        _scan = false;
    }
}

void SchoolChild::SetAnimationSpeed() {
    SchoolController& s = *_spawner;
    if (Animation* a = _modelAnimation.get()) {
        for (auto& st : a->states)
            st.speed =
                Random::Range(s._minAnimationSpeed, s._maxAnimationSpeed) * s._schoolSpeed * _speed + 0.1f;
        return;
    }
    float r = Random::Range(s._minAnimationSpeed, s._maxAnimationSpeed);
    if (Animator* an = _modelAnimator.get()) an->speed = _speed * (r * s._schoolSpeed) + 0.1f;
}

} // namespace aq
