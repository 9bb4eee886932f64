#include "app/headless_demo.h"

#include "accounts/authent.h"
#include "content/game_scenes.h"
#include "economy/game_manager.h"
#include "interface/buy_fish.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "persistence/scene_loader.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

namespace aq {

namespace {

// Waits the same interval as the income tick and is started one frame after it, so it wakes
// just after each payment.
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

// Steps frames until `done`, bounded by the request time limit.
bool StepUntil(Engine& engine, float dt, float requestTimeout, const std::function<bool()>& done) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<float>(requestTimeout * 3.f + 10.f);
    for (int frames = 0; !done(); ++frames) {
        if (Clock::now() > end || (frames > 100000 && engine.http().pending() == 0)) return false;
        engine.Step(dt);
        // Game time keeps pace with real time while the server is awaited, so the autosave
        // cannot write the file that a download is meant to decide.
        if (engine.http().pending() > 0) std::this_thread::sleep_for(std::chrono::duration<float>(dt));
    }
    return true;
}

const char* KindName(TipeLocations t) {
    return t == TipeLocations::River ? "River" : "Sea";
}

} // namespace

int RunHeadlessDemo(const DemoOptions& d, std::ostream& out) {
    const RunSettings& o = d.run;
    GameRun run;
    if (!run.Start(o, GameRun::NoDataDir::Refuse)) return 1;
    Engine& engine = run.engine();
    std::error_code ec;

    // The start-up: the menu, whose silent sign-in enters the game by itself when it finds an
    // account; otherwise the demo presses the guest button as a player would. The game
    // scene's persistence component then opens location 0 from the save. A device without a
    // save file starts a new game (the start-up load writes a fresh save).
    bool newGame = !std::filesystem::exists(o.dataDir / "LocalFileName", ec);
    engine.LoadScene(kMenuSceneIndex, LoadSceneMode::Single);
    if (!StepUntil(engine, o.frameTime, o.requestTimeout, [] {
            const SceneLoader* l = SceneLoader::_single.get();
            return l && l->ready;
        })) {
        out << "the menu did not get ready\n";
        return 1;
    }
    engine.Step(o.frameTime); // callbacks of the sign-in services arrive
    if (Authent::registry == RegistryTipe::Guest) {
        SceneObject* guest = engine.FindObject("ButtonGuest");
        Button* b = guest ? guest->GetComponent<Button>() : nullptr;
        if (!b) {
            out << "the menu has no guest button\n";
            return 1;
        }
        b->Press();
    }
    SaveLoadManager* slm = nullptr;
    auto loaded = [&](int n) {
        slm = engine.FindObjectOfType<SaveLoadManager>();
        return slm && slm->loadsDone >= n;
    };
    if (!StepUntil(engine, o.frameTime, o.requestTimeout, [&] { return loaded(1); })) {
        out << "the game did not open its first location\n";
        return 1;
    }
    const std::string savePath = slm->fullPath();
    if (o.fresh) {
        StartOver(*slm);
        if (!StepUntil(engine, o.frameTime, o.requestTimeout, [&] { return loaded(2); })) {
            out << "the game did not reopen location 0\n";
            return 1;
        }
        newGame = true;
    }

    GameManager* gm = slm->managerG();
    InterfaceManager* im = slm->managerI();
    if (!gm || !im) {
        out << "the game scene has no game state or interface\n";
        return 1;
    }
    auto button = [&](int id) -> BuyFish* {
        AquaObject* t = im->GetPrefAtID(id);
        auto it = t ? im->buysDic.find(t) : im->buysDic.end();
        return it == im->buysDic.end() ? nullptr : it->second.get();
    };
    auto objects = [&] { return static_cast<int>(gm->aquas.size()); };
    auto buy = [&](int id) {
        BuyFish* b = button(id);
        AquaObject* t = im->GetPrefAtID(id);
        if (!b || !t) {
            out << fmt::format("          buy #{:<16}: not offered here\n", id);
            return false;
        }
        const std::string price = b->priceTmp ? b->priceTmp->text : std::string();
        const int before = gm->nowFish + objects();
        // As a player does: open the shop, press the item's buy button (a purchase closes it).
        if (SceneObject* shop = im->shopGO.get()) shop->SetActive(true);
        if (b->butt) b->butt->Press();
        const bool placed = gm->nowFish + objects() > before;
        out << fmt::format("          buy {:<17} {:<14}: {}\n", t->title(), price,
                           placed ? "placed" : "not enough resources");
        return placed;
    };

    std::vector<int> wanted; // bought later, once an income tick has paid for them
    if (newGame) wanted = {2, 1};
    auto* watcher = gm->gameObject().AddComponent<TickWatcher>();
    watcher->gm = gm;
    double startTime = engine.time();
    watcher->onTick = [&] {
        out << fmt::format("{:6.1f} s  {}\n", engine.time() - startTime, BarLine(*im));
        BuyFish* next = wanted.empty() ? nullptr : button(wanted.front());
        if (next && next->butt && GameManager::money >= next->moneyPrice()) {
            buy(wanted.front());
            wanted.erase(wanted.begin());
        }
    };

    out << fmt::format("location {} ({}), seed {}, frame {:.5f} s, income every {} s\n", gm->locN,
                       KindName(gm->tipeNow), o.seed, o.frameTime, gm->waitResUpdate);
    out << (newGame ? "new game, saved to " : "resumed from ") << savePath << "\n";
    out << fmt::format("{:>8}  {:>6} {:>5} {:>8}  {:>5}  {:>12} {:>6}  {}\n", "time", "money", "food",
                       "diamonds", "fish", "income money", "food", "multipliers");
    out << fmt::format("{:>8}  {}\n", newGame ? "start" : "resumed", BarLine(*im));
    if (newGame) {
        for (int id : {1, 101, 102, 103, 3, 2}) buy(id);
        out << fmt::format("{:>8}  {}\n", "bought", BarLine(*im));
    }

    engine.Run(d.seconds, o.frameTime);
    // The quit save; its upload (for players who send) gets the request time limit to finish.
    engine.Quit();
    engine.http().Finish(o.requestTimeout);
    if (slm->lastSaveFailed()) {
        // The reason is on standard error already.
        out << fmt::format("{:.0f} s of game time in {} frames; the quit save failed: this run's progress is "
                           "not kept\n",
                           engine.time(), engine.frameCount());
        return 1;
    }
    out << fmt::format("{:.0f} s of game time in {} frames; {} objects saved\n", engine.time(),
                       engine.frameCount(), objects());
    return 0;
}

} // namespace aq
