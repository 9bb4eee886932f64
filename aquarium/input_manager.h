#pragma once
// Turns touches into selection, dragging and zoom; owns the camera choreography.
#include "platform/scene.h"

namespace aq {

class AquaObject;
class InterfaceManager;
class SmoothCameraOrbit;

class InputManager : public Component {
    AQ_COMPONENT(InputManager)
public:
    // The instance that last reached its first frame.
    static inline Ref<InputManager> _single;

    Ref<AquaObject> selectNow;
    bool moveSelect = false;

    Ref<SmoothCameraOrbit> cameraOrbit;

    // Makes `aqua` the selection; `select` is true for a tap and allows dragging.
    void SetSelect(AquaObject* aqua, bool select);
    // Follows `target` with a look camera at offset (0, 0, offset), or returns to the general
    // camera when `target` is null; enables the orbit camera as `orbit` says.
    void SetCam(Transform* target, bool orbit, float offset);
    void CamActive(bool orbit);
    // The orbit camera and this component's own per-frame step together.
    void CamActiveFull(bool orbit);
    void Nourish();
    void Nourish(int addFood);

protected:
    void Start() override;
};

} // namespace aq
