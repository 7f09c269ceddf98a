#include "engine/render/BlendFunc.h"

namespace engine {

SDL_BlendMode BlendFunc::toSDL() const
{
    using F = BlendFactor;
    if (src == F::One && dst == F::Zero)
        return SDL_BLENDMODE_NONE;
    if ((src == F::SrcAlpha || src == F::One) && dst == F::One)
        return SDL_BLENDMODE_ADD;
    if ((src == F::DstColor && dst == F::Zero))
        return SDL_BLENDMODE_MOD;
    // Straight alpha, and everything SDL cannot draw on every renderer.
    return SDL_BLENDMODE_BLEND;
}

} // namespace engine
