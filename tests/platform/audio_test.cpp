// Mixers, the synthesised sounds and the SDL output (on SDL's silent "dummy" driver, so no
// sound card is needed).
#include "platform/audio.h"
#include "platform/backend-sdl/audio_sdl.h"
#include "platform/backend-sdl/synth.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace aq;

namespace {

// Renders the next stretch and returns its root mean square. The synth moves on by that many
// frames, so two calls in a row measure different stretches. A result of exactly 0 means that
// every sample was 0; frames must be above 0, as the sum is divided by it.
float Rms(Synth& s, int frames) {
    std::vector<float> buf(static_cast<size_t>(frames), 0.f);
    s.Render(buf.data(), frames);
    double sum = 0.0;
    for (float v : buf) sum += double(v) * v;
    return static_cast<float>(std::sqrt(sum / frames));
}

// The mixers are reached through static functions, so the destructor puts each back to 0 dB while
// the engine member is still alive, and a level set in one test does not carry over.
struct AudioTest : ::testing::Test {
    Engine engine;
    ~AudioTest() override {
        for (AudioMixer* m : {&Audio::Sound(), &Audio::Interface(), &Audio::Music()}) m->SetFloat("Vol", 0.f);
    }
};

TEST_F(AudioTest, AMixerTakesOnlyItsExposedParametersAndTurnsDecibelsIntoGain) {
    AudioMixer& m = Audio::Music();
    EXPECT_FALSE(m.SetFloat("Volume", 3.f));
    EXPECT_TRUE(Log::Contains("no exposed parameter 'Volume'"));
    // Gain is 10^(dB/20): 20 dB gives 10 and -20 dB gives 0.1. At -80 dB the formula would give
    // 0.0001, outside the tolerance, so the row asks for real silence from there down.
    struct Case {
        float dB, gain;
    } cases[] = {{0.f, 1.f}, {20.f, 10.f}, {-20.f, 0.1f}, {-80.f, 0.f}, {-100.f, 0.f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m.SetFloat("Vol", c.dB));
        EXPECT_NEAR(m.gain(), c.gain, 1e-5f) << c.dB;
    }
    EXPECT_EQ(Audio::Mixer("Interface"), &Audio::Interface());
    EXPECT_EQ(Audio::Mixer("Master"), nullptr);
}

TEST_F(AudioTest, EachSoundFollowsItsOwnMixer) {
    Synth s(8000);
    Audio::Music().SetFloat("Vol", -100.f);
    EXPECT_EQ(Rms(s, 8000), 0.f) << "a silenced music bed and no cue make no sound";

    // The same stretch of the bed at two levels.
    Synth a(8000), b(8000);
    // Fresh synths are used because rendering moves the bed on. A drop of 20 dB is a gain of 0.1,
    // hence the expected ratio.
    Audio::Music().SetFloat("Vol", 0.f);
    const float loud = Rms(a, 16000);
    Audio::Music().SetFloat("Vol", -20.f);
    const float quiet = Rms(b, 16000);
    EXPECT_GT(loud, 0.01f);
    EXPECT_NEAR(quiet / loud, 0.1f, 1e-4f);

    // Cues over a silent bed: the click on the interface mixer, the chime on the sound mixer.
    Audio::Music().SetFloat("Vol", -100.f);
    Audio::Interface().SetFloat("Vol", -100.f);
    s.Trigger(AudioCue::Click);
    EXPECT_EQ(Rms(s, 400), 0.f);
    Audio::Interface().SetFloat("Vol", 0.f);
    s.Trigger(AudioCue::Click);
    EXPECT_GT(Rms(s, 240), 0.01f);
    Audio::Sound().SetFloat("Vol", 0.f);
    s.Trigger(AudioCue::Chime);
    EXPECT_GT(Rms(s, 4000), 0.01f);
    // Rendered only to carry the chime past its end; the level is not needed.
    Rms(s, 8000);
    EXPECT_EQ(s.voicesSounding(), 0) << "cues end by themselves";
}

TEST_F(AudioTest, APlayersPressPlaysTheClickAndHeadlessRunsNeedNoOutput) {
    ASSERT_EQ(Audio::output(), nullptr);
    SceneObject* o = CreateWidget("B", nullptr);
    Button* b = o->AddComponent<Button>();
    const long before = Audio::PlayedCount(AudioCue::Click);
    // Only the difference from the earlier count matters, so the test does not rely on it starting
    // at zero.
    b->Press();
    b->onClick.Invoke(); // game code acting "as if clicked" is not a player's press
    EXPECT_EQ(Audio::PlayedCount(AudioCue::Click), before + 1);
}

TEST_F(AudioTest, TheSdlOutputPlaysOnADeviceAndAMissingDeviceIsReportedOnceAndSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(SdlAudioOutput::Open(), nullptr);
    EXPECT_EQ(SdlAudioOutput::Open(), nullptr);
    int reports = 0;
    // Both failed opens are in the log by now, and together they may leave one such line.
    for (const LogLine& l : Log::lines())
        reports += l.text.find("the game goes on without sound") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Audio::output(), nullptr);
    Audio::Play(AudioCue::Chime); // silent, and nothing breaks

    // The inner block ends the output's life, so the check after it sees what its destructor did.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        auto out = SdlAudioOutput::Open();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Audio::output(), out.get());
        EXPECT_GT(out->sampleRate(), 0);
        Audio::Play(AudioCue::Click);
    }
    EXPECT_EQ(Audio::output(), nullptr) << "a closed output uninstalls itself";
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
