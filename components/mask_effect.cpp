/*
 * Does its work in one blit, passing `mat` by address.
 */
#include "components/mask_effect.h"

namespace aq {

void MaskEffect::OnRenderImage(const RenderTexture& source, RenderTexture& destination) {
    Graphics::Blit(source, destination, &mat);
}

} // namespace aq
