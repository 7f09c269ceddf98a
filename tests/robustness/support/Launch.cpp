/*
 * Prepares the surroundings of one game launch and reads what it left behind. A test makes a
 * TempFolder, passes the result of launchArgs to LauncherProcess in a LaunchSpec, and once the
 * child has ended gives the text of the state dump to dumpValue. viewsLogged opens the analytics
 * file in the data folder itself, so it must run while the TempFolder still exists.
 */
#include "Launch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the name is final
    // only after the call.
    std::string pattern = (fs::temp_directory_path() / "dravello-robust-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // Folders a test made unwritable must open again to be removed.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // Symbolic links are removed as links, so a link farm in here leaves its originals alone.
    // Errors go to ec because a destructor must not throw.
    fs::remove_all(m_path, ec);
}

std::string scriptPath(const std::string& name) { return std::string(DRAVELLO_ROBUSTNESS_SCRIPTS) + "/" + name; }

std::string assetsPath() { return DRAVELLO_ROBUSTNESS_ASSETS; }

// Links hold the path as `from` spells it, so pass an absolute one: a relative target would be
// looked up from the link's own folder. To replace a file, remove its link first, since writing
// through the link changes the original.
void linkFarm(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        if (e.is_directory())
            linkFarm(e.path(), to / e.path().filename());
        else
            fs::create_symlink(e.path(), to / e.path().filename());
    }
}

std::string clockAfterDays(int days)
{
    using namespace std::chrono;
    // Going through sys_days carries over month ends: 31 days after March 1 gives
    // 2026-04-01T10:00.
    const year_month_day d{sys_days{year{2026} / March / 1} + std::chrono::days{days}};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT10:00", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

std::vector<std::string> launchArgs(const std::string& dataDir, const std::string& script, int day,
                                    const std::string& dumpFile)
{
    std::vector<std::string> args{"--window", "800x480", "--data-dir", dataDir, "--clock", clockAfterDays(day)};
    if (!script.empty()) {
        args.emplace_back("--script");
        args.push_back(script);
    }
    if (!dumpFile.empty()) {
        args.emplace_back("--dump-state");
        args.push_back(dumpFile);
    }
    return args;
}

namespace {

// The first value named `name` in document order, depth first.
const nlohmann::ordered_json* findValue(const nlohmann::ordered_json& node, const std::string& name)
{
    if (node.is_object())
        for (const auto& [key, value] : node.items()) {
            // The key is tested before its value is searched, so {"a":{"cash":1},"cash":2} yields
            // 1. The pointer returned points into the document and lives no longer than it.
            if (key == name)
                return &value;
            if (const nlohmann::ordered_json* found = findValue(value, name))
                return found;
        }
    if (node.is_array())
        for (const auto& value : node)
            if (const nlohmann::ordered_json* found = findValue(value, name))
                return found;
    return nullptr;
}

} // namespace

std::string dumpValue(const std::string& json, const std::string& name)
{
    // With exceptions off, bad JSON gives a discarded value instead of a throw. ordered_json keeps
    // the order of the file, which "first" depends on; plain json would sort the keys.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json, nullptr, false);
    const nlohmann::ordered_json* value = doc.is_discarded() ? nullptr : findValue(doc, name);
    if (!value)
        return "";
    return value->is_string() ? value->get<std::string>() : value->dump();
}

std::vector<std::string> viewsLogged(const std::string& dataDir)
{
    std::vector<std::string> views;
    std::ifstream in(dataDir + "/analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        // A line that does not parse is discarded, is no object, and is skipped.
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.value("type", "") == "view")
            views.push_back(entry.value("name", ""));
    }
    return views;
}
