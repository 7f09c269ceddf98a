#pragma once

#include "engine/input/KeyCode.h"
#include "engine/platform/Backend.h"

namespace engine {

// No window, no display, no audio device: frames are stepped on demand and
// drawn into memory with SDL's software renderer.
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
    SDL_Surface* getSurface() const { return m_surface; }

private:
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_sdl = nullptr;
};

} // namespace engine
