/*
 * Keeps a map entry in step with the game's record of its location, and handles buying access and
 * moving there. LocationSet copies the record's state into the entry and TextUpdate draws it;
 * ClickMe then ignores the current location, moves to an open one or opens the buying dialog for a
 * locked one. A purchase ends in Unlock, which opens the location without moving there. Moves go
 * through LoadLocation, and all entries share one static note of the last move, so a second cannot
 * start before it has loaded.
 */
#include "offers/location_buy.h"

#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "interface/widget_lookup.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/log.h"

#include <string>

namespace aq {

using namespace ui;

// Looked up on first use and again whenever the cached reference has gone null. The result can
// still be null, so callers check it.
InterfaceManager* LocationBuy::managerI() {
    if (!_managerI) _managerI = Engine::current().FindObjectOfType<InterfaceManager>();
    return _managerI.get();
}

GameManager* LocationBuy::managerG() {
    if (!_managerG) _managerG = Engine::current().FindObjectOfType<GameManager>();
    return _managerG.get();
}

void LocationBuy::Awake() {
    LocationSet(false);
}

void LocationBuy::LocationSet(bool close) {
    GameManager* gm = managerG();
    if (!gm) {
        Log::Error("LocationBuy: no game state; location entry " + std::to_string(locN) + " is not set");
        return;
    }
    // An index without a record leaves the entry's state and texts as they were, and closes no
    // window.
    if (locN < 0 || static_cast<size_t>(locN) >= gm->dataLocations.size() ||
        !gm->dataLocations[static_cast<size_t>(locN)]) {
        Log::Error("LocationBuy: location " + std::to_string(locN) + " is not among the game's " +
                   std::to_string(gm->dataLocations.size()) + " locations");
        return;
    }
    LocationSet(*gm->dataLocations[static_cast<size_t>(locN)], gm->locN == locN);
    if (close)
        if (InterfaceManager* im = managerI()) im->CloseAllWin(true);
}

void LocationBuy::LocationSet(const LocationData& location, bool nhere) {
    here = nhere;
    open = location.openMe;
    tipe = location.tipe;
    // The current location counts as open whatever its record says, and so does one with both
    // prices at zero, which has nothing to sell.
    if (nhere || (priceMoney == 0 && priceAlmaze == 0)) open = true;
    TextUpdate();
}

void LocationBuy::TextUpdate() {
    Transform& t = transform();
    Show(t, "Icon", here);
    std::string price;
    if (!here && !open) {
        InterfaceManager* im = managerI();
        const std::string moneyWord = im ? im->moneyName : "";
        const std::string almazeWord = im ? im->almazeName : "";
        // Money wins when both prices are set: 500 money and 5 diamonds show only the 500. The
        // coin below follows the same test and must stay in step with it.
        price = priceMoney > 0 ? Format("{0}{1}", moneyWord, priceMoney)
                               : Format("{0}{1}", almazeWord, priceAlmaze);
    }
    SetText(t, "Text (Price)", price);
    Show(t, "Price", !price.empty());
    if (Image* icon = ChildComponent<Image>(t, "Icon (Price)")) {
        const char* coin = priceMoney > 0 ? "icon/money" : "icon/diamond";
        // A new sprite is made only when the coin differs from the one shown, as this runs on each
        // refresh.
        if (!icon->sprite || icon->sprite->name != coin) icon->sprite = MakeSprite(coin);
    }
}

void LocationBuy::ClickMe() {
    GameManager* gm = managerG();
    if (gm && gm->locN == locN) return;
    if (open)
        LoadLocation();
    else
        OpenWindowBuy();
}

void LocationBuy::OpenWindowBuy() {
    if (InterfaceManager* im = managerI()) im->MessBuyDoLocate("", this);
}

std::string LocationBuy::LocationName() const {
    const Transform* t = transform().Find("Text (Name)");
    const Text* name = t ? t->gameObject().GetComponent<Text>() : nullptr;
    return name ? name->text : std::string();
}

void LocationBuy::BuyMoney() {
    // GetMoney's result decides: access opens only on true, otherwise the player is sent to the
    // shop and the entry stays locked.
    if (GameManager::GetMoney(priceMoney)) {
        Unlock();
    } else if (InterfaceManager* im = managerI()) {
        im->MoneyShopOpen();
    }
}

void LocationBuy::BuyAlmaze() {
    if (GameManager::GetAlmaze(priceAlmaze)) {
        Unlock();
    } else if (InterfaceManager* im = managerI()) {
        im->AlmazeShopOpen();
    }
}

void LocationBuy::Unlock() {
    // This flag is only the entry's copy. The next LocationSet overwrites it from the record's
    // openMe, so the unlock has to reach the game state as well.
    open = true;
    if (SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>()) {
        slm->UnlockLocation(locN);
    } else {
        // Paid for: the game state keeps the access even without a save component, so the
        // purchase is not lost; the next save that finds one stores it.
        Log::Error("LocationBuy: no save component; location " + std::to_string(locN) +
                   " is unlocked in the game state only");
        if (GameManager* gm = managerG(); gm && locN >= 0 &&
                                          static_cast<size_t>(locN) < gm->dataLocations.size() &&
                                          gm->dataLocations[static_cast<size_t>(locN)])
            gm->dataLocations[static_cast<size_t>(locN)]->openMe = true;
    }
    TextUpdate();
}

bool LocationBuy::Moving() {
    // The component running the routine is checked too: once it is gone the routine can no longer
    // finish, and its handle alone could block moves for good.
    return movingWith_ && moving_ && !moving_->done();
}

void LocationBuy::LoadLocation() {
    // Until a move has loaded, the objects of the location left are still alive while the
    // current index names the new one: a second move would save them into the new location's
    // record and duplicate them there.
    if (Moving()) {
        Log::Warning(Format("LocationBuy: location {0} waits; the last move is still loading", locN));
        return;
    }
    Log::Info(Format("LoadLocationy {0}", locN));
    SaveLoadManager* slm = Engine::current().FindObjectOfType<SaveLoadManager>();
    GameManager* gm = managerG();
    if (!slm || !gm) {
        Log::Error("LocationBuy: no save component or game state; location " + std::to_string(locN) +
                   " is not loaded");
        return;
    }
    // Must come before the index changes below, while the current index still names the location
    // whose objects are alive.
    slm->SaveGameValues();
    here = false;
    gm->locN = locN;
    // Both statics are set together, since Moving needs the routine and the component that runs
    // it.
    moving_ = slm->StartCoroutine(slm->LoadStartEn(true, false));
    movingWith_ = slm;
    // Runs as soon as the load has started, not when it ends. With the new index in place, the
    // entry left loses its mark and this one gains it; passing true also closes the open windows.
    for (LocationBuy* entry : Engine::current().FindObjectsOfType<LocationBuy>()) entry->LocationSet(true);
}

} // namespace aq
