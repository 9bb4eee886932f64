#pragma once
// The school that moves the bought fish: spawns members from its templates and keeps the
// member list.
#include "platform/math.h"
#include "platform/scene.h"

#include <string>
#include <vector>

namespace aq {

class FishBehaviour;
class GameManager;
class SchoolChild;

class SchoolController : public Component {
    AQ_COMPONENT(SchoolController)
public:
    std::vector<Ref<SchoolChild>> _childPrefab; // member templates
    int _childAmount = 0;
    std::vector<Ref<SchoolChild>> _roamers;

    // The game's way in: `amount` members of the kind `title` at `pos`; returns the last one's fish.
    FishBehaviour* AddFish(const std::string& title, int amount, const Vector3& pos);
    // Called by a member when it is destroyed.
    void RemoveFish(SchoolChild* fish);
};

} // namespace aq
