/*
 * Gives each store test an empty temporary folder, a closed store and a captured log, and undoes
 * all of it afterwards. Log lines go through a sink into a vector that logCount searches. The
 * static helpers reach files and databases without the store, so a test can prepare or check what
 * is on disk independently.
 */
#pragma once

#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A fresh folder per test, the store closed around it, and the log captured.
class StoreFixture : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravello-store-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // then holds the real name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        engine::setLogQuiet(true);
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        store().close();
    }

    void TearDown() override
    {
        // Closed while the sink is still set. The sink holds this fixture's address, so it must be
        // gone before the fixture is.
        store().close();
        engine::setLogSink(nullptr);
        engine::setLogQuiet(false);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

    std::string dbPath() const { return m_dir + "/" + engine::SettingsStore::kFileName; }

    // Counts lines, not occurrences: a line with the text twice adds one.
    int logCount(const std::string& part) const
    {
        int n = 0;
        for (const auto& l : m_log)
            n += l.find(part) != std::string::npos;
        return n;
    }

public:
    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs SQL on the file with a connection of its own.
    static std::vector<std::string> sql(const std::string& path, const std::string& statement)
    {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
            sqlite3_exec(
                db, statement.c_str(),
                [](void* out, int n, char** values, char**) {
                    // Columns are joined with a bar and null becomes NULL, as in "Cash|2".
                    std::string row;
                    for (int i = 0; i < n; ++i)
                        row += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
                    static_cast<std::vector<std::string>*>(out)->push_back(row);
                    return 0;
                },
                &rows, nullptr);
        }
        // A failed open can still allocate a handle, so it is closed either way.
        sqlite3_close(db);
        return rows;
    }

protected:
    std::string m_dir;
    std::vector<std::string> m_log;
};
