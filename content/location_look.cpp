#include "content/location_look.h"

#include "content/demo_location.h"

#include "aquarium/fish.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/aqua_object.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/smooth_camera_orbit.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/quality.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace aq {

namespace {

constexpr Vector3 kTank{24.f, 11.f, 16.f};

// Keeps an aquarium object's mesh in step with the game: bigger with each level, and lit
// up while it is the selection.
class AquaLook : public Component {
    AQ_COMPONENT(AquaLook)
public:
    Vector3 baseSize{1.f};

protected:
    void LateUpdate() override {
        MeshRenderer* r = GetComponent<MeshRenderer>();
        AquaObject* a = GetComponent<AquaObject>();
        if (!r || !a) return;
        const float grow = 1.f + 0.18f * static_cast<float>(std::max(a->level - 1, 0));
        r->size = baseSize * std::min(grow, 2.5f);
        InputManager* in = InputManager::_single.get();
        r->highlighted = in && in->selectNow.get() == a;
    }
};

// An air stone on the floor: a steady trickle of bubbles.
class BubbleStream : public Component {
    AQ_COMPONENT(BubbleStream)
public:
    float every = 0.12f;

protected:
    void Start() override {
        InvokeRepeating(
            "Emit",
            [this] {
                if (ParticleSystem* p = GetComponent<ParticleSystem>())
                    p->Emit(40 * (1 + Random::Range(0, 2)));
            },
            0.f, every);
    }
};

// Swims as much of the crowd as the quality level allows; the rest wait out of sight, so a
// change in the settings shows at once and a later one can bring them back.
class CrowdQuality : public Component {
    AQ_COMPONENT(CrowdQuality)
public:
    int full = 0; // the location's whole crowd

protected:
    void LateUpdate() override {
        FishArea* area = GetComponent<FishArea>();
        if (!area) return;
        const int level = QualitySettings::GetQualityLevel();
        if (level == shown_ && area->fishes.size() == seen_) return;
        shown_ = level;
        seen_ = area->fishes.size();
        const size_t wanted = static_cast<size_t>(QualitySettings::CrowdSize(full, level));
        for (size_t i = 0; i < area->fishes.size(); ++i)
            if (Fish* f = area->fishes[i].get()) f->gameObject().SetActive(i < wanted);
    }

private:
    int shown_ = -1;
    size_t seen_ = 0;
};

Color Darker(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Color Lighter(Color c, float k) {
    return LerpColor(c, Color::white, k);
}

// Smooth dunes: a few sine waves, low at the front so the view sees into the tank.
void SandHeights(GroundCollider& g, uint32_t seed) {
    g.extent = Vector2(0.f);
    g.resolution = 49;
    g.size = Vector2(kTank.x, kTank.z);
    g.heights.assign(static_cast<size_t>(g.resolution * g.resolution), 0.f);
    const float a = static_cast<float>(seed % 17u) * 0.37f, b = static_cast<float>(seed % 11u) * 0.53f;
    for (int j = 0; j < g.resolution; ++j)
        for (int i = 0; i < g.resolution; ++i) {
            float x = (static_cast<float>(i) / static_cast<float>(g.resolution - 1) - 0.5f) * g.size.x;
            float z = (static_cast<float>(j) / static_cast<float>(g.resolution - 1) - 0.5f) * g.size.y;
            float h = 0.35f * std::sin(x * 0.45f + a) * std::cos(z * 0.38f + b) +
                      0.2f * std::sin(x * 0.9f + z * 0.6f) +
                      0.5f * (z / g.size.y + 0.5f); // rises toward the back
            g.heights[static_cast<size_t>(j * g.resolution + i)] = std::max(h, 0.f) + 0.05f;
        }
}

SceneObject* Deco(const std::string& name, MeshShape shape, Vector3 at, Vector3 size, Color color,
                  Color accent, int variant) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(at);
    o->transform().setEulerAngles(Vector3(0.f, static_cast<float>(variant * 47 % 360), 0.f));
    MeshRenderer* r = o->AddComponent<MeshRenderer>();
    r->shape = shape;
    r->size = size;
    r->color = color;
    r->accent = accent;
    r->variant = variant;
    if (shape == MeshShape::Rock) r->offset = Vector3(0.f, 0.25f, 0.f);
    return o;
}

void DressTemplate(AquaObject& a) {
    SceneObject& o = a.gameObject();
    const std::string kind = a.sprite ? a.sprite->name : a.title();
    const Color c = NameColor(kind);
    MeshRenderer* r = o.AddComponent<MeshRenderer>();
    r->color = c;
    Vector3 size{1.f};
    if (a.isFish()) {
        r->shape = MeshShape::Swimmer;
        KindColors k;
        r->accent = FishPalette(kind, k) ? k.accent : Lighter(c, 0.3f);
        size = Vector3(1.4f, 1.4f, 1.7f);
    } else if (kind.rfind("decor/", 0) == 0) {
        r->shape = kind.find("coral") != std::string::npos ? MeshShape::Shell : MeshShape::Rock;
        r->accent = Darker(c, 0.6f);
        r->color = LerpColor(c, Color{0.6f, 0.45f, 0.3f, 1.f}, 0.6f);
        r->offset = Vector3(0.f, 0.3f, 0.f);
        size = Vector3(1.4f, 1.f, 1.1f);
    } else {
        r->shape = MeshShape::Blades;
        r->color = LerpColor(c, Color{0.2f, 0.7f, 0.3f, 1.f}, 0.55f);
        r->accent = Lighter(c, 0.3f);
        r->variant = a.id;
        size = Vector3(1.8f, 3.2f, 1.8f);
    }
    r->size = size;
    o.AddComponent<AquaLook>()->baseSize = size;
    // Taps select through the physics layer the input casts against.
    o.layer = kAquaLayer;
    SphereCollider* col = o.AddComponent<SphereCollider>();
    col->radius = 0.7f;
    col->center = a.isFish() ? Vector3(0.f) : Vector3(0.f, 0.6f, 0.f);
}

SceneObject* CrowdTemplate(uint32_t seed) {
    SceneObject* t = CreateTemplate("CrowdFish");
    t->AddComponent<Animator>();
    Fish* f = t->AddComponent<Fish>();
    (void)f;
    MeshRenderer* r = t->AddComponent<MeshRenderer>();
    r->shape = MeshShape::Swimmer;
    r->color = LerpColor(NameColor("crowd" + std::to_string(seed)), Color{0.75f, 0.8f, 0.85f, 1.f}, 0.5f);
    r->accent = Color{0.95f, 0.95f, 1.f, 1.f};
    r->size = Vector3(0.5f, 0.5f, 0.7f);
    r->castShadow = false;
    return t;
}

// The real camera draws and casts the taps; its brain puts it where the live virtual camera
// stands. The general camera is live whenever no fish is followed, and the orbit turns it
// round the pivot, so the view leaves for a fish and comes back to the orbit by the brain's
// blends. The orbit is on the general camera, not on the real one: the brain has the last
// word over the real camera while any virtual camera is live.
void CameraRig(InputManager& in) {
    const Vector3 from(0.f, 12.5f, -16.5f), centre(0.f, 2.5f, 0.f);
    SceneObject* cam = SceneObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().setPosition(from);
    cam->transform().LookAt(centre);
    Camera* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 62.f;
    camera->farClipPlane = 200.f;
    cam->AddComponent<CameraBrain>()->blendTime = 1.2f;
    SceneObject* pivot = SceneObject::Create("Cam Target");
    pivot->transform().setPosition(centre);

    SceneObject* general = SceneObject::Create("CM GeneralCam");
    general->transform().setPosition(from);
    general->transform().LookAt(centre);
    VirtualCamera* generalVcam = general->AddComponent<VirtualCamera>();
    generalVcam->LookAt = &pivot->transform(); // the tank's centre
    SmoothCameraOrbit* orbit = general->AddComponent<SmoothCameraOrbit>();
    orbit->target = &pivot->transform();
    orbit->distance = 20.6f;
    orbit->minDistance = 6.f;
    orbit->maxDistance = 32.f;
    orbit->yMinLimit = 0;
    orbit->yMaxLimit = 60;
    orbit->autoRotate = 6.f;
    in.observer = camera;
    in.cameraOrbit = orbit;
    in.generalVcam = generalVcam;
    in.camTarget = generalVcam->LookAt; // the input's first frame may have gone by before the rig
    for (int i = 0; i < 2; ++i) {
        SceneObject* v = SceneObject::Create(i == 0 ? "CM LookCam" : "CM LookCam2");
        VirtualCamera* vc = v->AddComponent<VirtualCamera>();
        vc->setEnabled(false);
        (i == 0 ? in.lookVcam : in.lookVcam2) = vc;
    }
}

void AddBubbles(SchoolController& school) {
    SceneObject* b = SceneObject::Create("Bubbles", &school.transform());
    b->AddComponent<ParticleSystem>();
    SchoolBubbles* bubbles = school.gameObject().AddComponent<SchoolBubbles>();
    bubbles->_bubbleParticles = b->GetComponent<ParticleSystem>();
    school._bubbles = bubbles;
}

// The water, rocks, weeds, air stone and crowd of a location, in the active scene.
void DressWater(const LocationLook& look) {
    SceneObject* crowdTemplate = CrowdTemplate(look.seed);
    SceneObject* water = SceneObject::Create("Water");
    WaterLook* w = water->AddComponent<WaterLook>();
    w->tankSize = kTank;
    w->shallow = look.shallow;
    w->deep = look.deep;
    w->sand = look.sand;
    w->sandDark = Darker(look.sand, 0.72f);

    // Rocks along the back and the sides, a few in front; each location's seed moves them.
    RandomSource rng(look.seed);
    for (int i = 0; i < 9; ++i) {
        float side = i % 3 == 0 ? -1.f : 1.f;
        float x = (i < 6) ? (-10.f + static_cast<float>(i) * 4.f + rng.Range(-1.f, 1.f))
                          : side * rng.Range(7.f, 10.5f);
        float z = (i < 6) ? rng.Range(4.5f, 7.f) : rng.Range(-5.f, 3.f);
        float s = rng.Range(1.2f, 2.8f);
        Color stone = LerpColor({0.45f, 0.42f, 0.4f, 1}, {0.62f, 0.55f, 0.46f, 1}, rng.Range(0.f, 1.f));
        Deco("Rock", MeshShape::Rock, {x, 0.f, z}, {s * 1.3f, s, s}, stone, stone, i);
    }
    for (int i = 0; i < 7; ++i) {
        float x = -10.5f + static_cast<float>(i) * 3.5f + rng.Range(-0.8f, 0.8f);
        Color leaf = LerpColor({0.12f, 0.5f, 0.22f, 1}, {0.35f, 0.7f, 0.25f, 1}, rng.Range(0.f, 1.f));
        Deco("Weed", MeshShape::Blades, {x, 0.4f, rng.Range(5.5f, 7.5f)}, {1.6f, rng.Range(3.f, 5.f), 1.6f},
             leaf, {0.6f, 0.85f, 0.4f, 1}, i);
    }
    Deco("Shell", MeshShape::Shell, {-4.5f, 0.2f, -3.5f}, {0.8f, 0.8f, 0.8f}, {0.95f, 0.8f, 0.75f, 1},
         {1.f, 0.65f, 0.55f, 1}, 0);

    SceneObject* stone = SceneObject::Create("AirStone");
    stone->transform().setPosition(Vector3(6.f, 0.4f, 3.5f));
    stone->AddComponent<ParticleSystem>();
    stone->AddComponent<BubbleStream>();
    // The stone itself, so the stream rises from something.
    Deco("AirStoneBody", MeshShape::Rock, {6.f, 0.05f, 3.5f}, {0.7f, 0.35f, 0.7f}, {0.55f, 0.62f, 0.7f, 1.f},
         {0.4f, 0.45f, 0.5f, 1.f}, 3);

    SceneObject* area = SceneObject::Create("CrowdArea");
    area->layer = kIgnoreRaycastLayer;
    area->transform().setPosition(Vector3(0.f, 5.5f, 0.f));
    BoxCollider* box = area->AddComponent<BoxCollider>();
    box->size = Vector3(kTank.x - 4.f, 5.f, kTank.z - 5.f);
    box->isTrigger = true;
    FishArea* fa = area->AddComponent<FishArea>();
    fa->speed = 2.5f;
    fa->rotationSpeed = 2.f;
    fa->raycastDistance = 2.f;
    fa->fishPrefabs = {crowdTemplate};
    fa->setCount(look.crowd);
    area->AddComponent<CrowdQuality>()->full = look.crowd;
}

} // namespace

namespace {
SceneObject* RootNamed(const Scene& scene, std::string_view name) {
    for (SceneObject* o : scene.GetRootGameObjects())
        if (o->name == name) return o;
    return nullptr;
}
} // namespace

void DressTemplates(Engine& engine) {
    LayerMask::SetLayerName(kAquaLayer, kAquaLayerName);
    for (SceneObject* o : engine.templateStore().GetRootGameObjects())
        if (AquaObject* a = o->GetComponent<AquaObject>(); a && !o->GetComponent<MeshRenderer>())
            DressTemplate(*a);
}

bool DressScene(Engine& engine, Scene& scene, const LocationLook& look) {
    if (RootNamed(scene, "Water") || RootNamed(scene, "Main Camera") || RootNamed(scene, "EventSystem"))
        return false; // dressed already
    bool dressed = false;
    engine.BuildInScene(scene, [&] {
        if (SceneObject* ground = RootNamed(scene, "Ground")) {
            if (GroundCollider* g = ground->GetComponent<GroundCollider>()) SandHeights(*g, look.seed);
            DressWater(look);
            dressed = true;
        }
        if (SceneObject* game = RootNamed(scene, "GameManager")) {
            if (SceneObject* schoolObj = RootNamed(scene, "School"))
                if (SchoolController* school = schoolObj->GetComponent<SchoolController>())
                    AddBubbles(*school);
            SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
            if (InputManager* in = game->GetComponent<InputManager>()) {
                in->ll.value = 1 << kAquaLayer;
                in->llGround.value = 1 << kGroundLayer;
                CameraRig(*in);
            }
            dressed = true;
        }
        if (RootNamed(scene, "Menu")) { // the menu's buttons take clicks
            SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
            dressed = true;
        }
    });
    return dressed;
}

bool DressScene(Engine& engine, Scene& scene) {
    // A river's green-blue water on golden sand, a clearer river on pale sand, a deep sea blue
    // on white sand; further locations cycle with new rock layouts.
    static const LocationLook looks[] = {
        {7, {0.32f, 0.72f, 0.86f, 1.f}, {0.03f, 0.16f, 0.32f, 1.f}, {0.86f, 0.76f, 0.55f, 1.f}, 10},
        {23, {0.38f, 0.78f, 0.7f, 1.f}, {0.04f, 0.22f, 0.22f, 1.f}, {0.78f, 0.74f, 0.62f, 1.f}, 12},
        {41, {0.2f, 0.55f, 0.92f, 1.f}, {0.01f, 0.08f, 0.3f, 1.f}, {0.95f, 0.92f, 0.84f, 1.f}, 16},
    };
    const std::string& name = scene.name();
    int index = 0;
    if (name.rfind("Location", 0) == 0) index = std::atoi(name.c_str() + 8);
    LocationLook look = looks[static_cast<size_t>(index) % std::size(looks)];
    look.seed += static_cast<uint32_t>(index) * 97u;
    return DressScene(engine, scene, look);
}

} // namespace aq
