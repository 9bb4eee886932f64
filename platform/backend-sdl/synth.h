#pragma once
// The game's sounds, made in code: a slow music bed of four chords, a short interface click and
// a two-note purchase chime. Mono samples in [-1, 1], each source scaled by its mixer's gain.
#include "platform/audio.h"

#include <array>
#include <cstdint>

namespace aq {

class Synth {
public:
    explicit Synth(int sampleRate);
    // Starts a cue; the oldest cue is dropped when all voices are busy.
    void Trigger(AudioCue cue);
    // Adds `frames` samples of everything that sounds into `out` (which the caller cleared).
    void Render(float* out, int frames);
    int sampleRate() const { return rate_; }
    int voicesSounding() const;

private:
    struct Voice {
        AudioCue cue = AudioCue::Click;
        int64_t at = -1; // samples since the start; -1 = free
        uint64_t started = 0;
    };
    float Music(int64_t n) const;
    float Cue(const Voice& v) const;

    int rate_;
    int64_t t_ = 0; // samples rendered so far
    uint64_t triggers_ = 0;
    std::array<Voice, 16> voices_{};
};

} // namespace aq
