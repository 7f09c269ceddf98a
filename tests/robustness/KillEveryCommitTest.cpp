// One play-through that moves money in every way the game has, killed at
// every commit it makes. It is a few starts of the real program, each on the
// file the one before left, on consecutive days. The store probe counts the
// commits with SQLite's WAL hook (whatever their SQL), kills the program
// right after commit k, or tears the first -wal write of commit k or its
// commit frame and kills it there.
//
// The ledger: the same scripts cut after each action (a purchase, a claim,
// a reward, a revive, the end of a run) and left whole give the states the
// play-through may be in. After every kill the file must hold one of them -
// never coins paid without the goods, goods without the coins, or an offer
// paid twice - and later kills reach later states. A restart then reads it
// back and changes nothing.
#include "Launch.h"
#include "ProbeLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using settingsfile::Rows;

// One action of the play-through: its script lines (800x480, design units).
struct Action {
    const char* name;
    const char* lines;
};

struct Start {
    int day;
    std::vector<Action> actions;
};

const char* const kBoot = "wait 2\ntap 50% 50%\nwait 30\n";
const char* const kBuy = "wait 8\ntap 560 162\nwait 15\n"; // "yes" in the shop's popup
const Action kDailyReward{"daily reward", "tap 608 32\nwait 30\ntap 560 162\nwait 10\ntap 80 35\nwait 30\n"};

std::string buyRow(int y) { return "tap 100 " + std::to_string(y) + "\n" + kBuy; }

// The first start: the reward of day 21 (oil), the main screen's offers,
// every page of the shop, a run with a revive, a new high score and an
// achievement, and the in-run shop. Then the coin days 22 to 27 and the car
// of day 28, one start a day.
std::vector<Start> playThrough()
{
    static const std::string car = "tap 736 32\nwait 30\n" + buyRow(239);            // shop, cars: Old School
    static const std::string world = "tap 608 32\nwait 15\n" + buyRow(239);          // worlds: Forest Cruise
    static const std::string upgrade = "tap 544 32\nwait 15\n" + buyRow(143);        // upgrades: pizza bonus
    static const std::string oil = buyRow(74);                                       // motor oil
    static const std::string rating = "tap 672 32\nwait 15\ntap 100 143\nwait 15\n"; // free coins: rating
    std::vector<Start> starts;
    starts.push_back(
        {0,
         {kDailyReward,
          {"Facebook offer", "tap 736 272\nwait 10\n"},
          {"Twitter offer", "tap 736 208\nwait 10\n"},
          {"a car", car.c_str()},
          {"a world", world.c_str()},
          {"an upgrade", upgrade.c_str()},
          {"motor oil", oil.c_str()},
          {"the rating offer", rating.c_str()},
          // Home, play, and the near lane, where pizzas sell.
          {"a revive", "tap 80 35\nwait 30\ntap 400 240\nwait 60\ntap 600 240\nwait 2400\ntap 560 162\nwait 10\n"},
          {"the end of the run", "wait 2400\ntap 240 162\nwait 90\n"},
          {"a life on the result panel", "tap 240 160\nwait 30\n"}}});
    for (int day = 1; day <= 7; ++day)
        starts.push_back({day, {kDailyReward}});
    return starts;
}

std::string scriptOf(const Start& start, size_t actions)
{
    std::string text = kBoot;
    for (size_t i = 0; i < actions; ++i)
        text += start.actions[i].lines;
    return text + "quit\n";
}

long long number(const Rows& rows, const std::string& key)
{
    auto it = rows.find(key);
    return it == rows.end() ? -1 : std::atoll(it->second.c_str() + 2);
}

std::string describe(const Rows& rows)
{
    std::ostringstream out;
    for (const auto& [key, value] : rows)
        out << key << "=" << value << " ";
    return out.str();
}

// A copy of a data folder: the file, its -wal and -shm as they are.
void copyFolder(const std::string& from, const std::string& to)
{
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy_file(e.path(), fs::path(to) / e.path().filename(), fs::copy_options::overwrite_existing);
}

class KillEveryCommit : public testing::Test {
protected:
    struct Outcome {
        Rows rows;
        ProbeOutcome probe;
        std::string how, log, error;
    };

    // One start of the program on `data` with `script`; probe settings in `env`.
    Outcome run(const std::string& data, const std::string& script, int day, std::vector<std::string> env,
                const std::string& dump = "")
    {
        Outcome o;
        const std::string probeLog = data + ".probe";
        std::remove(probeLog.c_str());
        const std::string scriptFile = data + ".script";
        settingsfile::writeBytes(scriptFile, script);
        LaunchSpec spec;
        spec.args = launchArgs(data, scriptFile, day, dump);
        spec.probe = true;
        env.push_back("DRAVELLO_PROBE_LOG=" + probeLog);
        spec.env = env;
        LauncherProcess p(spec);
        if (!p.wait(60s))
            o.error = "the program hung";
        o.how = p.describe();
        o.log = p.log();
        o.probe = readProbeLog(probeLog, {});
        if (!settingsfile::movedAside(data).empty())
            o.error += " the file was moved aside as damaged;";
        if (settingsfile::integrityCheck(data) != "ok")
            o.error += " integrity: " + settingsfile::integrityCheck(data) + ";";
        std::string readError;
        o.rows = settingsfile::read(data, readError);
        o.error += readError;
        return o;
    }

    // The index of the ledger state `rows` is, or -1.
    static int ledgerIndex(const std::vector<Rows>& ledger, const Rows& rows)
    {
        for (size_t i = 0; i < ledger.size(); ++i)
            if (ledger[i] == rows)
                return static_cast<int>(i);
        return -1;
    }

    TempFolder m_dir;
};

TEST_F(KillEveryCommit, TheFileAlwaysHoldsAWholeNumberOfActions)
{
    const std::vector<Start> starts = playThrough();
    // Rich, day 20 of the board collected the day before, no high score yet;
    // the selection and sound switches an earlier start stored.
    const std::string seed = m_dir / "seed";
    settingsfile::seed(seed, {{"Cash", settingsfile::intValue(1000000)},
                              {"PlayerCar", settingsfile::intValue(0)},
                              {"WorldIt", settingsfile::intValue(0)},
                              {"SoundEffects", settingsfile::boolValue(true)},
                              {"SoundMusic", settingsfile::boolValue(true)},
                              {"ShopItem4count", settingsfile::intValue(900)},
                              {"TutorialWatched", settingsfile::boolValue(true)},
                              {"GoodieNr", settingsfile::intValue(20)},
                              {"GoodieDate", settingsfile::intValue(28)},
                              {"GoodieMonth", settingsfile::intValue(2)}});

    // 1. The ledger of every start: its file before each action and after
    // the last, each from a script cut there; and its commits when whole.
    std::vector<std::string> before{seed};
    std::vector<std::vector<Rows>> ledgers;
    std::vector<int> commits;
    for (size_t s = 0; s < starts.size(); ++s) {
        std::vector<Rows> ledger;
        for (size_t cut = 0; cut <= starts[s].actions.size(); ++cut) {
            const std::string data = m_dir / ("ledger-" + std::to_string(s) + "-" + std::to_string(cut));
            copyFolder(before[s], data);
            Outcome o = run(data, scriptOf(starts[s], cut), starts[s].day, {});
            ASSERT_EQ(o.error, "") << o.log;
            ASSERT_EQ(o.how, "exit 0") << o.log;
            ledger.push_back(o.rows);
            if (cut == starts[s].actions.size()) {
                before.push_back(data);
                commits.push_back(o.probe.durableCommits);
            }
        }
        // Every action stores something, so each state is its own.
        for (size_t a = 0; a + 1 < ledger.size(); ++a)
            EXPECT_NE(ledger[a], ledger[a + 1]) << starts[s].actions[a].name << " stored nothing";
        ledgers.push_back(std::move(ledger));
    }

    // The play-through did what it is meant to.
    const Rows& firstDay = ledgers[0].back();
    for (const char* key : {"Car1", "World1", "FreeCoin0", "FreeCoin1", "FreeCoin2", "ShopItem3count"})
        EXPECT_EQ(number(firstDay, key), 1) << key;
    EXPECT_EQ(number(firstDay, "ShopItem4count"), 900 + 5 + 1 - 1) << "day 21's cans, one bought, one revive";
    EXPECT_EQ(number(firstDay, "ShopItem1count"), 4) << "a life bought on the result panel";
    EXPECT_GT(number(firstDay, "HighScore"), 0);
    EXPECT_NE(firstDay.at("Achievements"), "3:");
    EXPECT_EQ(number(ledgers[1].back(), "Cash"), number(firstDay, "Cash") + 300) << "day 22: coins";
    EXPECT_EQ(number(ledgers.back().back(), "Car2"), 1) << "day 28: a car";
    EXPECT_EQ(number(ledgers.back().back(), "GoodieNr"), 28);
    ASSERT_FALSE(HasFailure());

    // 2. Every commit k of every start: killed right after it, and while its
    // first -wal write or its commit frame is written; then a restart.
    struct Kill {
        size_t start;
        int commit;
        std::string how; // "after", "first", "last"
    };
    std::vector<Kill> kills;
    for (size_t s = 0; s < starts.size(); ++s)
        for (int k = 1; k <= commits[s]; ++k)
            for (const char* how : {"first", "last", "after"}) // torn ones see commit k-1
                kills.push_back({s, k, how});

    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<int> reached(kills.size(), -1); // the ledger index each kill left
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next++) < kills.size();) {
            const Kill& kill = kills[i];
            const std::string what = "start " + std::to_string(kill.start) + ", commit " + std::to_string(kill.commit) +
                                     " (" + kill.how + ")";
            const std::string data = m_dir / ("kill-" + std::to_string(i));
            copyFolder(before[kill.start], data);
            std::vector<std::string> env;
            if (kill.how == "after")
                env.push_back("DRAVELLO_PROBE_KILL_AFTER_COMMIT=" + std::to_string(kill.commit));
            else
                env = {"DRAVELLO_PROBE_TEAR_COMMIT=" + std::to_string(kill.commit),
                       "DRAVELLO_PROBE_TEAR_AT=" + kill.how};
            const Start& start = starts[kill.start];
            Outcome o = run(data, scriptOf(start, start.actions.size()), start.day, env);
            std::string problem = o.error;
            if (o.how != "signal 9 (Killed)")
                problem += " not killed: " + o.how + ";";
            const int index = ledgerIndex(ledgers[kill.start], o.rows);
            if (index < 0)
                problem += " the file holds no whole number of actions: " + describe(o.rows) + ";";

            // The next start reads what the kill left and changes nothing.
            const std::string dump = data + ".json";
            Outcome again = run(data, std::string(kBoot) + "quit\n", start.day, {}, dump);
            if (again.how != "exit 0" || !again.error.empty())
                problem += " restart: " + again.how + again.error + ";";
            if (again.rows != o.rows)
                problem += " the restart changed the file: " + describe(again.rows) + ";";
            if (dumpValue(settingsfile::readBytes(dump), "cash") != std::to_string(number(o.rows, "Cash")))
                problem += " the restart reads other coins;";

            std::lock_guard lock(mutex);
            if (!problem.empty())
                failures.push_back(what + ":" + problem);
            reached[i] = index;
        }
    };
    std::vector<std::thread> workers;
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned t = 0; t < n; ++t)
        workers.emplace_back(worker);
    for (std::thread& t : workers)
        t.join();
    for (const std::string& f : failures)
        ADD_FAILURE() << f;

    // 3. The kills step through the ledger in order: after commit k the file
    // is never behind commit k-1, a torn commit k leaves what commit k-1 left,
    // the last commit of a start leaves all of it, and every action is
    // reached by some commit.
    std::map<size_t, int> last; // by start: the index after its latest commit so far
    std::map<size_t, std::set<int>> seen;
    for (size_t i = 0; i < kills.size(); ++i) {
        const Kill& kill = kills[i];
        const std::string what = "start " + std::to_string(kill.start) + ", commit " + std::to_string(kill.commit);
        seen[kill.start].insert(0);
        if (kill.how == "after") {
            EXPECT_GE(reached[i], last[kill.start]) << what;
            last[kill.start] = reached[i];
            seen[kill.start].insert(reached[i]);
        } else {
            EXPECT_EQ(reached[i], last[kill.start]) << what << " torn at its " << kill.how << " write";
        }
    }
    for (size_t s = 0; s < starts.size(); ++s) {
        EXPECT_EQ(last[s], static_cast<int>(starts[s].actions.size())) << "start " << s;
        EXPECT_EQ(seen[s].size(), starts[s].actions.size() + 1) << "start " << s << ": an action without a commit";
    }
    std::printf("[ KillEveryCommit ] %zu kills over %zu starts (%d commits in the first)\n", kills.size(),
                starts.size(), commits[0]);
}

} // namespace
