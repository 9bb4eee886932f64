#pragma once
// What the location dialog needs of a location on sale: its two prices and the two ways to pay.
// The location map, a layer above the interface, provides the purchase itself.
#include "platform/scene.h"

namespace aq {

class LocationOffer : public Component {
public:
    int priceMoney = 0;
    int priceAlmaze = 0;

    virtual void BuyMoney() = 0;
    virtual void BuyAlmaze() = 0;
};

} // namespace aq
