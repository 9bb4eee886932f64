// A whole headless frame of the busiest location (the game state, the interface with its shop,
// the school at its default size with bought fish in it, the decorative crowd, 100 plants)
// and the start-up from nothing to the first frame of that location. Run by scripts/bench.sh.
#include "aquarium/fish.h"
#include "aquarium/school_controller.h"
#include "content/catalogue.h"
#include "content/game_scenes.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/sign_in_services.h"
#include "platform/ui.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

using namespace aq;

namespace {

constexpr float kFrame = 1.f / 60.f;
const std::filesystem::path kAssets = std::filesystem::path(AQ_SOURCE_DIR) / "assets";

// A data folder of the run's own: the save cycle writes there.
std::filesystem::path Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "aq-bench-frame-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder");
    return t;
}

// The game as a player starts it: the menu's guest button enters the game through the scene
// loader (no account is configured), and the persistence component opens location 0. Returns
// the frames it took.
int StartGame(Engine& engine, const Catalogue& catalogue) {
    GameScenesConfig scenes;
    scenes.catalogue = catalogue;
    RegisterGameScenes(engine, scenes);
    SignInServices::Configure({});
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    bool pressed = false;
    for (int frame = 0; frame < 10000; ++frame) {
        SaveLoadManager* slm = engine.FindObjectOfType<SaveLoadManager>();
        if (slm && slm->loadsDone >= 1) return frame;
        if (SceneObject* guest = pressed ? nullptr : engine.FindObject("ButtonGuest"))
            if (Button* b = guest->GetComponent<Button>()) {
                b->Press();
                pressed = true;
            }
        engine.Step(kFrame);
    }
    throw std::runtime_error("the game did not open its first location");
}

EngineConfig Config(const std::filesystem::path& dir) {
    EngineConfig c;
    c.dataDir = dir;
    c.assetsDir = kAssets;
    return c;
}

// The busiest location: location 0 with the school at its template size, 100 plants and the
// decorative crowd, after its first minute.
struct Busiest {
    std::filesystem::path dir = Scratch();
    Engine engine{Config(dir)};
    GameManager* gm = nullptr;

    Busiest() {
        CatalogueResult cat = LoadCatalogue(kAssets / "catalogue.json");
        if (!cat.ok) throw std::runtime_error(cat.error);
        StartGame(engine, cat.catalogue);
        gm = GameManager::_single.get();
        Scene* location = engine.GetSceneByBuildIndex(kFirstLocationScene);
        if (!gm || !location) throw std::runtime_error("no game state or location scene");
        engine.BuildInScene(*location, [&] {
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
        gm->maxFish = 250;
        const int schoolSize = SchoolController{}._childAmount;
        std::vector<AquaObject*> fish, plants;
        for (const auto& t : gm->GetComponent<InterfaceManager>()->buyAquasFish) fish.push_back(t.get());
        for (const auto& t : gm->GetComponent<InterfaceManager>()->buyAquasGrass) plants.push_back(t.get());
        auto sold = [&](AquaObject* t) {
            const auto& k = t->tipeLocations;
            return t && !t->soon && t->priceAlmaze == 0 &&
                   std::find(k.begin(), k.end(), gm->tipeNow) != k.end();
        };
        std::erase_if(fish, [&](AquaObject* t) { return !sold(t); });
        std::erase_if(plants, [&](AquaObject* t) { return !sold(t); });
        for (int i = 0; i < schoolSize && !fish.empty(); ++i)
            gm->CreateAquaObject(fish[static_cast<size_t>(i) % fish.size()]);
        for (int i = 0; i < 100 && !plants.empty(); ++i)
            gm->CreateAquaObject(plants[static_cast<size_t>(i) % plants.size()]);
        for (int i = 0; i < 3600; ++i) engine.Step(kFrame); // a minute: an autosave and twelve ticks
        Log::Clear();
    }
    ~Busiest() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// This thread's processor time: on a shared machine the wall clock also counts waiting.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void BM_BusiestFrame(benchmark::State& state) {
    Busiest b;
    long frames = 0;
    const double c0 = CpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        b.engine.Step(kFrame);
        if (++frames % 600 == 0) Log::Clear();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_frame"] = (CpuMs() - c0) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(b.gm->aquas.size());
    state.counters["fish"] = b.gm->nowFish;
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

// From nothing to the first interactive frame of the game scene: the engine, the catalogue and
// texts read, the menu, the loading scene, the game scene and location 0 loaded through the
// scene loader, and the save file read.
void BM_StartUp(benchmark::State& state) {
    double ms = 0, frames = 0;
    for (auto _ : state) {
        const std::filesystem::path dir = Scratch();
        const auto t0 = std::chrono::steady_clock::now();
        {
            Engine engine(Config(dir));
            if (!Localization::Load(Localization::DefaultPath())) throw std::runtime_error("no texts");
            CatalogueResult cat = LoadCatalogue(kAssets / "catalogue.json");
            frames += StartGame(engine, cat.catalogue);
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    state.counters["startup_ms"] = ms / static_cast<double>(state.iterations());
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
