#pragma once

#include <string>

namespace engine {

// The player's data folder. A missing one is made owner-only; one that
// exists keeps its mode (it may be shared on purpose). One game at a time
// holds it, so that two games never write over each other's progress.
class DataFolder {
public:
    // Makes `folder` and its missing parents with mode 0700; false with
    // `error` when it cannot be made or is no folder.
    static bool make(const std::string& folder, std::string& error);

    enum class Lock {
        Held,        // this process holds the folder until it ends
        InUse,       // another process holds it
        Unavailable, // no lock file can be made there (nor can anything be saved)
    };
    // Takes the folder for the life of the process: an advisory lock on the
    // file <productFileName>.lock in it, which the kernel lets go of when the
    // process ends in any way, so a killed game never leaves a stale lock. Taking a
    // folder this process holds already gives Held.
    static Lock lock(const std::string& folder, std::string& error);
};

} // namespace engine
