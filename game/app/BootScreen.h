#pragma once

#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"

// The first scene: shows the logo while the stored values, sprite sheets and
// sounds load, then puts the main screen on top after 3 s or a touch.
class BootScreen : public engine::Layer {
public:
    // nullptr when the main sprite sheet cannot be loaded.
    static engine::RefPtr<engine::Scene> createScene();
    static engine::RefPtr<BootScreen> create();
    ~BootScreen() override;
    bool init() override;

    void menuPlayCallback(engine::Node* sender);

private:
    engine::Sprite* m_pLogo = nullptr;
};
