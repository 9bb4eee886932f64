#include "interface/input_manager.h"

#include "economy/aqua_object.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "interface/smooth_camera_orbit.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <glm/geometric.hpp>
#include <utility>

namespace aq {

// ---- touch properties ----------------------------------------------------------------------

namespace {
bool singleTouchIn(TouchPhase a, TouchPhase b) {
    if (Input::touchCount() != 1) return false;
    TouchPhase p = Input::GetTouch(0).phase;
    return p == a || p == b;
}
} // namespace

bool InputManager::ClickDown() {
    return singleTouchIn(TouchPhase::Began, TouchPhase::Began);
}
bool InputManager::ClickOn() {
    return singleTouchIn(TouchPhase::Ended, TouchPhase::Ended);
}
bool InputManager::HoldOn() {
    return singleTouchIn(TouchPhase::Stationary, TouchPhase::Moved);
}
Vector2 InputManager::Moved() {
    if (Input::touchCount() != 1) return Vector2(0.f);
    return Input::GetTouch(0).deltaPosition / 40.f;
}

// ---- lifecycle -----------------------------------------------------------------------------

void InputManager::Start() {
    Engine& e = Engine::current();
    cameraOrbit = e.FindObjectOfType<SmoothCameraOrbit>();
    managerI = e.FindObjectOfType<InterfaceManager>();
    if (VirtualCamera* g = generalVcam.get()) camTarget = g->LookAt;
    _single = this;
}

void InputManager::Update() {
    // The event system's test covers every current touch as well as the pointer, so a finger
    // that lands on a widget counts as a touch on the interface and never reaches the scene.
    if (!EventSystem::IsPointerOverGameObject()) {
        Camera* cam = observer.get();
        RaycastHit hit;

        if (cam && ClickDown()) {
            Ray ray = cam->ScreenPointToRay(Input::mousePosition());
            if (Physics::Raycast(ray.origin, ray.direction, hit, kInfinity, ll.value))
                if (Transform* t = hit.transform())
                    if (AquaObject* aqua = t->gameObject().GetComponent<AquaObject>()) SetSelect(aqua, true);
        }

        if (cam && HoldOn() && selectNow && moveSelect) {
            Ray ray = cam->ScreenPointToRay(Input::mousePosition());
            if (Physics::Raycast(ray.origin, ray.direction, hit, kInfinity, llGround.value)) {
                Transform& moved = selectNow->transform();
                moved.setPosition(hit.point);
                if (!selectNow->notRot) moved.setRotation(LookRotation(moved.forward(), hit.normal));
            }
        }

        if (ClickOn()) {
            // A kinematic selection keeps the camera as it is: it never hands it back to the orbit.
            AquaObject* s = selectNow.get();
            if (!s || !s->isKinemtic) CamActive(true);
            moveSelect = false;
        }
    }

    if (Input::touchCount() >= 2) {
        Touch t0 = Input::GetTouch(0), t1 = Input::GetTouch(1);
        float before = glm::length((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition));
        float now = glm::length(t0.position - t1.position);
        if (SmoothCameraOrbit* orbit = cameraOrbit.get()) orbit->ChangeDistance((before - now) / 1000.f);
    }
}

// ---- selection and cameras -----------------------------------------------------------------

void InputManager::SetSelect(AquaObject* aqua, bool select) {
    InterfaceManager* im = managerI.get();
    if (im) {
        im->CloseAllWin(true);
        selectNow = im->selectNow;
    } else {
        selectNow = nullptr;
    }
    if (selectNow.get() != aqua) {
        if (im) im->SelectAqua(aqua);
        selectNow = aqua;
    }
    AquaObject* s = selectNow.get();
    if (!s) return;
    moveSelect = select && !s->isKinemtic;
    if (s->isKinemtic || select) {
        if (VirtualCamera* g = generalVcam.get()) g->LookAt = nullptr;
        return;
    }
    // A movable object chosen without a tap (a fresh purchase): swing the orbit round to it,
    // a little from above.
    CamActive(true);
    SmoothCameraOrbit* orbit = cameraOrbit.get();
    Transform* pivot = orbit ? orbit->target.get() : nullptr;
    if (!pivot) return;
    pivot->LookAt(s->transform(), vec3::up);
    Vector3 e = pivot->eulerAngles();
    // Euler angles come back in [0, 360); a pivot looking up at the object must give a negative
    // pitch, or the orbit's pitch limit would turn 350 degrees into its top limit.
    float pitch = e.x > 180.f ? e.x - 360.f : e.x;
    orbit->SetAngles(e.y, pitch + 20.f);
}

void InputManager::SetCam(Transform* target, bool orbit, float offset) {
    if (restore_) {
        StopCoroutine(restore_);
        restore_ = nullptr;
    }
    if (target) {
        if (VirtualCamera* look = lookVcam.get()) {
            look->setEnabled(true);
            look->Follow = target;
            look->LookAt = target;
            look->followOffset = Vector3(0.f, 0.f, offset);
        }
        // The next fish goes to the other camera, so the brain blends between the two.
        std::swap(lookVcam, lookVcam2);
    } else {
        if (VirtualCamera* look = lookVcam.get()) look->setEnabled(false);
        if (VirtualCamera* look = lookVcam2.get()) look->setEnabled(false);
        restore_ = StartCoroutine(RestoreTarget());
    }
    CamActive(orbit);
}

// Gives the general camera its look-at target back only once the view has arrived, so the
// blend back does not swing toward the target on the way.
Routine InputManager::RestoreTarget() {
    if (!generalVcam) co_return;
    while (observer && generalVcam &&
           Distance(observer->transform().position(), generalVcam->transform().position()) > 0.1f)
        co_await NextFrame();
    if (VirtualCamera* general = generalVcam.get()) general->LookAt = camTarget;
}

void InputManager::CamActive(bool orbit) {
    if (SmoothCameraOrbit* o = cameraOrbit.get()) o->setEnabled(orbit);
}

void InputManager::CamActiveFull(bool orbit) {
    CamActive(orbit);
    setEnabled(orbit);
}

// ---- feeding -------------------------------------------------------------------------------

namespace {
// Pellets sink just ahead of a fish that ate; plants take money and show none.
void ShowFeeding(AquaObject& a, int hungerBefore) {
    if (a.isFish() && a.hunger < hungerBefore) DropFood(a.transform().position(), a.transform().forward());
}
} // namespace

void InputManager::Nourish() {
    if (AquaObject* s = selectNow.get()) {
        const int before = s->hunger;
        GameManager::Nourish(s);
        ShowFeeding(*s, before);
    }
    if (InterfaceManager* im = managerI.get()) im->TextUpdate();
}

void InputManager::Nourish(int addFood) {
    if (AquaObject* s = selectNow.get()) {
        const int before = s->hunger;
        GameManager::Nourish(addFood, s);
        ShowFeeding(*s, before);
    }
    if (InterfaceManager* im = managerI.get()) im->TextUpdate();
}

} // namespace aq
