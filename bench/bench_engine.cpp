// What a scene change costs the engine: creating and then destroying a large set of objects,
// each with a sphere collider, in one frame each. A frame with a ray cast in it, so the
// collider snapshot is brought up to date as a game's frame would. Run by scripts/bench.sh.
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/routine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace aq;

namespace {

constexpr float kFrame = 1.f / 60.f;

// An object that keeps a repeating scheduled call and a routine alive, as a ticking
// decoration does: its teardown has both to cancel.
class Ticker : public Component {
    AQ_COMPONENT(Ticker)
public:
    int ticks = 0;

protected:
    void Start() override {
        InvokeRepeating(
            "tick", [this] { ++ticks; }, 1.f, 1.f);
        StartCoroutine(idle());
    }
    Routine idle() {
        for (;;) co_await WaitForSeconds(1.f);
    }
};

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void frameWithQuery(Engine& engine) {
    engine.Step(kFrame);
    RaycastHit hit;
    benchmark::DoNotOptimize(Physics::Raycast(Vector3(0.f, 50.f, 0.f), Vector3(0.f, -1.f, 0.f), hit));
}

// range(0): objects; range(1): 1 gives each a ticking component as well.
void BM_CreateDestroy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool ticking = state.range(1) != 0;
    double createMs = 0.0, destroyMs = 0.0;
    for (auto _ : state) {
        Engine engine;
        engine.CreateScene("location");
        RandomSource rnd(7);
        std::vector<SceneObject*> objects;
        objects.reserve(static_cast<size_t>(n));

        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            SceneObject* o = SceneObject::Create("ball");
            o->transform().localPosition = {rnd.Range(-50.f, 50.f), rnd.Range(0.f, 20.f),
                                            rnd.Range(-50.f, 50.f)};
            o->AddComponent<SphereCollider>()->radius = rnd.Range(0.1f, 1.f);
            if (ticking) o->AddComponent<Ticker>();
            objects.push_back(o);
        }
        frameWithQuery(engine);
        double created = msSince(t0);

        t0 = std::chrono::steady_clock::now();
        for (SceneObject* o : objects) Destroy(o);
        frameWithQuery(engine);
        double destroyed = msSince(t0);

        createMs += created;
        destroyMs += destroyed;
        state.SetIterationTime((created + destroyed) / 1000.0);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["create_ms"] = createMs / runs;
    state.counters["destroy_ms"] = destroyMs / runs;
    state.counters["destroy_per_create"] = destroyMs / createMs;
    state.SetLabel(ticking ? "collider + ticking component" : "collider");
}
BENCHMARK(BM_CreateDestroy)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
