// The run scene: how it is made and set up, and the frame update.
#include "GameSceneTestFixture.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawNode.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "game/street/ParallaxNodeExtras.h"

using namespace engine;

using RunSceneTest = RunTest;

// The scene is made by hand rather than with startRun(), which clears the host calls and sound
// records after the push. The engine sound and the "GameScene" view checked at the end would be
// lost that way.
TEST_F(RunSceneTest, SceneMakerGivesATaggedPhysicsSceneWithTheCarDrivingIn)
{
    RefPtr<Scene> scene = GameScene::createScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getTag(), GameScene::kSceneTag);
    auto* world = dynamic_cast<PhysicsWorld*>(scene->getSystem());
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getGravity(), Vec2::ZERO);
    m_run = dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kLayerTag));
    ASSERT_NE(m_run, nullptr);
    director().pushScene(scene);

    const float w = car()->getContentSize().width;
    // The position is the car's centre, so at -w the whole car is off screen, with its front still
    // half a width from the left edge.
    EXPECT_EQ(car()->getPosition(), Vec2(-w, laneY(2)));
    EXPECT_EQ(car()->getLocalZOrder(), 3);
    EXPECT_EQ(car()->getTag(), 1);
    EXPECT_EQ(run()->getLane(), 2);
    ASSERT_NE(car()->getPhysicsBody(), nullptr);
    EXPECT_EQ(car()->getPhysicsBody()->getTag(), 1);
    EXPECT_EQ(car()->getPhysicsBody()->getContactTestBitmask(), 0xFFFFFFFFu);
    ASSERT_NE(run()->getRearWheel(), nullptr);
    EXPECT_EQ(run()->getRearWheel()->getParent(), car());

    // Drive-in: 0.1 s to half off screen, 1.1 s to the resting place.
    step(6);
    // At 60 frames a second, 6 frames are 0.1 s and the 66 that follow are 1.1 s. The drive-in
    // thus takes 72 frames, and startDriving() waits 80 to be past it.
    EXPECT_NEAR(car()->getPositionX(), -w / 2, 0.01);
    step(66);
    EXPECT_NEAR(car()->getPositionX(), w, 0.01);
    EXPECT_FLOAT_EQ(car()->getPositionY(), laneY(2));

    EXPECT_EQ(hud()->getMeterLabel()->getString(), "0km/25km");
    EXPECT_EQ(hud()->getMoneyLabel()->getString(), "$0");
    EXPECT_EQ(hud()->getIntelLabel()->getString(), "GO");
    EXPECT_EQ(countEffects("audio/carengine.mp3"), 1);
    bool viewSent = false;
    // The name is tested first, so the string argument is read only from "sendView" calls; other
    // calls may carry no argument or one of another type, on which at() or get would throw.
    for (const RecordingHost::Call& c : m_host->calls())
        viewSent |= c.name == "sendView" && std::get<std::string>(c.args.at(0)) == "GameScene";
    EXPECT_TRUE(viewSent);
    EXPECT_TRUE(logged("GS: schedule done "));
}

TEST_F(RunSceneTest, OverlaysAreMadeHiddenAtTheirPlaces)
{
    ASSERT_TRUE(startRun());
    const float hudSize = static_cast<float>(conf().hud);
    const std::vector<Node*> overlays{run()->getDimmer(),    run()->getCrashFlash(),    run()->getResumeLabel(),
                                      run()->getExitLabel(), run()->getEffectsOn(),     run()->getEffectsOff(),
                                      run()->getMusicOn(),   run()->getMusicOff(),      run()->getYes(),
                                      run()->getNo(),        run()->getReviveLabel(),   run()->getReviveInfo(),
                                      run()->getShopMenu(),  run()->getHighscoreLabel()};
    for (Node* n : overlays) {
        // The fatal check comes first because a missing node would otherwise be dereferenced on
        // the next line.
        ASSERT_NE(n, nullptr);
        EXPECT_FALSE(n->isVisible());
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(run()->getShopIcon(i), nullptr);
        EXPECT_FALSE(run()->getShopIcon(i)->isVisible());
        EXPECT_EQ(run()->getShopIcon(i)->getPosition(), run()->getShopIconOff(i)->getPosition());
    }
    // The order matters for the overlays: the dimmer lies one step below the HUD, so it darkens
    // the street but not the HUD's layer, and the pause menu lies one step above the HUD.
    EXPECT_EQ(run()->getDimmer()->getLocalZOrder(), conf().zOrder - 1);
    EXPECT_EQ(run()->getCrashFlash()->getLocalZOrder(), 3);
    EXPECT_EQ(run()->getHud()->getLocalZOrder(), conf().zOrder);

    // The pause button in the top right corner, over everything.
    MenuItemSprite* pause = run()->getPauseItem();
    ASSERT_NE(pause, nullptr);
    const Size ps = pause->getContentSize();
    // The position is the button's centre, so half its size is taken off each edge to make it sit
    // flush in the corner.
    EXPECT_EQ(pause->getPosition(), Vec2(W - ps.width / 2, H - ps.height / 2));
    EXPECT_EQ(run()->getPauseMenu()->getLocalZOrder(), conf().zOrder + 1);
    EXPECT_TRUE(run()->getPauseMenu()->isVisible());

    // "Exit" at the left of the bottom strip, "Resume" at the right.
    Label* exit = run()->getExitLabel();
    // The labels are placed by their lower left corner. "Exit" starts at 0.05 * 1280 = 64, and
    // "Resume" must end at 0.95 * 1280 = 1216 whatever its width. Half the strip less half the
    // text height centres the text vertically.
    EXPECT_FLOAT_EQ(exit->getPositionX(), 0.05f * W);
    EXPECT_FLOAT_EQ(exit->getPositionY(), hudSize / 2 - exit->getContentSize().height / 2);
    Label* resume = run()->getResumeLabel();
    EXPECT_FLOAT_EQ(resume->getPositionX() + resume->getContentSize().width, 0.95f * W);

    // Yes right of the middle, no left of it, on a third of the height.
    Sprite* yes = run()->getYes();
    // Each picture's centre is its own full width plus the HUD size away from the middle, so the
    // two cannot overlap however wide they are.
    EXPECT_EQ(yes->getPosition(), Vec2(W / 2 + yes->getContentSize().width + hudSize, H / 3));
    Sprite* no = run()->getNo();
    EXPECT_EQ(no->getPosition(), Vec2(W / 2 - no->getContentSize().width - hudSize, H / 3));
}

TEST_F(RunSceneTest, MissingCarPictureGivesNoSceneAndTheGameGoesOn)
{
    // The sheets are shared by all tests of the process. Marking them as damaged before anything
    // is removed makes the next SetUp() load them again, even if an assertion ends this test
    // early.
    takePicturesAway();
    SpriteFrameCache::getInstance().removeSpriteFrameByName(conf().playerPicture);
    EXPECT_EQ(GameScene::createScene(), nullptr);
    EXPECT_TRUE(logged("GS: Error!!"));
    // A failed scene maker must leave the scene stack alone: only the fixture's base scene is on
    // it.
    EXPECT_EQ(director().getSceneCount(), 1u);
    GameScene::showStartFailure();
    EXPECT_TRUE(loggedPrefix("MessageBox: Dravello: The game's pictures are missing or damaged"));

    // Another car still starts a run: nothing else was lost on the way.
    conf().playerCar = 1;
    // The picture name follows the chosen car only after setPlayer(); without it the run would
    // look for the removed picture again.
    conf().setPlayer();
    EXPECT_TRUE(startRun());
}

TEST_F(RunSceneTest, EveryOtherPictureMissingStillGivesAPlayableRun)
{
    // Nothing in the sheets but the car itself.
    takePicturesAway();
    // The reference keeps the frame alive while the cache is emptied, so it can be put back under
    // the same name.
    RefPtr<SpriteFrame> carFrame = SpriteFrameCache::getInstance().getSpriteFrameByName(conf().playerPicture);
    ASSERT_NE(carFrame, nullptr);
    SpriteFrameCache::getInstance().removeAllSpriteFrames();
    SpriteFrameCache::getInstance().addSpriteFrame(carFrame.get(), conf().playerPicture);

    ASSERT_TRUE(startRun());
    // Nodes that need a picture may be null and the run has to cope with that. Labels do not come
    // from the sheets, so "Resume" and "Exit" can still be tapped below, while the pause has to be
    // opened with the key.
    EXPECT_EQ(run()->getRearWheel(), nullptr);
    EXPECT_EQ(run()->getPauseItem(), nullptr);
    EXPECT_EQ(run()->getYes(), nullptr);
    step(1200);
    // One unit of distance a frame: 1200 frames without a break give 1200.
    EXPECT_EQ(run()->getDistance(), 1200u);
    steerFarther();
    key();
    EXPECT_TRUE(run()->isPaused());
    tapNode(run()->getResumeLabel());
    EXPECT_FALSE(run()->isPaused());
    // The box and the end of the run are called directly here instead of being brought about by
    // contacts on the street.
    run()->receivedBox();
    run()->GameOver();
    EXPECT_TRUE(run()->isResultShown());
    tapNode(run()->getExitLabel());
    EXPECT_EQ(director().getSceneCount(), 1u);
    step(2);
}

TEST_F(RunSceneTest, FirstTrafficGapOnFrame150AndFirstCarOnFrame290)
{
    ASSERT_TRUE(startRun());
    // Frames are counted from the push, so startDriving() with its 80 extra steps would shift
    // every number here. 148 frames and one more reach 149, the last frame before the interval of
    // 150 is full.
    step(148);
    const float before = run()->getParallax()->getPositionX();
    step(1);
    EXPECT_FALSE(loggedPrefix("GS: m_nNewCarbreakIt"));
    const float at149 = run()->getParallax()->getPositionX();
    EXPECT_LT(at149, before);

    // Frame 150 reaches the interval, but the gap counter starts at 0: a gap
    // begins and nothing else happens on that frame, not even the scrolling.
    step(1);
    EXPECT_TRUE(loggedPrefix("GS: m_nNewCarbreakIt"));
    EXPECT_EQ(run()->getDistance(), 150u);
    // The tag changes only when a car is made, so the first value, 430, shows that the street is
    // still empty.
    EXPECT_EQ(run()->getTrafficTag(), 430u);
    EXPECT_EQ(run()->getParallax()->getPositionX(), at149);
    EXPECT_GE(run()->getNewCarbreakIt(), 7);
    EXPECT_LE(run()->getNewCarbreakIt(), 17);

    int firstCar = 0;
    // The loop ends at the first change of the tag. If none comes by frame 400, firstCar stays 0
    // and fails the lower bound below.
    for (int frame = 151; frame <= 400 && !firstCar; ++frame) {
        step(1);
        if (run()->getTrafficTag() != 430u)
            firstCar = frame;
    }
    EXPECT_GE(firstCar, 290);
    EXPECT_LE(firstCar, 300);
    // The generators start from fixed states, so every first run of a process
    // sees its first car on the same frame.
    EXPECT_EQ(firstCar, 290);
}

TEST_F(RunSceneTest, TwoHeadStartsBeginAtFourKilometresAndTheFirstFrameEndsTheWarmUp)
{
    conf().shopItems.at(1).count = 2;
    RefPtr<Scene> scene = GameScene::createScene();
    ASSERT_NE(scene, nullptr);
    m_run = dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kLayerTag));
    // Each head start is worth 2000, so two begin the run at 4000.
    EXPECT_EQ(run()->getDistance(), 4000u);
    // The division is in whole numbers: 6 * 4000 / 2500 is 9.6, cut to 9, and 150 - 9 = 141. The
    // speed below gains 7 * 4000 / 2000 = 14 and becomes 270.
    EXPECT_EQ(run()->getInterval(), 141u); // 150 - 6 * 4000 / 2500
    EXPECT_EQ(hud()->getMeterLabel()->getString(), "4km/25km");
    EXPECT_EQ(run()->getBackgroundSpeed(), 256u + 7u * 4000u / 2000u);
    director().pushScene(scene);

    step(1);
    EXPECT_FALSE(run()->isWarmUp());
    // The warm-up ends once the distance is past 1000, which is true on the very first frame here.
    // The base interval drops from 150 to 65, and 65 - 9 = 56. The base speed rises from 256 to
    // 288, giving 288 + 14 = 302, and the factory is given the same speed.
    EXPECT_EQ(run()->getInterval(), 56u); // 65 - 6 * 4001 / 2500
    EXPECT_EQ(conf().bgspeed, 288u);      // 1280 * 9 / 40
    EXPECT_EQ(run()->getBackgroundSpeed(), 288u + 7u * 4001u / 2000u);
    EXPECT_EQ(factory()->getSpeed(), run()->getBackgroundSpeed());
}

TEST_F(RunSceneTest, TheFirstKilometreSpeedsUpThenTheWarmUpEndReplacesIt)
{
    // So many revives keep crashes from ending the run before the distances tested are reached;
    // driveUntil() answers each question with yes.
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 999; }, 2000));
    EXPECT_EQ(run()->getBackgroundSpeed(), 256u);
    step(1);
    // The first kilometre adds a flat 7 to 256. The formula used after the warm-up would add only
    // 7 * 1000 / 2000 = 3.
    EXPECT_EQ(run()->getBackgroundSpeed(), 263u);
    EXPECT_TRUE(logged("GS m_nBackgroundSpeed 263"));
    EXPECT_EQ(hud()->getIntelLabel()->getString(), "1km");
    EXPECT_EQ(hud()->getMeterLabel()->getString(), "1km/25km");
    EXPECT_EQ(factory()->getSpeed(), 256u); // the factory keeps the set-up's speed
    EXPECT_TRUE(run()->isWarmUp());

    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == 1001; }, 100));
    EXPECT_FALSE(run()->isWarmUp());
    // The kilometre's gain of 7 is not carried over: the speed is worked out afresh as 288 + 3 =
    // 291, and the interval as 65 - 2 = 63.
    EXPECT_EQ(run()->getBackgroundSpeed(), 288u + 7u * 1001u / 2000u);
    EXPECT_EQ(run()->getInterval(), 63u); // 65 - 6 * 1001 / 2500
    EXPECT_EQ(factory()->getSpeed(), run()->getBackgroundSpeed());
}

TEST_F(RunSceneTest, TrafficTagsRunFrom430To469AndStartAgain)
{
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    std::vector<uint32_t> seen{run()->getTrafficTag()};
    bool tag469OnACar = false;
    // A last tag of 431 to 439 also occurs in the first round, so the loop below asks for 469
    // among the seen tags as well before it takes this for a restart.
    auto wrapped = [&] { return seen.size() > 2 && seen.back() > 430u && seen.back() < 440u; };
    ASSERT_TRUE(driveUntil(
        [&] {
            if (run()->getTrafficTag() != seen.back()) {
                seen.push_back(run()->getTrafficTag());
                // The counter holds the tag for the next car. When it is back at 430, the car just
                // made should carry 469, and it has to be looked up now, before it leaves the
                // street.
                if (seen.back() == 430u)
                    tag469OnACar = run()->getChildByTag(469) != nullptr;
            }
            return wrapped() && std::find(seen.begin(), seen.end(), 469u) != seen.end();
        },
        20000));
    for (size_t i = 1; i < seen.size(); ++i) {
        ASSERT_GE(seen[i], 430u);
        ASSERT_LE(seen[i], 469u);
        // One car, or two on a frame with an extra car.
        const uint32_t advance = (seen[i] + 40u - seen[i - 1]) % 40u;
        EXPECT_TRUE(advance == 1u || advance == 2u) << seen[i - 1] << " -> " << seen[i];
    }
    EXPECT_TRUE(tag469OnACar);
}

TEST_F(RunSceneTest, HighscoreMarkerEntersOnceNearTheBestDistance)
{
    conf().highScore = 600;
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    Label* marker = run()->getHighscoreLabel();
    // x is how far ahead of the best distance the marker appears. The distance is a whole number,
    // so rounding 600 - x up gives the first frame on which it can show.
    const float x = (W / static_cast<float>(conf().hud)) * 256.f * 0.05f - marker->getContentSize().width / 2;
    const uint32_t shownAt = static_cast<uint32_t>(std::ceil(600.f - x));
    ASSERT_TRUE(driveUntil([&] { return run()->getDistance() == shownAt - 1; }, 2000));
    EXPECT_FALSE(marker->isVisible());
    step(1);
    EXPECT_TRUE(marker->isVisible());
    // The marker starts at W + 1 = 1281, just off the right edge, and already moves on the frame
    // that shows it: 256 / 60 is about 4.27, which leaves 1276.73. After 30 more frames it has
    // made 31 such moves.
    EXPECT_FLOAT_EQ(marker->getPositionX(), W + 1 - 256.f / 60);
    step(30);
    EXPECT_NEAR(marker->getPositionX(), W + 1 - 31 * 256.f / 60, 0.05);
    ASSERT_TRUE(driveUntil([&] { return !marker->isVisible(); }, 2000));
    EXPECT_GE(static_cast<float>(run()->getDistance()), 600.f + 4 * x - 1);
    step(200);
    // Once gone it must stay hidden, although the distance is still past the point that first
    // showed it.
    EXPECT_FALSE(marker->isVisible());
}

TEST_F(RunSceneTest, WithoutAHighscoreTheMarkerNeverShows)
{
    conf().shopItems.at(3).count = 999;
    ASSERT_TRUE(startRun());
    // driveUntil() returns false only after all 1500 frames have passed without the marker, so
    // this covers every one of them.
    ASSERT_FALSE(driveUntil([&] { return run()->getHighscoreLabel()->isVisible(); }, 1500));
}

TEST_F(RunSceneTest, GoingToTheBackgroundOpensThePauseOverlayOnlyWhileDriving)
{
    ASSERT_TRUE(startRun());
    step(10);
    run()->goingToBackground();
    EXPECT_TRUE(run()->isPaused());
    run()->goingToBackground(); // already open: stays open
    EXPECT_TRUE(run()->isPaused());
    // Coming back does not resume by itself; the overlay waits for the player.
    run()->comingToForeground();
    EXPECT_TRUE(run()->isPaused());
}

TEST_F(RunSceneTest, TheSameInputGivesTheSameRun)
{
    // Each play puts Conf back to its defaults first, so the second run does not begin with the
    // coins or used revives of the first.
    auto play = [&]() -> std::string {
        conf().reset();
        conf().InitHD();
        conf().getDefaults();
        conf().shopItems.at(3).count = 999;
        // A fatal assertion cannot be used here, because it returns without a value and this
        // lambda returns a string.
        EXPECT_TRUE(startRun());
        for (int frame = 0; frame < 4000; ++frame) {
            // A steering tap comes every 97 frames in a fixed pattern of one nearer and two
            // farther: nearer at 0 and 291, farther at 97 and 194.
            if (frame % 97 == 0)
                (frame / 97) % 3 == 0 ? steerNearer() : steerFarther();
            if (run()->isReviveScreenShown())
                tapNode(run()->getYes());
            step(1);
        }
        char digest[256];
        // The digest is written while the run still exists. It mixes counters with positions to
        // three decimals, so a small drift in movement shows even when the score agrees.
        std::snprintf(digest, sizeof digest, "d%u c%u l%u p%u s%u t%u lane%d car(%.3f,%.3f) bg%.3f oil%u",
                      run()->getDistance(), run()->getCoins(), run()->getLives(), run()->getPizzas(),
                      run()->getBestStreak(), run()->getTrafficTag(), run()->getLane(), car()->getPositionX(),
                      car()->getPositionY(), run()->getParallax()->getPositionX(), conf().shopItems.at(3).count);
        director().popScene();
        // m_run does not own the layer, so it is cleared with the pop rather than left pointing at
        // a run that may be gone.
        m_run = nullptr;
        step(1);
        return digest;
    };
    const std::string first = play();
    EXPECT_EQ(play(), first);
    // The run really went somewhere: traffic, crashes, revives.
    EXPECT_EQ(first.rfind("d3", 0), 0u) << first; // past 3 km, less the frames of the revive questions
    EXPECT_EQ(first.find("oil999"), std::string::npos) << first;
}

namespace {
// Mean brightness 0..255 of the last drawn frame.
double meanBrightness(const HeadlessBackend& backend)
{
    double sum = 0;
    int n = 0;
    // Every eighth pixel both ways is enough for a mean: 160 * 90 = 14400 samples.
    for (int y = 0; y < 720; y += 8)
        for (int x = 0; x < 1280; x += 8) {
            const Color4B c = backend.readPixel(x, y);
            sum += (c.r + c.g + c.b) / 3.0;
            ++n;
        }
    return sum / n;
}
} // namespace

// Every frame of driving drawn, with sales, crashes (the flash, smoke and
// crash clouds), new HUD texts and messages and a street full of traffic:
// each takes at most 8 draw calls with either renderer.
TEST_F(RunSceneTest, EveryDrivingFrameTakesAtMostEightDrawCalls)
{
    conf().shopItems.at(3).count = 99; // a revive for every crash the street brings
    startDriving();
    int most = 0;
    auto drawn = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            if (run()->isReviveScreenShown())
                tapNode(run()->getYes());
            step(1);
            m_backend.drawFrame();
            // The highest count is kept rather than a mean, since the limit holds for each single
            // frame. Every step is followed by a draw, so short effects such as the flash are not
            // missed.
            most = std::max(most, m_backend.getRenderer()->getLastFrameStats().drawCalls);
        }
    };
    drawn(30);
    customerOnCar(); // coins change, a message flashes
    drawn(30);
    trafficOnCar(); // the flash over the traffic, then smoke
    drawn(40);
    hud()->setMeter("12km/25km");
    hud()->updateIntel("12km");
    drawn(20);
    // These frames only fill the street and are not measured; the crowded picture is measured by
    // the next call.
    drive(1500); // traffic fills the street
    drawn(60);
    trafficOnCar();
    customerOnCar();
    drawn(40);
    ASSERT_FALSE(run()->isResultShown());
    EXPECT_LE(most, 8);
    // The lower bound keeps the test from passing on an almost empty picture, which would also
    // need few draw calls.
    EXPECT_GE(most, 6) << "the sky, the street, its traffic and the HUD were drawn";
}

TEST_F(RunSceneTest, DrawnRunDimsUnderItsOverlays)
{
    // With no revives, three crashes lead straight to the result panel without a question in
    // between.
    conf().shopItems.at(3).count = 0;
    startDriving();
    const std::filesystem::path shots = std::filesystem::path(DRAVELLO_RUN_TEST_SHOTS);
    std::filesystem::create_directories(shots);
    auto shoot = [&](const char* name) {
        m_backend.drawFrame();
        m_backend.saveScreenshot((shots / name).string());
        return meanBrightness(m_backend);
    };
    customerOnCar();
    step(2);
    const double driving = shoot("run-driving.png");
    // The later checks compare against half of this value, so the street must first be bright
    // enough for the comparison to mean something.
    EXPECT_GT(driving, 20.0);
    key();
    const double paused = shoot("run-paused.png");
    EXPECT_LT(paused, driving * 0.5);
    tapNode(run()->getResumeLabel());
    for (int i = 0; i < 3; ++i)
        crashAndRecover();
    ASSERT_TRUE(run()->isResultShown());
    step(30);
    const double panel = shoot("run-result-panel.png");
    EXPECT_LT(panel, driving * 0.5);
}
