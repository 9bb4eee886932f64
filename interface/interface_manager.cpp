#include "interface/interface_manager.h"

#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/input.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/saturate.h"

#include <cmath>

namespace aq {

namespace {
// The shown multiplier: the bonus rounded to two decimals with ties to even (in double, as the
// bar always has), plus one. The income tick pays with the unrounded bonus, so the two may differ.
float ShownMultiplier(float bonus) {
    const double rounded = std::nearbyint(static_cast<double>(bonus) * 100.0) / 100.0;
    return static_cast<float>(rounded + 1.0);
}
} // namespace

void InterfaceManager::Awake() {
    ClaimSingle(_single, this);
}

void InterfaceManager::Start() {
    // A duplicate is only removed at the end of its first frame: it must not build a shop.
    if (_single.get() != this) return;
    managerGM = Engine::current().FindObjectOfType<GameManager>();
    managerIn = Engine::current().FindObjectOfType<InputManager>();
    if (Image* a = avatar.get(); a && hooks.userAvatar) a->sprite = hooks.userAvatar();
    if (Text* n = nameUserTmp.get(); n && hooks.userName) n->text = hooks.userName();
    shownLanguage_ = Localization::revision();
    ShowWords();
    Reload();
}

void InterfaceManager::ShowWords() {
    auto word = [](std::string& shown, const std::string& key) {
        if (!key.empty()) shown = Localization::GetText(key);
    };
    word(moneyName, wordKeys.money);
    word(foodName, wordKeys.food);
    word(almazeName, wordKeys.almaze);
    word(upgradeName, wordKeys.upgrade);
}

void InterfaceManager::ShowLanguage() {
    shownLanguage_ = Localization::revision();
    ShowWords();
    if (Text* n = nameUserTmp.get(); n && hooks.userName) n->text = hooks.userName();
    TextUpdate();
    BuyTextUpdate();
}

void InterfaceManager::Update() {
    if (_single.get() == this && shownLanguage_ != Localization::revision()) ShowLanguage();
    if (Input::GetKeyUp(KeyCode::Space)) ListAqua(true);
    // One back per press, from the live interface only (a duplicate waits for its removal).
    if (Input::GetKeyUp(KeyCode::Escape) && _single.get() == this) Back();
}

void InterfaceManager::Back() {
    // The payment sheet is drawn over everything: back cancels the purchase, as on a phone.
    if (Engine::current().store().Cancel()) return;
    // So is a rewarded video: back skips it (as its own skip button does) and closes nothing
    // behind it.
    if (Engine::current().ads().Skip()) return;
    if (backHandler && backHandler()) return;
    // What is drawn on top goes first: an error notice over a popup, a popup over the rest.
    if (CloseTopmostWindow()) return;
    CloseAllWin(true);
}

std::string InterfaceManager::GetTranslate(std::string_view key) const {
    if (!translate) return "none";
    return Localization::GetText(key);
}

void InterfaceManager::TextUpdate() {
    ++textUpdates;
    // Balances can change before this component's first frame (a load started by another
    // component's first frame): find the game state on that first use.
    if (!managerGM) managerGM = Engine::current().FindObjectOfType<GameManager>();
    GameManager* gm = managerGM.get();
    if (!gm) {
        Log::Error("InterfaceManager: no GameManager in the scene; the resource bar is not updated");
        return;
    }
    // A label the scene left unset is skipped, so a partial interface (a tool, a test scene)
    // still refreshes what it has.
    auto set = [](const Ref<Text>& label, std::string text) {
        if (Text* t = label.get()) t->text = std::move(text);
    };
    set(moneyTmp, Format("${0}", GameManager::money));
    set(foodTmp, Format("{0}", GameManager::food));
    set(almazeTmp, Format("{0}", GameManager::almaze));
    set(fishCountTmp, Format("{0}/{1}", gm->nowFish, gm->maxFish));

    int m = 0, f = 0;
    float mk = 0.f, fk = 0.f;
    gm->GetAddAll(m, f, mk, fk, true);
    const float M = ShownMultiplier(mk);
    const float F = ShownMultiplier(fk);
    const std::string perSecond = Localization::TextOr("Persecond", "/s");
    const std::string times = Localization::TextOr("Times", "x");
    set(addMoneyTmp, Format("+{0}{1}", SaturatedInt(M * static_cast<float>(m)), perSecond));
    set(addFoodTmp, Format("+{0}{1}", SaturatedInt(F * static_cast<float>(f)), perSecond));
    set(addMoneyKofTmp, Format("{0}{1}", times, M));
    set(addFoodKofTmp, Format("{0}{1}", times, F));

    RefreshSelection();
}

} // namespace aq
