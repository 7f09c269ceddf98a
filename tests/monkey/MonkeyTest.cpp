// Monkey test: random taps, drags and keys over the whole game, booted
// headless, for tens of thousands of frames per case with fixed seeds. After
// every frame the rules that no input may break are checked: the car's lane,
// the lives, where coins come from, the store matching memory, the catalog
// counts and the depth of the scene stack.
#include "tests/support/GameFixture.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/TableView.h"
#include "game/app/BootScreen.h"
#include "game/menus/MainScreen.h"
#include "game/menus/MoreGames.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/shop/DailyGoodieScene.h"
#include "game/shop/ItemSelector.h"
#include "game/shop/ShopScene.h"
#include "game/state/Conf.h"

#include <SDL_keycode.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Boot screen, main screen, an opened scene, and the shop over a run's result.
constexpr size_t kMaxSceneDepth = 5;

// The values of a fresh installation, as a missing key reads.
const std::map<std::string, int> kIntegerDefaults = {
    {"Cash", 0},
    {"HighScore", 0},
    {"GoodieNr", 0},
    {"GoodieDate", 0},
    {"GoodieMonth", 0},
    {"ShopItem1Price", 3000},
    {"ShopItem2Price", 3000},
    {"ShopItem3Price", 3000},
    {"ShopItem1count", 3},
    {"ShopItem2count", 0},
    {"ShopItem3count", 0},
    {"ShopItem4count", 2},
    {"Car1", 0},
    {"Car2", 0},
    {"Car3", 0},
    {"World1", 0},
    {"World2", 0},
    {"FreeCoin0", 0},
    {"FreeCoin1", 0},
    {"FreeCoin2", 0},
    {"WorldIt", 0},
    {"PlayerCar", 0},
    {"CarSet", 0},
};

// The settings file as it is on disk, through a read-only connection of its
// own: the store's values in memory change even when a write fails.
class DiskRows {
public:
    ~DiskRows() { close(); }
    // kind (1 bool, 2 integer, 3 text) and value of every row; false when unreadable.
    bool read(const std::string& path, std::map<std::string, std::pair<int, std::string>>& rows)
    {
        if (!m_db &&
            (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
             sqlite3_prepare_v2(m_db, "SELECT key, kind, value FROM settings", -1, &m_rows, nullptr) != SQLITE_OK)) {
            close();
            return false;
        }
        rows.clear();
        int rc;
        while ((rc = sqlite3_step(m_rows)) == SQLITE_ROW) {
            const auto text = [this](int column) {
                const unsigned char* t = sqlite3_column_text(m_rows, column);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            rows[text(0)] = {sqlite3_column_int(m_rows, 1), text(2)};
        }
        sqlite3_reset(m_rows); // ends the read, so checkpoints are never held up
        return rc == SQLITE_DONE;
    }

private:
    void close()
    {
        sqlite3_finalize(m_rows);
        sqlite3_close_v2(m_db);
        m_rows = nullptr;
        m_db = nullptr;
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_rows = nullptr;
};

// Coins and everything they can buy, before and after a frame.
struct Wallet {
    int64_t cash = 0;
    int32_t goodieNr = 0, goodieDate = 0;
    std::vector<uint32_t> counts, prices; // cars, shop items, worlds, free coins
    static Wallet of(const Conf& c)
    {
        Wallet w;
        w.cash = c.cash;
        w.goodieNr = c.goodieNr;
        w.goodieDate = c.goodieDate;
        for (const auto* list : {&c.cars, &c.shopItems, &c.worlds, &c.freeCoins})
            for (const ShopItem& row : *list) {
                w.counts.push_back(row.count);
                w.prices.push_back(row.price);
            }
        return w;
    }
};

// What a run showed before and after a frame.
struct RunView {
    const GameScene* run = nullptr;
    uint32_t coins = 0, pizzas = 0, distance = 0;
    bool attack = false, result = false;
    static RunView of(const GameScene* g)
    {
        RunView v;
        v.run = g;
        if (g) {
            v.coins = g->getCoins();
            v.pizzas = g->getPizzas();
            v.distance = g->getDistance();
            v.attack = g->isAttack();
            v.result = g->isResultShown();
        }
        return v;
    }
};

struct MonkeyCase {
    const char* name;
    uint32_t seed;
    int frames;
    // Stored values of the player before the launch.
    std::function<void(SettingsStore&)> stored;
    // The scene the monkey starts in, pushed over the main screen (none: the main screen).
    std::function<RefPtr<Scene>()> open;
    // The scene the monkey must have spent frames in.
    const char* mustVisit;
    int width = 1280, height = 720;
    // In a run: steer only, never pause, and always revive, to get far down
    // the street (boxes from 2850 m, attack mode, kilometres, the goal).
    bool staysOnTheRoad = false;
};

void PrintTo(const MonkeyCase& c, std::ostream* os) { *os << c.name << " (seed " << c.seed << ")"; }

} // namespace

class MonkeyTest : public GameFixture, public ::testing::WithParamInterface<MonkeyCase> {
protected:
    void runMonkey(const MonkeyCase& c);

private:
    std::string sceneKind() const;
    void act();
    void tapSomethingTappable();
    void checkFrame(int frame);
    void checkRun(const RunView& before, const RunView& after, uint32_t saleCoins, uint32_t pizzaCoins);
    void checkCoins(const Wallet& before, const Wallet& after, const RunView& runBefore, const RunView& runAfter);
    void checkStoreMatchesMemory();
    DiskRows m_disk;
    std::map<std::string, std::pair<int, std::string>> m_rows;
    void checkCatalog(const Wallet& before);
    // Coins a surprise box gave during the frame, from the run's "GS: box<n>" lines.
    uint32_t boxCoinsSince(size_t logLine, uint32_t pizzaCoins) const;
    GameScene* runningRun() const { return runningLayer<GameScene>(); }
    // What happened, for the summary: shows the monkey reached the paths that matter.
    void count(const Wallet& before, const Wallet& after, const RunView& runBefore, const RunView& runAfter)
    {
        if (runBefore.run == runAfter.run && runAfter.run) {
            m_events["sales"] += static_cast<int>(runAfter.pizzas - runBefore.pizzas);
            m_events["results"] += !runBefore.result && runAfter.result;
            m_events["paused frames"] += runAfter.run->isPaused();
            // The flag stays up under the pause overlay and after a "no".
            m_events["revive questions"] +=
                runAfter.run->isReviveScreenShown() && !runAfter.run->isPaused() && !runAfter.run->isResultShown();
        }
        m_events["rewards"] += after.goodieNr != before.goodieNr;
        for (size_t i = m_countedLog; i < logLines().size(); ++i)
            m_events["boxes"] += logLines()[i].rfind("GS: box", 0) == 0;
        m_countedLog = logLines().size();
        m_events["purchases"] += after.cash < before.cash;
    }

    std::mt19937 m_rng;
    Size m_size;
    // A drag in progress: frames left and where the finger is.
    int m_dragLeft = 0;
    Vec2 m_finger;
    std::map<std::string, int> m_framesIn;
    std::map<std::string, int> m_events; // sales, boxes, results, purchases, rewards, paused frames
    size_t m_countedLog = 0;
    bool m_staysOnTheRoad = false;
    size_t m_deepest = 0;
    std::string m_lastAction;

    uint32_t pick(uint32_t n) { return n ? static_cast<uint32_t>(m_rng() % n) : 0; }
    float coordinate(float extent) { return static_cast<float>(m_rng() % 10000) / 10000.f * extent; }
    Vec2 anywhere() { return {coordinate(m_size.width), coordinate(m_size.height)}; }
};

std::string MonkeyTest::sceneKind() const
{
    if (runningLayer<GameScene>())
        return "GameScene";
    if (runningLayer<TutorialScene>())
        return "TutorialScene";
    if (runningLayer<ShopScene>())
        return "ShopScene";
    if (runningLayer<ItemSelector>())
        return "ItemSelector";
    if (runningLayer<DailyGoodieScene>())
        return "DailyGoodieScene";
    if (runningLayer<MoreGames>())
        return "MoreGames";
    if (runningLayer<MainScreen>())
        return "MainScreen";
    if (runningLayer<BootScreen>())
        return "BootScreen";
    return runningScene() ? "other" : "none";
}

// Taps on something the scene shows: a menu item, a table row, a text (the
// "Exit" and "Resume" labels are texts) or a small picture (the yes and no
// buttons are pictures). Random points alone would seldom find them.
void MonkeyTest::tapSomethingTappable()
{
    std::vector<Node*> kinds[4];
    const Size screen = m_size;
    std::function<void(Node*)> collect = [&](Node* n) {
        if (!n->isVisible())
            return;
        const Size s = n->getContentSize() * n->getScale();
        if (auto* item = dynamic_cast<MenuItem*>(n)) {
            if (item->isEnabled())
                kinds[0].push_back(n);
        } else if (dynamic_cast<TableViewCell*>(n)) {
            kinds[1].push_back(n);
        } else if (dynamic_cast<Label*>(n)) {
            kinds[2].push_back(n);
        } else if (dynamic_cast<Sprite*>(n) && s.width * s.height * 16 < screen.width * screen.height) {
            kinds[3].push_back(n);
        }
        for (Node* child : n->getChildren())
            collect(child);
    };
    if (Scene* scene = runningScene())
        collect(scene);
    std::vector<std::vector<Node*>*> offered;
    for (auto& k : kinds)
        if (!k.empty())
            offered.push_back(&k);
    if (offered.empty()) {
        Vec2 p = anywhere();
        m_lastAction = "tap anywhere";
        tap(p.x, p.y);
        return;
    }
    const std::vector<Node*>& list = *offered[pick(static_cast<uint32_t>(offered.size()))];
    Node* target = list[pick(static_cast<uint32_t>(list.size()))];
    const Size s = target->getContentSize();
    const Vec2 p = target->convertToWorldSpace({s.width / 2, s.height / 2});
    m_lastAction = "tap on a shown node";
    tap(p.x, p.y);
}

// One frame's worth of input, mostly none.
void MonkeyTest::act()
{
    if (m_dragLeft > 0) {
        m_finger = {std::clamp(m_finger.x + coordinate(80) - 40, 0.f, m_size.width - 1),
                    std::clamp(m_finger.y + coordinate(80) - 40, 0.f, m_size.height - 1)};
        if (--m_dragLeft == 0) {
            m_lastAction = "drag ends";
            backend().touchUp(m_finger);
        } else {
            m_lastAction = "drag moves";
            backend().touchMove(m_finger);
            if (pick(40) == 0) {
                Vec2 p = anywhere();
                m_lastAction = "second finger taps during a drag";
                backend().tap(p, 1);
            }
        }
        return;
    }
    static const KeyCode kKeys[] = {kKeyBack,   kKeyMenu,    SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                                    SDLK_SPACE, SDLK_RETURN, 'p',     'w',       's'};
    // While driving the monkey mostly steers (any key and the pause button
    // stop the run); elsewhere it mostly looks for buttons.
    const GameScene* run = runningRun();
    const bool driving =
        run && !run->isPaused() && !run->isResultShown() && !run->isReviveScreenShown() && !run->isGameOver();
    // The revive question mostly gets a yes, so that runs go on to the
    // boxes and customers further down the street.
    if (run && run->isReviveScreenShown() && !run->isPaused() && pick(100) < 3) {
        Node* answer =
            pick(6) || m_staysOnTheRoad ? static_cast<Node*>(run->getYes()) : static_cast<Node*>(run->getNo());
        if (answer && answer->isVisibleInTree()) {
            const Size s = answer->getContentSize();
            const Vec2 p = answer->convertToWorldSpace({s.width / 2, s.height / 2});
            m_lastAction = "answer the revive question";
            tap(p.x, p.y);
            return;
        }
    }
    const bool steerOnly = driving && m_staysOnTheRoad;
    const uint32_t buttons = steerOnly ? 0
                             : driving ? 1
                                       : 30,
                   taps = buttons + 40, drags = taps + (driving ? 4 : 10),
                   keys = drags + (steerOnly ? 0
                                   : driving ? 1
                                             : 3);
    const uint32_t r = pick(1000);
    if (r < buttons) {
        tapSomethingTappable();
    } else if (r < taps) {
        Vec2 p = anywhere();
        m_lastAction = "tap anywhere";
        tap(p.x, p.y);
    } else if (r < drags) {
        m_finger = anywhere();
        m_dragLeft = 3 + static_cast<int>(pick(40));
        m_lastAction = "drag starts";
        backend().touchDown(m_finger);
    } else if (r < keys) {
        m_lastAction = "key";
        key(kKeys[pick(std::size(kKeys))]);
    }
}

uint32_t MonkeyTest::boxCoinsSince(size_t line, uint32_t pizzaCoins) const
{
    uint32_t coins = 0;
    for (size_t i = line; i < logLines().size(); ++i) {
        const std::string& l = logLines()[i];
        if (l.rfind("GS: box", 0) != 0)
            continue;
        const int r = std::atoi(l.c_str() + 7);
        if (r == 1 || r == 3 || r == 4 || r == 5)
            coins += pizzaCoins;
        else if (r == 6)
            coins += 10 * pizzaCoins;
    }
    return coins;
}

// A run's coins grow only by sales, paying crashes in attack mode and boxes,
// and are doubled once, when the result panel opens.
void MonkeyTest::checkRun(const RunView& before, const RunView& after, uint32_t saleCoins, uint32_t boxCoins)
{
    GameScene* run = runningRun();
    ASSERT_GE(run->getLane(), 1) << m_lastAction;
    ASSERT_LE(run->getLane(), 4) << m_lastAction;
    ASSERT_LE(run->getLives(), Conf::getInstance()->shopItems.at(0).count)
        << "more lives than bought, after " << m_lastAction;
    if (before.run != after.run)
        return;
    if (!before.result && after.result) {
        ASSERT_EQ(after.coins % 2, 0u) << "the result doubles the run's coins";
        ASSERT_GE(after.coins / 2, before.coins);
        return;
    }
    ASSERT_GE(after.coins, before.coins) << "a run lost coins after " << m_lastAction;
    const uint64_t sales = uint64_t(after.pizzas - before.pizzas) * saleCoins;
    const int64_t rest = int64_t(after.coins) - int64_t(before.coins) - int64_t(sales) - int64_t(boxCoins);
    ASSERT_GE(rest, 0) << "fewer coins than the sales and boxes of the frame paid";
    if (rest > 0) {
        ASSERT_TRUE(before.attack || after.attack) << rest << " coins without a sale, a box or attack mode";
        ASSERT_EQ(rest % int64_t(saleCoins), 0) << "attack-mode crashes pay a sale each";
    }
}

// The player's coins change only by a purchase (at the price it had), a
// claimed offer, a daily reward or the result of a run.
void MonkeyTest::checkCoins(const Wallet& before, const Wallet& after, const RunView& runBefore,
                            const RunView& runAfter)
{
    const int64_t delta = after.cash - before.cash;
    if (after.goodieNr != before.goodieNr || after.goodieDate != before.goodieDate) {
        // The daily reward: coins, cans or a car, never a payment.
        ASSERT_GE(delta, 0) << "a daily reward took coins";
        return;
    }
    const Conf* conf = Conf::getInstance();
    const size_t offers = conf->cars.size() + conf->shopItems.size() + conf->worlds.size();
    int64_t expected = 0;
    for (size_t i = 0; i < after.counts.size(); ++i) {
        if (after.counts[i] <= before.counts[i])
            continue;
        const int64_t n = int64_t(after.counts[i]) - int64_t(before.counts[i]);
        expected += i < offers ? -n * int64_t(before.prices[i]) : n * int64_t(before.prices[i]);
    }
    if (runBefore.run && runBefore.run == runAfter.run && !runBefore.result && runAfter.result)
        expected += runAfter.coins;
    ASSERT_EQ(delta, expected) << "coins changed by " << delta << " after " << m_lastAction << " in " << sceneKind();
}

// Every setter stores at once, so after any frame the file on disk holds
// what memory holds (a key not written yet reads as its default).
void MonkeyTest::checkStoreMatchesMemory()
{
    const Conf* c = Conf::getInstance();
    ASSERT_TRUE(m_disk.read(SettingsStore::getInstance().getDatabasePath(), m_rows)) << "the file cannot be read";
    // A value of another kind reads as the default, as the game reads it.
    auto value = [this](const char* key, int kind) -> const std::string* {
        auto it = m_rows.find(key);
        return it != m_rows.end() && it->second.first == kind ? &it->second.second : nullptr;
    };
    auto integer = [&](const char* key) -> int64_t {
        const std::string* v = value(key, 2);
        return v ? std::stoll(*v) : kIntegerDefaults.at(key);
    };
    auto boolean = [&](const char* key, bool missing) {
        const std::string* v = value(key, 1);
        return v ? *v != "0" : missing;
    };
    const std::pair<const char*, int64_t> ints[] = {
        {"Cash", c->cash},
        {"HighScore", c->highScore},
        {"GoodieNr", c->goodieNr},
        {"GoodieDate", c->goodieDate},
        {"GoodieMonth", c->goodieMonth},
        {"ShopItem1Price", c->shopItems.at(0).price},
        {"ShopItem2Price", c->shopItems.at(1).price},
        {"ShopItem3Price", c->shopItems.at(2).price},
        {"ShopItem1count", c->shopItems.at(0).count},
        {"ShopItem2count", c->shopItems.at(1).count},
        {"ShopItem3count", c->shopItems.at(2).count},
        {"ShopItem4count", c->shopItems.at(3).count},
        {"Car1", c->cars.at(1).count},
        {"Car2", c->cars.at(2).count},
        {"Car3", c->cars.at(3).count},
        {"World1", c->worlds.at(1).count},
        {"World2", c->worlds.at(2).count},
        {"FreeCoin0", c->freeCoins.at(0).count},
        {"FreeCoin1", c->freeCoins.at(1).count},
        {"FreeCoin2", c->freeCoins.at(2).count},
        {"WorldIt", c->world},
        {"PlayerCar", c->playerCar},
        {"CarSet", c->carSet},
    };
    for (const auto& [key, value] : ints)
        ASSERT_EQ(integer(key), value) << "stored " << key << " differs from memory after " << m_lastAction << " in "
                                       << sceneKind();
    ASSERT_EQ(boolean("SoundEffects", true), c->effectsOn) << "after " << m_lastAction;
    ASSERT_EQ(boolean("SoundMusic", true), c->musicOn) << "after " << m_lastAction;
    // "Show Tutorial" clears the flag in memory only, to open the tutorial
    // once more; a watched tutorial stays stored.
    if (c->tutorialWatched) {
        ASSERT_TRUE(boolean("TutorialWatched", false)) << "after " << m_lastAction;
    }
    // Reaching the goal unlocks 12 in memory; the run's result stores it.
    std::set<uint32_t> stored;
    const std::string* achievements = value("Achievements", 3);
    std::istringstream text(achievements ? *achievements : "");
    for (std::string piece; std::getline(text, piece, ';');)
        stored.insert(static_cast<uint32_t>(std::strtoul(piece.c_str(), nullptr, 10)));
    for (uint32_t n : stored)
        ASSERT_TRUE(c->achieved.count(n)) << "achievement " << n << " stored but not in memory";
    for (uint32_t n : c->achieved)
        ASSERT_TRUE(stored.count(n) || n == 12) << "achievement " << n << " not stored";
}

// Counts stay within their rows' limits, nothing bought is lost, and the
// chosen car and world are owned.
void MonkeyTest::checkCatalog(const Wallet& before)
{
    Conf* c = Conf::getInstance();
    size_t i = 0;
    for (const auto* list : {&c->cars, &c->shopItems, &c->worlds, &c->freeCoins})
        for (const ShopItem& row : *list) {
            ASSERT_LE(row.count, row.maxCount) << row.name << " after " << m_lastAction;
            const bool used = list == &c->shopItems; // run upgrades and oil are spent
            if (!used) {
                ASSERT_GE(row.count, before.counts[i]) << row.name << " lost after " << m_lastAction;
            }
            ++i;
        }
    ASSERT_TRUE(c->checkPlayerCar(c->playerCar)) << "driving car " << c->playerCar << ", not owned";
    ASSERT_TRUE(c->checkWorld(c->world)) << "in world " << c->world << ", not owned";
}

void MonkeyTest::runMonkey(const MonkeyCase& c)
{
    m_rng.seed(c.seed);
    m_staysOnTheRoad = c.staysOnTheRoad;
    if (c.stored)
        c.stored(SettingsStore::getInstance());
    launchToMainScreen(c.width, c.height);
    ASSERT_NE(runningLayer<MainScreen>(), nullptr);
    m_size = Director::getInstance().getVisibleSize();
    if (c.open) {
        RefPtr<Scene> scene = c.open();
        ASSERT_NE(scene, nullptr);
        Director::getInstance().pushScene(scene);
        step(1);
    }

    Conf* conf = Conf::getInstance();
    for (int frame = 0; frame < c.frames; ++frame) {
        const Wallet before = Wallet::of(*conf);
        const RunView runBefore = RunView::of(runningRun());
        const uint32_t saleCoins = uint32_t(conf->pizzaCoins) + 10u * conf->shopItems.at(2).count;
        const size_t logLine = logLines().size();

        act();
        step(1);

        ASSERT_FALSE(Director::getInstance().isEndRequested()) << "the game asked to quit after " << m_lastAction;
        ASSERT_NE(runningScene(), nullptr);
        const size_t depth = Director::getInstance().getSceneCount();
        m_deepest = std::max(m_deepest, depth);
        ASSERT_LE(depth, kMaxSceneDepth) << "the scene stack grows, after " << m_lastAction;
        const std::string kind = sceneKind();
        m_framesIn[kind] += 1;

        const RunView runAfter = RunView::of(runningRun());
        if (runAfter.run) {
            ASSERT_NO_FATAL_FAILURE(checkRun(runBefore, runAfter, saleCoins, boxCoinsSince(logLine, conf->pizzaCoins)))
                << "frame " << frame;
        }
        const Wallet after = Wallet::of(*conf);
        ASSERT_NO_FATAL_FAILURE(checkCoins(before, after, runBefore, runAfter)) << "frame " << frame;
        count(before, after, runBefore, runAfter);
        ASSERT_NO_FATAL_FAILURE(checkStoreMatchesMemory()) << "frame " << frame;
        ASSERT_NO_FATAL_FAILURE(checkCatalog(before)) << "frame " << frame;
    }

    std::ostringstream visited;
    for (const auto& [kind, frames] : m_framesIn)
        visited << kind << "=" << frames << " ";
    visited << "deepest=" << m_deepest << " |";
    for (const auto& [event, n] : m_events)
        visited << " " << event << "=" << n;
    RecordProperty("visited", visited.str());
    std::printf("monkey %s, seed %u, %d frames: %s\n", c.name, c.seed, c.frames, visited.str().c_str());
    EXPECT_GT(m_framesIn[c.mustVisit], 0) << visited.str();
}

TEST_P(MonkeyTest, KeepsEveryRuleOnEveryFrame) { runMonkey(GetParam()); }

namespace {

void rich(SettingsStore& s)
{
    s.setIntegerForKey("Cash", 250000);
    s.setIntegerForKey("ShopItem4count", 40);
    s.setBoolForKey("TutorialWatched", true);
}

// Every life and a store of cans: runs end late, through revives.
void longRuns(SettingsStore& s)
{
    rich(s);
    s.setIntegerForKey("ShopItem1count", 7);
    s.setIntegerForKey("ShopItem4count", 999);
}

// The daily reward on the 14th of March (the fixture's date) with a streak
// from yesterday: the popup grants at once.
void streak(SettingsStore& s)
{
    s.setIntegerForKey("GoodieNr", 13);
    s.setIntegerForKey("GoodieDate", 13);
    s.setIntegerForKey("GoodieMonth", 3);
}

const MonkeyCase kCases[] = {
    {"FreshInstallFromTheMainScreen", 1, 30000, nullptr, nullptr, "MainScreen"},
    {"RichPlayerFromTheMainScreen", 2, 30000, rich, nullptr, "MainScreen"},
    {"InARun", 3, 30000, rich, [] { return GameScene::createScene(); }, "GameScene"},
    {"InTheTutorial", 4, 8000, nullptr, [] { return TutorialScene::createScene(); }, "TutorialScene"},
    {"InTheShop", 5, 15000, rich, [] { return ShopScene::createScene(0); }, "ShopScene"},
    {"InTheUpgradeShop", 6, 10000, rich, [] { return ShopScene::createScene(1); }, "ShopScene"},
    {"InTheCarSelector", 7, 6000, rich, [] { return ItemSelector::createScene(0); }, "ItemSelector"},
    {"InTheWorldSelector", 8, 6000, rich, [] { return ItemSelector::createScene(1); }, "ItemSelector"},
    {"OnTheDailyReward", 9, 6000,
     [](SettingsStore& s) {
         rich(s);
         streak(s);
     },
     [] { return DailyGoodieScene::createScene(); }, "DailyGoodieScene"},
    {"OnTheMoreGamesPage", 10, 3000, nullptr, [] { return MoreGames::createScene(0); }, "MoreGames"},
    {"LongRunsWithEveryLifeAndCan", 11, 30000, longRuns, [] { return GameScene::createScene(); }, "GameScene"},
    {"FarDownTheStreet", 14, 40000, longRuns, [] { return GameScene::createScene(); }, "GameScene", 1280, 720, true},
    {"SmallScreen", 12, 20000, rich, nullptr, "MainScreen", 800, 480},
    {"LargeScreen", 13, 10000, rich, nullptr, "MainScreen", 2048, 1536},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MonkeyCase>& info) { return info.param.name; });
