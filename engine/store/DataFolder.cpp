#include "engine/store/DataFolder.h"

#include "engine/base/Product.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

bool DataFolder::make(const std::string& folder, std::string& error)
{
    // mkdir never changes an existing folder, so each part keeps its mode.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = folder + ": not a folder";
        return false;
    }
    return true;
}

DataFolder::Lock DataFolder::lock(const std::string& folder, std::string& error)
{
    // Held by folder identity, so another spelling of the same folder counts.
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>, int> held;
    std::lock_guard guard(mutex);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        error = folder + ": " + std::strerror(errno);
        return Lock::Unavailable;
    }
    const auto id = std::make_pair(st.st_dev, st.st_ino);
    if (held.count(id))
        return Lock::Held;
    const std::string path = folder + "/" + productFileName() + ".lock";
    // Never through a link: the lock is a file of the folder itself.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return Lock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            return Lock::InUse;
        error = path + ": " + std::strerror(why);
        return Lock::Unavailable;
    }
    // Never closed: the lock lasts as long as the process.
    held[id] = fd;
    return Lock::Held;
}

} // namespace engine
