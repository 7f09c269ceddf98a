#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Durable key-value settings on SQLite: boolean, integer and text values.
// Every set is one transaction that is on disk when it returns (a batch shares
// one); a set of the value already stored writes nothing. Without a usable
// database the values live in memory only.
//
// Bad input never stops the game: a value stored under another type reads as
// the default (with a log line); a damaged database is moved aside under a
// timestamped name, never deleted, and the game starts with defaults (or with
// its values, when they can still be read); an unwritable folder keeps the
// values in memory and says so once. A save that fails (a full disk) is said
// once; the value stays in memory and is saved with the next save that works.
// A batch is saved whole or not at all: when one of its writes or its commit
// fails, the next save writes every value of it again in one transaction.
class SettingsStore {
public:
    static SettingsStore& getInstance();

    // Opens (creating) the database in `folder`; "" means the player's data
    // folder. Returns false when it runs in memory only. Reading or writing
    // before open() opens the folder used last (the data folder at first).
    bool open(const std::string& folder = "");
    // Finishes an open batch and closes the database; values are dropped.
    void close();
    bool isOpen() const;
    // False when values are kept in memory only (unwritable folder).
    bool isPersistent() const;
    std::string getDatabasePath() const;
    // Where the last damaged database was moved to by open(); "" if none was.
    std::string getMovedAsidePath() const;
    // How many values open() carried over from that file into the new one
    // (its rows could still be read); 0 when it started with defaults.
    size_t getRecoveredValueCount() const;
    // $XDG_DATA_HOME/<product>, else ~/.local/share/<product> (productFileName()).
    static std::string defaultDataFolder();
    // The file's name inside the folder.
    static constexpr const char* kFileName = "settings.db";

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);

    // Sets between begin and commit share one transaction; batches nest, and
    // the outermost commit makes them durable.
    void beginBatch();
    void commitBatch();

    // For tests: called after every transaction that reached the disk (a
    // set of its own or a whole batch); empty to remove. It must not call the
    // store.
    void setCommitHook(std::function<void()> hook);

    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

private:
    SettingsStore();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
