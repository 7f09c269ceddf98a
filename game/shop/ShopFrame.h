#pragma once

#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"

#include <string>

// The parts that the shop, the item selector and the daily reward share: the
// darkened city behind them, the bottom bar, the "Exit" text and the popup.
// Each part that cannot be made (a missing picture or font) is left out and
// comes back as nullptr.
namespace shopframe {

// Sky, black city, the dark veil over both and the grey bottom bar. The city
// picture is announced with `cityLogLine` first.
void addBackdrop(engine::Node* layer, const char* cityLogLine);

// An opaque black rectangle over the whole screen, anchored at its centre,
// hidden.
engine::DrawNode* addPopupVeil(engine::Node* layer, int z);

// The popup's text: "0" at a third of the HUD unit, left aligned, hidden.
engine::Label* addPopupLabel(engine::Node* layer);

// "Exit" at the bottom left, above the bar.
engine::Label* addExitLabel(engine::Node* layer);

// The popup's yes (right of centre) or no (left of centre) picture, hidden.
engine::Sprite* addYesButton(engine::Node* layer);
engine::Sprite* addNoButton(engine::Node* layer);

// A sprite from the frame cache; nullptr and a log line when the frame is
// missing.
engine::RefPtr<engine::Sprite> picture(const std::string& frameName);

// Whether a point in scene coordinates lies on a node (false for none).
bool hits(const engine::Node* node, const engine::Vec2& point);

} // namespace shopframe
