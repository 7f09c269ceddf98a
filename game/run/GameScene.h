#pragma once

#include "engine/base/Ref.h"
#include "engine/base/TextBuffer.h"
#include "engine/base/Types.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "game/run/PauseOverlay.h"
#include "game/run/ResultPanel.h"
#include "game/run/ReviveQuestion.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class DrawNode;
class Focus;
class Label;
class Menu;
class MenuItemSprite;
class ParticleSystem;
class PhysicsContact;
class PhysicsContactListener;
class Sprite;
} // namespace engine

class HUD;
class ObjectCreator;
class ParallaxNodeExtras;

// One run: the player's car drives right along four lanes while the street
// scrolls left, one metre per frame, until the last life is gone or 25 km are
// reached. Owns every node of the run; the frame update spawns traffic, people
// and boxes from the object factory and speeds the street up every kilometre.
class GameScene : public engine::Layer {
public:
    // The application finds a running run by these tags (scene, then layer).
    static constexpr int kSceneTag = 999;
    static constexpr int kLayerTag = 998;
    static constexpr int kPlayerTag = 1;
    static constexpr uint32_t kGoalMetres = 25000;
    // What a caller tells the player when createScene() gives nothing.
    static constexpr const char* kStartFailedTitle = "Dravello";
    static constexpr const char* kStartFailedMessage =
        "The game's pictures are missing or damaged, so a run cannot start. Please reinstall the game.";

    // A physics scene (no gravity, tag 999) holding a new run layer (tag 998);
    // nullptr when the run cannot be set up (its car picture is missing).
    static engine::RefPtr<engine::Scene> createScene();
    // A set-up run layer, or nullptr.
    static engine::RefPtr<GameScene> create();
    // What a caller does when createScene() gave nothing: it stays where it is
    // and this tells the player why.
    static void showStartFailure();

    // Which screen of the run is showing. Worked out from the flags in one
    // place, in this order of precedence: the pause overlay covers the revive
    // question, and "Exit" from the overlay ends the run under it.
    enum class Phase {
        Driving,        // steering through the street
        Won,            // 25 km reached: the car drives off on its own
        ReviveQuestion, // the last life is lost; the street waits for the answer
        Ending,         // the run is over and its result panel is being made
        ResultPanel,    // the result panel with its shop and "Exit"
        Paused,         // the pause overlay
    };
    Phase phase() const;

    GameScene();
    ~GameScene() override;
    bool init() override;
    // Contacts are heard once the layer is in its physics scene.
    void onEnter() override;
    void update(float dt) override;

    // The app goes to the background: open the pause overlay unless another
    // overlay or the end of the run is showing.
    virtual void goingToBackground();
    // The app is back; the player resumes from the pause overlay.
    virtual void comingToForeground();
    // Begin of a contact between two bodies: true keeps it a collision, false
    // ignores it until the bodies part.
    virtual bool onCollisionBegin(engine::PhysicsContact& contact);

    // --- set-up and street ---------------------------------------------------------
    // Builds the parallax node and the player car; false without a car picture.
    bool preLoader();
    // Speed from the distance; also the speed the factory times its spawns by.
    void setBackgroundSpeed();

    // --- lanes and input -------------------------------------------------------------
    // +1 one lane farther (up), -1 one lane nearer; m_nLane is kept by the caller.
    void changeLane(int direction);
    void onTouchesBegan(const engine::TouchList& touches);
    void onTouchesEnded(const engine::TouchList& touches);
    void onKeyPressed(engine::KeyCode key);
    void onKeyReleased(engine::KeyCode key);

    // --- contacts and pickups ----------------------------------------------------------
    void receivedBox();
    void updateMoney();
    void setLife();
    void setVincible();
    void disablePhysics(engine::Node* node);
    void enablePhysics(engine::Node* node);

    // --- end of run ----------------------------------------------------------------------
    void revive();
    void resumeGame();
    void GameOver();
    void prepareShop();
    void restartCallback(engine::Node* sender);

    // --- pause overlay and in-run shop -----------------------------------------------------
    void menuPauseCallback(engine::Node* sender);
    void menuEffectCallback(engine::Node* sender);
    void menuMusicCallback(engine::Node* sender);
    void menuExitCallback(engine::Node* sender);
    void menuShopCallback(engine::Node* sender);
    void buy(int item);
    void updateShopIcons();

    // --- read access (the application, the tutorial and tests) ------------------------------
    ParallaxNodeExtras* getParallax() const { return m_pParallax; }
    engine::Sprite* getPlayer() const { return m_pPlayer; }
    engine::Sprite* getRearWheel() const { return m_pRearWheel; }
    engine::Sprite* getFrontWheel() const { return m_pFrontWheel; }
    const std::vector<engine::Sprite*>& getBackgroundTiles() const { return m_pBackgroundTiles; }
    engine::ParticleSystem* getSmoke() const { return m_pSmoke; }
    engine::ParticleSystem* getFire() const { return m_pFire; }
    ObjectCreator* getFactory() const { return m_pFactory.get(); }
    engine::Label* getHighscoreLabel() const { return m_pHighscoreLabel; }
    HUD* getHud() const { return m_pHud; }
    engine::Menu* getPauseMenu() const { return m_pPauseMenu; }
    engine::MenuItemSprite* getPauseItem() const { return m_pPauseItem; }
    engine::Menu* getShopMenu() const { return m_pShopMenu; }
    engine::Focus* getFocus() const { return m_pFocus; }
    engine::DrawNode* getDimmer() const { return m_pDimmer; }
    engine::DrawNode* getCrashFlash() const { return m_pCrashFlash; }
    const PauseOverlay& getPauseOverlay() const { return m_pauseOverlay; }
    const ReviveQuestion& getReviveQuestion() const { return m_reviveQuestion; }
    const ResultPanel& getResultPanel() const { return m_resultPanel; }
    engine::Label* getResumeLabel() const { return m_pauseOverlay.m_pResumeLabel; }
    engine::Label* getExitLabel() const { return m_pauseOverlay.m_pExitLabel; }
    engine::Sprite* getEffectsOn() const { return m_pauseOverlay.m_pEffectsOn; }
    engine::Sprite* getEffectsOff() const { return m_pauseOverlay.m_pEffectsOff; }
    engine::Sprite* getMusicOn() const { return m_pauseOverlay.m_pMusicOn; }
    engine::Sprite* getMusicOff() const { return m_pauseOverlay.m_pMusicOff; }
    engine::Sprite* getYes() const { return m_reviveQuestion.m_pYes; }
    engine::Sprite* getNo() const { return m_reviveQuestion.m_pNo; }
    engine::Label* getReviveLabel() const { return m_reviveQuestion.m_pReviveLabel; }
    engine::Label* getReviveInfo() const { return m_reviveQuestion.m_pReviveInfo; }
    engine::Sprite* getShopIcon(int i) const { return m_resultPanel.m_pShopIcons.at(i); }
    engine::Sprite* getShopIconOff(int i) const { return m_resultPanel.m_pShopIconsOff.at(i); }

    uint32_t getDistance() const { return m_nDistance; }
    uint32_t getInterval() const { return m_nInterval; }
    uint32_t getBackgroundSpeed() const { return m_nBackgroundSpeed; }
    uint32_t getTrafficCounter() const { return m_nTrafficCounter; }
    int32_t getNewCarbreakIt() const { return m_nNewCarbreakIt; }
    uint32_t getTrafficTag() const { return m_nTrafficTag; }
    uint32_t getCoins() const { return m_nCoins; }
    uint32_t getLives() const { return m_nLives; }
    uint32_t getPizzas() const { return m_nPizzas; }
    uint32_t getStreak() const { return m_nStreak; }
    uint32_t getBestStreak() const { return m_nBestStreak; }
    int32_t getLane() const { return m_nLane; }
    const std::vector<std::string>& getPassSounds() const { return m_passSounds; }
    const std::vector<std::string>& getCrashSounds() const { return m_crashSounds; }
    bool isPaused() const { return m_bPaused; }
    bool isGameOver() const { return m_bGameOver; }
    bool isResultShown() const { return m_bResultShown; }
    bool isReviveScreenShown() const { return m_bShowReviveScreen; }
    bool isWon() const { return m_bWon; }
    bool isFinished() const { return m_bFinished; }
    bool isAttack() const { return m_bAttack; }
    bool isHit() const { return m_bHit; }
    bool isWarmUp() const { return m_bWarmUp; }
    bool isHighscoreShown() const { return m_bHighscoreShown; }

private:
    // Height of the car's centre in lane k.
    float laneHeight(int k) const;
    // Set-up steps that only make nodes.
    void addBackground();
    void addHud();
    void addButtons();
    void addOverlays();
    void addHighscoreMarker();
    // One traffic car with the next tag, sent across the screen.
    void spawnTraffic();
    // Fades a picked-up or wrecked node out and parks it off screen without its body.
    void removeNode(engine::Node* node);
    // Coins of one pizza sale: the base price plus the bought bonus.
    uint32_t saleCoins() const;
    // Spins a wheel forever at the current speed.
    void spinWheel(engine::Sprite* wheel);
    // Scene-layer children paused or resumed for an overlay.
    void pauseChildren();
    void resumeChildren();
    // The car at its lane's height, full size, opaque.
    void placeCarOnLane();
    void playEffect(const std::string& file);
    // One lane farther (+1, a tap on the left half or Up) or nearer (-1).
    void steer(int direction);
    // Keys and gamepads on the overlays (the street has no focus: its keys steer).
    void addFocus();
    void focusOn(engine::Node* node);

    // --- road and car ---------------------------------------------------------------------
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
    std::vector<engine::Sprite*> m_pBackgroundTiles; // the eight tiles in wrap order
    engine::ParticleSystem* m_pSmoke = nullptr;
    engine::ParticleSystem* m_pFire = nullptr;
    engine::RefPtr<ObjectCreator> m_pFactory;
    engine::RefPtr<engine::PhysicsContactListener> m_pContactListener;
    engine::Label* m_pHighscoreLabel = nullptr;
    bool m_bHighscoreShown = false;

    // --- display and overlays ----------------------------------------------------------------
    HUD* m_pHud = nullptr;
    engine::Menu* m_pPauseMenu = nullptr;
    engine::MenuItemSprite* m_pPauseItem = nullptr;
    engine::Menu* m_pShopMenu = nullptr;
    engine::Focus* m_pFocus = nullptr;
    engine::DrawNode* m_pDimmer = nullptr;
    engine::DrawNode* m_pCrashFlash = nullptr;
    // Their pieces lie on this layer, between the HUD and the pause button.
    PauseOverlay m_pauseOverlay;
    ReviveQuestion m_reviveQuestion;
    ResultPanel m_resultPanel;

    // --- counters and tuning of the run -------------------------------------------------------
    uint32_t m_nDistance = 0;        // metres, one per frame
    uint32_t m_nInterval = 0;        // frames between traffic spawns
    uint32_t m_nBackgroundSpeed = 0; // points per second
    uint32_t m_nTrafficCounter = 0;
    int32_t m_nNewCarbreakIt = 0; // spawns left before the next gap in the traffic
    uint32_t m_nCharacterCounter = 0;
    uint32_t m_nBoxCounter = 0;
    uint32_t m_nPassCounter = 0;
    uint32_t m_nPassSound = 0;
    uint32_t m_nCrashSound = 0;
    uint32_t m_nTrafficTag = 430; // 430..469, then 430 again
    uint32_t m_nCoins = 0;
    uint32_t m_nLives = 0;
    uint32_t m_nPizzas = 0;
    uint32_t m_nStreak = 0;     // sales since the last crash
    uint32_t m_nBestStreak = 0; // longest such streak
    int32_t m_nLane = 1;        // 1 nearest .. 4 farthest
    std::vector<std::string> m_passSounds;
    std::vector<std::string> m_crashSounds;
    std::string m_cashSound;
    // The HUD's changing texts are formatted here (the labels copy them).
    engine::TextBuffer m_text;
    engine::Size m_visibleSize;

    // --- state ----------------------------------------------------------------------------
    bool m_bPaused = false;
    bool m_bGameOver = false;
    bool m_bResultShown = false;
    bool m_bShowReviveScreen = false;
    bool m_bWon = false;
    bool m_bFinished = false;
    bool m_bAttack = false;
    bool m_bHit = false;
    bool m_bWarmUp = true;
    // The scene was popped; a second tap on "Exit" must not pop the screen below.
    bool m_bLeft = false;
};
