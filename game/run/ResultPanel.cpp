/*
 * Lays out three shop items in a row, each as a buyable and a greyed picture in one place, and
 * reports taps on them to the handlers. Everything starts hidden, so updateIcons() has to run
 * before an item can be seen or bought, and again after coins or stock change. The exit label is
 * borrowed, not created here.
 */
#include "game/run/ResultPanel.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/run/OverlayParts.h"
#include "game/state/Conf.h"

using namespace engine;

ResultPanel ResultPanel::build(Node* layer, const Size& visible, int z, Label* exit, Handlers handlers)
{
    const Conf* conf = Conf::getInstance();
    const float W = visible.width, H = visible.height;
    const float hud = static_cast<float>(conf->hud);
    ResultPanel out;
    out.m_pExitLabel = exit;
    out.m_handlers = std::move(handlers);

    // Left to right; the greyed picture in the buyable one's place.
    for (size_t i = 0; i < kItems; ++i) {
        const ShopItem& row = conf->shopItems.at(i);
        Sprite* on = out.m_pShopIcons[i] = overlay::addHiddenPicture(layer, row.shopPicture, z);
        Sprite* off = out.m_pShopIconsOff[i] = overlay::addHiddenPicture(layer, row.picture, z);
        // The greyed picture's width stands in when the buyable one is missing.
        const float w = on ? on->getContentSize().width : off ? off->getContentSize().width : 0.f;
        // With W = 800, w = 100 and hud = 40 the items stand at x = 260, 400 and 540.
        const float x = i == 0 ? W / 2 - w - hud : i == 1 ? W / 2 : W / 2 + w + hud;
        for (Sprite* s : {on, off})
            if (s)
                s->setPosition(x, H / 3);
    }
    return out;
}

void ResultPanel::updateIcons()
{
    const Conf* conf = Conf::getInstance();
    for (size_t i = 0; i < kItems; ++i) {
        const ShopItem& row = conf->shopItems.at(i);
        // Uses the same Exceed rule as GameScene::buy, so a picture shown as buyable matches what
        // a purchase accepts.
        const bool buyable = Conf::affords(conf->cash, row.price, Conf::Afford::Exceed) && row.count < row.maxCount;
        overlay::setShown(m_pShopIcons[i], buyable);
        overlay::setShown(m_pShopIconsOff[i], !buyable);
    }
}

void ResultPanel::showExit() { overlay::setShown(m_pExitLabel, true); }

int ResultPanel::hit(const Vec2& p) const
{
    for (size_t i = 0; i < kItems; ++i) {
        Sprite* icon = m_pShopIcons[i];
        // The visibility test keeps a greyed item from being bought, since hits() alone would also
        // match a hidden picture.
        if (icon && icon->isVisible() && overlay::hits(icon, p))
            return static_cast<int>(i);
    }
    return overlay::hits(m_pExitLabel, p) ? kExit : kNone;
}

void ResultPanel::press(int button) const
{
    // kExit equals kItems, so the upper bound is what separates the last item from the exit.
    if (button >= 0 && button < kItems) {
        if (m_handlers.buy)
            m_handlers.buy(button);
    } else if (button == kExit && m_handlers.exit) {
        m_handlers.exit();
    }
}
