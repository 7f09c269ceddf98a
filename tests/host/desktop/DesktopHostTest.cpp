// The desktop host answering the bridge: analytics file, local game service,
// web pages.
#include "host/desktop/DesktopHost.h"
#include "engine/scene/Director.h"
#include "game/bridge/EasyTracker.h"
#include "game/bridge/GameSharing.h"
#include "tests/support/StateFixture.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Calls the game's own entry points (EasyTracker, GameSharing, Conf) with a DesktopHost installed
// and reads the effects back from outside the host: the analytics file, a second database
// connection, the captured log or a file written by a child process. Each fixture test starts with
// a new host that has the browser off, and a test that needs other options replaces it through
// makeHost. Tests of persistence reopen the store before they build the new host. The two
// parameterized suites call the quoting and address functions directly, without the fixture.
std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The line without its leading time field.
std::string withoutTime(const std::string& line)
{
    const std::string head = "{\"time\":\"";
    // With position 0, rfind can match only at the start, so this is a prefix test. A missing or
    // unclosed time field yields a marked text, which makes the caller's comparison fail and show
    // why.
    if (line.rfind(head, 0) != 0)
        return "<no time>" + line;
    const size_t end = line.find("\",", head.size());
    // Skips the closing quote and the comma and puts the brace back: {"time":"T","type":"view"}
    // becomes {"type":"view"}.
    return end == std::string::npos ? "<bad time>" : "{" + line.substr(end + 2);
}

class DesktopHostTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        // The Director and the GameSharing fields are shared by the whole process, so an end
        // request or a score left by an earlier test would still be there.
        engine::Director::getInstance().reset();
        GameSharing::localPlayerScore = -1;
        GameSharing::requestIsBeingProcessed = false;
        GameSharing::requestCallback = nullptr;
        makeHost(false);
    }
    void TearDown() override
    {
        // The host works in m_folder, which comes from the base fixture, so it goes before the
        // base class tears down.
        m_host.reset();
        StateTest::TearDown();
    }
    void makeHost(bool browser, const std::string& command = "xdg-open")
    {
        // The old host must be gone before the next is built. Plain assignment would destroy it
        // after the new one was constructed, with both alive at once.
        m_host.reset();
        host::DesktopHostOptions o;
        o.dataFolder = m_folder;
        o.openBrowser = browser;
        o.browserCommand = command;
        m_host = std::make_unique<host::DesktopHost>(o);
        m_host->install();
    }
    // Rows of a query on the settings database file, fields joined by "|".
    std::vector<std::string> query(const std::string& sql)
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        // A separate read-only connection sees what the store has committed, not what it still
        // holds in memory.
        EXPECT_EQ(sqlite3_open_v2(store().getDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // A failed prepare leaves st null; the loop is then skipped and the cleanup below still
        // runs, as both calls accept null.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                // The separator comes before each column but the first, giving "0|1200". SQLite
                // returns a null pointer for an SQL NULL, which std::string could not take.
                row += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        sqlite3_close_v2(db);
        return rows;
    }

    std::unique_ptr<host::DesktopHost> m_host;
};

TEST_F(DesktopHostTest, EventsAndViewsBecomeJsonLines)
{
    // The label ends in a backslash on purpose: written unescaped, it would swallow the closing
    // quote of the JSON string.
    EasyTracker::sendEvent("Shop", "button_press", "buy \"fast\" car\\", -1);
    EasyTracker::sendView("ItemSelector0");
    const auto lines = readLines(m_folder + "/analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(withoutTime(lines[0]),
              R"({"type":"event","category":"Shop","action":"button_press","label":"buy \"fast\" car\\","value":-1})");
    EXPECT_EQ(withoutTime(lines[1]), R"({"type":"view","name":"ItemSelector0"})");
    // Each line is a JSON object that reads back to what was sent.
    const nlohmann::json event = nlohmann::json::parse(lines[0], nullptr, false);
    // Parsing runs with exceptions off and gives a discarded value on bad input. The test must
    // stop here then, because value() throws on anything but an object.
    ASSERT_TRUE(event.is_object()) << lines[0];
    EXPECT_EQ(event.value("label", ""), "buy \"fast\" car\\");
    EXPECT_EQ(event.value("value", 0), -1);
    // The time differs from run to run, so its length alone is compared: 20 characters.
    EXPECT_EQ(event.value("time", "").size(), std::string("2026-03-14T12:00:00Z").size());
}

struct QuoteCase {
    std::string in;
    std::string out;
};

class JsonQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuote, EscapesWhatJsonNeeds) { EXPECT_EQ(host::AnalyticsLog::quote(GetParam().in), GetParam().out); }

// Control characters are escaped while valid UTF-8 passes unchanged. Each byte that is not part of
// a valid sequence becomes one U+FFFD (ef bf bd): two for ff and the cut-off c3, three for ed a0
// 80, an encoded surrogate.
INSTANTIATE_TEST_SUITE_P(Texts, JsonQuote,
                         ::testing::Values(QuoteCase{"", "\"\""}, QuoteCase{"plain", "\"plain\""},
                                           QuoteCase{"a\nb\tc\x01", "\"a\\nb\\tc\\u0001\""},
                                           QuoteCase{"Caf\xc3\xa9 \xf0\x9f\x9a\x97",
                                                     "\"Caf\xc3\xa9 \xf0\x9f\x9a\x97\""},
                                           QuoteCase{"bad\xff\xc3", "\"bad\xef\xbf\xbd\xef\xbf\xbd\""},
                                           QuoteCase{"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}));

TEST_F(DesktopHostTest, UnwritableDataFolderLosesOnlyAnalytics)
{
    const std::string blocked = m_folder + "/blocked";
    // A plain file at the folder's path blocks the log even when the tests run as root, which
    // missing write permission would not.
    std::ofstream(blocked) << "a file where the folder should be";
    host::AnalyticsLog log(blocked);
    log.event("a", "b", "c", 1);
    log.event("a", "b", "c", 2);
    int warnings = 0;
    for (const std::string& l : m_log)
        warnings += l.find("cannot write analytics") != std::string::npos;
    // Two events were lost but one warning is expected, so a blocked folder does not flood the
    // log.
    EXPECT_EQ(warnings, 1);
}

TEST_F(DesktopHostTest, SignInIsRememberedAcrossLaunches)
{
    EXPECT_FALSE(GameSharing::getGPG());
    GameSharing::UserLogIn();
    EXPECT_TRUE(GameSharing::getGPG());
    // With the store reopened and the host rebuilt, the sign-in cannot be answered from the old
    // host's memory.
    reopenStore();
    makeHost(false);
    EXPECT_TRUE(GameSharing::getGPG());
}

TEST_F(DesktopHostTest, ScoresAndAchievementsAreKeptInTheSettingsDatabase)
{
    GameSharing::UserLogIn();
    conf().getDefaults();
    // Each call both submits a score and may unlock achievements. All three scores are stored in
    // order of arrival, even the lower 800 at the end, while the achievement numbers add up
    // without duplicates.
    conf().checkAchievements(1200, 60, 1, 0);
    conf().checkAchievements(3400, 0, 0, 2);
    conf().checkAchievements(800, 0, 0, 0);

    EXPECT_EQ(query("SELECT board, score FROM game_service_scores ORDER BY rowid"),
              (std::vector<std::string>{"0|1200", "0|3400", "0|800"}));
    EXPECT_EQ(query("SELECT number FROM game_service_achievements ORDER BY number"),
              (std::vector<std::string>{"0", "1", "7", "14"}));

    reopenStore();
    makeHost(false);
    // The best score is the highest and not the latest: 3400 wins although 800 came last.
    EXPECT_EQ(m_host->gameService().bestScore(), 3400);
    const std::string board = m_host->gameService().leaderboardText();
    EXPECT_LT(board.find("1.  3400 m"), board.find("2.  1200 m"));
    EXPECT_LT(board.find("2.  1200 m"), board.find("3.  800 m"));
    const std::string ach = m_host->gameService().achievementsText();
    EXPECT_EQ(ach.rfind("4 of 21 unlocked", 0), 0u);
    EXPECT_NE(ach.find("[x] 2 pizzas in a row"), std::string::npos);
    EXPECT_NE(ach.find("[ ] 3 pizzas in a row"), std::string::npos);
}

TEST_F(DesktopHostTest, UnknownAchievementEntriesAreIgnored)
{
    GameSharing::UserLogIn();
    // Bad entries are dropped one by one without losing the rest of the list, so 3 and 20 survive.
    // With 21 achievements the numbers run from 0 to 20, which makes 21 the first one refused. The
    // result is ascending although 5 was unlocked last.
    GameSharing::UnlockAchivementList("3;99;x;-1;20;");
    GameSharing::UnlockAchivement(5);
    GameSharing::UnlockAchivement(21);
    EXPECT_EQ(m_host->gameService().unlockedAchievements(), (std::vector<int32_t>{3, 5, 20}));
}

TEST_F(DesktopHostTest, ServiceScreensShowInTheMessageBox)
{
    GameSharing::UserLogIn();
    GameSharing::SubmitScore(2500, 0);
    // Clears what signing in and submitting logged, so that the score found below must come from
    // the leaderboard screen.
    m_log.clear();
    GameSharing::ShowLeaderboards(0);
    GameSharing::ShowAchievementsUI();
    EXPECT_TRUE(loggedContaining("2500 m"));
    EXPECT_TRUE(loggedContaining("0 of 21 unlocked"));
}

TEST_F(DesktopHostTest, ScoreRequestIsAnsweredThroughTheNativeEntry)
{
    GameSharing::UserLogIn();
    GameSharing::SubmitScore(1700, 0);
    GameSharing::SubmitScore(900, 0);
    // Atomic because the answer may arrive on another thread than the one polling here.
    std::atomic<int> answered{0};
    GameSharing::RequestCurrentScoreFromLeaderboard(0, [&answered] { ++answered; });
    EXPECT_TRUE(GameSharing::requestIsBeingProcessed);
    // Waits at most about 3 seconds (300 times 10 ms). The loop ends as soon as the callback has
    // counted, so the score must be stored and the busy flag cleared before the callback runs.
    for (int i = 0; i < 300 && answered == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(GameSharing::localPlayerScore, 1700);
    EXPECT_FALSE(GameSharing::requestIsBeingProcessed);
}

TEST_F(DesktopHostTest, ExitGameEndsTheLoop)
{
    EXPECT_FALSE(engine::Director::getInstance().isEndRequested());
    GameSharing::ExitGame();
    EXPECT_TRUE(engine::Director::getInstance().isEndRequested());
}

struct UrlCase {
    const char* url;
    bool allowed;
    const char* address;
};

class UrlPolicy : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlPolicy, OpensOnlyWebAddresses)
{
    const auto d = host::UrlOpener::resolve(GetParam().url);
    EXPECT_EQ(d.allowed, GetParam().allowed) << d.reason;
    if (d.allowed)
        EXPECT_EQ(d.address, GetParam().address);
    else
        EXPECT_FALSE(d.reason.empty());
}

// The scheme is matched without regard to case, yet the address is passed on as written. Of the
// market links, details and search become web store pages with their query intact, while launch is
// refused. Refusals also cover a missing host, a space or a newline inside the address and a
// leading dash.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlPolicy,
    ::testing::Values(
        UrlCase{"https://twitter.com/QuorvikGames", true, "https://twitter.com/QuorvikGames"},
        UrlCase{"http://example.org/a?b=c", true, "http://example.org/a?b=c"},
        UrlCase{"HTTPS://Example.org/", true, "HTTPS://Example.org/"},
        UrlCase{"market://details?id=de.Quorvik.Dravello&referrer=utm_source%3DAPP%26utm_medium%3Dapp_rate", true,
                "https://play.google.com/store/apps/details?id=de.Quorvik.Dravello&referrer=utm_source%3DAPP%26utm_"
                "medium%3Dapp_rate"},
        UrlCase{"market://search?q=pub:Quorvik", true, "https://play.google.com/store/search?q=pub:Quorvik"},
        UrlCase{"market://launch?id=x", false, ""}, UrlCase{"javascript:alert(1)", false, ""},
        UrlCase{"file:///etc/passwd", false, ""}, UrlCase{"-https://example.org", false, ""},
        UrlCase{"https://", false, ""}, UrlCase{"https:///etc", false, ""},
        UrlCase{"https://example.org/a b", false, ""}, UrlCase{"https://example.org/\n", false, ""},
        UrlCase{"", false, ""}));

TEST_F(DesktopHostTest, BrowserOffOnlyLogs)
{
    Conf::getInstance()->openURL("https://example.org/page");
    EXPECT_TRUE(loggedContaining("would open https://example.org/page"));
    // The address check applies with the browser off too, so a refused address is not reported as
    // one that would open.
    Conf::getInstance()->openURL("ftp://example.org/");
    EXPECT_TRUE(loggedContaining("refusing to open \"ftp://example.org/\""));
}

TEST_F(DesktopHostTest, BrowserGetsTheAddressAsOneArgumentWithoutAShell)
{
    const std::string script = m_folder + "/browser.sh";
    const std::string out = m_folder + "/browser.out";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << "'\n";
    chmod(script.c_str(), 0755);
    makeHost(true, script);

    // A shell would expand or split each of these parts and create the file "pwned". ${IFS} takes
    // the place of a space, since an address with a real space is refused before the browser
    // starts.
    const std::string url = "https://example.org/?q=$(touch${IFS}" + m_folder + "/pwned)&x=`id`;echo";
    Conf::getInstance()->openURL(url.c_str());
    std::vector<std::string> lines;
    // The script runs as a process of its own, so the test polls until both lines are there.
    for (int i = 0; i < 300 && lines.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = readLines(out);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], url);
    EXPECT_FALSE(std::ifstream(m_folder + "/pwned").good());
}

TEST_F(DesktopHostTest, MissingBrowserCommandIsLogged)
{
    makeHost(true, m_folder + "/no-such-browser");
    Conf::getInstance()->openURL("https://example.org/");
    // Checked without waiting: the failure to start must be known by the time openURL returns.
    EXPECT_TRUE(loggedContaining("cannot start"));
}

} // namespace
