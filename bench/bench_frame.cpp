// A whole headless frame of the busiest location (the game state, the interface with its shop,
// the school at its default size with bought fish in it, the decorative crowd, 100 plants)
// and the start-up from nothing to the first frame of that location. Run by scripts/bench.sh.
#include "aquarium/fish.h"
#include "aquarium/school_controller.h"
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "economy/game_manager.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace aq;

namespace {

constexpr float kFrame = 1.f / 60.f;
const std::filesystem::path kCatalogue = std::filesystem::path(AQ_SOURCE_DIR) / "assets" / "catalogue.json";

// The location and its first frame, as the game starts it.
struct Busiest {
    Engine engine;
    DemoLocation loc;

    Busiest() {
        CatalogueResult cat = LoadCatalogue(kCatalogue);
        if (!cat.ok) throw std::runtime_error(cat.error);
        Scene& s = engine.CreateScene("Game");
        engine.SetActiveScene(&s);
        loc = BuildDemoLocation(engine, s, cat.catalogue, 0);
        engine.BuildInScene(s, [&] {
            // The crowd of decoration fish, in the tank's volume.
            SceneObject* area = SceneObject::Create("Crowd");
            area->transform().localPosition = {0, 3, 0};
            area->layer = 2; // ignore raycasts
            area->AddComponent<BoxCollider>()->size = {22, 5, 14};
            area->AddComponent<FishArea>();
            RandomSource rnd(5);
            for (int i = 0; i < 40; ++i) {
                SceneObject* f = SceneObject::Create("CrowdFish", &area->transform());
                f->transform().localPosition = {rnd.Range(-10.f, 10.f), rnd.Range(-2.f, 2.f),
                                                rnd.Range(-6.f, 6.f)};
                f->layer = 2;
                f->AddComponent<Animator>();
                f->AddComponent<SphereCollider>()->isTrigger = true;
                f->AddComponent<Fish>();
            }
        });
        engine.Step(kFrame);
        GameManager* gm = loc.gameManager.get();
        gm->maxFish = 250;
        // The school at its template size of bought fish, and 100 plants on the ground.
        const int schoolSize = SchoolController{}._childAmount;
        std::vector<AquaObject*> fish, plants;
        for (auto& t : loc.templates) {
            if (!t || t->soon || t->priceAlmaze != 0) continue;
            const auto& kinds = t->tipeLocations;
            if (std::find(kinds.begin(), kinds.end(), gm->tipeNow) == kinds.end()) continue;
            (t->isFish() ? fish : plants).push_back(t.get());
        }
        for (int i = 0; i < schoolSize && !fish.empty(); ++i)
            gm->CreateAquaObject(fish[static_cast<size_t>(i) % fish.size()]);
        for (int i = 0; i < 100 && !plants.empty(); ++i)
            gm->CreateAquaObject(plants[static_cast<size_t>(i) % plants.size()]);
        for (int i = 0; i < 60; ++i) engine.Step(kFrame); // every member started and swimming
        Log::Clear();
    }
};

void BM_BusiestFrame(benchmark::State& state) {
    Busiest b;
    long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        b.engine.Step(kFrame);
        if (++frames % 600 == 0) Log::Clear();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(b.loc.gameManager->aquas.size());
    state.counters["fish"] = b.loc.gameManager->nowFish;
}
BENCHMARK(BM_BusiestFrame)->Unit(benchmark::kMicrosecond);

// Baseline: a frame of the same engine with nothing in it, the fixed cost of a frame.
void BM_BaselineEmptyFrame(benchmark::State& state) {
    Engine engine;
    engine.CreateScene("Empty");
    engine.Step(kFrame);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) engine.Step(kFrame);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BaselineEmptyFrame)->Unit(benchmark::kMicrosecond);

// From nothing to the first interactive frame: engine, catalogue, scene, first frame.
void BM_StartUp(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            Engine engine;
            CatalogueResult cat = LoadCatalogue(kCatalogue);
            Scene& s = engine.CreateScene("Game");
            engine.SetActiveScene(&s);
            DemoLocation loc = BuildDemoLocation(engine, s, cat.catalogue, 0);
            engine.Step(kFrame);
            benchmark::DoNotOptimize(loc.gameManager.get());
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
    }
    state.counters["startup_ms"] = ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
