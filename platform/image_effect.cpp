/*
 * Chains a camera's enabled image effects from a source to a destination texture, with the drawing
 * left to one process-wide blitter that may be empty.
 */
#include "platform/image_effect.h"

#include "platform/camera.h"

#include <utility>

namespace aq {

namespace {
Graphics::Blitter& blitter() {
    static Graphics::Blitter b;
    return b;
}
} // namespace

void Graphics::Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) {
    if (const Blitter& b = blitter()) b(source, destination, material);
}

Graphics::Blitter Graphics::SetBlitter(Blitter b) {
    return std::exchange(blitter(), std::move(b));
}

void RunImageEffects(const Camera& camera, const RenderTexture& source, RenderTexture& destination,
                     const std::function<RenderTexture()>& intermediate) {
    std::vector<ImageEffect*> effects;
    for (ImageEffect* e : camera.gameObject().GetComponents<ImageEffect>())
        if (e->isActiveAndEnabled()) effects.push_back(e);
    if (effects.empty()) {
        Graphics::Blit(source, destination, nullptr);
        return;
    }
    // With three effects the image goes source, intermediate, intermediate, destination, so
    // intermediate() is called twice. Disabled effects were filtered out above, so the last entry
    // really runs.
    RenderTexture from = source;
    for (size_t i = 0; i < effects.size(); ++i) {
        const bool last = i + 1 == effects.size();
        RenderTexture to = last ? destination : intermediate();
        effects[i]->OnRenderImage(from, to);
        // The effect worked on a copy of the handle, so changes to it are passed back here.
        if (last) destination = to;
        from = to;
    }
}

} // namespace aq
