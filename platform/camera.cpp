/*
 * Maps between screen pixels and world space for a perspective camera, and steers a real camera
 * from virtual ones. Enabled virtual cameras register in a list held per Context, each stamped
 * from a shared counter. At the end of each frame the brain's coroutine takes the live one, has it
 * work out its pose from its targets, and copies that pose to its own transform, blending after a
 * switch.
 */
#include "platform/camera.h"

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/time.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace aq {

// ---- Camera ---------------------------------------------------------------------------------

float Camera::aspect() const {
    return pixelHeight() > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()) : 1.f;
}

// Builds the direction at depth 1 in camera space, then rotates it into the world. With an 800x600
// view and a 60 degree field, pixel (800, 300) gives nx 1, ny 0 and local (0.77, 0, 1).
Ray Camera::ScreenPointToRay(Vector2 p) const {
    float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    float nx = w > 0.f ? p.x / w * 2.f - 1.f : 0.f;
    float ny = h > 0.f ? p.y / h * 2.f - 1.f : 0.f;
    Vector3 local(nx * tanHalf * aspect(), ny * tanHalf, 1.f);
    Quaternion rot = transform().rotation();
    Ray r;
    // Uses local before normalizing, so its depth of 1 puts the origin on the near plane for
    // off-centre pixels too.
    r.origin = transform().position() + rot * (local * nearClipPlane);
    r.direction = Normalized(rot * local);
    return r;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 local = InverseRotation(transform().rotation()) * (world - transform().position());
    float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // A point level with the camera has no projection. Points behind it do get x and y, but
    // mirrored, so callers must check for a negative z.
    if (local.z == 0.f) return {0.f, 0.f, 0.f};
    float nx = local.x / (local.z * tanHalf * aspect());
    float ny = local.y / (local.z * tanHalf);
    return {(nx + 1.f) * 0.5f * static_cast<float>(pixelWidth()),
            (ny + 1.f) * 0.5f * static_cast<float>(pixelHeight()), local.z};
}

// A tagged camera wins; otherwise the first enabled one found, or null if there is none.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Engine::current().FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

// ---- VirtualCamera --------------------------------------------------------------------------

namespace {
// The enabled virtual cameras of this engine, and the stamp of the last enabling.
struct VirtualCameras {
    long enableCounter = 0;
    std::vector<Ref<VirtualCamera>> cameras;
};
VirtualCameras& vcams() {
    return Context::current().part<VirtualCameras>();
}
std::vector<Ref<VirtualCamera>>& registry() {
    return vcams().cameras;
}
} // namespace

void VirtualCamera::OnEnable() {
    enabledStamp_ = ++vcams().enableCounter;
    if (Camera* c = Camera::main()) {
        const Vector3 f = c->transform().forward();
        // Looking straight up or down gives no heading, so the previous yaw stays.
        if (std::fabs(f.x) + std::fabs(f.z) > kNormalizeEpsilon)
            viewYaw_ = std::atan2(-f.x, -f.z) * kRad2Deg; // facing back toward the viewer
    }
    auto& r = registry();
    // Drops empty references and this camera's earlier entry, so enabling again leaves no
    // duplicate.
    std::erase_if(r, [this](const Ref<VirtualCamera>& v) { return !v || v.get() == this; });
    r.push_back(this);
}

// The latest enabled camera wins: of stamps 3 and 5, 5 is live, and once it is disabled 3 takes
// over.
VirtualCamera* VirtualCamera::Live() {
    VirtualCamera* best = nullptr;
    for (const Ref<VirtualCamera>& v : registry()) {
        VirtualCamera* c = v.get();
        if (c && c->isActiveAndEnabled() && (!best || c->enabledStamp_ > best->enabledStamp_)) best = c;
    }
    return best;
}

// Position comes first because the aim is taken from the new position.
void VirtualCamera::UpdatePose() {
    Transform& t = transform();
    Vector3 pos = t.position();
    if (Transform* f = Follow.get()) {
        Vector3 off = followOffset;
        if (offsetSpace == OffsetSpace::Target) off = f->rotation() * off;
        if (offsetSpace == OffsetSpace::View) off = Euler(0.f, viewYaw_, 0.f) * off;
        if (offsetInTargetSize) off *= DrawnSize(*f);
        pos = f->position() + off;
        t.setPosition(pos);
    }
    if (Transform* l = LookAt.get()) {
        Vector3 dir = l->position() - pos;
        if (Magnitude(dir) > kNormalizeEpsilon) {
            Quaternion rot = LookRotation(dir, vec3::up);
            if (aimHeight != 0.5f) {
                // Look that much below the target that it stands at aimHeight on the screen.
                const Camera* c = Camera::main();
                const float tanHalf = std::tan((c ? c->fieldOfView : 60.f) * 0.5f * kDeg2Rad);
                // Multiplied on the right to pitch about the camera's own axis. An aimHeight of
                // 0.75 with a 60 degree field gives atan(0.5 * 0.577), about 16 degrees.
                rot = rot * Euler(std::atan((2.f * aimHeight - 1.f) * tanHalf) * kRad2Deg, 0.f, 0.f);
            }
            t.setRotation(rot);
        }
    }
}

// Largest scaled extent: size (1, 2, 1) at scale (3, 1, 1) gives 3. Without a renderer, 1 leaves
// the offset unchanged.
float VirtualCamera::DrawnSize(const Transform& t) {
    const MeshRenderer* r = t.gameObject().GetComponent<MeshRenderer>();
    if (!r) return 1.f;
    const Vector3 s = glm::abs(r->size * t.lossyScale());
    return std::max({s.x, s.y, s.z});
}

// ---- CameraBrain ----------------------------------------------------------------------------

void CameraBrain::OnEnable() {
    // A routine still running is kept, so the pose is not applied twice a frame.
    if (!routine_ || routine_->done()) routine_ = StartCoroutine(drive());
}

void CameraBrain::OnDisable() {
    if (routine_) StopCoroutine(routine_);
    routine_ = nullptr;
}

// After every late hook, so the brain has the last word over cameras moved in LateUpdate.
Routine CameraBrain::drive() {
    for (;;) {
        co_await EndOfFrame();
        apply();
    }
}

void CameraBrain::apply() {
    VirtualCamera* live = VirtualCamera::Live();
    Transform& t = transform();
    if (!live) {
        // Forgetting the last camera makes even the same one blend in afresh when it returns.
        live_ = nullptr;
        return;
    }
    if (live != live_.get()) {
        live_ = live;
        // Starts from the pose on display, so a switch in mid-blend does not jump.
        fromPosition_ = t.position();
        fromRotation_ = t.rotation();
        blendElapsed_ = 0.f;
    }
    blendElapsed_ += Time::deltaTime();
    live->UpdatePose();
    Vector3 pos = live->transform().position();
    Quaternion rot = live->transform().rotation();
    if (blendTime > 0.f && blendElapsed_ < blendTime) {
        float k = Clamp01(blendElapsed_ / blendTime);
        // Eases in and out: 0.25 becomes 0.156, while 0.5 stays 0.5.
        k = k * k * (3.f - 2.f * k);
        pos = Lerp(fromPosition_, pos, k);
        rot = Slerp(fromRotation_, rot, k);
    }
    t.setPosition(pos);
    t.setRotation(rot);
}

} // namespace aq
