// The scene loader's queue, bar and requests, over small stand-in scenes.
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <vector>

namespace aq::test {
namespace {

// Steps an Engine one fixed frame at a time over scenes built by small callbacks, and watches how
// SceneLoader queues operations and fills its bar. The fixture loads the menu, whose callback
// creates the loader, which the tests then reach through its static pointer. Operations are queued
// directly through Loading, or by SceneLoad and Menu, which pick the operations themselves. Loaded
// scenes stay in the engine between the passes of a table, so a pass first restores the scenes it
// needs.
constexpr int kSpare = 5, kOther = 6;

class SceneLoaderTest : public ::testing::Test {
protected:
    SceneLoaderTest() {
        engine.RegisterScene(0, "Menu",
                             [](Scene&) { SceneObject::Create("Loader")->AddComponent<SceneLoader>(); });
        // The callback runs when the scene is built, not here, so it reads gameSceneNow as it is
        // by then. A test has to set that field before it loads scene 1.
        engine.RegisterScene(1, "Game", [this](Scene&) {
            SaveLoadManager* s = SceneObject::Create("Save")->AddComponent<SaveLoadManager>();
            s->loadOnStart = false;
            s->sceneNow = gameSceneNow;
        });
        engine.RegisterScene(2, "Loading", [](Scene&) {
            SceneObject* screen = SceneObject::Create("LoadScreen");
            SceneObject::Create("ProgressLoadingBar", &screen->transform())->AddComponent<Image>()->type =
                ImageType::Filled;
        });
        engine.RegisterScene(kSpare, "Spare", [](Scene&) {});
        engine.RegisterScene(kOther, "Other", [](Scene&) {});
        engine.LoadScene(0, LoadSceneMode::Single);
        engine.Step(kFrame);
    }

    SceneLoader* loader() const { return SceneLoader::_single.get(); }
    void StepUntilReady() {
        for (int i = 0; i < 10 && !loader()->ready; ++i) engine.Step(kFrame);
        ASSERT_TRUE(loader()->ready);
    }
    // Loads a scene outside the loader and waits for it.
    void LoadNow(int index) {
        auto op = engine.LoadSceneAsync(index);
        for (int i = 0; i < 20 && !op->isDone(); ++i) engine.Step(kFrame);
    }
    // The bar, found while the screen is shown, as the loader finds it.
    Image* Bar() {
        // The bar is a child of the screen, so the screen is switched on for the lookup and then
        // put back as it was, which keeps later checks of activeSelf valid.
        SceneObject* screen = loader()->loadScreen();
        const bool shown = screen->activeSelf();
        screen->SetActive(true);
        Image* bar = loader()->loadingBar();
        screen->SetActive(shown);
        return bar;
    }
    // Bar values at the end of each frame until the loader is idle.
    std::vector<float> BarUntilIdle() {
        std::vector<float> out;
        // Ends at idle or after 40 frames, so a stuck queue cannot hang the test. A frame without
        // a bar is recorded as -1, which no progress value can match.
        for (int i = 0; i < 40 && loader()->isLoading; ++i) {
            engine.Step(kFrame);
            out.push_back(loader()->loadingBar() ? loader()->loadingBar()->fillAmount : -1.f);
        }
        return out;
    }

    static constexpr float kFrame = 0.1f;
    int gameSceneNow = -1;
    Engine engine; // scene operations take three frames: progress 0.3, 0.6, then done
};

TEST_F(SceneLoaderTest, AnEarlyRequestRunsAtTheFirstFrameEndWhenReadyAndTheGameLoadsOnce) {
    loader()->SceneLoad();
    EXPECT_FALSE(loader()->ready);
    EXPECT_FALSE(loader()->isLoading);
    engine.Step(kFrame); // the loading scene is in place: ready, and the request runs
    ASSERT_TRUE(loader()->ready);
    EXPECT_TRUE(loader()->isLoading);
    EXPECT_EQ(loader()->asyncs.size(), 2u); // unload the menu, load the game

    loader()->SceneLoad(); // while the game scene loads
    EXPECT_EQ(loader()->asyncs.size(), 2u);
    BarUntilIdle();
    EXPECT_NE(engine.GetSceneByBuildIndex(1), nullptr);
    EXPECT_EQ(engine.GetSceneByBuildIndex(0), nullptr);
    loader()->SceneLoad(); // while it is loaded
    EXPECT_FALSE(loader()->isLoading);
    // The two refusals are the request made during the load and the one made after it. The first
    // request, made before the loader was ready, was kept and run instead.
    EXPECT_EQ(Log::Count("Scene 1 is already loaded or loading: request ignored"), 2);
    EXPECT_EQ(engine.FindObjectsOfType<SaveLoadManager>().size(), 1u);
}

TEST_F(SceneLoaderTest, TheBarCoversTheQueueAndFollowsItWhenItGrows) {
    StepUntilReady();
    SceneObject* screen = loader()->loadScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->activeSelf());
    LoadNow(kSpare);

    struct Case {
        const char* what;
        bool secondLater; // queued after two frames of the first
        std::vector<float> bar;
    };
    // The bar is the mean progress of the queue, and an operation advances only once the one
    // before it is done. Two at once give (0.3 + 0) / 2 = 0.15, then 0.3, then (1 + 0) / 2 = 0.5
    // and (1 + 0.3) / 2 = 0.65. A lone operation shows 0.3 and 0.6; when a second joins, the next
    // frame gives (1 + 0) / 2 = 0.5, so the bar steps back.
    const Case cases[] = {
        {"two queued at once", false, {0.15f, 0.3f, 0.5f, 0.65f, 0.8f, 1.f}},
        {"one queued meanwhile", true, {0.3f, 0.6f, 0.5f, 0.65f, 0.8f, 1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pass ends with the spare scene unloaded and the other one loaded, so the next pass has
        // to reverse both before it starts.
        if (!engine.GetSceneByBuildIndex(kSpare)) LoadNow(kSpare);
        if (engine.GetSceneByBuildIndex(kOther)) {
            auto op = engine.UnloadSceneAsync(kOther);
            for (int i = 0; i < 20 && !op->isDone(); ++i) engine.Step(kFrame);
        }
        Bar()->fillAmount = 0.77f;
        RoutineHandle first = loader()->Loading(engine.UnloadSceneAsync(kSpare));
        EXPECT_TRUE(screen->activeSelf());
        std::vector<float> bar;
        if (c.secondLater) {
            bar = {};
            for (int i = 0; i < 2; ++i) {
                engine.Step(kFrame);
                bar.push_back(loader()->loadingBar()->fillAmount);
            }
        } else {
            EXPECT_FLOAT_EQ(loader()->loadingBar()->fillAmount, 0.77f); // not reset at the start
        }
        // Joining a running queue starts no second routine: the same handle comes back, and the
        // screen stays up until both operations are done.
        RoutineHandle second = loader()->Loading(engine.LoadSceneAsync(kOther));
        EXPECT_EQ(first, second);
        for (float v : BarUntilIdle()) bar.push_back(v);
        ASSERT_EQ(bar.size(), c.bar.size());
        for (size_t i = 0; i < bar.size(); ++i) EXPECT_FLOAT_EQ(bar[i], c.bar[i]) << "frame " << i;
        EXPECT_TRUE(first->done());
        EXPECT_FALSE(screen->activeSelf());
        EXPECT_TRUE(loader()->asyncs.empty());
    }
}

TEST_F(SceneLoaderTest, AQueueAlreadyDoneShowsAndHidesTheScreenAtOnce) {
    StepUntilReady();
    auto op = engine.LoadSceneAsync(kSpare);
    for (int i = 0; i < 20 && !op->isDone(); ++i) engine.Step(kFrame);
    Image* bar = Bar();
    bar->fillAmount = 0.4f;
    // The operation is finished before it is queued, so the routine reaches its end inside this
    // call without waiting for a frame. The bar keeps 0.4 because no progress is written to it.
    RoutineHandle h = loader()->Loading(op);
    EXPECT_TRUE(h->done());
    EXPECT_FALSE(loader()->isLoading);
    EXPECT_FALSE(loader()->loadScreen()->activeSelf());
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.4f);
}

TEST_F(SceneLoaderTest, LeavingForTheMenuUnloadsTheLocationOnlyWhenOneWasLoaded) {
    struct Case {
        int sceneNow;
        size_t queued;
        bool spareLeft;
    };
    // With sceneNow at -1 the queue holds two operations, unloading the game and loading the menu,
    // and the spare scene stays. With sceneNow at kSpare, unloading that scene makes three.
    for (const Case& c : {Case{-1, 2, true}, Case{kSpare, 3, false}}) {
        SCOPED_TRACE(c.sceneNow);
        StepUntilReady();
        gameSceneNow = c.sceneNow;
        LoadNow(1);
        if (!engine.GetSceneByBuildIndex(kSpare)) LoadNow(kSpare);
        // The menu must be gone before Menu() is called, or finding it afterwards would not show
        // that the loader brought it back.
        auto menuOp = engine.UnloadSceneAsync(0);
        for (int i = 0; i < 20 && !menuOp->isDone(); ++i) engine.Step(kFrame);

        loader()->Menu();
        EXPECT_EQ(loader()->asyncs.size(), c.queued); // one routine for all of them
        BarUntilIdle();
        EXPECT_EQ(engine.GetSceneByBuildIndex(1), nullptr);
        EXPECT_NE(engine.GetSceneByBuildIndex(0), nullptr);
        EXPECT_EQ(engine.GetSceneByBuildIndex(kSpare) != nullptr, c.spareLeft);
        // The menu came back with a second loader, which removed itself.
        engine.Step(kFrame);
        EXPECT_EQ(engine.FindObjectsOfType<SceneLoader>().size(), 1u);
        // A manager left over from this pass would carry the old sceneNow into the next one.
        for (SaveLoadManager* s : engine.FindObjectsOfType<SaveLoadManager>())
            DestroyImmediate(&s->gameObject());
    }
}

} // namespace
} // namespace aq::test
