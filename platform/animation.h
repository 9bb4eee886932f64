#pragma once
// Animation controllers (named parameters and a playback speed), clip-based animations with
// per-state time and speed, and particle emitters. Nothing is drawn headless: the state is
// kept so that game code and tests can read what a renderer would show.
#include "platform/scene.h"

#include <string>
#include <string_view>
#include <vector>

namespace aq {

class Animator : public Component {
    AQ_COMPONENT(Animator)
public:
    float speed = 1.f;

    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const; // 0 when never set
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const; // false when never set
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const; // 0 when never set

private:
    struct Param {
        std::string name;
        int i = 0;
        float f = 0.f;
        bool b = false;
    };
    Param& param(std::string_view name);
    const Param* find(std::string_view name) const;
    // A handful of parameters per controller: a flat list beats a map here.
    std::vector<Param> params_;
};

// One clip of a clip-based animation.
struct AnimationState {
    std::string name;
    float length = 1.f; // seconds
    float time = 0.f;   // playback position, seconds
    float speed = 1.f;  // playback rate
};

class Animation : public Component {
    AQ_COMPONENT(Animation)
public:
    std::vector<AnimationState> states;
    AnimationState& AddClip(std::string name, float length);
    AnimationState* operator[](std::string_view name);

protected:
    // Advances every state by its speed, looping over its length.
    void Update() override;
};

// A curve of one variable, linear between its keys and constant beyond the end keys.
struct Keyframe {
    float time = 0.f;
    float value = 0.f;
};
struct AnimationCurve {
    std::vector<Keyframe> keys; // ascending time
    float Evaluate(float t) const;
    static AnimationCurve Constant(float t0, float t1, float value) { return {{{t0, value}, {t1, value}}}; }
};

class ParticleSystem : public Component {
    AQ_COMPONENT(ParticleSystem)
public:
    // Emits `count` particles at the system's current position.
    void Emit(int count);
    long emittedCount() const { return emitted_; }
    int emitCalls() const { return calls_; }
    Vector3 lastEmitPosition() const { return lastPosition_; }
    // Where particles were emitted since the last call, oldest first. A system that moves
    // between emits in one frame (a school's bubbles, fish by fish) needs each place, not
    // only the last. Only the most recent kEmissionsKept are kept, so a run that draws
    // nothing holds a fixed amount.
    struct Emission {
        Vector3 position;
        int count;
    };
    static constexpr size_t kEmissionsKept = 64;
    std::vector<Emission> TakeEmissions();

private:
    std::vector<Emission> recent_;
    long emitted_ = 0;
    int calls_ = 0;
    Vector3 lastPosition_{0.f};
};

} // namespace aq
