/*
 * Checks labels from the outside: line counts and sizes, wrapping in a box, alignment, outline,
 * tint, font caching and failure to load. Most tests compare a label with a second one of known
 * layout instead of fixed pixel sizes, so they depend little on the font's exact metrics. Those
 * that need pixels add labels to a scene, draw one frame and read it back. Three measures must be
 * kept apart: the content size, which follows the box, the text rectangle, and the bounds of the
 * glyphs alone.
 */
#include "RenderFixture.h"

#include "engine/render/DrawNode.h"
#include "engine/render/FontCache.h"
#include "engine/render/Label.h"

using namespace engine;

// Offers a font file, a short way to make labels and a row scanner for drawn frames.
class LabelTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::filesystem::create_directories(dir / "fonts");
        // The base SetUp has to run first, as the copy goes into the fixture's directory; labels
        // then name the font by its relative path.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "fonts/text.ttf");
    }
    // By default there is no box, so lines break only at "\n". The result is null when the font
    // can't be loaded, so tests assert it before use.
    RefPtr<Label> make(const std::string& text, float size = 20, Size box = Size::ZERO,
                       TextHAlignment h = TextHAlignment::LEFT)
    {
        return Label::createWithTTF(text, "fonts/text.ttf", size, box, h);
    }
    // Columns [x0, x1) of the frame row y that hold lit pixels.
    std::pair<int, int> litSpan(int y) const
    {
        // Both ends are lit columns themselves: a row lit from 70 to 90 gives {70, 90}. A dark row
        // gives {-1, -1}, so callers check for a negative value first. Rows count from the top of
        // the frame.
        int first = -1, last = -1;
        for (int x = 0; x < kW; ++x)
            if (red(pixel(x, y)) > 100) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }
};

TEST_F(LabelTest, HeightGrowsWithEveryLine)
{
    auto one = make("Total");
    auto two = make("Total\nCoins");
    // Two breaks before the text make three lines, so this label is two line heights taller than
    // the first.
    auto three = make("\n\nTotal Coins $0"); // leading empty lines count
    ASSERT_TRUE(one && two && three);
    float line = one->getLineHeight();
    ASSERT_GT(line, 10);
    EXPECT_EQ(one->getLineCount(), 1);
    EXPECT_EQ(two->getLineCount(), 2);
    EXPECT_EQ(three->getLineCount(), 3);
    EXPECT_NEAR(two->getContentSize().height - one->getContentSize().height, line, 2);
    EXPECT_NEAR(three->getContentSize().height - one->getContentSize().height, 2 * line, 2);
    EXPECT_GT(three->getContentSize().width, one->getContentSize().width);
}

TEST_F(LabelTest, BoxWrapsToItsWidthAndClipsToItsHeight)
{
    const std::string text = "Get your daily reward! The more often you get it the better your reward will be!";
    auto free = make(text, 16);
    // A box height of zero leaves the height free, so only the width wraps.
    auto column = make(text, 16, Size(60, 0));
    ASSERT_TRUE(free && column);
    EXPECT_EQ(free->getLineCount(), 1);
    EXPECT_GT(column->getLineCount(), 5);
    EXPECT_FLOAT_EQ(column->getContentSize().width, 60);

    // The same narrow column runs to more than five lines, far more than 40 units can hold, so
    // here the height has to cut lines off.
    auto clipped = make(text, 16, Size(60, 40));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->getContentSize(), Size(60, 40));
    EXPECT_LE(clipped->getTextRect().size.height, 40);
}

TEST_F(LabelTest, ABoxBreaksLinesOnlyBetweenWords)
{
    // "reward!" is wider than the box: it stays whole on its own line instead
    // of leaving its "!" to the next one.
    auto word = make("reward!", 16);
    ASSERT_TRUE(word);
    // Ten units too narrow for the word on purpose, which rules out any line that holds it without
    // overhang.
    const float box = word->getContentSize().width - 10;
    auto column = make("reward! The", 16, Size(box, 0), TextHAlignment::CENTER);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->getLineCount(), 2);
    EXPECT_FLOAT_EQ(column->getContentSize().width, box);
    // The content size stays at the box's width while the glyphs stick out of it. With a word of
    // 60 and a box of 50, they would run from -5 to 55, centred on 25.
    EXPECT_GE(column->getTextRect().size.width, word->getTextRect().size.width);
    EXPECT_NEAR(column->getTextBounds().size.width, word->getContentSize().width, 1);
    EXPECT_NEAR(column->getTextBounds().getMidX(), box / 2, 1) << "the whole word is centred on the box";
}

TEST_F(LabelTest, TextBoundsLeaveOutEmptyLines)
{
    auto one = make("Total Coins $0");
    auto three = make("\n\nTotal Coins $0");
    ASSERT_TRUE(one && three);
    EXPECT_EQ(three->getTextBounds().size, one->getTextBounds().size);
    // Label coordinates count y upwards, so the last line is the one next to zero.
    EXPECT_LT(three->getTextBounds().getMaxY(), three->getLineHeight()) << "only the lowest line holds glyphs";
    EXPECT_GT(three->getContentSize().height, 2.5f * three->getTextBounds().size.height);
    // "Age" has a capital that rises above and a letter that hangs below the three low letters of
    // "ace", though both labels share one line height.
    auto low = make("ace"), tall = make("Age");
    ASSERT_TRUE(low && tall);
    EXPECT_LT(low->getTextBounds().size.height, tall->getTextBounds().size.height) << "the glyphs' own height";
}

TEST_F(LabelTest, AnOutlineRimsTheGlyphsWithoutMovingThem)
{
    auto scene = Scene::create();
    auto ground = DrawNode::create();
    // A white ground hides white glyphs, so any dark pixel must come from the outline. It is added
    // first, so the labels draw over it.
    ground->drawSolidRect({0, 0}, {kW, kH}, Color4F(1, 1, 1, 1));
    scene->addChild(ground);
    auto plain = make("MMMM", 40);
    auto rimmed = make("MMMM", 40);
    ASSERT_TRUE(plain && rimmed);
    rimmed->enableOutline(Color4B(0, 0, 0, 255), 2);
    // Size and bounds must ignore the outline, or turning it on would shift centred text.
    EXPECT_EQ(rimmed->getContentSize(), plain->getContentSize());
    EXPECT_EQ(rimmed->getTextBounds(), plain->getTextBounds());
    plain->setPosition(160, 180);
    rimmed->setPosition(160, 60);
    scene->addChild(plain);
    scene->addChild(rimmed);
    drawFrame(*scene);
    // Counts nearly black pixels in a window 200 wide and 50 high around a label's centre. It
    // takes y from the bottom, as positions do, and flips it for the pixel read.
    auto darkIn = [&](int yFromBottom) {
        int dark = 0;
        for (int y = yFromBottom - 25; y < yFromBottom + 25; ++y)
            for (int x = 60; x < 260; ++x)
                if (red(pixel(x, kH - y)) < 60)
                    ++dark;
        return dark;
    };
    EXPECT_EQ(darkIn(180), 0) << "white on white without an outline";
    EXPECT_GT(darkIn(60), 200) << "the outline shows white text on white";
}

TEST_F(LabelTest, AlignmentPlacesTheLinesInTheBox)
{
    auto scene = Scene::create();
    auto left = make("ab", 20, Size(200, 0), TextHAlignment::LEFT);
    auto centre = make("ab", 20, Size(200, 0), TextHAlignment::CENTER);
    for (auto* l : {left.get(), centre.get()}) {
        // With the anchor at the corner, the position is the box's lower left, so both boxes span
        // x from 60 to 260 with their middle at 160.
        l->setAnchorPoint({0, 0});
        l->setColor(Color3B::RED);
        scene->addChild(l);
    }
    left->setPosition(60, 150);
    centre->setPosition(60, 50);
    drawFrame(*scene);
    // Half the content height above the box's bottom edge is the middle of the single line, where
    // the strokes of both letters are crossed.
    auto [l0, l1] = litSpan(kH - 150 - static_cast<int>(left->getContentSize().height / 2));
    auto [c0, c1] = litSpan(kH - 50 - static_cast<int>(centre->getContentSize().height / 2));
    // Rules out {-1, -1}: an empty row would pass the check for the left edge without any text
    // drawn.
    ASSERT_GE(l0, 0);
    ASSERT_GE(c0, 0);
    EXPECT_LT(l0, 66) << "left text starts at the box's left edge";
    EXPECT_NEAR((c0 + c1) / 2.0, 160, 3) << "centred text sits around the box's middle";
}

TEST_F(LabelTest, EmptyTextHasNoSizeAndDrawsNothing)
{
    // An empty text is valid and still gives a label, which can be filled later; only a font that
    // fails to load gives none.
    auto l = make("");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->getContentSize(), Size::ZERO);
    EXPECT_EQ(l->getGlyphQuadCount(), 0u);
    l->setString("GO");
    EXPECT_GT(l->getContentSize().width, 0);
}

TEST_F(LabelTest, FontsAreOpenedOncePerFileAndSize)
{
    // The cache is shared, so the test compares counts before and after rather than expecting a
    // fixed total.
    size_t before = FontCache::getInstance().getFontCount();
    auto a = make("a", 31);
    auto b = make("b", 31);
    auto c = make("c", 33);
    ASSERT_TRUE(a && b && c);
    // Sizes 31, 31 and 33 of one file make two entries, since the first two labels share theirs.
    EXPECT_EQ(FontCache::getInstance().getFontCount() - before, 2u);
}

TEST_F(LabelTest, MissingFontGivesNoLabelAndALogLine)
{
    EXPECT_FALSE(Label::createWithTTF("x", "fonts/nothere.ttf", 12));
    EXPECT_TRUE(logged("nothere.ttf"));
    // This file exists but holds no font, so the failure comes from opening it as a font, not from
    // finding it.
    writeFile("fonts/fake.ttf", "not a font");
    EXPECT_FALSE(Label::createWithTTF("x", "fonts/fake.ttf", 12));
    EXPECT_TRUE(logged("fake.ttf"));
}

TEST_F(LabelTest, ColourAndOpacityTintTheGlyphs)
{
    auto scene = Scene::create();
    auto l = make("MMMM", 40);
    ASSERT_TRUE(l);
    l->setPosition(160, 120);
    l->setColor(Color3B(0, 0, 255));
    l->setOpacity(128);
    scene->addChild(l);
    drawFrame(*scene);
    int brightest = 0;
    for (int x = 100; x < 220; ++x) {
        uint32_t p = pixel(x, kH - 120);
        EXPECT_EQ(red(p), 0);
        // Gaps and smoothed edges are darker, so only the brightest pixel tells the tint: full
        // blue at opacity 128 gives 255 * 128 / 255 = 128.
        brightest = std::max(brightest, blue(p));
    }
    EXPECT_NEAR(brightest, 128, 3);
}
