#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// Finds asset files: each relative name is tried in every resource folder in
// order ("img/HD/sprite.plist"), then as it stands, all under the assets root.
class FileUtils {
public:
    static FileUtils& getInstance();

    void setAssetsRoot(const std::string& root);
    const std::string& getAssetsRoot() const { return m_root; }

    void setSearchResolutionsOrder(std::vector<std::string> folders);
    void addSearchResolutionsOrder(const std::string& folder);
    const std::vector<std::string>& getSearchResolutionsOrder() const { return m_folders; }

    // Full path of the first existing candidate, or "" when none exists.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    // Whole file contents, or nullopt with a log line when missing or unreadable.
    std::optional<std::string> getContents(const std::string& name) const;

private:
    std::string m_root = ".";
    std::vector<std::string> m_folders;
};

} // namespace engine
