#include "platform/render.h"

#include <cmath>
#include <cstdint>

namespace aq {

Color NameColor(std::string_view name) {
    // FNV-1a: small and stable across platforms, unlike std::hash.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Hue from the hash; saturation and value kept in a bright band so every kind reads well
    // against blue water.
    const float hue = static_cast<float>(h % 360u) / 60.f;
    const float s = 0.55f + static_cast<float>((h >> 9) % 30u) / 100.f;
    const float v = 0.85f + static_cast<float>((h >> 17) % 15u) / 100.f;
    const float c = v * s;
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
    default:
        r = c, b = x;
        break;
    }
    const float m = v - c;
    return {r + m, g + m, b + m, 1.f};
}

namespace {

constexpr SpriteArt kArt[] = {
    {"fish/guppy", ArtForm::Guppy, {1.f, 0.62f, 0.25f, 1}, {0.25f, 0.55f, 1.f, 1}},
    {"fish/neon_tetra", ArtForm::Tetra, {0.78f, 0.84f, 0.9f, 1}, {0.1f, 0.75f, 1.f, 1}},
    {"fish/angelfish", ArtForm::Angelfish, {0.92f, 0.92f, 0.86f, 1}, {0.15f, 0.15f, 0.2f, 1}},
    {"fish/discus", ArtForm::Discus, {0.88f, 0.35f, 0.2f, 1}, {0.2f, 0.85f, 0.85f, 1}},
    {"fish/cichlid", ArtForm::Cichlid, {0.98f, 0.78f, 0.2f, 1}, {0.2f, 0.35f, 0.9f, 1}},
    {"fish/arowana", ArtForm::Arowana, {0.82f, 0.85f, 0.8f, 1}, {0.95f, 0.55f, 0.25f, 1}},
    {"fish/clownfish", ArtForm::Clownfish, {1.f, 0.5f, 0.08f, 1}, {1.f, 1.f, 1.f, 1}},
    {"fish/blue_tang", ArtForm::Tang, {0.15f, 0.4f, 0.95f, 1}, {1.f, 0.85f, 0.1f, 1}},
    {"fish/lionfish", ArtForm::Lionfish, {0.85f, 0.25f, 0.2f, 1}, {1.f, 0.93f, 0.85f, 1}},
    {"fish/seahorse", ArtForm::Seahorse, {1.f, 0.8f, 0.2f, 1}, {0.95f, 0.5f, 0.15f, 1}},
    {"fish/manta_ray", ArtForm::Ray, {0.2f, 0.27f, 0.4f, 1}, {0.92f, 0.95f, 1.f, 1}},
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

const SpriteArt* FindSpriteArt(std::string_view sprite) {
    for (const SpriteArt& a : kArt)
        if (a.sprite == sprite) return &a;
    return nullptr;
}

} // namespace aq
