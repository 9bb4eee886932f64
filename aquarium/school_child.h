#pragma once
// One member of a fish school.
#include "platform/math.h"
#include "platform/scene.h"

#include <string>

namespace aq {

class SchoolController;

class SchoolChild : public Component {
    AQ_COMPONENT(SchoolChild)
public:
    std::string title; // the kind of fish; the game adds members by it
    Ref<SchoolController> _spawner;

protected:
    void OnDestroy() override;
};

} // namespace aq
