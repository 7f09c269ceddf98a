#pragma once

#include "engine/base/Types.h"

#include <array>
#include <functional>

namespace engine {
class Label;
class Node;
class Sprite;
} // namespace engine

// The end-of-run shop of the result panel: items 0 to 2 of the shop as a
// buyable and a greyed picture each, and "Exit" (the pause overlay's label).
// The panel's texts are the HUD's; the cart button is the run's. Built onto
// the run's layer as PlayerCar is.
class ResultPanel {
public:
    // A tap on item i's buyable picture buys it; "Exit" ends the run.
    struct Handlers {
        std::function<void(int item)> buy;
        std::function<void()> exit;
    };
    static constexpr int kItems = 3;

    // Adds the pictures, hidden, to `layer` at z-order `z`; `exit` is the label it shares.
    static ResultPanel build(engine::Node* layer, const engine::Size& visible, int z, engine::Label* exit,
                             Handlers handlers);

    // Each item shows its buyable picture while the coins exceed its price
    // and it is not sold out, its greyed picture otherwise.
    void updateIcons();
    void showExit();

    // What a tap does: an item (0 to 2) bought, "Exit" (kExit), or nothing (kNone).
    static constexpr int kNone = -1, kExit = kItems;
    int hit(const engine::Vec2& worldPoint) const;
    void press(int button) const;
    void tap(const engine::Vec2& worldPoint) const { press(hit(worldPoint)); }

    std::array<engine::Sprite*, kItems> m_pShopIcons{};
    std::array<engine::Sprite*, kItems> m_pShopIconsOff{};

private:
    engine::Label* m_pExitLabel = nullptr;
    Handlers m_handlers;
};
