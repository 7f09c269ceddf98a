/*
 * Follows pictures from file to texture, cache and renderer, checking sizes, pixel formats, memory
 * use and drawn pixels. A texture starts with a copy of its pixels in main memory; drawing it
 * hands them to the renderer, and a texture that has a file behind it then gives up its copy and
 * is decoded again when a new renderer draws it. Checks on the CPU copy therefore come before the
 * first drawFrame. The later tests do the same for pictures scaled and cut by an ImageFit, and
 * compare them with the renderer's own scaling.
 */
#include "RenderFixture.h"
#include "tests/support/TexturePixels.h"

#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

using namespace engine;

class TextureTest : public RenderTest {};

namespace {
// A sheet of one frame, "f.png": the picture's top-left w x h pixels.
std::string oneFramePlist(int w, int h, const std::string& picture)
{
    // Used for the rect, the sprite size and the source size, so the frame is neither trimmed nor
    // offset. For 80 by 40 the rect becomes "{{0,0},{80,40}}".
    const std::string size = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
    return R"(<plist><dict><key>frames</key><dict>
        <key>f.png</key><dict><key>textureRect</key><string>{{0,0},)" +
           size + R"(}</string>
        <key>spriteOffset</key><string>{0,0}</string><key>spriteSize</key><string>)" +
           size + R"(</string>
        <key>spriteSourceSize</key><string>)" +
           size + R"(</string><key>textureRotated</key><false/></dict>
        </dict><key>metadata</key><dict><key>format</key><integer>3</integer>
        <key>textureFileName</key><string>)" +
           picture + "</string></dict></dict></plist>";
}
} // namespace

TEST_F(TextureTest, ContentSizeIsPixelSizeOverTheContentScaleFactor)
{
    writeSolidPNG("pic.png", 200, 100, 0xFFFFFFFF);
    writeFile("sheet.plist", oneFramePlist(80, 40, "pic.png"));
    // With 1.25, the 200x100 picture measures 160x80 and the 80x40 frame 64x32.
    for (float factor : {0.5f, 1.f, 1.25f, 2.f}) {
        SCOPED_TRACE(factor);
        // Both caches answer a repeated load with what they already hold, so they are emptied
        // before the factor changes; otherwise the round would look at the previous one's textures
        // and frames.
        TextureCache::getInstance().removeAllTextures();
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        Director::getInstance().setContentScaleFactor(factor);
        auto s = Sprite::create("pic.png");
        ASSERT_TRUE(s);
        EXPECT_FLOAT_EQ(s->getContentSize().width, 200 / factor);
        EXPECT_FLOAT_EQ(s->getContentSize().height, 100 / factor);
        ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("sheet.plist"));
        auto f = Sprite::createWithSpriteFrameName("f.png");
        ASSERT_TRUE(f);
        EXPECT_FLOAT_EQ(f->getContentSize().width, 80 / factor);
        EXPECT_FLOAT_EQ(f->getContentSize().height, 40 / factor);
    }
}

TEST_F(TextureTest, DefaultFormatAppliesToTexturesMadeAfterwards)
{
    // 0x37 = 55 is nearest to 51 of the 4-bit steps (multiples of 17).
    writeSolidPNG("a.png", 4, 4, 0xFF373737);
    // The same pixels under a second name: asking for a.png again would return the cached texture
    // in its old format.
    writeSolidPNG("b.png", 4, 4, 0xFF373737);
    Texture* a = TextureCache::getInstance().addImage("a.png");
    Texture::setDefaultPixelFormat(PixelFormat::RGBA4444);
    Texture* b = TextureCache::getInstance().addImage("b.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(b->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(a->getByteSize(), 4u * 4 * 4);
    EXPECT_EQ(b->getByteSize(), 4u * 4 * 2);
    EXPECT_EQ(pixelOf(a, 0, 0), Color4B(0x37, 0x37, 0x37, 0xFF));
    // 55 / 17 is about 3.2, so the channel becomes step 3, which is 3 * 17 = 51 or 0x33.
    EXPECT_EQ(pixelOf(b, 0, 0), Color4B(0x33, 0x33, 0x33, 0xFF));
    // 4 bits a channel lose nothing more at 16 bits a pixel.
    EXPECT_EQ(b->getCpuByteSize(), 4u * 4 * 2);

    // The picture looks the same drawn, native 16-bit or not.
    auto scene = Scene::create();
    auto s = Sprite::createWithTexture(b);
    s->setPosition(50, 50);
    scene->addChild(s);
    drawFrame(*scene);
    EXPECT_EQ(pixel(50, kH - 50) & 0xFFFFFF, 0x333333u);
}

TEST_F(TextureTest, EveryRowAndChannelReachesTheRendererAtEitherDepth)
{
    // Taller than one band of a converting upload; every channel a multiple
    // of 17, so 4 bits a channel keep it exactly.
    auto colour = [](int x, int y) {
        // Green tells the column, red and blue together the row, so a shifted or repeated band of
        // rows shows up. At x 5, y 60 red is 12 * 17, green 5 * 17 and blue 3 * 17, giving
        // 0xFFCC5533.
        return 0xFF000000u | (y % 16 * 17u) << 16 | (x % 16 * 17u) << 8 | (y / 16 % 16 * 17u);
    };
    for (PixelFormat format : {PixelFormat::RGBA8888, PixelFormat::RGBA4444}) {
        SCOPED_TRACE(pixelFormatName(format));
        // The format is part of the file name, so the second round cannot be given the first
        // round's cached texture.
        const std::string name = writePNG(std::string("tall-") + pixelFormatName(format) + ".png", 512, 300, colour);
        Texture::setDefaultPixelFormat(format);
        auto s = Sprite::create(name);
        ASSERT_TRUE(s);
        // Anchored at its bottom left in the origin, the 300-row picture sticks out of the top of
        // the 240-row frame by 60 rows.
        s->setAnchorPoint({0, 0});
        auto scene = Scene::create();
        scene->addChild(s);
        drawFrame(*scene);
        // The screen shows the picture's rows 60 to 299.
        int wrong = 0;
        // Steps of 3 and 5 share no factor with the pattern's 16, so every value of red and green
        // is still met. Counting the mismatches gives one failure instead of thousands.
        for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 5)
                wrong += (pixel(x, y) & 0xFFFFFF) != (colour(x, 60 + y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TextureTest, CacheLoadsOncePerPictureAndForgetsOnRequest)
{
    writeSolidPNG("img/SD/logo.png", 8, 8, 0xFF00FF00);
    FileUtils::getInstance().setSearchResolutionsOrder({"img/SD"});
    auto& cache = TextureCache::getInstance();
    Texture* t = cache.addImage("logo.png");
    ASSERT_NE(t, nullptr);
    // The same pointer means that the second request did not make another texture.
    EXPECT_EQ(cache.addImage("logo.png"), t);
    EXPECT_EQ(cache.getTextureForKey("logo.png"), t);
    EXPECT_EQ(cache.getTextureCount(), 1u);

    std::string info = cache.getCachedTextureInfo();
    EXPECT_NE(info.find("logo.png"), std::string::npos);
    EXPECT_NE(info.find("8 x 8"), std::string::npos);
    EXPECT_NE(info.find("RGBA8888"), std::string::npos);
    EXPECT_NE(info.find("1 textures"), std::string::npos);

    // t is a plain pointer and keeps nothing alive, so it must not be used from here on.
    cache.removeTextureForKey("logo.png");
    EXPECT_EQ(cache.getTextureForKey("logo.png"), nullptr);
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

TEST_F(TextureTest, UnusedTexturesGoOnPurgeWhileShownOnesStay)
{
    writeSolidPNG("shown.png", 4, 4, 0xFFFFFFFF);
    writeSolidPNG("loose.png", 4, 4, 0xFFFFFFFF);
    // The sprite's reference is what saves shown.png from the purge; nothing but the cache refers
    // to loose.png.
    auto keep = Sprite::create("shown.png");
    ASSERT_TRUE(keep);
    ASSERT_TRUE(TextureCache::getInstance().addImage("loose.png"));
    Director::getInstance().purgeCachedData();
    EXPECT_NE(TextureCache::getInstance().getTextureForKey("shown.png"), nullptr);
    // The lookup does not load. If it did, loose.png would be found again, as its file is still
    // there.
    EXPECT_EQ(TextureCache::getInstance().getTextureForKey("loose.png"), nullptr);
}

TEST_F(TextureTest, MissingOrDamagedPictureGivesNothingAndALogLine)
{
    writeFile("broken.png", "this is not a png");
    EXPECT_FALSE(Sprite::create("missing.png"));
    EXPECT_TRUE(logged("missing.png"));
    EXPECT_FALSE(Sprite::create("broken.png"));
    EXPECT_TRUE(logged("broken.png"));
    // A failed load leaves no entry behind, neither for the absent file nor for the undecodable
    // one.
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
}

TEST_F(TextureTest, ASheetKeepsNoCpuCopyOnceARendererHoldsIt)
{
    writeSolidPNG("p.png", 8, 4, 0xFF00FF00);
    writeFile("p.plist", oneFramePlist(8, 4, "p.png"));
    Texture::setDefaultPixelFormat(PixelFormat::RGBA4444);
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("p.plist"));
    Texture* sheet = TextureCache::getInstance().getTextureForKey("p.png");
    SDL_Surface* green = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(green, nullptr, 0xFF00FF00);
    // This texture has no file to be decoded from again, so its pixels have to stay in memory
    // after drawing.
    RefPtr<Texture> inMemory = Texture::createFromSurface(green, PixelFormat::RGBA8888, 1);
    SDL_FreeSurface(green);
    ASSERT_TRUE(sheet && inMemory);
    EXPECT_EQ(sheet->getCpuByteSize(), 8u * 4 * 2) << "16 bits a pixel until it is drawn";
    EXPECT_EQ(sheet->getDeviceByteSize(), 0u);

    auto scene = Scene::create();
    auto a = Sprite::createWithSpriteFrameName("f.png");
    auto b = Sprite::createWithTexture(inMemory.get());
    ASSERT_TRUE(a && b);
    a->setPosition(20, 20);
    b->setPosition(60, 20);
    scene->addChild(a);
    scene->addChild(b);
    drawFrame(*scene);
    EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixel(60, kH - 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(sheet->getSurface(), nullptr);
    EXPECT_EQ(sheet->getCpuByteSize(), 0u);
    // The sheet took 8 * 4 * 2 = 64 bytes in memory as RGBA4444, but the renderer keeps it at 4
    // bytes a pixel, 128 in all.
    EXPECT_EQ(sheet->getDeviceByteSize(), 8u * 4 * 4) << "what the renderer stores";
    EXPECT_EQ(inMemory->getCpuByteSize(), 8u * 4 * 4) << "nothing else could bring it back";
    // The first upload is not a reload; the count goes up when the picture has to be decoded
    // again.
    EXPECT_EQ(sheet->getReloadCount(), 0);
}

TEST_F(TextureTest, TextureOutlivesTheRendererThatDrewIt)
{
    writeSolidPNG("p.png", 4, 4, 0xFFFF0000);
    auto scene = Scene::create();
    auto s = Sprite::create("p.png");
    s->setPosition(20, 20);
    scene->addChild(s);
    // Drawing uploads the picture and drops the CPU copy, which is why the next renderer depends
    // on the file.
    drawFrame(*scene);
    // A new window renderer (the old one goes first) draws the same texture,
    // decoded again from its file.
    makeRenderer();
    drawFrame(*scene);
    EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(s->getTexture()->getReloadCount(), 1);
    // The copy decoded for the second renderer is let go after its upload as well.
    EXPECT_EQ(s->getTexture()->getCpuByteSize(), 0u);

    // Without its file the picture is not drawn, and the log says why.
    std::filesystem::remove(dir / "p.png");
    // The file has to be gone before the new renderer draws; by now neither a CPU copy nor the old
    // renderer's texture is left to fall back on.
    makeRenderer();
    drawFrame(*scene);
    EXPECT_EQ(pixel(20, kH - 20) & 0xFFFFFF, 0u);
    EXPECT_TRUE(logged("p.png"));
}

namespace {
// Four upright bands, 20 px each: red, green, blue, white.
uint32_t band(int x, int)
{
    static constexpr uint32_t kBands[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Valid for x below 80, the width of the pictures made with it.
    return kBands[x / 20];
}
} // namespace

TEST_F(TextureTest, AFittedPictureIsScaledToItsHeightAndCutAroundItsMiddle)
{
    writePNG("bands.png", 80, 20, band);
    // The fit gives a height and a largest width, 0 meaning no limit. {40, 50} scales the 80x20
    // picture by 2 to 160x40 and keeps the middle 50 columns.
    struct Case {
        ImageFit fit;
        PixelFormat format;
        int wide, high;
    } cases[] = {
        {{10, 20}, PixelFormat::RGBA8888, 20, 10},  // 40 wide once scaled, the middle 20 kept
        {{10, 0}, PixelFormat::RGBA8888, 40, 10},   // no cut
        {{10, 100}, PixelFormat::RGBA8888, 40, 10}, // narrower than the cut
        {{40, 50}, PixelFormat::RGBA8888, 50, 40},  // scaled up
        {{20, 80}, PixelFormat::RGBA8888, 80, 20},  // as it is
        {{10, 20}, PixelFormat::RGBA4444, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fit.height << " high, at most " << c.fit.maxWidth << " wide");
        // The first and the last case ask for the same fit in different formats. Without emptying
        // the cache the last would get the RGBA8888 texture back.
        TextureCache::getInstance().removeAllTextures();
        Texture::setDefaultPixelFormat(c.format);
        Texture* t = TextureCache::getInstance().addImage("bands.png", c.fit);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getPixelsWide(), c.wide);
        EXPECT_EQ(t->getPixelsHigh(), c.high);
        EXPECT_EQ(t->getPixelFormat(), c.format);
    }
    // What is kept of the middle cut: the green band's right half, then the blue band's left half.
    Texture::setDefaultPixelFormat(PixelFormat::RGBA8888);
    TextureCache::getInstance().removeAllTextures();
    Texture* t = TextureCache::getInstance().addImage("bands.png", {10, 20});
    ASSERT_TRUE(t && t->getSurface());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(t->getSurface(), SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(argb, nullptr);
    // Rows may be padded, so the step from one to the next comes from the pitch, in 4-byte pixels,
    // and not from the width.
    auto at = [&](int x, int y) { return static_cast<const uint32_t*>(argb->pixels)[y * (argb->pitch / 4) + x]; };
    // At half size each band is 10 wide and the cut keeps columns 10 to 29, so green lands in 0 to
    // 9 and blue in 10 to 19. The probes leave out the columns next to the joint, where scaling
    // could mix the two.
    for (int y : {0, 5, 9}) {
        for (int x : {0, 3, 7})
            EXPECT_EQ(at(x, y), 0xFF00FF00u) << x << "," << y;
        for (int x : {12, 16, 19})
            EXPECT_EQ(at(x, y), 0xFF0000FFu) << x << "," << y;
    }
    SDL_FreeSurface(argb);
}

TEST_F(TextureTest, AFittedPictureIsCachedApartAndDecodedAgainWithItsFit)
{
    writePNG("bands.png", 80, 20, band);
    Texture* whole = TextureCache::getInstance().addImage("bands.png");
    Texture* fitted = TextureCache::getInstance().addImage("bands.png", {10, 20});
    ASSERT_TRUE(whole && fitted);
    EXPECT_NE(whole, fitted);
    EXPECT_EQ(whole->getPixelsWide(), 80);
    // Name and fit together identify an entry: the same pair gives the same texture, while the
    // whole picture remains a second one.
    EXPECT_EQ(TextureCache::getInstance().addImage("bands.png", {10, 20}), fitted);
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 2u);

    // Drawn 1:1, then drawn by a new renderer: decoded again with the same fit.
    auto scene = Scene::create();
    auto s = Sprite::createWithTexture(fitted);
    s->setPosition(50, 50); // x 40..59 and y 45..54 on screen
    scene->addChild(s);
    drawFrame(*scene);
    EXPECT_EQ(fitted->getCpuByteSize(), 0u) << "its file can bring it back";
    makeRenderer();
    drawFrame(*scene);
    EXPECT_EQ(fitted->getReloadCount(), 1);
    EXPECT_FALSE(logged("not drawn"));
    // Green is now at x 40 to 49 and blue at 50 to 59. A reload that forgot the fit would squeeze
    // the four bands into these 20 pixels, with red at 43 and white at 56.
    EXPECT_EQ(pixel(43, kH - 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixel(56, kH - 50) & 0xFFFFFF, 0x0000FFu);

    // Forgetting the picture forgets what was scaled from it.
    s->removeFromParent();
    // Lets go of the sprite's hold on the texture; fitted itself is a plain pointer and is not
    // used after the removal.
    s = nullptr;
    TextureCache::getInstance().removeTextureForKey("bands.png");
    EXPECT_EQ(TextureCache::getInstance().getTextureCount(), 0u);
}

// The size of a picture for later comes from its PNG header alone; anything
// else is refused with the reason, never taken for a size.
TEST_F(TextureTest, PictureSizeIsReadFromThePngHeaderOrRefused)
{
    // Width and height differ, so swapping them would be noticed.
    writeSolidPNG("p.png", 7, 3, 0xFF000000);
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(Texture::readPictureSize((dir / "p.png").string(), w, h, &error)) << error;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 3);

    const std::string signature = "\x89PNG\r\n\x1a\n";
    // The length is given because the bytes start with zeros, at which a plain C string would end.
    // The cases below do the same for their sizes.
    const std::string ihdr = std::string("\0\0\0\x0dIHDR", 8);
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    for (const Case& c :
         {Case{"text", "not a picture at all, just text", "not a PNG"}, Case{"short", signature + ihdr, "not a PNG"},
          Case{"no width", signature + ihdr + std::string("\0\0\0\0\0\0\0\x05", 8), "is not drawn"},
          Case{"huge", signature + ihdr + std::string("\x7f\0\0\0\0\0\0\x05", 8), "is not drawn"}}) {
        SCOPED_TRACE(c.name);
        writeFile("bad.png", c.bytes);
        error.clear();
        // Clears the 7 and 3 read above, so that the check on w shows a refused picture writes no
        // width, not even the huge one.
        w = h = 0;
        EXPECT_FALSE(Texture::readPictureSize((dir / "bad.png").string(), w, h, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(w, 0);
    }
    EXPECT_FALSE(Texture::readPictureSize((dir / "none.png").string(), w, h, &error));
}

// A fitted picture drawn 1:1 shows what the GPU shows when it draws the whole
// picture scaled and centred: the same texels, at the same places.
TEST_F(TextureTest, AFittedPictureDrawnOneToOneLooksAsTheWholePictureScaledByTheRenderer)
{
    if (!frame.isAccelerated())
        GTEST_SKIP() << "the reference is a GPU's sampling";
    // A fixed seed gives the same noise on every run. It is captured by reference, so each pixel
    // moves it on; the unsigned arithmetic simply wraps. Noise makes neighbouring texels differ,
    // so sampling even slightly beside the right place shows.
    uint32_t seed = 12345;
    writePNG("noise.png", 41, 12, [&seed](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return 0xFF000000u | (seed >> 8);
    });
    // 30.75 wide once scaled by 0.75: the middle 20 are kept, 5.375 cut off each side.
    Texture* fitted = TextureCache::getInstance().addImage("noise.png", {9, 20});
    ASSERT_NE(fitted, nullptr);
    auto shot = [&](RefPtr<Sprite> sprite, float scale) {
        auto scene = Scene::create();
        sprite->setScale(scale);
        // The fitted picture, 20x9, then covers x 90 to 110 and y 96 to 105. The whole one starts
        // at 100 - 30.75 / 2 = 84.625, and the 5.375 cut off each side bring it to the same 90.
        sprite->setPosition(100, 100.5f); // every edge on a pixel's edge
        sprite->setBlendFunc(BlendFunc::DISABLE);
        scene->addChild(sprite);
        drawFrame(*scene);
        std::vector<uint32_t> px;
        for (int y = kH - 105; y < kH - 96; ++y) // rows 96 to 104, y up
            for (int x = 90; x < 110; ++x)
                px.push_back(pixel(x, y));
        return px;
    };
    // The scale of 0.75 is the fit's height over the picture's, 9 / 12, so both shots show the
    // same texels in the same 180 pixels.
    const std::vector<uint32_t> whole = shot(Sprite::create("noise.png"), 0.75f);
    const std::vector<uint32_t> cut = shot(Sprite::createWithTexture(fitted), 1);
    ASSERT_EQ(whole.size(), cut.size());
    int worst = 0;
    // Keeps the largest difference over red, green and blue; up to 2 steps of 255 are left for
    // rounding.
    for (size_t i = 0; i < whole.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((whole[i] >> shift) & 0xFF) - int((cut[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 2);
}
