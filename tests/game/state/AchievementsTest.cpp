/*
 * Checks which achievement numbers a run unlocks, how they are stored as text and what is sent to
 * the game service through the host. checkAchievements takes the distance, coins, pizzas and
 * series of a run, adds to the set in conf().achieved, writes the set to the store, and returns
 * whether the distance is a new high score. The set grows from run to run, so a test that wants a
 * clean start within itself has to clear it. The recording host keeps its calls in order, and
 * several tests rely on their positions.
 */
#include "tests/support/RecordingHost.h"
#include "tests/support/StateFixture.h"

#include <set>

namespace {

class AchievementsTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        conf().getDefaults();
        // Cleared last, so that what loading the defaults recorded or logged does not count
        // towards a test.
        host.clear();
        m_log.clear();
    }
    RecordingHost host;
};

enum class List { Coins, Pizzas, Series };

// The value belongs to the named list alone; the test passes zero for the other two.
struct ThresholdCase {
    List list;
    int32_t value;
    std::set<uint32_t> unlocked;
};

// Builds two cases per threshold, one exactly at it and one a unit below, 42 in all. For 50 coins,
// the second threshold, the value 50 expects {0, 1} and 49 expects {0}.
std::vector<ThresholdCase> thresholdCases()
{
    const int32_t coins[7] = {10, 50, 100, 500, 1000, 2000, 5000};
    const int32_t pizzas[7] = {1, 5, 10, 25, 50, 100, 200};
    const int32_t series[7] = {2, 3, 5, 10, 25, 50, 100};
    const struct {
        List list;
        const int32_t* thresholds;
        // Number of the list's first achievement: with seven in each list, coins have 0 to 6,
        // pizzas 7 to 13 and series 14 to 20.
        uint32_t first;
    } lists[] = {{List::Coins, coins, 0}, {List::Pizzas, pizzas, 7}, {List::Series, series, 14}};

    std::vector<ThresholdCase> cases;
    for (const auto& l : lists) {
        for (uint32_t i = 0; i < 7; ++i) {
            std::set<uint32_t> below, at;
            for (uint32_t k = 0; k < i; ++k)
                below.insert(l.first + k);
            at = below;
            at.insert(l.first + i);
            cases.push_back({l.list, l.thresholds[i], at});
            cases.push_back({l.list, l.thresholds[i] - 1, below});
        }
    }
    return cases;
}

// Mirrors the stored form: the set gives ascending order, each number is followed by a semicolon,
// the last one too, and an empty set gives an empty text.
std::string textOf(const std::set<uint32_t>& numbers)
{
    std::string t;
    for (uint32_t n : numbers)
        t += std::to_string(n) + ";";
    return t;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// ThresholdCase. A failing case then reads like "coins=49". The names must follow the order of the
// enumerators.
void PrintTo(const ThresholdCase& c, std::ostream* os)
{
    const char* names[] = {"coins", "pizzas", "series"};
    *os << names[static_cast<int>(c.list)] << "=" << c.value;
}

class AchievementThreshold : public AchievementsTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(AchievementThreshold, UnlocksEveryThresholdReachedAndNoneAbove)
{
    const ThresholdCase& c = GetParam();
    const int32_t coins = c.list == List::Coins ? c.value : 0;
    const int32_t pizzas = c.list == List::Pizzas ? c.value : 0;
    const int32_t series = c.list == List::Series ? c.value : 0;
    conf().checkAchievements(100, coins, pizzas, series);

    // The whole set is compared, so an achievement unlocked too early fails as well as a missing
    // one.
    EXPECT_EQ(conf().achieved, c.unlocked);
    EXPECT_EQ(storedText("Achievements"), textOf(c.unlocked));
    for (uint32_t n : c.unlocked)
        EXPECT_TRUE(logged("Conf: set ach " + std::to_string(n))) << n;
}

INSTANTIATE_TEST_SUITE_P(AtAndBelow, AchievementThreshold, ::testing::ValuesIn(thresholdCases()));

TEST_F(AchievementsTest, ExampleValuesUnlockTheirNumbers)
{
    // 600 coins pass 10, 50, 100 and 500 but not 1000, hence the first four numbers.
    conf().checkAchievements(1500, 600, 0, 0);
    EXPECT_EQ(conf().achieved, (std::set<uint32_t>{0, 1, 2, 3}));
    conf().achieved.clear();
    // Both values lie one below the lowest threshold of their list, 10 coins and a series of 2.
    conf().checkAchievements(1500, 9, 0, 1);
    EXPECT_TRUE(conf().achieved.empty());
}

TEST_F(AchievementsTest, EmptyRunOnFreshInstallationStoresEmptyTextAndSendsNoAchievements)
{
    EXPECT_TRUE(conf().checkAchievements(0, 0, 0, 0) == false);
    EXPECT_TRUE(conf().achieved.empty());
    EXPECT_EQ(storedText("Achievements"), "");
    // The score is submitted even for an empty run, but an empty set causes no second availability
    // query.
    EXPECT_EQ(host.names(),
              (std::vector<std::string>{"isGPGSupported", "openLeaderboard", "submitScoreToLeaderboard"}));
    EXPECT_TRUE(logged("Conf setAchievments"));
    EXPECT_TRUE(logged("Conf checkLeaderboard"));
}

TEST_F(AchievementsTest, EmptyRunKeepsTheEarlierText)
{
    store().setStringForKey("Achievements", "0;7;");
    // Loads the stored text into the set, which is why a run without results can still write the
    // same text back.
    relaunch();
    host.clear();
    conf().checkAchievements(10, 0, 0, 0);
    EXPECT_EQ(storedText("Achievements"), "0;7;");
    // The whole set goes to the host again.
    const auto calls = host.calls();
    // The first three calls concern the score, so those for the achievements are at 3 and 4.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].name, "isGPGSupported");
    EXPECT_EQ(calls[4].name, "checkAchievements");
    EXPECT_EQ(calls[4].args, (engine::JniArgs{std::string("0;7;")}));
}

TEST_F(AchievementsTest, DestinationWithThreeSalesAdds7And12)
{
    conf().setVictoryAchievement();
    EXPECT_EQ(conf().achieved, std::set<uint32_t>{12});
    // The victory changes only the set in memory; storing and sending wait for checkAchievements.
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(storedText("Achievements"), "<missing>");

    conf().checkAchievements(25000, 0, 3, 0);
    // Three sales reach the pizza threshold of 1 but not the one of 5, so only 7 joins the 12.
    EXPECT_EQ(conf().achieved, (std::set<uint32_t>{7, 12}));
    EXPECT_EQ(storedText("Achievements"), "7;12;");
}

TEST_F(AchievementsTest, LaterRunsAddToTheStoredTextInAscendingOrder)
{
    conf().checkAchievements(500, 10, 1, 0); // {0, 7}
    conf().checkAchievements(500, 50, 0, 2); // {1, 14}
    // 1 was unlocked after 7 but comes before it, as the text follows the numbers and not the time
    // of unlocking.
    EXPECT_EQ(storedText("Achievements"), "0;1;7;14;");
    const auto calls = host.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, "checkAchievements");
    EXPECT_EQ(calls.back().args, (engine::JniArgs{std::string("0;1;7;14;")}));
    relaunch();
    EXPECT_EQ(conf().achieved, (std::set<uint32_t>{0, 1, 7, 14}));
}

TEST_F(AchievementsTest, EqualDistanceIsNoNewHighScoreButIsSubmitted)
{
    EXPECT_TRUE(conf().checkAchievements(4000, 0, 0, 0));
    EXPECT_EQ(storedInt("HighScore"), 4000);
    host.clear();

    // Only a greater distance counts as a record, yet the equal one is still submitted below.
    EXPECT_FALSE(conf().checkAchievements(4000, 0, 0, 0));
    EXPECT_EQ(conf().highScore, 4000);
    const auto calls = host.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].args, (engine::JniArgs{int32_t{0}}));
    EXPECT_EQ(calls[2].name, "submitScoreToLeaderboard");
    EXPECT_EQ(calls[2].args, (engine::JniArgs{int32_t{4000}}));

    EXPECT_FALSE(conf().checkAchievements(3999, 0, 0, 0));
    EXPECT_EQ(storedInt("HighScore"), 4000);
    EXPECT_TRUE(conf().checkAchievements(4001, 0, 0, 0));
    EXPECT_EQ(conf().highScore, 4001);
    EXPECT_EQ(storedInt("HighScore"), 4001);
}

TEST_F(AchievementsTest, WithoutGameServiceResultsAreStillKept)
{
    host.gpgAvailable = false;
    EXPECT_TRUE(conf().checkAchievements(2000, 100, 5, 3));
    // One availability query for the score, one for the achievements; nothing else.
    EXPECT_EQ(host.names(), (std::vector<std::string>{"isGPGSupported", "isGPGSupported"}));
    // 100 coins give 0 to 2, 5 pizzas give 7 and 8, and a series of 3 gives 14 and 15.
    EXPECT_EQ(storedText("Achievements"), "0;1;2;7;8;14;15;");
    EXPECT_EQ(storedInt("HighScore"), 2000);
}

TEST_F(AchievementsTest, UpdateOnlineSendsNothingForAnEmptySet)
{
    conf().updateAchievmentsOnline();
    EXPECT_TRUE(host.calls().empty());
    // Filled directly, without a run, so the call below sends just what the set holds.
    conf().achieved = {3, 20};
    conf().updateAchievmentsOnline();
    EXPECT_EQ(host.calls().back().args, (engine::JniArgs{std::string("3;20;")}));
}

} // namespace
