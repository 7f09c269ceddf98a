// The real program killed with SIGKILL again and again while it shops, collects
// rewards and drives, each time from the file the last kill left. The store
// probe records every write that SQLite confirmed, so after each kill the test
// knows what the file must hold: it must pass the integrity check, hold every
// confirmed value (the one write or batch in flight may be there whole or not
// at all), and never be moved aside as damaged on the next start.
//
// Most kills come at a random point among the scenario's writes: the start
// before counts the probe's records, and each kill waits for a random one of
// them (the writes' pace varies with the disk, their order does not). Every
// fourth start tears a random write into the -wal file in half and kills the
// program there.
#include "Launch.h"
#include "ProbeLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using settingsfile::Rows;
using Clock = std::chrono::steady_clock;

// Kills per scenario in the test command (a scenario may ask for fewer when
// its starts are long); DRAVELLO_KILLS asks for more.
int killsWanted(int inTestCommand)
{
    const char* v = std::getenv("DRAVELLO_KILLS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : inTestCommand;
}

unsigned seedFor(const std::string& name)
{
    if (const char* v = std::getenv("DRAVELLO_KILL_SEED"))
        return static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    return static_cast<unsigned>(std::hash<std::string>{}(name)&0xFFFFFF);
}

struct Scenario {
    const char* name;
    const char* script; // or nullptr
    std::vector<std::string> args;
    settingsfile::Rows rows; // the file before the first start
    int kills;
    bool nextDayEachStart; // the daily reward comes once a day
    // What one whole run of the script must change, so the kills land in real work.
    std::function<void(const Rows& before, const Rows& after)> checkWholeRun;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

long long number(const Rows& rows, const std::string& key)
{
    auto it = rows.find(key);
    return it == rows.end() ? -1 : std::atoll(it->second.c_str() + 2);
}

// Plenty of coins and oil, the tutorial seen: every script can buy and revive.
const Rows kRich{{"Cash", settingsfile::intValue(100000000)},
                 {"ShopItem4count", settingsfile::intValue(900)},
                 {"TutorialWatched", settingsfile::boolValue(true)}};
// One life and no oil: the driving bot's run ends at its first crash.
const Rows kOneLife{{"Cash", settingsfile::intValue(1000)},
                    {"ShopItem1count", settingsfile::intValue(1)},
                    {"ShopItem4count", settingsfile::intValue(0)},
                    {"TutorialWatched", settingsfile::boolValue(true)}};

class KillTest : public testing::TestWithParam<Scenario> {
protected:
    struct Run {
        ProbeOutcome probe;
        Rows rows;
        std::string how;
        double ms = 0;
        bool killed = false;
    };

    // One start of the program from the file as it is; `killAtRecord` kills
    // it once the probe wrote that many records, `tearWrite` has the probe
    // tear that -wal write; `script` replaces the scenario's. `records` gets
    // the number of records the probe wrote.
    Run start(int day, long killAtRecord, long tearWrite, const std::string& dump = "", long* records = nullptr,
              const std::string& script = "")
    {
        const std::string probeLog = m_dir / "probe.log";
        std::remove(probeLog.c_str());
        LaunchSpec spec;
        const Scenario& scenario = GetParam();
        spec.args = launchArgs(m_dir / "data",
                               !script.empty()   ? script
                               : scenario.script ? scriptPath(scenario.script)
                                                 : "",
                               day, dump);
        spec.args.insert(spec.args.end(), scenario.args.begin(), scenario.args.end());
        spec.logFile = m_dir / "game.log";
        spec.probe = true;
        spec.env = {"DRAVELLO_PROBE_LOG=" + probeLog};
        if (tearWrite > 0)
            spec.env.push_back("DRAVELLO_PROBE_TEAR_WAL_WRITE=" + std::to_string(tearWrite));

        Run run;
        const auto t0 = Clock::now();
        LauncherProcess p(spec);
        EXPECT_TRUE(p.started());
        long seen = 0;
        while (!p.hasEnded() && Clock::now() - t0 < 60s && (killAtRecord == 0 || seen < killAtRecord)) {
            const std::string log = settingsfile::readBytes(probeLog);
            seen = static_cast<long>(std::count(log.begin(), log.end(), '\n'));
            std::this_thread::sleep_for(100us);
        }
        if (records)
            *records = seen;
        if (killAtRecord > 0)
            p.kill();
        else
            EXPECT_TRUE(p.wait(1s)) << "the program hung";
        run.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        run.how = p.describe();
        run.killed = p.signal() == SIGKILL;
        if (!run.killed) {
            EXPECT_EQ(run.how, "exit 0") << p.log().substr(0, 4000);
        }

        run.probe = readProbeLog(probeLog, m_rows);
        EXPECT_EQ(run.probe.error, "");
        return run;
    }

    // The file after a run: whole, never moved aside, holding what the probe saw confirmed.
    void check(Run& run, const std::string& what)
    {
        const std::string data = m_dir / "data";
        EXPECT_EQ(settingsfile::movedAside(data), std::vector<std::string>{}) << what;
        EXPECT_EQ(settingsfile::integrityCheck(data), "ok") << what;
        std::string error;
        run.rows = settingsfile::read(data, error);
        EXPECT_EQ(error, "") << what;
        EXPECT_EQ(compareWithProbe(run.probe, run.rows), "") << what << " (" << run.how << ")";
        m_rows = run.rows;
    }

    TempFolder m_dir;
    Rows m_rows;
};

TEST_P(KillTest, EveryConfirmedValueSurvivesEachKill)
{
    const Scenario& scenario = GetParam();
    settingsfile::seed(m_dir / "data", scenario.rows);
    std::string error;
    m_rows = settingsfile::read(m_dir / "data", error);
    ASSERT_EQ(error, "");

    // A whole run first: how long the script takes, how many -wal writes it
    // makes, and proof that it does what it is meant to.
    int day = 0;
    long records = 0;
    Run whole = start(day, 0, 0, "", &records);
    const Rows before = m_rows;
    check(whole, "whole run");
    ASSERT_FALSE(HasFailure());
    scenario.checkWholeRun(before, whole.rows);
    ASSERT_GT(whole.probe.writes, 0);
    ASSERT_GT(whole.probe.walWrites, 0);
    ASSERT_GT(records, 0);
    const double scriptMs = whole.ms;

    // What a start writes before any scenario does anything.
    settingsfile::writeBytes(m_dir / "quit.txt", "quit\n");
    Run bare = start(day, 0, 0, "", nullptr, m_dir / "quit.txt");
    check(bare, "a start that only quits");
    const int startUpWrites = bare.probe.writes + bare.probe.commits;

    std::mt19937 rng(seedFor(scenario.name));
    const int wanted = killsWanted(scenario.kills);
    int kills = 0, torn = 0, inFlight = 0, attempts = 0, timed = 0, afterStartUp = 0;
    while (kills < wanted && attempts < 3 * wanted && !HasFailure()) {
        ++attempts;
        if (scenario.nextDayEachStart)
            ++day;
        const bool tear = attempts % 4 == 0;
        Run run;
        if (tear) {
            std::uniform_int_distribution<long> write(1, whole.probe.walWrites);
            run = start(day, 0, write(rng));
        } else {
            std::uniform_int_distribution<long> record(1, records);
            long seen = 0;
            run = start(day, record(rng), 0, "", &seen);
            // A start that ended first says how many records a whole one makes now.
            if (!run.killed && seen > 0)
                records = seen;
            timed += run.killed;
            afterStartUp += run.killed && run.probe.writes + run.probe.commits > startUpWrites;
        }
        check(run, "start " + std::to_string(attempts));
        kills += run.killed;
        torn += run.probe.torn;
        inFlight += !run.probe.inFlight.empty();
    }
    EXPECT_GE(kills, wanted);
    // The kills must land among the scenario's writes, not in the start-up before them.
    EXPECT_GE(2 * afterStartUp, timed) << afterStartUp << " of " << timed << " timed kills came after the start-up's "
                                       << startUpWrites << " writes";
    std::printf("[ %s ] %d kills (%d torn -wal writes, %d with a write in flight, %d of %d timed ones after the "
                "start-up's %d writes) in %d starts; a whole run takes %.0f ms\n",
                scenario.name, kills, torn, inFlight, afterStartUp, timed, startUpWrites, attempts, scriptMs);

    // The game itself reads back what the file holds.
    const std::string dump = m_dir / "state.json";
    Run last = start(day + 1, 0, 0, dump);
    check(last, "last start");
    const std::string json = settingsfile::readBytes(dump);
    EXPECT_EQ(dumpValue(json, "cash"), std::to_string(number(last.rows, "Cash")));
    EXPECT_EQ(dumpValue(json, "goodieNr"), std::to_string(std::max(0LL, number(last.rows, "GoodieNr"))));
    if (number(last.rows, "HighScore") >= 0) {
        EXPECT_EQ(dumpValue(json, "highScore"), std::to_string(number(last.rows, "HighScore")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, KillTest,
    testing::Values(Scenario{"Shop",
                             "shop.txt",
                             {},
                             kRich,
                             36,
                             false,
                             [](const Rows& before, const Rows& after) {
                                 for (const char* key : {"Car1", "Car2", "Car3", "World1", "World2", "FreeCoin0",
                                                         "FreeCoin1", "FreeCoin2"})
                                     EXPECT_EQ(number(after, key), 1) << key;
                                 EXPECT_EQ(number(after, "ShopItem4count"), number(before, "ShopItem4count") + 8);
                                 EXPECT_LT(number(after, "Cash"), number(before, "Cash"));
                             }},
                    Scenario{"Rewards",
                             "reward.txt",
                             {},
                             kRich,
                             36,
                             true,
                             [](const Rows& before, const Rows& after) {
                                 EXPECT_EQ(number(after, "GoodieNr"), 1);
                                 EXPECT_EQ(number(after, "FreeCoin0"), 1);
                                 EXPECT_EQ(number(after, "FreeCoin1"), 1);
                                 EXPECT_GT(number(after, "Cash"), number(before, "Cash"));
                                 EXPECT_EQ(after.count("SoundMusic"), 1u);
                             }},
                    Scenario{"Runs",
                             "run.txt",
                             {},
                             kRich,
                             36,
                             false,
                             [](const Rows& before, const Rows& after) {
                                 EXPECT_GT(number(after, "HighScore"), 0);
                                 EXPECT_LT(number(after, "ShopItem4count"), number(before, "ShopItem4count"))
                                     << "revived";
                                 EXPECT_GT(number(after, "ShopItem1count"), 3) << "bought on the result panel";
                             }},
                    // The driving bot: one whole run to its result panel and the start of
                    // the next; its starts are long, so fewer of them.
                    Scenario{"Autoplay",
                             nullptr,
                             {"--autoplay", "--frames", "10000"},
                             kOneLife,
                             12,
                             false,
                             [](const Rows& before, const Rows& after) {
                                 EXPECT_GT(number(after, "HighScore"), 1000);
                                 EXPECT_GT(number(after, "Cash"), number(before, "Cash")) << "the run paid out";
                             }}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
