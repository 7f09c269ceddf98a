#include "engine/store/SettingsDatabase.h"
#include "engine/store/SqliteMemory.h"

#include "engine/base/Log.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace engine {
namespace {

// 'DRAV': marks the file as ours, so a foreign database is never taken over.
constexpr int kApplicationId = 0x44524156;
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

bool isDamage(int rc)
{
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

// SQLite's words, with the system's where it kept them, so that a full disk
// reads as one and not as a bare "disk I/O error".
std::string message(sqlite3* db, int rc)
{
    const char* m = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string text = m ? m : sqlite3_errstr(rc);
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys != 0 && ((code & 0xFF) == SQLITE_IOERR || (code & 0xFF) == SQLITE_CANTOPEN))
        text += std::string(" (") + std::strerror(sys) + ")";
    else if (code == SQLITE_IOERR_WRITE)
        text += " (writing to the disk failed: is it full?)";
    return text;
}

// The first column of the first row of a query; false on error (with rc set).
bool queryText(sqlite3* db, const char* sql, std::string& out, int& rc)
{
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return false;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_OK;
}

// Reads all rows; a row of an unknown kind or with a value of the wrong type
// is skipped with a log line (it stays in the file, and reads give defaults).
int loadRows(sqlite3* db, StoredValues& values)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM settings", -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!keyText)
            continue;
        std::string key(keyText, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        int kind = sqlite3_column_int(st, 1);
        int type = sqlite3_column_type(st, 2);
        StoredValue v;
        if ((kind == int(StoredKind::Bool) || kind == int(StoredKind::Int)) && type == SQLITE_INTEGER) {
            v.kind = StoredKind(kind);
            v.number = sqlite3_column_int64(st, 2);
        } else if (kind == int(StoredKind::Text) && type == SQLITE_TEXT) {
            v.kind = StoredKind::Text;
            auto t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            v.text.assign(t, static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        } else {
            log(LogLevel::Warn, "Store: ignoring key \"%s\" with an unreadable value (kind %d)", key.c_str(), kind);
            continue;
        }
        values[std::move(key)] = std::move(v);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// An empty file is a new database; anything else must start with SQLite's magic.
bool hasDatabaseHeader(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return true; // let SQLite report why it cannot open it
    char head[16] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == 0 || (n == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0);
}

// "file:" URI of a path, for the read-only modes that only URIs can ask for.
std::string fileUri(const std::string& path, const char* query)
{
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            uri += buf;
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?" + query;
}

bool isOurApplicationId(const std::string& id) { return id == "0" || id == std::to_string(kApplicationId); }

bool hasWal(const std::string& path)
{
    struct stat st;
    return ::stat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// The rows of the main file alone, as if no -wal lay beside it; false when
// it holds no settings table of ours.
bool readMainFileOnly(const std::string& path, StoredValues& values)
{
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(fileUri(path, "immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::string appId, table;
    const bool ours =
        rc == SQLITE_OK && queryText(db, "PRAGMA application_id", appId, rc) && isOurApplicationId(appId) &&
        queryText(db, "SELECT name FROM sqlite_schema WHERE type='table' AND name='settings'", table, rc) &&
        !table.empty() && loadRows(db, values) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ours;
}

} // namespace

SettingsDatabase::OpenResult SettingsDatabase::open(const std::string& path, StoredValues& values, std::string& reason)
{
    sqlitememory::install();
    close();
    // A file that is no database at all is refused before SQLite opens it, so
    // its journal and WAL are moved aside as they were, not "recovered".
    if (!hasDatabaseHeader(path)) {
        reason = "not an SQLite database";
        return OpenResult::Damaged;
    }
    // A -wal is replayed over the file; one from another database would
    // replace the player's values, so the file's own rows are read first.
    StoredValues mainFileValues;
    const bool walOverOurFile = hasWal(path) && readMainFileOnly(path, mainFileValues);

    int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Damage whose values could still be read (or, with a -wal replayed, what
    // the file held before it) is salvageable.
    auto salvage = [&](const std::string& why) {
        reason = why;
        close();
        if (values.empty() && walOverOurFile)
            values = std::move(mainFileValues);
        return values.empty() ? OpenResult::Damaged : OpenResult::Salvageable;
    };
    auto fail = [&](int code, const std::string& why) {
        if (isDamage(code)) {
            values.clear();
            return salvage(why);
        }
        reason = why;
        close();
        return OpenResult::Unwritable;
    };
    if (rc != SQLITE_OK)
        return fail(rc, message(m_db, rc));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Closing would fold the -wal into the file: a file found damaged must
    // go aside as it was. Allowed again once the file is taken.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Checks that only read come first: a file found damaged or foreign is
    // moved aside exactly as it was. The full integrity check, not the quick
    // one: a flipped bit in a row (a kind turned NULL, keys out of order)
    // passes the quick one, and the file is small.
    std::string check;
    if (!queryText(m_db, "PRAGMA integrity_check", check, rc))
        return fail(rc, message(m_db, rc));
    std::string appId;
    if (!queryText(m_db, "PRAGMA application_id", appId, rc))
        return fail(rc, message(m_db, rc));
    std::string table;
    if (!queryText(m_db, "SELECT name FROM sqlite_schema WHERE type='table' AND name='settings'", table, rc))
        return fail(rc, message(m_db, rc));
    if (walOverOurFile && (!isOurApplicationId(appId) || table.empty()))
        return salvage("its -wal holds another database");
    if (!isOurApplicationId(appId))
        return fail(SQLITE_NOTADB, "a database of another application (id " + appId + ")");
    if (!table.empty()) {
        // A table of another shape under our name: not our file.
        rc = loadRows(m_db, values);
        if (rc != SQLITE_OK)
            return fail((rc & 0xFF) == SQLITE_ERROR ? SQLITE_NOTADB : rc, message(m_db, rc));
    }

    // A damaged file whose rows still read, or a header that forbids writing
    // (its write version is beyond what SQLite knows): the values it gave
    // are kept, the file goes aside.
    if (check != "ok")
        return salvage("integrity check failed: " + check);
    if (sqlite3_db_readonly(m_db, "main") == 1)
        return salvage("its header forbids writing");
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    // WAL with synchronous=FULL: a commit is one append to the log plus one
    // fsync, so every set is durable when it returns, and a crash mid-commit
    // leaves a torn tail that recovery drops by its checksums (the old value
    // stays). A rollback journal would be as safe but costs three syncs.
    std::string mode;
    if (!queryText(m_db, "PRAGMA journal_mode=WAL", mode, rc))
        return fail(rc, message(m_db, rc));
    if (mode != "wal")
        log(LogLevel::Info, "Store: journal mode is %s (no WAL here); still synchronous", mode.c_str());
    std::string ignored;
    if (!queryText(m_db, "PRAGMA synchronous=FULL", ignored, rc))
        return fail(rc, message(m_db, rc));

    std::string error;
    if (table.empty()) {
        const std::string schema = "BEGIN;"
                                   "CREATE TABLE IF NOT EXISTS settings("
                                   "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
                                   "PRAGMA application_id=" +
                                   std::to_string(kApplicationId) +
                                   ";"
                                   "PRAGMA user_version=" +
                                   std::to_string(kSchemaVersion) +
                                   ";"
                                   "COMMIT;";
        if (!exec(schema.c_str(), error))
            return fail(sqlite3_errcode(m_db), error);
    }
    rc = sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)", -1, &m_upsert,
                            nullptr);
    if (rc != SQLITE_OK)
        return fail((rc & 0xFF) == SQLITE_ERROR ? SQLITE_NOTADB : rc, message(m_db, rc));
    return OpenResult::Ok;
}

void SettingsDatabase::close()
{
    if (m_upsert) {
        sqlite3_finalize(m_upsert);
        m_upsert = nullptr;
    }
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SettingsDatabase::exec(const char* sql, std::string& error)
{
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        error = message(m_db, rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool SettingsDatabase::write(const std::string& key, const StoredValue& value, std::string& error)
{
    if (!m_upsert) {
        error = "database not open";
        return false;
    }
    sqlite3_reset(m_upsert);
    sqlite3_clear_bindings(m_upsert);
    sqlite3_bind_text(m_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(m_upsert, 2, static_cast<int>(value.kind));
    if (value.kind == StoredKind::Text)
        sqlite3_bind_text(m_upsert, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_int64(m_upsert, 3, value.number);
    int rc = sqlite3_step(m_upsert);
    sqlite3_reset(m_upsert);
    if (rc != SQLITE_DONE) {
        error = message(m_db, rc);
        return false;
    }
    return true;
}

bool SettingsDatabase::begin(std::string& error) { return m_db && exec("BEGIN IMMEDIATE", error); }

bool SettingsDatabase::commit(std::string& error) { return m_db && exec("COMMIT", error); }

void SettingsDatabase::rollback()
{
    std::string ignored;
    if (m_db && !sqlite3_get_autocommit(m_db))
        exec("ROLLBACK", ignored);
}

bool SettingsDatabase::readOnly(const std::string& path, StoredValues& values)
{
    sqlitememory::install();
    // mode=ro needs the -shm of a WAL file to be writable; immutable=1 reads
    // the main file as it stands (a WAL that could not be replayed is lost
    // for this session only, it stays on disk).
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* db = nullptr;
        std::string uri = fileUri(path, query);
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        StoredValues loaded;
        if (rc == SQLITE_OK)
            rc = loadRows(db, loaded);
        sqlite3_close_v2(db);
        if (rc == SQLITE_OK) {
            values = std::move(loaded);
            return true;
        }
    }
    return false;
}

} // namespace engine
