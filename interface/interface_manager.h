#pragma once
// The game interface of an aquarium scene: resource bar, shop, selection panel, dialogs and
// the aquarium list. TextUpdate is its single refresh; nothing is redrawn per frame.
//
// The implementation is split by area: interface_manager.cpp (registration, wiring, resource
// bar), shop.cpp, selection.cpp, dialogs.cpp and aquarium_list.cpp.
#include "interface/interface_hooks.h"
#include "platform/animation.h"
#include "platform/context.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/sprite.h"
#include "platform/ui.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace aq {

class AquaObject;
class BuyFish;
class GameManager;
class InputManager;
class LocationOffer;

class InterfaceManager : public Component {
    AQ_COMPONENT(InterfaceManager)
public:
    static inline Ref<InterfaceManager> _single;
    // Reads of the sign-in layer above; filled by the scene wiring.
    static inline InterfaceHooks hooks;
    static inline const ClassWide classWide{_single}; // empty when an engine starts; the hooks stay wired

    // ---- resource bar
    Ref<Text> moneyTmp;
    Ref<Text> foodTmp;
    Ref<Text> almazeTmp;
    Ref<Text> addMoneyTmp;
    Ref<Text> addFoodTmp;
    Ref<Text> addMoneyKofTmp;
    Ref<Text> addFoodKofTmp;
    Ref<Text> fishCountTmp;
    // Stand for a resource inside running text; always placed right before a number or a colon.
    std::string moneyName;
    std::string foodName;
    std::string almazeName;
    std::string upgradeName;
    // Localisation keys of the words above; a set key makes its word follow the current language.
    struct WordKeys {
        std::string money, food, almaze, upgrade;
    } wordKeys;
    Ref<Image> avatar;
    Ref<Text> nameUserTmp;
    bool translate = true;
    Ref<GameManager> managerGM;
    Ref<InputManager> managerIn;

    // ---- shop
    Ref<SceneObject> shopGO;
    Ref<Transform> contentShopFish;
    Ref<Transform> contentShopGrass;
    Ref<SceneObject> buyButtGO; // item button template, carries a BuyFish
    Vector2 offStartShop{0.f, 0.f};
    float distShop = 0.f;
    std::vector<Ref<AquaObject>> buyAquasFish;
    std::vector<Ref<AquaObject>> buyAquasGrass;
    std::vector<bool> fishOneBuy;
    std::vector<bool> aquasOneBuy;
    std::vector<Ref<BuyFish>> buys;                    // fish first, each group in list order
    std::map<const AquaObject*, Ref<BuyFish>> buysDic; // keyed by template

    // ---- selection panel
    Ref<SceneObject> selectWindow;
    Ref<Animator> selectMotor;
    Ref<SceneObject> selectButtWindow;
    Ref<SceneObject> upgradeWindows;
    Ref<Animator> select2;
    Ref<Animator> upgSelect;
    Ref<SceneObject> upgradeGrassWindows;
    Ref<Animator> upgGrassSelect;
    std::vector<Ref<SceneObject>> buttsRot;
    Ref<SceneObject> eatButt;
    ColorGradient colBar1;
    ColorGradient colBar2;
    Ref<AquaObject> selectNow;  // the selected object
    Ref<AquaObject> selectNow2; // the merge partner of the selected fish

    // ---- dialogs
    std::vector<Ref<SceneObject>> closebleWindows; // entries may be empty
    Ref<SceneObject> almazeShop;                   // popup template of the resource shop
    Sprite maxFishSprite;
    Ref<NotificationLauncher> notification;
    Ref<SceneObject> notifPref;
    Ref<SceneObject> errorPref;
    Ref<PopupOpener> popupOpener;
    Ref<SceneObject> poupBuyInfo;
    Ref<SceneObject> poupBuyError;
    Ref<SceneObject> poupBuyErrorLocate;

    // ---- aquarium list
    bool listAqFish = true;   // list fish
    bool listAqObject = true; // list objects that are not fish
    Ref<ScrollRect> scroll;
    Ref<ScrollRect> scrollList;
    Ref<SceneObject> fishIconPref; // tile template of both rows
    Ref<Transform> fishGroupTr;
    std::vector<Ref<SceneObject>> fishIconGroups;
    Ref<Transform> fishListTr;
    std::vector<Ref<SceneObject>> fishIconList;
    Ref<SceneObject> fishListGO;

    // ---- resource bar (interface_manager.cpp)
    // Rewrites the resource bar and refreshes the selection panel.
    void TextUpdate();
    // The localised text of `key`, or "none" while `translate` is off.
    std::string GetTranslate(std::string_view key) const;

    // ---- shop (shop.cpp)
    void Reload();
    void AddShopButt();
    void BuyTextUpdate();
    // Whether OneBuyAquaTest(aqua, fish) would open the first-purchase information now.
    bool FirstBuyInfoPending(const AquaObject* aqua, bool fish) const;
    void OneBuyAquaTest(AquaObject* aqua, bool fish);
    AquaObject* GetPrefAtID(int id) const;

    // ---- selection panel (selection.cpp)
    void SelectAqua(AquaObject* aqua);
    void Unselect();
    void UpgradeFish();
    void Select2Select();
    void ClickRot(float angle);
    void SelectDo(Transform& selectTr, AquaObject& aqua, bool one, int lvlOff);
    void SelectDo(Transform& selectTr, const std::string& title, int lvl, const Sprite& sprite, int addMoney,
                  int addFood, float addFoodKof, float addMoneyKof, bool fish, int hungerStart, int hunger,
                  float kofHunger, float kofUpg, bool one, int lvlOff);
    void SelectDoItem(SceneObject& ngo, AquaObject& aqua, std::function<void()> action);
    void SelectDoItem(SceneObject& ngo, const Sprite& sprite, int hungerStart, int hunger, int addFood,
                      int addMoney, float addFoodKof, float addMoneyKof, int level,
                      std::function<void()> action);

    // ---- dialogs (dialogs.cpp)
    void MessBuyDo(const Sprite& sprite, const std::string& title, bool buyRes, bool buyMoney);
    void MessBuyDo2(const Sprite& sprite, const std::string& title, const std::string& info,
                    std::function<void()> okAction, bool buyRes, bool buyMoney, int price);
    void MaxFishBuyOpen();
    void MessBuyDoLocate(const std::string& title, LocationOffer* buy);
    void AlmazeShopOpen(bool free);
    void AlmazeShopOpen() { AlmazeShopOpen(false); }
    void MoneyShopOpen() { AlmazeShopOpen(true); }
    void Notif(const std::string& title, const std::string& mess, bool error);
    // An error notification shown whatever the stored "Notif" says: turning notifications off
    // silences news, not the warning that progress is not being kept.
    void Alert(const std::string& title, const std::string& mess);
    void CloseAllWin(bool closeListAq);

    // ---- aquarium list (aquarium_list.cpp)
    using ListPair = std::pair<Ref<Transform>, Ref<AquaObject>>;
    void ListAqua(bool open);
    void ListAquaOpen(int aquaid);
    static void ListAquaSort(std::vector<ListPair>& selects);
    void ListScroll(float right);
    void ListListScroll(float right);
    void ListAqFiltrFish(bool bl);
    void ListAqFiltrObject(bool bl);

    // ---- back (interface_manager.cpp)
    // Asked first at a back press; returns true when it took the press (the tutorial does,
    // since what the back would close may be the element its step waits for).
    std::function<bool()> backHandler;
    // The back action (the Esc key, a phone's back), at the key's release: the handler's, else
    // the topmost popup closes, else every window.
    void Back();

    // Number of TextUpdate calls so far (diagnostics for tests).
    int textUpdates = 0;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Puts the words and every shown text in the current language; once at the start and again
    // after each language switch.
    void ShowLanguage();
    void ShowWords();
    long shownLanguage_ = -1;

    void RefreshSelection();
    void DrawUpgradePreview(SceneObject& block, AquaObject& aqua);
    // `from`: the window the dialog belongs to; it closes with that window.
    SceneObject* OpenPopup(const Ref<SceneObject>& popupTemplate, SceneObject* from = nullptr);
    // The window the player is in: the newest open popup of the interface, else the open shop
    // or aquarium list; null when none is open.
    SceneObject* CurrentWindow() const;
    void Launch(const std::string& title, const std::string& mess, bool error);
};

} // namespace aq
