#pragma once

// Every file of a folder held in memory and served behind SDL's RWops under
// a made-up root that exists nowhere on disk, the way an APK serves its
// assets: whatever reads an asset without FileUtils::openFile finds nothing.

#include "engine/base/FileUtils.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

class MemoryArchive {
public:
    static constexpr const char* kRoot = "/nonexistent-dravello-archive";

    explicit MemoryArchive(const std::filesystem::path& folder)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            m_files[std::filesystem::relative(entry.path(), folder).generic_string()] = bytes.str();
        }
    }

    // Makes this archive the assets of FileUtils; uninstall() gives the folder back.
    void install()
    {
        engine::FileUtils& files = engine::FileUtils::getInstance();
        files.setAssetsRoot(kRoot);
        files.setOpener([this](const std::string& path) { return open(path); });
    }
    static void uninstall() { engine::FileUtils::getInstance().setOpener(nullptr); }

    // The names (relative to the archive) that were opened at least once.
    std::set<std::string> opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    const std::map<std::string, std::string>& files() const { return m_files; }

private:
    SDL_RWops* open(const std::string& path)
    {
        const std::string prefix = std::string(kRoot) + "/";
        if (path.rfind(prefix, 0) != 0)
            return nullptr;
        std::string name = std::filesystem::path(path.substr(prefix.size())).lexically_normal().generic_string();
        auto it = m_files.find(name);
        if (it == m_files.end())
            return nullptr;
        std::lock_guard lock(m_mutex);
        m_opened.insert(name);
        return SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size()));
    }

    std::map<std::string, std::string> m_files;
    mutable std::mutex m_mutex;
    std::set<std::string> m_opened;
};
