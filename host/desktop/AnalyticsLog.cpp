#include "host/desktop/AnalyticsLog.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

using engine::LogLevel;

namespace host {
namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is none.
size_t utf8Length(const std::string& s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    const size_t left = s.size() - i;
    auto cont = [&](size_t k) { return k < left && (byte(i + k) & 0xC0) == 0x80; };
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        const unsigned char c1 = byte(i + 1);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) // overlong, surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        const unsigned char c1 = byte(i + 1);
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

std::string utcStamp()
{
    const time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &t);
    return buf;
}

} // namespace

AnalyticsLog::AnalyticsLog(std::string folder) : m_folder(std::move(folder)) {}

std::string AnalyticsLog::path() const { return (std::filesystem::path(m_folder) / "analytics.jsonl").string(); }

std::string AnalyticsLog::quote(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t len = utf8Length(text, i);
        if (len == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.append(text, i, len);
        }
        i += len;
    }
    out += '"';
    return out;
}

void AnalyticsLog::event(const std::string& category, const std::string& action, const std::string& label,
                         int64_t value)
{
    append("\"type\":\"event\",\"category\":" + quote(category) + ",\"action\":" + quote(action) +
           ",\"label\":" + quote(label) + ",\"value\":" + std::to_string(value));
}

void AnalyticsLog::view(const std::string& name) { append("\"type\":\"view\",\"name\":" + quote(name)); }

void AnalyticsLog::append(const std::string& fields)
{
    const std::string line = "{\"time\":\"" + utcStamp() + "\"," + fields + "}\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    const std::string file = path();
    // Opened per line: a line is whole on disk once written, and a folder
    // that comes back later works again.
    std::FILE* f = std::fopen(file.c_str(), "a");
    bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        if (!m_failureLogged)
            engine::log(LogLevel::Warn, "Host: cannot write analytics to %s: %s", file.c_str(), std::strerror(errno));
        m_failureLogged = true;
        return;
    }
    m_failureLogged = false;
}

} // namespace host
