#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class ActionManager;
class EventDispatcher;
class Scheduler;

// Draws frames for the director; the renderer module provides it.
class RenderSink {
public:
    virtual ~RenderSink() = default;
    virtual void beginFrame() = 0;
    // Draws a scene graph with an overall opacity (cross-fades).
    virtual void drawScene(Scene& scene, float opacity) = 0;
    // Covers the design area with a colour (fades through black).
    virtual void drawCurtain(const Color4F& color) = 0;
    virtual void endFrame() = 0;
};

// The surface the game draws on: a window on the desktop, a memory surface
// headless. The backend installs one before the application launches.
class GLView : public Ref {
public:
    static RefPtr<GLView> create(const std::string& name) { return makeRef<GLView>(name); }
    explicit GLView(std::string name) : m_name(std::move(name)) {}
    const std::string& getViewName() const { return m_name; }
    void setViewName(std::string name) { m_name = std::move(name); }

private:
    std::string m_name;
};

enum class TransitionType { None, Fade, CrossFade };

enum class ResolutionPolicy {
    ShowAll, // the whole design area, aspect kept, bars where the window differs
};

// Owns the scene stack, the clocks of the frame and the screen's geometry.
class Director {
public:
    static Director& getInstance();
    // Drops every scene and resets geometry; tests and shut-down use it.
    void reset();

    // --- scene stack ------------------------------------------------------------
    void runWithScene(const RefPtr<Scene>& scene);
    void pushScene(const RefPtr<Scene>& scene, TransitionType t = TransitionType::None, float duration = 0);
    void replaceScene(const RefPtr<Scene>& scene, TransitionType t = TransitionType::None, float duration = 0);
    void popScene(TransitionType t = TransitionType::None, float duration = 0);
    // The scene on top of the stack (the incoming one while a transition runs).
    Scene* getRunningScene() const;
    size_t getSceneCount() const { return m_stack.size(); }
    bool isInTransition() const { return m_transition.active; }

    // --- geometry ---------------------------------------------------------------
    // Size of the window (or headless surface) in pixels.
    void setFrameSize(const Size& s);
    const Size& getFrameSize() const { return m_frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy = ResolutionPolicy::ShowAll);
    const Size& getDesignResolutionSize() const { return m_designSize; }
    Size getVisibleSize() const { return m_designSize; }
    // Where the design area lands in the frame: pixels per design unit and the
    // offset of its top-left corner in frame pixels.
    float getViewScale() const { return m_viewScale; }
    Vec2 getViewOffset() const { return m_viewOffset; }
    // Frame pixel (y down) to design coordinates (y up), and back.
    Vec2 convertToGL(const Vec2& viewPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;
    void setContentScaleFactor(float f) { m_contentScaleFactor = f; }
    float getContentScaleFactor() const { return m_contentScaleFactor; }

    // --- frame loop ---------------------------------------------------------------
    void setAnimationInterval(double seconds) { m_interval = seconds; }
    double getAnimationInterval() const { return m_interval; }
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    bool isAnimating() const { return m_animating; }
    // One fixed update: actions, frame updates, physics, transitions.
    void update(float dt);
    // Draws the current frame through the render sink, if there is one.
    void drawScene();
    uint64_t getTotalFrames() const { return m_frames; }

    void setOpenGLView(const RefPtr<GLView>& view) { m_view = view; }
    GLView* getOpenGLView() const { return m_view.get(); }
    void setRenderSink(RenderSink* sink) { m_renderSink = sink; }
    RenderSink* getRenderSink() const { return m_renderSink; }
    Scheduler& getScheduler() { return *m_scheduler; }
    ActionManager& getActionManager() { return *m_actionManager; }
    EventDispatcher& getEventDispatcher() { return *m_dispatcher; }

    // Caches register what to drop when memory runs low.
    void addPurgeHook(std::function<void()> hook) { m_purgeHooks.push_back(std::move(hook)); }
    void purgeCachedData();

    // Asked to end the process (the launcher's loop watches it); a status
    // other than 0 says the game could not go on, and stays.
    void end(int exitStatus = 0)
    {
        m_endRequested = true;
        if (exitStatus != 0)
            m_exitStatus = exitStatus;
    }
    bool isEndRequested() const { return m_endRequested; }
    int getExitStatus() const { return m_exitStatus; }

private:
    Director();
    ~Director();
    void startTransition(TransitionType t, float duration, RefPtr<Scene> from, RefPtr<Scene> to, bool destroyFrom);
    void finishTransition();
    void updateViewport();

    struct Transition {
        bool active = false;
        TransitionType type = TransitionType::None;
        float duration = 0;
        float elapsed = 0;
        RefPtr<Scene> from, to;
        bool destroyFrom = false;
    };

    std::vector<RefPtr<Scene>> m_stack;
    Transition m_transition;
    std::vector<RefPtr<Scene>> m_pendingCleanup;

    Size m_frameSize{1280, 720};
    Size m_designSize{1280, 720};
    float m_viewScale = 1;
    Vec2 m_viewOffset;
    float m_contentScaleFactor = 1;
    double m_interval = 1.0 / 60;
    bool m_animating = true;
    bool m_endRequested = false;
    int m_exitStatus = 0;
    uint64_t m_frames = 0;

    RenderSink* m_renderSink = nullptr;
    RefPtr<GLView> m_view;
    Scheduler* m_scheduler;
    ActionManager* m_actionManager;
    EventDispatcher* m_dispatcher;
    std::vector<std::function<void()>> m_purgeHooks;
};

} // namespace engine
