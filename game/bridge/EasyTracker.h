#pragma once

#include <cstdint>
#include <string>

// Analytics events and screen views through static methods of the host
// activity. Fire and forget.
class EasyTracker {
public:
    static constexpr const char* m_activity = "de/Quorvik/Dravello.AppActivity";

    static void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                          int32_t value);
    static void sendView(const std::string& name);
};
