/*
 * Holds three named mixers and passes sound cues to an optional output. Each mixer keeps its
 * parameters under a lock and mirrors "Vol", given in decibels, as a linear atomic gain. Play
 * counts each cue whether or not an output is set.
 */
#include "platform/audio.h"

#include "platform/log.h"

#include <cmath>

namespace aq {

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {}

// Creates or overwrites a parameter; SetFloat changes only those that exist already.
void AudioMixer::Expose(const std::string& param, float value) {
    std::lock_guard lock(m_);
    params_[param] = value;
    if (param == "Vol") gain_.store(Audio::DecibelsToGain(value), std::memory_order_relaxed);
}

bool AudioMixer::SetFloat(std::string_view param, float value) {
    std::lock_guard lock(m_);
    auto it = params_.find(param);
    if (it == params_.end()) {
        Log::Error("AudioMixer '" + name_ + "': no exposed parameter '" + std::string(param) + "'");
        return false;
    }
    it->second = value;
    if (param == "Vol") gain_.store(Audio::DecibelsToGain(value), std::memory_order_relaxed);
    return true;
}

bool AudioMixer::GetFloat(std::string_view param, float& value) const {
    std::lock_guard lock(m_);
    auto it = params_.find(param);
    // `value` is left untouched when the name is unknown.
    if (it == params_.end()) return false;
    value = it->second;
    return true;
}

namespace Audio {

namespace {
AudioMixer& Make(AudioMixer& m) {
    m.Expose("Vol", 0.f);
    return m;
}
std::atomic<AudioOutput*> g_output{nullptr};
std::atomic<long> g_played[2];
} // namespace

AudioMixer& Sound() {
    static AudioMixer m("Sound");
    // Runs Make just once, on first use, so later calls don't reset a changed volume to 0 dB.
    static AudioMixer& once = Make(m);
    return once;
}
AudioMixer& Interface() {
    static AudioMixer m("Interface");
    static AudioMixer& once = Make(m);
    return once;
}
AudioMixer& Music() {
    static AudioMixer m("Music");
    static AudioMixer& once = Make(m);
    return once;
}

AudioMixer* Mixer(std::string_view name) {
    for (AudioMixer* m : {&Sound(), &Interface(), &Music()})
        if (m->name() == name) return m;
    return nullptr;
}

float DecibelsToGain(float dB) {
    // Written as a negation so that NaN is silent too. Above the floor, 0 dB gives 1 and -20 dB
    // gives 0.1.
    if (!(dB > -80.f)) return 0.f;
    return std::pow(10.f, dB / 20.f);
}

void Play(AudioCue cue) {
    g_played[static_cast<int>(cue)].fetch_add(1, std::memory_order_relaxed);
    // Loaded once, so the pointer tested is the one called even if SetOutput runs in between.
    if (AudioOutput* o = g_output.load()) o->Play(cue);
}

long PlayedCount(AudioCue cue) {
    return g_played[static_cast<int>(cue)].load(std::memory_order_relaxed);
}

// The output is not owned; null detaches it.
void SetOutput(AudioOutput* output) {
    g_output.store(output);
}

AudioOutput* output() {
    return g_output.load();
}

} // namespace Audio

} // namespace aq
