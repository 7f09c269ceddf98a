#pragma once

#include "LauncherProcess.h"
#include "SettingsFile.h"

#include <filesystem>
#include <string>
#include <vector>

// A temporary folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// One of the input scripts kept beside the tests.
std::string scriptPath(const std::string& name);
// The generated assets of the build.
std::string assetsPath();

// A copy of the folder `from` made of links, in which one file can be
// replaced without touching the original.
void linkFarm(const std::filesystem::path& from, const std::filesystem::path& to);

// "2026-03-01T10:00" plus `days`.
std::string clockAfterDays(int days);

// The launcher's usual arguments for these tests: 800x480, the data folder,
// a pinned clock, a script and a state dump.
std::vector<std::string> launchArgs(const std::string& dataDir, const std::string& script, int day = 0,
                                    const std::string& dumpFile = "");

// A value of the launcher's JSON state dump, as text ("" if absent or the
// dump is no JSON): the first value of that name, at any depth, a text
// without its quotes, anything else as JSON.
std::string dumpValue(const std::string& json, const std::string& name);

// The screens the program reported to analytics in the data folder, in order.
std::vector<std::string> viewsLogged(const std::string& dataDir);
