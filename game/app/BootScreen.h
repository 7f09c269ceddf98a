#pragma once

#include "engine/render/AssetLoader.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"

#include <memory>

// The first scene: shows the logo at once while the sprite sheets and sounds
// load in the background, then puts the main screen on top after 3 s or a
// touch, once everything has loaded. Without the main sprite sheet the game
// cannot go on: it says so and ends.
class BootScreen : public engine::Layer {
public:
    static engine::RefPtr<engine::Scene> createScene();
    static engine::RefPtr<BootScreen> create();
    ~BootScreen() override;
    bool init() override;
    void update(float dt) override;
    // The logo is only held while the boot screen shows.
    void onEnter() override;
    void onExit() override;

    void menuPlayCallback(engine::Node* sender);

    // Starts decoding the logo on a worker thread before the boot screen
    // exists, so that the window or renderer is made meanwhile; with the
    // frame's size in pixels (when it is known), scaled to fill it.
    static void prefetchLogo(int frameWidth = 0, int frameHeight = 0);

    // What loads the sheets and sounds.
    engine::AssetLoader& getLoader() { return *m_pLoader; }

private:
    void cannotStart();
    void showLogo();

    engine::Sprite* m_pLogo = nullptr;
    std::unique_ptr<engine::AssetLoader> m_pLoader;
    bool m_bCannotStart = false;
};
