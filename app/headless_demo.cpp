#include "app/headless_demo.h"

#include "content/catalogue.h"
#include "content/demo_location.h"
#include "economy/game_manager.h"
#include "interface/buy_fish.h"
#include "interface/interface_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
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
        for (;;) {
            co_await WaitForSeconds(gm ? gm->waitResUpdate : 5.f);
            if (onTick) onTick();
        }
    }
};

// The resource bar as the interface last wrote it.
std::string BarLine(const InterfaceManager& im) {
    auto text = [](const Ref<Text>& t) { return t ? t->text : std::string("?"); };
    return fmt::format("{:>6} {:>5} {:>8}  {:>5}  {:>12} {:>6}  {} {}", text(im.moneyTmp), text(im.foodTmp),
                       text(im.almazeTmp), text(im.fishCountTmp), text(im.addMoneyTmp), text(im.addFoodTmp),
                       text(im.addMoneyKofTmp), text(im.addFoodKofTmp));
}

} // namespace

// A run that cannot keep its settings, or reads no texts, stops here with the reason instead
// of going on in silence.
bool PrepareRunFolders(const std::filesystem::path& dataDir, const std::filesystem::path& assets) {
    std::string error;
    if (!dataDir.empty() && !Files::PrepareFolder(dataDir, &error)) {
        Log::Error(error);
        return false;
    }
    for (const char* asset : {"catalogue.json", "localization.json"}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(assets / asset, ec)) {
            Log::Error("assets folder " + assets.string() + " has no " + asset +
                       " (give the folder with --assets)");
            return false;
        }
    }
    return true;
}

int RunHeadlessDemo(const DemoOptions& o, std::ostream& out) {
    if (!PrepareRunFolders(o.dataDir, o.assets)) return 1;

    EngineConfig cfg;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir;
    cfg.assetsDir = o.assets;
    Engine engine(cfg);
    GameManager::_single = nullptr;

    // Errors of either file are in the log (and on standard error) already.
    if (!Localization::Load(Localization::DefaultPath())) return 1;
    CatalogueResult cat = LoadCatalogue(o.assets / "catalogue.json");
    if (!cat.ok) return 1;

    Scene& scene = engine.CreateScene("DemoLocation");
    engine.SetActiveScene(&scene);
    DemoLocation loc = BuildDemoLocation(engine, scene, cat.catalogue, 0);
    GameManager* gm = loc.gameManager.get();
    if (!gm) {
        out << "the demo location has no game state\n";
        return 1;
    }

    InterfaceManager* im = gm->GetComponent<InterfaceManager>();
    // A purchase is a press of the item's buy button in the shop.
    auto button = [&](AquaObject* t) -> BuyFish* {
        if (!im || !t) return nullptr;
        auto it = im->buysDic.find(t);
        return it == im->buysDic.end() ? nullptr : it->second.get();
    };
    auto buy = [&](AquaObject* t) {
        BuyFish* b = button(t);
        if (!b) {
            out << fmt::format("          buy {:<17}: not offered here\n", t ? t->title() : "?");
            return false;
        }
        const std::string price = b->priceTmp ? b->priceTmp->text : std::string();
        const int before = gm->nowFish + static_cast<int>(gm->aquas.size());
        // As a player does: open the shop, press the item's buy button (a purchase closes it).
        if (SceneObject* shop = im->shopGO.get()) shop->SetActive(true);
        if (b->butt) b->butt->Press();
        const bool placed = gm->nowFish + static_cast<int>(gm->aquas.size()) > before;
        out << fmt::format("          buy {:<17} {:<14}: {}\n", t->title(), price,
                           placed ? "placed" : "not enough resources");
        return placed;
    };
    // Bought later, once an income tick has paid for them.
    std::vector<AquaObject*> wanted;
    for (int id : {2, 1}) wanted.push_back(loc.Template(id));

    auto* watcher = gm->gameObject().AddComponent<TickWatcher>();
    watcher->gm = gm;
    double startTime = 0;
    watcher->onTick = [&] {
        out << fmt::format("{:6.1f} s  {}\n", engine.time() - startTime, BarLine(*im));
        BuyFish* next = wanted.empty() ? nullptr : button(wanted.front());
        if (next && next->butt && GameManager::money >= next->moneyPrice()) {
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
    if (!im) {
        out << "the demo location has no interface\n";
        return 1;
    }
    out << fmt::format("{:>8}  {}\n", "start", BarLine(*im));
    for (int id : {1, 101, 102, 103, 3, 2}) {
        if (AquaObject* t = loc.Template(id)) buy(t);
    }
    out << fmt::format("{:>8}  {}\n", "bought", BarLine(*im));

    engine.Run(o.seconds, o.frameTime);
    out << fmt::format("{:.0f} s of game time in {} frames\n", engine.time(), engine.frameCount());
    return 0;
}

} // namespace aq
