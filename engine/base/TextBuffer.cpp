#include "engine/base/TextBuffer.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

const std::string& TextBuffer::format(const char* fmt, ...)
{
    char buf[kRoom];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) {
        m_text.clear();
    } else if (static_cast<size_t>(n) < sizeof buf) {
        m_text.assign(buf, static_cast<size_t>(n));
    } else {
        // Longer than the room: the string grows once and keeps the room.
        m_text.resize(static_cast<size_t>(n));
        va_start(args, fmt);
        std::vsnprintf(m_text.data(), m_text.size() + 1, fmt, args);
        va_end(args);
    }
    return m_text;
}

} // namespace engine
