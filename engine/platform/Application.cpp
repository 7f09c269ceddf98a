#include "engine/platform/Application.h"

#include <cassert>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {
namespace {
Application* g_app = nullptr;
GLContextAttrs g_attrs;
} // namespace

Application::Application()
{
    assert(!g_app && "only one application object may exist");
    g_app = this;
#ifdef __GLIBC__
    // Pictures are decoded and converted into large buffers that are freed
    // soon after (once a renderer holds them): from mappings of their own they
    // go back to the system at once, instead of staying in the heap. glibc
    // would otherwise raise this limit to the largest buffer freed so far.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

Application::~Application()
{
    if (g_app == this)
        g_app = nullptr;
}

Application* Application::getInstance() { return g_app; }

void Application::setGLContextAttrs(const GLContextAttrs& attrs) { g_attrs = attrs; }
const GLContextAttrs& Application::getGLContextAttrs() { return g_attrs; }

} // namespace engine
