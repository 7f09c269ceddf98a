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

// Texts that are no UTF-8 must not make the line invalid JSON (nor throw):
// such bytes become U+FFFD.
std::string AnalyticsLog::quote(const std::string& text) { return dumpLine(nlohmann::ordered_json(text)); }

std::string AnalyticsLog::dumpLine(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void AnalyticsLog::event(const std::string& category, const std::string& action, const std::string& label,
                         int64_t value)
{
    append({{"type", "event"}, {"category", category}, {"action", action}, {"label", label}, {"value", value}});
}

void AnalyticsLog::view(const std::string& name) { append({{"type", "view"}, {"name", name}}); }

void AnalyticsLog::append(const nlohmann::ordered_json& fields)
{
    nlohmann::ordered_json entry = {{"time", utcStamp()}};
    entry.update(fields);
    const std::string line = dumpLine(entry) + "\n";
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
