#pragma once

#include "engine/base/TextBuffer.h"
#include "engine/base/Types.h"
#include "engine/input/EventListener.h"

#include <cstdint>
#include <functional>

namespace engine {
class Label;
class Node;
class Sprite;
} // namespace engine

// The question asked when the last life is lost: "Revive ?", the cans of motor
// oil left, and a yes and a no picture. Built onto the run's layer as
// PlayerCar is; the run decides when it is asked and what an answer does.
class ReviveQuestion {
public:
    enum class Button { None, Yes, No };
    struct Handlers {
        std::function<void()> yes, no;
    };

    // Adds the pieces, hidden, to `layer`: the texts at z-order `z` + 1, the pictures at `z`.
    static ReviveQuestion build(engine::Node* layer, const engine::Size& visible, int z, Handlers handlers);

    // The text for `cans` cans left, placed again in the middle for its new width.
    void setCans(uint32_t cans);
    // All four pieces on or off (the pause overlay can cover the question).
    void show(bool on);

    Button hit(const engine::Vec2& worldPoint) const;
    void press(Button button) const;
    // Every touch in turn until one answers.
    void tap(const engine::TouchList& touches) const;

    engine::Sprite* m_pYes = nullptr;
    engine::Sprite* m_pNo = nullptr;
    engine::Label* m_pReviveLabel = nullptr;
    engine::Label* m_pReviveInfo = nullptr;

private:
    engine::Size m_visibleSize;
    Handlers m_handlers;
    engine::TextBuffer m_info;
};
