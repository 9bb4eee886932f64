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
#include "platform/time.h"
#include "platform/ui.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

namespace aq {

namespace {

// Full width, height and depth of the tank. The sand, the water and the crowd's box are all sized
// from it, so they stay aligned when it changes.
constexpr Vector3 kTank{24.f, 11.f, 16.f};

// Keeps an aquarium object's mesh in step with the game: bigger with each level, and lit
// up while it is the selection.
class AquaLook : public Component {
    AQ_COMPONENT(AquaLook)
public:
    Vector3 baseSize{1.f};

protected:
    // Runs after the frame's updates, so it shows the level and selection they left. Levels 0 and
    // 1 keep the base size, level 4 gives 1 + 0.18 * 3 = 1.54 times, and from level 10 (2.62) the
    // cap of 2.5 holds. The size is computed from baseSize each time, never from the current size,
    // or the growth would pile up frame after frame.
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

// Holds the general camera's look-at point a little above the middle of the screen while
// something is selected, so a plant brought into view stands clear of the selection panel
// over the lower screen; in the middle again once the selection closes.
class ViewAim : public Component {
    AQ_COMPONENT(ViewAim)
public:
    float idle = 0.5f, selected = 0.66f;

protected:
    void LateUpdate() override {
        VirtualCamera* v = GetComponent<VirtualCamera>();
        InputManager* in = InputManager::_single.get();
        if (!v || !in) return;
        if (!v->LookAt) {
            // Without a target the orbit (or nothing) aims the camera: follow where the pivot
            // stands on the screen, so that a target given back takes the view on from there.
            const Transform* pivot = in->camTarget.get();
            const Camera* c = Camera::main();
            if (!pivot || !c) return;
            const Vector3 local =
                InverseRotation(transform().rotation()) * (pivot->position() - transform().position());
            if (local.z <= kNormalizeEpsilon) return;
            const float tanHalf = std::tan(c->fieldOfView * 0.5f * kDeg2Rad);
            v->aimHeight = std::clamp(0.5f + 0.5f * local.y / local.z / tanHalf, 0.f, 1.f);
            return;
        }
        const float want = in->selectNow ? selected : idle;
        v->aimHeight += (want - v->aimHeight) * std::min(1.f, Time::deltaTime() * 3.f);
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
            // Dividing by resolution - 1 puts the first and last samples exactly on the edges.
            // Note that size.y holds the depth along z.
            float x = (static_cast<float>(i) / static_cast<float>(g.resolution - 1) - 0.5f) * g.size.x;
            float z = (static_cast<float>(j) / static_cast<float>(g.resolution - 1) - 0.5f) * g.size.y;
            float h = 0.35f * std::sin(x * 0.45f + a) * std::cos(z * 0.38f + b) +
                      0.2f * std::sin(x * 0.9f + z * 0.6f) +
                      0.5f * (z / g.size.y + 0.5f); // rises toward the back
            // Rows run along x, one after another in z. Troughs are cut at zero before the 0.05 is
            // added, so the sand lies between 0.05 and 1.1, the sum of the three amplitudes and
            // the base.
            g.heights[static_cast<size_t>(j * g.resolution + i)] = std::max(h, 0.f) + 0.05f;
        }
}

SceneObject* Deco(const std::string& name, MeshShape shape, Vector3 at, Vector3 size, Color color,
                  Color accent, int variant) {
    SceneObject* o = SceneObject::Create(name);
    o->transform().setPosition(at);
    // The turn comes from the variant alone, so neighbours differ but stay the same from run to
    // run: variant 3 turns 141 degrees, variant 8 turns 376 - 360 = 16.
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

// The tank's mesh for each drawn form: the shape and proportions that read as the item's picture.
struct FormMesh {
    ArtForm form;
    MeshShape shape;
    Vector3 size;
    int variant;
};
constexpr FormMesh kFormMeshes[] = {
    {ArtForm::Guppy, MeshShape::Swimmer, {1.f, 1.1f, 1.3f}, 0},
    {ArtForm::Tetra, MeshShape::Swimmer, {0.75f, 0.8f, 1.6f}, 0},
    {ArtForm::Angelfish, MeshShape::Swimmer, {0.55f, 2.1f, 1.3f}, 0},
    {ArtForm::Discus, MeshShape::Swimmer, {0.7f, 1.9f, 1.8f}, 0},
    {ArtForm::Cichlid, MeshShape::Swimmer, {1.1f, 1.2f, 1.9f}, 0},
    {ArtForm::Arowana, MeshShape::Swimmer, {0.9f, 0.9f, 3.2f}, 0},
    {ArtForm::Clownfish, MeshShape::Swimmer, {1.f, 1.1f, 1.5f}, 0},
    {ArtForm::Tang, MeshShape::Swimmer, {0.75f, 1.6f, 1.7f}, 0},
    {ArtForm::Lionfish, MeshShape::Swimmer, {1.5f, 1.6f, 1.8f}, 0},
    {ArtForm::Seahorse, MeshShape::Swimmer, {0.6f, 2.3f, 0.8f}, 0},
    {ArtForm::Ray, MeshShape::Swimmer, {3.2f, 0.45f, 2.2f}, 0},
    {ArtForm::Hornwort, MeshShape::Blades, {1.6f, 3.4f, 1.6f}, 3},
    {ArtForm::Fern, MeshShape::Blades, {2.3f, 2.4f, 2.3f}, 1},
    {ArtForm::Lily, MeshShape::Blades, {2.f, 1.3f, 2.f}, 0},
    {ArtForm::Kelp, MeshShape::Blades, {1.4f, 5.2f, 1.4f}, 2},
    {ArtForm::Anemone, MeshShape::Blades, {1.9f, 1.2f, 1.9f}, 3},
    {ArtForm::SeaFan, MeshShape::Blades, {2.6f, 3.f, 0.6f}, 1},
    {ArtForm::Driftwood, MeshShape::Rock, {2.8f, 0.7f, 0.9f}, 1},
    {ArtForm::BrainCoral, MeshShape::Shell, {1.7f, 1.1f, 1.7f}, 0},
};

void DressTemplate(AquaObject& a) {
    SceneObject& o = a.gameObject();
    const std::string kind = a.sprite ? a.sprite->name : a.title();
    const Color c = NameColor(kind);
    MeshRenderer* r = o.AddComponent<MeshRenderer>();
    r->color = c;
    Vector3 size{1.f};
    const SpriteArt* art = FindSpriteArt(kind);
    const FormMesh* form = nullptr;
    for (const FormMesh& f : kFormMeshes)
        if (art && f.form == art->form) form = &f;
    if (art && form) { // painted like the item's picture
        r->shape = form->shape;
        r->color = art->body;
        r->accent = art->accent;
        r->variant = form->variant;
        size = form->size;
        if (form->shape == MeshShape::Rock || form->shape == MeshShape::Shell)
            r->offset = Vector3(0.f, 0.3f, 0.f);
    } else if (a.isFish()) {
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

// The template of the background fish. It carries no AquaObject and stays off the Aqua layer, so
// DressTemplates passes it by and taps do not select it. The seed picks the tint, mixed half and
// half with a pale grey to keep the crowd quieter than the bought fish.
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

// The general camera's orbit: distance and pitch are held where the sand runs to the bottom of
// a portrait frame (no dark stand under the tank) in every direction the orbit turns; further
// out, or flatter, the lower frame would look past the front edge of the floor.
constexpr float kOrbitDistance = 12.5f, kOrbitMinDistance = 7.f, kOrbitMaxDistance = 13.5f;
constexpr float kOrbitPitch = 30.f;
constexpr int kOrbitMinPitch = 22, kOrbitMaxPitch = 40;

// The real camera draws and casts the taps; its brain puts it where the live virtual camera
// stands. The general camera is live whenever no fish is followed, and the orbit turns it
// round the pivot, so the view leaves for a fish and comes back to the orbit by the brain's
// blends. The orbit is on the general camera, not on the real one: the brain has the last
// word over the real camera while any virtual camera is live.
void CameraRig(InputManager& in) {
    const Vector3 centre(0.f, 2.5f, 0.f);
    const Vector3 from =
        centre - Euler(kOrbitPitch, 0.f, 0.f) * vec3::forward * kOrbitDistance; // from the front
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
    general->AddComponent<ViewAim>();
    SmoothCameraOrbit* orbit = general->AddComponent<SmoothCameraOrbit>();
    orbit->target = &pivot->transform();
    orbit->distance = kOrbitDistance;
    orbit->minDistance = kOrbitMinDistance;
    orbit->maxDistance = kOrbitMaxDistance;
    orbit->yMinLimit = kOrbitMinPitch;
    orbit->yMaxLimit = kOrbitMaxPitch;
    orbit->autoRotate = 6.f;
    in.observer = camera;
    in.cameraOrbit = orbit;
    in.generalVcam = generalVcam;
    in.camTarget = generalVcam->LookAt; // the input's first frame may have gone by before the rig
    for (int i = 0; i < 2; ++i) {
        SceneObject* v = SceneObject::Create(i == 0 ? "CM LookCam" : "CM LookCam2");
        VirtualCamera* vc = v->AddComponent<VirtualCamera>();
        // A fish's follow distance counts in its own drawn size, on the side the view came
        // from: the catalogue gives each kind a few body lengths, so a fish, a merged one drawn
        // bigger too, is seen whole, and the view moves in on it rather than round the tank.
        vc->offsetInTargetSize = true;
        vc->offsetSpace = VirtualCamera::OffsetSpace::View;
        vc->aimHeight = 0.66f; // above the selection panel
        vc->setEnabled(false);
        (i == 0 ? in.lookVcam : in.lookVcam2) = vc;
    }
}

// The particles live on a child object, while the SchoolBubbles component that drives them sits on
// the school itself; the two links below join the three together.
void AddBubbles(SchoolController& school) {
    SceneObject* b = SceneObject::Create("Bubbles", &school.transform());
    b->AddComponent<ParticleSystem>();
    SchoolBubbles* bubbles = school.gameObject().AddComponent<SchoolBubbles>();
    bubbles->_bubbleParticles = b->GetComponent<ParticleSystem>();
    school._bubbles = bubbles;
}

// A reef along the sides and the back: brain corals, branching and fan corals in warm colours.
void Corals(RandomSource& rng) {
    // Warm and bright: the water's blue takes some of every colour on the way to the camera.
    static const Color warm[] = {{1.f, 0.5f, 0.2f, 1},
                                 {1.f, 0.78f, 0.2f, 1},
                                 {1.f, 0.35f, 0.45f, 1},
                                 {1.f, 0.62f, 0.35f, 1},
                                 {0.95f, 0.45f, 0.9f, 1}};
    for (int i = 0; i < 16; ++i) {
        // Two banks along the sides reaching to the front, a row along the back.
        const float side = i % 2 == 0 ? -1.f : 1.f;
        const float x = i < 10 ? side * rng.Range(4.f, 8.5f) : rng.Range(-7.f, 7.f);
        const float z = i < 10 ? rng.Range(-6.f, 2.f) : rng.Range(2.5f, 5.f);
        const Color c = warm[static_cast<size_t>(i) % std::size(warm)];
        const Color tip = Lighter(c, 0.5f);
        if (i % 3 == 0)
            Deco("Coral", MeshShape::Shell, {x, 0.25f, z}, Vector3(rng.Range(1.4f, 2.2f)), c, Darker(c, 0.7f),
                 i);
        else
            Deco("Coral", MeshShape::Blades, {x, 0.3f, z},
                 {rng.Range(1.6f, 2.6f), rng.Range(1.6f, 2.8f), rng.Range(1.6f, 2.6f)}, c, tip, i);
    }
    for (int i = 0; i < 3; ++i) // a few flat shells on the sand
        Deco("Shell", MeshShape::Shell, {rng.Range(-6.f, 6.f), 0.15f, rng.Range(-6.f, 0.f)},
             {0.9f, 0.22f, 0.9f}, {1.f, 0.5f, 0.25f, 1}, {1.f, 0.75f, 0.5f, 1}, i + 1);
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
    w->sandDark = Darker(look.sand, look.sea ? 0.82f : 0.72f);
    if (look.sea) { // clear, sunlit water: less haze, stronger caustics
        w->causticStrength = 0.95f;
        w->fogDensity = 0.022f;
        w->clarity = 0.7f;
    }

    // Rocks along the back and the sides, a few in front; each location's seed moves them.
    RandomSource rng(look.seed);
    for (int i = 0; i < 9; ++i) {
        float side = i % 3 == 0 ? -1.f : 1.f;
        float x = (i < 6) ? (-10.f + static_cast<float>(i) * 4.f + rng.Range(-1.f, 1.f))
                          : side * rng.Range(7.f, 10.5f);
        float z = (i < 6) ? rng.Range(4.5f, 7.f) : rng.Range(-5.f, 3.f);
        float s = rng.Range(1.2f, 2.8f);
        Color stone = LerpColor({0.45f, 0.42f, 0.4f, 1}, {0.62f, 0.55f, 0.46f, 1}, rng.Range(0.f, 1.f));
        if (look.sea) stone = Lighter(stone, 0.45f); // bleached reef rock
        Deco("Rock", MeshShape::Rock, {x, 0.f, z}, {s * 1.3f, s, s}, stone, stone, i);
    }
    for (int i = 0; i < 7; ++i) {
        float x = -10.5f + static_cast<float>(i) * 3.5f + rng.Range(-0.8f, 0.8f);
        // The sea grows olive kelp at the back; rivers green weed.
        Color leaf = look.sea
                         ? LerpColor({0.42f, 0.4f, 0.12f, 1}, {0.55f, 0.55f, 0.2f, 1}, rng.Range(0.f, 1.f))
                         : LerpColor({0.12f, 0.5f, 0.22f, 1}, {0.35f, 0.7f, 0.25f, 1}, rng.Range(0.f, 1.f));
        Deco("Weed", MeshShape::Blades, {x, 0.4f, rng.Range(5.5f, 7.5f)},
             {1.6f, rng.Range(3.f, 5.f) * (look.sea ? 1.3f : 1.f), 1.6f}, leaf,
             look.sea ? Color{0.75f, 0.72f, 0.3f, 1} : Color{0.6f, 0.85f, 0.4f, 1}, i);
    }
    if (look.sea) Corals(rng);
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
// Looks at root objects only, not their children, and returns the first match or null.
SceneObject* RootNamed(const Scene& scene, std::string_view name) {
    for (SceneObject* o : scene.GetRootGameObjects())
        if (o->name == name) return o;
    return nullptr;
}
} // namespace

// A template that already has a MeshRenderer is skipped, which makes the call repeatable and also
// leaves alone a template that was given its own mesh.
void DressTemplates(Engine& engine) {
    LayerMask::SetLayerName(kAquaLayer, kAquaLayerName);
    for (SceneObject* o : engine.templateStore().GetRootGameObjects())
        if (AquaObject* a = o->GetComponent<AquaObject>(); a && !o->GetComponent<MeshRenderer>())
            DressTemplate(*a);
}

bool DressScene(Engine& engine, Scene& scene, const LocationLook& look) {
    // Each branch below that dresses something leaves at least one of these three names behind, so
    // finding one means the work is done. A new branch must leave such a mark too.
    if (RootNamed(scene, "Water") || RootNamed(scene, "Main Camera") || RootNamed(scene, "EventSystem"))
        return false; // dressed already
    bool dressed = false;
    // The helpers create their objects without naming a scene; running them inside BuildInScene is
    // what places those objects in this one.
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
                // The masks hold one bit per layer: layer 9 gives 512. It must be the layer
                // DressTemplate assigns, or taps would miss the fish and plants.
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
    // on white sand with a reef; further locations cycle with new rock layouts.
    static const LocationLook looks[] = {
        {7, {0.32f, 0.72f, 0.86f, 1.f}, {0.03f, 0.16f, 0.32f, 1.f}, {0.86f, 0.76f, 0.55f, 1.f}, 10},
        {23, {0.38f, 0.78f, 0.7f, 1.f}, {0.04f, 0.22f, 0.22f, 1.f}, {0.78f, 0.74f, 0.62f, 1.f}, 12},
        {41, {0.24f, 0.7f, 1.f, 1.f}, {0.03f, 0.2f, 0.48f, 1.f}, {0.98f, 0.95f, 0.88f, 1.f}, 16, true},
    };
    const std::string& name = scene.name();
    int index = 0;
    if (name.rfind("Location", 0) == 0) index = std::atoi(name.c_str() + 8);
    LocationLook look = looks[static_cast<size_t>(index) % std::size(looks)];
    // A location's kind picks its look where the game knows it: every sea has the reef.
    if (GameManager* gm = GameManager::_single.get();
        gm && index >= 0 && static_cast<size_t>(index) < gm->tipeLocations.size()) {
        const bool sea = gm->tipeLocations[static_cast<size_t>(index)] == TipeLocations::Sea;
        if (sea != looks[static_cast<size_t>(index) % std::size(looks)].sea) look = looks[sea ? 2 : 0];
    }
    look.seed += static_cast<uint32_t>(index) * 97u;
    return DressScene(engine, scene, look);
}

} // namespace aq
