#pragma once
// The purchase of access to a location on the location map. The interface's location dialog
// reaches it through LocationOffer. The purchase itself is not built yet: paying does nothing.
#include "interface/location_offer.h"

namespace aq {

class LocationBuy : public LocationOffer {
    AQ_COMPONENT(LocationBuy)
public:
    void BuyMoney() override {}
    void BuyAlmaze() override {}
};

} // namespace aq
