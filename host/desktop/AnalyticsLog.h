#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <string>

namespace host {

// Analytics events and screen views, one JSON object per line appended to
// analytics.jsonl in the data folder.
class AnalyticsLog {
public:
    explicit AnalyticsLog(std::string folder);

    void event(const std::string& category, const std::string& action, const std::string& label, int64_t value);
    void view(const std::string& name);

    std::string path() const;

    // A JSON string literal of `text`: quotes, backslashes and control
    // characters escaped, bytes that are no UTF-8 replaced by U+FFFD.
    static std::string quote(const std::string& text);

private:
    static std::string dumpLine(const nlohmann::ordered_json& value);
    // One line: the time, then `fields` in their order.
    void append(const nlohmann::ordered_json& fields);

    std::string m_folder;
    std::mutex m_mutex;
    bool m_failureLogged = false;
};

} // namespace host
