#pragma once

#include "engine/render/Sprite.h"
#include "engine/scene/Scene.h"

class HUD;
class ObjectCreator;
class ParallaxNodeExtras;

// A scripted preview of a run: the street, the car and the HUD, then five
// blinking captions two seconds apart. The first touch starts a real run.
class TutorialScene : public engine::Layer {
public:
    static engine::RefPtr<engine::Scene> createScene();
    static engine::RefPtr<TutorialScene> create();
    ~TutorialScene() override;
    bool init() override;

    bool preLoader();
    void showTutorialPopUp1();
    void showTutorialPopUp2();
    void showTutorialPopUp3();
    void showTutorialPopUp4();
    void showTutorialPopUp5();
    void changeLane(int32_t dir);

    ParallaxNodeExtras* m_pParallax = nullptr;
    engine::Sprite* m_pPlayer = nullptr;
    engine::Sprite* m_pRearWheel = nullptr;
    engine::Sprite* m_pFrontWheel = nullptr;
    engine::Sprite* m_pStreet1 = nullptr;
    engine::Sprite* m_pStreet2 = nullptr;
    engine::Sprite* m_pCityFront1 = nullptr;
    engine::Sprite* m_pCityFront2 = nullptr;
    engine::Sprite* m_pCityBack1 = nullptr;
    engine::Sprite* m_pCityBack2 = nullptr;
    engine::Sprite* m_pSky1 = nullptr;
    engine::Sprite* m_pSky2 = nullptr;
    ObjectCreator* m_pFactory = nullptr;
    HUD* m_pHud = nullptr;
    engine::Size m_visibleSize;

    // The captions shown so far, in order (tests read them).
    std::vector<engine::Node*> m_captions;

private:
    engine::Node* addCaption(const std::string& text, float fontSize, bool backing,
                             const std::function<engine::Vec2(engine::Size)>& place);
    void blink(engine::Node* node);
    void buildBackground();
    engine::Vec2 carPosition() const;
};
