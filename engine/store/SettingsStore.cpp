#include "engine/store/SettingsStore.h"

#include "engine/base/Log.h"
#include "engine/base/Product.h"
#include "engine/store/DataFolder.h"
#include "engine/store/SettingsDatabase.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

// The files SQLite keeps beside the database; they belong to it and move with it.
constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Creates a missing file owner-only before SQLite does (SQLite gives its
// -wal and -shm the same mode). A file that exists keeps its mode: the
// player may share it on purpose, and it may be a link to elsewhere.
bool prepareFile(const std::string& path, std::string& error)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

std::string timestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Renames the damaged file and its siblings to "<file>.damaged-<time>[-n]";
// nothing is ever deleted. Returns the new path of the file, "" on failure.
std::string moveAside(const std::string& path, std::string& error)
{
    std::string base = path + ".damaged-" + timestamp();
    std::string target = base;
    for (int n = 2; exists(target); ++n)
        target = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        return {};
    }
    for (const char* s : kSiblings) {
        std::string from = path + s;
        if (exists(from) && ::rename(from.c_str(), (target + s).c_str()) != 0)
            log(LogLevel::Warn, "Store: could not move %s aside: %s", from.c_str(), std::strerror(errno));
    }
    return target;
}

bool inRange(std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

const char* kindName(StoredKind kind)
{
    switch (kind) {
    case StoredKind::Bool: return "boolean";
    case StoredKind::Int: return "integer";
    case StoredKind::Text: return "text";
    }
    return "?";
}

} // namespace

struct SettingsStore::Impl {
    // Room for the keys of the largest batch: a purchase or a revive in the
    // middle of a run adds to a list that needs no allocation.
    Impl() { batchKeys.reserve(32); }

    mutable std::mutex mutex;
    bool open = false;
    bool persistent = false;
    bool lastFolderSet = false;
    std::string lastFolder;
    std::string path;
    std::string movedAside;
    size_t recovered = 0;
    int batchDepth = 0;
    bool inTransaction = false;
    // A write of the open batch failed (or it could not begin): the rest of
    // it is only kept in memory, and the whole batch goes to `unsaved`.
    bool batchFailed = false;
    std::string batchError;
    SettingsDatabase db;
    StoredValues values;
    // Keys set in the open batch, and keys whose value in memory could not be
    // saved yet (a full disk). The next save writes all of them again in its
    // own transaction, so a failed batch is saved whole or not at all.
    std::vector<std::string> batchKeys;
    std::set<std::string> unsaved;
    std::function<void()> commitHook;

    bool openLocked(const std::string& folder);
    void closeLocked();
    void ensureOpen()
    {
        if (!open)
            openLocked(lastFolderSet ? lastFolder : std::string());
    }
    void runInMemory(const std::string& where, const std::string& why);
    const StoredValue* find(const std::string& key, StoredKind kind);
    void set(const std::string& key, StoredValue value);
    bool carryOver(const StoredValues& rescued, std::string& error);
    void saveFailed(const std::string& what, const std::string& error, const std::vector<std::string>& keys);
    void saveWorked();
    bool writeUnsaved(std::string& error);
    void saveWithUnsaved(const std::string& key);
    void commitOpenBatch(const char* what);
};

// One line when saving starts to fail, none for the failures after it.
void SettingsStore::Impl::saveFailed(const std::string& what, const std::string& error,
                                     const std::vector<std::string>& keys)
{
    if (unsaved.empty())
        log(LogLevel::Error,
            "Store: could not save %s: %s; progress is kept in memory and saved as soon as saving works again",
            what.c_str(), error.c_str());
    unsaved.insert(keys.begin(), keys.end());
}

// After a transaction with every unsaved value in it was committed.
void SettingsStore::Impl::saveWorked()
{
    if (commitHook)
        commitHook();
    if (unsaved.empty())
        return;
    unsaved.clear();
    log(LogLevel::Info, "Store: saving works again; every value is saved");
}

// Every value that could not be saved yet, into the open transaction.
bool SettingsStore::Impl::writeUnsaved(std::string& error)
{
    for (const std::string& key : unsaved) {
        auto v = values.find(key);
        if (v != values.end() && !db.write(key, v->second, error))
            return false;
    }
    return true;
}

// One set outside a batch while earlier values wait: all in one transaction.
void SettingsStore::Impl::saveWithUnsaved(const std::string& key)
{
    std::string error;
    if (db.begin(error) && writeUnsaved(error) && db.write(key, values[key], error) && db.commit(error)) {
        saveWorked();
        return;
    }
    db.rollback();
    saveFailed("\"" + key + "\"", error, {key});
}

void SettingsStore::Impl::commitOpenBatch(const char* what)
{
    const bool began = inTransaction;
    inTransaction = false;
    std::string error = began ? batchError : "it could not begin";
    if (began && !batchFailed && writeUnsaved(error) && db.commit(error)) {
        batchKeys.clear();
        saveWorked();
        return;
    }
    db.rollback();
    saveFailed(what, error, batchKeys);
    batchKeys.clear();
}

// The values of a file that could be read but not written, into the new one.
bool SettingsStore::Impl::carryOver(const StoredValues& rescued, std::string& error)
{
    if (!db.begin(error))
        return false;
    for (const auto& [key, value] : rescued)
        if (!db.write(key, value, error)) {
            db.rollback();
            return false;
        }
    if (!db.commit(error)) {
        db.rollback();
        return false;
    }
    return true;
}

void SettingsStore::Impl::runInMemory(const std::string& where, const std::string& why)
{
    db.close();
    persistent = false;
    if (!path.empty() && exists(path) && SettingsDatabase::readOnly(path, values))
        log(LogLevel::Info, "Store: loaded %zu saved values read-only from %s", values.size(), path.c_str());
    log(LogLevel::Error, "Store: cannot save settings in %s (%s); progress will NOT be saved this session",
        where.c_str(), why.c_str());
}

bool SettingsStore::Impl::openLocked(const std::string& requested)
{
    closeLocked();
    lastFolder = requested;
    lastFolderSet = true;
    open = true;
    movedAside.clear();
    recovered = 0;
    std::string folder = requested.empty() ? defaultDataFolder() : requested;
    if (folder.empty()) {
        path.clear();
        runInMemory("the data folder", "no home folder known");
        return false;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    path = folder + "/" + kFileName;

    std::string error;
    if (!DataFolder::make(folder, error) || !prepareFile(path, error)) {
        runInMemory(folder, error);
        return false;
    }
    // A damaged file gets one move aside and one fresh start; what could
    // still be read of it goes into the fresh file.
    StoredValues rescued;
    for (int attempt = 0; attempt < 2; ++attempt) {
        values.clear();
        auto result = db.open(path, values, error);
        if (result == SettingsDatabase::OpenResult::Ok) {
            persistent = true;
            if (!rescued.empty()) {
                std::string carryError;
                if (carryOver(rescued, carryError))
                    recovered = rescued.size();
                else
                    log(LogLevel::Error, "Store: could not carry the old values over: %s", carryError.c_str());
                values = std::move(rescued);
            }
            log(LogLevel::Debug, "Store: %zu values in %s", values.size(), path.c_str());
            return true;
        }
        if (result == SettingsDatabase::OpenResult::Salvageable)
            rescued = std::move(values);
        values.clear();
        if (result == SettingsDatabase::OpenResult::Unwritable || attempt == 1) {
            runInMemory(path, error);
            if (values.empty())
                values = std::move(rescued);
            return false;
        }
        std::string moveError;
        std::string target = moveAside(path, moveError);
        if (target.empty()) {
            runInMemory(path, "it is damaged (" + error + ") and could not be moved aside: " + moveError);
            return false;
        }
        movedAside = target;
        const std::string next = rescued.empty() ? "starting with defaults"
                                                 : "carrying its " + std::to_string(rescued.size()) + " values over";
        log(LogLevel::Error, "Store: %s was damaged (%s); moved it to %s and %s", path.c_str(), error.c_str(),
            target.c_str(), next.c_str());
        if (!prepareFile(path, error)) {
            runInMemory(folder, error);
            return false;
        }
    }
    return false;
}

void SettingsStore::Impl::closeLocked()
{
    if (batchDepth > 0 && persistent)
        commitOpenBatch("the open batch");
    // A last try for what a full disk kept from being saved, as one transaction.
    std::string error;
    if (!unsaved.empty() && persistent) {
        if (db.begin(error) && writeUnsaved(error) && db.commit(error))
            saveWorked();
        else
            db.rollback();
    }
    if (!unsaved.empty())
        log(LogLevel::Error, "Store: %zu values could not be saved before closing", unsaved.size());
    unsaved.clear();
    batchKeys.clear();
    inTransaction = false;
    batchFailed = false;
    batchDepth = 0;
    db.close();
    values.clear();
    open = false;
    persistent = false;
}

const StoredValue* SettingsStore::Impl::find(const std::string& key, StoredKind kind)
{
    ensureOpen();
    auto it = values.find(key);
    if (it == values.end())
        return nullptr;
    if (it->second.kind != kind) {
        log(LogLevel::Warn, "Store: \"%s\" holds a %s value, read as %s: using the default", key.c_str(),
            kindName(it->second.kind), kindName(kind));
        return nullptr;
    }
    return &it->second;
}

void SettingsStore::Impl::set(const std::string& key, StoredValue value)
{
    ensureOpen();
    // The value the file already holds is not written again: no commit
    // (and no fsync) for a set that changes nothing.
    auto it = values.find(key);
    if (persistent && it != values.end() && it->second.kind == value.kind && it->second.number == value.number &&
        it->second.text == value.text && !unsaved.count(key))
        return;
    values[key] = std::move(value);
    if (!persistent)
        return;
    std::string error;
    if (batchDepth > 0) {
        // A batch is all or nothing: after one failed write the rest waits
        // in memory, and the commit keeps every key of it for the next save.
        batchKeys.push_back(key);
        if (!batchFailed && !db.write(key, values[key], error)) {
            batchFailed = true;
            batchError = error;
        }
        return;
    }
    if (!unsaved.empty()) {
        saveWithUnsaved(key);
        return;
    }
    if (!db.write(key, values[key], error))
        saveFailed("\"" + key + "\"", error, {key});
    else if (commitHook)
        commitHook();
}

SettingsStore& SettingsStore::getInstance()
{
    static SettingsStore instance;
    return instance;
}

SettingsStore::SettingsStore() : m_impl(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const std::string& folder)
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->openLocked(folder);
}

void SettingsStore::close()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->closeLocked();
}

bool SettingsStore::isOpen() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->open;
}

bool SettingsStore::isPersistent() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->persistent;
}

std::string SettingsStore::getDatabasePath() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->path;
}

std::string SettingsStore::getMovedAsidePath() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->movedAside;
}

size_t SettingsStore::getRecoveredValueCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recovered;
}

std::string SettingsStore::defaultDataFolder()
{
    // Relative XDG paths are to be ignored, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/" + productFileName();
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + "/.local/share/" + productFileName();
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue)
{
    std::lock_guard lock(m_impl->mutex);
    const StoredValue* v = m_impl->find(key, StoredKind::Bool);
    return v ? v->number != 0 : defaultValue;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue)
{
    std::lock_guard lock(m_impl->mutex);
    const StoredValue* v = m_impl->find(key, StoredKind::Int);
    if (!v)
        return defaultValue;
    if (!inRange(v->number)) {
        log(LogLevel::Warn, "Store: \"%s\" holds %lld, out of range: using the default", key.c_str(),
            static_cast<long long>(v->number));
        return defaultValue;
    }
    return static_cast<int>(v->number);
}

std::string SettingsStore::getStringForKey(const std::string& key, const std::string& defaultValue)
{
    std::lock_guard lock(m_impl->mutex);
    const StoredValue* v = m_impl->find(key, StoredKind::Text);
    return v ? v->text : defaultValue;
}

void SettingsStore::setBoolForKey(const std::string& key, bool value)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->set(key, StoredValue{StoredKind::Bool, value ? 1 : 0, {}});
}

void SettingsStore::setIntegerForKey(const std::string& key, int value)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->set(key, StoredValue{StoredKind::Int, value, {}});
}

void SettingsStore::setStringForKey(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->set(key, StoredValue{StoredKind::Text, 0, value});
}

void SettingsStore::setCommitHook(std::function<void()> hook)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->commitHook = std::move(hook);
}

void SettingsStore::beginBatch()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->ensureOpen();
    if (m_impl->batchDepth++ > 0 || !m_impl->persistent)
        return;
    std::string error;
    m_impl->inTransaction = m_impl->db.begin(error);
    m_impl->batchFailed = !m_impl->inTransaction;
    m_impl->batchError = error;
    if (!m_impl->inTransaction)
        log(LogLevel::Error, "Store: cannot start a batch (%s); it is kept in memory", error.c_str());
}

void SettingsStore::commitBatch()
{
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->batchDepth == 0) {
        log(LogLevel::Warn, "Store: commitBatch without beginBatch ignored");
        return;
    }
    if (--m_impl->batchDepth > 0 || !m_impl->persistent)
        return;
    m_impl->commitOpenBatch("a batch");
}

} // namespace engine
