#pragma once

#include <string>

namespace engine {

// Who the engine runs for. The game names itself once, before anything opens
// a window or a data folder or writes a log line (the game's library does it
// as it loads); until then the engine goes by "engine".
void setProductName(const std::string& name);
// The name as the player sees it ("Dravello", the window's title).
const std::string& productName();
// The name in files and folders: lower case ("dravello": the data folder, the lock file, log lines).
const std::string& productFileName();

} // namespace engine
