#pragma once

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A fresh launch for every test: Conf at its initial values, an empty
// settings database in a folder of its own, a pinned clock, captured log.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogQuiet(true);
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        char pattern[] = "/tmp/dravello-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        ASSERT_TRUE(store().open(m_folder));
        ASSERT_TRUE(store().isPersistent());
        GameClock::setFixed({2024, 6, 15, 12, 0, 0});
        engine::Director::getInstance().reset();
        conf().reset();
        m_log.clear();
    }

    void TearDown() override
    {
        store().close();
        engine::setLogSink(nullptr);
        GameClock::useSystem();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    static Conf& conf() { return *Conf::getInstance(); }
    static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

    // The store closed and opened again: what these read is what the database holds.
    void reopenStore()
    {
        store().close();
        ASSERT_TRUE(store().open(m_folder));
    }
    // Integer on disk, or `missing` when the key was never written.
    int storedInt(const std::string& key, int missing = -99999)
    {
        reopenStore();
        return store().getIntegerForKey(key, missing);
    }
    std::string storedText(const std::string& key, const std::string& missing = "<missing>")
    {
        reopenStore();
        return store().getStringForKey(key, missing);
    }
    bool storedBool(const std::string& key, bool missing)
    {
        reopenStore();
        return store().getBoolForKey(key, missing);
    }
    // Like the next launch: Conf fresh, values read back from the database.
    void relaunch()
    {
        reopenStore();
        conf().reset();
        conf().getDefaults();
    }

    bool logged(const std::string& line) const
    {
        for (const std::string& l : m_log)
            if (l == line)
                return true;
        return false;
    }
    bool loggedContaining(const std::string& part) const
    {
        for (const std::string& l : m_log)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string m_folder;
    std::vector<std::string> m_log;
};
