#pragma once
// The real camera (screen points to rays) and virtual cameras that a CameraBrain on the real
// camera follows. Axes: Y up, forward +Z; screen pixels with the origin bottom left.
#include "platform/context.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace aq {

struct Ray {
    Vector3 origin{0.f};
    Vector3 direction{0.f, 0.f, 1.f}; // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The screen (window) size in pixels; the backend sets it on resize.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline const ClassWide classWide{width, height};
};

// A perspective camera looking along its transform's forward.
class Camera : public Component {
    AQ_COMPONENT(Camera)
public:
    float fieldOfView = 60.f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;

    int pixelWidth() const { return Screen::width; }
    int pixelHeight() const { return Screen::height; }
    float aspect() const;
    // The ray from the near plane through a screen point (z of a Vector3 is ignored).
    Ray ScreenPointToRay(Vector2 screenPoint) const;
    Ray ScreenPointToRay(const Vector3& p) const { return ScreenPointToRay(Vector2(p.x, p.y)); }
    // Screen pixels (x, y) and distance along forward (z) of a world point.
    Vector3 WorldToScreenPoint(const Vector3& world) const;

    // The first active camera tagged "MainCamera", else the first active camera; null if none.
    static Camera* main();
};

// Where a virtual camera stands: Follow's position + followOffset (in world axes, turned with
// Follow's rotation, or turned to face the view; in world units, or in Follow's drawn size),
// looking at LookAt. Without Follow it stays where its transform is; without LookAt it keeps
// its rotation. Among enabled virtual cameras the most recently enabled is live and drives
// every CameraBrain.
class VirtualCamera : public Component {
    AQ_COMPONENT(VirtualCamera)
public:
    // View: the axes of the view's heading when this camera was enabled, turned round to face
    // the viewer, so +z stands between the viewer and Follow whichever way the view looked.
    enum class OffsetSpace { World, Target, View };

    Ref<Transform> Follow;
    Ref<Transform> LookAt;
    Vector3 followOffset{0.f, 0.f, -10.f};
    // World by default: a followed fish turns all the time, and an offset turned with it would
    // swing the view around the tank.
    OffsetSpace offsetSpace = OffsetSpace::World;
    // With this set, followOffset counts in Follow's drawn size (the largest extent of its mesh
    // times its scale), so a grown fish is framed as a young one is.
    bool offsetInTargetSize = false;
    // Where on the screen LookAt is held, as a fraction of the height from the bottom: above
    // the middle leaves room below for panels over the lower screen.
    float aimHeight = 0.5f;

    // Moves this camera's own transform to its pose now.
    void UpdatePose();
    // The live virtual camera, or null when none is enabled.
    static VirtualCamera* Live();
    // The largest extent of the mesh drawn on `t`, scale included; 1 when none is drawn.
    static float DrawnSize(const Transform& t);

protected:
    void OnEnable() override;
    void LateUpdate() override { UpdatePose(); }

private:
    long enabledStamp_ = 0;
    float viewYaw_ = 180.f; // the View axes' yaw; a view down +Z when no camera was found
};

// On the real camera. At the end of every frame it moves its transform to the live virtual
// camera's pose; when the live camera changes it blends from where the camera was to the new
// pose over blendTime seconds of game time (eased in and out). With no live virtual camera it
// leaves the transform alone, so the game's own camera code can drive it.
class CameraBrain : public Component {
    AQ_COMPONENT(CameraBrain)
public:
    float blendTime = 2.f;

    VirtualCamera* activeCamera() const { return live_.get(); }
    bool isBlending() const { return live_ && blendElapsed_ < blendTime; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine drive();
    void apply();
    RoutineHandle routine_;
    Ref<VirtualCamera> live_;
    Vector3 fromPosition_{0.f};
    Quaternion fromRotation_ = identityRotation();
    float blendElapsed_ = 0.f;
};

} // namespace aq
