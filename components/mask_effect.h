#pragma once
// A camera image effect: each rendered frame of the camera it sits on is copied to the output
// through the material `mat` (the renderer runs it; headless it never runs).
#include "platform/image_effect.h"

namespace aq {

class MaskEffect : public ImageEffect {
    AQ_COMPONENT(MaskEffect)
public:
    Material mat;
    void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override;
};

} // namespace aq
