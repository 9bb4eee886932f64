/*
 * Tops up a save record's lists to their required lengths, keeping the entries already there.
 */
#include "records/sl_data.h"

namespace aq {

void SLData::Inst(const InstDefaults& d) {
    if (static_cast<int>(dataList.size()) < d.locationKl) {
        // With locationKl 3 and one location held, two are appended.
        while (static_cast<int>(dataList.size()) < d.locationKl)
            dataList.push_back(std::make_shared<LocationData>());
        almaze = d.almazeStart;
        return;
    }
    while (static_cast<int>(money.size()) < kTipeLocationsCount) money.push_back(d.moneyStart);
    while (static_cast<int>(food.size()) < kTipeLocationsCount) food.push_back(d.foodStart);
}

} // namespace aq
