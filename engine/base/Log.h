#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error };

// printf-style log line at a level, to stderr on the desktop.
void log(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Debug-level shorthand, the level the game's diagnostic lines use.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A sink sees every line (tests capture them); nullptr restores stderr only.
using LogSink = std::function<void(LogLevel, const std::string&)>;
void setLogSink(LogSink sink);
// Lines below this level are dropped (default Debug).
void setLogLevel(LogLevel level);
// Lines still go to sinks but not to stderr when quiet (tests).
void setLogQuiet(bool quiet);

} // namespace engine
