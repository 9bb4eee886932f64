#pragma once
// The running economy: balances, the live objects of the current location, capacity, the
// location records and the income tick.
#include "economy/aqua_object.h"
#include "economy/game_hooks.h"
#include "platform/context.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "records/records.h"

#include <vector>

namespace aq {

class FishBehaviour;
class InterfaceManager;
class InputManager;
class SchoolController;

class GameManager : public Component {
    AQ_COMPONENT(GameManager)
public:
    enum class ResourceTipe : int { Money = 0, Food = 1, Almaze = 2 };

    static inline Ref<GameManager> _single;
    // Calls into the interface, the input and the school; filled by the scene wiring.
    static inline GameHooks hooks;
    static inline int money = 100;
    static inline int food = 100;
    static inline int almaze = 100;
    // Starting balances, set in the scene.
    int _money = 100;
    int _food = 100;
    int _almaze = 100;
    bool loadResource = true;
    static inline int moneyStart = 100;
    static inline int foodStart = 100;
    static inline int almazeStart = 100;
    // Each engine starts them at these values; the hooks stay wired.
    static inline const ClassWide classWide{_single, money, food, almaze, moneyStart, foodStart, almazeStart};
    Ref<SchoolController> school;
    Ref<Transform> point;
    int llGround = 0; // layer mask
    float waitResUpdate = 5.f;
    std::vector<Ref<AquaObject>> aquas;
    int nowFish = 0;
    int maxFish = 30;
    int maxMaxFish = 50;
    int locN = 0;
    std::vector<TipeLocations> tipeLocations;
    std::vector<LocationDataPtr> dataLocations;
    TipeLocations tipeNow = TipeLocations::Sea;
    int addMoneyOther = 0;
    int addFoodOther = 0;
    float addMoneyKofOther = 0.f;
    float addFoodKofOther = 0.f;

    // ---- balances (class-wide)
    static void AddMoney(int add);
    static void AddMoney(int add, bool upd);
    static void AddFood(int add);
    static void AddFood(int add, bool upd);
    static void AddAlmaze(int add);
    static void AddAlmaze(int add, bool upd);
    static bool GetMoney(int n);
    static bool GetAlmaze(int n);
    static bool GetResource(int getMoney, int getAlmaze, int getFood);

    // ---- registry
    void AddAqua(AquaObject* aqua);
    void RemoveAqua(AquaObject* aqua);
    void DestroyAllAqua();
    bool isNotFull(AquaObject* aqua) const;
    void AddMaxFish();

    // ---- creation
    AquaObject* CreateAquaObject(AquaObject* aqua);
    FishBehaviour* AddFish(AquaObject* fish);

    // ---- feeding
    static void Nourish(AquaObject* aqua);
    static void Nourish(int addFood, AquaObject* aqua);

    // ---- queries
    void GetAddAll(int& moneyAdd, int& foodAdd, bool full) const;
    void GetAddAll(int& moneyAdd, int& foodAdd, float& moneyAddKof, float& foodAddKof, bool full) const;
    FishBehaviour* FindSelect2(AquaObject* aqua) const;
    FishBehaviour* FindSelect2(FishBehaviour* fish) const;
    void SetSelectLast();

    // ---- locations
    void Reload();

    Routine AddResourceUpdate();

    // The partners found at the first frame (their types live in the layers above).
    const Ref<InterfaceManager>& interfaceManager() const { return managerI; }
    const Ref<InputManager>& inputManager() const { return managerIn; }
    // Set by the partner lookup of the first frame (GameHooks::findPartners).
    void BindPartners(Ref<InterfaceManager> ui, Ref<InputManager> input) {
        managerI = std::move(ui);
        managerIn = std::move(input);
    }

protected:
    void Awake() override;
    void Start() override;

private:
    void RefreshOwnBar();
    Ref<InterfaceManager> managerI;
    Ref<InputManager> managerIn;
};

} // namespace aq
