#pragma once

#include <string>

namespace engine {

// Tells the player something that cannot wait: SDL's simple message box on a
// desktop with a display, a log line when headless (or when no box can be shown).
void messageBox(const std::string& message, const std::string& title);

} // namespace engine
