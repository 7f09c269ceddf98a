/*
 * Builds the background, bottom bar, texts and popup parts for the shop screens and offers the
 * touch test that goes with them. Each add function makes a node, places it from the visible size
 * and the HUD unit, and hands it to the layer, which owns it; the returned raw pointers are for
 * later use by the caller. Places are worked out once, when the part is made, so Conf must hold
 * its HUD unit, fonts and picture names before a layer is initialised.
 */
#include "game/shop/ShopFrame.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "game/state/Conf.h"

using namespace engine;

namespace shopframe {

namespace {
Size visible() { return Director::getInstance().getVisibleSize(); }
float hudUnit() { return static_cast<float>(Conf::getInstance()->hud); }
} // namespace

RefPtr<Sprite> picture(const std::string& frameName) { return Sprite::createWithSpriteFrameName(frameName); }

void addBackdrop(Node* layer, const char* cityLogLine)
{
    const Size vs = visible();
    const float h = hudUnit();

    // The sky with its lower left corner at the screen's origin.
    if (auto sky = picture("world0/bg_sky1.png")) {
        const Size s = sky->getContentSize();
        sky->setPosition(s.width / 2, s.height / 2);
        // The z values stack the backdrop: sky at -3, city at -1, veil at 0.
        layer->addChild(sky, -3);
    }

    // The city as a black silhouette.
    log("%s", cityLogLine);
    if (auto city = picture("world0/bg_city.png")) {
        const Size s = city->getContentSize();
        city->setColor(Color3B::BLACK);
        // Dividing by 2.1 sinks the city slightly: a picture 210 high is centred at y 100 instead
        // of 105, so its lowest 5 units lie below the screen.
        city->setPosition(s.width / 2, s.height / 2.1f);
        layer->addChild(city, -1);
    }

    // A dark veil over both.
    auto veil = DrawNode::create();
    veil->drawSolidRect(Vec2::ZERO, Vec2(vs.width, vs.height), Color4F(0, 0, 0, 0.8f));
    veil->setAnchorPoint(Vec2(0.5f, 0.5f));
    veil->setVisible(true);
    layer->addChild(veil, 0);

    // The bottom bar that carries "Exit" and the page buttons.
    auto bar = DrawNode::create();
    bar->drawSolidRect(Vec2::ZERO, Vec2(vs.width, h), Color4F(0.3f, 0.3f, 0.3f, 0.8f));
    layer->addChild(bar);
}

DrawNode* addPopupVeil(Node* layer, int z)
{
    const Size vs = visible();
    auto veil = DrawNode::create();
    veil->drawSolidRect(Vec2::ZERO, Vec2(vs.width, vs.height), Color4F(0, 0, 0, 1));
    veil->setAnchorPoint(Vec2(0.5f, 0.5f));
    veil->setVisible(false);
    layer->addChild(veil, z);
    return veil.get();
}

Label* addPopupLabel(Node* layer)
{
    Conf* conf = Conf::getInstance();
    const Size vs = visible();
    const float h = hudUnit();
    auto label =
        Label::createWithTTF("0", conf->titleFont, static_cast<float>(conf->hud / 3), Size::ZERO, TextHAlignment::LEFT);
    if (!label)
        return nullptr;
    label->setAnchorPoint(Vec2::ZERO);
    // On a 960 by 540 screen with a HUD unit of 100 the text starts at (220, 340), above the
    // buttons at a third of the height.
    label->setPosition(vs.width / 3 - h, vs.height / 6 + 2.5f * h);
    label->setVisible(false);
    layer->addChild(label, conf->zOrder + 1);
    return label.get();
}

Label* addExitLabel(Node* layer)
{
    Conf* conf = Conf::getInstance();
    const Size vs = visible();
    const float h = hudUnit();
    auto label = Label::createWithTTF("Exit", conf->titleFont, 0.75f * h, Size::ZERO, TextHAlignment::CENTER);
    if (!label)
        return nullptr;
    label->setAnchorPoint(Vec2::ZERO);
    // Centres the text in the bar, which is one HUD unit high: with a unit of 100 and a text 80
    // high it starts at y 10.
    label->setPosition(0.05f * vs.width, h / 2 - label->getContentSize().height / 2);
    label->setVisible(true);
    layer->addChild(label, conf->zOrder);
    return label.get();
}

namespace {
Sprite* addPopupButton(Node* layer, const std::string& frame, float side)
{
    auto button = picture(frame);
    if (!button)
        return nullptr;
    const Size vs = visible();
    const float w = button->getContentSize().width;
    // side is 1 or -1. For a picture 80 wide, a HUD unit of 100 and a screen 960 wide, the centres
    // are at x 660 and 300.
    button->setPosition(vs.width / 2 + side * (w + hudUnit()), vs.height / 3);
    button->setVisible(false);
    layer->addChild(button, 6);
    return button.get();
}
} // namespace

Sprite* addYesButton(Node* layer) { return addPopupButton(layer, Conf::getInstance()->yesPicture, 1); }
Sprite* addNoButton(Node* layer) { return addPopupButton(layer, Conf::getInstance()->noPicture, -1); }

bool hits(const Node* node, const Vec2& point)
{
    if (!node)
        return false;
    const Node* parent = node->getParent();
    // The bounding box is in the parent's coordinates, so the point is converted to them first.
    // Visibility plays no part here; callers with hidden nodes must check it themselves.
    const Vec2 local = parent ? parent->convertToNodeSpace(point) : point;
    return node->getBoundingBox().containsPoint(local);
}

} // namespace shopframe
