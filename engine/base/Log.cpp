#include "engine/base/Log.h"
#include "engine/base/Product.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace engine {
namespace {

LogSink g_sink;
LogLevel g_minLevel = LogLevel::Debug;
bool g_quiet = false;

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Info: return "I";
    case LogLevel::Warn: return "W";
    case LogLevel::Error: return "E";
    }
    return "?";
}

void vlog(LogLevel level, const char* fmt, va_list args)
{
    if (level < g_minLevel)
        return;
    char stackBuf[512];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    std::string line;
    if (n < 0)
        line = fmt;
    else if (static_cast<size_t>(n) < sizeof stackBuf)
        line.assign(stackBuf, static_cast<size_t>(n));
    else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        line.assign(big.data(), static_cast<size_t>(n));
    }
#ifdef __ANDROID__
    // The system log, under the line's module ("main: ..." under "main").
    const size_t colon = line.find(": ");
    const std::string tag = colon != std::string::npos && colon <= 16 ? line.substr(0, colon) : productFileName();
    const int priority = level == LogLevel::Debug  ? ANDROID_LOG_DEBUG
                         : level == LogLevel::Info ? ANDROID_LOG_INFO
                         : level == LogLevel::Warn ? ANDROID_LOG_WARN
                                                   : ANDROID_LOG_ERROR;
    __android_log_write(priority, tag.c_str(), line.c_str());
#else
    if (!g_quiet)
        std::fprintf(stderr, "%s/%s: %s\n", levelName(level), productFileName().c_str(), line.c_str());
#endif
    if (g_sink)
        g_sink(level, line);
}

} // namespace

void log(LogLevel level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vlog(level, fmt, args);
    va_end(args);
}

void log(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vlog(LogLevel::Debug, fmt, args);
    va_end(args);
}

void setLogSink(LogSink sink) { g_sink = std::move(sink); }
void setLogLevel(LogLevel level) { g_minLevel = level; }
void setLogQuiet(bool quiet) { g_quiet = quiet; }

} // namespace engine
