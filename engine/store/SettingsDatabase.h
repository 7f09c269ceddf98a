#pragma once

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The kinds of value a key can hold; stored in the `kind` column, so a
// boolean and an integer of the same number stay apart.
enum class StoredKind : int { Bool = 1, Int = 2, Text = 3 };

struct StoredValue {
    StoredKind kind = StoredKind::Int;
    std::int64_t number = 0; // Bool and Int
    std::string text;        // Text
};

using StoredValues = std::map<std::string, StoredValue>;

// One SQLite file holding the settings table. It knows nothing about folders
// or what to do when things go wrong; SettingsStore decides that.
class SettingsDatabase {
public:
    enum class OpenResult {
        Ok,
        Damaged,     // not a database, corrupt, or not ours: move it aside
        Unwritable,  // cannot be opened for writing: keep values in memory
        Salvageable, // damaged or unwritable, but its rows read: move it aside, keep `values`
    };

    ~SettingsDatabase() { close(); }

    // Opens `path` read-write (creating it), checks it and loads every row
    // into `values`. `reason` says what went wrong otherwise.
    OpenResult open(const std::string& path, StoredValues& values, std::string& reason);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // One statement; outside a transaction it is its own durable transaction.
    bool write(const std::string& key, const StoredValue& value, std::string& error);
    bool begin(std::string& error);
    bool commit(std::string& error);
    void rollback();

    // Best effort for an unwritable folder: the values of an existing file,
    // read without writing anything. False when nothing could be read.
    static bool readOnly(const std::string& path, StoredValues& values);

private:
    bool exec(const char* sql, std::string& error);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

} // namespace engine
