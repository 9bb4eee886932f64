#include "app/headless_demo.h"

#include "content/catalogue.h"
#include "content/demo_location.h"
#include "economy/game_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/routine.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace aq {

namespace {

// Waits the same interval as the income tick and is started right after it, so it wakes in
// the same frame just after each payment.
class TickWatcher : public Component {
    AQ_COMPONENT(TickWatcher)
public:
    Ref<GameManager> gm;
    std::function<void()> onTick;

protected:
    void Start() override { StartCoroutine(Watch()); }

private:
    Routine Watch() {
        co_await WaitForSeconds(gm ? gm->waitResUpdate : 5.f);
        if (onTick) onTick();
        StartCoroutine(Watch());
    }
};

// The bar's multiplier: the bonus rounded to two decimals (ties to even) plus one.
float BarMultiplier(float bonus) {
    return static_cast<float>(std::nearbyint(static_cast<double>(bonus) * 100.0) / 100.0 + 1.0);
}

std::string BarLine(const GameManager& gm) {
    int m = 0, f = 0;
    float mk = 0.f, fk = 0.f;
    gm.GetAddAll(m, f, mk, fk, true);
    const float M = BarMultiplier(mk), F = BarMultiplier(fk);
    return fmt::format("{:>6} {:>5} {:>8}  {:>5}  {:>12} {:>6}  {} {}", Format("${0}", GameManager::money),
                       Format("{0}", GameManager::food), Format("{0}", GameManager::almaze),
                       Format("{0}/{1}", gm.nowFish, gm.maxFish),
                       Format("+{0}/s", static_cast<int>(M * static_cast<float>(m))),
                       Format("+{0}/s", static_cast<int>(F * static_cast<float>(f))), Format("x{0}", M),
                       Format("x{0}", F));
}

} // namespace

int RunHeadlessDemo(const DemoOptions& o, std::ostream& out) {
    EngineConfig cfg;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir;
    Engine engine(cfg);
    GameManager::_single = nullptr;

    const auto file = o.assets / "catalogue.json";
    CatalogueResult cat = LoadCatalogue(file);
    if (!cat.ok) {
        out << cat.error << "\n";
        return 1;
    }
    for (const auto& p : cat.problems) out << p << "\n";

    Scene& scene = engine.CreateScene("DemoLocation");
    engine.SetActiveScene(&scene);
    DemoLocation loc = BuildDemoLocation(engine, scene, cat.catalogue, 0);
    GameManager* gm = loc.gameManager.get();
    if (!gm) {
        out << "the demo location has no game state\n";
        return 1;
    }

    // Purchases as the shop makes them: charge all prices at once, then place the object.
    auto buy = [&](AquaObject* t) {
        const std::string price = t->priceAlmaze > 0 ? fmt::format("{} diamonds", t->priceAlmaze)
                                                     : fmt::format("{} money", t->price);
        if (!GameManager::GetResource(t->price, t->priceAlmaze, 0)) {
            out << fmt::format("          buy {:<17} {:>11}: not enough resources\n", t->title(), price);
            return false;
        }
        AquaObject* made = gm->CreateAquaObject(t);
        out << fmt::format("          buy {:<17} {:>11}: {}\n", t->title(), price,
                           made ? "placed" : "not placed");
        return true;
    };
    // Bought later, once an income tick has paid for them.
    std::vector<AquaObject*> wanted;
    for (int id : {2, 1}) wanted.push_back(loc.Template(id));

    auto* watcher = gm->gameObject().AddComponent<TickWatcher>();
    watcher->gm = gm;
    double startTime = 0;
    watcher->onTick = [&] {
        out << fmt::format("{:6.1f} s  {}\n", engine.time() - startTime, BarLine(*gm));
        if (!wanted.empty() && wanted.front() && GameManager::money >= wanted.front()->price) {
            buy(wanted.front());
            wanted.erase(wanted.begin());
        }
    };

    // First frame: the game state copies its starting balances and starts the income tick.
    engine.Step(o.frameTime);
    startTime = engine.time();
    out << fmt::format("demo location {} ({}), seed {}, frame {:.5f} s, income every {} s\n", gm->locN,
                       gm->tipeNow == TipeLocations::River ? "River" : "Sea", o.seed, o.frameTime,
                       gm->waitResUpdate);
    out << fmt::format("{:>8}  {:>6} {:>5} {:>8}  {:>5}  {:>12} {:>6}  {}\n", "time", "money", "food",
                       "diamonds", "fish", "income money", "food", "multipliers");
    out << fmt::format("{:>8}  {}\n", "start", BarLine(*gm));
    for (int id : {1, 101, 102, 103, 3, 2}) {
        if (AquaObject* t = loc.Template(id)) buy(t);
    }
    out << fmt::format("{:>8}  {}\n", "bought", BarLine(*gm));

    engine.Run(o.seconds, o.frameTime);
    out << fmt::format("{:.0f} s of game time in {} frames\n", engine.time(), engine.frameCount());
    return 0;
}

} // namespace aq
