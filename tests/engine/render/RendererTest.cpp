#include "RenderFixture.h"

#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteBatchNode.h"
#include "engine/render/TextureCache.h"

#include <cmath>

using namespace engine;

class RendererTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        writeSolidPNG("white.png", 16, 16, 0xFFFFFFFF);
        writeSolidPNG("red.png", 16, 16, 0xFFFF0000);
        scene = Scene::create();
    }
    RefPtr<Sprite> add(const std::string& file, Node* parent, Vec2 pos)
    {
        auto s = Sprite::create(file);
        s->setPosition(pos);
        parent->addChild(s);
        return s;
    }
    RefPtr<Scene> scene;
};

TEST_F(RendererTest, NestedRotatedAnchoredNodesPlaceCornersWhereExpected)
{
    // Parent at (100, 80), scaled 2, turned 90 degrees clockwise; the child
    // (16x16, anchored at its bottom-left) sits at (10, 0) inside it.
    auto parent = Node::create();
    parent->setPosition(100, 80);
    parent->setScale(2);
    parent->setRotation(90);
    scene->addChild(parent);
    auto child = add("white.png", parent.get(), {10, 0});
    child->setAnchorPoint({0, 0});

    AffineTransform t = child->getNodeToWorldTransform();
    const Vertex* q = child->getQuad();
    // Clockwise quarter turn maps (x, y) to (y, -x), then scale 2.
    struct Corner {
        int index;
        Vec2 expected;
    };
    for (Corner c : {Corner{0, {100, 60}}, Corner{1, {100, 28}}, Corner{2, {132, 60}}, Corner{3, {132, 28}}}) {
        Vec2 p = t.apply(q[c.index].position);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << "corner " << c.index;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << "corner " << c.index;
    }
    // And the pixels agree: inside x 100..132, y 28..60 (design, y up).
    drawFrame(*scene);
    EXPECT_EQ(pixel(116, kH - 44) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(97, kH - 44) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(116, kH - 63) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(116, kH - 25) & 0xFFFFFF, 0u);
}

TEST_F(RendererTest, TintAndOpacityReachTheVertexColours)
{
    struct Case {
        Color3B tint;
        uint8_t opacity, parentOpacity;
        int r, g, b; // over black
    };
    const Case cases[] = {
        {{255, 255, 255}, 255, 255, 255, 255, 255}, {{255, 0, 0}, 255, 255, 255, 0, 0},
        {{112, 79, 79}, 255, 255, 112, 79, 79},     {{255, 255, 255}, 128, 255, 128, 128, 128},
        {{0, 0, 255}, 255, 128, 0, 0, 128}, // the parent's opacity cascades
        {{255, 255, 255}, 0, 255, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tint.r) << "," << int(c.tint.g) << "," << int(c.tint.b) << " @"
                                        << int(c.opacity) << "/" << int(c.parentOpacity));
        scene->removeAllChildren();
        auto parent = Node::create();
        parent->setOpacity(c.parentOpacity);
        scene->addChild(parent);
        auto s = add("white.png", parent.get(), {50, 50});
        s->setColor(c.tint);
        s->setOpacity(c.opacity);
        drawFrame(*scene);
        uint32_t p = pixel(50, kH - 50);
        EXPECT_NEAR(red(p), c.r, 2);
        EXPECT_NEAR(green(p), c.g, 2);
        EXPECT_NEAR(blue(p), c.b, 2);
    }
}

TEST_F(RendererTest, HiddenNodesAndTheirChildrenAreNotDrawn)
{
    auto parent = Node::create();
    scene->addChild(parent);
    add("white.png", parent.get(), {50, 50});
    parent->setVisible(false);
    drawFrame(*scene);
    EXPECT_EQ(pixel(50, kH - 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(renderer->getLastFrameStats().quads, 0);
}

TEST_F(RendererTest, ZOrderDecidesWhatIsOnTop)
{
    auto a = add("white.png", scene.get(), {50, 50});
    auto b = add("red.png", scene.get(), {50, 50});
    a->setLocalZOrder(1); // added first, but drawn last
    drawFrame(*scene);
    EXPECT_EQ(pixel(50, kH - 50) & 0xFFFFFF, 0xFFFFFFu);
    a->setLocalZOrder(-1);
    drawFrame(*scene);
    EXPECT_EQ(pixel(50, kH - 50) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(RendererTest, BatchNodeOfThirtySpritesIsOneDrawCall)
{
    auto batch = SpriteBatchNode::create("white.png", 29);
    ASSERT_TRUE(batch);
    scene->addChild(batch);
    for (int i = 0; i < 30; ++i) {
        auto s = Sprite::createWithTexture(batch->getTexture());
        s->setPosition(10.f + 9 * i, 100);
        s->setColor(i % 2 ? Color3B::RED : Color3B::WHITE); // colours do not break a batch
        batch->addChild(s);
    }
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 1);
    EXPECT_EQ(renderer->getLastFrameStats().quads, 30);
    EXPECT_FALSE(logged("breaks the batch"));
}

TEST_F(RendererTest, AlternatingTexturesOrBlendsBreakBatches)
{
    for (int i = 0; i < 10; ++i)
        add(i % 2 ? "red.png" : "white.png", scene.get(), {10.f + 20 * i, 50});
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 10);

    scene->removeAllChildren();
    for (int i = 0; i < 10; ++i) {
        auto s = add("white.png", scene.get(), {10.f + 20 * i, 50});
        s->setBlendFunc(i < 5 ? BlendFunc::ALPHA : BlendFunc::ADDITIVE);
    }
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 2);
}

TEST_F(RendererTest, PlainShapesOfDrawNodesJoinOneCall)
{
    for (int i = 0; i < 3; ++i) {
        auto d = DrawNode::create();
        d->drawSolidRect({10.f + 40 * i, 10}, {40.f + 40 * i, 40}, Color4F(0, 1, 0, 1));
        d->drawSolidCircle({25.f + 40 * i, 80}, 12, 0, 24, Color4F(0, 0, 1, 1));
        scene->addChild(d);
    }
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 1);
    EXPECT_EQ(pixel(25, kH - 25) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixel(25, kH - 80) & 0xFFFFFF, 0x0000FFu);
    // Outside the disc's radius, inside its bounding square.
    EXPECT_EQ(pixel(25 + 10, kH - (80 + 10)) & 0xFFFFFF, 0u);
}

// Plain shapes before, between and after sprites of one picture: drawn from
// the picture's white block they join the sprites' batch and look the same.
TEST_F(RendererTest, PlainShapesJoinTheBatchOfAPictureWithAWhiteBlock)
{
    writePNG("sheet.png", 16, 16, [](int x, int y) { return x >= 12 && y < 4 ? 0xFFFFFFFFu : 0xFFFF0000u; });
    auto first = DrawNode::create();
    first->drawSolidRect({0, 150}, {kW, 240}, Color4F(0, 0, 0, 0.6f)); // a full-width bar, before any sprite
    scene->addChild(first);
    add("sheet.png", scene.get(), {20, 20});
    auto d = DrawNode::create();
    d->drawSolidRect({40, 10}, {140, 60}, Color4F(0, 1, 0, 1));
    d->drawSolidRect({60, 30}, {100, 50}, Color4F(0, 0, 1, 0.5f)); // over the green
    d->drawSolidCircle({200, 80}, 20, 0, 24, Color4F(1, 1, 0, 1));
    scene->addChild(d);
    add("sheet.png", scene.get(), {20, 120});
    const int probes[][2] = {{50, 20}, {80, 40}, {200, 80}, {200 + 18, 80 + 18}, {20, 20}, {20, 120}, {160, 200}};
    std::vector<uint32_t> seen[2];
    int calls[2] = {};
    for (int withWhite = 0; withWhite < 2; ++withWhite) {
        if (withWhite)
            TextureCache::getInstance().getTextureForKey("sheet.png")->setWhiteRect(Rect(12, 0, 4, 4));
        drawFrame(*scene);
        calls[withWhite] = renderer->getLastFrameStats().drawCalls;
        for (const auto& p : probes)
            seen[withWhite].push_back(pixel(p[0], kH - p[1]));
    }
    EXPECT_EQ(calls[0], 4);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(seen[1][0] & 0xFFFFFF, 0x00FF00u);
    for (size_t i = 0; i < seen[0].size(); ++i)
        for (int shift : {0, 8, 16})
            EXPECT_NEAR((seen[1][i] >> shift) & 0xFF, (seen[0][i] >> shift) & 0xFF, 1) << "probe " << i;
}

// A large sheet's white block far from its origin, and solid shapes as big as
// a 1280x720 frame among its sprites. SDL's software renderer fills textured
// triangles with 32-bit sums that such a shape overflows (a crash, or wrong
// texels): there a shape of triangles that large stays plain, while an
// upright rectangle, which it fills as a rectangle, still joins.
TEST_F(RendererTest, ScreenSizedSolidShapesAmongASheetsSpritesDrawTheirColour)
{
    constexpr int W = 1280, H = 720;
    renderer.reset();
    frame.destroy();
    Director::getInstance().setFrameSize({W, H});
    Director::getInstance().setDesignResolutionSize(W, H);
    ASSERT_TRUE(frame.create(W, H, rendererRequestFromEnvironment()));
    sdl = frame.getRenderer();
    renderer = std::make_unique<Renderer>(sdl);
    writePNG("wide.png", 4096, 16, [](int x, int) { return x >= 4088 ? 0xFFFFFFFFu : 0xFF0000FFu; });
    auto sheet = TextureCache::getInstance().addImage("wide.png");
    ASSERT_TRUE(sheet);
    sheet->setWhiteRect(Rect(4088, 0, 8, 8));
    struct Case {
        const char* shape;
        int callsSoftware;
    };
    for (const Case& c : {Case{"rect", 1}, Case{"triangle", 3}}) {
        SCOPED_TRACE(c.shape);
        auto s = Scene::create();
        auto below = Sprite::createWithTexture(sheet);
        below->setPosition(100, 100);
        s->addChild(below);
        auto d = DrawNode::create();
        if (std::string(c.shape) == "rect") {
            d->drawSolidRect({0, 0}, {W, H}, Color4F(0, 1, 0, 1));
        } else {
            const Vec2 corners[3] = {{-W, -H}, {2.f * W, -H}, {W / 2.f, 2.f * H}};
            d->drawSolidPoly(corners, 3, Color4F(0, 1, 0, 1));
        }
        s->addChild(d);
        auto above = Sprite::createWithTexture(sheet);
        above->setPosition(600, 100);
        s->addChild(above);
        drawFrame(*s);
        EXPECT_EQ(renderer->getLastFrameStats().drawCalls, frame.isAccelerated() ? 1 : c.callsSoftware);
        EXPECT_EQ(pixel(W / 2, H / 2) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(pixel(W - 5, 5) & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(pixel(600, H - 100) & 0xFFFFFF, 0x0000FFu) << "the sprite above";
    }
}

TEST_F(RendererTest, DrawNodeAlphaBlendsOverWhatIsBelow)
{
    add("white.png", scene.get(), {50, 50});
    auto d = DrawNode::create();
    d->drawSolidRect({0, 0}, {kW, kH}, Color4F(0, 0, 0, 0.8f));
    scene->addChild(d);
    drawFrame(*scene);
    EXPECT_NEAR(red(pixel(50, kH - 50)), 51, 2);
}

TEST_F(RendererTest, FlippedSpritesMirrorTheirPicture)
{
    // Left half red, right half green.
    writePNG("halves.png", 16, 8, [](int x, int) { return x < 8 ? 0xFFFF0000u : 0xFF00FF00u; });
    writePNG("rows.png", 8, 16, [](int, int y) { return y < 8 ? 0xFFFF0000u : 0xFF00FF00u; });
    auto plain = add("halves.png", scene.get(), {40, 100});
    auto fx = add("halves.png", scene.get(), {80, 100});
    fx->setFlippedX(true);
    auto rows = add("rows.png", scene.get(), {120, 100});
    auto fy = add("rows.png", scene.get(), {160, 100});
    fy->setFlippedY(true);
    drawFrame(*scene);
    EXPECT_EQ(pixel(36, kH - 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(76, kH - 100) & 0xFFFFFF, 0x00FF00u);
    // Top row (y down in the picture) is red: above the centre on screen.
    EXPECT_EQ(pixel(120, kH - 104) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(160, kH - 104) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(RendererTest, LetterboxedFrameKeepsTheDesignAreaCentred)
{
    // A 320x240 frame showing a 160x60 design area: scale 2, bars of 60 above and below.
    Director::getInstance().setDesignResolutionSize(160, 60);
    ASSERT_FLOAT_EQ(Director::getInstance().getViewScale(), 2);
    auto s = add("white.png", scene.get(), {0, 0});
    s->setAnchorPoint({0, 0}); // design (0..16, 0..16) -> pixels x 0..32, y 148..180
    drawFrame(*scene);
    EXPECT_EQ(pixel(16, 170) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(16, 182) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(16, 145) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(35, 170) & 0xFFFFFF, 0u);
}

TEST_F(RendererTest, CurtainCoversTheDesignArea)
{
    add("white.png", scene.get(), {50, 50});
    renderer->beginFrame();
    renderer->drawScene(*scene, 1);
    renderer->drawCurtain(Color4F(0, 0, 0, 0.5f));
    renderer->endFrame();
    EXPECT_NEAR(red(pixel(50, kH - 50)), 128, 2);
}

TEST_F(RendererTest, ScreenshotIsAPngOfTheFrame)
{
    add("red.png", scene.get(), {50, 50});
    std::string path = (dir / "shot.png").string();
    renderer->requestScreenshot(path);
    drawFrame(*scene);
    EXPECT_TRUE(renderer->lastScreenshotSucceeded());
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    EXPECT_EQ(shot->w, kW);
    EXPECT_EQ(shot->h, kH);
    uint32_t p = static_cast<uint32_t*>(shot->pixels)[(kH - 50) * (shot->pitch / 4) + 50];
    EXPECT_EQ(p & 0xFFFFFF, 0xFF0000u);
    SDL_FreeSurface(shot);

    EXPECT_FALSE(renderer->saveScreenshot((dir / "no-such-folder" / "x.png").string()));
    EXPECT_TRUE(logged("cannot save screenshot"));
}

TEST_F(RendererTest, ClipKeepsDrawingInsideItsRectangle)
{
    auto d = DrawNode::create();
    d->drawSolidRect({0, 0}, {kW, kH}, Color4F(1, 1, 1, 1));
    renderer->beginFrame();
    renderer->pushClip(Rect(100, 100, 50, 20));
    d->visit(*renderer, AffineTransform::IDENTITY, 1, Color3B::WHITE);
    renderer->popClip();
    renderer->endFrame();
    EXPECT_EQ(pixel(120, kH - 110) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixel(120, kH - 125) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixel(95, kH - 110) & 0xFFFFFF, 0u);
}

// A picture that is mostly see-through (a layer of clouds): drawn large and
// upright with straight or additive blending, the GPU gets only the runs of
// its cells that are not clear, and the frame looks as it does with the quad
// drawn whole. Multiplying, turned or mirrored quads are drawn whole.
TEST_F(RendererTest, LargeQuadsLeaveOutTheClearPartsOfTheirPictureAndLookTheSame)
{
    // Transparent black, an opaque red block from texel 64 (the first of a
    // cell: its neighbour's margin must see it), a half-transparent blue band
    // across several cells and a green step that widens a row of cells down.
    writePNG("clouds.png", 512, 256, [](int x, int y) {
        if (x >= 64 && x < 96 && y >= 32 && y < 64)
            return 0xFFFF0000u;
        if (x >= 150 && x < 420 && y >= 100 && y < 140)
            return 0x800000FFu;
        if (x >= 256 && ((y >= 160 && y < 224 && x < 320) || (y >= 224 && x < 400)))
            return 0xFF00FF00u;
        return 0u;
    });
    Texture* clouds = TextureCache::getInstance().addImage("clouds.png");
    ASSERT_TRUE(clouds);
    ASSERT_TRUE(clouds->getAlphaCoverage());
    struct Case {
        const char* name;
        BlendFunc blend;
        float rotation;
        bool flipped;
        bool trimmed;   // with an accelerated renderer
        uint32_t block; // where the red block is when upright: design (55, 169), y up
    };
    const Case cases[] = {
        {"alpha", BlendFunc::ALPHA, 0, false, true, 0xFF0000},
        {"additive", BlendFunc::ADDITIVE, 0, false, true, 0xFF8080},
        {"multiply", BlendFunc::MULTIPLY, 0, false, false, 0x800000},
        {"turned", BlendFunc::ALPHA, 30, false, false, 0x808080},
        {"mirrored", BlendFunc::ALPHA, 0, true, false, 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = Scene::create();
        auto grey = DrawNode::create();
        grey->drawSolidRect({0, 0}, {kW, kH}, Color4F(0.5f, 0.5f, 0.5f, 1));
        s->addChild(grey);
        auto sprite = Sprite::createWithTexture(clouds);
        sprite->setPosition(160.3f, 120.7f);
        sprite->setScale(0.6f); // 307 x 154 pixels, cell edges between pixels
        sprite->setRotation(c.rotation);
        sprite->setFlippedX(c.flipped);
        sprite->setBlendFunc(c.blend);
        s->addChild(sprite);
        std::vector<uint32_t> whole, trimmed;
        for (bool on : {false, true}) {
            renderer->setTrimming(on);
            drawFrame(*s);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    (on ? trimmed : whole).push_back(pixel(x, y));
        }
        EXPECT_EQ(renderer->getLastFrameStats().trimmedQuads, c.trimmed && frame.isAccelerated() ? 1 : 0);
        EXPECT_EQ(whole[(kH - 169) * kW + 55] & 0xFFFFFF, c.block);
        int worst = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((whole[i] >> shift) & 0xFF) - int((trimmed[i] >> shift) & 0xFF)));
        EXPECT_LE(worst, 2) << "the largest difference of a channel";
    }
}

// Pixels that change make the picture's clear cells unknown again: what is
// drawn into them shows.
TEST_F(RendererTest, APictureWhosePixelsChangeIsDrawnWhole)
{
    SDL_Surface* clear = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(clear, nullptr, 0);
    RefPtr<Texture> t = Texture::createFromSurface(clear, PixelFormat::RGBA8888);
    SDL_FreeSurface(clear);
    ASSERT_TRUE(t && t->getAlphaCoverage());
    auto sprite = Sprite::createWithTexture(t.get());
    sprite->setPosition(kW / 2.f, kH / 2.f);
    scene->addChild(sprite);
    drawFrame(*scene);
    EXPECT_EQ(pixel(kW / 2, kH / 2) & 0xFFFFFF, 0u);

    SDL_Rect block{100, 100, 56, 56};
    SDL_FillRect(t->getSurface(), &block, 0xFF00FF00u);
    t->markDirty(block);
    EXPECT_FALSE(t->getAlphaCoverage());
    drawFrame(*scene);
    EXPECT_EQ(pixel(kW / 2, kH / 2) & 0xFFFFFF, 0x00FF00u);
}
