#include "Autopilot.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/MenuItem.h"
#include "game/app/BootScreen.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"
#include "game/street/ObjectCreator.h"
#include "game/street/StreetNumbers.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace autopilot {

namespace {

// What the bot can be looking at besides a run, whose screens are its
// phases; a change restarts its patience.
enum Screen {
    kBoot = 100,
    kMain,
    kMainSettings,
    kTutorial,
    kOther,
};

// Pool slots of the sightings.
constexpr size_t kCarSlots = 36, kPeopleSlots = 8;
constexpr size_t kFirstPerson = kCarSlots, kBoxSlot = kCarSlots + kPeopleSlots;

using street::kFrameRate;

// Immunity after a crash or a revive, frames, less a little for safety.
constexpr uint64_t kHitFrames = static_cast<uint64_t>(street::kImmunitySeconds * kFrameRate + 0.5f) - 3;

// Frames one lane change takes at the run's speed.
float changeFrames(uint32_t speed) { return street::laneChangeSeconds(speed) * kFrameRate; }

bool moving(const Node* node)
{
    if (!node || !node->isVisible())
        return false;
    const auto* body = node->getPhysicsBody<PhysicsBody>();
    return body && body->isEnabled();
}

} // namespace

Autopilot::Autopilot(const AutopilotOptions& options) : m_options(options), m_planner(options.tuning) {}

bool Autopilot::waited(uint64_t frame, int frames)
{
    if (frame < m_screenSince + static_cast<uint64_t>(std::max(frames, 0)))
        return false;
    // A tap that did not take is tried again after the same patience.
    m_screenSince = frame;
    return true;
}

void Autopilot::tap(Vec2 designPoint) { Director::getInstance().getEventDispatcher().injectTap(designPoint); }

void Autopilot::tapNode(const Node* node)
{
    if (!node || !node->getParent())
        return;
    const Rect box = node->getBoundingBox();
    tap(node->getParent()->convertToWorldSpace({box.getMidX(), box.getMidY()}));
}

void Autopilot::onFrame(uint64_t frame)
{
    Director& d = Director::getInstance();
    // Transitions take no input.
    if (d.isInTransition())
        return;
    Scene* scene = d.getRunningScene();
    if (!scene)
        return;

    auto look = [&](const void* id, int state) {
        if (id != m_screen || state != m_screenState) {
            m_screen = id;
            m_screenState = state;
            m_screenSince = frame;
        }
    };

    if (auto* run = dynamic_cast<GameScene*>(scene->getChildByTag(GameScene::kLayerTag))) {
        look(run, static_cast<int>(run->phase()));
        onRunFrame(*run, frame);
        return;
    }
    if (m_run && !m_resultTaken)
        log("AP: run %d left before its result panel", m_runsStarted);
    m_run = nullptr;

    for (Node* child : scene->getChildren()) {
        if (auto* main = dynamic_cast<MainScreen*>(child)) {
            const bool settings = main->isSettingsOpen();
            look(main, settings ? kMainSettings : kMain);
            if (waited(frame, m_options.menuFrames))
                tapNode(settings ? main->settingsExit() : main->playButton());
            return;
        }
        if (dynamic_cast<TutorialScene*>(child) || dynamic_cast<BootScreen*>(child)) {
            // Both go on at the first touch.
            look(child, dynamic_cast<BootScreen*>(child) ? kBoot : kTutorial);
            if (waited(frame, m_options.menuFrames)) {
                const Size size = d.getVisibleSize();
                tap({size.width / 2, size.height / 2});
            }
            return;
        }
    }
    look(scene, kOther);
    if (!m_warnedUnknown) {
        log("AP: waiting on a screen it does not drive");
        m_warnedUnknown = true;
    }
}

void Autopilot::onRunFrame(GameScene& run, uint64_t frame)
{
    if (&run != m_run)
        beginRun(run, frame);

    using Phase = GameScene::Phase;
    switch (run.phase()) {
    case Phase::Paused:
        if (!waited(frame, m_options.menuFrames))
            return;
        if (m_leaving) {
            if (!m_resultTaken)
                finishRun(run, frame, true);
            tapNode(run.getExitLabel());
        } else {
            tapNode(run.getResumeLabel());
        }
        return;
    case Phase::ResultPanel:
        if (!m_resultTaken)
            finishRun(run, frame, false);
        if (waited(frame, m_options.panelFrames) && run.getExitLabel() && run.getExitLabel()->isVisible())
            tapNode(run.getExitLabel());
        return;
    case Phase::ReviveQuestion:
        m_reviving = true;
        if (waited(frame, m_options.menuFrames)) {
            const bool oil = Conf::getInstance()->shopItems.at(3).count > 0;
            tapNode(oil ? run.getYes() : run.getNo());
        }
        return;
    case Phase::Ending:
    case Phase::Won: return;
    case Phase::Driving: break;
    }

    if (m_reviving) {
        // Back on the street: the revive put the car at rest on its lane.
        m_reviving = false;
        ++m_revives;
        m_moves.clear();
        m_restKnown = false;
    }
    if (m_options.leaveAfterMetres > 0 && run.getDistance() >= m_options.leaveAfterMetres && !m_leaving) {
        // Any key opens the pause overlay; its "Exit" then leaves the run.
        m_leaving = true;
        Director::getInstance().getEventDispatcher().injectKey(kKeyBack);
        return;
    }
    if (m_options.steering)
        steer(run, frame);
}

void Autopilot::beginRun(GameScene& run, uint64_t frame)
{
    m_run = &run;
    m_runStart = frame;
    ++m_runsStarted;
    m_resultTaken = false;
    m_revives = 0;
    m_reviving = false;
    m_leaving = false;
    m_restKnown = false;
    m_moves.clear();
    m_wasAttack = m_wasHit = false;
    m_attackUntil = m_hitUntil = 0;
    m_sightings.fill({});
    log("AP: run %d", m_runsStarted);
}

void Autopilot::finishRun(GameScene& run, uint64_t frame, bool left)
{
    m_resultTaken = true;
    RunResult r;
    r.distance = run.getDistance();
    r.coins = run.getCoins();
    r.pizzas = run.getPizzas();
    r.lives = run.getLives();
    r.won = run.isWon();
    r.left = left;
    r.revives = m_revives;
    r.frames = frame - m_runStart;
    m_results.push_back(r);
    log("AP: run %d %s at %u m, %u coins, %d revive(s)", m_runsStarted,
        left    ? "left"
        : r.won ? "won"
                : "lost",
        r.distance, r.coins, r.revives);
    if (onRunEnded)
        onRunEnded(r);
    // A result panel has paid the coins out by now, so nothing is lost.
    if (m_options.stopAfterRuns > 0 && m_results.size() >= static_cast<size_t>(m_options.stopAfterRuns))
        Director::getInstance().end();
}

void Autopilot::steer(GameScene& run, uint64_t frame)
{
    Sprite* car = run.getPlayer();
    if (!car)
        return;
    // Hands off while the car drives in to its resting place.
    const Size carSize = car->getContentSize();
    const Rect carBox = car->getBoundingBox();
    if (std::fabs(carBox.getMidX() - carSize.width) > 1)
        return;

    const Conf* conf = Conf::getInstance();
    const float lane = static_cast<float>(conf->lane);
    const int k = run.getLane();
    const float y = carBox.getMidY();
    const float change = changeFrames(run.getBackgroundSpeed());

    // Where the car rests: lanes lie one lane apart from a base that only a
    // revive shifts.
    if (!m_restKnown && m_moves.empty()) {
        m_restBase = y - static_cast<float>(k) * lane;
        m_restKnown = true;
    }
    std::erase_if(m_moves, [&](const Move& m) { return static_cast<float>(frame - m.start) >= m.frames; });
    float tracked = 0;
    for (const Move& m : m_moves)
        tracked += m.dy * (1 - static_cast<float>(frame - m.start) / m.frames);
    float remaining = m_restBase + static_cast<float>(k) * lane - y;
    if (std::fabs(remaining - tracked) > 0.75f) {
        // The moves were stopped or held up (a pause, a crash on the last
        // life), or someone else steered: trust the lane and the car's place.
        if (std::fabs(remaining) > 4.5f * lane) {
            m_restBase = y - static_cast<float>(k) * lane;
            remaining = 0;
        }
        m_moves.clear();
        if (std::fabs(remaining) > 0.01f)
            m_moves.push_back({frame, change, remaining});
    }

    Street& s = m_street;
    s.carX = carBox.getMidX();
    s.carY = y - street::kPlayerBodyBelow * lane;
    s.carHalfW = (carSize.width - street::kPlayerBodyInset * lane) / 2;
    s.carHalfH = street::kPlayerBodyHeight * lane / 2;
    s.laneStep = lane;
    s.lane = k;
    s.changeFrames = change;
    s.slides.clear();
    for (const Move& m : m_moves) {
        const float done = static_cast<float>(frame - m.start);
        s.slides.push_back({m.dy * (1 - done / m.frames), m.frames - done});
    }
    readStreet(run, frame, s);

    const Decision decision = m_planner.decide(s);
    m_decision = decision;
    ++m_plannedFrames;
    if (decision.taps == 0)
        return;
    const Size size = Director::getInstance().getVisibleSize();
    const Vec2 point{decision.taps > 0 ? size.width * 0.25f : size.width * 0.75f, size.height / 2};
    for (int i = 0; i < std::abs(decision.taps); ++i)
        tap(point);
    m_moves.push_back({frame, change, static_cast<float>(run.getLane() - k) * lane});
}

void Autopilot::readStreet(GameScene& run, uint64_t frame, Street& s)
{
    const Conf* conf = Conf::getInstance();
    const float lane = static_cast<float>(conf->lane);
    const float bodyH = static_cast<float>(street::objectBodyHeight(conf->lane));
    const float W = Director::getInstance().getVisibleSize().width;

    // Traffic can do no harm in attack mode or right after a crash; attack
    // mode ends a fixed time after the box, the immunity 0.3 s after the hit.
    const bool attack = run.isAttack(), hit = run.isHit();
    if (hit && !m_wasHit)
        m_hitUntil = frame + kHitFrames;
    if (attack && !m_wasAttack) {
        const float seconds = street::attackSeconds(conf->screenWidth, run.getBackgroundSpeed());
        m_attackUntil = frame + static_cast<uint64_t>(seconds * kFrameRate) + 30;
        // The immunity's end also ends attack mode.
        if (hit)
            m_attackUntil = std::min(m_attackUntil, m_hitUntil);
    }
    m_wasAttack = attack;
    m_wasHit = hit;
    uint64_t safeUntil = 0;
    if (attack)
        safeUntil = m_attackUntil;
    if (hit)
        safeUntil = std::max(safeUntil, m_hitUntil);
    s.harmlessFrames = safeUntil > frame ? static_cast<int>(safeUntil - frame) : 0;
    s.trafficPays = attack && m_attackUntil > frame;

    s.things.clear();
    ObjectCreator* factory = run.getFactory();
    if (!factory)
        return;
    const float speed = static_cast<float>(std::max(factory->getSpeed(), 1u));

    // The x step since the last frame, or, for a body just armed or still
    // fading in, the step its move across the screen will take.
    auto velocity = [&](size_t slot, float x, float width, float seconds) {
        Sighting& seen = m_sightings[slot];
        float vx = -(W + 1.5f * width) / std::max(seconds * kFrameRate, 1.f);
        if (seen.seen && seen.frame + 1 == frame && x < seen.x && seen.x - x < W / 4)
            vx = x - seen.x;
        seen = {x, frame, true};
        return vx;
    };

    const auto& cars = factory->getCars();
    // Seconds, the fastest crossing the factory deals.
    const float crossing =
        street::trafficCrossingSeconds(street::kFastestTraffic, conf->screenWidth, factory->getSpeed());
    float widest = 0;
    for (size_t i = 0; i < cars.size() && i < kCarSlots; ++i) {
        Sprite* car = cars[i].get();
        if (car)
            widest = std::max(widest, car->getContentSize().width);
        // A wrecked car fades out before its body goes.
        if (!moving(car) || car->getOpacity() < 250)
            continue;
        const Rect box = car->getBoundingBox();
        const float w = car->getContentSize().width;
        Thing t;
        t.kind = ThingKind::Traffic;
        t.x = box.getMidX();
        t.y = box.getMidY() - street::kTrafficBodyBelow * lane;
        t.halfW = (w - street::kTrafficBodyInset * lane) / 2;
        t.halfH = bodyH / 2;
        t.vx = velocity(i, t.x, w, crossing);
        s.things.push_back(t);
    }
    // A car armed at the right edge now reaches the car's front no sooner than this.
    const float fastest = (W + 1.5f * widest) / std::max(crossing * kFrameRate, 1.f);
    const float travel = W + 0.75f * lane - (s.carX + s.carHalfW);
    s.unseenFrom = static_cast<int>(std::max(travel, 0.f) / std::max(fastest, 0.1f));
    const auto& people = factory->getPeople();
    for (size_t i = 0; i < people.size() && i < kPeopleSlots; ++i) {
        Sprite* person = people[i].get();
        if (!moving(person))
            continue;
        const Rect box = person->getBoundingBox();
        const Size size = person->getContentSize();
        Thing t;
        t.kind = ThingKind::Customer;
        t.x = box.getMidX();
        t.y = box.getMidY() - street::kPersonBodyBelow * lane;
        t.halfW = t.halfH = size.height / 2;
        t.vx = velocity(kFirstPerson + i, t.x, size.width, street::kPersonCrossingTypical * conf->screenWidth / speed);
        s.things.push_back(t);
    }
    if (Sprite* box = factory->getBox(); moving(box)) {
        const Rect r = box->getBoundingBox();
        const float w = box->getContentSize().width;
        Thing t;
        t.kind = ThingKind::Box;
        t.x = r.getMidX();
        t.y = r.getMidY() - street::kBoxBodyBelow * lane;
        t.halfW = (w - street::boxBodyInset(lane)) / 2;
        t.halfH = bodyH / 2;
        t.vx = velocity(kBoxSlot, t.x, w, street::boxCrossingSeconds(conf->bgspeed));
        s.things.push_back(t);
    }
}

} // namespace autopilot
