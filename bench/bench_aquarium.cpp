// Per-frame cost of the fish school and the fish crowd, and ray-cast throughput, inside a
// location of 200 colliders (ground, glass walls, rocks, plants). Run by scripts/bench.sh.
#include "aquarium/fish.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

using namespace aq;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kLocationColliders = 200;

// The tank spans x in [-30, 30], y in [0, 20], z in [-10, 10], times `scale` (its rocks and
// plants keep their sizes and spread over the larger floor).
void buildLocation(RandomSource& rnd, float scale = 1.f) {
    int made = 0;
    SceneObject* ground = SceneObject::Create("ground");
    ground->AddComponent<GroundCollider>()->extent = Vector2(30.f, 10.f) * scale;
    ++made;
    struct Wall {
        Vector3 at, size;
    } walls[] = {{{0, 10, 10.5f}, {61, 21, 1}},
                 {{0, 10, -10.5f}, {61, 21, 1}},
                 {{30.5f, 10, 0}, {1, 21, 21}},
                 {{-30.5f, 10, 0}, {1, 21, 21}}};
    for (auto& w : walls) {
        SceneObject* o = SceneObject::Create("glass");
        o->transform().localPosition = w.at * scale;
        o->AddComponent<BoxCollider>()->size = w.size * scale;
        ++made;
    }
    for (int i = 0; made < kLocationColliders; ++i, ++made) {
        SceneObject* o = SceneObject::Create(i % 2 ? "rock" : "plant");
        o->transform().localPosition = {rnd.Range(-28.f, 28.f) * scale, rnd.Range(0.f, 3.f),
                                        rnd.Range(-9.f, 9.f) * scale};
        if (i % 2) {
            o->transform().localRotation = rnd.RotationUniform();
            o->AddComponent<BoxCollider>()->size = {rnd.Range(0.5f, 2.5f), rnd.Range(0.5f, 2.f),
                                                    rnd.Range(0.5f, 2.5f)};
        } else {
            // A plant: a tall thin stem.
            o->transform().localPosition.y = rnd.Range(1.f, 4.f);
            o->AddComponent<BoxCollider>()->size = {0.3f, rnd.Range(2.f, 8.f), 0.3f};
        }
    }
}

// ---- the school -----------------------------------------------------------------------------------

// Two ways to house a larger school. `Crowding::Same`: tank, school and roaming grow together
// by the cube root of the member count over 250, so every member has the company it has in the
// 250 school; this is the per-member cost the school scales with. `Crowding::SameTank`: the
// 250 school's tank, with only the waypoint box grown (up to the glass): the larger school
// packs far tighter there, and each member meets more neighbours.
enum class Crowding { Same, SameTank };

struct SchoolScene {
    Engine engine;
    SchoolController* school = nullptr;

    explicit SchoolScene(int members, Crowding crowding = Crowding::SameTank) {
        RandomSource rnd(99);
        const float grow = std::cbrt(static_cast<float>(members) / 250.f);
        const float scale = crowding == Crowding::Same ? grow : 1.f;
        Scene& s = engine.CreateScene("location");
        engine.BuildInScene(s, [&] {
            buildLocation(rnd, scale);
            SceneObject* tpl = CreateTemplate("fish");
            tpl->AddComponent<SchoolChild>()->title = "fish";
            tpl->AddComponent<SphereCollider>()->radius = 0.1f; // members can be tapped and pushed off
            SceneObject* model = SceneObject::Create("Model", &tpl->transform());
            model->AddComponent<Animator>();
            SceneObject* o = SceneObject::Create("school");
            o->transform().localPosition = Vector3(0, 10, 0) * scale;
            school = o->AddComponent<SchoolController>();
            school->_childPrefab = {tpl->GetComponent<SchoolChild>()};
            school->_childAmount = members;
            school->_avoidance = true;
            school->_push = true;
            school->_pushDistance = 0.5f;
            school->_autoRandomPosition = true;
            school->_positionSphere = 20.f * scale;
            school->_positionSphereHeight *= scale;
            school->_positionSphereDepth *= scale;
            // The waypoint box grows with the member count.
            school->_spawnSphere *= grow;
            school->_spawnSphereDepth = std::min(school->_spawnSphereDepth * grow, 9.f * scale);
            school->_spawnSphereHeight = std::min(school->_spawnSphereHeight * grow, 9.f * scale);
        });
        for (int i = 0; i < 30; ++i) engine.Step(kFrame); // every member started and swimming
    }
};

// How crowded the school is, which is what a member's rays cost: the mean number of other
// members within the avoidance rays' reach (1 unit) of a member, over a sample of members.
double neighbours(const SchoolController& school) {
    std::vector<Vector3> at;
    for (const auto& r : school._roamers)
        if (r) at.push_back(r->transform().position());
    if (at.size() < 2) return 0.0;
    const size_t step = std::max<size_t>(1, at.size() / 500);
    double sum = 0.0;
    size_t sampled = 0;
    for (size_t i = 0; i < at.size(); i += step, ++sampled)
        for (size_t j = 0; j < at.size(); ++j)
            if (j != i && Distance(at[i], at[j]) <= 1.f) sum += 1.0;
    return sum / static_cast<double>(sampled);
}

void reportPerMember(benchmark::State& state, double ns, int members, const char* name) {
    state.counters[name] = ns / (static_cast<double>(state.iterations()) * members);
    state.counters["members"] = members;
}

// The school's frames, timed; every 50 frames (off the clock) how crowded it is. A fixed
// number of frames, so every run times the same stretch of the school's life: a school that
// size bunches up and spreads out again as it swims, and its cost follows.
void timeSchool(benchmark::State& state, SchoolScene& scene, int n) {
    double ns = 0.0, crowd = 0.0;
    int frames = 0, samples = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.engine.Step(kFrame);
        if (++frames % 50 == 0) {
            auto t1 = std::chrono::steady_clock::now();
            ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
            crowd += neighbours(*scene.school);
            ++samples;
            t0 = std::chrono::steady_clock::now();
        }
    }
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    reportPerMember(state, ns, n, "ns_per_member");
    state.counters["neighbours"] = samples ? crowd / samples : neighbours(*scene.school);
}

void BM_SchoolStep(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    SchoolScene scene(n, Crowding::Same);
    timeSchool(state, scene, n);
    state.counters["colliders"] = static_cast<double>(scene.engine.physics().colliders().size());
}
BENCHMARK(BM_SchoolStep)->Arg(250)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchoolStep)->Arg(10000)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_SchoolStepSameTank(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    SchoolScene scene(n, Crowding::SameTank);
    timeSchool(state, scene, n);
}
BENCHMARK(BM_SchoolStepSameTank)->Arg(10000)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The least a school can do: move each member forward once per frame.
void BM_BaselineMoveForward(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    SchoolScene scene(n, Crowding::Same);
    std::vector<Transform*> ts;
    for (auto& r : scene.school->_roamers) ts.push_back(&r->transform());
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (Transform* t : ts) t->setPosition(t->position() + t->forward() * (8.f * kFrame));
        benchmark::ClobberMemory();
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    reportPerMember(state, ns, n, "ns_per_member");
}
BENCHMARK(BM_BaselineMoveForward)->Arg(250)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- the crowd ------------------------------------------------------------------------------------

void BM_CrowdStep(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Engine engine;
    RandomSource rnd(5);
    Scene& s = engine.CreateScene("location");
    engine.BuildInScene(s, [&] {
        buildLocation(rnd);
        SceneObject* a = SceneObject::Create("area");
        a->transform().localPosition = {0, 10, 0};
        a->layer = kIgnoreRaycastLayer;
        a->AddComponent<BoxCollider>()->size = {56, 16, 18};
        a->AddComponent<FishArea>();
        for (int i = 0; i < n; ++i) {
            SceneObject* f = SceneObject::Create("fish", &a->transform());
            f->transform().localPosition = {rnd.Range(-28.f, 28.f), rnd.Range(-8.f, 8.f),
                                            rnd.Range(-9.f, 9.f)};
            f->layer = kIgnoreRaycastLayer; // the crowd's rays look for scenery, not for each other
            f->AddComponent<Animator>();
            f->AddComponent<SphereCollider>()->isTrigger = true;
            f->AddComponent<Fish>();
        }
        // A diver swimming through the crowd.
        SceneObject* p = SceneObject::Create("diver");
        p->tag = "Player";
        p->AddComponent<SphereCollider>()->radius = 0.5f;
    });
    for (int i = 0; i < 10; ++i) engine.Step(kFrame);
    int frame = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine.Step(kFrame);
        if (++frame % 64 == 0) Log::Clear(); // "Change direction" lines pile up otherwise
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    reportPerMember(state, ns, n, "ns_per_fish");
}
BENCHMARK(BM_CrowdStep)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

// ---- ray casts ------------------------------------------------------------------------------------

void BM_Raycast(benchmark::State& state) {
    bool all = state.range(0) != 0;
    Engine engine;
    RandomSource rnd(11);
    Scene& s = engine.CreateScene("location");
    engine.BuildInScene(s, [&] { buildLocation(rnd); });
    engine.Step(kFrame);
    constexpr int kRays = 1024;
    std::vector<Vector3> origins, dirs;
    for (int i = 0; i < kRays; ++i) {
        origins.push_back({rnd.Range(-29.f, 29.f), rnd.Range(0.5f, 19.f), rnd.Range(-9.f, 9.f)});
        dirs.push_back(rnd.OnUnitSphere());
    }
    std::vector<RaycastHit> hits;
    long hitCount = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) {
            if (all) {
                hitCount += Physics::RaycastNonAlloc(origins[static_cast<size_t>(i)],
                                                     dirs[static_cast<size_t>(i)], hits, 10.f);
            } else {
                RaycastHit h;
                hitCount +=
                    Physics::Raycast(origins[static_cast<size_t>(i)], dirs[static_cast<size_t>(i)], h, 10.f);
            }
        }
    }
    benchmark::DoNotOptimize(hitCount);
    state.counters["rays_per_s"] =
        benchmark::Counter(static_cast<double>(kRays), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["hit_share"] =
        static_cast<double>(hitCount) / (static_cast<double>(state.iterations()) * kRays);
    state.SetLabel(all ? "all hits" : "nearest hit");
}
BENCHMARK(BM_Raycast)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
