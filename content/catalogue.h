#pragma once
// The catalogue of fish and plant templates and the kinds of the locations, read from a data
// file so prices, yields and needs can be tuned without a rebuild.
#include "economy/aqua_tunables.h"
#include "records/records.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace aq {

class AquaObject;

// One shop item: the tunable values of its AquaObject (with a fresh object's defaults), and
// what the template around it is made of.
struct CatalogueItem : AquaTunables {
    std::string title;
    std::string sprite; // asset name of the icon
    bool fish = false;
    float distForCam = 1.5f; // fish only

    bool soldIn(TipeLocations t) const;
};

struct Catalogue {
    std::vector<TipeLocations> locations; // kind of each location, by index
    std::vector<CatalogueItem> items;     // file order
    const CatalogueItem* Find(int id) const;
};

// Reading never throws. `ok` is false only when nothing usable came out (missing or
// unparsable file, wrong top-level shape); `problems` lists bad content that was skipped or
// replaced by a default, one line each, already written to the engine log as errors.
// Entries are counted from 0 in file order, as in "catalogue entry 12: ...".
struct CatalogueResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> problems;
    Catalogue catalogue;
};

CatalogueResult ParseCatalogue(std::string_view json);
CatalogueResult LoadCatalogue(const std::filesystem::path& file);

// Copies the tunable values of `item` onto a template's component (FishBehaviour's
// distForCam too when the component is one).
void ApplyCatalogueItem(const CatalogueItem& item, AquaObject& target);

} // namespace aq
