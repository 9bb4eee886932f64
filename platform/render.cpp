/*
 * Turns quality settings and water look into per-frame drawing numbers, spawns short-lived effect
 * objects, and gives names their colours. The effects carry their own age, advance it in Update by
 * the frame's game time and destroy their object once life is reached. Their scatter comes from a
 * counter private to this code, which keeps the shared random sequence untouched. Colour lookups
 * go through one constant art table, with a name hash as the fallback for anything that is not a
 * fish in it.
 */
#include "platform/render.h"

#include "platform/time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace aq {

namespace {

// Jitter for effects from a counter, not the engine's shared random source, so showing an
// effect never shifts the numbers the game's own behaviour draws.
float Jitter(uint32_t i) {
    // Unsigned arithmetic wraps, so the mixing gives the same result everywhere; the multiplies
    // and shifts spread neighbouring counter values apart. The low 16 bits over 65535 give a
    // result from 0 to 1, both ends included.
    i *= 2654435761u;
    i ^= i >> 15;
    i *= 2246822519u;
    i ^= i >> 13;
    return static_cast<float>(i & 0xffffu) / 65535.f;
}
uint32_t g_effectCounter = 0;

// Declared early because NameColor calls it before its definition further down.
Color HashColor(std::string_view name);

} // namespace

ScenePass PlanScenePass(const RenderQuality& q, const WaterLook& look, int viewWidth, int viewHeight) {
    ScenePass p;
    const float scale = std::clamp(q.resolutionScale, 0.1f, 1.f);
    // Rounded to the nearest pixel: a 1280 by 720 view at scale 0.55 is drawn at 704 by 396. The
    // floor of 1 keeps a zero-sized view from giving an empty target.
    p.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(viewWidth) * scale)));
    p.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(viewHeight) * scale)));
    p.fogDensity = q.fog ? look.fogDensity : 0.f;
    p.causticLayers = std::clamp(q.causticLayers, 0, 2);
    p.causticStrength = p.causticLayers > 0 ? look.causticStrength : 0.f;
    p.shadows = q.shadows;
    p.lightShafts = q.lightShafts;
    p.motionScale = q.sway ? 1.f : 0.f;
    p.bubbleCap = std::max(q.bubbleCount, 0);
    return p;
}

// With a life of 3, age 1.5 clamps to 1 and age 2.5 gives 0.5.
float FoodDrop::alpha() const {
    return std::clamp(life - age, 0.f, 1.f);
}

void FoodDrop::Update() {
    const float dt = Time::deltaTime();
    age += dt;
    for (Pellet& p : pellets) {
        p.position.y -= p.sink * dt;
        // The phase sets each pellet's place in the sine, so they don't all drift the same way at
        // once.
        p.position.x += std::sin(age * 2.f + p.phase) * 0.15f * dt;
    }
    if (age >= life) Destroy(&gameObject());
}

void SparkleBurst::Update() {
    age += Time::deltaTime();
    if (age >= life) Destroy(&gameObject());
}

SceneObject* DropFood(const Vector3& fishAt, const Vector3& heading) {
    SceneObject* o = SceneObject::Create("FoodDrop");
    o->transform().setPosition(fishAt);
    FoodDrop* d = o->AddComponent<FoodDrop>();
    // Just ahead of the fish and a little above, so it swims into the pellets as they sink.
    Vector3 ahead = heading;
    // Only the horizontal heading counts, so a fish pointing up or down still gets its food the
    // same distance ahead.
    ahead.y = 0.f;
    const float len = std::sqrt(ahead.x * ahead.x + ahead.z * ahead.z);
    // A vertical or zero heading has no horizontal direction to normalize; +Z stands in and the
    // division by near zero is avoided.
    ahead = len > 1e-4f ? ahead * (1.f / len) : Vector3(0.f, 0.f, 1.f);
    const Vector3 centre = fishAt + ahead * 1.2f + Vector3(0.f, 1.1f, 0.f);
    for (int i = 0; i < 7; ++i) {
        // Each pellet owns a block of four jitter indices, 4 to 7 for counter 1 and 8 to 11 for
        // counter 2, so blocks don't overlap.
        const uint32_t k = ++g_effectCounter * 4u;
        Vector3 at = centre + Vector3((Jitter(k) - 0.5f) * 0.9f, (Jitter(k + 1) - 0.5f) * 0.5f,
                                      (Jitter(k + 2) - 0.5f) * 0.9f);
        // Sink speed runs from 0.45 to 0.8 units per second. The phase reuses the height's jitter,
        // scaled to about one full turn.
        d->pellets.push_back({at, 0.45f + 0.35f * Jitter(k + 3), Jitter(k + 1) * 6.28f});
    }
    return o;
}

SceneObject* Sparkle(const Vector3& at, Color color, float radius) {
    SceneObject* o = SceneObject::Create("SparkleBurst");
    o->transform().setPosition(at);
    SparkleBurst* b = o->AddComponent<SparkleBurst>();
    b->color = color;
    b->radius = radius;
    return o;
}

bool FishPalette(std::string_view kind, KindColors& out) {
    // The fish's drawn art holds its colours: one bright body colour per kind, hues kept apart
    // so no two kinds read alike against the blue water, fins in a contrasting or paler tone.
    const SpriteArt* art = FindSpriteArt(kind);
    // On failure `out` is left untouched; plants and decor fail here too, although the table has
    // art for them.
    if (!art || !art->fish()) return false;
    out = {art->body, art->accent};
    return true;
}

Color NameColor(std::string_view name) {
    if (KindColors k; FishPalette(name, k)) return k.body;
    return HashColor(name);
}

namespace {

Color HashColor(std::string_view name) {
    // FNV-1a: small and stable across platforms, unlike std::hash.
    uint32_t h = 2166136261u;
    // Without the unsigned cast, bytes above 127 would sign-extend where char is signed and change
    // the hash.
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Hue from the hash; saturation and value kept in a bright band so every kind reads well
    // against blue water.
    const float hue = static_cast<float>(h % 360u) / 60.f;
    const float s = 0.55f + static_cast<float>((h >> 9) % 30u) / 100.f;
    const float v = 0.85f + static_cast<float>((h >> 17) % 15u) / 100.f;
    const float c = v * s;
    // HSV to RGB, hue counted in sixths of a turn: hue 1.5 gives x = c / 2 and lands in case 1, so
    // green is full and red half.
    const float x = c * (1.f - std::fabs(std::fmod(hue, 2.f) - 1.f));
    float r = 0.f, g = 0.f, b = 0.f;
    switch (static_cast<int>(hue)) {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    // Hue stays below 6, so this is sector 5.
    default:
        r = c, b = x;
        break;
    }
    const float m = v - c;
    return {r + m, g + m, b + m, 1.f};
}

constexpr SpriteArt kArt[] = {
    {"fish/guppy", ArtForm::Guppy, {1.f, 0.4f, 0.6f, 1.f}, {0.3f, 0.75f, 1.f, 1.f}},
    {"fish/neon_tetra", ArtForm::Tetra, {0.1f, 0.85f, 1.f, 1.f}, {1.f, 0.15f, 0.25f, 1.f}},
    {"fish/angelfish", ArtForm::Angelfish, {0.95f, 0.92f, 0.75f, 1.f}, {0.2f, 0.18f, 0.16f, 1.f}},
    {"fish/discus", ArtForm::Discus, {0.2f, 0.9f, 0.6f, 1.f}, {1.f, 0.3f, 0.2f, 1.f}},
    {"fish/cichlid", ArtForm::Cichlid, {0.35f, 0.45f, 1.f, 1.f}, {1.f, 0.9f, 0.2f, 1.f}},
    {"fish/arowana", ArtForm::Arowana, {0.75f, 0.88f, 0.55f, 1.f}, {1.f, 0.35f, 0.15f, 1.f}},
    {"fish/clownfish", ArtForm::Clownfish, {1.f, 0.55f, 0.05f, 1.f}, {1.f, 1.f, 1.f, 1.f}},
    {"fish/blue_tang", ArtForm::Tang, {0.1f, 0.3f, 0.95f, 1.f}, {1.f, 0.85f, 0.1f, 1.f}},
    {"fish/lionfish", ArtForm::Lionfish, {0.95f, 0.15f, 0.2f, 1.f}, {1.f, 0.95f, 0.85f, 1.f}},
    {"fish/seahorse", ArtForm::Seahorse, {1.f, 0.9f, 0.15f, 1.f}, {1.f, 0.6f, 0.2f, 1.f}},
    {"fish/manta_ray", ArtForm::Ray, {0.75f, 0.3f, 0.95f, 1.f}, {0.95f, 0.95f, 1.f, 1.f}},
    {"plant/hornwort", ArtForm::Hornwort, {0.3f, 0.68f, 0.22f, 1}, {0.6f, 0.9f, 0.35f, 1}},
    {"plant/java_fern", ArtForm::Fern, {0.15f, 0.55f, 0.3f, 1}, {0.45f, 0.8f, 0.45f, 1}},
    {"plant/water_lily", ArtForm::Lily, {0.3f, 0.72f, 0.3f, 1}, {1.f, 0.6f, 0.8f, 1}},
    {"plant/kelp", ArtForm::Kelp, {0.5f, 0.48f, 0.15f, 1}, {0.7f, 0.68f, 0.25f, 1}},
    {"plant/anemone", ArtForm::Anemone, {0.95f, 0.4f, 0.6f, 1}, {1.f, 0.85f, 0.55f, 1}},
    {"plant/sea_fan", ArtForm::SeaFan, {0.62f, 0.3f, 0.8f, 1}, {0.85f, 0.6f, 1.f, 1}},
    {"decor/driftwood", ArtForm::Driftwood, {0.55f, 0.38f, 0.22f, 1}, {0.35f, 0.23f, 0.13f, 1}},
    {"decor/brain_coral", ArtForm::BrainCoral, {0.95f, 0.62f, 0.5f, 1}, {0.75f, 0.38f, 0.32f, 1}},
};

} // namespace

// Returned pointers refer to the constant table and stay valid for the whole run; names must match
// exactly, case included.
const SpriteArt* FindSpriteArt(std::string_view sprite) {
    for (const SpriteArt& a : kArt)
        if (a.sprite == sprite) return &a;
    return nullptr;
}

} // namespace aq
