#pragma once

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ResolutionClass.h"
#include "tests/support/GameTestBase.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The shop's scenes on the headless backend: generated assets and sheets
// loaded as the boot screen does, a fresh settings store in a folder of its
// own, a pinned clock, a recording host and, at the bottom of the scene
// stack, a plain scene standing in for the one that opened the shop.
class ShopFixture : public GameTestBase {
protected:
    struct Event {
        std::string category, action, label;
        int64_t value = 0;
        bool operator==(const Event&) const = default;
    };

    ShopFixture() : GameTestBase("shop", {2026, 3, 14, 12, 0, 0}) {}

    void SetUp() override { start(1280, 720); }

    void TearDown() override
    {
        engine::Director::getInstance().reset();
        m_backend.shutdown();
        m_host.reset();
        GameTestBase::TearDown();
    }

    // A window of another size: everything again from scratch.
    void start(int width, int height)
    {
        using namespace engine;
        if (!m_folder.empty())
            TearDown();
        GameTestBase::SetUp();
        Director& director = Director::getInstance();
        ASSERT_TRUE(m_backend.init({"Dravello", width, height}));

        // Pictures of the window's size class, as the application start picks them.
        const ResolutionClass& res = resolutionClassForWidth(width);
        FileUtils& files = FileUtils::getInstance();
        files.setAssetsRoot(DRAVELLO_SHOP_TEST_ASSETS_DIR);
        files.setSearchResolutionsOrder({});
        files.addSearchResolutionsOrder(res.directory);
        director.setContentScaleFactor(res.width / static_cast<float>(width));
        SpriteFrameCache& frames = SpriteFrameCache::getInstance();
        frames.removeAllSpriteFrames();
        TextureCache::getInstance().removeAllTextures();
        for (const char* sheet : {"sprite.plist", "world1.plist", "world2.plist"})
            ASSERT_TRUE(frames.addSpriteFramesWithFile(sheet)) << sheet;

        openStore();
        m_host = std::make_unique<RecordingHost>();
        loadConf();

        auto home = Scene::create();
        m_home = home.get();
        director.runWithScene(home);
        m_log.clear();
    }

    // Pushes a scene as the main screen does (0.1 s fade) and lets it settle.
    void open(const engine::RefPtr<engine::Scene>& scene)
    {
        director().pushScene(scene, engine::TransitionType::Fade, 0.1f);
        settle();
    }
    // Steps frames until no transition runs.
    void settle()
    {
        for (int i = 0; i < 120 && director().isInTransition(); ++i)
            m_backend.stepFrames(1);
        m_backend.stepFrames(1);
    }
    void tap(engine::Vec2 p)
    {
        m_backend.tap(p);
        settle();
    }
    void tapNode(const engine::Node* node) { tap(centreOf(node)); }

    // Centre of a node's box in scene coordinates.
    static engine::Vec2 centreOf(const engine::Node* node)
    {
        engine::Rect box = node->getBoundingBox();
        engine::Vec2 mid(box.getMidX(), box.getMidY());
        return node->getParent() ? node->getParent()->convertToWorldSpace(mid) : mid;
    }

    template <class T>
    T* runningLayer() const
    {
        engine::Scene* s = director().getRunningScene();
        if (!s)
            return nullptr;
        for (engine::Node* child : s->getChildren())
            if (auto* t = dynamic_cast<T*>(child))
                return t;
        return nullptr;
    }
    bool atHome() const { return director().getRunningScene() == m_home; }

    // Like the next launch: Conf fresh and loaded from what the database holds.
    void relaunch()
    {
        reopenStore();
        loadConf();
    }

    std::vector<Event> events()
    {
        std::vector<Event> out;
        for (const RecordingHost::Call& c : m_host->calls())
            if (c.name == "sendEvent" && c.args.size() == 4)
                out.push_back({std::get<std::string>(c.args[0]), std::get<std::string>(c.args[1]),
                               std::get<std::string>(c.args[2]), std::get<int64_t>(c.args[3])});
        return out;
    }
    bool sent(const Event& e) { return count(e) > 0; }
    int count(const Event& e)
    {
        auto all = events();
        return static_cast<int>(std::count(all.begin(), all.end(), e));
    }
    std::vector<std::string> stringsOf(const std::string& method)
    {
        std::vector<std::string> out;
        for (const RecordingHost::Call& c : m_host->calls())
            if (c.name == method && c.args.size() == 1)
                out.push_back(std::get<std::string>(c.args[0]));
        return out;
    }
    std::vector<std::string> views() { return stringsOf("sendView"); }
    std::vector<std::string> urls() { return stringsOf("openURL"); }

    // All labels below a node, depth first.
    static void labelsBelow(const engine::Node* node, std::vector<const engine::Label*>& out)
    {
        for (const engine::Node* child : node->getChildren()) {
            if (auto* l = dynamic_cast<const engine::Label*>(child))
                out.push_back(l);
            labelsBelow(child, out);
        }
    }
    static std::vector<std::string> textsBelow(const engine::Node* node)
    {
        std::vector<const engine::Label*> labels;
        labelsBelow(node, labels);
        std::vector<std::string> out;
        for (const engine::Label* l : labels)
            out.push_back(l->getString());
        return out;
    }
    // Whether a sprite below a node shows the frame of that name.
    static bool showsFrame(const engine::Node* node, const std::string& frame)
    {
        engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frame);
        for (const engine::Node* child : node->getChildren()) {
            if (auto* s = dynamic_cast<const engine::Sprite*>(child); s && f && s->isFrameDisplayed(f))
                return true;
            if (showsFrame(child, frame))
                return true;
        }
        return false;
    }

    float hud() const { return static_cast<float>(conf().hud); }
    static float width() { return director().getVisibleSize().width; }
    static float height() { return director().getVisibleSize().height; }

    // Draws the current frame and keeps it as a picture for people to look at.
    void screenshot(const std::string& name)
    {
        m_backend.drawFrame();
        std::filesystem::create_directories(DRAVELLO_SHOP_TEST_SHOTS_DIR);
        m_backend.saveScreenshot((std::filesystem::path(DRAVELLO_SHOP_TEST_SHOTS_DIR) / name).string());
    }
    // A pixel of the last drawn frame (y down).
    engine::Color4B pixel(int x, int y) const { return m_backend.readPixel(x, y); }
    static bool isBlack(engine::Color4B c) { return c.r == 0 && c.g == 0 && c.b == 0; }

    engine::HeadlessBackend m_backend;
    std::unique_ptr<RecordingHost> m_host;
    engine::Scene* m_home = nullptr;

private:
    void loadConf()
    {
        conf().reset();
        conf().InitHD();
        conf().getDefaults();
    }
};
