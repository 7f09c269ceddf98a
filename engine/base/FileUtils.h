#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_RWops;

namespace engine {

// Opens one candidate path for reading, or answers nullptr when there is no
// such file. The default is SDL_RWFromFile, which on Android also reads the
// assets inside the APK.
using AssetOpener = std::function<SDL_RWops*(const std::string& path)>;

// Finds and reads asset files: each relative name is tried in every resource
// folder in order ("img/HD/sprite.plist"), then as it stands, all under the
// assets root. Every asset the engine reads (pictures, sheets, fonts, sounds,
// music) comes through openFile, so that one opener serves them all.
class FileUtils {
public:
    static FileUtils& getInstance();

    // "" means names as they stand (the APK's assets on Android).
    void setAssetsRoot(const std::string& root);
    const std::string& getAssetsRoot() const { return m_root; }

    void setSearchResolutionsOrder(std::vector<std::string> folders);
    void addSearchResolutionsOrder(const std::string& folder);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return m_folders; }

    // Where assets come from; nullptr restores SDL_RWFromFile. Called from
    // every thread that loads assets, so it must be safe to call at once.
    void setOpener(AssetOpener opener);

    // The first candidate of `name` that opens, on SDL's RWops; the caller
    // owns it (SDL_RWclose, or a loader that frees its source). nullptr when
    // none opens; `found` gets the candidate's path, which opens again as it
    // stands.
    SDL_RWops* openFile(const std::string& name, std::string* found = nullptr) const;

    // Path of the first candidate that exists, or "" when none does.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    // Whole file contents, or nullopt with a log line when missing or unreadable.
    std::optional<std::string> getContents(const std::string& name) const;
    // The same without the log line, for other threads: `error` says why.
    std::optional<std::string> readContents(const std::string& name, std::string& error) const;

private:
    SDL_RWops* openPath(const std::string& path) const;

#ifdef __ANDROID__
    std::string m_root;
#else
    std::string m_root = ".";
#endif
    std::vector<std::string> m_folders;
    AssetOpener m_opener;
};

} // namespace engine
