// The aquarium list: a row of group tiles (one per template) and a row of the chosen group's
// members, both ordered, both rebuilt from scratch on every opening.
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "interface/widget_lookup.h"
#include "platform/format.h"
#include "platform/localization.h"

#include <algorithm>
#include <map>

namespace aq {

using namespace ui;

namespace {
constexpr Color kTileGray{0.7f, 0.7f, 0.7f, 1.f};

// Entries whose tile is already gone are skipped. Clearing the vector restarts its indices at 0,
// which the group tiles' press handlers rely on.
void DestroyTiles(std::vector<Ref<SceneObject>>& tiles) {
    for (const auto& t : tiles)
        if (SceneObject* o = t.get()) Destroy(o);
    tiles.clear();
}

// Better fed first. An object with no need at all has nothing left to eat: its ratio is 0,
// which also keeps the order strict (0 / 0 would compare false with everything).
float FedRatio(const AquaObject& o) {
    if (o.hungerStart == 0) return 0.f;
    // The remaining need over the full one: 30 of 120 gives 0.25 and sorts ahead of 60 of 120 at
    // 0.5. Without the casts, integer division would make both 0.
    return static_cast<float>(o.hunger) / static_cast<float>(o.hungerStart);
}

// True when x comes before y.
bool ListBefore(const InterfaceManager::ListPair& x, const InterfaceManager::ListPair& y) {
    const AquaObject* a = x.second.get();
    const AquaObject* b = y.second.get();
    const bool xComplete = x.first && a;
    const bool yComplete = y.first && b;
    // A pair missing its tile or object goes after every complete one. Two such pairs compare
    // false both ways, as std::sort needs for equal elements.
    if (!xComplete || !yComplete) return xComplete && !yComplete;
    const bool aFish = a->isFish(), bFish = b->isFish();
    if (aFish != bFish) return aFish;
    if (a->id != b->id) return a->id > b->id;
    if (a->level != b->level) return a->level > b->level;
    // Plants and decorations of the same id and level count as equal; only fish are ordered
    // further, by how well they are fed.
    if (!aFish) return false;
    return FedRatio(*a) < FedRatio(*b);
}

// The row's visible order comes from the sibling indices, so the tile vectors themselves keep
// their creation order.
void ShowInOrder(std::vector<InterfaceManager::ListPair>& pairs) {
    InterfaceManager::ListAquaSort(pairs);
    for (size_t i = 0; i < pairs.size(); ++i)
        if (Transform* t = pairs[i].first.get()) t->SetSiblingIndex(static_cast<int>(i));
}
} // namespace

// std::sort is not stable, so entries that ListBefore treats as equal may change places between
// openings.
void InterfaceManager::ListAquaSort(std::vector<ListPair>& selects) {
    std::sort(selects.begin(), selects.end(), ListBefore);
}

// Both rows are emptied before the open flag is looked at, so closing also frees the tiles.
// Opening turns the full camera control off and closing turns it back on, so each opening needs a
// matching close.
void InterfaceManager::ListAqua(bool open) {
    DestroyTiles(fishIconGroups);
    DestroyTiles(fishIconList);
    Show(fishListGO, open);
    InputManager* in = managerIn.get();
    if (!open) {
        if (in) in->CamActiveFull(true);
        return;
    }
    CloseAllWin(false);
    if (in) in->CamActiveFull(false);
    GameManager* gm = managerGM.get();
    if (!gm || !fishIconPref) return;

    std::vector<ListPair> pairs;
    std::map<int, int> counts;
    std::map<int, Ref<SceneObject>> groupTiles;
    Ref<InterfaceManager> self = this;
    for (const auto& r : gm->aquas) {
        AquaObject* o = r.get();
        if (!o) continue;
        // The two filters are independent: fish need listAqFish, everything else needs
        // listAqObject.
        if (o->isFish() ? !listAqFish : !listAqObject) continue;
        // The first object of an id makes the group's tile; later ones only raise its count. Three
        // objects with id 4 give one tile whose label goes from 1 to 2 to 3.
        if (auto it = counts.find(o->id); it != counts.end()) {
            ++it->second;
            if (SceneObject* tile = groupTiles[o->id].get())
                SetText(tile->transform(), "Text (level)",
                        Format("{0}{1}", Localization::TextOr("Times", "x"), it->second));
            continue;
        }
        SceneObject* tile = Instantiate(*fishIconPref, fishGroupTr.get());
        fishIconGroups.emplace_back(tile);
        // Position in fishIconGroups, not on screen: ShowInOrder moves the siblings but not this
        // vector, so the press handler can still find its own tile by n.
        const int n = static_cast<int>(fishIconGroups.size()) - 1;
        // The first object found stands for its whole group. Ids are unique among these pairs, so
        // ListBefore settles the order by kind and id and never reaches level or need.
        pairs.emplace_back(&tile->transform(), o);
        counts[o->id] = 1;
        groupTiles[o->id] = tile;
        Transform& t = tile->transform();
        if (Image* icon = ChildComponent<Image>(t, "Icon")) {
            icon->sprite = o->sprite;
            icon->color = kTileGray;
        }
        Show(t, "IconHeart", false);
        Show(t, "ProgressBar", false);
        SetText(t, "Text", "");
        SetText(t, "Text (level)", Localization::TextOr("Times", "x") + "1");
        Tint(t, "Back", kTileGray);
        Ref<AquaObject> obj = o;
        if (Button* back = ChildComponent<Button>(t, "Back"))
            back->onClick.AddListener([self, n, obj] {
                InterfaceManager* im = self.get();
                if (!im) return;
                for (size_t i = 0; i < im->fishIconGroups.size(); ++i) {
                    SceneObject* g = im->fishIconGroups[i].get();
                    if (!g) continue;
                    const Color c = static_cast<int>(i) == n ? Color::white : kTileGray;
                    Tint(g->transform(), "Icon", c);
                    Tint(g->transform(), "Back", c);
                }
                if (AquaObject* a = obj.get()) im->ListAquaOpen(a->id);
            });
    }
    ShowInOrder(pairs);
    if (SceneObject* list = fishListGO.get()) {
        // With both filters on, the fish text wins; the objects text appears only when fish are
        // filtered out and objects are not.
        const char* key = !listAqFish && !listAqObject ? "ListEmptyFilter"
                          : listAqFish                 ? "ListEmptyFish"
                                                       : "ListEmptyObjects";
        SetText(list->transform(), "Text (Empty)", pairs.empty() ? Localization::GetText(key) : "");
        Show(list->transform(), "Text (Empty)", pairs.empty());
    }
}

// Replaces only the members' row; the group tiles and their highlight stay as they are.
void InterfaceManager::ListAquaOpen(int aquaid) {
    DestroyTiles(fishIconList);
    GameManager* gm = managerGM.get();
    if (!gm || !fishIconPref) return;
    std::vector<ListPair> pairs;
    Ref<InterfaceManager> self = this;
    for (const auto& r : gm->aquas) {
        AquaObject* o = r.get();
        if (!o || o->id != aquaid) continue;
        SceneObject* tile = Instantiate(*fishIconPref, fishListTr.get());
        fishIconList.emplace_back(tile);
        pairs.emplace_back(&tile->transform(), o);
        Ref<AquaObject> obj = o;
        // The handler closes the list first, which gives the camera control back, and then
        // selects. The object is looked up again at the press because it may have gone since the
        // tile was built.
        SelectDoItem(*tile, *o, [self, obj] {
            InterfaceManager* im = self.get();
            if (!im) return;
            im->ListAqua(false);
            AquaObject* a = obj.get();
            if (!a) return;
            if (InputManager* in = im->managerIn.get()) in->SetSelect(a, a->isFish());
        });
    }
    ShowInOrder(pairs);
}

// Shifts the normalized position by the given step, so a negative value scrolls back towards the
// start.
void InterfaceManager::ListScroll(float right) {
    if (ScrollRect* s = scroll.get())
        s->setHorizontalNormalizedPosition(s->horizontalNormalizedPosition() + right);
}

void InterfaceManager::ListListScroll(float right) {
    if (ScrollRect* s = scrollList.get())
        s->setHorizontalNormalizedPosition(s->horizontalNormalizedPosition() + right);
}

// Rebuilding through ListAqua(true) also empties the members' row, so a group has to be pressed
// again after a filter change.
void InterfaceManager::ListAqFiltrFish(bool bl) {
    listAqFish = bl;
    ListAqua(true);
}

void InterfaceManager::ListAqFiltrObject(bool bl) {
    listAqObject = bl;
    ListAqua(true);
}

} // namespace aq
