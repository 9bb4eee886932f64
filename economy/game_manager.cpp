/*
 * Holds the class-wide balances of money, food and almaze and pays income into them at intervals.
 * Placed objects enter and leave `aquas` through their own creation and destruction hooks, and the
 * income tick, the merge search and the selection walk that list. Start has the partners looked up
 * before it starts the tick, whose bar refresh needs them. Reload leaves the income of the other
 * locations in four sums that the tick only reads, so it has to run again after `locN` or the
 * records change.
 */
#include "economy/game_manager.h"

#include "economy/fish_behaviour.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/saturate.h"

#include <algorithm>

namespace aq {

namespace {
// With `upd` false the balance changes but the bar keeps showing the old number until some later
// refresh.
void RefreshBar(bool upd) {
    if (upd && GameManager::hooks.textUpdateLive) GameManager::hooks.textUpdateLive();
}
} // namespace

// ---- lifecycle ---------------------------------------------------------------------------------

void GameManager::Awake() {
    ClaimSingle(_single, this);
}

void GameManager::Start() {
    // A duplicate is only destroyed at the end of the frame, after the first-frame hooks of
    // the same frame: it must not reset the live balances or pay a second income.
    if (_single.get() != this) return;
    // The scene's values overwrite the static balances here, so a restored balance has to be
    // applied after this point or it is lost.
    money = _money;
    food = _food;
    almaze = _almaze;
    moneyStart = _money;
    foodStart = _food;
    almazeStart = _almaze;
    if (hooks.findPartners) hooks.findPartners(*this);
    StartCoroutine(AddResourceUpdate());
}

// One payment per interval, for as long as the component lives. The loop is the fresh run
// of each payment: the next wait starts after this payment and reads the interval anew.
Routine GameManager::AddResourceUpdate() {
    for (;;) {
        // Waiting comes first: with the default of 5 seconds, the first income arrives 5 seconds
        // after Start.
        co_await WaitForSeconds(waitResUpdate);
        int moneySum = 0, foodSum = 0;
        float moneyRate = 0.f, foodRate = 0.f;
        for (const auto& r : aquas) {
            const AquaObject* a = r.get();
            if (!a) continue;
            moneySum = SaturatedAdd(moneySum, a->addMoney);
            foodSum = SaturatedAdd(foodSum, a->addFood);
            moneyRate += a->addMoneyPrem;
            foodRate += a->addFoodPrem;
        }
        moneySum = SaturatedAdd(moneySum, addMoneyOther);
        foodSum = SaturatedAdd(foodSum, addFoodOther);
        moneyRate += addMoneyKofOther;
        foodRate += addFoodKofOther;
        // Rates add up and act once on the whole sum. Objects yielding 10 and 30 money, each with
        // a rate of 0.25, give (0.5 + 1) * 40 = 60; the 1 keeps the plain yield when no rate is
        // set.
        AddMoney(SaturatedInt((moneyRate + 1.f) * static_cast<float>(moneySum)));
        AddFood(SaturatedInt((foodRate + 1.f) * static_cast<float>(foodSum)));
        RefreshOwnBar();
    }
}

void GameManager::RefreshOwnBar() {
    if (hooks.textUpdate) hooks.textUpdate(managerI);
}

// ---- balances ----------------------------------------------------------------------------------

void GameManager::AddMoney(int add) {
    AddMoney(add, true);
}
void GameManager::AddMoney(int add, bool upd) {
    // Spending comes through here too, as a negative `add`. The sum saturates, so a huge income
    // stops at the int limit instead of wrapping around.
    money = SaturatedAdd(money, add);
    RefreshBar(upd);
}
void GameManager::AddFood(int add) {
    AddFood(add, true);
}
void GameManager::AddFood(int add, bool upd) {
    food = SaturatedAdd(food, add);
    RefreshBar(upd);
}
void GameManager::AddAlmaze(int add) {
    AddAlmaze(add, true);
}
void GameManager::AddAlmaze(int add, bool upd) {
    almaze = SaturatedAdd(almaze, add);
    RefreshBar(upd);
}

bool GameManager::GetMoney(int n) {
    if (money < n) return false;
    AddMoney(SaturatedNeg(n));
    return true;
}

bool GameManager::GetAlmaze(int n) {
    if (almaze < n) return false;
    AddAlmaze(SaturatedNeg(n));
    return true;
}

bool GameManager::GetResource(int getMoney, int getAlmaze, int getFood) {
    // All three balances are checked before the first is lowered, so a refusal leaves no partial
    // payment behind.
    if (money < getMoney || almaze < getAlmaze || food < getFood) return false;
    AddMoney(SaturatedNeg(getMoney));
    AddAlmaze(SaturatedNeg(getAlmaze));
    AddFood(SaturatedNeg(getFood));
    return true;
}

// ---- registry ----------------------------------------------------------------------------------

void GameManager::AddAqua(AquaObject* aqua) {
    // Appending keeps the list in registration order, which SetSelectLast and the tie rule of
    // FindSelect2 depend on.
    aquas.emplace_back(aqua);
    if (aqua && aqua->isFish()) ++nowFish;
}

void GameManager::RemoveAqua(AquaObject* aqua) {
    auto it =
        std::find_if(aquas.begin(), aquas.end(), [aqua](const Ref<AquaObject>& r) { return r == aqua; });
    if (it != aquas.end()) aquas.erase(it);
    // Lowered even when the list no longer holds it: DestroyAllAqua empties the list first
    // and the count catches up as the destruction hooks run.
    if (aqua && aqua->isFish()) --nowFish;
}

void GameManager::DestroyAllAqua() {
    // Destruction is deferred to the end of the frame, so RemoveAqua does not erase from the list
    // while this loop walks it.
    for (const auto& r : aquas)
        if (AquaObject* a = r.get()) Destroy(&a->gameObject());
    aquas.clear();
}

// Only fish count against the capacity; plants, decorations and null always fit. With `maxFish` at
// 30, a count of 29 admits one more and 30 does not. CreateAquaObject and AddFish do not ask this
// themselves.
bool GameManager::isNotFull(AquaObject* aqua) const {
    return !(aqua && aqua->isFish()) || nowFish < maxFish;
}

void GameManager::AddMaxFish() {
    maxFish += 5;
    RefreshOwnBar();
}

// ---- creation ----------------------------------------------------------------------------------

AquaObject* GameManager::CreateAquaObject(AquaObject* aqua) {
    if (!aqua) return nullptr;
    if (aqua->isFish()) return AddFish(aqua);
    Transform* spawn = point.get();
    if (!spawn) {
        Log::Error("GameManager: no spawn point set; cannot place " + aqua->gameObject().name);
        return nullptr;
    }
    // Both draws in this order: a seeded run places every object at the same spot.
    const Vector3 dir = Random::insideUnitSphere();
    const float r = Random::Range(0.f, 2.f);
    const Vector3 origin = spawn->position() + r * dir;
    AquaObject* made = nullptr;
    RaycastHit hit;
    // The ray starts within 2 units of the spawn point, goes straight down and tests only
    // `llGround`. A miss places nothing and returns null, so callers must check the result.
    if (Physics::Raycast(origin, Vector3(0.f, -1.f, 0.f), hit, kInfinity, llGround)) {
        made = Instantiate(*aqua, hit.point, transform().rotation());
        made->pref = aqua;
    } else {
        Log::Info("mimo");
    }
    Log::Info(aqua->gameObject().name);
    return made;
}

FishBehaviour* GameManager::AddFish(AquaObject* fish) {
    if (!school.rawObject() || !fish || !hooks.addFish) return nullptr;
    Transform* spawn = point.get();
    if (!spawn) {
        Log::Error("GameManager: no spawn point set; cannot add " + fish->title());
        return nullptr;
    }
    return hooks.addFish(school, fish->title(), 1, spawn->position());
}

// ---- feeding -----------------------------------------------------------------------------------

void GameManager::Nourish(AquaObject* aqua) {
    if (!aqua) return;
    // One portion is a twentieth of the full need in whole units: 120 gives 6, and anything under
    // 20 gives 0, which feeds nothing.
    Nourish(aqua->hungerStart / 20, aqua);
}

void GameManager::Nourish(int addFood, AquaObject* aqua) {
    if (!aqua) return;
    // Fish eat food; plants and decorations are fertilised with money.
    if (aqua->isFish()) {
        // EatMe lowers the static balance by reference and takes no more than the remaining need:
        // with hunger 3 and a portion of 5, food drops by 3.
        aqua->EatMe(food, std::min(food, addFood));
    } else if (aqua->upgradeble) {
        aqua->EatMe(money, std::min(money, addFood));
    }
}

// ---- queries -----------------------------------------------------------------------------------

void GameManager::GetAddAll(int& moneyAdd, int& foodAdd, bool full) const {
    // Adds onto what the caller passes in, so the arguments must start at zero for a plain total.
    // `full` also counts the other locations' sums.
    for (const auto& r : aquas) {
        if (const AquaObject* a = r.get()) {
            moneyAdd = SaturatedAdd(moneyAdd, a->addMoney);
            foodAdd = SaturatedAdd(foodAdd, a->addFood);
        }
    }
    if (full) {
        moneyAdd = SaturatedAdd(moneyAdd, addMoneyOther);
        foodAdd = SaturatedAdd(foodAdd, addFoodOther);
    }
}

void GameManager::GetAddAll(int& moneyAdd, int& foodAdd, float& moneyAddKof, float& foodAddKof,
                            bool full) const {
    GetAddAll(moneyAdd, foodAdd, full);
    for (const auto& r : aquas) {
        if (const AquaObject* a = r.get()) {
            moneyAddKof += a->addMoneyPrem;
            foodAddKof += a->addFoodPrem;
        }
    }
    if (full) {
        moneyAddKof += addMoneyKofOther;
        foodAddKof += addFoodKofOther;
    }
}

FishBehaviour* GameManager::FindSelect2(AquaObject* aqua) const {
    return FindSelect2(dynamic_cast<FishBehaviour*>(aqua));
}

FishBehaviour* GameManager::FindSelect2(FishBehaviour* fish) const {
    if (!fish) return nullptr;
    FishBehaviour* best = nullptr;
    for (const auto& r : aquas) {
        auto* f = dynamic_cast<FishBehaviour*>(r.get());
        if (!f || f == fish) continue;
        // Level and title must both match. `hunger` is what is still needed, so the lowest value
        // is the best fed candidate.
        if (f->level != fish->level || f->title() != fish->title()) continue;
        // Strictly lower: on equal hunger the earlier registration stays.
        if (!best || f->hunger < best->hunger) best = f;
    }
    return best;
}

void GameManager::SetSelectLast() {
    // Walks from the back, so the fish registered last is selected and later plants are skipped.
    for (auto it = aquas.rbegin(); it != aquas.rend(); ++it) {
        if (auto* f = dynamic_cast<FishBehaviour*>(it->get())) {
            if (hooks.setSelect) hooks.setSelect(managerIn, f, true);
            return;
        }
    }
}

// ---- locations ---------------------------------------------------------------------------------

void GameManager::Reload() {
    // Clearing comes before the check so that a bad `locN` cannot keep paying the sums of an
    // earlier location.
    addMoneyOther = 0;
    addFoodOther = 0;
    addMoneyKofOther = 0.f;
    addFoodKofOther = 0.f;
    if (locN < 0 || static_cast<size_t>(locN) >= dataLocations.size() || !dataLocations[locN]) {
        Log::Error("GameManager.Reload: no record for location " + std::to_string(locN) + " of " +
                   std::to_string(dataLocations.size()) + "; other locations pay nothing");
        return;
    }
    const LocationData* here = dataLocations[static_cast<size_t>(locN)].get();
    tipeNow = here->tipe;
    for (const auto& d : dataLocations) {
        // The current location is left out because the tick already counts its live objects. With
        // this one at 50 and another of the same kind at 40, `addMoneyOther` becomes 40.
        if (!d || d.get() == here || d->tipe != tipeNow) continue;
        addMoneyOther = SaturatedAdd(addMoneyOther, d->addMoney);
        addFoodOther = SaturatedAdd(addFoodOther, d->addFood);
        addMoneyKofOther += d->addMoneyKof;
        addFoodKofOther += d->addFoodKof;
    }
}

} // namespace aq
