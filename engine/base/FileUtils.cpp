/*
 * Turns asset names into open SDL streams. The root, the folder list and the opener shape every
 * lookup: openFile builds the candidate paths from the first two and hands each to openPath until
 * one opens. The path lookup and the readers all go through openFile, so they agree on which file
 * a name means. The settings are read without a lock, so they belong before any loading threads
 * start.
 */
#include "engine/base/FileUtils.h"

#include "engine/base/Log.h"

#include <SDL.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace engine {

FileUtils& FileUtils::getInstance()
{
    static FileUtils instance;
    return instance;
}

void FileUtils::setAssetsRoot(const std::string& root)
{
    if (root.empty()) {
        m_root.clear();
        return;
    }
    // Absolute, so a path this lookup returned resolves to itself when it is
    // looked up again (a sheet's picture beside the sheet).
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(root), ec);
    // With /game as the working directory, "data/../img" becomes "/game/img". Normalising works on
    // the text alone; if absolute() fails, the root stays as given.
    m_root = ec ? root : p.lexically_normal().string();
}

void FileUtils::setSearchResolutionsOrder(std::vector<std::string> folders) { m_folders = std::move(folders); }

void FileUtils::addSearchResolutionsOrder(const std::string& folder) { m_folders.push_back(folder); }

void FileUtils::setOpener(AssetOpener opener) { m_opener = std::move(opener); }

SDL_RWops* FileUtils::openPath(const std::string& path) const
{
    // A custom opener replaces the file check below as well, so it decides alone what counts as
    // missing.
    if (m_opener)
        return m_opener(path);
    // stdio opens a folder for reading too; only files count. (A relative
    // path on Android names an asset inside the APK, which SDL finds.)
    std::error_code ec;
    if (fs::path(path).is_absolute() && !fs::is_regular_file(path, ec))
        return nullptr;
    return SDL_RWFromFile(path.c_str(), "rb");
}

SDL_RWops* FileUtils::openFile(const std::string& name, std::string* found) const
{
    if (name.empty())
        return nullptr;
    auto tryPath = [&](const std::string& path) {
        SDL_RWops* rw = openPath(path);
        if (rw && found)
            *found = path;
        return rw;
    };
    // An absolute name skips the root and folders, which lets a path from `found` open again
    // unchanged.
    if (fs::path(name).is_absolute())
        return tryPath(name);
    auto under = [this](const fs::path& rel) {
        return m_root.empty() ? rel.string() : (fs::path(m_root) / rel).string();
    };
    // With root "/game" and folder "img/HD", "a.png" is tried as "/game/img/HD/a.png", then
    // "/game/a.png".
    for (const auto& folder : m_folders)
        if (SDL_RWops* rw = tryPath(under(fs::path(folder) / name)))
            return rw;
    return tryPath(under(name));
}

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    std::string path;
    if (SDL_RWops* rw = openFile(name, &path)) {
        SDL_RWclose(rw);
        return path;
    }
    return {};
}

std::optional<std::string> FileUtils::getContents(const std::string& name) const
{
    std::string error;
    std::optional<std::string> text = readContents(name, error);
    if (!text)
        log(LogLevel::Warn, "FileUtils: %s", error.c_str());
    return text;
}

std::optional<std::string> FileUtils::readContents(const std::string& name, std::string& error) const
{
    std::string path;
    SDL_RWops* rw = openFile(name, &path);
    if (!rw) {
        error = "file not found: " + name;
        return std::nullopt;
    }
    std::string out;
    Sint64 size = SDL_RWsize(rw);
    if (size > 0)
        out.reserve(static_cast<size_t>(size));
    char buf[16384];
    size_t n = 0;
    while ((n = SDL_RWread(rw, buf, 1, sizeof buf)) > 0)
        out.append(buf, n);
    SDL_RWclose(rw);
    // A short read counts as failure only when the size was known; an empty file gives an empty
    // string, not nullopt.
    if (size > 0 && out.size() != static_cast<size_t>(size)) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return out;
}

} // namespace engine
