#pragma once
// What the location dialog needs of a location on sale: its two prices and the two ways to pay.
// The location map, a layer above the interface, provides the purchase itself.
#include "platform/scene.h"

#include <string>

namespace aq {

class LocationOffer : public Component {
public:
    int priceMoney = 0;
    int priceAlmaze = 0;

    // The location's name as the player sees it, for the dialog's title.
    virtual std::string LocationName() const { return {}; }
    virtual void BuyMoney() = 0;
    virtual void BuyAlmaze() = 0;
};

} // namespace aq
