/*
 * Checks the page that advertises other games: swipes lead back to a main screen, a tap asks the
 * host for a store page, and the arrow and Enter keys do the same. The fixture opens a page by
 * number on top of the main screen and feeds raw touches to the backend. Results are read from the
 * running layer, the log and the analytics. Tests that loop over several cases tear the game down
 * and set it up again after each pass.
 */
#include "tests/support/GameFixture.h"

#include "engine/render/Sprite.h"
#include "game/menus/MainScreen.h"
#include "game/menus/MoreGames.h"

using namespace engine;

class MoreGamesTest : public GameFixture {
protected:
    // The single step makes the pushed scene the running one; without it the main screen could
    // still be found. The result is null if no MoreGames layer runs.
    MoreGames* openPage(int page)
    {
        launchToMainScreen();
        Director::getInstance().pushScene(MoreGames::createScene(page));
        step(1);
        return runningLayer<MoreGames>();
    }
    // The finger is never lifted, so a swipe has to be recognised while it moves. A negative dx is
    // a swipe to the left.
    void drag(float dx)
    {
        backend().touchDown({600, 300});
        backend().touchMove({600 + dx, 300});
        step(1);
    }
};

// Pins the limit as exclusive: 5 percent of 1280 is 64, so moves from 600 to 536 and to 664 must
// do nothing, while the 70 used in other tests is a swipe.
TEST_F(MoreGamesTest, DragOfExactlyFivePercentIsNoSwipe)
{
    ASSERT_NE(openPage(0), nullptr);
    drag(-0.05f * 1280);
    drag(0.05f * 1280);
    EXPECT_NE(runningLayer<MoreGames>(), nullptr);
    EXPECT_FALSE(logged("MS: swipe left"));
    EXPECT_FALSE(logged("MS: swipe right"));
}

TEST_F(MoreGamesTest, SwipesEitherWayLeadBackToAMainScreen)
{
    for (float dx : {-70.f, 70.f}) {
        ASSERT_NE(openPage(1), nullptr);
        drag(dx);
        settle();
        EXPECT_NE(runningLayer<MainScreen>(), nullptr);
        // Each direction needs a fresh game, since the swipe has left the page. Ending on SetUp
        // leaves a live fixture for the TearDown that GoogleTest runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(MoreGamesTest, SwipeLabelsDiffer)
{
    ASSERT_NE(openPage(0), nullptr);
    drag(-70);
    EXPECT_TRUE(logged("MS: swipe left"));
    EXPECT_EQ(countAnalytics("\"swipe_left\""), 1);
    EXPECT_EQ(countAnalytics("\"swipe_right\""), 0);
}

TEST_F(MoreGamesTest, ATapOpensTheGamesStorePage)
{
    ASSERT_NE(openPage(1), nullptr);
    tap(600, 300);
    bool asked = false;
    // All three parts must be in the same line; rfind with position 0 tests for a prefix.
    for (const auto& line : logLines())
        asked = asked || (line.rfind("Host: would open ", 0) == 0 &&
                          line.find("id=de.Quorvik.Pebblewhirr") != std::string::npos &&
                          line.find("swipe_link") != std::string::npos);
    EXPECT_TRUE(asked);
}

TEST_F(MoreGamesTest, PictureFitsAndSitsInTheLowerLeftCorner)
{
    // One landscape and one portrait window, so fitting by width and fitting by height can both be
    // needed.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{480, 800}}) {
        MoreGames* page = nullptr;
        launch(w, h);
        step(180);
        settle();
        Director::getInstance().pushScene(MoreGames::createScene(0));
        step(1);
        page = runningLayer<MoreGames>();
        ASSERT_NE(page, nullptr);
        Sprite* header = nullptr;
        // Takes the last Sprite among the direct children, so another sprite added after the
        // picture would be measured in its place.
        for (Node* child : page->getChildren())
            if (auto* s = dynamic_cast<Sprite*>(child))
                header = s;
        ASSERT_NE(header, nullptr);
        Rect box = header->getBoundingBox();
        EXPECT_NEAR(box.getMinX(), 0, 0.5);
        EXPECT_NEAR(box.getMinY(), 0, 0.5);
        // The whole picture fits, touching two opposite edges.
        EXPECT_LE(box.getMaxX(), w + 0.5);
        EXPECT_LE(box.getMaxY(), h + 0.5);
        // With the lower left corner at 0, reaching the right or the top edge means the picture is
        // as large as it can be without being cut.
        EXPECT_TRUE(std::abs(box.getMaxX() - w) < 0.5 || std::abs(box.getMaxY() - h) < 0.5);
        TearDown();
        SetUp();
    }
}

TEST_F(MoreGamesTest, BackKeyStays)
{
    MoreGames* page = openPage(0);
    key(kKeyBack);
    step(2);
    EXPECT_EQ(runningLayer<MoreGames>(), page);
}

// An unknown number still gives a running layer; the missing picture and the missing store page
// are just logged.
TEST_F(MoreGamesTest, AnUnknownPageShowsNothingAndOpensNothing)
{
    MoreGames* page = openPage(7);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(logged("MG: no header picture for page 7"));
    tap(600, 300);
    EXPECT_TRUE(logged("MG: no store page for page 7"));
}

// Keys do what the touches do: Enter the tap, Left and Right the swipes.
TEST_F(MoreGamesTest, EnterOpensTheStorePageAndLeftOrRightSwipes)
{
    struct Case {
        KeyCode key;
        const char* swipe;
    };
    for (const Case& c : {Case{kKeyLeft, "swipe_left"}, Case{kKeyRight, "swipe_right"}}) {
        ASSERT_NE(openPage(1), nullptr);
        // The log keeps growing, so the search starts at the lines that Enter adds.
        const size_t before = logLines().size();
        key(kKeyEnter);
        int opened = 0;
        for (size_t i = before; i < logLines().size(); ++i)
            opened += logLines()[i].rfind("Host: would open ", 0) == 0 &&
                      logLines()[i].find("id=de.Quorvik.Pebblewhirr") != std::string::npos;
        EXPECT_EQ(opened, 1);
        // Enter must leave the page open, as the arrow key below is pressed on the same page.
        EXPECT_NE(runningLayer<MoreGames>(), nullptr);
        key(c.key);
        settle();
        EXPECT_NE(runningLayer<MainScreen>(), nullptr) << c.swipe;
        EXPECT_GE(countAnalytics(std::string("\"") + c.swipe + "\""), 1);
        TearDown();
        SetUp();
    }
}
