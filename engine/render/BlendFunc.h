#pragma once

#include <SDL.h>

namespace engine {

// Source and destination factors of a blend, named like the GL ones the
// sprite tools use. Only the combinations SDL renders everywhere (software
// renderer included) are drawn as asked; others fall back to alpha blending.
enum class BlendFactor { Zero, One, SrcAlpha, OneMinusSrcAlpha, DstColor };

struct BlendFunc {
    BlendFactor src = BlendFactor::SrcAlpha;
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;

    constexpr bool operator==(const BlendFunc&) const = default;

    // Straight alpha: what sprites, labels and draw nodes use.
    static const BlendFunc ALPHA;
    // Adds light (fire, glows).
    static const BlendFunc ADDITIVE;
    // (destination colour, zero): each target pixel is multiplied by the source.
    static const BlendFunc MULTIPLY;
    // Copies the source, alpha included.
    static const BlendFunc DISABLE;

    SDL_BlendMode toSDL() const;
};

inline constexpr BlendFunc BlendFunc::ALPHA{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ADDITIVE{BlendFactor::SrcAlpha, BlendFactor::One};
inline constexpr BlendFunc BlendFunc::MULTIPLY{BlendFactor::DstColor, BlendFactor::Zero};
inline constexpr BlendFunc BlendFunc::DISABLE{BlendFactor::One, BlendFactor::Zero};

} // namespace engine
