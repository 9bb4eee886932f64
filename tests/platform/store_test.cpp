// The stand-in store: when a purchase is answered, its three outcomes, the sheet's cancel
// button, and the outcome a run sets.
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace aq;

namespace {

// Drives the shop through real engine frames and checks when and how a purchase is answered.
// Purchases::Buy only queues the request; later frames put the first sheet on screen, let its time
// run and call the completion, which Answers logs under the purchase's number. Frames are 0.1 s
// long and the timing checks stop a frame or more to either side of the due moment, so float
// rounding does not decide them. The last test builds engines over a config file to see which
// outcome the store starts with.
constexpr float kFrame = 0.1f;

struct Answers {
    std::vector<std::pair<int, PurchaseOutcome>> got; // (purchase, outcome) in answer order
    // The completion holds a pointer to this object, so the Answers must stay alive and in place
    // until its purchases are answered.
    Purchases::Completion For(int id) {
        return [this, id](PurchaseOutcome o) { got.emplace_back(id, o); };
    }
};

Product Gems(const char* id) {
    return Product{id, "10 diamonds", "$0.99", "icon/diamond"};
}

TEST(StandInStore, EachOutcomeIsAnsweredOnceByTheFrameLoopWithTheSheetShownMeanwhile) {
    struct Case {
        PurchaseOutcome outcome;
        bool pressCancel; // the sheet's cancel button, on the first frame it is shown
        float answeredAfter;
        PurchaseOutcome expected;
    };
    const Case cases[] = {
        {PurchaseOutcome::Purchased, false, 1.5f, PurchaseOutcome::Purchased},
        {PurchaseOutcome::Failed, false, 1.5f, PurchaseOutcome::Failed},
        {PurchaseOutcome::Cancelled, false, 1.f, PurchaseOutcome::Cancelled},
        {PurchaseOutcome::Purchased, true, kFrame, PurchaseOutcome::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PurchaseOutcomeName(c.outcome)) + (c.pressCancel ? " + cancel" : ""));
        EngineConfig cfg;
        cfg.storeOutcome = c.outcome;
        Engine e(cfg);
        Answers a;
        Purchases::Buy(Gems("diamonds_10"), a.For(1));
        EXPECT_TRUE(a.got.empty()) << "never from inside the call";
        EXPECT_FALSE(e.store().Cancel()) << "not on screen before the frame";
        e.Step(kFrame);
        ASSERT_NE(e.store().onScreen(), nullptr);
        EXPECT_EQ(e.store().onScreen()->price, "$0.99");
        if (c.pressCancel) {
            ASSERT_TRUE(e.store().Cancel());
        }
        // With the Step above this ends one frame early: 0.1 + 1.3 = 1.4 s for an answer due at
        // 1.5 s. In the cancel row the length is -0.1 s, and the next check is waived because that
        // answer is due almost at once.
        e.Run(c.answeredAfter - 2 * kFrame, kFrame);
        EXPECT_TRUE(c.pressCancel || a.got.empty()) << "not before its time";
        // Ends two frames past the due time, at 1.7 s for a 1.5 s answer.
        e.Run(3 * kFrame, kFrame);
        EXPECT_EQ(a.got, (std::vector<std::pair<int, PurchaseOutcome>>{{1, c.expected}}));
        e.Run(5.f, kFrame);
        EXPECT_EQ(a.got.size(), 1u) << "exactly once";
        EXPECT_EQ(e.store().onScreen(), nullptr);
        EXPECT_EQ(e.store().pending(), 0);
    }
}

TEST(StandInStore, QueuedPurchasesTakeTurnsAndOneAskedByAnAnswerWaitsAFrame) {
    Engine e;
    Answers a;
    // The answer to a buys c while b is still waiting, so c queues behind b and the answers come
    // as 1, 2, 3.
    Purchases::Buy(Gems("a"), [&](PurchaseOutcome o) {
        a.got.emplace_back(1, o);
        Purchases::Buy(Gems("c"), a.For(3));
    });
    Purchases::Buy(Gems("b"), a.For(2));
    EXPECT_EQ(e.store().pending(), 2);
    e.Step(kFrame);
    EXPECT_EQ(e.store().onScreen()->id, "a");
    e.Run(1.5f, kFrame);
    ASSERT_EQ(a.got.size(), 1u);
    EXPECT_EQ(e.store().onScreen()->id, "b") << "the next sheet opens in the same frame";
    e.Run(5.f, kFrame);
    EXPECT_EQ(a.got, (std::vector<std::pair<int, PurchaseOutcome>>{{1, PurchaseOutcome::Purchased},
                                                                   {2, PurchaseOutcome::Purchased},
                                                                   {3, PurchaseOutcome::Purchased}}));
}

TEST(StandInStore, TheConfigFileSetsTheOutcomeAndTheRunOverridesIt) {
    // The process id keeps test processes running at the same time out of each other's config
    // file.
    const auto dir = std::filesystem::temp_directory_path() / ("aq-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bool warned = false;
    const auto outcomeWith = [&](const char* file, std::optional<PurchaseOutcome> run) {
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before the engine is built.
        std::ofstream(dir / Advertisement::kConfigFile) << file;
        EngineConfig c;
        c.dataDir = dir;
        c.storeOutcome = run;
        Engine e(c);
        warned = Log::Contains("aquarium.cfg:2: store = \"maybe\"", LogLevel::Warning);
        return e.store().outcome;
    };
    // The commented-out line is ignored, and the spaces and carriage return around the value are
    // trimmed.
    EXPECT_EQ(outcomeWith("ads = skipped\n # store = failed\n store =  cancelled \r\n", std::nullopt),
              PurchaseOutcome::Cancelled);
    EXPECT_EQ(outcomeWith("store = failed\n", PurchaseOutcome::Purchased), PurchaseOutcome::Purchased);
    EXPECT_EQ(outcomeWith("ads = skipped\n", std::nullopt), PurchaseOutcome::Purchased);
    // An unknown word falls back to Purchased. Each call overwrites warned, so the check below
    // speaks of this one only.
    EXPECT_EQ(outcomeWith("ads = unavailable\nstore = maybe\n", std::nullopt), PurchaseOutcome::Purchased);
    EXPECT_TRUE(warned);
    std::filesystem::remove_all(dir);
}

} // namespace
