/*
 * Writes, reads and checks a settings database through SQLite directly, and moves whole files in
 * and out as raw bytes. Rows travel as a map from key to one string that joins kind and value:
 * seed() splits that string into columns and read() joins them again, so seeded and found rows
 * compare directly. Each database handle is opened and closed within a single call.
 */
#include "SettingsFile.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace settingsfile {
namespace {

std::string roUri(const std::string& path) { return "file:" + path + "?mode=ro"; }

sqlite3* openReadOnly(const std::string& folder, std::string& error)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_URI makes SQLite parse the "file:" form and its mode. Without a create flag, a
    // missing database is an error, not a new empty file.
    int rc = sqlite3_open_v2(roUri(databasePath(folder)).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle, which must be closed. Its message is copied
        // first, because closing frees it.
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace

std::string intValue(long long v) { return "2:" + std::to_string(v); }
std::string boolValue(bool v) { return v ? "1:1" : "1:0"; }
std::string textValue(const std::string& v) { return "3:" + v; }

std::string databasePath(const std::string& folder) { return folder + "/settings.db"; }

void seed(const std::string& folder, const Rows& rows)
{
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    sqlite3* db = nullptr;
    sqlite3_open(databasePath(folder).c_str(), &db);
    // The value column has no declared type, so SQLite keeps integers as integers and text as
    // text.
    sqlite3_exec(db,
                 "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
                 "PRAGMA application_id=1146241366; PRAGMA user_version=1;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO settings VALUES(?1, ?2, ?3)", -1, &st, nullptr);
    for (const auto& [key, value] : rows) {
        // "2:5000" splits into kind 2 and "5000", bound as an integer; "3:a:b" splits into kind 3
        // and the text "a:b".
        const int kind = value[0] - '0';
        const std::string v = value.substr(2);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, kind);
        if (kind == 3)
            sqlite3_bind_text(st, 3, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(st, 3, std::stoll(v));
        sqlite3_step(st);
        // A statement must be reset before the next row can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

Rows read(const std::string& folder, std::string& error)
{
    Rows rows;
    sqlite3* db = openReadOnly(folder, error);
    if (!db)
        return rows;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM settings", -1, &st, nullptr);
    // If prepare failed, st is null and rc keeps that error; otherwise rc is the last step's code.
    // Rows read before an error are still returned.
    while (st && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const char* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        rows[key ? key : ""] = std::to_string(sqlite3_column_int(st, 1)) + ":" + (value ? value : "");
    }
    if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

std::string integrityCheck(const std::string& folder)
{
    std::string error;
    sqlite3* db = openReadOnly(folder, error);
    if (!db)
        return "cannot open: " + error;
    std::string result;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            auto& s = *static_cast<std::string*>(out);
            s += (s.empty() ? "" : "; ") + std::string(values[0] ? values[0] : "NULL");
            return 0;
        },
        &result, nullptr);
    if (result.empty())
        result = std::string("no answer: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return result;
}

std::vector<std::string> movedAside(const std::string& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    // With ec passed, a missing folder gives an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.find(".damaged-") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are handed over
    // before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace settingsfile
