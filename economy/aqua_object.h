#pragma once
// One thing placed in an aquarium: a fish, a plant or a decoration. The same component is a
// shop item on a template and a live object, with level, need and yields, once copied.
#include "economy/aqua_tunables.h"
#include "platform/scene.h"
#include "platform/sprite.h"
#include "records/records.h"

#include <string>
#include <vector>

namespace aq {

class GameManager;
class SchoolMember;

// The tunable values (id, prices and their growth, yields, need, kinds sold in...) come from
// AquaTunables; `hunger` and the yields are also the live object's current values.
class AquaObject : public Component, public AquaTunables {
    AQ_COMPONENT(AquaObject)
public:
    int level = 0;
    Sprite sprite;
    int hungerStart = 0;
    Ref<AquaObject> pref; // the template a live object was made from

    // Display title; fish take it from their schooling member (looked up once).
    const std::string& title() const;
    void setTitle(std::string t) { _title = std::move(t); }

    // Takes at most what is still needed, and at most `max`, from the balance `food`.
    void EatMe(int& food, int max);
    virtual void Upgrade();
    void SetData(int nlevel, int nhunger);
    void AddResource();
    bool isFish() const;

protected:
    void Awake() override;     // creation hook: registers with the game state
    void OnDestroy() override; // unregisters

    // Cached by the title's read, which is logically const.
    mutable std::string _title;
    mutable Ref<SchoolMember> child;
    mutable bool fish = true; // the schooling member has not been looked up yet
    Ref<GameManager> GM;
};

} // namespace aq
