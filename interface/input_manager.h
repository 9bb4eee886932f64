#pragma once
// Turns touches into selection, dragging and zoom; owns the camera choreography.
#include "platform/context.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace aq {

class AquaObject;
class Camera;
class InterfaceManager;
class SmoothCameraOrbit;
class VirtualCamera;

class InputManager : public Component {
    AQ_COMPONENT(InputManager)
public:
    // The instance that last reached its first frame.
    static inline Ref<InputManager> _single;
    static inline const ClassWide classWide{_single}; // empty when an engine starts

    Ref<Camera> observer; // the real camera; screen rays start from it
    LayerMask ll;         // layers on which aquarium objects can be tapped
    LayerMask llGround;   // layers a dragged object slides on
    Ref<AquaObject> selectNow;
    bool moveSelect = false;
    Ref<InterfaceManager> managerI;
    Ref<VirtualCamera> generalVcam;
    Ref<VirtualCamera> lookVcam;
    Ref<VirtualCamera> lookVcam2;
    Ref<SmoothCameraOrbit> cameraOrbit;
    Ref<Transform> camTarget; // generalVcam's look-at target as it was at the first frame

    // ---- the single touch of this frame (false, or (0, 0), unless exactly one touch is down)
    static bool ClickDown(); // it began
    static bool ClickOn();   // it ended (a cancelled touch does not count)
    static bool HoldOn();    // it is stationary or moving
    static Vector2 Moved();  // its movement since the last frame in pixels, divided by 40

    // Makes `aqua` the selection; `select` is true for a tap and allows dragging.
    void SetSelect(AquaObject* aqua, bool select);
    // Follows `target` with a look camera at offset (0, 0, offset), or returns to the general
    // camera when `target` is null; enables the orbit camera as `orbit` says.
    void SetCam(Transform* target, bool orbit, float offset);
    void CamActive(bool orbit);
    // The orbit camera and this component's own per-frame step together.
    void CamActiveFull(bool orbit);
    // Feeds the selection a standard portion (or `addFood`), then refreshes the resource bar.
    void Nourish();
    void Nourish(int addFood);

protected:
    void Start() override;
    void Update() override;

private:
    Routine RestoreTarget();
    RoutineHandle restore_;
};

} // namespace aq
