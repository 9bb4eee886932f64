/*
 * Plays synthesised sound through an SDL audio device. Open creates the object first, because the
 * device's callback needs its address, then takes over the granted format, registers with Audio
 * and only then unpauses. From there the synth is shared by two threads: Play triggers cues under
 * the device lock, while Fill renders mono and copies it to each channel.
 */
#include "platform/backend-sdl/audio_sdl.h"

#include "platform/log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace aq {

namespace {
std::atomic<bool> g_reported{false};

void ReportSilent(const std::string& why) {
    // exchange returns the earlier value, so only the first caller logs.
    if (!g_reported.exchange(true)) Log::Warning("Audio: " + why + "; the game goes on without sound");
}
} // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportSilent(std::string("no sound system (") + SDL_GetError() + ")");
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput(0, 44100, 2));
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS; // SDL converts to what the device takes
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Fill;
    want.userdata = out.get();
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev == 0) {
        ReportSilent(std::string("no sound device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device starts paused, so its callback cannot run before the format is known.
    out->device_ = dev;
    // The ALLOW flags let the device grant another rate or channel count, so both are taken from
    // `have`.
    out->channels_ = std::max(1, static_cast<int>(have.channels));
    out->synth_ = Synth(have.freq);
    Audio::SetOutput(out.get());
    SDL_PauseAudioDevice(dev, 0);
    return out;
}

SdlAudioOutput::SdlAudioOutput(uint32_t device, int rate, int channels)
    : device_(device), channels_(std::max(1, channels)), synth_(rate) {}

SdlAudioOutput::~SdlAudioOutput() {
    // Removes only itself, as another output may have been installed since. Closing the device
    // ends the callbacks before synth_ is destroyed.
    if (Audio::output() == this) Audio::SetOutput(nullptr);
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Play(AudioCue cue) {
    // The audio thread renders from the voices; the lock keeps a new cue out of a running fill.
    SDL_LockAudioDevice(device_);
    synth_.Trigger(cue);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudioOutput::Fill(void* self, uint8_t* stream, int bytes) {
    auto* o = static_cast<SdlAudioOutput*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    // For stereo, 4096 bytes give 4096 / 4 / 2 = 512 frames.
    const int frames = bytes / static_cast<int>(sizeof(float)) / o->channels_;
    static thread_local std::vector<float> mono;
    mono.assign(static_cast<size_t>(frames), 0.f);
    o->synth_.Render(mono.data(), frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < o->channels_; ++c)
            out[i * o->channels_ + c] = std::clamp(mono[static_cast<size_t>(i)], -1.f, 1.f);
}

} // namespace aq
