/*
 * Builds the revive question hidden on the run's layer, keeps its text centred as the number of
 * cans changes, and passes a yes or no tap to the run's handlers. build() already runs setCans(),
 * which owns the final placing of both texts; show() touches visibility alone. The count is not
 * followed automatically, so setCans() must be called again before the question is shown if the
 * cans have changed.
 */
#include "game/run/ReviveQuestion.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/hud/ScreenFit.h"
#include "game/run/OverlayParts.h"
#include "game/state/Conf.h"

#include <string>

using namespace engine;

namespace {
// Height of the info text's bottom edge.
float infoY(const Size& visible) { return visible.height / 6 + 3.5f * static_cast<float>(Conf::getInstance()->hud); }
} // namespace

ReviveQuestion ReviveQuestion::build(Node* layer, const Size& visible, int z, Handlers handlers)
{
    const Conf* conf = Conf::getInstance();
    const float W = visible.width, H = visible.height;
    const float hud = static_cast<float>(conf->hud);
    ReviveQuestion out;
    // Kept because setCans() places the texts again long after build() has returned.
    out.m_visibleSize = visible;
    out.m_handlers = std::move(handlers);

    out.m_pReviveInfo = overlay::addHiddenLabel(layer, "0", conf->textFont, static_cast<float>(conf->hud / 4),
                                                TextHAlignment::LEFT, z + 1);
    if (out.m_pReviveInfo)
        out.m_pReviveInfo->setPosition(W / 2 - out.m_pReviveInfo->getContentSize().width / 2, infoY(visible));
    out.m_pReviveLabel = overlay::addHiddenLabel(layer, "Revive ?", conf->titleFont, static_cast<float>(conf->hud / 2),
                                                 TextHAlignment::CENTER, z + 1);
    if (out.m_pReviveLabel) {
        const Size s = out.m_pReviveLabel->getContentSize();
        // The title stands two of its own heights above the info text's bottom edge, or above
        // where that edge would be if the info label is missing.
        const float y = (out.m_pReviveInfo ? out.m_pReviveInfo->getPositionY() : infoY(visible)) + 2 * s.height;
        out.m_pReviveLabel->setPosition(W / 2 - s.width / 2, y);
    }

    // The text is set up now, every digit once, then for the cans there are:
    // the question, asked in the middle of a run, renders nothing new.
    out.setCans(1234567890u);
    // Row 3 of the shop is the motor oil, the same row the daily reward adds its cans to.
    out.setCans(conf->shopItems.at(3).count);

    // Yes right, no left.
    out.m_pYes = overlay::addHiddenPicture(layer, conf->yesPicture, z);
    if (out.m_pYes)
        out.m_pYes->setPosition(W / 2 + out.m_pYes->getContentSize().width + hud, H / 3);
    out.m_pNo = overlay::addHiddenPicture(layer, conf->noPicture, z);
    if (out.m_pNo)
        out.m_pNo->setPosition(W / 2 - out.m_pNo->getContentSize().width - hud, H / 3);
    return out;
}

void ReviveQuestion::setCans(uint32_t cans)
{
    if (!m_pReviveInfo)
        return;
    m_pReviveInfo->setString(
        m_info.format("\nYou need 1 can of Motoroil to revive\nYou have %u can(s) of Motoroil left", cans));
    // Placed after setString(), because the new text has a new width: 300 wide on a screen of 800
    // gives x = 250. The height goes back to infoY(), for example 80 + 280 = 360 with a screen
    // height of 480 and hud = 80.
    m_pReviveInfo->setPosition(m_visibleSize.width / 2 - m_pReviveInfo->getContentSize().width / 2,
                               infoY(m_visibleSize));
    // On screens wider than about 19:9 "Revive ?" would leave the top: the
    // title and the question come down together.
    if (m_pReviveLabel)
        m_pReviveLabel->setPositionY(m_pReviveInfo->getPositionY() + 2 * m_pReviveLabel->getContentSize().height);
    // Has to come last: the steps above put both texts back at their formula heights, so a shift
    // made for an earlier count is not added to this one.
    screenfit::keepBelowTop({m_pReviveLabel, m_pReviveInfo}, m_visibleSize.height,
                            static_cast<float>(Conf::getInstance()->hud) / 8);
}

// The text keeps what the last setCans() gave it, so the pause overlay can hide the question and
// bring it back unchanged.
void ReviveQuestion::show(bool on)
{
    for (Node* piece : {static_cast<Node*>(m_pYes), static_cast<Node*>(m_pNo), static_cast<Node*>(m_pReviveLabel),
                        static_cast<Node*>(m_pReviveInfo)})
        overlay::setShown(piece, on);
}

// Tests boxes only, not visibility, so the caller decides when the question is open to taps.
ReviveQuestion::Button ReviveQuestion::hit(const Vec2& p) const
{
    if (overlay::hits(m_pYes, p))
        return Button::Yes;
    if (overlay::hits(m_pNo, p))
        return Button::No;
    return Button::None;
}

void ReviveQuestion::press(Button button) const
{
    // Each handler is checked before the call, since an empty std::function would throw; None
    // matches neither branch.
    if (button == Button::Yes && m_handlers.yes)
        m_handlers.yes();
    else if (button == Button::No && m_handlers.no)
        m_handlers.no();
}

void ReviveQuestion::tap(const TouchList& touches) const
{
    for (Touch* touch : touches) {
        const Button button = hit(touch->getLocation());
        // A touch beside both pictures is skipped and the next one tried. The first that hits ends
        // the loop, so two fingers on yes and no give one answer, that of the earlier touch in the
        // list.
        if (button != Button::None) {
            press(button);
            return;
        }
    }
}
