/*
 * Checks the glyph atlas against SDL_ttf itself, then through labels: sharing of glyphs, full
 * pages, missing characters and a reset under a living label. FontCache hands out the font and its
 * face, the atlas shapes text into placed glyphs that lie on its pages, and labels turn those into
 * quads. The atlas and the font cache are singletons, so tests that shrink or empty the atlas
 * change it for every label made or drawn afterwards. Global operator new is replaced here to
 * count allocations while a flag is set.
 */
#include "RenderFixture.h"

#include "engine/render/FontCache.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Label.h"

#include <SDL_ttf.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace engine;

namespace {

// operator new counted while armed: a label's text change must not allocate.
std::atomic<bool> g_counting{false};
// Atomic because operator new can be called from any thread, including ones a library starts.
std::atomic<int> g_news{0};

} // namespace

// Replaces the allocator for the whole program this is linked into, not just these tests; while
// the flag is off it merely forwards to malloc. Array new reaches it through its default form, but
// direct malloc calls, such as those of C libraries, are not counted.
void* operator new(size_t n)
{
    if (g_counting)
        ++g_news;
    // malloc(0) may return null, while operator new must return a usable pointer even for size
    // zero.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms must be replaced along with new, since the memory comes from malloc and has to go
// back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// One font file and the point size to open it at; the same file may appear at several sizes.
struct FontCase {
    const char* file;
    int size;
};

// Fonts of three kinds: TrueType with kerning, CFF, a display face.
const FontCase kFonts[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16},
                           {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 33},
                           {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Regular.otf", 21},
                           {"/usr/share/fonts/truetype/play/Play-Bold.ttf", 40}};

// Kerning pairs, ligatures, marks, spaces at either end, a closing "\n",
// characters the fonts lack, a lone space.
const char* const kTexts[] = {"$800",
                              "20km/25km",
                              "AVAWAY To.",
                              "Wolf fi ffi",
                              "  x",
                              "Ab ",
                              "(Qj)",
                              "Ünïcödé €",
                              " ",
                              "Tap to start Game\n",
                              "\xe4\xb8\xad\xe6\x96\x87 x",
                              "TATATA LT Vo"};

} // namespace

// Gives each test the sample fonts as files in its directory and drops the atlas pages afterwards.
class GlyphAtlasTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::filesystem::create_directories(dir / "fonts");
        std::filesystem::copy_file(kFonts[0].file, dir / "fonts/text.ttf");
        for (const FontCase& fc : kFonts) {
            const auto to = dir / "fonts" / std::filesystem::path(fc.file).filename();
            // DejaVuSans.ttf is listed at two sizes, and copy_file fails by default when its
            // target already exists.
            if (!std::filesystem::exists(to))
                std::filesystem::copy_file(fc.file, to);
        }
    }
    void TearDown() override
    {
        // The atlas outlives a test, so its pages are dropped here, before the base fixture is
        // taken down.
        GlyphAtlas::getInstance().reset();
        RenderTest::TearDown();
    }
    RefPtr<Label> make(const std::string& text, float size = 20)
    {
        return Label::createWithTTF(text, "fonts/text.ttf", size);
    }
    static GlyphFace* faceOf(TTF_Font* f) { return FontCache::getInstance().getFace(f); }
};

// Each line laid out from the atlas has SDL_ttf's size and, glyph by glyph,
// SDL_ttf's pixels (its glyphs are OR-ed where they touch).
TEST_F(GlyphAtlasTest, LinesMeasureAndLookAsSdlTtfRendersThem)
{
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    for (const FontCase& fc : kFonts) {
        TTF_Font* font =
            FontCache::getInstance().getFont("fonts/" + std::filesystem::path(fc.file).filename().string(), fc.size);
        ASSERT_TRUE(font) << fc.file;
        GlyphFace* face = faceOf(font);
        ASSERT_TRUE(face);
        for (const char* text : kTexts) {
            SCOPED_TRACE(std::string(fc.file) + " " + std::to_string(fc.size) + " \"" + text + "\"");
            int w = 0, h = 0;
            // SDL_ttf's own measure is the reference for the extent that shape() returns.
            ASSERT_EQ(TTF_SizeUTF8(font, text, &w, &h), 0);
            std::vector<PlacedGlyph> placed;
            const TextExtent e = atlas.shape(*face, text, &placed);
            EXPECT_EQ(e.width, w);
            EXPECT_EQ(e.height, h);

            SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
            ASSERT_TRUE(rendered);
            // In ARGB8888 the top byte of each 32-bit pixel is alpha, which holds the glyph's
            // coverage; the shifts by 24 below rely on that.
            SDL_Surface* want = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(rendered);
            std::vector<int> got(static_cast<size_t>(want->w) * want->h, 0);
            for (const PlacedGlyph& g : placed) {
                ASSERT_TRUE(g.glyph->page);
                SDL_Surface* page = g.glyph->page->getSurface();
                // The uv origin is a fraction of the page, so it is scaled back to pixels and
                // rounded to the nearest by adding 0.5. It marks the glyph's cell including its
                // rim, so the rim is skipped to reach the first real pixel.
                const int px = static_cast<int>(g.glyph->uv.origin.x * page->w + 0.5f) + GlyphAtlas::kGlyphRim;
                const int py = static_cast<int>(g.glyph->uv.origin.y * page->h + 0.5f) + GlyphAtlas::kGlyphRim;
                for (int r = 0; r < g.glyph->rows; ++r)
                    for (int c = 0; c < g.glyph->width; ++c) {
                        const int x = g.x + c, y = g.y + r;
                        // A glyph may reach past the edge of the line's surface; SDL_ttf has no
                        // pixel there to compare with.
                        if (x < 0 || y < 0 || x >= want->w || y >= want->h)
                            continue;
                        // The pitch is in bytes and may exceed the width times four, so rows are
                        // found through a byte pointer.
                        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(page->pixels) +
                                                                            (py + r) * page->pitch);
                        // Combines overlaps as SDL_ttf does: coverage 0x80 over 0x40 gives 0xC0,
                        // neither the larger value nor a blend.
                        got[static_cast<size_t>(y) * want->w + x] |= static_cast<int>(row[px + c] >> 24);
                    }
            }
            int worst = 0;
            for (int y = 0; y < want->h; ++y)
                for (int x = 0; x < want->w; ++x) {
                    const auto* row =
                        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(want->pixels) + y * want->pitch);
                    worst = std::max(
                        worst, std::abs(static_cast<int>(row[x] >> 24) - got[static_cast<size_t>(y) * want->w + x]));
                }
            // Only the largest difference is kept, so a bad text reports one failure rather than
            // one per pixel.
            EXPECT_EQ(worst, 0);
            SDL_FreeSurface(want);
        }
    }
}

TEST_F(GlyphAtlasTest, GlyphsAreRenderedOnceAndShared)
{
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    auto meter = make("20km/25km");
    ASSERT_TRUE(meter);
    const size_t glyphs = atlas.getGlyphCount();
    EXPECT_EQ(atlas.getPageCount(), 1u);
    auto money = make("$250");
    ASSERT_TRUE(money);
    // The 2, 5 and 0 were already rendered for the first label at the same font and size.
    EXPECT_EQ(atlas.getGlyphCount(), glyphs + 1) << "only '$' is new";
    const size_t known = atlas.getGlyphCount();

    // Once warm, a new text renders nothing and allocates nothing.
    g_news = 0;
    // Armed only around the two setString calls, so that the assertions' own allocations stay out
    // of the count. The strings are short enough for the in-place buffer of common std::string
    // implementations, and "$5025" has one character more than "$250", so the label needs spare
    // room for its quads too.
    g_counting = true;
    meter->setString("22km/25km");
    money->setString("$5025");
    g_counting = false;
    EXPECT_EQ(g_news, 0);
    EXPECT_EQ(atlas.getGlyphCount(), known);
    EXPECT_EQ(meter->getGlyphQuadCount(), 9u);

    // Both labels draw from the one page: one call for both.
    auto scene = Scene::create();
    meter->setPosition(100, 60);
    money->setPosition(220, 160);
    scene->addChild(meter);
    scene->addChild(money);
    drawFrame(*scene);
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 1);
}

TEST_F(GlyphAtlasTest, AFullAtlasDrawsNewGlyphsAsNothingAndKeepsTheLayout)
{
    auto before = make("Wolf Yes", 40);
    ASSERT_TRUE(before);
    const Size size = before->getContentSize();
    const size_t quads = before->getGlyphQuadCount();
    // Seven letters; the space takes up width but gets no quad.
    EXPECT_EQ(quads, 7u);

    // Room for a handful of 40-point glyphs on one page only.
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    // A page size of 64 and a limit of one page; the quad count and size were read before this,
    // while there was room.
    atlas.reset(64, 1);
    auto after = make("Wolf Yes", 40);
    ASSERT_TRUE(after);
    EXPECT_EQ(atlas.getPageCount(), 1u);
    EXPECT_EQ(after->getContentSize(), size) << "advances count for glyphs without room";
    EXPECT_GT(after->getGlyphQuadCount(), 0u);
    EXPECT_LT(after->getGlyphQuadCount(), quads);
    EXPECT_TRUE(logged("no room"));
    // Cleared so that the next check sees only messages from the second label, which brings new
    // glyphs to the full atlas.
    logs.clear();
    auto more = make("Quixotic zebras", 40);
    ASSERT_TRUE(more);
    EXPECT_EQ(atlas.getPageCount(), 1u);
    EXPECT_FALSE(logged("no room")) << "said once";

    // A glyph larger than a whole page never finds room.
    atlas.reset(16, 2);
    // The 60-point glyph cannot fit a 16-pixel page, so a second allowed page does not help; the
    // width still comes from its advance.
    auto huge = make("M", 60);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->getGlyphQuadCount(), 0u);
    EXPECT_GT(huge->getContentSize().width, 30);
}

TEST_F(GlyphAtlasTest, AFullPageOpensANewOne)
{
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    atlas.reset(128, 3);
    auto l = make("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 30);
    ASSERT_TRUE(l);
    EXPECT_GT(atlas.getPageCount(), 1u);
    EXPECT_LE(atlas.getPageCount(), 3u);
    // All 26 letters got a quad, so the three allowed pages were enough.
    EXPECT_EQ(l->getGlyphQuadCount(), 26u);
    // Drawn in one call per run of glyphs on one page.
    auto scene = Scene::create();
    l->setPosition(160, 120);
    scene->addChild(l);
    drawFrame(*scene);
    // Holds because each letter is new and pages fill in text order, so each page forms one
    // unbroken run. A text that returned to an earlier page would need more calls.
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, static_cast<int>(atlas.getPageCount()));
}

TEST_F(GlyphAtlasTest, ACharacterTheFontLacksShowsItsMissingGlyphBox)
{
    auto l = make("\xe4\xb8\xad", 30); // a CJK character, not in DejaVu Sans
    ASSERT_TRUE(l);
    EXPECT_EQ(l->getGlyphQuadCount(), 1u);
    EXPECT_GT(l->getContentSize().width, 5);
    auto scene = Scene::create();
    l->setPosition(160, 120);
    scene->addChild(l);
    drawFrame(*scene);
    // Counts bright pixels in a 40 by 40 window around the label; more than 20 means something
    // visible was drawn, not just a quad.
    int lit = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 140; x < 180; ++x)
            lit += red(pixel(x, y)) > 100;
    EXPECT_GT(lit, 20);
}

TEST_F(GlyphAtlasTest, LabelsLayOutAgainWhenTheAtlasDropsItsPages)
{
    auto l = make("GO", 40);
    ASSERT_TRUE(l);
    // The label keeps living while the page its quads were laid out on goes away; the next draw
    // has to notice and render the glyphs again.
    GlyphAtlas::getInstance().reset();
    EXPECT_EQ(GlyphAtlas::getInstance().getPageCount(), 0u);
    auto scene = Scene::create();
    l->setPosition(160, 120);
    scene->addChild(l);
    drawFrame(*scene);
    EXPECT_EQ(GlyphAtlas::getInstance().getPageCount(), 1u);
    EXPECT_EQ(l->getGlyphQuadCount(), 2u);
    // Samples one pixel row through the middle of the text.
    int lit = 0;
    for (int x = 100; x < 220; ++x)
        lit += red(pixel(x, kH - 120)) > 100;
    EXPECT_GT(lit, 5);
}
