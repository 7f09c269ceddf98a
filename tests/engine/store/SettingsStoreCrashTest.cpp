// A child process writes settings in a loop and is killed with SIGKILL at
// random moments. After every kill each key must hold the value of one whole
// generation (the last one reported durable, or the one after it), and the
// file must pass SQLite's integrity check.
#include "StoreFixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using engine::SettingsStore;

constexpr int kKills = 220;
constexpr int kIntKeys = 4;
constexpr int kBoolKeys = 2;
constexpr int kTextKeys = 2;
constexpr int kReady = -1; // sent once the child has opened the store

std::string key(const char* kind, int i) { return std::string(kind) + std::to_string(i); }

// Long enough to spread over several pages, and different in every page for
// every generation, so a torn write cannot pass for a whole one.
std::string textFor(int gen, int i)
{
    std::string s;
    for (int chunk = 0; s.size() < size_t(3000 + 2500 * i); ++chunk)
        s += "g" + std::to_string(gen) + "k" + std::to_string(i) + "c" + std::to_string(chunk) + ";";
    return s;
}

// The child: each generation is one batch over all keys, then a single set of
// "Counter", then the generation number goes down the pipe.
[[noreturn]] void writer(const std::string& folder, int reportFd)
{
    engine::setLogSink(nullptr);
    engine::setLogQuiet(true);
    SettingsStore& s = SettingsStore::getInstance();
    s.open(folder);
    int gen = s.getIntegerForKey("Counter", 0);
    int ready = kReady;
    if (::write(reportFd, &ready, sizeof ready) != sizeof ready)
        ::_exit(0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) { // in case the parent is gone
        ++gen;
        s.beginBatch();
        for (int i = 0; i < kIntKeys; ++i)
            s.setIntegerForKey(key("Int", i), gen * 10 + i);
        for (int i = 0; i < kBoolKeys; ++i)
            s.setBoolForKey(key("Bool", i), (gen + i) % 2 == 1);
        for (int i = 0; i < kTextKeys; ++i)
            s.setStringForKey(key("Text", i), textFor(gen, i));
        s.setIntegerForKey("Gen", gen);
        s.commitBatch();
        s.setIntegerForKey("Counter", gen);
        if (::write(reportFd, &gen, sizeof gen) != sizeof gen)
            break;
    }
    ::_exit(0);
}

// The generation every batch key agrees on, or -1 (with a failure) if they do not.
int wholeGeneration(SettingsStore& s)
{
    int gen = s.getIntegerForKey("Gen", -1);
    for (int i = 0; i < kIntKeys; ++i)
        EXPECT_EQ(s.getIntegerForKey(key("Int", i), -1), gen * 10 + i) << "Int" << i;
    for (int i = 0; i < kBoolKeys; ++i)
        EXPECT_EQ(s.getBoolForKey(key("Bool", i), false), (gen + i) % 2 == 1) << "Bool" << i;
    for (int i = 0; i < kTextKeys; ++i)
        EXPECT_EQ(s.getStringForKey(key("Text", i), "missing"), textFor(gen, i)) << "Text" << i;
    return testing::Test::HasFailure() ? -1 : gen;
}

// The last generation the child reported before it died (or -1), and how many.
std::pair<int, int> lastReported(int fd)
{
    int last = -1, count = 0, gen = 0;
    while (::read(fd, &gen, sizeof gen) == sizeof gen) {
        if (gen != kReady) {
            last = gen;
            ++count;
        }
    }
    return {last, count};
}

// Blocks until the child says it is ready (false if it died first).
bool waitReady(int fd)
{
    int first = 0;
    return ::read(fd, &first, sizeof first) == sizeof first && first == kReady;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

using SettingsStoreCrash = StoreFixture;

TEST_F(SettingsStoreCrash, EveryKeyHoldsItsOldOrNewValueAfterEachKill)
{
    // Generation 0 is on disk before the first kill.
    SettingsStore& s = store();
    ASSERT_TRUE(s.open(m_dir));
    s.beginBatch();
    for (int i = 0; i < kIntKeys; ++i)
        s.setIntegerForKey(key("Int", i), i);
    for (int i = 0; i < kBoolKeys; ++i)
        s.setBoolForKey(key("Bool", i), i % 2 == 1);
    for (int i = 0; i < kTextKeys; ++i)
        s.setStringForKey(key("Text", i), textFor(0, i));
    s.setIntegerForKey("Gen", 0);
    s.commitBatch();
    s.setIntegerForKey("Counter", 0);
    s.close();

    unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    // Kill moments follow this machine's speed (a sanitizer build is slow):
    // a quarter of the kills land while the child opens the store, the rest
    // while it writes, within a few generations' time.
    double openMs = 2.0; // running estimates
    double genMs = 1.0;
    int known = 0; // the newest generation known to be on disk
    int killsMidWork = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        auto started = Clock::now();
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writer(m_dir, fds[1]);
        }
        ::close(fds[1]);
        bool duringOpen = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        bool ready = false;
        double waitMs = 0;
        if (duringOpen) {
            waitMs = std::uniform_real_distribution<double>(0, openMs)(rng);
        } else {
            ready = waitReady(fds[0]);
            openMs = 0.8 * openMs + 0.2 * msSince(started);
            waitMs = std::uniform_real_distribution<double>(0, 4 * genMs)(rng);
        }
        auto waitStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(waitMs));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        double ranMs = msSince(waitStart);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer must still have been running";
        auto [reported, count] = lastReported(fds[0]);
        ::close(fds[0]);
        killsMidWork += count > 0;
        if (ready && count > 0)
            genMs = 0.8 * genMs + 0.2 * ranMs / count;
        else if (ready)
            genMs *= 1.25; // not one generation in that time: they take longer
        genMs = std::clamp(genMs, 0.05, 500.0);

        SCOPED_TRACE("kill " + std::to_string(kill));
        ASSERT_TRUE(s.open(m_dir));
        ASSERT_TRUE(s.getMovedAsidePath().empty()) << "the file must never look damaged";
        int gen = wholeGeneration(s);
        ASSERT_GE(gen, 0) << "a torn or missing value";
        int floor = std::max(known, reported);
        EXPECT_GE(gen, floor) << "a set that had returned was lost";
        EXPECT_LE(gen, floor + 1) << "more progress than the child could have made";
        int counter = s.getIntegerForKey("Counter", -1);
        EXPECT_TRUE(counter == gen || counter == gen - 1) << "Counter " << counter << " beside generation " << gen;
        EXPECT_GE(counter, reported);
        known = gen;
        s.close();
        ASSERT_EQ(sql(dbPath(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        if (HasFailure())
            return;
    }
    EXPECT_GT(known, kKills / 4) << "the writer should make progress between kills";
    EXPECT_GT(killsMidWork, kKills / 4) << "many kills should land while the child writes";
    std::printf("%d kills, %d while writing, %d generations written\n", kKills, killsMidWork, known);
}

} // namespace
