/*
 * Checks the in-game display by building a real HUD on the street fixture's layer and reading back
 * its nodes, or its pixels in one drawing test. A test first puts pictures, fonts and shop state
 * in place and then creates the HUD, which lays out its top row for the lives found at that
 * moment. Later calls change lives, messages and shop texts, and the tests compare the result with
 * positions worked out from the screen size. The last two tests leave out assets and expect the
 * same calls to keep working.
 */
#include "tests/support/StreetFixture.h"
#include "tests/support/TexturePixels.h"

#include "engine/render/RenderTarget.h"
#include "game/hud/HUD.h"

#include <cmath>

using engine::Color3B;
using engine::Label;
using engine::RefPtr;
using engine::Vec2;

namespace {

class HudTest : public StreetTest {
protected:
    // The HUD unit is 102 here, as W - u = 1280 - 102 = 1178 shows; f is the factor that enters
    // the expected heart, arrow and price tag positions.
    static constexpr float u = kHud, f = 1.02f;
    // The colour of a heart whose life is lost.
    static constexpr Color3B kDim{112, 79, 79};

    // A HUD for N bought lives with the sheet and the fonts in place.
    RefPtr<HUD> makeHud(uint32_t lives = 3, bool assets = true)
    {
        // With assets false nothing is installed, but what a test has installed itself stays,
        // which the missing heart test relies on.
        if (assets) {
            installHudPictures();
            installFonts();
        }
        // The count of shop item 0 is the number of lives. It has to be set before createLayer,
        // which places one heart per life and shifts the rest of the row accordingly.
        conf().shopItems.at(0).count = lives;
        RefPtr<HUD> hud = HUD::createLayer();
        // A function that returns a value cannot use the ASSERT macros, so a failed creation is
        // only reported here.
        EXPECT_TRUE(hud);
        m_layer->addChild(hud.get(), 10);
        return hud;
    }

    // Labels of the HUD with exactly this text.
    static std::vector<Label*> labelsWithText(HUD* hud, const std::string& text)
    {
        // Looks at direct children only and compares the full text, leading line breaks included.
        // This is how the tests reach the labels added by shopInfo and GameOver.
        std::vector<Label*> found;
        for (engine::Node* child : hud->getChildren())
            if (auto* label = dynamic_cast<Label*>(child); label && label->getString() == text)
                found.push_back(label);
        return found;
    }
};

// The number of bought lives and the x positions that follow from it for the bag, the coins and
// the distance.
struct RowCase {
    uint32_t lives;
    float bagX, moneyX, meterX;
};
class HudRowTest : public HudTest, public ::testing::WithParamInterface<RowCase> {};

// W - u = 1178 and a scaled bag is 0.625 * 40 = 25 wide: the bag stands
// N + 4.5 bag widths left of W - u, the coins N + 4, the distance N + 9.
TEST_P(HudRowTest, TheTopRowIsLaidOutFromTheRightForTheBoughtLives)
{
    const RowCase c = GetParam();
    RefPtr<HUD> hud = makeHud(c.lives);
    // With a bag 48 high this is 720 - 30 + 12.
    const float bagY = H - 0.625f * kBagH + kBagH / 4.f; // 702

    ASSERT_NE(hud->getMoneyBag(), nullptr);
    EXPECT_FLOAT_EQ(hud->getMoneyBag()->getPositionX(), c.bagX);
    EXPECT_FLOAT_EQ(hud->getMoneyBag()->getPositionY(), bagY);
    EXPECT_FLOAT_EQ(hud->getMoneyBag()->getScale(), 0.625f);
    EXPECT_EQ(hud->getMoneyBag()->getLocalZOrder(), 2);

    ASSERT_EQ(hud->getHearts().size(), c.lives);
    for (uint32_t i = 1; i <= c.lives; ++i) {
        const engine::Sprite* heart = hud->getHearts()[i - 1].get();
        ASSERT_NE(heart, nullptr);
        // Hearts are numbered from the left, from 1. With three lives the first stands 4 heart
        // widths left of W - u and the third 2, so further lives extend the row to the left.
        EXPECT_NEAR(heart->getPositionX(), W - u - static_cast<float>(c.lives - i + 2) * f * kHeartW, 1e-3) << i;
        EXPECT_FLOAT_EQ(heart->getPositionY(), bagY);
        EXPECT_EQ(heart->getColor(), Color3B::RED);
    }
    // The rightmost heart is centred two hearts left of W - u, whatever N is.
    EXPECT_NEAR(hud->getHearts().back()->getPositionX(), W - u - 2 * f * kHeartW, 1e-3);

    ASSERT_NE(hud->getMoneyLabel(), nullptr);
    EXPECT_FLOAT_EQ(hud->getMoneyLabel()->getPositionX(), c.moneyX);
    EXPECT_FLOAT_EQ(hud->getMoneyLabel()->getPositionY(), 0.98f * bagY);
    EXPECT_EQ(hud->getMoneyLabel()->getAnchorPoint(), Vec2(0, 0));
    ASSERT_NE(hud->getMeterLabel(), nullptr);
    EXPECT_FLOAT_EQ(hud->getMeterLabel()->getPositionX(), c.meterX);
    EXPECT_FLOAT_EQ(hud->getMeterLabel()->getPositionY(), 0.98f * bagY);
    EXPECT_EQ(hud->getLives(), static_cast<int32_t>(c.lives));
}

// For 3 lives the bag is at 990.5, the coins at 1003 and the distance at 878; for 7 lives all
// three move four bag widths, 100, to the left.
INSTANTIATE_TEST_SUITE_P(Lives, HudRowTest,
                         ::testing::Values(RowCase{3, 1178 - 25 * 7.5f, 1178 - 25 * 7, 1178 - 25 * 12},
                                           RowCase{7, 1178 - 25 * 11.5f, 1178 - 25 * 11, 1178 - 25 * 16}));

TEST_F(HudTest, TheLayerStartsWithTheRowAndArrowsShownAndThePanelHidden)
{
    RefPtr<HUD> hud = makeHud(3);
    EXPECT_EQ(hud->getColor(), Color3B::BLACK);
    EXPECT_EQ(hud->getContentSize(), engine::Size(800, 40));
    EXPECT_EQ(hud->getAnchorPoint(), Vec2(0, 0));

    // The arrows at the bottom, the right one pointing down.
    ASSERT_NE(hud->getLeftArrow(), nullptr);
    ASSERT_NE(hud->getRightArrow(), nullptr);
    // The two arrows mirror each other about the middle of the screen: one ends at a quarter of
    // the width, the other begins at three quarters.
    EXPECT_EQ(hud->getLeftArrow()->getPosition(), Vec2(0.25f * W - kArrowW / 2.f, f * kArrowH / 2.f));
    EXPECT_EQ(hud->getRightArrow()->getPosition(), Vec2(0.75f * W + kArrowW / 2.f, f * kArrowH / 2.f));
    EXPECT_FALSE(hud->getLeftArrow()->isFlippedY());
    EXPECT_TRUE(hud->getRightArrow()->isFlippedY());

    // Every sprite of the sheet under the one batch node.
    ASSERT_NE(hud->getBatchNode(), nullptr);
    EXPECT_EQ(hud->getBatchNode()->getParent(), hud.get());
    for (engine::Node* sprite :
         {static_cast<engine::Node*>(hud->getMoneyBag()), static_cast<engine::Node*>(hud->getLeftArrow()),
          static_cast<engine::Node*>(hud->getRightArrow()), static_cast<engine::Node*>(hud->getHearts()[0].get())})
        EXPECT_EQ(sprite->getParent(), hud->getBatchNode());
    // One bag, two arrows and three hearts; the labels are not in the batch.
    EXPECT_EQ(hud->getBatchNode()->getChildrenCount(), 1u + 2 + 3);

    ASSERT_NE(hud->getTotalLabel(), nullptr);
    EXPECT_FALSE(hud->getTotalLabel()->isVisible());
    EXPECT_EQ(hud->getTotalLabel()->getString(), "0");
    // This is (538, 426) on the 1280 by 720 screen.
    EXPECT_EQ(hud->getTotalLabel()->getPosition(), Vec2(W / 2 - u, H / 6 + 3 * u));
    EXPECT_EQ(hud->getTotalLabel()->getLocalZOrder(), 11);
    for (int k = 0; k < 3; ++k) {
        Label* tag = hud->getPriceLabel(k);
        ASSERT_NE(tag, nullptr);
        EXPECT_FALSE(tag->isVisible());
        // u / 4 is the whole 25 before the factor.
        EXPECT_FLOAT_EQ(tag->getPositionY(), H / 6 + 25 * f);
        // k - 1 runs over -1, 0 and 1, so the tags stand at 385, 640 and 895.
        EXPECT_FLOAT_EQ(tag->getPositionX(), W / 2 + 2.5f * u * static_cast<float>(k - 1));
        EXPECT_FLOAT_EQ(tag->getFontSize(), 25);
    }
    ASSERT_NE(hud->getIntelLabel(), nullptr);
    EXPECT_FALSE(hud->getIntelLabel()->isVisible());
    EXPECT_EQ(hud->getIntelLabel()->getLocalZOrder(), 10);
    EXPECT_FLOAT_EQ(hud->getIntelLabel()->getFontSize(), 0.7f * u);
    EXPECT_EQ(hud->getIntelLabel()->getFontFile(), conf().textFont);
    EXPECT_TRUE(logged("HUD: hud init for w1280.000000,h720.000000"));
}

TEST_F(HudTest, TheBarTheDiscAndTheStripAreDrawnWhereTheRowAndTheArrowsGo)
{
    RefPtr<HUD> hud = makeHud(3);
    RefPtr<engine::RenderTarget> target = engine::RenderTarget::create(static_cast<int>(W), static_cast<int>(H));
    // On a white ground a red value of 255 means nothing was drawn there and 0 means opaque black.
    target->beginWithClear(engine::Color4F(1, 1, 1, 1));
    target->drawNode(hud.get());
    target->end();
    engine::Texture* picture = target->getTexture();

    // Top bar: from H - 1.1 * 0.625 * 48 = H - 33 to the top, all across.
    EXPECT_EQ(pixelOf(picture, 5, 2).r, 0);
    // Rows are counted from the top here: row 30 lies inside the bar of 33, row 36 just below it.
    EXPECT_EQ(pixelOf(picture, 640, 30).r, 0);
    EXPECT_EQ(pixelOf(picture, 640, 36).r, 255);
    // The disc reaches 0.7 u = 71 below the corner's centre (W - 51, 51 from the top).
    EXPECT_EQ(pixelOf(picture, static_cast<int>(W) - 51, 51 + 65).r, 0);
    // 65 below the centre is still within the radius of 71, 78 is outside.
    EXPECT_EQ(pixelOf(picture, static_cast<int>(W) - 51, 51 + 78).r, 255);
    // Bottom strip of u at 80 % black over white.
    EXPECT_NEAR(pixelOf(picture, 640, static_cast<int>(H) - 50).r, 51, 3);
    // 110 from the bottom is above the strip, which is 102 high.
    EXPECT_EQ(pixelOf(picture, 640, static_cast<int>(H) - 110).r, 255);
}

TEST_F(HudTest, LostLivesDimFromTheRightAndRegainedOnesTurnRedFromTheLeft)
{
    RefPtr<HUD> hud = makeHud(5);
    // Writes the hearts from left to right as one letter each; a colour that is neither red nor
    // dimmed shows as '?' and fails the comparison.
    auto colours = [&] {
        std::string s;
        for (const auto& heart : hud->getHearts())
            s += heart->getColor() == Color3B::RED ? 'R' : heart->getColor() == kDim ? 'd' : '?';
        return s;
    };
    struct Step {
        int32_t n;
        const char* hearts;
        int32_t lives;
    };
    // The steps run in order on one HUD, so each starts from the state the previous one left. They
    // include a repeated value, jumps both ways, and values out of range: 9 is held at the 5
    // bought lives and -2 at 0.
    const Step steps[] = {
        {5, "RRRRR", 5}, {3, "RRRdd", 3}, {3, "RRRdd", 3}, {1, "Rdddd", 1},  {4, "RRRRd", 4},
        {0, "ddddd", 0}, {5, "RRRRR", 5}, {9, "RRRRR", 5}, {-2, "ddddd", 0},
    };
    for (const Step& s : steps) {
        hud->setLife(s.n);
        EXPECT_EQ(colours(), s.hearts) << "setLife(" << s.n << ")";
        EXPECT_EQ(hud->getLives(), s.lives) << "setLife(" << s.n << ")";
    }
}

TEST_F(HudTest, ASecondMessageCutsTheFirstShortAndShowsAtOnce)
{
    RefPtr<HUD> hud = makeHud();
    Label* intel = hud->getIntelLabel();
    ASSERT_NE(intel, nullptr);

    hud->updateIntel("GO");
    EXPECT_TRUE(intel->isVisible());
    // The fixture's frames last 1/60 s, so the second message arrives while the first is still
    // fading in.
    stepFrames(12); // 0.2 s
    hud->updateIntel("+ $70");
    EXPECT_EQ(intel->getString(), "+ $70");
    EXPECT_TRUE(intel->isVisible());
    // A single action proves that the first flash was stopped. If it went on, its end would hide
    // the new text too early.
    EXPECT_EQ(intel->getNumberOfRunningActions(), 1u);
    // The width depends on the text, so it is measured after the second message, and the line has
    // to be centred again for it.
    const float lw = intel->getContentSize().width;
    EXPECT_GT(lw, 0);
    EXPECT_FLOAT_EQ(intel->getPositionX(), W / 2 - lw / 2);
    EXPECT_FLOAT_EQ(intel->getPositionY(), H / 2);

    stepFrames(18); // fully faded in 0.3 s after the second call
    EXPECT_EQ(intel->getOpacity(), 255);
    // The first flash would have hidden the line 0.7 s after it began, which
    // is 0.5 s into the second; the second is still fading out then.
    stepFrames(15);
    // 33 frames, 0.55 s, into the second message: past the point where the first would have hidden
    // the line.
    EXPECT_TRUE(intel->isVisible());
    EXPECT_GT(intel->getOpacity(), 0);
    // Ten more frames make 43, about 0.72 s, which is just beyond the 0.7 s a message lasts.
    stepFrames(10);
    EXPECT_FALSE(intel->isVisible());
    EXPECT_EQ(intel->getOpacity(), 0);
}

TEST_F(HudTest, ThePanelShowsTheTotalAndAPriceOrSoldOutPerItem)
{
    RefPtr<HUD> hud = makeHud();
    conf().cash = 5000;
    conf().shopItems.at(0).count = 3;
    // An item at its maximum count shows "Sold Out!" instead of a price.
    conf().shopItems.at(1).count = conf().shopItems.at(1).maxCount;
    conf().shopItems.at(2).count = 2;
    // Dearer than the 5000 in cash: the tag still shows the price, whether or not the player can
    // pay it.
    conf().shopItems.at(2).price = 6000;

    hud->updateShop();
    EXPECT_TRUE(hud->getTotalLabel()->isVisible());
    EXPECT_EQ(hud->getTotalLabel()->getString(), "\n\nTotal Coins $5000");
    const char* tags[3] = {"$ 3000", "Sold Out!", "$ 6000"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(hud->getPriceLabel(k)->getString(), tags[k]) << k;
        EXPECT_TRUE(hud->getPriceLabel(k)->isVisible());
    }

    // Bought again from the panel: the tags follow.
    conf().shopItems.at(0).count = 7;
    conf().cash = 2000;
    // Changing Conf alone does not alter the labels; the panel has to be updated again. Seven
    // lives are the limit of item 0, so its tag turns to "Sold Out!".
    hud->updateShop();
    EXPECT_EQ(hud->getPriceLabel(0)->getString(), "Sold Out!");
    EXPECT_EQ(hud->getTotalLabel()->getString(), "\n\nTotal Coins $2000");
}

TEST_F(HudTest, ItemNamesSitJustBelowTheirPriceTagsAndASecondCallAddsAnotherSet)
{
    RefPtr<HUD> hud = makeHud();
    hud->shopInfo();
    const char* names[3] = {"+1 Life", "+2000m", "+10 Coins for Pizza"};
    for (int k = 0; k < 3; ++k) {
        std::vector<Label*> found = labelsWithText(hud.get(), names[k]);
        ASSERT_EQ(found.size(), 1u) << names[k];
        Label* name = found[0];
        const Vec2 tag = hud->getPriceLabel(k)->getPosition();
        EXPECT_FLOAT_EQ(name->getPositionX(), tag.x);
        EXPECT_GT(name->getContentSize().height, 0);
        // The distance is the name's own height, so it is read from the label and not fixed in the
        // test.
        EXPECT_FLOAT_EQ(name->getPositionY(), tag.y - name->getContentSize().height);
        EXPECT_EQ(name->getLocalZOrder(), 11);
        EXPECT_EQ(name->getAnchorPoint(), Vec2(0.5f, 0.5f));
    }
    // The call creates new labels without removing the old ones, so a caller that wants one set
    // must call it once.
    hud->shopInfo();
    for (const char* n : names)
        EXPECT_EQ(labelsWithText(hud.get(), n).size(), 2u) << n;
}

TEST_F(HudTest, GameOverShowsThePanelTextsAndHidesTheRunsRow)
{
    RefPtr<HUD> hud = makeHud(3);
    // Measured before GameOver, while the text is still the single line "0", because the coins
    // line is placed above the total by this height.
    const float totalHeight = hud->getTotalLabel()->getContentSize().height; // "0", one line
    ASSERT_GT(totalHeight, 0);

    hud->GameOver("Game Over", "\nCoins $120 x2 = $240", "\nDistance:  4km\nHighscore: 7km");

    // Expects exactly one label with the text and returns null if there is none, so that the
    // ASSERT after each use can stop the test before the pointer is read.
    auto one = [&](const std::string& text) {
        std::vector<Label*> found = labelsWithText(hud.get(), text);
        EXPECT_EQ(found.size(), 1u) << text;
        return found.empty() ? nullptr : found[0];
    };
    Label* title = one("Game Over");
    ASSERT_NE(title, nullptr);
    const engine::Size ts = title->getContentSize();
    EXPECT_FLOAT_EQ(title->getFontSize(), 51); // u / 2, whole
    EXPECT_FLOAT_EQ(title->getPositionX(), W / 2 - ts.width / 2);
    // The title's height comes from its font, so the expected place is 120 + 357 plus twice the
    // measured height.
    EXPECT_FLOAT_EQ(title->getPositionY(), H / 6 + 3.5f * u + 2 * ts.height);

    Label* first = one("\nCoins $120 x2 = $240");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPosition(), Vec2(W / 2 - u, H / 6 + 3 * u + totalHeight));
    EXPECT_EQ(first->getHorizontalAlignment(), engine::TextHAlignment::LEFT);

    Label* second = one("\nDistance:  4km\nHighscore: 7km");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPosition(), Vec2(W / 2 - u, H / 6 + 4 * u));
    for (Label* l : {title, first, second}) {
        EXPECT_TRUE(l->isVisible());
        EXPECT_EQ(l->getLocalZOrder(), 11);
        EXPECT_EQ(l->getAnchorPoint(), Vec2(0, 0));
    }

    // Everything that belongs to the run itself has to disappear, each heart included, since the
    // panel takes its place.
    EXPECT_FALSE(hud->getLeftArrow()->isVisible());
    EXPECT_FALSE(hud->getRightArrow()->isVisible());
    EXPECT_FALSE(hud->getMeterLabel()->isVisible());
    EXPECT_FALSE(hud->getMoneyLabel()->isVisible());
    EXPECT_FALSE(hud->getMoneyBag()->isVisible());
    for (const auto& heart : hud->getHearts())
        EXPECT_FALSE(heart->isVisible());
    EXPECT_EQ(hud->getTotalLabel()->getNumberOfRunningActions(), 1u) << "the total blinks in";
}

TEST_F(HudTest, WithoutPicturesOrFontsTheHudStillWorks)
{
    RefPtr<HUD> hud = makeHud(3, false);
    EXPECT_EQ(hud->getMoneyBag(), nullptr);
    EXPECT_EQ(hud->getLeftArrow(), nullptr);
    EXPECT_EQ(hud->getMoneyLabel(), nullptr);
    EXPECT_EQ(hud->getIntelLabel(), nullptr);
    EXPECT_EQ(hud->getBatchNode(), nullptr);
    // The list keeps one entry per life even without a picture, so lives can still be counted.
    ASSERT_EQ(hud->getHearts().size(), 3u);

    // From here on each call meets labels or sprites that were never created and has to skip them.
    hud->setMoney("$10");
    hud->setMeter("1km/25km");
    hud->updateIntel("GO");
    hud->setLife(1);
    EXPECT_EQ(hud->getLives(), 1);
    hud->updateShop();
    hud->shopInfo();
    hud->GameOver("You Won!!!", "a", "b");
    // A full second, so that an action started by the calls above would also run its course.
    stepFrames(60);
    // The layer and this RefPtr each hold the HUD. Only when both have let go does the destructor
    // run and write its log line.
    hud->removeFromParent();
    hud.reset();
    EXPECT_TRUE(logged("~HUD"));
}

TEST_F(HudTest, AMissingHeartPictureLeavesTheRestOfTheRow)
{
    installFonts();
    installHudPictures();
    // Removed after the pictures are installed, and makeHud is told not to install them again,
    // which would bring the heart back.
    engine::SpriteFrameCache::getInstance().removeSpriteFrameByName("hud_heart.png");
    RefPtr<HUD> hud = makeHud(4, false);
    ASSERT_NE(hud->getMoneyBag(), nullptr);
    ASSERT_EQ(hud->getHearts().size(), 4u);
    // The entry exists but is empty, so code that goes through the hearts has to test each one.
    EXPECT_FALSE(hud->getHearts()[0]);
    // Going down and up again takes both the dimming and the reddening over the empty entries.
    hud->setLife(2);
    hud->setLife(4);
    EXPECT_EQ(hud->getLives(), 4);
    hud->setMoney("$50");
    EXPECT_EQ(hud->getMoneyLabel()->getString(), "$50");
}

} // namespace
