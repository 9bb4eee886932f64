#pragma once
// The desktop build's sound: SDL audio playing the synthesised music bed and cues through the
// process's mixers. Installed as the Audio output while it lives.
#include "platform/audio.h"
#include "platform/backend-sdl/synth.h"

#include <cstdint>
#include <memory>

namespace aq {

class SdlAudioOutput : public AudioOutput {
public:
    // Opens the default sound device and installs itself as the output. Null when there is no
    // device: that is written to the log once per process, and the game goes on silent.
    static std::unique_ptr<SdlAudioOutput> Open();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void Play(AudioCue cue) override;
    int sampleRate() const { return synth_.sampleRate(); }

private:
    SdlAudioOutput(uint32_t device, int rate, int channels);
    static void Fill(void* self, uint8_t* stream, int bytes);

    uint32_t device_;
    int channels_;
    Synth synth_;
};

} // namespace aq
