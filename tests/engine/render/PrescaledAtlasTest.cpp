#include "RenderFixture.h"

#include "engine/render/PrescaledAtlas.h"
#include "engine/render/Sprite.h"

#include <atomic>
#include <cstdlib>

using namespace engine;

namespace {

// SDL's allocations, counted on their way to SDL's own functions.
std::atomic<int> g_sdlAllocations{0};
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;
void* SDLCALL countMalloc(size_t n)
{
    ++g_sdlAllocations;
    return g_malloc(n);
}
void* SDLCALL countCalloc(size_t n, size_t size)
{
    ++g_sdlAllocations;
    return g_calloc(n, size);
}
void* SDLCALL countRealloc(void* p, size_t n)
{
    ++g_sdlAllocations;
    return g_realloc(p, n);
}
void SDLCALL countFree(void* p) { g_free(p); }

} // namespace

class PrescaledAtlasTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!renderer->getPrescaledAtlas())
            GTEST_SKIP() << "only SDL's software renderer keeps scaled pictures";
        // Sharp detail everywhere, half-transparent bands and clear columns, so
        // that a shifted or differently sampled copy shows.
        writePNG("wide.png", kPictureW, kPictureH, [](int x, int y) {
            const uint32_t a = x % 37 < 3 ? 0 : (y / 10) % 2 ? 0xFF : 0x90;
            const uint32_t r = (x * 29 + y * 3) & 0xFF, g = (x * x + y * 17) & 0xFF, b = (x ^ (y * 5)) & 0xFF;
            return a << 24 | r << 16 | g << 8 | b;
        });
        // Something behind, so that blending shows too: strips too narrow to
        // be held themselves.
        writeSolidPNG("grey.png", kStrip, kH, 0xFF808080);
        scene = Scene::create();
        for (int x = 0; x < kW; x += kStrip) {
            auto strip = Sprite::create("grey.png");
            strip->setAnchorPoint({0, 0});
            strip->setPositionX(static_cast<float>(x));
            scene->addChild(strip, -1);
        }
    }

    // The picture at 0.8 (160 x 40 pixels), its bottom-left corner at `at`.
    RefPtr<Sprite> addWide(Vec2 at, Color3B tint = Color3B::WHITE, uint8_t opacity = 255)
    {
        auto s = Sprite::create("wide.png");
        s->setAnchorPoint({0, 0});
        s->setScale(0.8f);
        s->setPosition(at);
        s->setColor(tint);
        s->setOpacity(opacity);
        scene->addChild(s);
        return s;
    }

    // The picture made in memory (not through the cache), so that it keeps
    // the pixels it can be drawn into.
    RefPtr<Texture> inMemory() const
    {
        SDL_Surface* picture = IMG_Load((dir / "wide.png").string().c_str());
        RefPtr<Texture> t = picture ? Texture::createFromSurface(picture, PixelFormat::RGBA8888, 1) : nullptr;
        SDL_FreeSurface(picture);
        return t;
    }

    std::vector<uint32_t> frameDrawn(bool prescaling, int frames)
    {
        renderer->setPrescaling(prescaling);
        for (int i = 0; i < frames; ++i)
            drawFrame(*scene);
        std::vector<uint32_t> px;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                px.push_back(pixel(x, y));
        return px;
    }

    // Pixels whose channels differ by more than `tolerance`; the first in `where`.
    static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance,
                         std::string& where)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const uint32_t p = a[i], q = b[i];
            const int d =
                std::max({std::abs(red(p) - red(q)), std::abs(green(p) - green(q)), std::abs(blue(p) - blue(q))});
            if (d > tolerance && n++ == 0)
                where = "first at x " + std::to_string(i % kW) + ", y " + std::to_string(i / kW);
        }
        return n;
    }

    static constexpr int kPictureW = 200, kPictureH = 50, kStrip = 64;
    RefPtr<Scene> scene;
};

// A picture drawn from the atlas shows what SDL shows when it scales the
// picture itself, wherever it stands: inside, across any edge of the frame,
// tinted or not, faded or not. SDL's plain blending rounds a little
// differently from its tinting one, hence one step or two of tolerance.
TEST_F(PrescaledAtlasTest, PicturesFromTheAtlasLookAsWhenSDLScalesThemEachTime)
{
    struct Case {
        Vec2 at;
        Color3B tint;
        uint8_t opacity;
        const char* what;
        float scale = 0.8f;
    };
    const Case cases[] = {
        {{40, 100}, Color3B::WHITE, 255, "inside"},
        {{-67, 100}, Color3B::WHITE, 255, "across the left edge"},
        {{250, 30}, Color3B(52, 52, 52), 255, "across the right edge, tinted"},
        {{-150, 100}, Color3B::BLACK, 255, "ten pixels showing, tinted black"},
        {{100, 220}, Color3B::WHITE, 255, "across the top edge"},
        {{-20, -13}, Color3B(200, 120, 40), 255, "across the bottom-left corner, tinted"},
        {{30, 150}, Color3B::WHITE, 128, "faded"},
        {{-40.5f, 100.25f}, Color3B::WHITE, 255, "154 x 38.5 pixels from a fraction of a pixel", 0.77f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRenderer();
        scene->removeChildByTag(1);
        auto s = addWide(c.at, c.tint, c.opacity);
        s->setScale(c.scale);
        s->setTag(1);
        const std::vector<uint32_t> reference = frameDrawn(false, 1);
        const std::vector<uint32_t> fromAtlas = frameDrawn(true, 2);
        EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 1u) << "drawn from the atlas";
        std::string where;
        EXPECT_EQ(differing(reference, fromAtlas, 2, where), 0) << where;
    }
}

TEST_F(PrescaledAtlasTest, TilesAcrossBothEdgesDrawWithoutSDLAllocatingOnceHeld)
{
    // Two tiles of one layer, one across each edge, as the street's layers scroll.
    addWide({-97, 100}, Color3B(52, 52, 52));
    addWide({62, 100}, Color3B(52, 52, 52));
    addWide({222, 100}, Color3B(52, 52, 52));
    auto count = [&](bool prescaling) {
        renderer->setPrescaling(prescaling);
        for (int i = 0; i < 3; ++i)
            drawFrame(*scene);
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        SDL_SetMemoryFunctions(countMalloc, countCalloc, countRealloc, countFree);
        g_sdlAllocations = 0;
        drawFrame(*scene);
        SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free);
        return g_sdlAllocations.load();
    };
    // SDL scaling them itself makes temporary surfaces, every frame.
    EXPECT_GT(count(false), 0);
    EXPECT_EQ(count(true), 0);
    // One picture at one size and tint: one copy for the three.
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 1u);
}

TEST_F(PrescaledAtlasTest, LayersOfOnePictureInDifferentTintsAreOneDrawCall)
{
    addWide({-40, 20});
    addWide({-40, 50})->setScale(1); // unscaled, as the sky's colour between the backdrops
    addWide({-40, 80}, Color3B::BLACK);
    addWide({120, 80}, Color3B::BLACK);
    addWide({-40, 140}, Color3B(52, 52, 52));
    for (int i = 0; i < 2; ++i)
        drawFrame(*scene);
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 4u);
    // The grey strips, then every layer from the atlas.
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 2);
    EXPECT_EQ(renderer->getLastFrameStats().quads, kW / kStrip + 5);
    EXPECT_EQ(renderer->getLastFrameStats().atlasCopies, 4) << "copied in before this frame";
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().atlasCopies, 0);
}

TEST_F(PrescaledAtlasTest, OnlyWidePicturesAreHeld)
{
    struct Case {
        float scale;
        size_t held;
        const char* what;
    };
    const Case cases[] = {
        {0.8f, 1, "160 pixels of a 320 frame"},
        {1.0f, 1, "unscaled: held too, for the batch"},
        {0.38f, 0, "76 pixels: narrower than a quarter of the frame"},
        {0.4f, 1, "80 pixels: a quarter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRenderer();
        scene->removeChildByTag(1);
        auto s = addWide({10, 10});
        s->setScale(c.scale);
        s->setTag(1);
        for (int i = 0; i < 2; ++i)
            drawFrame(*scene);
        EXPECT_EQ(renderer->getPrescaledAtlas()->size(), c.held);
    }
    // Turned pictures are not upright blits: SDL draws them as triangles.
    makeRenderer();
    scene->removeChildByTag(1);
    auto turned = addWide({10, 10});
    turned->setRotation(30);
    for (int i = 0; i < 2; ++i)
        drawFrame(*scene);
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 0u);
}

TEST_F(PrescaledAtlasTest, AtlasFollowsChangedPixelsAndLetsGoOfWhatIsNoLongerDrawn)
{
    RefPtr<Texture> t = inMemory();
    ASSERT_TRUE(t);
    auto s = addWide({-30, 100});
    s->setTexture(t.get());
    for (int i = 0; i < 2; ++i)
        drawFrame(*scene);
    ASSERT_EQ(renderer->getPrescaledAtlas()->size(), 1u);

    // New pixels: drawn at once (by SDL), and held again at the next rebuild.
    SDL_FillRect(t->getSurface(), nullptr, SDL_MapRGBA(t->getSurface()->format, 0, 0, 255, 255));
    t->markDirty();
    drawFrame(*scene);
    EXPECT_EQ(blue(pixel(50, kH - 110)), 255);
    EXPECT_EQ(red(pixel(50, kH - 110)), 0);
    for (uint64_t i = 0; i < PrescaledAtlas::kRebuildGap; ++i)
        drawFrame(*scene);
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 1u);
    EXPECT_EQ(blue(pixel(50, kH - 110)), 255);
    EXPECT_EQ(red(pixel(50, kH - 110)), 0);

    // Pixels that change every frame are never copied: each copy would be stale at once.
    for (uint64_t i = 0; i < 2 * PrescaledAtlas::kRebuildGap + 2; ++i) {
        const Uint8 shade = static_cast<Uint8>(i);
        SDL_FillRect(t->getSurface(), nullptr, SDL_MapRGBA(t->getSurface()->format, shade, 0, 255, 255));
        t->markDirty();
        drawFrame(*scene);
        ASSERT_EQ(red(pixel(50, kH - 110)), shade) << "frame " << i;
    }
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 0u);

    // Gone from the scene: the copy and the picture it keeps are let go.
    s->removeFromParent();
    for (uint64_t i = 0; i <= PrescaledAtlas::kForgetAfter + 1; ++i)
        drawFrame(*scene);
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 0u);
    EXPECT_EQ(renderer->getPrescaledAtlas()->byteSize(), 0u);
}

TEST_F(PrescaledAtlasTest, PicturesAcrossTheTopOrBottomAreHeldOnlyForTheRowsOnScreen)
{
    // 160 x 40 pixels, the top 15 rows above the frame (design y up); below
    // it one wholly on screen (another tint), which the atlas holds first (taller).
    auto s = addWide({-20, kH - 25.f});
    addWide({-20, 60}, Color3B(200, 200, 200));
    auto bytes = [&] { return renderer->getPrescaledAtlas()->byteSize(); };
    auto rowsHeld = [&] { return static_cast<int>(bytes() / (4 * (160 + 1))) - 1 - 40; };
    const std::vector<uint32_t> reference = frameDrawn(false, 1);
    std::string where;
    EXPECT_EQ(differing(reference, frameDrawn(true, 2), 2, where), 0) << where;
    EXPECT_EQ(rowsHeld(), 25);

    // Down by 10: 35 rows on screen, drawn right at once, all held at the next rebuild.
    s->setPositionY(kH - 35.f);
    const std::vector<uint32_t> lower = frameDrawn(false, 1);
    EXPECT_EQ(differing(lower, frameDrawn(true, 1), 2, where), 0) << where;
    EXPECT_EQ(differing(lower, frameDrawn(true, PrescaledAtlas::kRebuildGap), 2, where), 0) << where;
    EXPECT_EQ(rowsHeld(), 35);
    // Back up: the rows held cover it.
    const uint64_t rebuilds = renderer->getPrescaledAtlas()->rebuilds();
    s->setPositionY(kH - 25.f);
    EXPECT_EQ(differing(reference, frameDrawn(true, PrescaledAtlas::kRebuildGap), 2, where), 0) << where;
    EXPECT_EQ(renderer->getPrescaledAtlas()->rebuilds(), rebuilds);

    // Across the bottom: the rows above it.
    makeRenderer();
    s->setPositionY(-12);
    const std::vector<uint32_t> bottom = frameDrawn(false, 1);
    EXPECT_EQ(differing(bottom, frameDrawn(true, 2), 2, where), 0) << where;
    EXPECT_EQ(rowsHeld(), 28);
}

TEST_F(PrescaledAtlasTest, APictureTheGameLetsGoOfIsLetGoAtOnce)
{
    Sprite* s = addWide({10, 10}).get();
    const size_t before = Texture::getMemoryInUse().textures;
    {
        RefPtr<Texture> t = inMemory();
        ASSERT_TRUE(t);
        s->setTexture(t.get()); // the sprite holds it alone
    }
    for (int i = 0; i < 2; ++i)
        drawFrame(*scene);
    ASSERT_EQ(renderer->getPrescaledAtlas()->size(), 1u);
    EXPECT_EQ(Texture::getMemoryInUse().textures, before + 1);

    // The scene's next frame no longer has it: neither the copy nor the picture stays.
    scene->removeAllChildren();
    drawFrame(*scene);
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 0u);
    EXPECT_EQ(Texture::getMemoryInUse().textures, before);
}

TEST_F(PrescaledAtlasTest, AnAtlasDrawnOverForANewSetShowsEachPictureAtItsNewPlace)
{
    // Four tints, one below the other in the atlas in the order drawn.
    auto first = addWide({-20, 10}, Color3B(52, 52, 52));
    addWide({-20, 60}, Color3B(200, 120, 40));
    addWide({-20, 110}, Color3B(40, 200, 120));
    auto last = addWide({-20, 160}, Color3B(120, 40, 200));
    for (int i = 0; i < 2; ++i)
        drawFrame(*scene);
    ASSERT_EQ(renderer->getPrescaledAtlas()->size(), 4u);
    const size_t bytes = renderer->getPrescaledAtlas()->byteSize();
    std::string where;
    // Each one let go once no longer drawn; the atlas stays while at least half of it is in use.
    auto without = [&](Sprite* gone) {
        gone->removeFromParent();
        const uint64_t rebuilds = renderer->getPrescaledAtlas()->rebuilds();
        const std::vector<uint32_t> reference = frameDrawn(false, 1);
        EXPECT_EQ(differing(reference, frameDrawn(true, PrescaledAtlas::kForgetAfter + 2), 2, where), 0) << where;
        EXPECT_EQ(renderer->getPrescaledAtlas()->rebuilds(), rebuilds + 1);
        EXPECT_EQ(renderer->getPrescaledAtlas()->byteSize(), bytes);
    };
    // The last goes: the others stay where they are, nothing is copied.
    without(last.get());
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 3u);
    EXPECT_EQ(renderer->getPrescaledAtlas()->copiedInLastRebuild(), 0u);
    // The first goes: the other two move up and are copied again.
    without(first.get());
    EXPECT_EQ(renderer->getPrescaledAtlas()->size(), 2u);
    EXPECT_EQ(renderer->getPrescaledAtlas()->copiedInLastRebuild(), 2u);
}
