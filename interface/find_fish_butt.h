#pragma once
// A button bound in the scene to one aquarium object; clicking it selects that object.
#include "platform/scene.h"

namespace aq {

class AquaObject;
class InputManager;

class FindFishButt : public Component {
    AQ_COMPONENT(FindFishButt)
public:
    Ref<AquaObject> aqOb; // the object this button selects
    Ref<InputManager> managerIn;

    // Bound to the button's click.
    void Click();

protected:
    void Start() override;
};

} // namespace aq
