#pragma once

#include <map>
#include <string>
#include <vector>

// The settings database as the tests see it from outside the game: plain
// SQLite, no engine code, so a fault in the store cannot hide itself.
namespace settingsfile {

// A stored value as "<kind>:<value>": "1:1" (boolean), "2:5000" (integer),
// "3:text" (text); the kind column is the store's own.
using Rows = std::map<std::string, std::string>;

std::string intValue(long long v);
std::string boolValue(bool v);
std::string textValue(const std::string& v);

// settings.db inside a data folder.
std::string databasePath(const std::string& folder);

// A new file in the store's format holding `rows` (the folder is made).
void seed(const std::string& folder, const Rows& rows);
// Every row, read without writing anything (a WAL stays for the game to
// replay); `error` is set when the file cannot be read.
Rows read(const std::string& folder, std::string& error);
// PRAGMA integrity_check, read-only: "ok" or what is wrong.
std::string integrityCheck(const std::string& folder);
// Files the store moved aside ("settings.db.damaged-...", with companions).
std::vector<std::string> movedAside(const std::string& folder);

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

} // namespace settingsfile
