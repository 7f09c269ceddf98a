#pragma once

#include "game/state/ShopItem.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// The one owner of the game's state: catalogs, the player's progress and
// choices, layout values, run tuning and the shared asset names. Every value
// that must survive a restart is written to the settings store by its setter
// at the moment it changes. Main thread only.
class Conf {
public:
    // The process-wide instance, built on first use (catalogs filled, nothing
    // read from the store yet).
    static Conf* getInstance();

    // Back to a fresh launch: every member at its initial value and both random
    // generators at their starting state. The store is not touched.
    void reset();

    // --- catalogs --------------------------------------------------------------
    std::vector<ShopItem> cars;      // 4 player cars
    std::vector<ShopItem> shopItems; // extra life, extra distance, pizza bonus, motor oil
    std::vector<ShopItem> worlds;    // 3 worlds
    std::vector<ShopItem> freeCoins; // Facebook, Twitter, rating

    // --- selection ---------------------------------------------------------------
    std::string playerPicture;
    int32_t playerCar = 0;
    int32_t carSet = 0;
    int32_t world = 0;

    // --- roadside characters and pickups ----------------------------------------
    std::string char1a = "ig_char1a.png";
    std::string char1b = "ig_char1b.png";
    std::string char1c = "ig_char1c.png";
    std::string char1d = "ig_char1d.png";
    std::string char2a = "ig_char2a.png";
    std::string char2b = "ig_char2b.png";
    std::string char2c = "ig_char2c.png";
    std::string char2d = "ig_char2d.png";
    std::string char3a = "ig_char3a.png";
    std::string char3b = "ig_char3b.png";
    std::string char4a = "ig_char4a.png";
    std::string char4b = "ig_char4b.png";
    std::string dollarBag = "ig_dollarbag.png";
    std::string oilCan = "ig_oil.png";
    std::string questBox = "ig_questbox.png";
    std::string heart = "hud_heart.png";

    // --- world background layers (filled by setWorld) ---------------------------
    std::string skyPicture1;
    std::string cityPicture;
    std::string skyPicture2;
    std::string noisePicture = "world0/bg_noise.png";
    std::string streetPicture;

    // --- buttons and controls ----------------------------------------------------
    std::string arrowPicture = "ctrl_arrow.png";
    std::string yesPicture = "ad_yes.png";
    std::string noPicture = "ad_no.png";
    std::string facebookButton = "ctrl_facebook.png";
    std::string twitterButton = "ctrl_twit.png";
    std::string settingsButton = "ctrl_settings.png";
    std::string calendarButton = "ctrl_cal.png";
    std::string gameServiceButton = "ctrl_googleplay.png";
    std::string achievementsButton = "ctrl_googleplaya.png";
    std::string leaderboardButton = "ctrl_googleplayl.png";
    std::string cartButton = "ctrl_cart.png";
    std::string shopCarButton = "ctrl_shopcar.png";
    std::string shopUpgradeButton = "ctrl_shopcarupgrade.png";
    std::string shopWorldButton = "ctrl_shopworld.png";
    std::string shopBagButton = "ctrl_shopbag.png";
    std::string playButton = "ctrl_play1.png";
    std::string playButtonSelected = "ctrl_play1.png";
    std::string pauseButton = "ctrl_pause1.png";
    std::string pauseButtonSelected = "ctrl_pause1.png";
    std::string musicOnButton = "ctrl_musicon.png";
    std::string musicOffButton = "ctrl_musicoff.png";
    std::string effectsOnButton = "ctrl_effectson.png";
    std::string effectsOffButton = "ctrl_effectsoff.png";

    std::string oneUpText = "1 UP";
    std::string titleFont = "fonts/RepetitionScrolling.ttf";
    std::string textFont = "fonts/Xolonium-Regular.otf";
    std::string soundExt = ".mp3";

    // --- layout, set once at start by InitHD ------------------------------------
    int32_t lane = 0;      // spacing of neighbouring lanes, design units
    int32_t hud = 0;       // height of the HUD bar, design units
    float scale = 0;       // content scale factor
    float screenWidth = 0; // visible width, design units
    float hudFactor = 1.02f;
    int32_t zOrder = 10;

    // --- run tuning and progress -------------------------------------------------
    int32_t intervalStep = 6;
    int32_t speedStep = 7;
    int32_t cash = 0;
    int32_t startInterval = 150;
    int32_t pizzaCoins = 50;
    int32_t highScore = 0;
    uint32_t bgspeed = 8; // a level until setSpeed turns it into units per second

    bool effectsOn = true;
    bool musicOn = true;
    bool tutorialWatched = false;
    bool goodieTaken = false; // not stored
    int32_t goodieDate = 0;   // day of month 1-31 of the last daily reward
    int32_t goodieMonth = 0;  // month 1-12 of it
    int32_t goodieNr = 0;     // streak: index of the next reward
    // The whole date of the last daily reward, in days from 1 January 1970
    // (stored as "GoodieDay"); kNoGoodieDay when not known (none taken, or
    // only goodieDate and goodieMonth of an older file).
    static constexpr int32_t kNoGoodieDay = INT32_MIN;
    int32_t goodieDay = kNoGoodieDay;
    // The day of the last daily reward, from goodieDay or else from
    // goodieDate and goodieMonth read as a date of the last twelve months;
    // kNoGoodieDay when none was taken.
    int32_t lastGoodieDay() const;

    std::minstd_rand rng{1}; // shuffles of randomIdx

    // Lane and HUD sizes in resource pixels of the small, medium and large class.
    int32_t laneSizes[3] = {8, 16, 32};
    int32_t hudSizes[3] = {32, 64, 128};

    std::set<uint32_t> achieved;

    // Traffic sets whose pictures exist ("carset0/..."); a stored carSet beyond
    // them would leave the run without traffic.
    static constexpr int32_t kTrafficSets = 1;

    // --- money ---------------------------------------------------------------------------
    // What a change of money stores beside "Cash"; or'ed together.
    enum Goods : unsigned {
        kNoGoods = 0,
        kRows = 1,      // every catalog row's count and price, the offers' claims (setShopItems)
        kSelection = 2, // the chosen car and world
        kStreak = 4,    // the daily reward's streak and date
    };
    // The most coins a player holds; what is added beyond it is dropped, so
    // no sum overflows.
    static constexpr int32_t kMaxCash = 999999999;

    // The one way coins and what they buy or earn change: adds `coins` to
    // cash (a price is negative), lets `change` alter the goods in memory (its
    // own stores join in), and stores cash and `goods` in one store batch, so
    // a kill keeps all of it or none.
    void moveMoney(int64_t coins, unsigned goods, const std::function<void()>& change = {});
    // How a buyer's coins must compare with a price.
    enum class Afford { Reach, Exceed };
    // One more unit of `row` for its price, when the coins afford it and the
    // row is below its most: the price is paid, the count rises, the price
    // then rises by `priceStep`, and `change` runs with it (a selection, say).
    // Stores the rows and `also` with the coins. False when nothing was bought.
    bool buyRow(ShopItem& row, Afford rule, uint32_t priceStep = 0, unsigned also = kNoGoods,
                const std::function<void()>& change = {});
    // A free-coin offer's coins, once: false when it was claimed already.
    bool claimOffer(ShopItem& offer);
    // Whether `coins` afford `price` under `rule`; coins below 0 afford nothing.
    static bool affords(int64_t coins, uint32_t price, Afford rule);

    // --- persistence ---------------------------------------------------------------
    bool getDefaults();
    void setCash();
    void setCoins(int32_t delta);
    void setShopItems();
    void setRevive();
    void setGoodies();
    void setTutorialWatched();
    void setEffectDefault();
    void setMusicDefault();

    // --- selection and layout ---------------------------------------------------------
    void setPlayer();
    void setCarSet();
    void setWorld();
    bool checkPlayerCar(int32_t index);
    bool checkWorld(int32_t index);
    void InitHD();
    void setSpeed();

    // --- achievements and leaderboard ---------------------------------------------------
    bool checkAchievements(int32_t distance, int32_t coins, int32_t pizzas, int32_t series);
    void prepareAchievementListMoney(int32_t coins);
    void prepareAchievementListPizza(int32_t pizzas);
    void prepareAchievementListPizzaPerfect(int32_t series);
    void setVictoryAchievement();
    void setAchievements();
    void updateAchievmentsOnline();
    void checkLeaderboard(int32_t score);
    // The unlocked numbers in ascending order, each followed by ";".
    std::string achievementText() const;

    // Asks the host to open a web page.
    void openURL(const char* url);

    // --- time --------------------------------------------------------------------------
    static double now_ms();
    static int32_t now_hour();
    static int32_t now_day();
    static int32_t now_month();
    static int32_t now_year(); // years since 1900
    // Today in days from 1 January 1970, the count goodieDay uses.
    static int32_t now_dayNumber();
    // The day number of a calendar date (month 1-12, day 1-31); nullopt for a
    // date no calendar has.
    static std::optional<int32_t> dayNumber(int64_t year, int64_t month, int64_t day);

    // --- random ------------------------------------------------------------------------
    void randomIdx(std::vector<int32_t>& list);
    void randomIdx(std::vector<std::string>& list);
    // lo to hi inclusive from the xorshift generator; hi < lo gives lo.
    static uint32_t randomValueBetween(uint32_t lo, uint32_t hi);

private:
    Conf();
    ~Conf() = default;
    Conf(const Conf&) = default;
    Conf& operator=(Conf&&) = default;

    void fillCatalogs();
    void storeStreak();
};
