/*
 * Holds the state behind animation and particles without drawing any of it. Animator parameters
 * are created by their first set and read back by name, while clips advance with the frame's delta
 * time. Curves are evaluated on demand, and emitters log where and how much they emitted until a
 * caller takes the log.
 */
#include "platform/animation.h"

#include "platform/time.h"

#include <cmath>

namespace aq {

// The reference holds only until another parameter is added, as the vector may reallocate.
// Integer, float and bool are separate slots under one name, so setting one leaves the others
// unchanged.
Animator::Param& Animator::param(std::string_view name) {
    for (auto& p : params_)
        if (p.name == name) return p;
    params_.push_back(Param{std::string(name)});
    return params_.back();
}

const Animator::Param* Animator::find(std::string_view name) const {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

void Animator::SetInteger(std::string_view name, int value) {
    param(name).i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const Param* p = find(name);
    return p ? p->i : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    param(name).b = value;
}
bool Animator::GetBool(std::string_view name) const {
    const Param* p = find(name);
    return p && p->b;
}
void Animator::SetFloat(std::string_view name, float value) {
    param(name).f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Param* p = find(name);
    return p ? p->f : 0.f;
}

// A later AddClip may invalidate the returned reference. For duplicate names, lookup finds the
// first.
AnimationState& Animation::AddClip(std::string name, float length) {
    states.push_back(AnimationState{std::move(name), length});
    return states.back();
}

AnimationState* Animation::operator[](std::string_view name) {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animation::Update() {
    float dt = Time::deltaTime();
    for (auto& s : states) {
        s.time += dt * s.speed;
        if (s.length > 0.f && (s.time >= s.length || s.time < 0.f)) {
            // For length 2, a time of 2.5 wraps to 0.5. Played backward, -0.5 keeps its sign
            // through fmod and the next line makes it 1.5.
            s.time = std::fmod(s.time, s.length);
            if (s.time < 0.f) s.time += s.length;
        }
    }
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.f;
    if (t <= keys.front().time) return keys.front().value;
    // Between keys (0, 0) and (2, 10), t = 0.5 gives 2.5.
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const Keyframe &a = keys[i - 1], &b = keys[i];
            float span = b.time - a.time;
            return span > 0.f ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
        }
    return keys.back().value;
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    emitted_ += count;
    ++calls_;
    lastPosition_ = transform().position();
    // Drops the oldest entry once 64 are held; the running totals still count it.
    if (recent_.size() >= kEmissionsKept) recent_.erase(recent_.begin());
    recent_.push_back({lastPosition_, count});
}

std::vector<ParticleSystem::Emission> ParticleSystem::TakeEmissions() {
    std::vector<Emission> out;
    out.swap(recent_);
    return out;
}

} // namespace aq
