#pragma once

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/hud/HUD.h"
#include "game/run/GameScene.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"
#include "game/state/Random.h"
#include "game/street/ObjectCreator.h"
#include "game/street/ParallaxNodeExtras.h"
#include "tests/support/GameTestBase.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A run on a 1280 x 720 headless screen with the generated assets of the
// large class, loaded as the boot screen loads them; a fresh Conf (as at the
// start of a process) and settings store; the clock at noon; a recording host
// and recorded sound. The run is pushed over a plain scene, so popping it
// comes back there.
class RunTest : public GameTestBase {
protected:
    static constexpr float W = 1280, H = 720;

    RunTest() : GameTestBase("run", {2026, 3, 14, 12, 0, 0}) {}

    void SetUp() override
    {
        GameTestBase::SetUp();
        openStore();

        engine::Director& director = engine::Director::getInstance();
        ASSERT_TRUE(m_backend.init({"Dravello", static_cast<int>(W), static_cast<int>(H)}));
        director.setAnimationInterval(1.0 / 60);
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetsRoot(DRAVELLO_RUN_TEST_ASSETS);
        files.setSearchResolutionsOrder({"img/HDR"});
        director.setContentScaleFactor(1600.f / W);
        ASSERT_TRUE(files.isFileExist("sprite.plist")) << "build the assets target first";

        engine::AudioEngine::getInstance().init(engine::AudioOutput::None);
        engine::AudioEngine::getInstance().clearRecords();

        Conf& c = conf();
        c.reset();
        c.InitHD();
        c.getDefaults();

        // The sheets load once per process (decoding them is most of a test's
        // time) and again after a test took pictures away.
        if (!s_sheetsIntact) {
            auto& frames = engine::SpriteFrameCache::getInstance();
            frames.removeAllSpriteFrames();
            engine::TextureCache::getInstance().removeAllTextures();
            // Full-depth textures: the tests read no pixels, and 16-bit quantising is slow.
            engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA8888);
            ASSERT_TRUE(frames.addSpriteFramesWithFile("sprite.plist"));
            ASSERT_TRUE(frames.addSpriteFramesWithFile("world1.plist"));
            ASSERT_TRUE(frames.addSpriteFramesWithFile("world2.plist"));
            s_sheetsIntact = true;
        }

        m_host = std::make_unique<RecordingHost>();
        m_base = engine::Scene::create();
        director.runWithScene(m_base);
        m_log.clear();
    }

    void TearDown() override
    {
        m_run = nullptr;
        engine::Director::getInstance().reset();
        m_base.reset();
        m_backend.shutdown();
        m_host.reset();
        engine::AudioEngine::getInstance().clearRecords();
        GameTestBase::TearDown();
    }

    // A test that takes pictures out of the sheets says so first.
    static void takePicturesAway() { s_sheetsIntact = false; }

    // Pushes a new run; false when the scene maker gave nothing.
    bool startRun()
    {
        engine::RefPtr<engine::Scene> scene = GameScene::createScene();
        if (!scene)
            return false;
        m_run = dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kLayerTag));
        director().pushScene(scene);
        m_host->clear();
        engine::AudioEngine::getInstance().clearRecords();
        return m_run != nullptr;
    }
    // A run whose car has finished driving in (1.2 s), long before the first traffic.
    void startDriving()
    {
        ASSERT_TRUE(startRun());
        step(80);
    }

    GameScene* run() const { return m_run; }
    HUD* hud() const { return m_run->getHud(); }
    ObjectCreator* factory() const { return m_run->getFactory(); }
    engine::Sprite* car() const { return m_run->getPlayer(); }

    void step(int frames = 1) { m_backend.stepFrames(frames); }
    void tap(float x, float y) { m_backend.tap({x, y}); }
    // A tap on the middle of a node of the run's layer.
    void tapNode(const engine::Node* node)
    {
        ASSERT_NE(node, nullptr);
        const engine::Rect box = node->getBoundingBox();
        tap(box.getMidX(), box.getMidY());
    }
    void key() { m_backend.key(engine::kKeyBack); }
    // Steers with taps in the middle of the screen's height.
    void steerFarther() { tap(W * 0.25f, H / 2); }
    void steerNearer() { tap(W * 0.75f, H / 2); }

    // Height of the car's centre in lane k, as the run lays it out.
    float laneY(int k) const
    {
        return conf().hudFactor * static_cast<float>(conf().hud) +
               1.1f * static_cast<float>(k) * static_cast<float>(conf().lane) + car()->getContentSize().height / 2;
    }

    // Street nodes put where their bodies lie on the car's body; they touch on
    // the next frame's physics step.
    engine::Sprite* trafficOnCar()
    {
        float t = 0;
        engine::Sprite* other = factory()->createTraffic(t);
        placeOnCar(other, 0.3f - 1.5f);
        return other;
    }
    engine::Sprite* customerOnCar()
    {
        engine::Sprite* other = factory()->createCharacter();
        placeOnCar(other, 0.3f - 1.0f);
        return other;
    }
    engine::Sprite* boxOnCar()
    {
        engine::Sprite* other = factory()->createBox();
        placeOnCar(other, 0.3f - 0.5f);
        return other;
    }
    // `lanes` is the car's body offset less the other's, in lanes.
    void placeOnCar(engine::Sprite* other, float lanes)
    {
        ASSERT_NE(other, nullptr);
        other->stopAllActions();
        other->setPosition(car()->getPosition() + engine::Vec2(0, -lanes * static_cast<float>(conf().lane)));
    }
    // One crash that costs a life, then the immunity runs out.
    void crashAndRecover()
    {
        trafficOnCar();
        step(1);
        step(20);
    }

    // Makes the next Conf::randomValueBetween(lo, hi) after `drawsBefore` other
    // draws give `value`: draws are burnt until a copy of the generator says
    // so. The copy starts from the same fixed seed; syncDraws tells it of the
    // draws the game made since. Tests check what the draw decided (the
    // "GS: box%d" line, a pavement), so a count gone wrong shows.
    void arrangeDraw(uint32_t lo, uint32_t hi, uint32_t value, int drawsBefore = 0)
    {
        ASSERT_TRUE(value >= lo && value <= hi);
        for (int guard = 0; guard < 1000; ++guard) {
            XorShift96 probe = m_draws;
            for (int i = 0; i < drawsBefore; ++i)
                probe.next();
            if (probe.between(lo, hi) == value)
                return;
            Conf::randomValueBetween(0, 0);
            m_draws.next();
        }
        FAIL() << "no draw of " << value << " within 1000";
    }
    void arrangeBoxDraw(uint32_t r, int drawsBefore = 0) { arrangeDraw(0, 7, r, drawsBefore); }
    void syncDraws(int gameDraws)
    {
        for (int i = 0; i < gameDraws; ++i)
            m_draws.next();
    }

    // Steps until `done` holds, answering every revive question with yes.
    // False when it does not hold within `frames`.
    bool driveUntil(const std::function<bool()>& done, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (done())
                return true;
            if (m_run->isReviveScreenShown())
                tapNode(m_run->getYes());
            step(1);
        }
        return done();
    }

    void drive(int frames)
    {
        driveUntil([] { return false; }, frames);
    }

    // Analytics events as "category|action|label|value".
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        for (const RecordingHost::Call& c : m_host->calls())
            if (c.name == "sendEvent" && c.args.size() == 4)
                out.push_back(std::get<std::string>(c.args[0]) + "|" + std::get<std::string>(c.args[1]) + "|" +
                              std::get<std::string>(c.args[2]) + "|" + std::to_string(std::get<int64_t>(c.args[3])));
        return out;
    }
    bool sentEvent(const std::string& e)
    {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), e) != all.end();
    }
    // Effects played since the run started, by file.
    static std::vector<std::string> effects()
    {
        std::vector<std::string> out;
        for (const engine::AudioRecord& r : engine::AudioEngine::getInstance().getRecords())
            if (r.kind == engine::AudioRecord::Kind::Effect)
                out.push_back(r.file);
        return out;
    }
    static int countEffects(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& f : effects())
            n += f.rfind(prefix, 0) == 0;
        return n;
    }

    // Texts of the labels directly under a node.
    static std::vector<std::string> labelTexts(const engine::Node* parent)
    {
        std::vector<std::string> out;
        for (engine::Node* child : parent->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child))
                out.push_back(label->getString());
        return out;
    }
    static bool hasLabel(const engine::Node* parent, const std::string& text)
    {
        const std::vector<std::string> all = labelTexts(parent);
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // Lane redraws of the factory ("OC: 3 - 3"), each one draw of the generator.
    int countLaneRedraws() const
    {
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [](const std::string& l) {
            return l.rfind("OC: ", 0) == 0 && l.find(" - ") != std::string::npos;
        }));
    }
    // Host calls by name, in order.
    std::vector<std::string> hostCalls() { return m_host->names(); }

    static inline bool s_sheetsIntact = false;
    engine::HeadlessBackend m_backend;
    std::unique_ptr<RecordingHost> m_host;
    engine::RefPtr<engine::Scene> m_base;
    GameScene* m_run = nullptr;
    XorShift96 m_draws;
};
