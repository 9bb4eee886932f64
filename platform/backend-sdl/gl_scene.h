#pragma once
// The 3D aquarium drawn with OpenGL 3.3 core: the water backdrop, the sand ground of every
// ground collider, the MeshRenderers of the loaded scenes with blob shadows, bubbles from
// particle systems, and the tank glass, under the first WaterLook's tints and fog.
#include "platform/math.h"

#include <memory>
#include <string>

namespace aq {

class Engine;

class GlScene {
public:
    GlScene();
    ~GlScene();
    GlScene(const GlScene&) = delete;
    GlScene& operator=(const GlScene&) = delete;
    // False (with the reason in `error`) when a shader does not build on this driver.
    bool ok(std::string* error) const;

    // Draws the loaded scenes through the main camera into the current viewport, whose
    // aspect is `aspect`. Bubble motion advances once per engine frame.
    void Draw(Engine& engine, float aspect);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace aq
