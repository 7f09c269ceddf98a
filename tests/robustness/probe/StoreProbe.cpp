// Preloaded into the launcher (LD_PRELOAD) by the robustness tests: it watches
// the settings store's SQLite calls from outside the game and writes one record
// per event to the file named by DRAVELLO_PROBE_LOG, so that a test that kills
// the game knows exactly which values were durable before the kill.
//
// Records, one a line, fields separated by tabs:
//   W <expanded upsert SQL, %-escaped>   before a settings write
//   R <rc> <autocommit>                  after it
//   B <rc>                               BEGIN IMMEDIATE done
//   C                                    COMMIT starts
//   c <rc>                               COMMIT done
//   X                                    ROLLBACK done
//   w <n>                                the n-th write into a -wal file starts
//   T <n>                                the n-th -wal write is torn: half written, then SIGKILL
//   S <n>                                stopped after the n-th failure
//   K <n>                                the n-th transaction reached the disk
//
// DRAVELLO_PROBE_TEAR_WAL_WRITE=N tears the N-th -wal write and kills the
// process; DRAVELLO_PROBE_STOP_ON_FAILURE=N stops the process (SIGSTOP) after
// the N-th settings write or commit that failed, so that a test can act on it.
//
// Commits are counted by SQLite's WAL hook, which runs once a transaction is
// durable in the -wal, whatever its SQL: DRAVELLO_PROBE_KILL_AFTER_COMMIT=N
// kills the process right after the N-th commit; DRAVELLO_PROBE_TEAR_COMMIT=N
// with DRAVELLO_PROBE_TEAR_AT=first or last tears the first -wal write of the
// N-th commit, or the header of its commit frame (its last frame), and kills
// the process there.
#include <sqlite3.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_fd = -2;
long g_walWrites = 0;
long g_commits = 0;

long envNumber(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::atol(v) : 0L;
}

int logFd()
{
    if (g_fd == -2) {
        const char* path = std::getenv("DRAVELLO_PROBE_LOG");
        g_fd = path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    }
    return g_fd;
}

// One write(2) per record: whatever reached the kernel survives a SIGKILL.
void record(const std::string& line)
{
    int fd = logFd();
    if (fd < 0)
        return;
    std::string out = line + "\n";
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string escaped(const char* s)
{
    std::string out;
    for (; s && *s; ++s) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (c == '%' || c < 0x20) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool isSettingsWrite(sqlite3_stmt* st)
{
    const char* sql = sqlite3_sql(st);
    return sql && std::strncmp(sql, "INSERT OR REPLACE INTO settings", 31) == 0;
}

void stopOnFailure()
{
    static long failures = 0;
    static const long stopAt = [] {
        const char* v = std::getenv("DRAVELLO_PROBE_STOP_ON_FAILURE");
        return v ? std::atol(v) : 0L;
    }();
    if (++failures == stopAt) {
        record("S\t" + std::to_string(failures));
        ::raise(SIGSTOP);
    }
}

template <class F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool isWal(int fd)
{
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 4)
        return false;
    target[n] = '\0';
    return std::strcmp(target + n - 4, "-wal") == 0;
}

// A -wal frame header says in bytes 4 to 7 whether it ends a commit.
bool isCommitFrameHeader(const void* buf, size_t count)
{
    if (count != 24)
        return false;
    const unsigned char* b = static_cast<const unsigned char*>(buf);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

// The WAL hook replaces SQLite's automatic checkpoint, so it checkpoints as
// that would (at 1000 pages).
int onCommit(void*, sqlite3* db, const char* name, int pages)
{
    static const long killAfter = envNumber("DRAVELLO_PROBE_KILL_AFTER_COMMIT");
    ++g_commits;
    record("K\t" + std::to_string(g_commits));
    if (g_commits == killAfter)
        ::kill(::getpid(), SIGKILL);
    if (pages >= 1000)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

} // namespace

extern "C" {

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    static auto real = next<int (*)(const char*, sqlite3**, int, const char*)>("sqlite3_open_v2");
    int rc = real(filename, db, flags, vfs);
    if (rc == SQLITE_OK && db && *db && (flags & SQLITE_OPEN_READWRITE))
        sqlite3_wal_hook(*db, onCommit, nullptr);
    return rc;
}

int sqlite3_step(sqlite3_stmt* st)
{
    static auto real = next<int (*)(sqlite3_stmt*)>("sqlite3_step");
    if (!isSettingsWrite(st))
        return real(st);
    char* sql = sqlite3_expanded_sql(st);
    record("W\t" + escaped(sql));
    sqlite3_free(sql);
    int rc = real(st);
    int autocommit = sqlite3_get_autocommit(sqlite3_db_handle(st));
    record("R\t" + std::to_string(rc) + "\t" + std::to_string(autocommit));
    if (rc != SQLITE_DONE)
        stopOnFailure();
    return rc;
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg, char** errmsg)
{
    static auto real =
        next<int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**)>("sqlite3_exec");
    const bool commit = sql && std::strcmp(sql, "COMMIT") == 0;
    if (commit)
        record("C");
    int rc = real(db, sql, callback, arg, errmsg);
    if (!sql)
        return rc;
    if (commit) {
        record("c\t" + std::to_string(rc));
        if (rc != SQLITE_OK)
            stopOnFailure();
    } else if (std::strcmp(sql, "BEGIN IMMEDIATE") == 0) {
        record("B\t" + std::to_string(rc));
    } else if (std::strcmp(sql, "ROLLBACK") == 0) {
        record("X");
    }
    return rc;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    static const long tearAt = envNumber("DRAVELLO_PROBE_TEAR_WAL_WRITE");
    static const long tearCommit = envNumber("DRAVELLO_PROBE_TEAR_COMMIT");
    static const bool tearLast = [] {
        const char* v = std::getenv("DRAVELLO_PROBE_TEAR_AT");
        return v && std::strcmp(v, "last") == 0;
    }();
    if (!isWal(fd))
        return real(fd, buf, count, offset);
    ++g_walWrites;
    record("w\t" + std::to_string(g_walWrites));
    const bool inTornCommit = tearCommit > 0 && g_commits + 1 == tearCommit;
    if (g_walWrites == tearAt || (inTornCommit && (!tearLast || isCommitFrameHeader(buf, count)))) {
        record("T\t" + std::to_string(g_walWrites));
        real(fd, buf, count / 2, offset);
        ::kill(::getpid(), SIGKILL);
    }
    return real(fd, buf, count, offset);
}

} // extern "C"
