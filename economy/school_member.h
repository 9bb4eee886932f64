#pragma once
// What an aquarium object reads of the school member on its scene object: the kind of fish.
// The member itself (its steering) belongs to the school, a layer above the economy.
#include "platform/scene.h"

#include <string>

namespace aq {

class SchoolMember : public Component {
public:
    std::string title; // the kind of fish; the game adds members and merges fish by it
};

} // namespace aq
