#pragma once
// The purchase of access to a location on the location map. Declared here with the fields and
// operations the interface's location dialog uses; the location map fills in the behaviour.
#include "platform/scene.h"

namespace aq {

class LocationBuy : public Component {
    AQ_COMPONENT(LocationBuy)
public:
    int priceMoney = 0;
    int priceAlmaze = 0;

    // Buy access with money or with diamonds. Until the location map lands these only count
    // the requests, so the dialog's buttons can be checked.
    void BuyMoney() { ++buyMoneyCalls; }
    void BuyAlmaze() { ++buyAlmazeCalls; }
    int buyMoneyCalls = 0;
    int buyAlmazeCalls = 0;
};

} // namespace aq
