// The save of a large game (3 locations of 1,000 objects each): writing and reading its JSON
// text, simdjson's own DOM parse of the same text as the practical limit of reading it, and a
// full save (snapshot of the live location, JSON text, file replace) with fsync left out, so
// the figure is the game's own work rather than the disk's. Run by scripts/bench.sh.
#include "content/game_wiring.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "interface/interface_scene.h"
#include "persistence/save_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "records/sl_data_json.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace aq;

namespace {

constexpr int kLocations = 3;
constexpr int kObjects = 1000; // per location: half fish, half plants

SLData LargeSave() {
    SLData d;
    d.Inst(SLData::InstDefaults{});
    d.Inst(SLData::InstDefaults{});
    for (int l = 0; l < kLocations; ++l) {
        LocationData& loc = *d.dataList[l];
        loc.aquas.emplace();
        loc.aquasStatic.emplace();
        for (int i = 0; i < kObjects / 2; ++i) {
            loc.aquas->push_back(AquaData{i % 40, i % 7, (i * 37) % 500});
            AquaDataStatic s;
            s.prefID = 100 + i % 20, s.level = i % 5, s.hunger = (i * 13) % 300;
            s.px = (i % 61) / 10.0 - 3.0, s.py = 0.3, s.pz = -(i % 23) / 10.0;
            s.ry = 0.7, s.rw = 0.7;
            loc.aquasStatic->push_back(s);
        }
        for (int i = 0; i < 60; ++i) loc.buyFishDatas.push_back(BuyFishData{i, i * 3});
        loc.addMoney = 12345, loc.addFood = 678, loc.addMoneyKof = 1.35f, loc.addFoodKof = 0.2f;
        loc.openMe = true;
    }
    d.ids = std::vector<std::string>{"None", "Guest", "g-1234567890", "NotSet", "NotSet"};
    return d;
}

const std::string& LargeText() {
    static const std::string text = *ToJson(LargeSave());
    return text;
}

void SetBytes(benchmark::State& state, const char* counter) {
    state.counters[counter] = benchmark::Counter(static_cast<double>(LargeText().size()) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["text_KB"] = static_cast<double>(LargeText().size()) / 1e3;
}

void Serialise(benchmark::State& state) {
    const SLData d = LargeSave();
    std::string out;
    for (auto _ : state) {
        ToJson(d, out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, "write_MB_per_s");
}
BENCHMARK(Serialise)->Unit(benchmark::kMicrosecond);

void Parse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FromJson(LargeText()));
    SetBytes(state, "parse_MB_per_s");
}
BENCHMARK(Parse)->Unit(benchmark::kMicrosecond);

void SimdjsonDom(benchmark::State& state) {
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(LargeText().data(), LargeText().size()).get(root))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    SetBytes(state, "simdjson_MB_per_s");
}
BENCHMARK(SimdjsonDom)->Unit(benchmark::kMicrosecond);

// The file system with its syncs answered at once.
class NoSyncFileSystem : public FileSystem {
public:
    int Fsync(int) override { return 0; }
};

// A full save as the game makes it: the live location's 1,000 objects snapshotted into the
// record that already holds the other two locations, its text written, the file replaced.
void FullSave(benchmark::State& state) {
    Log::SetEcho(false);
    WireGameHooks();
    EngineConfig config;
    config.seed = 1;
    Engine engine(config);
    Scene& scene = engine.CreateScene("Game");
    engine.SetActiveScene(&scene);
    GameManager* gm = nullptr;
    InterfaceManager* im = nullptr;
    engine.BuildInScene(scene, [&] {
        SceneObject* game = SceneObject::Create("Game");
        gm = game->AddComponent<GameManager>();
        im = game->AddComponent<InterfaceManager>();
        gm->tipeLocations = {TipeLocations::River, TipeLocations::Sea, TipeLocations::River};
        BuildInterfaceWidgets(*im);
    });
    engine.Step(0.25f);
    SceneObject* fishT = CreateTemplate("Fish");
    auto* fish = fishT->AddComponent<FishBehaviour>();
    fish->id = 1;
    SceneObject* plantT = CreateTemplate("Plant");
    auto* plant = plantT->AddComponent<AquaObject>();
    plant->id = 2;
    for (int i = 0; i < kObjects; ++i) {
        AquaObject* t = i % 2 ? plant : fish;
        AquaObject* a = Instantiate(*t, Vector3(i % 61 / 10.f, 0.35f, -(i % 23) / 10.f), identityRotation());
        a->pref = t;
        a->level = i % 5;
    }
    engine.Step(0.25f);

    SLData record = LargeSave();
    NoSyncFileSystem noSync;
    SaveManager saves(noSync);
    const std::string dir = (std::filesystem::temp_directory_path() / "aq-bench-save").string();
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/LocalFileName";
    double totalMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        record.SaveStart(gm, im, 7);
        saves.Save(
            record, path,
            [&](SaveResult r, const std::string& m) {
                if (r != SaveResult::Success) state.SkipWithError(m.c_str());
            },
            false, false);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["save_ms"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
    state.counters["objects_live"] = static_cast<double>(gm->aquas.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(FullSave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
