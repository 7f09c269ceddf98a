/*
 * Moves scenes through their enter and exit callbacks, advances one frame at a time and hands
 * pictures to the render sink. A push, replace or pop first finishes a running transition, then
 * changes the stack, and startTransition either swaps the scenes at once or keeps both running
 * until update() has counted out the duration. Scenes that leave for good wait in
 * m_pendingCleanup, so their last reference is not dropped inside their own callbacks. Size
 * changes recompute one scale and offset, which both point conversions share.
 */
#include "engine/scene/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Scheduler.h"

#include <algorithm>

namespace engine {

Director& Director::getInstance()
{
    static Director* instance = new Director(); // lives to the end of the process
    return *instance;
}

Director::Director() : m_scheduler(new Scheduler), m_actionManager(new ActionManager), m_dispatcher(new EventDispatcher)
{
    updateViewport();
}

Director::~Director()
{
    delete m_dispatcher;
    delete m_actionManager;
    delete m_scheduler;
}

// Scenes leave from the top down. The view, the render sink and the purge hooks stay installed.
void Director::reset()
{
    m_transition = {};
    while (!m_stack.empty()) {
        // Keeps the scene alive through its exit and cleanup once the stack has let go of it.
        RefPtr<Scene> s = m_stack.back();
        m_stack.pop_back();
        if (s->isRunning()) {
            s->onExitTransitionDidStart();
            s->onExit();
        }
        s->cleanup();
    }
    m_pendingCleanup.clear();
    m_dispatcher->cancelAllTouches();
    m_dispatcher->removeAllEventListeners();
    m_actionManager->removeAllActions();
    m_frameSize = {1280, 720};
    m_designSize = {1280, 720};
    m_contentScaleFactor = 1;
    m_interval = 1.0 / 60;
    m_animating = true;
    m_endRequested = false;
    m_exitStatus = 0;
    m_frames = 0;
    updateViewport();
}

// --- scene stack ------------------------------------------------------------

Scene* Director::getRunningScene() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }

void Director::runWithScene(const RefPtr<Scene>& scene)
{
    assert(m_stack.empty() && "runWithScene starts the first scene; use pushScene or replaceScene after");
    if (!scene)
        return;
    // On the stack before its hooks run, so getRunningScene() already returns it inside onEnter().
    m_stack.push_back(scene);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::pushScene(const RefPtr<Scene>& scene, TransitionType t, float duration)
{
    if (!scene)
        return;
    // startTransition overwrites m_transition, so an unfinished one would lose its outgoing
    // scene's onExit() and the incoming scene's finish call.
    finishTransition();
    RefPtr<Scene> from = m_stack.empty() ? nullptr : m_stack.back();
    m_stack.push_back(scene);
    // No cleanup for the covered scene: it stays on the stack with its actions and schedules,
    // ready for popScene to enter it again.
    startTransition(t, duration, from, scene, false);
}

void Director::replaceScene(const RefPtr<Scene>& scene, TransitionType t, float duration)
{
    if (!scene)
        return;
    finishTransition();
    RefPtr<Scene> from;
    if (!m_stack.empty()) {
        from = m_stack.back();
        m_stack.pop_back();
    }
    m_stack.push_back(scene);
    startTransition(t, duration, from, scene, true);
}

void Director::popScene(TransitionType t, float duration)
{
    finishTransition();
    // The last scene is neither exited nor removed here; only the end request is set.
    if (m_stack.size() <= 1) {
        // Popping the last scene ends the program.
        log(LogLevel::Info, "Director: last scene popped, ending");
        end();
        return;
    }
    RefPtr<Scene> from = m_stack.back();
    m_stack.pop_back();
    startTransition(t, duration, from, m_stack.back(), true);
}

// Expects the stack to be changed already. With destroyFrom the outgoing scene is also cleaned up,
// at once or when the transition finishes.
void Director::startTransition(TransitionType t, float duration, RefPtr<Scene> from, RefPtr<Scene> to, bool destroyFrom)
{
    m_dispatcher->cancelAllTouches();
    // The first scene has nothing to leave, so it enters at once whatever the type. Refusing
    // durations of 0 also keeps the division in drawScene() valid.
    if (t == TransitionType::None || duration <= 0 || !from) {
        if (from && from->isRunning()) {
            from->onExitTransitionDidStart();
            from->onExit();
        }
        if (from && destroyFrom) {
            from->cleanup();
            // Released after the current event or frame, never under a caller's feet.
            m_pendingCleanup.push_back(from);
        }
        to->onEnter();
        to->onEnterTransitionDidFinish();
        return;
    }
    // Both scenes run while the transition plays; input waits for its end.
    from->onExitTransitionDidStart();
    to->onEnter();
    m_transition = {true, t, duration, 0, std::move(from), std::move(to), destroyFrom};
}

void Director::finishTransition()
{
    if (!m_transition.active)
        return;
    // Taken out and cleared before any hook runs, so a hook that changes scenes cannot finish the
    // same transition twice.
    Transition tr = std::move(m_transition);
    m_transition = {};
    if (tr.from->isRunning())
        tr.from->onExit();
    if (tr.destroyFrom) {
        tr.from->cleanup();
        m_pendingCleanup.push_back(tr.from);
    }
    tr.to->onEnterTransitionDidFinish();
}

// --- geometry -----------------------------------------------------------------

void Director::setFrameSize(const Size& s)
{
    m_frameSize = s;
    updateViewport();
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy)
{
    if (width <= 0 || height <= 0) {
        log(LogLevel::Warn, "Director: design size %.0fx%.0f ignored", width, height);
        return;
    }
    m_designSize = {width, height};
    updateViewport();
}

void Director::updateViewport()
{
    // A scale of 1 keeps convertToGL() from dividing by zero while a size is empty.
    if (m_designSize.width <= 0 || m_designSize.height <= 0 || m_frameSize.width <= 0 || m_frameSize.height <= 0) {
        m_viewScale = 1;
        m_viewOffset = Vec2::ZERO;
        return;
    }
    // Show the whole design area with its aspect; bars fill the rest.
    m_viewScale = std::min(m_frameSize.width / m_designSize.width, m_frameSize.height / m_designSize.height);
    // A 1280x720 design in a 1920x1200 frame gets scale min(1.5, 1.67) = 1.5, fills 1920x1080 and
    // has the offset (0, 60).
    m_viewOffset = {(m_frameSize.width - m_designSize.width * m_viewScale) / 2,
                    (m_frameSize.height - m_designSize.height * m_viewScale) / 2};
}

Vec2 Director::convertToGL(const Vec2& p) const
{
    // With that frame, pixel (960, 60) becomes (640, 0) from the top, then (640, 720) once y is
    // flipped.
    float x = (p.x - m_viewOffset.x) / m_viewScale;
    float y = (p.y - m_viewOffset.y) / m_viewScale;
    return {x, m_designSize.height - y};
}

Vec2 Director::convertToUI(const Vec2& p) const
{
    return {p.x * m_viewScale + m_viewOffset.x, (m_designSize.height - p.y) * m_viewScale + m_viewOffset.y};
}

// --- frame ------------------------------------------------------------------------

void Director::update(float dt)
{
    // Frees scenes retired between updates, such as by an input event; the clear at the end frees
    // those retired during this one.
    m_pendingCleanup.clear();
    ++m_frames;
    m_actionManager->update(dt);
    m_scheduler->update(dt);
    // Physics of every running scene (two while a transition plays).
    if (m_transition.active && m_transition.from->isRunning())
        if (SceneSystem* sys = m_transition.from->getSystem())
            sys->step(dt);
    if (Scene* s = getRunningScene())
        if (SceneSystem* sys = s->getSystem())
            sys->step(dt);
    if (m_transition.active) {
        // A transition begun by an action or scheduled call in this update already counts this
        // step.
        m_transition.elapsed += dt;
        // The slack absorbs float rounding in the summed steps, which could otherwise cost one
        // more frame.
        if (m_transition.elapsed >= m_transition.duration - 1e-5f)
            finishTransition();
    }
    m_pendingCleanup.clear();
}

void Director::drawScene()
{
    if (!m_renderSink)
        return;
    m_renderSink->beginFrame();
    if (m_transition.active) {
        // For a Fade, 0.125 s of 0.5 s gives p = 0.25 and a half-opaque curtain over the old
        // scene; p = 0.75 gives the same over the new one.
        float p = std::clamp(m_transition.elapsed / m_transition.duration, 0.f, 1.f);
        if (m_transition.type == TransitionType::Fade) {
            // Out to black in the first half, in from black in the second.
            if (p < 0.5f) {
                m_renderSink->drawScene(*m_transition.from, 1);
                m_renderSink->drawCurtain({0, 0, 0, p * 2});
            } else {
                m_renderSink->drawScene(*m_transition.to, 1);
                m_renderSink->drawCurtain({0, 0, 0, (1 - p) * 2});
            }
        } else {
            // The old scene stays opaque underneath, so the background does not shine through as
            // the new one fades in.
            m_renderSink->drawScene(*m_transition.from, 1);
            m_renderSink->drawScene(*m_transition.to, p);
        }
    } else if (Scene* s = getRunningScene()) {
        m_renderSink->drawScene(*s, 1);
    }
    m_renderSink->endFrame();
}

void Director::purgeCachedData()
{
    for (auto& hook : m_purgeHooks)
        hook();
}

} // namespace engine
