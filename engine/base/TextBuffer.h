#pragma once

#include <cstddef>
#include <string>

namespace engine {

// A printf-style text in a string that keeps its room: a text that changes
// every few frames (coins, a distance, a count) allocates nothing once the
// string has held its longest form.
class TextBuffer {
public:
    static constexpr size_t kRoom = 128;

    TextBuffer() { m_text.reserve(kRoom); }
    // The formatted text, valid until the next format().
    const std::string& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

} // namespace engine
