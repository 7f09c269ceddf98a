/*
 * Shows an SDL message box, or writes an Info log line instead when there is no video driver, the
 * driver is dummy or offscreen, or SDL reports failure.
 */
#include "engine/ui/MessageBox.h"

#include "engine/base/Log.h"

#include <SDL.h>

#include <cstring>

namespace engine {

void messageBox(const std::string& message, const std::string& title)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless = !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
    if (!headless && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), nullptr) == 0)
        return;
    log(LogLevel::Info, "MessageBox: %s: %s", title.c_str(), message.c_str());
}

} // namespace engine
