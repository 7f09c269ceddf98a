/*
 * Drives parallax nodes, particle systems, frame animations and render targets through the
 * Director, then checks their state or the pixels they leave. Time passes only in step(), which
 * updates the Director by sixtieths of a second and draws nothing; drawFrame() draws the scene
 * once and pixel() reads that frame. Tests that look at pixels therefore step first, draw next and
 * read last. Scene positions count y upwards while pixel() counts it downwards, hence the many kH
 * - y expressions.
 */
#include "RenderFixture.h"
#include "tests/support/TexturePixels.h"

#include "engine/actions/Actions.h"
#include "engine/render/Animation.h"
#include "engine/render/ParallaxNode.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Sprite.h"

using namespace engine;

class NodesTest : public RenderTest {
protected:
    void SetUp() override
    {
        // The base resets the Director, so the scene can only be started after it.
        RenderTest::SetUp();
        scene = Scene::create();
        Director::getInstance().runWithScene(scene);
    }
    // The fixed step turns frame counts into time: step(30) is half a second, whatever the speed
    // of the machine.
    static void step(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Director::getInstance().update(1.f / 60);
    }
    RefPtr<Scene> scene;
};

// --- parallax ---------------------------------------------------------------------------

TEST_F(NodesTest, ParallaxChildSitsAtNodePositionTimesRatioPlusOffset)
{
    struct Case {
        Vec2 ratio, offset, nodePos;
    };
    // For the fourth case x is -1000 * 0.05 + 641 = 591 and y is 25 * 0 + 90 = 90: a ratio of 0
    // pins the child to its offset on that axis.
    const Case cases[] = {
        {{1, 0}, {1, 40}, {0, 0}},          {{1, 0}, {1, 40}, {-300, 0}},
        {{0.3f, 0}, {1, 80}, {-300, 0}},    {{0.05f, 0}, {641, 90}, {-1000, 25}},
        {{0.5f, 0.5f}, {0, 0}, {100, -60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio.x << "," << c.ratio.y << " at " << c.nodePos.x);
        auto p = ParallaxNode::create();
        scene->addChild(p);
        auto tile = Node::create();
        p->addChild(tile, -1, c.ratio, c.offset);
        // The move comes after the child was added, with no update or draw before the check, so
        // the child's place has to be right as soon as it is asked for.
        p->setPosition(c.nodePos);
        // The child's position is in the node's space, so it has to be taken through the node to
        // compare it with the formula, which gives a place in the world.
        Vec2 world = p->convertToWorldSpace(tile->getPosition());
        EXPECT_NEAR(world.x, c.nodePos.x * c.ratio.x + c.offset.x, 1e-3);
        EXPECT_NEAR(world.y, c.nodePos.y * c.ratio.y + c.offset.y, 1e-3);
        p->removeFromParent();
    }
}

TEST_F(NodesTest, ParallaxRecordsKeepTheOrderOfAdditionAndSetOffsetMovesTheChild)
{
    auto p = ParallaxNode::create();
    scene->addChild(p);
    std::vector<RefPtr<Node>> tiles;
    // The z orders fall as the index rises, so a list sorted by z would come out reversed and fail
    // the check of the records.
    const int z[] = {-1, -2, -3, -4};
    for (int i = 0; i < 4; ++i) {
        tiles.push_back(Node::create());
        p->addChild(tiles.back(), z[i], Vec2(1.f / (i + 1), 0), Vec2(10.f * i, 5));
    }
    const auto& records = p->getParallaxArray();
    ASSERT_EQ(records.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i]->getChild(), tiles[i].get());

    p->setPosition(-200, 0);
    PointObject* second = records[1].get();
    // Here the second tile is at -200 * 0.5 + 10 = -90; the larger offset takes it to 60 although
    // the node has not moved.
    Vec2 before = p->convertToWorldSpace(tiles[1]->getPosition());
    second->setOffset(second->getOffset() + Vec2(150, 0));
    Vec2 after = p->convertToWorldSpace(tiles[1]->getPosition());
    EXPECT_NEAR(after.x - before.x, 150, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    EXPECT_EQ(second->getOffset(), Vec2(160, 5));
    // Moving the node later keeps the new offset.
    p->setPosition(-300, 0);
    EXPECT_NEAR(p->convertToWorldSpace(tiles[1]->getPosition()).x, -300 * 0.5f + 160, 1e-3);
}

TEST_F(NodesTest, ParallaxNodeMovedByAnActionPlacesItsChildren)
{
    auto p = ParallaxNode::create();
    scene->addChild(p);
    auto tile = Node::create();
    p->addChild(tile, 0, Vec2(0.5f, 0), Vec2(0, 0));
    p->runAction(MoveBy::create(0.5f, Vec2(-100, 0)));
    // Thirty steps make up the action's 0.5 s, so the node ends at x -100 and its child, at ratio
    // 0.5, at -50. The tolerance is wider here because the position is reached through many float
    // additions.
    step(30);
    EXPECT_NEAR(p->convertToWorldSpace(tile->getPosition()).x, -50, 1e-2);
}

// --- particles --------------------------------------------------------------------------

TEST_F(NodesTest, ParticlePresetsEmitMoveAndFade)
{
    struct Case {
        ParticleSystem::Preset preset;
        const char* name;
        bool rises; // fire and smoke go up
    };
    for (Case c : {Case{ParticleSystem::Preset::Smoke, "smoke", true}, Case{ParticleSystem::Preset::Fire, "fire", true},
                   Case{ParticleSystem::Preset::Meteor, "meteor", false}}) {
        SCOPED_TRACE(c.name);
        auto p = ParticleSystem::create(c.preset);
        ASSERT_TRUE(p);
        // A fixed seed, so that the counts and pixels below don't vary from run to run.
        p->setSeed(7);
        p->setPosition(160, 60);
        scene->addChild(p);
        step(60);
        EXPECT_GT(p->getParticleCount(), 10u);
        EXPECT_LE(p->getParticleCount(), p->getTotalParticles());
        drawFrame(*scene);
        EXPECT_GT(renderer->getLastFrameStats().quads, 10);
        // However many particles there are, they go out as one batch. The scene holds nothing
        // else, because each preset is removed at the end of its round.
        EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 1);
        if (c.rises) {
            // More light above the emitter than below it.
            int above = 0, below = 0;
            // The emitter stands at (160, 60), so the columns are centred on it and the two rows
            // lie 40 pixels above and 40 below it.
            for (int x = 120; x < 200; ++x) {
                above += red(pixel(x, kH - 100));
                below += red(pixel(x, kH - 20));
            }
            EXPECT_GT(above, below);
        }
        p->removeFromParent();
    }
}

TEST_F(NodesTest, ParticleTextureIsSoftAndRound)
{
    Texture* t = ParticleSystem::getDefaultTexture();
    ASSERT_NE(t, nullptr);
    SDL_Surface* s = t->getSurface();
    // The pitch is in bytes and a pixel has four, so pitch / 4 is the length of a row in pixels;
    // the top byte is the alpha.
    auto a = [&](int x, int y) {
        return static_cast<int>(static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] >> 24);
    };
    int c = s->w / 2;
    EXPECT_GT(a(c, c), 240);
    EXPECT_EQ(a(0, 0), 0) << "corners are clear: no squares";
    EXPECT_EQ(a(s->w - 1, s->h - 1), 0);
    // Alpha has to fall strictly along the middle row: from the centre to halfway out, and again
    // to the last column but one.
    EXPECT_GT(a(c, c), a(c + c / 2, c));
    EXPECT_GT(a(c + c / 2, c), a(s->w - 2, c));
}

TEST_F(NodesTest, PausedParticlesStandStillAndHiddenOnesAreNotDrawn)
{
    auto p = ParticleSystem::createFire();
    p->setPosition(100, 100);
    scene->addChild(p);
    step(30);
    size_t n = p->getParticleCount();
    p->pause();
    step(30);
    EXPECT_EQ(p->getParticleCount(), n);
    p->resume();
    step(5);
    // This needs a preset whose count is still changing after 35 active steps; one that had
    // settled at a constant count would fail here without any fault in resume().
    EXPECT_NE(p->getParticleCount(), n);
    p->setVisible(false);
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().quads, 0);
}

TEST_F(NodesTest, FreeParticlesStayBehindWhenTheEmitterMoves)
{
    auto trail = ParticleSystem::createMeteor();
    auto grouped = ParticleSystem::createMeteor();
    grouped->setPositionType(ParticleSystem::PositionType::Grouped);
    // With no speed, gravity or spread, and equal start and end sizes, particles stay where they
    // were emitted. Any shift seen later comes from moving the emitter.
    for (auto* p : {trail.get(), grouped.get()}) {
        p->setSpeed(0);
        p->setSpeedVar(0);
        p->setGravity(Vec2::ZERO);
        p->setPosVar(Vec2::ZERO);
        p->setStartSize(8);
        p->setEndSize(8);
        p->setPosition(50, 120);
        scene->addChild(p);
    }
    step(20);
    // No step follows the move, so nothing is emitted at x 250: light there can only be particles
    // carried along.
    trail->setPosition(250, 120);
    grouped->setPosition(250, 120);
    trail->stopSystem();
    grouped->stopSystem();
    drawFrame(*scene);
    // The trail's particles are still at x 50; the grouped ones moved along.
    EXPECT_GT(blue(pixel(50, kH - 120)), 20);
    // With the trail gone only the grouped emitter is drawn. The dark pixel at x 50 shows that the
    // light there was the trail's, and that the grouped particles left nothing behind.
    scene->removeChild(trail.get());
    drawFrame(*scene);
    EXPECT_EQ(blue(pixel(50, kH - 120)), 0);
    EXPECT_GT(blue(pixel(250, kH - 120)), 20);
}

TEST_F(NodesTest, FiniteEmitterCanRemoveItselfWhenDone)
{
    auto p = ParticleSystem::createFire();
    // Emission lasts 12 steps and a particle lives 18, so after 20 steps the emitter is inactive
    // with particles possibly still alive, and after 60 the last has long died.
    p->setDuration(0.2f);
    p->setLife(0.3f);
    p->setLifeVar(0);
    p->setAutoRemoveOnFinish(true);
    scene->addChild(p);
    step(20);
    EXPECT_FALSE(p->isActive());
    step(40);
    // The test's own reference keeps the node alive after its removal, so its parent can still be
    // asked for.
    EXPECT_EQ(p->getParent(), nullptr);
}

// --- frame animation --------------------------------------------------------------------

TEST_F(NodesTest, AnimateShowsEachFrameForItsDelayAndEndsOnTheLast)
{
    // The sheet is one plain colour: the frames differ only in their rectangles, and
    // isFrameDisplayed() tells them apart, not the pixels.
    writeSolidPNG("frames.png", 40, 10, 0xFFFFFFFF);
    Texture* tex = TextureCache::getInstance().addImage("frames.png");
    std::vector<RefPtr<SpriteFrame>> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(SpriteFrame::create(tex, Rect(10.f * i, 0, 10, 10)));
    auto sprite = Sprite::createWithSpriteFrame(frames[0].get());
    scene->addChild(sprite);
    auto anim = Animation::createWithSpriteFrames(frames, 0.15f); // 9 frames at 60 Hz each
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.6f);
    sprite->runAction(Animate::create(anim));
    std::vector<int> shown;
    for (int f = 0; f < 40; ++f) {
        // Stepping before recording makes shown[f] the state after f + 1 updates: shown[8] follows
        // nine steps, or 0.15 s, and is the first to hold frame 1. Exactly one match per step is
        // needed for the size of 40 below.
        step(1);
        for (int i = 0; i < 4; ++i)
            if (sprite->isFrameDisplayed(frames[i].get()))
                shown.push_back(i);
    }
    // Frame i is up from step 9i (counting from 1) to 9i + 8, then the last stays.
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown[7], 0);
    EXPECT_EQ(shown[8], 1);
    EXPECT_EQ(shown[17], 2);
    EXPECT_EQ(shown[26], 3);
    EXPECT_EQ(shown[39], 3);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(NodesTest, RepeatedAnimationCyclesAndSkipsNonSprites)
{
    writeSolidPNG("frames.png", 20, 10, 0xFFFFFFFF);
    Texture* tex = TextureCache::getInstance().addImage("frames.png");
    auto a = SpriteFrame::create(tex, Rect(0, 0, 10, 10));
    auto b = SpriteFrame::create(tex, Rect(10, 0, 10, 10));
    auto sprite = Sprite::createWithSpriteFrame(a.get());
    scene->addChild(sprite);
    auto anim = Animation::createWithSpriteFrames(std::vector<SpriteFrame*>{a.get(), b.get()}, 0.2f);
    sprite->runAction(RepeatForever::create(Animate::create(anim)));
    // Both stops lie one step past a change (13 steps are 0.217 s, 25 are 0.417 s), so rounding in
    // the summed time can't tip the result.
    step(13); // 0.2 s on frame a, then b
    EXPECT_TRUE(sprite->isFrameDisplayed(b.get()));
    step(12);
    EXPECT_TRUE(sprite->isFrameDisplayed(a.get()));

    auto plain = Node::create();
    scene->addChild(plain);
    plain->runAction(Animate::create(anim));
    step(30); // nothing to show it on, nothing breaks
    EXPECT_FALSE(Animation::create()->addSpriteFrameWithName("missing.png"));
}

// --- render targets ---------------------------------------------------------------------

TEST_F(NodesTest, MultiplyBlendTintsAPictureInARenderTarget)
{
    // A grain picture: left half white, right half mid grey.
    writePNG("noise.png", 8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0xFF808080u; });
    auto rt = RenderTarget::create(100, 50);
    ASSERT_TRUE(rt);
    auto noise = Sprite::create("noise.png");
    noise->setPosition(50, 25);
    // Scales of 12.5 and 6.25 stretch the 8 x 8 picture over the whole target, with the seam
    // between white and grey at x 50.
    noise->setScale(100 / 8.f, 50 / 8.f);
    noise->setBlendFunc(BlendFunc::MULTIPLY);
    rt->beginWithClear(Color4F(1.0f, 0.5f, 0.2f, 1.0f));
    rt->drawNode(noise.get());
    rt->end();

    auto tinted = Sprite::createWithTexture(rt->getTexture());
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->getContentSize(), Size(100, 50));
    tinted->setAnchorPoint({0, 0});
    tinted->setPosition(20, 20);
    scene->addChild(tinted);
    std::string path = (dir / "multiply.png").string();
    // The request has to come before the frame it is to capture.
    renderer->requestScreenshot(path);
    drawFrame(*scene);
    ASSERT_TRUE(renderer->lastScreenshotSucceeded());
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    // A loaded PNG may have another pixel layout, and the lambda below reads 32-bit ARGB words.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    auto at = [&](int x, int y) { return static_cast<uint32_t*>(shot->pixels)[(kH - y) * (shot->pitch / 4) + x]; };
    // White half: the clear colour itself. Grey half: the clear colour times 128/255.
    uint32_t white = at(20 + 25, 20 + 25), grey = at(20 + 75, 20 + 25);
    EXPECT_NEAR(red(white), 255, 2);
    EXPECT_NEAR(green(white), 128, 2);
    EXPECT_NEAR(blue(white), 51, 2);
    EXPECT_NEAR(red(grey), 128, 2);
    EXPECT_NEAR(green(grey), 64, 2);
    EXPECT_NEAR(blue(grey), 26, 2);
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0u) << "nothing outside the picture";
    SDL_FreeSurface(shot);
}

TEST_F(NodesTest, RenderTargetDrawsWithTheGamesRendererOrElseInSoftware)
{
    writeSolidPNG("dot.png", 10, 10, 0xFFFF0000);
    for (bool host : {true, false}) {
        SCOPED_TRACE(host ? "with the game's renderer" : "in software");
        // Emptying the cache makes each round load the picture anew, so the reload count starts
        // from zero.
        TextureCache::getInstance().removeAllTextures();
        auto dot = Sprite::create("dot.png");
        ASSERT_TRUE(dot);
        scene->addChild(dot);
        drawFrame(*scene); // the renderer holds the picture, its CPU copy is gone
        dot->removeFromParent();
        ASSERT_EQ(dot->getTexture()->getSurface(), nullptr);
        // The sink decides which way the target is drawn, so it is set before the target is
        // created.
        Director::getInstance().setRenderSink(host ? renderer.get() : nullptr);

        auto rt = RenderTarget::create(10, 20);
        ASSERT_TRUE(rt);
        dot->setAnchorPoint({0, 0});
        dot->setPosition(0, 10);
        rt->beginWithClear(Color4F(0, 0, 1, 1));
        rt->drawNode(dot.get());
        rt->end();
        EXPECT_EQ(pixelOf(rt->getTexture(), 5, 2), Color4B(255, 0, 0, 255));
        EXPECT_EQ(pixelOf(rt->getTexture(), 5, 17), Color4B(0, 0, 255, 255));
        // Only a software target needs the file decoded again.
        EXPECT_EQ(dot->getTexture()->getReloadCount(), host ? 0 : 1);

        auto shown = Sprite::createWithTexture(rt->getTexture());
        shown->setAnchorPoint({0, 0});
        shown->setPosition(100, 100);
        scene->addChild(shown);
        drawFrame(*scene);
        // The target's 20 rows stand at y 100 to 120, so y 118 is in its red upper half and y 103
        // in its blue lower one.
        EXPECT_EQ(pixel(105, kH - 100 - 18) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pixel(105, kH - 100 - 3) & 0xFFFFFF, 0x0000FFu);
        shown->removeFromParent();
        Director::getInstance().setRenderSink(nullptr);
    }
}

TEST_F(NodesTest, RenderTargetKeepsTheClearAlphaAndIsUpright)
{
    auto rt = RenderTarget::create(10, 20);
    ASSERT_TRUE(rt);
    writeSolidPNG("dot.png", 10, 10, 0xFFFF0000);
    auto dot = Sprite::create("dot.png");
    dot->setAnchorPoint({0, 0});
    dot->setPosition(0, 10); // upper half, y up
    // An alpha of 0.1 is 25.5 of 255, stored as 26. The blue stays at 255, so the colour is not
    // multiplied by the alpha.
    rt->beginWithClear(Color4F(0, 0, 1, 0.1f));
    rt->drawNode(dot.get());
    rt->end();
    SDL_Surface* s = rt->getTexture()->getSurface();
    auto px = [&](int x, int y) { return static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]; };
    EXPECT_EQ(px(5, 2), 0xFFFF0000u) << "the top rows of the picture hold the upper half";
    EXPECT_EQ(alpha(px(5, 17)), 26);
    EXPECT_EQ(blue(px(5, 17)), 255);
    // A zero width yields no target, and a log line that names the class.
    EXPECT_FALSE(RenderTarget::create(0, 10));
    EXPECT_TRUE(logged("RenderTarget"));
}
