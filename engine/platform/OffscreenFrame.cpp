/*
 * Owns a memory surface and an SDL renderer to fill it, either an accelerated one on a hidden
 * window or the software one drawing straight into the surface. create() picks between them by the
 * request and undoes everything on failure. readBack() brings the drawn frame into the surface,
 * and finish() waits for drawing to end. destroy() may be called at any time and leaves the object
 * ready for another create().
 */
#include "engine/platform/OffscreenFrame.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
// The software renderer draws ARGB8888 textures fastest onto a target of the same layout.
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_ARGB8888;
} // namespace

// An unset or empty variable means Auto, and so does an unknown value, after a warning. The match
// is exact, so case matters.
RendererRequest rendererRequestFromEnvironment()
{
    const char* v = std::getenv("DRAVELLO_RENDERER");
    if (!v || !*v || std::strcmp(v, "auto") == 0)
        return RendererRequest::Auto;
    if (std::strcmp(v, "accelerated") == 0)
        return RendererRequest::Accelerated;
    if (std::strcmp(v, "software") == 0)
        return RendererRequest::Software;
    log(LogLevel::Warn, "Renderer: DRAVELLO_RENDERER=%s is not auto, accelerated or software; using auto", v);
    return RendererRequest::Auto;
}

bool OffscreenFrame::create(int width, int height, RendererRequest request)
{
    destroy();
    if (width <= 0 || height <= 0) {
        log(LogLevel::Error, "Headless: bad frame size %dx%d", width, height);
        return false;
    }
    m_width = width;
    m_height = height;
    // Needed in both modes: the software renderer draws into it, and an accelerated frame is
    // copied into it by readBack().
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kFrameFormat);
    if (!m_surface) {
        log(LogLevel::Error, "Headless: cannot make a %dx%d surface: %s", width, height, SDL_GetError());
        return false;
    }
    // Auto tries accelerated, then software. Accelerated never falls back, so its failure fails
    // create(); Software skips the first attempt. The last argument makes a failed attempt under
    // Auto log as information, since a fallback remains.
    bool ok = false;
    if (request != RendererRequest::Software)
        ok = createAccelerated(width, height, request == RendererRequest::Auto);
    if (!ok && request != RendererRequest::Accelerated)
        ok = createSoftware(width, height);
    if (!ok) {
        destroy();
        return false;
    }
    log(LogLevel::Info, "Headless: %dx%d frame, renderer %s (%s)", width, height, getRendererName(),
        isAccelerated() ? "accelerated" : "software");
    return true;
}

bool OffscreenFrame::createAccelerated(int width, int height, bool quiet)
{
    // Without a display, SDL's offscreen driver makes GL contexts through EGL
    // (Mesa draws them in software when there is no GPU). An explicit
    // SDL_VIDEODRIVER wins over this default.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
    // The hidden window never has the focus; gamepads must reach the game anyway.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log(quiet ? LogLevel::Info : LogLevel::Error, "Headless: no video driver (%s)", SDL_GetError());
        return false;
    }
    // Remembers that this object holds one start of the video subsystem, so destroy() gives back
    // exactly that one.
    m_videoStarted = true;
    m_window = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (m_window)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    // A renderer that cannot be queried or lacks the accelerated flag is refused. The error text
    // is set by hand so that the log line below gives the reason.
    if (m_renderer && (SDL_GetRendererInfo(m_renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED))) {
        SDL_DestroyRenderer(m_renderer);
        m_renderer = nullptr;
        SDL_SetError("the renderer made is not accelerated");
    }
    if (m_renderer) {
        // SDL's GL renderers make their context current; glFinish is GL 1.0 and GLES 2.
        m_glFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        return true;
    }
    // Logged before the cleanup, while the video driver is still running and can be named.
    log(quiet ? LogLevel::Info : LogLevel::Error, "Headless: no accelerated renderer with the %s video driver (%s)",
        SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no", SDL_GetError());
    if (m_window)
        SDL_DestroyWindow(m_window);
    // The fields are reset so that the software attempt that may follow starts with no window, and
    // destroy() does not quit video a second time.
    m_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoStarted = false;
    return false;
}

// The size is not needed, as the renderer takes it from m_surface, which must exist by now.
bool OffscreenFrame::createSoftware(int, int)
{
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_renderer) {
        log(LogLevel::Error, "Headless: no software renderer: %s", SDL_GetError());
        return false;
    }
    return true;
}

void OffscreenFrame::destroy()
{
    // The renderer goes before the window and surface it draws on, and video is quit last. Each
    // field is cleared, so a second call does nothing.
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_glFinish = nullptr;
    if (m_surface)
        SDL_FreeSurface(m_surface);
    m_surface = nullptr;
    if (m_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoStarted = false;
}

const char* OffscreenFrame::getRendererName() const
{
    SDL_RendererInfo info;
    if (!m_renderer || SDL_GetRendererInfo(m_renderer, &info) != 0)
        return "none";
    return info.name;
}

SDL_Surface* OffscreenFrame::readBack()
{
    if (!m_renderer)
        return nullptr;
    // SDL queues draw commands, so they are flushed first. For the software renderer that alone
    // completes the surface, which is then returned without a copy. The surface stays owned by
    // this object, and later frames or read backs overwrite it.
    SDL_RenderFlush(m_renderer);
    if (!isAccelerated())
        return m_surface;
    if (SDL_RenderReadPixels(m_renderer, nullptr, kFrameFormat, m_surface->pixels, m_surface->pitch) != 0) {
        log(LogLevel::Warn, "Headless: cannot read the frame back: %s", SDL_GetError());
        return nullptr;
    }
    return m_surface;
}

void OffscreenFrame::finish()
{
    if (!m_renderer)
        return;
    SDL_RenderFlush(m_renderer);
    if (!isAccelerated())
        return;
    // A flush only hands the commands over; glFinish returns once the GL has carried them out.
    if (m_glFinish) {
        m_glFinish();
        return;
    }
    // Without glFinish, reading a single pixel back makes the caller wait for the drawing instead.
    // The pitch of 4 is one ARGB8888 pixel, and its value is not used.
    Uint32 px = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(m_renderer, &one, kFrameFormat, &px, 4);
}

} // namespace engine
