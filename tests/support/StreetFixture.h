#pragma once

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameTestBase.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A 1280 x 720 screen with the layout of that width (lane 25, HUD 102, speed
// 256), a fresh Conf and settings store, the clock at noon, and a running
// scene to hang nodes on. Pictures are small fixtures of known sizes made by
// the test; nothing is loaded until a test asks for it, so "no assets" is the
// starting point.
class StreetTest : public GameTestBase {
public:
    static constexpr float W = 1280, H = 720;
    static constexpr int kLane = 25, kHud = 102;
    static constexpr uint32_t kSpeed = 256;
    static constexpr float kDt = 1.f / 60;
    // Sizes of the fixture pictures.
    static constexpr int kCarHeight = 60;
    static constexpr int kPersonW = 30, kPersonH = 60;
    static constexpr int kBoxW = 40, kBoxH = 40;
    static constexpr int kStreetH = 200, kCityH = 300, kSky2H = 250, kSky1H = 400;
    static constexpr int kBagW = 40, kBagH = 48, kHeartW = 32, kHeartH = 28, kArrowW = 80, kArrowH = 60;
    // Width of traffic picture n: each picture its own size, so a mix-up shows.
    static int carWidth(int n) { return 100 + 4 * n; }

protected:
    StreetTest() : GameTestBase("street", {2024, 6, 15, 12, 0, 0}) {}

    void SetUp() override
    {
        GameTestBase::SetUp();
        openStore("store");

        engine::Director& director = engine::Director::getInstance();
        director.setFrameSize({W, H});
        director.setDesignResolutionSize(W, H);
        director.setContentScaleFactor(1);

        engine::SpriteFrameCache::getInstance().removeAllSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance().setAssetsRoot(m_folder + "/assets");
        engine::FileUtils::getInstance().setSearchResolutionsOrder({});
        std::filesystem::create_directories(m_folder + "/assets");

        Conf& c = conf();
        c.reset();
        c.scale = 1;
        c.screenWidth = W;
        c.lane = kLane;
        c.hud = kHud;
        c.bgspeed = kSpeed;
        c.setWorld();
        c.setPlayer();

        m_scene = engine::Scene::create();
        director.runWithScene(m_scene);
        m_layer = engine::Layer::create();
        m_scene->addChild(m_layer.get());
        m_log.clear();
    }

    void TearDown() override
    {
        m_layer.reset();
        m_scene.reset();
        engine::Director::getInstance().reset();
        engine::SpriteFrameCache::getInstance().removeAllSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        GameTestBase::TearDown();
    }

    static void stepFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            engine::Director::getInstance().update(kDt);
    }

    // A frame of its own texture, filled with one colour, under `name`.
    static void addPicture(const std::string& name, int w, int h, SDL_Color fill = {255, 255, 255, 255})
    {
        engine::RefPtr<engine::Texture> texture = engine::Texture::createBlank(w, h, 1);
        SDL_Surface* s = texture->getSurface();
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, fill.r, fill.g, fill.b, fill.a));
        texture->markDirty();
        engine::RefPtr<engine::SpriteFrame> frame = engine::SpriteFrame::create(
            texture.get(), engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
        engine::SpriteFrameCache::getInstance().addSpriteFrame(frame.get(), name);
    }

    // Everything the factory asks for.
    void installStreetPictures()
    {
        for (int n = 1; n <= 18; ++n)
            addPicture("carset0/car" + std::to_string(n) + ".png", carWidth(n), kCarHeight);
        for (int n = 1; n <= 4; ++n)
            addPicture("ig_crashcloud" + std::to_string(n) + ".png", 50, 50);
        for (const char* p : {"1a", "1b", "1c", "1d", "2a", "2b", "2c", "2d", "3a", "3b", "4a", "4b"})
            addPicture(std::string("ig_char") + p + ".png", kPersonW, kPersonH);
        addPicture("ig_dollarbag.png", 40, 48);
        addPicture("ig_questbox.png", kBoxW, kBoxH);
        addPicture("world0/bg_noise.png", 64, 64, {128, 128, 128, 255});
    }

    // The world's background layers, each as wide as the screen.
    void installBackgroundPictures(int world = 0)
    {
        const std::string folder = "world" + std::to_string(world);
        addPicture(folder + "/bg_street1.png", static_cast<int>(W), kStreetH);
        addPicture(folder + "/bg_city.png", static_cast<int>(W), kCityH);
        addPicture(folder + "/bg_sky2.png", static_cast<int>(W), kSky2H);
        addPicture(folder + "/bg_sky1.png", static_cast<int>(W), kSky1H);
    }

    // The HUD's pictures as regions of one sheet picture "sprite.png" on disk,
    // so the HUD's batch node and its sprites share a texture.
    void installHudPictures()
    {
        SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 256, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(sheet, nullptr);
        SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 255, 255, 255, 255));
        const std::string path = m_folder + "/assets/sprite.png";
        ASSERT_EQ(IMG_SavePNG(sheet, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(sheet);
        engine::Texture* texture = engine::TextureCache::getInstance().addImage("sprite.png");
        ASSERT_NE(texture, nullptr);
        auto add = [&](const char* name, float x, float w, float h) {
            engine::RefPtr<engine::SpriteFrame> frame = engine::SpriteFrame::create(texture, engine::Rect(x, 0, w, h));
            engine::SpriteFrameCache::getInstance().addSpriteFrame(frame.get(), name);
        };
        add("ig_dollarbag.png", 0, kBagW, kBagH);
        add("hud_heart.png", 50, kHeartW, kHeartH);
        add("ctrl_arrow.png", 100, kArrowW, kArrowH);
    }

    // The two font names, backed by a font of the system.
    void installFonts()
    {
        const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        ASSERT_TRUE(std::filesystem::exists(font)) << "fonts-dejavu-core is needed by the tests";
        std::filesystem::create_directories(m_folder + "/assets/fonts");
        std::filesystem::copy_file(font, m_folder + "/assets/fonts/RepetitionScrolling.ttf");
        std::filesystem::copy_file(font, m_folder + "/assets/fonts/Xolonium-Regular.otf");
    }

    int logCount(const std::string& part) const { return countLoggedContaining(part); }

    engine::RefPtr<engine::Scene> m_scene;
    engine::RefPtr<engine::Layer> m_layer;
};
