/*
 * Gathers log lines through the engine's log sink into a list guarded by a mutex, from
 * construction to destruction, so that a test can read or count them afterwards.
 */
#pragma once

#include "engine/base/Log.h"

#include <mutex>
#include <string>
#include <vector>

// Collects the engine's log lines for the length of a test.
class LogCapture {
public:
    LogCapture()
    {
        engine::setLogQuiet(true);
        engine::setLogSink([this](engine::LogLevel, const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogCapture()
    {
        // The sink holds this object's address, so it is cut before the members go.
        engine::setLogSink(nullptr);
        engine::setLogQuiet(false);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    int count(const std::string& part)
    {
        int n = 0;
        // lines() locks and returns a copy; count() must not hold m_mutex itself, because
        // std::mutex is not recursive.
        for (const auto& l : lines())
            n += l.find(part) != std::string::npos;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};
