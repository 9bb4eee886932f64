// The save record's operations on the live game (declared in records/sl_data.h, where the
// record itself lives without the game).
#include "economy/game_manager.h"
#include "interface/buy_fish.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "platform/log.h"
#include "records/sl_data.h"

#include <cmath>
#include <string>

namespace aq {

namespace {

// One decimal place, from the 64-bit value of the component; halves go to the even neighbour
// (the default rounding mode), so 1.25 is stored as 1.2.
double RoundPlacement(float v) {
    // Widening before the multiplication matters: 0.35f is slightly below 0.35, so the double
    // product stays under 3.5 and gives 0.3, while a float product would round up to 3.5 and give
    // 0.4.
    return std::nearbyint(static_cast<double>(v) * 10.0) / 10.0;
}

// A record read from a file may have fewer balance slots than location kinds; a slot is never
// read or written past the end of its list.
void PadBalances(SLData& d) {
    while (static_cast<int>(d.money.size()) < kTipeLocationsCount) d.money.push_back(GameManager::moneyStart);
    while (static_cast<int>(d.food.size()) < kTipeLocationsCount) d.food.push_back(GameManager::foodStart);
}

// Finds the record of the location the game is in. The pointer is borrowed from dataList and lasts
// only as long as that entry does. Null means the reason has been logged under the caller's name
// in `what`, and both callers then return false.
LocationData* CurrentLocation(SLData& d, GameManager* g, InterfaceManager* i, const char* what) {
    if (!g || !i) {
        Log::Error(std::string(what) + ": no game state or interface to work with");
        return nullptr;
    }
    if (g->locN < 0 || g->locN >= static_cast<int>(d.dataList.size()) || !d.dataList[g->locN]) {
        Log::Error(std::string(what) + ": location " + std::to_string(g->locN) +
                   " has no record (the record has " + std::to_string(d.dataList.size()) + ")");
        return nullptr;
    }
    return d.dataList[g->locN].get();
}

// Rebuilds both object lists from the live game. emplace() replaces earlier contents, so saving
// twice doesn't duplicate objects, and an empty aquarium leaves lists that are present but empty.
// Fish are stored without a placement; everything else also gets position and rotation.
void Snapshot(LocationData& loc, GameManager& g) {
    loc.aquas.emplace();
    loc.aquasStatic.emplace();
    for (const Ref<AquaObject>& r : g.aquas) {
        AquaObject* a = r.get();
        if (!a) continue;
        // Restore looks objects up by template id, so the template's id is preferred over the
        // object's own.
        const int prefID = a->pref ? a->pref->id : a->id;
        if (a->isFish()) {
            loc.aquas->push_back(AquaData{prefID, a->level, a->hunger});
            continue;
        }
        AquaDataStatic s;
        s.prefID = prefID, s.level = a->level, s.hunger = a->hunger;
        const Vector3 p = a->transform().position();
        const Quaternion q = a->transform().rotation();
        s.px = RoundPlacement(p.x), s.py = RoundPlacement(p.y), s.pz = RoundPlacement(p.z);
        s.rx = RoundPlacement(q.x), s.ry = RoundPlacement(q.y), s.rz = RoundPlacement(q.z);
        s.rw = RoundPlacement(q.w);
        loc.aquasStatic->push_back(s);
    }
}

// Recreates one saved object from its shop template. A missing template or a refused creation
// costs only that object: it is logged and the load goes on. With a null `placement`, as for fish,
// the object stays where CreateAquaObject put it.
void Restore(const AquaData& e, const AquaDataStatic* placement, GameManager& g, InterfaceManager& i) {
    AquaObject* t = i.GetPrefAtID(e.prefID);
    if (!t) {
        Log::Warning("Load: skipped a saved object: template " + std::to_string(e.prefID) +
                     " is not in the shop");
        return;
    }
    AquaObject* made = g.CreateAquaObject(t);
    if (!made) {
        Log::Warning("Load: skipped a saved object: template " + std::to_string(e.prefID) +
                     " could not be placed");
        return;
    }
    made->SetData(e.level, e.hunger);
    if (!placement) return;
    made->transform().setPosition(Vector3(static_cast<float>(placement->px),
                                          static_cast<float>(placement->py),
                                          static_cast<float>(placement->pz)));
    // The constructor takes w first, unlike the x, y, z, w order in which Snapshot fills the
    // fields.
    made->transform().setRotation(
        Quaternion(static_cast<float>(placement->rw), static_cast<float>(placement->rx),
                   static_cast<float>(placement->ry), static_cast<float>(placement->rz)));
}

} // namespace

void SLData::Inst() {
    Inst(InstDefaults{SaveLoadManager::locationKl, GameManager::almazeStart, GameManager::moneyStart,
                      GameManager::foodStart});
}

// Writes the live game into the record. The current location gets its objects, income and shop
// state; then the open flags and kinds of all locations are refreshed. False means no location
// record was found and nothing was taken from the game.
bool SLData::SaveStart(GameManager* managerG, InterfaceManager* managerI, int id) {
    Inst();
    LocationData* loc = CurrentLocation(*this, managerG, managerI, "SaveStart");
    if (!loc) return false;
    GameManager& g = *managerG;
    PadBalances(*this);

    Snapshot(*loc, g);
    loc->maxFish = g.maxFish;
    // Cleared so that no figures from an earlier save of this location carry over.
    loc->addMoney = loc->addFood = 0;
    loc->addMoneyKof = loc->addFoodKof = 0.f;
    g.GetAddAll(loc->addMoney, loc->addFood, loc->addMoneyKof, loc->addFoodKof, false);

    // The slot of the kind the record holds now; the kinds are refreshed below.
    money[static_cast<int>(loc->tipe)] = GameManager::money;
    food[static_cast<int>(loc->tipe)] = GameManager::food;
    // One amount for the whole record, whereas money and food are held per kind, so locations of
    // the same kind share a balance.
    almaze = GameManager::almaze;

    loc->buyFishDatas.clear();
    for (const Ref<BuyFish>& b : managerI->buys)
        if (BuyFish* f = b.get()) loc->buyFishDatas.push_back(f->GetData());

    // Extends the game's list to the record's length: with 2 entries against 4, i = 2 and i = 3
    // each append one. The next loop indexes dataLocations[i] and relies on this.
    for (size_t i = 0; i < dataList.size(); ++i)
        if (i == g.dataLocations.size()) g.dataLocations.push_back(dataList[i]);
    for (size_t i = 0; i < dataList.size(); ++i) {
        // Empty slots become default records here, after the game's list was extended, so an entry
        // appended above can still be null and is tested before use.
        if (!dataList[i]) dataList[i] = std::make_shared<LocationData>();
        if (g.dataLocations[i]) dataList[i]->openMe = g.dataLocations[i]->openMe;
        if (i < g.tipeLocations.size())
            dataList[i]->tipe = g.tipeLocations[i];
        else
            Log::Warning("SaveStart: location " + std::to_string(i) +
                         " has no configured kind; its record keeps " +
                         std::to_string(static_cast<int>(dataList[i]->tipe)));
    }

    ID = id;
    // Positions are part of the format: LoadStart reads the three player ids back from indices 2
    // to 4.
    ids = std::vector<std::string>{kRegistryTipeNames[0], kRegistryTipeNames[1], SaveLoadManager::idPlayerGP,
                                   SaveLoadManager::idPlayerFB, SaveLoadManager::idPlayerGC};
    return true;
}

// Applies the record to the live game: objects first, then balances, shop entries, the location
// list and player ids. It adds objects without removing those already present. Individual entries
// that can't be restored don't make it return false.
bool SLData::LoadStart(GameManager* managerG, InterfaceManager* managerI) {
    Inst();
    LocationData* loc = CurrentLocation(*this, managerG, managerI, "LoadStart");
    if (!loc) return false;
    GameManager& g = *managerG;
    InterfaceManager& in = *managerI;
    PadBalances(*this);
    // Set ahead of the restore, so objects are created under the saved limit.
    g.maxFish = loc->maxFish;

    if (loc->aquas)
        for (const AquaData& e : *loc->aquas) Restore(e, nullptr, g, in);
    if (loc->aquasStatic)
        for (const AquaDataStatic& e : *loc->aquasStatic) Restore(e, &e, g, in);

    // Comes after the objects are created, so the saved balances replace whatever creation did to
    // them. Without loadResource the current balances stay.
    if (g.loadResource) {
        GameManager::money = money[static_cast<int>(loc->tipe)];
        GameManager::food = food[static_cast<int>(loc->tipe)];
        GameManager::almaze = almaze;
    }

    // Entries whose template or shop button no longer exists are passed over silently.
    for (const BuyFishData& b : loc->buyFishDatas) {
        AquaObject* t = in.GetPrefAtID(b.aqObID);
        if (!t) continue;
        auto it = in.buysDic.find(t);
        if (it != in.buysDic.end() && it->second) it->second->SetData(b);
    }
    loc->openMe = true;

    // The game's list shares its records with dataList, so a change made through one is seen
    // through the other. Default records then fill it up to locationKl.
    g.dataLocations.clear();
    Log::Info(std::to_string(dataList.size()));
    for (const LocationDataPtr& l : dataList) g.dataLocations.push_back(l);
    while (static_cast<int>(g.dataLocations.size()) < SaveLoadManager::locationKl)
        g.dataLocations.push_back(std::make_shared<LocationData>());

    in.BuyTextUpdate();

    std::string* statics[] = {&SaveLoadManager::idPlayerGP, &SaveLoadManager::idPlayerFB,
                              &SaveLoadManager::idPlayerGC};
    // Only ids still at "NotSet" are filled, so one already known in this run wins over the saved
    // one. A shorter list fills what it has: with four entries, idPlayerGC stays as it is.
    for (size_t i = 2; i < 5 && ids && i < ids->size(); ++i)
        if (*statics[i - 2] == "NotSet") *statics[i - 2] = (*ids)[i];
    return true;
}

} // namespace aq
