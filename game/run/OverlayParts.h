#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Label.h"

#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine

// The pieces the run's overlays are made of. Each piece is added hidden to the
// run's layer itself, not to a node of its overlay, so its z-order among the
// run's other nodes is what it always was.
namespace overlay {

// A picture from the sprite sheets, or nullptr with a log line naming it.
engine::RefPtr<engine::Sprite> framePicture(const std::string& name);
// A hidden TrueType label with anchor (0, 0) on `layer`; nullptr without its font.
engine::Label* addHiddenLabel(engine::Node* layer, const std::string& text, const std::string& font, float size,
                              engine::TextHAlignment align, int z);
// A hidden picture of the sheets on `layer`; nullptr when it is missing.
engine::Sprite* addHiddenPicture(engine::Node* layer, const std::string& name, int z);
// Whether a point of the screen lies in a piece's box (a missing piece is never hit).
bool hits(const engine::Node* piece, const engine::Vec2& worldPoint);
// Shows or hides a piece that may be missing.
void setShown(engine::Node* piece, bool on);

} // namespace overlay
