#pragma once
// Image effects on cameras: after a camera has rendered, each enabled ImageEffect on the
// camera's object, in component order, passes the image on (OnRenderImage). The effects are
// data a renderer applies: Graphics::Blit hands (source, destination, material) to the
// installed blitter, which the desktop build sets; headless nothing renders, nothing is
// installed, and a blit does nothing.
#include "platform/scene.h"
#include "platform/sprite.h"
#include "platform/ui.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace aq {

class Camera;

// A shader by name with its parameters. The renderer knows the shaders it offers.
struct Material {
    std::string shader;
    Sprite mainTexture; // e.g. the mask of a mask effect
    std::map<std::string, float> floats;
    std::map<std::string, Color> colors;
};

// An image target of the renderer; the renderer gives out the ids.
struct RenderTexture {
    int id = 0;
    int width = 0, height = 0;
};

class Graphics {
public:
    using Blitter = std::function<void(const RenderTexture& source, RenderTexture& destination,
                                       const Material* material)>;
    // Copies `source` into `destination` through `material` (null: a plain copy).
    static void Blit(const RenderTexture& source, RenderTexture& destination,
                     const Material* material = nullptr);
    // Returns the previous one; empty uninstalls.
    static Blitter SetBlitter(Blitter blitter);
};

class ImageEffect : public Component {
public:
    virtual void OnRenderImage(const RenderTexture& source, RenderTexture& destination) = 0;
};

// Runs the image effects of `camera` from the rendered `source` to `destination`: with none,
// a plain copy; with several, each writes to an intermediate the next one reads, the last to
// `destination`. `intermediate` gives the renderer's temporary targets.
void RunImageEffects(const Camera& camera, const RenderTexture& source, RenderTexture& destination,
                     const std::function<RenderTexture()>& intermediate);

} // namespace aq
