#pragma once

#include <memory>
#include <string>

namespace engine {

// Durable key-value settings on SQLite: boolean, integer and text values.
// Every set is one transaction that is on disk when it returns (a batch shares
// one). Without a usable database the values live in memory only.
class SettingsStore {
public:
    static SettingsStore& getInstance();

    // Opens (creating) the database in `folder`; "" means the player's data
    // folder. Returns false when it runs in memory only.
    bool open(const std::string& folder = "");
    void close();
    bool isOpen() const;
    // False when values are kept in memory only (unwritable folder).
    bool isPersistent() const;
    std::string getDatabasePath() const;
    // $XDG_DATA_HOME/dravello, else ~/.local/share/dravello.
    static std::string defaultDataFolder();

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setStringForKey(const std::string& key, const std::string& value);

    // Sets between begin and commit share one transaction.
    void beginBatch();
    void commitBatch();

    ~SettingsStore();

private:
    SettingsStore();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
