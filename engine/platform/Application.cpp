#include "engine/platform/Application.h"

#include <cassert>

namespace engine {
namespace {
Application* g_app = nullptr;
GLContextAttrs g_attrs;
} // namespace

Application::Application()
{
    assert(!g_app && "only one application object may exist");
    g_app = this;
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
