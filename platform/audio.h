#pragma once
// Audio: mixers with exposed parameters, and the sounds the game asks for by cue.
//
// The mixers live for the whole process, as mixer assets do: the settings window that sets
// their levels may be gone long before the sounds play. Each exposes "Vol", its level in
// decibels (0 = unchanged, -80 and below = silent). Game code plays cues; an output (the
// desktop build's SDL audio) renders them through the mixers. With no output installed, as
// in headless runs, cues are counted and nothing is heard.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace aq {

class AudioMixer {
public:
    explicit AudioMixer(std::string name);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const std::string& name() const { return name_; }
    // Makes `param` settable, starting at `value`.
    void Expose(const std::string& param, float value);
    // False (error logged, nothing changed) when `param` is not exposed.
    bool SetFloat(std::string_view param, float value);
    bool GetFloat(std::string_view param, float& value) const;
    // "Vol" as a linear gain: 10^(dB / 20), 0 at -80 dB and below. Safe from the audio thread.
    float gain() const { return gain_.load(std::memory_order_relaxed); }

private:
    std::string name_;
    mutable std::mutex m_; // the audio thread reads the gain while the game sets levels
    std::map<std::string, float, std::less<>> params_;
    std::atomic<float> gain_{1.f};
};

enum class AudioCue { Click, Chime };

// Renders cues and the music bed; installed by a build that has a sound device.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(AudioCue cue) = 0;
};

namespace Audio {
// The process's mixers: sounds of the aquarium ("Sound"), interface clicks ("Interface") and
// the music bed ("Music"). Each exposes "Vol" at 0 dB.
AudioMixer& Sound();
AudioMixer& Interface();
AudioMixer& Music();
// By name; null for a name that is none of the three.
AudioMixer* Mixer(std::string_view name);

// Decibels to linear gain, as the mixers apply "Vol".
float DecibelsToGain(float dB);

// Plays a cue through the installed output, if any.
void Play(AudioCue cue);
// Cues asked for so far (any output or none), for tests and tools.
long PlayedCount(AudioCue cue);
// Installs (or with null removes) the output; the caller keeps it alive while installed.
void SetOutput(AudioOutput* output);
AudioOutput* output();
} // namespace Audio

} // namespace aq
