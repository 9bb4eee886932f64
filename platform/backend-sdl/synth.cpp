/*
 * Computes sound as single-channel float samples: a looping chord pad plus short cues. Trigger
 * claims a voice slot, and Render mixes the music and the sounding voices sample by sample under
 * the Audio gains. Voices count samples from their trigger, and a negative position marks a free
 * slot.
 */
#include "platform/backend-sdl/synth.h"

#include <cmath>

namespace aq {

namespace {
constexpr float kTau = 6.2831853f;
// A minor, F major, C major, G major: a calm loop of four bars of four seconds.
constexpr float kChords[4][3] = {{220.00f, 261.63f, 329.63f},
                                 {174.61f, 220.00f, 261.63f},
                                 {196.00f, 261.63f, 329.63f},
                                 {196.00f, 246.94f, 293.66f}};
constexpr float kChordSeconds = 4.f;
constexpr float kClickSeconds = 0.03f;
constexpr float kChimeSeconds = 0.9f;

float Sine(float hz, float seconds) {
    return std::sin(kTau * hz * seconds);
}
} // namespace

Synth::Synth(int sampleRate) : rate_(sampleRate > 0 ? sampleRate : 44100) {}

// With no slot free, the voice triggered longest ago is cut off and reused; `started` is a running
// number that orders them.
void Synth::Trigger(AudioCue cue) {
    Voice* pick = &voices_[0];
    for (Voice& v : voices_) {
        if (v.at < 0) {
            pick = &v;
            break;
        }
        if (v.started < pick->started) pick = &v;
    }
    pick->cue = cue;
    pick->at = 0;
    pick->started = ++triggers_;
}

int Synth::voicesSounding() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.at >= 0;
    return n;
}

// At 44100 Hz, n = 441000 is second 10: chord 2, 2 s into its bar, where the swell peaks at 1.
float Synth::Music(int64_t n) const {
    const float s = static_cast<float>(n) / static_cast<float>(rate_);
    const float bar = std::fmod(s, kChordSeconds * 4.f);
    const int chord = static_cast<int>(bar / kChordSeconds) % 4;
    const float inBar = bar - static_cast<float>(chord) * kChordSeconds;
    // Each chord swells in and fades out over its bar, so changes never click.
    const float swell = std::sin(3.1415927f * inBar / kChordSeconds);
    float v = 0.f;
    for (float hz : kChords[chord]) v += Sine(hz, s) + 0.3f * Sine(hz * 2.f, s);
    return 0.08f * swell * v;
}

float Synth::Cue(const Voice& v) const {
    const float s = static_cast<float>(v.at) / static_cast<float>(rate_);
    if (v.cue == AudioCue::Click) return 0.35f * std::exp(-s * 180.f) * Sine(1800.f, s);
    // The chime: E6, then A6 a tenth of a second later, bell-like with an overtone.
    auto bell = [](float hz, float t) {
        return t < 0.f ? 0.f : std::exp(-t * 5.f) * (Sine(hz, t) + 0.25f * Sine(hz * 2.76f, t));
    };
    return 0.25f * (bell(1318.5f, s) + bell(1760.f, s - 0.1f));
}

// Adds to `out` rather than overwriting it, so the buffer must hold valid samples beforehand.
void Synth::Render(float* out, int frames) {
    const float music = Audio::Music().gain();
    const float inter = Audio::Interface().gain();
    const float sound = Audio::Sound().gain();
    for (int i = 0; i < frames; ++i) {
        float v = music > 0.f ? music * Music(t_ + i) : 0.f;
        for (Voice& voice : voices_) {
            if (voice.at < 0) continue;
            const float length = voice.cue == AudioCue::Click ? kClickSeconds : kChimeSeconds;
            // A chime at 44100 Hz ends after 39690 samples, which frees its slot.
            if (static_cast<float>(voice.at) >= length * static_cast<float>(rate_)) {
                voice.at = -1;
                continue;
            }
            v += (voice.cue == AudioCue::Click ? inter : sound) * Cue(voice);
            ++voice.at;
        }
        out[i] += v;
    }
    // Advances even while the music is muted, so it resumes further along the loop.
    t_ += frames;
}

} // namespace aq
