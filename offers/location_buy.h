#pragma once
// One entry of the location map: a location by its index, shown as the current one, as open
// (a click moves there) or as locked with its price (a click offers to buy access). The
// interface's location dialog pays through LocationOffer.
//
// The entry's object has two children it drives: "Icon" (shown on the current location only)
// and "Text (Price)".
#include "interface/location_offer.h"
#include "platform/context.h"
#include "platform/routine.h"
#include "records/records.h"

namespace aq {

class GameManager;
class InterfaceManager;

class LocationBuy : public LocationOffer {
    AQ_COMPONENT(LocationBuy)
public:
    int locN = 0; // index in GameManager::dataLocations
    TipeLocations tipe = TipeLocations::River;
    // priceMoney, priceAlmaze (LocationOffer): 0 or less cannot be paid that way.
    bool open = false;
    bool here = false;

    InterfaceManager* managerI();
    GameManager* managerG();

    void LocationSet(bool close);
    void LocationSet(const LocationData& location, bool nhere);
    void TextUpdate();
    // Bound to the entry's button.
    void ClickMe();
    void OpenWindowBuy();
    // The entry's "Text (Name)" caption.
    std::string LocationName() const override;
    void BuyMoney() override;
    void BuyAlmaze() override;
    void Unlock();
    // Saves the current location, makes this one current and loads it. Refused while an
    // earlier move is still loading (see location_buy.cpp).
    void LoadLocation();
    // A move started from the map has not finished loading.
    static bool Moving();

protected:
    void Awake() override;

private:
    // The last move: the persistence component that runs it and its loading routine.
    static inline Ref<Component> movingWith_;
    static inline RoutineHandle moving_;
    static inline const ClassWide classWide{movingWith_, moving_}; // no move when an engine starts
    Ref<InterfaceManager> _managerI;
    Ref<GameManager> _managerG;
};

} // namespace aq
