#pragma once

#include <SDL.h>

namespace engine {

// Which SDL renderer a frame without a window gets. DRAVELLO_RENDERER in the
// environment chooses: "accelerated" (OpenGL or OpenGL ES over EGL with SDL's
// offscreen video driver; fails where none can be made), "software", or
// "auto" (unset: accelerated when one can be made, else software).
enum class RendererRequest { Auto, Accelerated, Software };
RendererRequest rendererRequestFromEnvironment();

// A frame drawn into memory: an accelerated renderer on a hidden offscreen
// window, or SDL's software renderer on a 32-bit surface. The log names the
// renderer chosen.
class OffscreenFrame {
public:
    OffscreenFrame() = default;
    ~OffscreenFrame() { destroy(); }
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    // False with a log line when no renderer of the kind asked for can be made.
    bool create(int width, int height, RendererRequest request);
    void destroy();

    SDL_Renderer* getRenderer() const { return m_renderer; }
    bool isAccelerated() const { return m_window != nullptr; }
    // SDL's name of the renderer ("opengl", "opengles2", "software").
    const char* getRendererName() const;
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    // The pixels drawn so far (ARGB8888, y down). The software renderer draws
    // straight into this surface; an accelerated one is read back into it.
    // nullptr with a log line when the read fails.
    SDL_Surface* readBack();
    // What the last readBack() left (software: what is drawn so far).
    SDL_Surface* getSurface() const { return m_surface; }
    // Waits until the renderer has drawn everything sent to it (glFinish, or
    // a one-pixel read-back: what a frame's present costs at most).
    void finish();

private:
    bool createAccelerated(int width, int height, bool quiet);
    bool createSoftware(int width, int height);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_surface = nullptr;
    void (*m_glFinish)() = nullptr;
    bool m_videoStarted = false;
    int m_width = 0, m_height = 0;
};

} // namespace engine
