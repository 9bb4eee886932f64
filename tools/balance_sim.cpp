// Plays the catalogue forward over the real economy code, headless, and prints the curve a
// steady player sees: balance, income and purchases over time. docs/balance.md is made from it.
//
// The player: every income tick it buys the affordable money-priced item with the most money
// per tick for its price, improves a plant when that pays back faster than the best purchase,
// and merges two fed fish of one kind and level when it has the food. It watches no videos and
// spends no diamonds, so the curve is the slow end of what a player sees.
#include "content/catalogue.h"
#include "content/demo_location.h"
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/buy_fish.h"
#include "interface/interface_manager.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <iostream>
#include <map>
#include <vector>

using namespace aq;

namespace {

struct Milestone {
    const char* what;
    long long money;
};

// Money per tick an object adds, with the bonus rates as the tick applies them (roughly: the
// object's own rate times the location's money sum).
double TickValue(int addMoney, float prem, long long moneySum) {
    return addMoney + static_cast<double>(prem) * static_cast<double>(moneySum);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays the catalogue forward and prints the economy's curve"};
    std::string catalogueFile = std::string(AQ_ASSET_DIR) + "/catalogue.json";
    double hours = 6;
    int location = 0;
    double every = 15;
    app.add_option("--catalogue", catalogueFile, "Catalogue data file")->capture_default_str();
    app.add_option("--hours", hours, "Game time to play")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 48.0));
    app.add_option("--location", location, "Index of the location played")->capture_default_str();
    app.add_option("--every", every, "Minutes between table rows")
        ->capture_default_str()
        ->check(CLI::Range(0.5, 600.0));
    CLI11_PARSE(app, argc, argv);

    Engine engine;
    CatalogueResult cat = LoadCatalogue(catalogueFile);
    if (!cat.ok) {
        std::cerr << cat.error << "\n";
        return 1;
    }
    Scene& scene = engine.CreateScene("Location");
    engine.SetActiveScene(&scene);
    DemoLocation loc = BuildDemoLocation(engine, scene, cat.catalogue, location);
    GameManager* gm = loc.gameManager.get();
    InterfaceManager* im = gm ? gm->GetComponent<InterfaceManager>() : nullptr;
    if (!gm || !im) {
        std::cerr << "the location has no game state or interface\n";
        return 1;
    }
    const float dt = 0.25f;
    engine.Step(dt);
    gm->maxFish = gm->maxMaxFish; // a player buys the capacity early; it costs diamonds only

    // The location map's money prices (the second and third locations) are milestones too.
    const std::vector<Milestone> milestones = {{"first purchase", 0},
                                               {"$1,000 in hand", 1000},
                                               {"second location's price ($25,000) in hand", 25000},
                                               {"$100,000 in hand", 100000},
                                               {"third location's price ($1,000,000) in hand", 1000000}};
    std::map<std::string, double> reached;
    long long purchases = 0, merges = 0, improvements = 0;
    std::map<std::string, int> bought;

    auto moneySum = [&] {
        long long s = 0;
        for (auto& r : gm->aquas)
            if (AquaObject* a = r.get()) s += a->addMoney;
        return s;
    };
    auto incomePerSecond = [&] {
        int m = 0, f = 0;
        float mk = 0, fk = 0;
        gm->GetAddAll(m, f, mk, fk, true);
        return (mk + 1.f) * static_cast<float>(m) / gm->waitResUpdate;
    };

    auto act = [&] {
        // Purchases: best money per tick for the price first.
        for (;;) {
            BuyFish* best = nullptr;
            double bestRatio = 0;
            // In the catalogue's order, not the shop's map (keyed by address, which differs
            // between builds), so a tie goes to the same item everywhere.
            std::vector<BuyFish*> items;
            for (const auto* list : {&im->buyAquasFish, &im->buyAquasGrass})
                for (const Ref<AquaObject>& tmpl : *list)
                    if (auto it = im->buysDic.find(tmpl.get()); it != im->buysDic.end())
                        items.push_back(it->second.get());
            for (BuyFish* b : items) {
                AquaObject* t = b ? b->aqOb.get() : nullptr;
                if (!t || t->soon || b->moneyPrice() <= 0 || b->almazePrice() > 0) continue;
                if (t->isFish() && gm->nowFish >= gm->maxFish) continue;
                const double ratio = TickValue(t->addMoney, t->addMoneyPrem, moneySum()) / b->moneyPrice();
                if (!best || ratio > bestRatio) best = b, bestRatio = ratio;
            }
            if (!best || GameManager::money < best->moneyPrice()) break;
            const std::string title = best->aqOb->title();
            best->ClickBuy();
            ++purchases;
            ++bought[title];
            if (!reached.count("first purchase")) reached["first purchase"] = engine.time();
            im->CloseAllWin(true);
        }
        // Plants: improve when the extra money per tick repays the feed within ten minutes.
        for (auto& r : std::vector<Ref<AquaObject>>(gm->aquas)) {
            AquaObject* a = r.get();
            if (!a || a->isFish() || !a->upgradeble || a->addMoney <= 0) continue;
            const double gain = a->kofUpg * a->addMoney - a->addMoney;
            const double ticks = 600.0 / gm->waitResUpdate;
            if (gain * ticks < a->hunger || GameManager::money < a->hunger) continue;
            GameManager::Nourish(a->hunger, a);
            if (a->hunger <= 0) {
                a->Upgrade();
                ++improvements;
            }
        }
        // Fish: merge fed pairs of one kind and level while the food lasts.
        for (auto& r : std::vector<Ref<AquaObject>>(gm->aquas)) {
            auto* f = dynamic_cast<FishBehaviour*>(r.get());
            if (!f) continue;
            FishBehaviour* partner = gm->FindSelect2(f);
            if (!partner || GameManager::food < f->hunger + partner->hunger) continue;
            GameManager::Nourish(f->hunger, f);
            GameManager::Nourish(partner->hunger, partner);
            if (f->hunger > 0 || partner->hunger > 0) continue;
            Destroy(&partner->gameObject());
            f->Upgrade();
            ++merges;
        }
    };

    std::cout << fmt::format("| time | money | food | money per second | objects | fish | purchases |\n");
    std::cout << "|---|---|---|---|---|---|---|\n";
    const double end = hours * 3600.0;
    double nextRow = 0;
    double nextAct = 0;
    while (engine.time() < end) {
        if (engine.time() >= nextAct) {
            act();
            nextAct += gm->waitResUpdate;
        }
        for (const Milestone& m : milestones)
            if (m.money > 0 && !reached.count(m.what) && GameManager::money >= m.money)
                reached[m.what] = engine.time();
        if (engine.time() >= nextRow) {
            std::cout << fmt::format("| {:.0f} min | {} | {} | {:.1f} | {} | {} | {} |\n",
                                     engine.time() / 60.0, GameManager::money, GameManager::food,
                                     incomePerSecond(), gm->aquas.size(), gm->nowFish, purchases);
            nextRow += every * 60.0;
        }
        engine.Step(dt);
    }
    std::cout << fmt::format("\n{} purchases, {} plant improvements, {} merges in {:.1f} h\n\n", purchases,
                             improvements, merges, hours);
    for (const Milestone& m : milestones) {
        auto it = reached.find(m.what);
        std::cout << fmt::format("- {}: {}\n", m.what,
                                 it == reached.end() ? std::string("not reached")
                                                     : fmt::format("{:.1f} min", it->second / 60.0));
    }
    std::cout << "\nbought:";
    for (auto& [t, n] : bought) std::cout << fmt::format(" {} x{};", t, n);
    std::cout << "\n";
    return 0;
}
