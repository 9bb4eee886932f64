#pragma once
// The free-look camera of an aquarium: orbits a pivot at a distance, turned by a held finger,
// drifting slowly on its own after a pause, zoomed by pinch (through ChangeDistance), the mouse
// wheel, and a middle-button drag with Left Alt and Left Control held. Moves the object it
// sits on: in the window the general virtual camera, which the real camera's brain follows
// while no fish is; disabled while a look camera follows a fish.
#include "platform/math.h"
#include "platform/scene.h"

namespace aq {

class SmoothCameraOrbit : public Component {
    AQ_COMPONENT(SmoothCameraOrbit)
public:
    Ref<Transform> target; // the pivot; made at the first frame when unset
    Vector3 targetOffset{0.f, 0.f, 0.f};
    float distance = 5.f;
    float maxDistance = 20.f;
    float minDistance = 0.6f;
    float xSpeed = 200.f;
    float ySpeed = 200.f;
    int yMinLimit = -80;
    int yMaxLimit = 80;
    int zoomRate = 40;
    float panSpeed = 0.3f; // kept for the scenes; nothing pans
    float zoomDampening = 5.f;
    float autoRotate = 1.f; // seconds without a held finger before the drift starts; 0 or less: never

    float xDeg = 0.f; // yaw
    float yDeg = 0.f; // pitch
    float currentDistance = 0.f;
    float desiredDistance = 0.f;
    Quaternion currentRotation = identityRotation();
    Quaternion desiredRotation = identityRotation();
    Quaternion rotation = identityRotation();
    Vector3 position{0.f};
    float idleTimer = 0.f;
    float idleSmooth = 0.f;

    // Yaw and pitch in degrees; a pitch of exactly -999 keeps the current pitch.
    void SetAngles(float yaw, float pitch = -999.f);
    // Zoom by a factor of this frame's time: negative brings the camera closer.
    void ChangeDistance(float k);

    // An angle brought into [-360, 360] by one turn at most, then limited to [min, max].
    static float ClampAngle(float angle, float min, float max);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Turn();
    float clampDistance(float d) const { return Clamp(d, minDistance, maxDistance); }
};

} // namespace aq
