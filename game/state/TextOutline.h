#pragma once

#include "engine/render/Label.h"

#include <algorithm>

// Texts that lie on the sky or on the skyline must read at every hour: the
// midnight tint turns the sky almost white, the city is black. A rim of the
// opposite lightness keeps the text's own colour and moves nothing.
namespace textoutline {

inline float rimWidth(const engine::Label& label) { return std::max(1.f, label.getFontSize() / 16); }

// Light text (white) on a sky that may be light.
inline void darkRim(engine::Label* label)
{
    if (label)
        label->enableOutline(engine::Color4B(0, 0, 0, 200), rimWidth(*label));
}

// Dark text (blue) on a skyline that may be black.
inline void lightRim(engine::Label* label)
{
    if (label)
        label->enableOutline(engine::Color4B(255, 255, 255, 230), rimWidth(*label));
}

} // namespace textoutline
