#pragma once
// The values of an aquarium object that a designer tunes per shop item, with the defaults of a
// fresh object. Both the object and the catalogue's entries carry them, so they are one struct.
#include "records/records.h"

#include <vector>

namespace aq {

struct AquaTunables {
    int id = 0;
    int price = 25;
    int priceAlmaze = 0;
    float kofPrice = 0.1f;
    float kofPriceAlmaze = 0.1f;
    bool isKinemtic = false;
    bool notRot = true;
    bool upgradeble = true;
    std::vector<TipeLocations> tipeLocations;
    int hunger = 100;
    float kofHunger = 1.2f;
    float kofUpg = 1.25f;
    int addMoney = 0;
    int addFood = 0;
    bool soon = false;
    float addMoneyPrem = 0.f;
    float addFoodPrem = 0.f;
};

} // namespace aq
