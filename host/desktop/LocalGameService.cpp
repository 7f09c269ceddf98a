/*
 * Keeps scores and achievements in two tables of the settings store's SQLite file, with lists in
 * memory as the fallback for a write that fails. The select calls set the board and the
 * achievement that later calls work on; the mutex guards both numbers and the memory lists. A
 * write needs a signed-in player, then goes through withDb, which opens and closes a connection
 * around one piece of work. Reads merge the file's rows with the memory lists, so an entry shows
 * up wherever it was kept. The text methods only format what those reads return.
 */
#include "host/desktop/LocalGameService.h"

#include "engine/base/Log.h"
#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

using engine::LogLevel;

namespace host {
namespace {

constexpr const char* kSignedInKey = "GameServiceSignedIn";
// How long a statement waits for a lock held by another connection before it fails; a score or
// unlock that times out goes to the memory lists.
constexpr int kBusyTimeoutMs = 2000;

// The index is the achievement number, which is also what the database stores, so reordering
// entries would change the meaning of rows already saved. A list shorter than kAchievementCount
// would still compile and leave null pointers at its end, which achievementsText would then
// append.
const char* const kDescriptions[LocalGameService::kAchievementCount] = {
    "10 coins in one run",
    "50 coins in one run",
    "100 coins in one run",
    "500 coins in one run",
    "1000 coins in one run",
    "2000 coins in one run",
    "5000 coins in one run",
    "First pizza sold",
    "5 pizzas in one run",
    "10 pizzas in one run",
    "25 pizzas in one run",
    "50 pizzas in one run",
    "100 pizzas or the 25 km destination",
    "200 pizzas in one run",
    "2 pizzas in a row",
    "3 pizzas in a row",
    "5 pizzas in a row",
    "10 pizzas in a row",
    "25 pizzas in a row",
    "50 pizzas in a row",
    "100 pizzas in a row",
};

// Gives minutes, not seconds: the pattern yields 16 characters, well within the buffer.
// localtime_r fills the local struct, so threads share no static result.
std::string localStamp()
{
    const time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &t);
    return buf;
}

// Runs every statement in the string. The message is allocated by SQLite and must go back through
// sqlite3_free; it can be null, hence the second source for the log text.
bool execSql(sqlite3* db, const char* sql)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        engine::log(LogLevel::Warn, "Host: game service database: %s", msg ? msg : sqlite3_errmsg(db));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// One prepared statement, finalised on every path.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null and the object false, so callers test it before binding.
    // The destructor runs as the body returns, before withDb closes the connection; finalising
    // null does nothing.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            engine::log(LogLevel::Warn, "Host: game service database: %s", sqlite3_errmsg(db));
            stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

} // namespace

// Returns what the body returns. When it gives up earlier the body has not run at all, so a caller
// may treat false as "not stored" and use memory instead.
bool LocalGameService::withDb(const char* what, const std::function<bool(sqlite3*)>& body)
{
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    if (!store.isOpen() || !store.isPersistent())
        return false;
    // A connection per use: the store may have set a damaged file aside and
    // made a new one since the last call.
    sqlite3* db = nullptr;
    const std::string path = store.getDatabasePath();
    // Without SQLITE_OPEN_CREATE a missing file is an error here, and no empty database appears in
    // its place.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        engine::log(LogLevel::Warn, "Host: cannot open %s to %s: %s", path.c_str(), what,
                    db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite can hand back a handle even when opening fails, and its message is read from it,
        // so it is closed only after the log line.
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The tables are asked for on each use because the file may be new since the last one. If that
    // fails, && skips the body.
    bool ok = execSql(db, "CREATE TABLE IF NOT EXISTS game_service_scores("
                          "board INTEGER NOT NULL, score INTEGER NOT NULL, submitted TEXT NOT NULL);"
                          "CREATE TABLE IF NOT EXISTS game_service_achievements("
                          "number INTEGER PRIMARY KEY NOT NULL, unlocked TEXT NOT NULL);") &&
              body(db);
    sqlite3_close_v2(db);
    return ok;
}

bool LocalGameService::isSignedIn() { return engine::SettingsStore::getInstance().getBoolForKey(kSignedInKey, false); }

void LocalGameService::signIn()
{
    if (!isSignedIn())
        engine::log("Host: signed in to the local game service");
    engine::SettingsStore::getInstance().setBoolForKey(kSignedInKey, true);
}

void LocalGameService::selectLeaderboard(int32_t board)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The number is not checked: each distinct value is simply a board of its own.
    m_board = board;
}

void LocalGameService::selectAchievement(int32_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_achievement = id;
}

void LocalGameService::submitScore(int32_t score)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A score that arrives before sign-in is dropped, not held back for later.
    if (!isSignedIn()) {
        engine::log(LogLevel::Info, "Host: score %d not kept, nobody is signed in", score);
        return;
    }
    // Stamped before the write, so the file and the memory list would carry the same time.
    Score entry{score, localStamp()};
    const int32_t board = m_board;
    const bool stored = withDb("keep a score", [&](sqlite3* db) {
        Statement s(db, "INSERT INTO game_service_scores(board, score, submitted) VALUES(?1, ?2, ?3)");
        if (!s)
            return false;
        sqlite3_bind_int(s.stmt, 1, board);
        sqlite3_bind_int(s.stmt, 2, score);
        sqlite3_bind_text(s.stmt, 3, entry.submitted.c_str(), -1, SQLITE_TRANSIENT);
        // An INSERT returns no rows and ends with SQLITE_DONE; any other result, such as a lock
        // timeout, sends the score to memory.
        return sqlite3_step(s.stmt) == SQLITE_DONE;
    });
    if (!stored)
        m_memoryScores.emplace_back(board, entry);
    engine::log("Host: leaderboard %d got %d", board, score);
}

// Takes no lock itself: updateAchievement and unlockList call it with m_mutex held.
void LocalGameService::unlock(int32_t number)
{
    // Numbers 0 to 20 pass. The initial m_achievement of -1 stops here, so progress reported
    // before any selection changes nothing.
    if (number < 0 || number >= kAchievementCount) {
        engine::log(LogLevel::Info, "Host: no achievement %d", number);
        return;
    }
    if (!isSignedIn())
        return;
    const std::string stamp = localStamp();
    const bool stored = withDb("unlock an achievement", [&](sqlite3* db) {
        // The number is the primary key, so a repeated unlock is ignored and the first date stays.
        // It still ends with SQLITE_DONE and counts as stored.
        Statement s(db, "INSERT OR IGNORE INTO game_service_achievements(number, unlocked) VALUES(?1, ?2)");
        if (!s)
            return false;
        sqlite3_bind_int(s.stmt, 1, number);
        sqlite3_bind_text(s.stmt, 2, stamp.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(s.stmt) == SQLITE_DONE;
    });
    if (!stored &&
        std::find(m_memoryAchievements.begin(), m_memoryAchievements.end(), number) == m_memoryAchievements.end())
        m_memoryAchievements.push_back(number);
}

void LocalGameService::updateAchievement(int32_t percent)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Progress below 100 is not recorded anywhere.
    if (percent >= 100)
        unlock(m_achievement);
}

void LocalGameService::unlockList(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    size_t pos = 0;
    // For "0;7;14;" pos goes 0, 2, 4 and then 7, the text's length, so the final semicolon adds no
    // empty entry. An empty piece between two semicolons is logged and skipped.
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(pos, end - pos);
        char* rest = nullptr;
        const long n = std::strtol(piece.c_str(), &rest, 10);
        // strtol must have used the whole piece, so "7x" fails. An empty piece would read as 0 and
        // unlock the first achievement, hence its own test. The range is checked on the long,
        // before the narrowing cast.
        if (!piece.empty() && rest && *rest == '\0' && n >= 0 && n < kAchievementCount)
            unlock(static_cast<int32_t>(n));
        else
            engine::log(LogLevel::Info, "Host: ignoring achievement entry \"%s\"", piece.c_str());
        pos = end + 1;
    }
}

std::vector<LocalGameService::Score> LocalGameService::topScores(size_t limit)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<Score> out;
    const int32_t board = m_board;
    withDb("read the leaderboard", [&](sqlite3* db) {
        // Equal scores keep the order they were added in. The limit can apply already here, since
        // merging memory entries can only push file rows down.
        Statement s(db, "SELECT score, submitted FROM game_service_scores WHERE board = ?1 "
                        "ORDER BY score DESC, rowid ASC LIMIT ?2");
        if (!s)
            return false;
        sqlite3_bind_int(s.stmt, 1, board);
        sqlite3_bind_int64(s.stmt, 2, static_cast<sqlite3_int64>(limit));
        while (sqlite3_step(s.stmt) == SQLITE_ROW) {
            const unsigned char* when = sqlite3_column_text(s.stmt, 1);
            out.push_back({sqlite3_column_int(s.stmt, 0), when ? reinterpret_cast<const char*>(when) : ""});
        }
        return true;
    });
    for (const auto& [b, entry] : m_memoryScores)
        if (b == board)
            out.push_back(entry);
    // With 900 and 500 from the file, 700 in memory and a limit of 2, the result is 900 and 700.
    // Being stable, the sort leaves file rows ahead of memory entries with the same score.
    std::stable_sort(out.begin(), out.end(), [](const Score& a, const Score& b) { return a.score > b.score; });
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

int32_t LocalGameService::bestScore()
{
    const std::vector<Score> top = topScores(1);
    return top.empty() ? 0 : top.front().score;
}

std::vector<int32_t> LocalGameService::unlockedAchievements()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<int32_t> out;
    withDb("read the achievements", [&](sqlite3* db) {
        Statement s(db, "SELECT number FROM game_service_achievements ORDER BY number");
        if (!s)
            return false;
        while (sqlite3_step(s.stmt) == SQLITE_ROW)
            out.push_back(sqlite3_column_int(s.stmt, 0));
        return true;
    });
    // A number can be in both places when one unlock fell back to memory and a later one reached
    // the file; it is listed once.
    for (int32_t n : m_memoryAchievements)
        if (std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

const char* LocalGameService::achievementDescription(int32_t number)
{
    // An unknown number gives an empty string, never null.
    return number >= 0 && number < kAchievementCount ? kDescriptions[number] : "";
}

std::string LocalGameService::leaderboardText()
{
    const std::vector<Score> top = topScores(10);
    if (top.empty())
        return "No scores yet. Finish a run to get on the board.";
    std::string text;
    int rank = 1;
    for (const Score& s : top)
        text += std::to_string(rank++) + ".  " + std::to_string(s.score) + " m   " + s.submitted + "\n";
    return text;
}

std::string LocalGameService::achievementsText()
{
    const std::vector<int32_t> unlocked = unlockedAchievements();
    std::string text = std::to_string(unlocked.size()) + " of " + std::to_string(kAchievementCount) + " unlocked\n\n";
    for (int32_t n = 0; n < kAchievementCount; ++n) {
        const bool have = std::find(unlocked.begin(), unlocked.end(), n) != unlocked.end();
        text += std::string(have ? "[x] " : "[ ] ") + kDescriptions[n] + "\n";
    }
    return text;
}

void LocalGameService::forgetMemory()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_memoryScores.clear();
    m_memoryAchievements.clear();
}

} // namespace host
