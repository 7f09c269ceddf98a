/*
 * Places the pause overlay's labels and switches on the run's layer, then turns taps into calls of
 * the handlers given at build time. The pieces stay on the layer for good: opening and closing
 * only change visibility. A tap goes through hit() to find a button and through press() to run its
 * handler. The overlay stores no sound state itself, so the caller passes the state in whenever it
 * opens the overlay or flips a switch.
 */
#include "game/run/PauseOverlay.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/run/OverlayParts.h"
#include "game/state/Conf.h"

using namespace engine;
using overlay::setShown;

PauseOverlay PauseOverlay::build(Node* layer, const Size& visible, int z, Handlers handlers)
{
    const Conf* conf = Conf::getInstance();
    const float W = visible.width, H = visible.height;
    const float hud = static_cast<float>(conf->hud);
    PauseOverlay out;
    out.m_handlers = std::move(handlers);

    // "Resume" right, "Exit" left, in the bottom strip.
    out.m_pResumeLabel =
        overlay::addHiddenLabel(layer, "Resume", conf->titleFont, 0.75f * hud, TextHAlignment::CENTER, z);
    if (out.m_pResumeLabel) {
        const Size s = out.m_pResumeLabel->getContentSize();
        // Labels are anchored at their lower left corner, so the width is subtracted to end the
        // text at 95% of the screen. With W = 800 and a text 100 wide, x is 660 and the right edge
        // 760. Subtracting half the height centres it in a strip hud high.
        out.m_pResumeLabel->setPosition(0.95f * W - s.width, hud / 2 - s.height / 2);
    }
    out.m_pExitLabel = overlay::addHiddenLabel(layer, "Exit", conf->titleFont, 0.75f * hud, TextHAlignment::CENTER, z);
    if (out.m_pExitLabel)
        out.m_pExitLabel->setPosition(0.05f * W, hud / 2 - out.m_pExitLabel->getContentSize().height / 2);

    // The sound switches, left and right of the middle.
    out.m_pEffectsOn = overlay::addHiddenPicture(layer, conf->effectsOnButton, z);
    out.m_pEffectsOff = overlay::addHiddenPicture(layer, conf->effectsOffButton, z);
    // The on picture's width places both pictures, so a switch does not jump when it flips.
    // Without an on picture the offset is 0.
    const float effectsWidth = out.m_pEffectsOn ? out.m_pEffectsOn->getContentSize().width : 0.f;
    for (Sprite* s : {out.m_pEffectsOn, out.m_pEffectsOff})
        if (s)
            s->setPosition(W / 2 - effectsWidth, H / 3);
    out.m_pMusicOn = overlay::addHiddenPicture(layer, conf->musicOnButton, z);
    out.m_pMusicOff = overlay::addHiddenPicture(layer, conf->musicOffButton, z);
    const float musicWidth = out.m_pMusicOn ? out.m_pMusicOn->getContentSize().width : 0.f;
    for (Sprite* s : {out.m_pMusicOn, out.m_pMusicOff})
        if (s)
            s->setPosition(W / 2 + musicWidth, H / 3);
    return out;
}

void PauseOverlay::open(bool effectsOn, bool musicOn)
{
    setShown(m_pResumeLabel, true);
    setShown(m_pExitLabel, true);
    showEffects(effectsOn);
    showMusic(musicOn);
}

void PauseOverlay::close()
{
    // The casts give the list one element type; labels and sprites together would not deduce one.
    for (Node* piece :
         {static_cast<Node*>(m_pEffectsOn), static_cast<Node*>(m_pEffectsOff), static_cast<Node*>(m_pMusicOn),
          static_cast<Node*>(m_pMusicOff), static_cast<Node*>(m_pResumeLabel), static_cast<Node*>(m_pExitLabel)})
        setShown(piece, false);
}

void PauseOverlay::showEffects(bool on)
{
    setShown(m_pEffectsOn, on);
    setShown(m_pEffectsOff, !on);
}

void PauseOverlay::showMusic(bool on)
{
    setShown(m_pMusicOn, on);
    setShown(m_pMusicOff, !on);
}

// Switches are tested by their on picture even while the off picture shows, which works because
// the hit test ignores visibility and both share one position.
PauseOverlay::Button PauseOverlay::hit(const Vec2& p) const
{
    if (overlay::hits(m_pMusicOn, p))
        return Button::Music;
    if (overlay::hits(m_pEffectsOn, p))
        return Button::Effects;
    if (overlay::hits(m_pResumeLabel, p))
        return Button::Resume;
    if (overlay::hits(m_pExitLabel, p))
        return Button::Exit;
    return Button::None;
}

void PauseOverlay::press(Button button) const
{
    // Points at the stored handler rather than copying it; it stays null for None.
    const std::function<void()>* handler = nullptr;
    switch (button) {
    case Button::Music: handler = &m_handlers.music; break;
    case Button::Effects: handler = &m_handlers.effects; break;
    case Button::Resume: handler = &m_handlers.resume; break;
    case Button::Exit: handler = &m_handlers.exit; break;
    case Button::None: break;
    }
    // Calling an empty std::function throws, so a button without a handler does nothing.
    if (handler && *handler)
        (*handler)();
}
