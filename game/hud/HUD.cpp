/*
 * Lays out and updates the drawings over the street. init builds the lasting nodes once, with
 * positions derived from the HUD size, the visible size and the measured money bag, and hides
 * those that only the result panel or a message needs. The scene tree holds the nodes while raw
 * pointers serve as handles, null where a picture or font was missing, so later methods test them
 * before use. At the end of a run GameOver measures the total label, which updateShop fills, and
 * hides the top row.
 */
#include "game/hud/HUD.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "game/hud/ScreenFit.h"
#include "game/state/Conf.h"
#include "game/state/TextOutline.h"

#include <algorithm>
#include <numbers>

using namespace engine;

namespace {

// A sprite of the sheets, or nullptr with a log line.
RefPtr<Sprite> hudSprite(const std::string& name)
{
    // The cache is asked first so that a missing picture becomes a null result the callers can
    // skip.
    if (!SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
        engine::log(LogLevel::Warn, "HUD: picture %s is missing", name.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrameName(name);
}

RefPtr<Label> hudLabel(const std::string& text, const std::string& font, float size, TextHAlignment align,
                       const Vec2& anchor)
{
    RefPtr<Label> label = Label::createWithTTF(text, font, size, Size::ZERO, align);
    if (label)
        label->setAnchorPoint(anchor);
    return label;
}

const Conf& conf() { return *Conf::getInstance(); }
float u() { return static_cast<float>(conf().hud); }
// Font sizes are whole quotients of the HUD size.
float quarterFont() { return static_cast<float>(conf().hud / 4); }
// With a HUD size of 90 the quarter font is 22, not 22.5, and the half font is 45.
float halfFont() { return static_cast<float>(conf().hud / 2); }

// The lives the run can have: the bought count, held within the item's maximum.
int32_t heartCount()
{
    // Item 0 of the shop list is the lives.
    const ShopItem& lives = conf().shopItems.at(0);
    return static_cast<int32_t>(std::min(lives.count, lives.maxCount));
}

} // namespace

RefPtr<HUD> HUD::createLayer()
{
    RefPtr<HUD> hud = createNode<HUD>();
    if (!hud)
        return nullptr;
    hud->setColor(Color3B::BLACK);
    hud->setContentSize(Size(800, 40));
    hud->setAnchorPoint(Vec2(0, 0));
    return hud;
}

HUD::~HUD() { engine::log("~HUD"); }

void HUD::addSprite(Sprite* sprite, int z)
{
    if (!sprite)
        return;
    // Inside the batch, z orders a sprite only among the batch's own children; without the batch
    // it orders it among the layer's children.
    if (m_pBatchNode)
        m_pBatchNode->addChild(sprite, z);
    else
        addChild(sprite, z);
}

bool HUD::init()
{
    if (!Layer::init()) {
        engine::log(LogLevel::Error, "HUD: super init failed");
        return false;
    }
    const Conf& c = conf();
    const float f = c.hudFactor;
    const int z = c.zOrder;
    // Read once: the number of hearts is fixed for the life of this HUD, and a life bought later
    // appears only in a newly built one.
    const int32_t n = heartCount();

    // 1-2. Screen and the one batch of the sheet's sprites.
    m_visibleSize = Director::getInstance().getVisibleSize();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    if (RefPtr<SpriteBatchNode> batch = SpriteBatchNode::create("sprite.png", 29)) {
        // At z 0 the batch lies above the black shapes, which go in at -1, and below the labels,
        // which go in at 2 or at levels taken from zOrder.
        addChild(batch.get(), 0);
        m_pBatchNode = batch.get();
    } else {
        engine::log(LogLevel::Warn, "HUD: no batch for sprite.png, sprites are drawn one by one");
    }

    // 3. Arrows and bottom strip.
    initTouchControl();

    // 4. The money bag, which the whole top row is measured from.
    RefPtr<Sprite> bag = hudSprite(c.dollarBag);
    // Without the picture both sizes are 0; the formulas still work, with bagY equal to H and a
    // bar of no height.
    const float bw = bag ? bag->getContentSize().width : 0.f;
    const float bh = bag ? bag->getContentSize().height : 0.f;
    // For bh = 80 this is H - 50 + 20 = H - 30, while the bar behind the row reaches down to H -
    // 55.
    const float bagY = H - 0.625f * bh + bh / 4;
    if (bag) {
        // The row is counted in scaled bag widths from W - u. With bw = 80 and 3 lives, one width
        // is 50 and the bag stands 7.5 widths, or 375, to the left; each further life moves it one
        // more width to make room for a heart.
        bag->setPosition(W - u() - (0.625f * bw) * (static_cast<float>(n) + 4.5f), bagY);
        bag->setScale(0.625f);
        addSprite(bag.get(), 2);
        m_pMoneyBag = bag.get();
    }

    // 5. Top bar behind the row.
    RefPtr<DrawNode> bar = DrawNode::create();
    bar->drawSolidRect(Vec2(0, H - 1.1f * (0.625f * bh)), Vec2(W, H), Color4F(0, 0, 0, 1));
    addChild(bar.get(), -1);

    // 6. Disc under the pause button in the top-right corner.
    RefPtr<DrawNode> disc = DrawNode::create();
    // The centre is half a HUD size from the right edge and the radius is 0.7 of it, so the screen
    // corner cuts the disc. For u = 100 it reaches 120 in from the right edge.
    disc->drawSolidCircle(Vec2(W - 0.5f * u(), H - static_cast<float>(c.hud / 2)), 0.7f * u(),
                          2 * std::numbers::pi_v<float>, 50, Color4F(0, 0, 0, 1));
    addChild(disc.get(), -1);

    // 7. Total coins of the result panel.
    if (RefPtr<Label> total = hudLabel("0", c.titleFont, quarterFont(), TextHAlignment::LEFT, Vec2(0, 0))) {
        // Stays hidden until updateShop fills it; GameOver stacks the coins summary on this same
        // spot.
        total->setPosition(W / 2 - u(), H / 6 + 3 * u());
        total->setVisible(false);
        addChild(total.get(), z + 1);
        m_pTotalLabel = total.get();
    }

    // 8. Price tags of the three in-run shop items.
    for (int k = 0; k < 3; ++k) {
        RefPtr<Label> tag = hudLabel("", c.titleFont, quarterFont(), TextHAlignment::CENTER, Vec2(0.5f, 0.5f));
        if (!tag)
            continue;
        // k - 1 runs through -1, 0 and 1, so for u = 100 the tags stand at 250 left of the centre,
        // on it and 250 right of it.
        tag->setPosition(W / 2 + 2.5f * u() * static_cast<float>(k - 1), H / 6 + static_cast<float>(c.hud / 4) * f);
        tag->setVisible(false);
        addChild(tag.get(), z + 1);
        m_pPriceLabels[k] = tag.get();
    }

    // 9-10. One heart per life, right of the bag; heart n ends 2 hearts short of W - u.
    m_nLives = n;
    // m_nLives starts at the full count because the hearts below are created red.
    m_pHearts.reserve(static_cast<size_t>(n));
    engine::log("HUD: hud init for w%f,h%f", W, H);
    for (int32_t i = 1; i <= n; ++i) {
        RefPtr<Sprite> heart = hudSprite(c.heart);
        if (heart) {
            const float hw = heart->getContentSize().width;
            // With 3 lives the factors are 4, 3 and 2 heart widths, so the first heart is the
            // leftmost.
            heart->setPosition(W - u() - static_cast<float>(n - i + 2) * f * hw, bagY);
            heart->setColor(Color3B::RED);
            addSprite(heart.get(), 2);
        }
        // A missing picture still takes a slot, which keeps index i - 1 tied to life i and the
        // vector's size equal to the lives.
        m_pHearts.push_back(heart);
    }

    // 11-12. Coins right after the bag, distance further left.
    if (RefPtr<Label> money = hudLabel("", c.titleFont, quarterFont(), TextHAlignment::LEFT, Vec2(0, 0))) {
        // With 3 lives the coins start 7 scaled bag widths left of W - u, half a width right of
        // the bag's position; the distance below starts at 12.
        money->setPosition(W - u() - (0.625f * bw) * static_cast<float>(n + 4), 0.98f * bagY);
        addChild(money.get(), 2);
        m_pMoneyLabel = money.get();
    }
    if (RefPtr<Label> meter = hudLabel("", c.titleFont, quarterFont(), TextHAlignment::LEFT, Vec2(0, 0))) {
        meter->setPosition(W - u() - (0.625f * bw) * static_cast<float>(n + 9), 0.98f * bagY);
        addChild(meter.get(), 2);
        m_pMeterLabel = meter.get();
    }

    // 13. The message line, hidden until something is flashed.
    if (RefPtr<Label> intel = hudLabel("", c.textFont, 0.7f * u(), TextHAlignment::CENTER, Vec2(0, 0))) {
        // Only a first position: updateIntel centres the line anew for each text, as its width
        // changes.
        intel->setPosition(W / 2, H / 2);
        intel->setVisible(false);
        addChild(intel.get(), z);
        m_pIntelLabel = intel.get();
        textoutline::darkRim(m_pIntelLabel);
    }
    return true;
}

// Reads m_visibleSize and m_pBatchNode, so init has to set both before calling this.
void HUD::initTouchControl()
{
    const Conf& c = conf();
    const float W = m_visibleSize.width;

    RefPtr<Sprite> left = hudSprite(c.arrowPicture);
    RefPtr<Sprite> right = hudSprite(c.arrowPicture);
    if (left) {
        const Size a = left->getContentSize();
        // The arrows mirror each other about the middle. With W = 1600 and a picture 200 wide they
        // stand at 300 and 1300, each 300 from its edge.
        left->setPosition(0.25f * W - a.width / 2, c.hudFactor * a.height / 2);
        addSprite(left.get(), 2);
        m_pLeftArrow = left.get();
    }
    if (right) {
        // The left half raises the car a lane, the right half lowers it.
        right->setFlippedY(true);
        const Size a = right->getContentSize();
        right->setPosition(0.75f * W + a.width / 2, c.hudFactor * a.height / 2);
        addSprite(right.get(), 2);
        m_pRightArrow = right.get();
    }

    RefPtr<DrawNode> strip = DrawNode::create();
    // One HUD size high and at z -1, so the arrows are drawn over it.
    strip->drawSolidRect(Vec2(0, 0), Vec2(W, u()), Color4F(0, 0, 0, 0.8f));
    addChild(strip.get(), -1);
}

void HUD::warmUpTexts(const std::string& messages)
{
    static const std::string kDigits = "0123456789";
    auto warm = [](Label* label, const std::string& text) {
        if (!label)
            return;
        // The current text is copied before the first setString so that it can be put back
        // afterwards.
        const std::string keep = label->getString();
        label->setString(text);
        label->setString(keep);
    };
    warm(m_pMoneyLabel, "$" + kDigits);
    // The ten digits cover any count, so only the fixed characters around the numbers have to be
    // listed with them.
    warm(m_pMeterLabel, kDigits + "km/25km");
    warm(m_pIntelLabel, "+ $" + kDigits + "km " + messages);
}

void HUD::updateIntel(const std::string& text)
{
    if (!m_pIntelLabel)
        return;
    // The previous flash must stop first, or its closing Hide would take the new text off the
    // screen early.
    m_pIntelLabel->stopAllActions();
    m_pIntelLabel->setString(text);
    m_pIntelLabel->setVisible(true);
    // The width is read after the new text is set. The label is anchored at its left edge, so half
    // the width is taken off: 400 wide on a 1600 screen starts at 600.
    const float lw = m_pIntelLabel->getContentSize().width;
    m_pIntelLabel->setPosition(m_visibleSize.width / 2 - lw / 2, m_visibleSize.height / 2);
    // The whole flash lasts 0.7 seconds and leaves the label hidden.
    m_pIntelLabel->runAction(
        Sequence::create({FadeIn::create(0.3f), DelayTime::create(0.1f), FadeOut::create(0.3f), Hide::create()}));
}

void HUD::setMoney(const std::string& text)
{
    if (m_pMoneyLabel)
        m_pMoneyLabel->setString(text);
}

void HUD::setMeter(const std::string& text)
{
    if (m_pMeterLabel)
        m_pMeterLabel->setString(text);
}

void HUD::setLife(int32_t n)
{
    // Clamping to the number of slots keeps every index passed to tint inside the vector.
    n = std::clamp(n, 0, static_cast<int32_t>(m_pHearts.size()));
    auto tint = [this](int32_t index, const Color3B& colour) {
        if (Sprite* heart = m_pHearts[static_cast<size_t>(index)].get())
            heart->setColor(colour);
    };
    if (m_nLives > n) {
        // Life k sits at index k - 1. Going from 3 lives to 1 dims index 2, then index 1, and
        // leaves m_nLives at 1.
        for (int32_t k = m_nLives; k > n; --k) {
            tint(k - 1, Color3B(112, 79, 79));
            --m_nLives;
        }
    } else {
        // Going back from 1 to 3 reddens index 1, then index 2; when nothing has changed the loop
        // does not run.
        for (int32_t k = m_nLives; k < n; ++k) {
            tint(k, Color3B::RED);
            ++m_nLives;
        }
    }
}

void HUD::updateShop()
{
    const Conf& c = conf();
    if (m_pTotalLabel) {
        // Two empty lines first, so the text grows upward from its anchor.
        m_pTotalLabel->setString("\n\nTotal Coins $" + std::to_string(c.cash));
        m_pTotalLabel->setVisible(true);
    }
    for (int k = 0; k < 3; ++k) {
        const ShopItem& item = c.shopItems.at(static_cast<size_t>(k));
        if (!m_pPriceLabels[k])
            continue;
        // The price shows while another one can be bought: 2 of 3 shows it, 3 of 3 shows the
        // sold-out text.
        m_pPriceLabels[k]->setString(item.count < item.maxCount ? "$ " + std::to_string(item.price) : "Sold Out!");
        m_pPriceLabels[k]->setVisible(true);
    }
}

void HUD::shopInfo()
{
    const Conf& c = conf();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    for (int k = 0; k < 3; ++k) {
        // These labels are not kept in members, so each call adds a fresh set.
        RefPtr<Label> name = hudLabel(c.shopItems.at(static_cast<size_t>(k)).name, c.titleFont, quarterFont(),
                                      TextHAlignment::CENTER, Vec2(0.5f, 0.5f));
        if (!name)
            continue;
        // Just below the item's price tag.
        const Vec2 tag = m_pPriceLabels[k] ? m_pPriceLabels[k]->getPosition()
                                           : Vec2(W / 2 + 2.5f * u() * static_cast<float>(k - 1),
                                                  H / 6 + static_cast<float>(c.hud / 4) * c.hudFactor);
        name->setPosition(tag.x, tag.y - name->getContentSize().height);
        addChild(name.get(), c.zOrder + 1);
    }
}

void HUD::GameOver(const std::string& title, const std::string& firstText, const std::string& secondText)
{
    const Conf& c = conf();
    const float W = m_visibleSize.width, H = m_visibleSize.height;
    const int z = c.zOrder + 1;

    // 1. Title, centred above the panel.
    RefPtr<Label> head = hudLabel(title, c.titleFont, halfFont(), TextHAlignment::CENTER, Vec2(0, 0));
    if (head) {
        const Size s = head->getContentSize();
        // For H = 1200, u = 100 and a title 60 high this gives 200 + 350 + 120 = 670, against 600
        // for the distance line below.
        head->setPosition(W / 2 - s.width / 2, H / 6 + 3.5f * u() + 2 * s.height);
        addChild(head.get(), z);
    }

    // 2. Coins summary, on top of the total as it stands now.
    RefPtr<Label> first = hudLabel(firstText, c.titleFont, quarterFont(), TextHAlignment::LEFT, Vec2(0, 0));
    if (first) {
        // updateShop has to run before this: its text of three lines gives the height that lifts
        // the summary clear of the total.
        const float totalHeight = m_pTotalLabel ? m_pTotalLabel->getContentSize().height : 0.f;
        first->setPosition(W / 2 - u(), H / 6 + 3 * u() + totalHeight);
        addChild(first.get(), z);
    }

    // 3. The run's top row and arrows give way to the panel.
    for (Node* node :
         {static_cast<Node*>(m_pLeftArrow), static_cast<Node*>(m_pRightArrow), static_cast<Node*>(m_pMeterLabel),
          static_cast<Node*>(m_pMoneyLabel), static_cast<Node*>(m_pMoneyBag)})
        if (node)
            node->setVisible(false);
    // Hearts are hidden one by one because they are not gathered under a node of their own.
    for (const RefPtr<Sprite>& heart : m_pHearts)
        if (heart)
            heart->setVisible(false);

    // 4. The total blinks in.
    if (m_pTotalLabel)
        m_pTotalLabel->runAction(Sequence::create({FadeIn::create(0.2f), FadeOut::create(0.2f), FadeIn::create(0.2f)}));

    // 5. Distance and high-score lines.
    RefPtr<Label> second = hudLabel(secondText, c.titleFont, quarterFont(), TextHAlignment::LEFT, Vec2(0, 0));
    if (second) {
        second->setPosition(W / 2 - u(), H / 6 + 4 * u());
        addChild(second.get(), z);
    }

    // The formulas rest the title on the distance line: it keeps u/8 clear of
    // it. On screens wider than about 19:9 the title would leave the top: the
    // panel's texts come down together.
    screenfit::keepAbove(head.get(), second.get(), u() / 8);
    // Runs after keepAbove, which may have raised the title. With H = 1200 and u = 100 the limit
    // is 1187.5, so a highest glyph at 1220 brings the four texts down by 32.5; price tags and
    // item names stay where they are.
    screenfit::keepBelowTop({head.get(), first.get(), second.get(), m_pTotalLabel}, H, u() / 8);
}
