#pragma once
// Turns touches into selection, dragging and zoom; owns the camera choreography.
#include "platform/scene.h"

namespace aq {

class AquaObject;
class InterfaceManager;

class InputManager : public Component {
    AQ_COMPONENT(InputManager)
public:
    // The instance that last reached its first frame.
    static inline Ref<InputManager> _single;

    Ref<AquaObject> selectNow;
    bool moveSelect = false;

    // Makes `aqua` the selection; `select` is true for a tap and allows dragging.
    void SetSelect(AquaObject* aqua, bool select);

protected:
    void Start() override;
};

} // namespace aq
