#pragma once

#include "engine/input/KeyCode.h"
#include "engine/platform/Backend.h"
#include "engine/platform/OffscreenFrame.h"

namespace engine {

// No window, no display, no audio device: frames are stepped on demand and
// drawn into memory, by an accelerated renderer when one can be made and by
// SDL's software renderer otherwise (see OffscreenFrame).
class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;
    bool init(const BackendConfig& config) override;
    void shutdown() override;
    bool pumpEvents(Application*) override { return true; }
    void present() override {}
    bool isHeadless() const override { return true; }

    // Runs the launch sequence of an application.
    bool launch(Application& app);
    // Runs n fixed updates; draws after each when `draw` is set.
    void stepFrames(int n, bool draw = false);
    void drawFrame();

    // Input at design points (y up), as the window backend would send it.
    void touchDown(Vec2 designPoint, int id = 0);
    void touchMove(Vec2 designPoint, int id = 0);
    void touchUp(Vec2 designPoint, int id = 0);
    void tap(Vec2 designPoint, int id = 0);
    void pressKey(KeyCode key);
    void releaseKey(KeyCode key);
    void key(KeyCode code)
    {
        pressKey(code);
        releaseKey(code);
    }
    void enterBackground(Application& app);
    void enterForeground(Application& app);

    // The pixel at a frame position (y down) of the last drawn frame.
    Color4B readPixel(int x, int y) const;
    // The last drawn frame (ARGB8888, y down), read back once per frame.
    SDL_Surface* getSurface() const;
    bool isAccelerated() const { return m_frame.isAccelerated(); }
    const char* getRendererName() const { return m_frame.getRendererName(); }
    // Waits until every frame sent is drawn (for timing).
    void finishFrame() { m_frame.finish(); }

private:
    mutable OffscreenFrame m_frame;
    // The frame count getSurface() last read back at.
    mutable uint64_t m_readFrame = ~uint64_t{0};
};

} // namespace engine
