#include "engine/base/Log.h"
#include "engine/base/Product.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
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

constexpr size_t kLineRoom = 512;

std::string& sinkLineOfThisThread()
{
    static thread_local std::string line;
    return line;
}

void vlog(LogLevel level, const char* fmt, va_list args)
{
    if (level < g_minLevel)
        return;
    // Short lines (nearly all) are formatted on the stack: a line written in
    // the middle of a run allocates nothing.
    char stackBuf[kLineRoom];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    std::string_view line;
    std::vector<char> big;
    if (n < 0)
        line = fmt;
    else if (static_cast<size_t>(n) < sizeof stackBuf)
        line = std::string_view(stackBuf, static_cast<size_t>(n));
    else {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        line = std::string_view(big.data(), static_cast<size_t>(n));
    }
#ifdef __ANDROID__
    // The system log, under the line's module ("main: ..." under "main").
    const char* text = n < 0 ? fmt : big.empty() ? stackBuf : big.data();
    char tag[17];
    const size_t colon = line.find(": ");
    if (colon != std::string_view::npos && colon < sizeof tag) {
        line.copy(tag, colon);
        tag[colon] = '\0';
    } else {
        std::snprintf(tag, sizeof tag, "%s", productFileName().c_str());
    }
    const int priority = level == LogLevel::Debug  ? ANDROID_LOG_DEBUG
                         : level == LogLevel::Info ? ANDROID_LOG_INFO
                         : level == LogLevel::Warn ? ANDROID_LOG_WARN
                                                   : ANDROID_LOG_ERROR;
    __android_log_write(priority, tag, text);
#else
    if (!g_quiet)
        std::fprintf(stderr, "%s/%s: %.*s\n", levelName(level), productFileName().c_str(),
                     static_cast<int>(line.size()), line.data());
#endif
    if (g_sink) {
        // One string for every line a sink sees, so its room is reused; a
        // line the sink itself writes gets a string of its own.
        std::string& sinkLine = sinkLineOfThisThread();
        static thread_local bool inSink = false;
        if (inSink) {
            g_sink(level, std::string(line));
            return;
        }
        inSink = true;
        sinkLine.assign(line);
        g_sink(level, sinkLine);
        inSink = false;
    }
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

void setLogSink(LogSink sink)
{
    g_sink = std::move(sink);
    // The line handed to the sink has its room before the first line comes.
    if (g_sink)
        sinkLineOfThisThread().reserve(kLineRoom);
}
void setLogLevel(LogLevel level) { g_minLevel = level; }
void setLogQuiet(bool quiet) { g_quiet = quiet; }

} // namespace engine
