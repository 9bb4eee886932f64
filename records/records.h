#pragma once
// Plain records shared by the economy and the save record. Field order is the key order of
// the saved JSON text, so it is fixed.
#include <memory>
#include <optional>
#include <vector>

namespace aq {

// Kind of an aquarium location; also the index of its per-kind money and food balances.
enum class TipeLocations : int { River = 0, Sea = 1 };
inline constexpr int kTipeLocationsCount = 2;

// Sign-in kind. The order of the names is the order of the save record's `ids` array.
enum class RegistryTipe : int { None = 0, Guest = 1, Google = 2, Facebook = 3, GameCenter = 4 };
inline constexpr int kRegistryTipeCount = 5;
inline constexpr const char* kRegistryTipeNames[kRegistryTipeCount] = {"None", "Guest", "Google", "Facebook",
                                                                       "GameCenter"};

// Saved state of one fish.
struct AquaData {
    int prefID = 0;
    int level = 0;
    int hunger = 0;
};

// Saved state of an object that is not a fish: placement follows the three fish fields.
struct AquaDataStatic : AquaData {
    double px = 0, py = 0, pz = 0;
    double rx = 0, ry = 0, rz = 0, rw = 0;
};

// Purchase counter of one shop item.
struct BuyFishData {
    int aqObID = 0;
    int clicks = 0;
};

// One aquarium location. Shared by the game state and the save record, compared by identity.
struct LocationData {
    using TipeLocations = aq::TipeLocations;

    std::optional<std::vector<AquaData>> aquas;             // absent reads as empty
    std::optional<std::vector<AquaDataStatic>> aquasStatic; // absent reads as empty
    int maxFish = 25;
    std::vector<BuyFishData> buyFishDatas;
    int addMoney = 0;
    int addFood = 0;
    float addMoneyKof = 0.f;
    float addFoodKof = 0.f;
    bool openMe = false;
    TipeLocations tipe = TipeLocations::River;
};
using LocationDataPtr = std::shared_ptr<LocationData>;

} // namespace aq
