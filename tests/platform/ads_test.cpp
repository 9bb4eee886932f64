// The stand-in rewarded videos: when and how often a request is answered, and the outcomes a
// run can set.
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aq;

namespace {

// One step length serves Step and Run alike, so the margins below, such as 2 * kFrame, count in
// whole frames.
constexpr float kFrame = 0.1f;

// Each callback keeps a pointer to this object and the id it was made for, so the object must stay
// in place until the last answer has come.
struct Answers {
    std::vector<std::pair<int, bool>> got; // (request, completed) in answer order
    Advertisement::Completion For(int id) {
        return [this, id](bool completed) { got.emplace_back(id, completed); };
    }
};

// Passing std::nullopt leaves the outcome unset in the config. The engine is built directly in the
// caller's variable, because C++17 elides the copy of a returned temporary.
Engine Ready(std::optional<AdOutcome> outcome) {
    EngineConfig c;
    c.adOutcome = outcome;
    return Engine(c);
}

TEST(RewardedVideo, IsAnsweredOnceByTheFrameLoopAfterItsLength) {
    Engine e;
    Advertisement::SetUserConsent(true);
    Advertisement::Initialize();
    Answers a;
    Advertisement::ShowRewardedVideo(a.For(1));
    EXPECT_TRUE(a.got.empty()) << "never from inside the call";
    // The first step starts the video without using up any of its time, which is why the remaining
    // time still equals the full length afterwards.
    e.Step(kFrame);
    EXPECT_TRUE(e.ads().showing());
    EXPECT_NEAR(e.ads().remaining(), e.ads().videoSeconds, 1e-4);
    // Stops two frames short of the end, so no answer may have come. The three frames after that
    // reach one frame past the end, which leaves room for rounding in the summed steps.
    e.Run(e.ads().videoSeconds - 2 * kFrame, kFrame);
    EXPECT_TRUE(a.got.empty());
    e.Run(3 * kFrame, kFrame);
    EXPECT_EQ(a.got, (std::vector<std::pair<int, bool>>{{1, true}}));
    e.Run(10.f, kFrame);
    EXPECT_EQ(a.got.size(), 1u) << "exactly once";
    EXPECT_EQ(e.ads().pending(), 0);
}

TEST(RewardedVideo, OutstandingRequestsPlayInTurnAndEachGetsItsOwnAnswer) {
    Engine e;
    Advertisement::Initialize();
    Answers a;
    for (int id : {1, 2, 3}) Advertisement::ShowRewardedVideo(a.For(id));
    EXPECT_EQ(e.ads().pending(), 3);
    e.Step(kFrame);
    ASSERT_TRUE(e.ads().Skip()); // the overlay's skip button, on the first video
    // Two videos are left after the skip, so three lengths leave one to spare for the frames in
    // which the next one starts.
    e.Run(3 * e.ads().videoSeconds, kFrame);
    EXPECT_EQ(a.got, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}, {3, true}}));
    EXPECT_FALSE(e.ads().Skip()) << "nothing on screen";
}

TEST(RewardedVideo, AnAnswerThatAsksAgainIsAnsweredInALaterFrame) {
    Engine e = Ready(AdOutcome::Unavailable);
    Advertisement::Initialize();
    std::vector<long> frames;
    // An unavailable video is answered in the next step, so the outer request is answered in frame
    // 1. The inner one, made from inside that answer, must wait for frame 2; a loop that ran until
    // the queue was empty would record 1 twice.
    Advertisement::ShowRewardedVideo([&](bool) {
        frames.push_back(Engine::current().frameCount());
        Advertisement::ShowRewardedVideo([&](bool) { frames.push_back(Engine::current().frameCount()); });
    });
    e.Step(kFrame);
    e.Step(kFrame);
    EXPECT_EQ(frames, (std::vector<long>{1, 2}));
}

TEST(RewardedVideo, SkippedUnavailableAndUninitialisedAreNotWatched) {
    struct Case {
        std::optional<AdOutcome> outcome;
        bool initialise;
        float answeredBy; // seconds of game time
        const char* logged;
    };
    // A skipped video starts and is then cut short, so it gets up to 2 s. The other two never
    // start one and must be answered within a single frame.
    for (const Case& c :
         {Case{AdOutcome::Skipped, true, 2.f, "Rewarded video started"},
          Case{AdOutcome::Unavailable, true, kFrame, "Rewarded video unavailable"},
          Case{std::nullopt, false, kFrame, "before the advertising layer was initialised"}}) {
        SCOPED_TRACE(c.logged);
        Engine e = Ready(c.outcome);
        if (c.initialise) Advertisement::Initialize();
        Answers a;
        Advertisement::ShowRewardedVideo(a.For(1));
        e.Run(c.answeredBy, kFrame);
        EXPECT_EQ(a.got, (std::vector<std::pair<int, bool>>{{1, false}}));
        EXPECT_TRUE(Log::Contains(c.logged));
    }
}

TEST(RewardedVideo, TheConfigFileSetsTheOutcomeAndTheRunOverridesIt) {
    // The process id keeps test programs that run at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("aq-ads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the engine starts. The text mixes in a comment, a foreign key, stray spaces and a
        // carriage return, all of which the reader must get past.
        std::ofstream(dir / Advertisement::kConfigFile)
            << "# stand-in videos\nother = 1\n  ads =  skipped \r\n";
        EngineConfig c;
        c.dataDir = dir;
        Engine e(c);
        EXPECT_EQ(e.ads().outcome, AdOutcome::Skipped);
    }
    {
        EngineConfig c;
        c.dataDir = dir;
        // The file still says skipped here, so both sources name an outcome and the config's must
        // win.
        c.adOutcome = AdOutcome::Unavailable;
        Engine e(c);
        EXPECT_EQ(e.ads().outcome, AdOutcome::Unavailable);
    }
    {
        std::ofstream(dir / Advertisement::kConfigFile) << "ads = sometimes\n";
        EngineConfig c;
        c.dataDir = dir;
        Engine e(c);
        EXPECT_EQ(e.ads().outcome, AdOutcome::Watched);
        EXPECT_TRUE(Log::Contains("aquarium.cfg:1: ads = \"sometimes\"", LogLevel::Warning));
    }
    std::filesystem::remove_all(dir);
}

TEST(Text, UpperCaseCoversTheGamesLanguages) {
    const std::pair<const char*, const char*> cases[] = {{"money", "MONEY"},
                                                         {"деньги", "ДЕНЬГИ"},
                                                         {"ёжик", "ЁЖИК"},
                                                         {"nourriture", "NOURRITURE"},
                                                         {"diamant é à ç œ ÿ", "DIAMANT É À Ç Œ Ÿ"},
                                                         {"dinero ñ 5 ÷ ß", "DINERO Ñ 5 ÷ ß"},
                                                         {"bad \xff\xc3 end", "BAD \xff\xc3 END"}};
    // Several rows break a simple fixed offset between cases: ё and ÿ lie at other distances from
    // their capitals, and ÷ sits among the Latin-1 small letters without being one. ß stays
    // because its capital form is two letters. In the last row the byte \xc3 announces a second
    // byte that never comes, and the space after it must survive.
    for (auto [in, out] : cases) EXPECT_EQ(ToUpper(in), out) << in;
}

} // namespace
