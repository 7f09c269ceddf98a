#include "engine/base/FileUtils.h"

#include "engine/base/Log.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {

FileUtils& FileUtils::getInstance()
{
    static FileUtils instance;
    return instance;
}

void FileUtils::setAssetsRoot(const std::string& root)
{
    // Absolute, so a path this lookup returned resolves to itself when it is
    // looked up again (a sheet's picture beside the sheet).
    std::error_code ec;
    fs::path p = fs::absolute(root.empty() ? fs::path(".") : fs::path(root), ec);
    m_root = ec ? root : p.lexically_normal().string();
}

void FileUtils::setSearchResolutionsOrder(std::vector<std::string> folders) { m_folders = std::move(folders); }

void FileUtils::addSearchResolutionsOrder(const std::string& folder) { m_folders.push_back(folder); }

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    if (name.empty())
        return {};
    std::error_code ec;
    if (fs::path(name).is_absolute())
        return fs::is_regular_file(name, ec) ? name : std::string();
    for (const auto& folder : m_folders) {
        fs::path p = fs::path(m_root) / folder / name;
        if (fs::is_regular_file(p, ec))
            return p.string();
    }
    fs::path p = fs::path(m_root) / name;
    if (fs::is_regular_file(p, ec))
        return p.string();
    return {};
}

std::optional<std::string> FileUtils::getContents(const std::string& name) const
{
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        log(LogLevel::Warn, "FileUtils: file not found: %s", name.c_str());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log(LogLevel::Warn, "FileUtils: cannot read %s", path.c_str());
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace engine
