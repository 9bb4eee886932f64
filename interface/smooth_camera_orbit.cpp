#include "interface/smooth_camera_orbit.h"

#include "interface/input_manager.h"
#include "platform/input.h"
#include "platform/time.h"

#include <cmath>

namespace aq {

void SmoothCameraOrbit::Start() {
    Transform& t = transform();
    if (!target) {
        SceneObject* pivot = SceneObject::Create("Cam Target");
        pivot->transform().setPosition(t.position() + t.forward() * distance);
        target = &pivot->transform();
    }
    currentDistance = distance;
    desiredDistance = distance;
    rotation = t.rotation();
    currentRotation = rotation;
    desiredRotation = rotation;
    xDeg = AngleBetween(vec3::right, t.right());
    yDeg = AngleBetween(vec3::up, t.up());
    position = target->position() - (rotation * vec3::forward * currentDistance + targetOffset);
    t.setPosition(position);
}

void SmoothCameraOrbit::SetAngles(float yaw, float pitch) {
    xDeg = yaw;
    if (pitch != -999.f) yDeg = pitch;
}

void SmoothCameraOrbit::ChangeDistance(float k) {
    desiredDistance += Time::deltaTime() * k * static_cast<float>(zoomRate) * std::fabs(desiredDistance);
    desiredDistance = clampDistance(desiredDistance);
}

float SmoothCameraOrbit::ClampAngle(float angle, float min, float max) {
    if (angle < -360.f) angle += 360.f;
    if (angle > 360.f) angle -= 360.f;
    return Clamp(angle, min, max);
}

void SmoothCameraOrbit::Turn() {
    Vector2 moved = InputManager::Moved();
    xDeg += moved.x * xSpeed * 0.02f;
    yDeg -= moved.y * ySpeed * 0.02f;
    yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
}

void SmoothCameraOrbit::LateUpdate() {
    Transform& t = transform();
    const float dt = Time::deltaTime();
    if (InputManager::HoldOn()) {
        Turn();
        desiredRotation = Euler(yDeg, xDeg, 0.f);
        currentRotation = t.rotation();
        rotation = Slerp(currentRotation, desiredRotation, dt * zoomDampening);
        t.setRotation(rotation);
        idleTimer = 0.f;
        idleSmooth = 0.f;
    } else {
        idleTimer += dt;
        if (idleTimer > autoRotate && autoRotate > 0.f) {
            // Starts barely moving and gathers speed, so the drift never jerks in.
            idleSmooth = Clamp01(idleSmooth + (dt + idleSmooth) * 0.005f);
            xDeg += xSpeed * 0.001f * idleSmooth;
        }
        yDeg = ClampAngle(yDeg, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
        desiredRotation = Euler(yDeg, xDeg, 0.f);
        currentRotation = t.rotation();
        rotation = Slerp(currentRotation, desiredRotation, dt * zoomDampening * 2.f);
        t.setRotation(rotation);
    }

    // On a desktop a middle-button drag with Left Alt and Left Control held zooms as well. It
    // has no rate of its own: one unit of vertical drag ("Mouse Y") zooms as one unit of the
    // wheel axis, so dragging up brings the camera closer as turning the wheel forward does.
    float zoom = Input::GetAxis("Mouse ScrollWheel");
    if (Input::GetMouseButton(2) && Input::GetKey(KeyCode::LeftAlt) && Input::GetKey(KeyCode::LeftControl))
        zoom += Input::GetAxis("Mouse Y");
    desiredDistance -= zoom * dt * static_cast<float>(zoomRate) * std::fabs(desiredDistance);
    desiredDistance = clampDistance(desiredDistance);
    currentDistance = Lerp(currentDistance, desiredDistance, dt * zoomDampening);
    // A pivot destroyed with its scene leaves the camera where it is until a new one is set.
    if (Transform* pivot = target.get()) {
        position = pivot->position() - (rotation * vec3::forward * currentDistance + targetOffset);
        t.setPosition(position);
    }
}

} // namespace aq
