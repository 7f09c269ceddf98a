#pragma once

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// What every fixture that boots the game stands on: a temporary folder of its
// own (removed afterwards), the log captured, the settings store opened in the
// folder, the clock pinned and a clean director. The fixtures above it
// (GameFixture, RunTest, ShopFixture, StreetTest, StateTest) add what they
// boot.
class GameTestBase : public ::testing::Test {
protected:
    // `name` tells the temporary folders apart; `clock` is where the game's clock stands.
    GameTestBase(std::string name, GameClock::LocalTime clock) : m_name(std::move(name)), m_clock(clock) {}

    void SetUp() override
    {
        engine::setLogQuiet(true);
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        std::string pattern = (std::filesystem::temp_directory_path() / ("dravello-" + m_name + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_storeFolder = m_folder;
        GameClock::setFixed(m_clock);
        engine::Director::getInstance().reset();
    }

    void TearDown() override
    {
        store().close();
        engine::setLogSink(nullptr);
        GameClock::useSystem();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // The store on a fresh database in the test's folder (or a folder below it).
    void openStore(const std::string& below = "")
    {
        m_storeFolder = below.empty() ? m_folder : m_folder + "/" + below;
        reopenStore();
    }
    // The store closed and opened again: what it reads is what the database holds.
    void reopenStore()
    {
        store().close();
        ASSERT_TRUE(store().open(m_storeFolder));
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

    static Conf& conf() { return *Conf::getInstance(); }
    static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
    static engine::Director& director() { return engine::Director::getInstance(); }

    // Log lines written since the test began (fixtures clear them once booted).
    const std::vector<std::string>& logLines() const { return m_log; }
    bool logged(const std::string& line) const { return countLogged(line) > 0; }
    int countLogged(const std::string& line) const
    {
        return static_cast<int>(std::count(m_log.begin(), m_log.end(), line));
    }
    bool loggedContaining(const std::string& part) const { return countLoggedContaining(part) > 0; }
    int countLoggedContaining(const std::string& part) const
    {
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    bool loggedPrefix(const std::string& prefix) const
    {
        return std::any_of(m_log.begin(), m_log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    std::string m_folder;
    std::vector<std::string> m_log;

private:
    std::string m_name;
    std::string m_storeFolder;
    GameClock::LocalTime m_clock;
};
