#pragma once

#include "engine/render/Label.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

// Texts that the layout formulas place close together or near the top edge:
// on screens far from 16:9 they can touch or leave the screen. These helpers
// move them the least that keeps them readable, and not at all where the
// formulas already fit.
namespace screenfit {

// The world heights of the label's glyphs (its text bounds).
inline float glyphBottom(const engine::Label& l) { return l.convertToWorldSpace({0, l.getTextBounds().getMinY()}).y; }
inline float glyphTop(const engine::Label& l) { return l.convertToWorldSpace({0, l.getTextBounds().getMaxY()}).y; }

// Raises `upper` until its glyphs stand at least `gap` above those of `lower`.
inline void keepAbove(engine::Label* upper, const engine::Label* lower, float gap)
{
    if (!upper || !lower || upper->getString().empty() || lower->getString().empty())
        return;
    const float short_ = glyphTop(*lower) + gap - glyphBottom(*upper);
    if (short_ > 0)
        upper->setPositionY(upper->getPositionY() + short_);
}

// Brings the labels down together, keeping their distances, until the highest
// glyph lies `margin` below the top of a screen `screenHeight` high.
inline void keepBelowTop(std::initializer_list<engine::Label*> labels, float screenHeight, float margin)
{
    float top = -std::numeric_limits<float>::infinity();
    for (const engine::Label* l : labels)
        if (l && !l->getString().empty())
            top = std::max(top, glyphTop(*l));
    const float over = top - (screenHeight - margin);
    if (!(over > 0))
        return;
    for (engine::Label* l : labels)
        if (l)
            l->setPositionY(l->getPositionY() - over);
}

} // namespace screenfit
