#pragma once
// The widget trees of the offers, laid out as a scene would: the resource shop (two tabs of
// offer tiles), the location map (one entry per location) and the interface buttons that open
// them. Every widget is named as the code and the automation driver look it up.
#include "platform/scene.h"

#include <string>
#include <vector>

namespace aq {

class InterfaceManager;

// One entry of the map: the location's index, its two prices (0 or less: not payable that
// way) and the caption shown on it.
struct MapEntry {
    int locN = 0;
    int priceMoney = 0;
    int priceAlmaze = 0;
    // The caption: the text of the localisation key `captionKey` followed by `captionSuffix`
    // ("River" + " 2"); without a key, `caption` as it is.
    std::string caption;
    bool sea = false; // drawn as a reef on the map, a river otherwise
    std::string captionKey;
    std::string captionSuffix;
};

// One tile of the resource shop (see ItemGem).
struct OfferTile {
    std::string name;
    int resource = 0; // GameManager::ResourceTipe
    bool free = false;
    float kof = 1.f;
    // A tile sold through the store: its product id and price (empty id: no purchase), and a
    // short tag on the tile ("Popular"; a localisation key, empty for none).
    std::string productId;
    std::string price;
    std::string tagKey;
};

struct OffersLayout {
    std::vector<MapEntry> map;
    std::vector<OfferTile> freeTab; // the free-reward tab
    std::vector<OfferTile> gemsTab; // the diamond tab
};

// The shop's tiles as the game ships them.
OffersLayout DefaultOffers(std::vector<MapEntry> map);

// Builds the resource shop and map templates, the buttons "ButtonMap", "ButtonFreeShop" and
// "ButtonGemsShop" on `canvas` (the interface's, see BuildInterfaceWidgets) and the rewarded
// video's overlay canvas "AdOverlay" and the store's "StoreOverlay" beside it, and sets `im.almazeShop`.
// Returns the map template
// ("MapPref"; its instance is "MapPref(Clone)").
SceneObject* BuildOffersWidgets(InterfaceManager& im, SceneObject& canvas, const OffersLayout& layout);

} // namespace aq
