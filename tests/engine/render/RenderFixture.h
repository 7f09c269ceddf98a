/*
 * Ties the engine's singletons to a renderer made for each test and lets the test read back what
 * was drawn. SetUp() resets the Director, points file lookup at a fresh folder and then makes the
 * frame and renderer; TearDown() empties the caches before it destroys them. Between the two,
 * drawFrame() runs one whole frame, and pixel() copies it back only if another frame has ended
 * since its last read.
 */
#pragma once

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/OffscreenFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A headless frame of the design size (the renderer DRAVELLO_RENDERER asks
// for: accelerated when one can be made, else software), a private assets
// folder, and the log lines of the test.
class RenderTest : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 240;

    void SetUp() override
    {
        engine::setLogQuiet(true);
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { logs.push_back(line); });
        auto& d = engine::Director::getInstance();
        d.reset();
        // Frame and design size agree and the content scale is 1, so a design unit is one pixel
        // and tests can compare positions with pixels directly.
        d.setFrameSize({kW, kH});
        d.setDesignResolutionSize(kW, kH);
        d.setContentScaleFactor(1);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test programs running side by side out of each other's
        // folders; the removal below clears what an earlier run with the same id may have left.
        dir = std::filesystem::temp_directory_path() /
              ("dravello-render-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::FileUtils::getInstance().setAssetsRoot(dir.string());
        engine::FileUtils::getInstance().setSearchResolutionsOrder({});
        engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA8888);
        makeRenderer();
    }

    // A new frame and renderer (the old ones go first).
    void makeRenderer()
    {
        // The renderer works on the SDL renderer that belongs to the frame, so it has to go before
        // the frame is made again.
        renderer.reset();
        ASSERT_TRUE(frame.create(kW, kH, engine::rendererRequestFromEnvironment()));
        sdl = frame.getRenderer();
        renderer = std::make_unique<engine::Renderer>(sdl);
        // A new renderer counts its frames afresh and could reach the number last read; without
        // this, pixel() could go on using the old frame's surface.
        readAt = ~uint64_t{0};
    }

    void TearDown() override
    {
        engine::SpriteFrameCache::getInstance().removeAllSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::Director::getInstance().reset();
        renderer.reset();
        frame.destroy();
        engine::Texture::setDefaultPixelFormat(engine::PixelFormat::RGBA8888);
        // The sink captures this test object, so it must not outlast it.
        engine::setLogSink(nullptr);
        std::filesystem::remove_all(dir);
    }

    // A PNG under the assets folder; colour(x, y) gives ARGB with y down.
    std::string writePNG(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& colour)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = colour(x, y);
        auto path = dir / name;
        // The name may contain subfolders.
        std::filesystem::create_directories(path.parent_path());
        EXPECT_EQ(IMG_SavePNG(s, path.string().c_str()), 0);
        SDL_FreeSurface(s);
        return name;
    }
    std::string writeSolidPNG(const std::string& name, int w, int h, uint32_t argb)
    {
        return writePNG(name, w, h, [argb](int, int) { return argb; });
    }
    void writeFile(const std::string& name, const std::string& text)
    {
        auto path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // One frame of a scene, drawn and ended (not presented anywhere).
    void drawFrame(engine::Scene& scene)
    {
        renderer->beginFrame();
        renderer->drawScene(scene, 1.f);
        renderer->endFrame();
    }

    // Pixel of the last frame ended, x right and y down, as ARGB.
    uint32_t pixel(int x, int y) const
    {
        // Reading back once per frame matters because tests call this for each pixel, up to 320 *
        // 240 = 76800 times. If the read fails, every pixel is 0.
        if (readAt != renderer->getFramesEnded()) {
            surface = frame.readBack();
            readAt = renderer->getFramesEnded();
        }
        return surface ? static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] : 0;
    }
    // The channels are returned as int, so that differences between them can be negative.
    static int red(uint32_t c) { return (c >> 16) & 0xFF; }
    static int green(uint32_t c) { return (c >> 8) & 0xFF; }
    static int blue(uint32_t c) { return c & 0xFF; }
    static int alpha(uint32_t c) { return (c >> 24) & 0xFF; }

    bool logged(const std::string& part) const
    {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path dir;
    std::vector<std::string> logs;
    // Mutable, along with the two members below, because the const pixel() reads the frame back on
    // demand.
    mutable engine::OffscreenFrame frame;
    mutable SDL_Surface* surface = nullptr; // the last frame read back
    mutable uint64_t readAt = ~uint64_t{0};
    SDL_Renderer* sdl = nullptr;
    // Declared after the frame, so that it is destroyed first even if TearDown() did not run.
    std::unique_ptr<engine::Renderer> renderer;
};
