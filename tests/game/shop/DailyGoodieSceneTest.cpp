/*
 * Drives the daily reward board through a whole game: a fixed clock gives the date, the store
 * holds what was collected before, and opening the scene decides whether a reward is granted. A
 * test sets up the past with lastReward (older keys, no year) or rewardTakenOn (the whole date,
 * written by the game itself), moves the clock, visits, then compares the settings in memory, the
 * stored keys, the popup and the sent events. Values written to the store count after a relaunch,
 * which reads them back. Three parameterised suites run the same steps over calendar dates and
 * damaged values.
 */
#include "ShopFixture.h"

#include "engine/audio/AudioEngine.h"
#include "game/shop/DailyGoodieScene.h"

#include <sqlite3.h>

#include <climits>
#include <optional>

using namespace engine;

// Tests that never call today() rely on the fixture's clock standing on 14 March 2026. That is why
// many of them pass 13, 3 to lastReward: it means yesterday, so the streak goes on.
class DailyGoodieSceneTest : public ShopFixture {
protected:
    DailyGoodieScene* board() { return runningLayer<DailyGoodieScene>(); }

    // The stored state of the last reward as an older game left it, with no
    // whole date, read back as the boot screen does.
    void lastReward(int nr, int day, int month)
    {
        // The three keys are written before forget, which closes and reopens the database, and the
        // relaunch comes last so that the game loads the finished state.
        store().setIntegerForKey("GoodieNr", nr);
        store().setIntegerForKey("GoodieDate", day);
        store().setIntegerForKey("GoodieMonth", month);
        // A whole date left by an earlier visit would outweigh the day and month written above, so
        // it has to go for these to count.
        forget("GoodieDay");
        relaunch();
    }
    // Removes a key from the file, as if it had never been written.
    void forget(const std::string& key)
    {
        // The path is asked for while the store is still open. The store is then closed so that
        // the second connection has the file to itself, and reopened once the row is gone.
        const std::string path = store().getDatabasePath();
        store().close();
        sqlite3* db = nullptr;
        // A failed assertion leaves this helper, not the test that called it, and the store then
        // stays closed.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = "DELETE FROM settings WHERE key='" + key + "'";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        reopenStore();
    }
    // The day's reward taken in the game on that date, then `nr` days collected.
    void rewardTakenOn(int year, int month, int day, int nr)
    {
        // A real visit is used so that the game stores the whole date in its own format. It also
        // pays a reward, 200 on a fresh profile, so callers read the cash after this helper.
        today(year, month, day);
        visit();
        leave();
        // Overwrites the count the visit has just stored while its date stays; the relaunch makes
        // the game take the new count.
        store().setIntegerForKey("GoodieNr", nr);
        relaunch();
    }
    void today(int year, int month, int day, int hour = 12, int minute = 0)
    {
        GameClock::setFixed({year, month, day, hour, minute, 0});
    }
    void visit()
    {
        // Drops events sent earlier, so that granted() afterwards speaks of this visit alone.
        m_host->clear();
        open(DailyGoodieScene::createScene());
        ASSERT_NE(board(), nullptr);
    }
    void leave()
    {
        tapNode(board()->getExitLabel());
        ASSERT_TRUE(atHome());
    }
    bool popupOpen() { return board()->getVeil()->isVisible(); }
    std::string popupText() { return board()->getPopupLabel()->getString(); }
    // Adds up the grant events over the three reward types: 0 coins, 1 oil, 2 a car. A visit
    // yields 1 when something was granted and 0 when not.
    int granted()
    {
        return count({"DailyGoodieScene", "button_press", "Get_Goodie", 0}) +
               count({"DailyGoodieScene", "button_press", "Get_Goodie", 1}) +
               count({"DailyGoodieScene", "button_press", "Get_Goodie", 2});
    }
};

TEST_F(DailyGoodieSceneTest, TheBoardHoldsTwentyEightDaysInFourRows)
{
    visit();
    const auto& rewards = board()->getRewards();
    ASSERT_EQ(rewards.size(), 28u);
    struct Day {
        int day, type, amount;
    };
    // Samples on both sides of the places where the table changes: day 13 still gives 200, day 14
    // gives 2000 and day 15 starts at 250. Days 7 and 21 give oil, day 28 a car.
    for (Day d : {Day{1, 0, 200}, Day{6, 0, 200}, Day{7, 1, 3}, Day{13, 0, 200}, Day{14, 0, 2000}, Day{15, 0, 250},
                  Day{21, 1, 5}, Day{22, 0, 300}, Day{27, 0, 300}, Day{28, 2, 1}}) {
        SCOPED_TRACE(d.day);
        EXPECT_EQ(rewards[d.day - 1].type, d.type);
        EXPECT_EQ(rewards[d.day - 1].amount, d.amount);
    }
    const auto& boxes = board()->getBoxes();
    ASSERT_EQ(boxes.size(), 28u);
    // The box pitch is one and a half times the HUD unit, cut to a whole number; a unit of 75
    // gives 112, not 112.5.
    const float h = hud(), s = static_cast<float>(static_cast<int>(1.5f * h));
    EXPECT_FLOAT_EQ(boxes[0]->getPositionX(), 0);
    EXPECT_FLOAT_EQ(boxes[0]->getPositionY(), 4 * s - h / 2);
    // Seven boxes make a row, filled from the top. Index 13 is 1 * 7 + 6, so it sits in column 6
    // of the second row, one pitch below the 4 * s of the first.
    EXPECT_FLOAT_EQ(boxes[13]->getPositionX(), 6 * s);
    EXPECT_FLOAT_EQ(boxes[13]->getPositionY(), 3 * s - h / 2);
    EXPECT_FLOAT_EQ(boxes[27]->getPositionY(), s - h / 2);
    EXPECT_EQ(textsBelow(boxes[13]), (std::vector<std::string>{"$2000", "14"}));
    EXPECT_EQ(textsBelow(boxes[20]), (std::vector<std::string>{"5", "21"}));
    EXPECT_TRUE(showsFrame(boxes[20], "ig_oil.png"));
    EXPECT_TRUE(showsFrame(boxes[27], "ig_questbox.png"));
    EXPECT_EQ(views(), std::vector<std::string>{"DailyGoodieScene"});
}

TEST_F(DailyGoodieSceneTest, TheFirstVisitEverGrantsDayOne)
{
    visit();
    EXPECT_TRUE(popupOpen());
    EXPECT_EQ(popupText(), "Congratulations you received your reward\n$200");
    EXPECT_EQ(conf().cash, 200);
    EXPECT_EQ(conf().goodieNr, 1);
    EXPECT_EQ(board()->getCollectedBoxCount(), 1);
    EXPECT_TRUE(showsFrame(board()->getBoxes()[0], "ad_yes.png"));
    EXPECT_TRUE(showsFrame(board()->getBoxes()[1], "ad_no.png"));
    EXPECT_TRUE(sent({"DailyGoodieScene", "button_press", "Get_Goodie", 0}));

    // Loads everything again, so the values below come from the file and not from what the visit
    // left in memory.
    relaunch();
    EXPECT_EQ(conf().cash, 200);
    EXPECT_EQ(conf().goodieNr, 1);
    EXPECT_EQ(conf().goodieDate, 14);
    EXPECT_EQ(conf().goodieMonth, 3);
}

// The last reward has a day and a month but no year, as in the older keys; the year here belongs
// to the visit.
struct StreakCase {
    const char* name;
    int lastDay, lastMonth;
    int year, month, day;
    bool goesOn;
};

class DailyStreakTest : public DailyGoodieSceneTest, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(DailyStreakTest, KeepsOrRestartsTheStreakByTheDate)
{
    const StreakCase& c = GetParam();
    lastReward(9, c.lastDay, c.lastMonth); // nine days collected; day 10 gives 200
    today(c.year, c.month, c.day);
    visit();
    if (c.goesOn) {
        EXPECT_EQ(conf().goodieNr, 10);
        EXPECT_EQ(board()->getCollectedBoxCount(), 10);
    } else {
        EXPECT_EQ(conf().goodieNr, 1);
        EXPECT_EQ(board()->getCollectedBoxCount(), 1);
    }
    // Holds in both branches, because day 1 and day 10 each pay 200 and the profile began with
    // nothing.
    EXPECT_EQ(conf().cash, 200);
    EXPECT_EQ(storedInt("GoodieNr"), conf().goodieNr);
    EXPECT_EQ(storedInt("GoodieDate"), c.day);
    EXPECT_EQ(storedInt("GoodieMonth"), c.month);
}

// The visit's year settles how long February was: 28 February is followed by 1 March in 2023, but
// in 2024 the 29th lies between and the streak breaks. For the New Year case, 31 December has to
// be taken as belonging to the year before the visit.
INSTANTIATE_TEST_SUITE_P(Dates, DailyStreakTest,
                         ::testing::Values(StreakCase{"DayAfter", 14, 6, 2026, 6, 15, true},
                                           StreakCase{"ADayMissed", 14, 6, 2026, 6, 16, false},
                                           StreakCase{"EndOfJanuary", 31, 1, 2026, 2, 1, true},
                                           StreakCase{"ThirtiethOfJanuary", 30, 1, 2026, 2, 1, false},
                                           StreakCase{"EndOfAprilHasThirtyDays", 30, 4, 2026, 5, 1, true},
                                           StreakCase{"NewYear", 31, 12, 2027, 1, 1, true},
                                           StreakCase{"FebruaryOfACommonYear", 28, 2, 2023, 3, 1, true},
                                           StreakCase{"TwentyEighthInALeapYear", 28, 2, 2024, 3, 1, false},
                                           StreakCase{"TwentyNinthInALeapYear", 29, 2, 2024, 3, 1, true},
                                           StreakCase{"AMissedMonth", 14, 1, 2026, 3, 15, false},
                                           StreakCase{"AMissedMonthAtItsEnd", 31, 1, 2026, 4, 1, false}),
                         [](const ::testing::TestParamInfo<StreakCase>& info) { return std::string(info.param.name); });

// The whole date of the last reward, as the game stores it now: the streak
// goes on only the next calendar day, a reward is taken once a day.
struct FullDateCase {
    const char* name;
    int lastYear, lastMonth, lastDay;
    int year, month, day;
    // GoesOn moves the count from 9 to 10, Restarts sets it to 1, and TakenToday leaves it at 9
    // with nothing paid.
    enum { GoesOn, Restarts, TakenToday } outcome;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const FullDateCase& c, std::ostream* os) { *os << c.name; }

class FullDateStreakTest : public DailyGoodieSceneTest, public ::testing::WithParamInterface<FullDateCase> {};

TEST_P(FullDateStreakTest, DecidesByTheWholeDate)
{
    const FullDateCase& c = GetParam();
    rewardTakenOn(c.lastYear, c.lastMonth, c.lastDay, 9);
    // Read after the helper, whose own visit has already paid a reward.
    const int32_t cashBefore = conf().cash;
    today(c.year, c.month, c.day);
    visit();
    const int nr = c.outcome == FullDateCase::GoesOn ? 10 : c.outcome == FullDateCase::Restarts ? 1 : 9;
    EXPECT_EQ(conf().goodieNr, nr);
    EXPECT_EQ(granted(), c.outcome == FullDateCase::TakenToday ? 0 : 1);
    // The new reward is 200 whether the streak goes on to day 10 or restarts at day 1, so one
    // amount serves both outcomes.
    EXPECT_EQ(conf().cash, cashBefore + (c.outcome == FullDateCase::TakenToday ? 0 : 200));
    EXPECT_EQ(storedInt("GoodieNr"), nr);
    // The older keys are still written for whoever reads them.
    EXPECT_EQ(storedInt("GoodieDate"), c.outcome == FullDateCase::TakenToday ? c.lastDay : c.day);
    EXPECT_EQ(storedInt("GoodieMonth"), c.outcome == FullDateCase::TakenToday ? c.lastMonth : c.month);
}

// Several cases would look right if the year or month were left out: 1 March 2026 to 1 March 2027
// has the same day and month but is not the same date, and 1 March to 2 April has the next day
// number but misses a month.
INSTANTIATE_TEST_SUITE_P(
    Dates, FullDateStreakTest,
    ::testing::Values(FullDateCase{"NextDay", 2026, 6, 14, 2026, 6, 15, FullDateCase::GoesOn},
                      FullDateCase{"SameDayLater", 2026, 6, 14, 2026, 6, 14, FullDateCase::TakenToday},
                      FullDateCase{"ADayMissed", 2026, 6, 14, 2026, 6, 16, FullDateCase::Restarts},
                      FullDateCase{"AMissedMonth", 2026, 3, 1, 2026, 4, 2, FullDateCase::Restarts},
                      FullDateCase{"AYearLaterOnTheSameDay", 2026, 3, 1, 2027, 3, 1, FullDateCase::Restarts},
                      FullDateCase{"AYearAndADayLater", 2026, 3, 1, 2027, 3, 2, FullDateCase::Restarts},
                      FullDateCase{"NewYearsEveToNewYear", 2026, 12, 31, 2027, 1, 1, FullDateCase::GoesOn},
                      FullDateCase{"LeapYear28FebruaryTo1March", 2024, 2, 28, 2024, 3, 1, FullDateCase::Restarts},
                      FullDateCase{"LeapYear29FebruaryTo1March", 2024, 2, 29, 2024, 3, 1, FullDateCase::GoesOn},
                      FullDateCase{"CommonYear28FebruaryTo1March", 2026, 2, 28, 2026, 3, 1, FullDateCase::GoesOn}),
    [](const ::testing::TestParamInfo<FullDateCase>& info) { return std::string(info.param.name); });

// Whatever a damaged or edited file holds as the last day is read without
// overflow; what no calendar has means no reward taken yet, said once.
struct StoredDateCase {
    const char* name;
    // When present, this value is decisive even if the older day and month are sound.
    std::optional<int> goodieDay; // not stored when empty
    int date, month;
    // True when the relaunch has to log that the stored date makes no sense. The zeros of
    // NeverTaken are the ordinary state before a first reward and log nothing.
    bool nonsense;
};

void PrintTo(const StoredDateCase& c, std::ostream* os) { *os << c.name; }

class StoredDateTest : public DailyGoodieSceneTest, public ::testing::WithParamInterface<StoredDateCase> {};

TEST_P(StoredDateTest, ReadsAnyValueSafely)
{
    const StoredDateCase& c = GetParam();
    // In 2026 the day before is 28 February. The cases with a bad GoodieDay store just that in the
    // older keys, so a reader falling back to them would carry on to day 10 and fail the test.
    today(2026, 3, 1);
    store().setIntegerForKey("GoodieNr", 9);
    store().setIntegerForKey("GoodieDate", c.date);
    store().setIntegerForKey("GoodieMonth", c.month);
    if (c.goodieDay)
        store().setIntegerForKey("GoodieDay", *c.goodieDay);
    else
        forget("GoodieDay");
    // Cleared after the setup, so the count below covers the one relaunch that reads the prepared
    // values.
    m_log.clear();
    relaunch();
    EXPECT_EQ(countLoggedContaining("so no daily reward was taken yet"), c.nonsense ? 1 : 0);
    visit();
    EXPECT_EQ(granted(), 1);
    EXPECT_EQ(conf().goodieNr, 1) << "no reward yesterday: the board starts again";
}

INSTANTIATE_TEST_SUITE_P(Values, StoredDateTest,
                         ::testing::Values(StoredDateCase{"HugeDate", std::nullopt, INT_MAX, 2, true},
                                           StoredDateCase{"HugeNegativeDate", std::nullopt, INT_MIN, 2, true},
                                           StoredDateCase{"HugeMonth", std::nullopt, 28, INT_MAX, true},
                                           StoredDateCase{"NegativeMonth", std::nullopt, 28, -1, true},
                                           StoredDateCase{"ThirtyFirstOfApril", std::nullopt, 31, 4, true},
                                           StoredDateCase{"NeverTaken", std::nullopt, 0, 0, false},
                                           StoredDateCase{"HugeDay", INT_MAX, 28, 2, true},
                                           StoredDateCase{"NegativeDay", -1, 28, 2, true},
                                           StoredDateCase{"LowestDay", INT_MIN, 28, 2, true}),
                         [](const ::testing::TestParamInfo<StoredDateCase>& info) {
                             return std::string(info.param.name);
                         });

// The cash sound of a coin reward, once, and only with effects on.
TEST_F(DailyGoodieSceneTest, ACoinRewardPlaysTheCashSoundOnlyWithEffectsOn)
{
    // Counts the cash effect among the sounds recorded since the last clearRecords, so the records
    // are cleared right before each visit being measured.
    auto cashSounds = [] {
        int n = 0;
        for (const AudioRecord& r : AudioEngine::getInstance().getRecords())
            n += r.kind == AudioRecord::Kind::Effect && r.file == "audio/cash.mp3";
        return n;
    };
    AudioEngine::getInstance().clearRecords();
    visit();
    EXPECT_EQ(cashSounds(), 1);
    leave();

    // Written ahead of lastReward because that helper ends with the relaunch.
    store().setBoolForKey("SoundEffects", false);
    lastReward(1, 14, 3);
    today(2026, 3, 15);
    AudioEngine::getInstance().clearRecords();
    visit();
    EXPECT_EQ(conf().goodieNr, 2);
    // The 200 of the first visit survived the relaunch, and day 2 adds another 200.
    EXPECT_EQ(conf().cash, 400);
    EXPECT_EQ(cashSounds(), 0);
}

TEST_F(DailyGoodieSceneTest, DaySevenGivesThreeCans)
{
    lastReward(6, 13, 3);
    visit();
    EXPECT_EQ(popupText(), "Congratulations you received your reward\n3 cans of Motoroil");
    // Three cans on top of the two the profile starts with. The stored key counts from one, so
    // index 3 is kept as ShopItem4count.
    EXPECT_EQ(conf().shopItems.at(3).count, 5u);
    EXPECT_EQ(conf().cash, 0);
    EXPECT_EQ(board()->getCollectedBoxCount(), 7);
    EXPECT_TRUE(sent({"DailyGoodieScene", "button_press", "Get_Goodie", 1}));
    EXPECT_EQ(storedInt("ShopItem4count"), 5);
}

TEST_F(DailyGoodieSceneTest, DayTwentyEightGivesTheFirstCarNotOwnedThenTheBoardStartsAgain)
{
    // With the first car owned, the reward has to pass over it and unlock car 2, leaving car 3
    // locked.
    store().setIntegerForKey("Car1", 1);
    lastReward(27, 13, 3);
    visit();
    EXPECT_EQ(popupText(), "Congratulations you received your reward\nNew Car: Little One has been unlocked");
    EXPECT_EQ(conf().cars.at(2).count, 1u);
    EXPECT_EQ(conf().cars.at(3).count, 0u);
    EXPECT_EQ(board()->getCollectedBoxCount(), 28);
    EXPECT_EQ(storedInt("Car2"), 1);
    leave();

    // The next day in a row, yet the count goes from 28 to 1, since the board has no day 29.
    today(2026, 3, 15);
    visit();
    EXPECT_EQ(conf().goodieNr, 1);
    EXPECT_EQ(popupText(), "Congratulations you received your reward\n$200");
    EXPECT_EQ(board()->getCollectedBoxCount(), 1);
}

TEST_F(DailyGoodieSceneTest, DayTwentyEightWithEveryCarOwnedGrantsNothingButSaysSo)
{
    for (const char* key : {"Car1", "Car2", "Car3"})
        store().setIntegerForKey(key, 1);
    lastReward(27, 13, 3);
    visit();
    EXPECT_EQ(popupText(), "Congratulations you received your reward\nNew Car: Old School has been unlocked");
    // The counts stay at 1; an owned car is not counted twice.
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(conf().cars.at(i).count, 1u);
    EXPECT_EQ(conf().goodieNr, 28);
}

TEST_F(DailyGoodieSceneTest, ASecondVisitTheSameDayGrantsNothingAndKeepsTheStreak)
{
    lastReward(4, 13, 3);
    visit();
    ASSERT_EQ(conf().goodieNr, 5);
    ASSERT_EQ(conf().cash, 200);
    leave();

    // Three hours later on the same date, without a relaunch, so the refusal comes from the state
    // in memory.
    GameClock::advanceMs(3 * 3600 * 1000.0);
    visit();
    EXPECT_FALSE(popupOpen());
    EXPECT_EQ(granted(), 0);
    EXPECT_EQ(conf().cash, 200);
    EXPECT_EQ(conf().goodieNr, 5);
    EXPECT_EQ(board()->getCollectedBoxCount(), 5);
    EXPECT_EQ(storedInt("GoodieNr"), 5);

    // And the day after goes on from there.
    leave();
    today(2026, 3, 15);
    visit();
    EXPECT_EQ(conf().goodieNr, 6);
    EXPECT_EQ(conf().cash, 400);
}

TEST_F(DailyGoodieSceneTest, AGameLeftOpenPastMidnightOffersTheNextReward)
{
    today(2026, 3, 14, 23, 58);
    visit();
    ASSERT_EQ(conf().goodieNr, 1);
    leave();

    GameClock::advanceMs(5 * 60 * 1000.0); // 00:03 on the 15th
    // Makes sure the clock has really crossed midnight, as otherwise the visit would test the same
    // day again.
    ASSERT_EQ(Conf::now_day(), 15);
    visit();
    EXPECT_TRUE(popupOpen());
    EXPECT_EQ(granted(), 1);
    EXPECT_EQ(conf().goodieNr, 2);
    EXPECT_EQ(conf().cash, 400);
    EXPECT_EQ(board()->getCollectedBoxCount(), 2);
}

TEST_F(DailyGoodieSceneTest, ADamagedStreakStartsTheBoardAgain)
{
    // One value below and one above the 28 days of the board. The last reward dates from
    // yesterday, so the restart comes from the count and not from a missed day.
    for (int damaged : {-3, 99}) {
        SCOPED_TRACE(damaged);
        lastReward(damaged, 13, 3);
        visit();
        EXPECT_EQ(conf().goodieNr, 1);
        EXPECT_EQ(board()->getCollectedBoxCount(), 1);
        leave();
    }
}

TEST_F(DailyGoodieSceneTest, ThePopupHidesTheBoardUntilDismissed)
{
    lastReward(10, 13, 3);
    visit();
    // The first day's box lies at the top left.
    screenshot("daily_popup.png");
    // The same pixel is read before and after the popup closes, so the change from black shows the
    // board coming back.
    EXPECT_TRUE(isBlack(pixel(8, 8)));
    tapNode(board()->getYes());
    screenshot("daily_board.png");
    EXPECT_FALSE(isBlack(pixel(8, 8)));
}

TEST_F(DailyGoodieSceneTest, YesClosesThePopupAndExitLeaves)
{
    visit();
    ASSERT_TRUE(popupOpen());
    tapNode(board()->getYes());
    EXPECT_FALSE(popupOpen());
    EXPECT_FALSE(board()->getYes()->isVisible());
    EXPECT_FALSE(board()->getNo()->isVisible());
    EXPECT_NE(board(), nullptr);
    // The Back key must leave the board running, even with the popup already closed; leaving takes
    // the Exit label.
    m_backend.key(kKeyBack);
    settle();
    EXPECT_NE(board(), nullptr);
    leave();
    EXPECT_TRUE(sent({"DailyGoodieScene", "button_press", "DailyGoodieScene_exit_button", 0}));
}
