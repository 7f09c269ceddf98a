#include "Session.h"

#include "KeyMap.h"
#include "autopilot/Autopilot.h"

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "game/run/GameScene.h"
#include "game/state/Clock.h"
#include "game/state/Conf.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

using namespace engine;


namespace {

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::string clockText(const GameClock::LocalTime& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

GameClock::LocalTime nowLocal()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string jsonEscape(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string className(const void* obj, const std::type_info& type)
{
    (void)obj;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

// A recording's kinds are the dispatcher's, one for one.
constexpr std::pair<RecordedEvent::Kind, EventDispatcher::InputKind> kKinds[] = {
    {RecordedEvent::Kind::Down, EventDispatcher::InputKind::TouchBegan},
    {RecordedEvent::Kind::Move, EventDispatcher::InputKind::TouchMoved},
    {RecordedEvent::Kind::Up, EventDispatcher::InputKind::TouchEnded},
    {RecordedEvent::Kind::Cancel, EventDispatcher::InputKind::TouchCancelled},
    {RecordedEvent::Kind::Press, EventDispatcher::InputKind::KeyPressed},
    {RecordedEvent::Kind::Release, EventDispatcher::InputKind::KeyReleased},
};

EventDispatcher::InputKind inputKind(RecordedEvent::Kind kind)
{
    for (auto [recorded, input] : kKinds)
        if (recorded == kind)
            return input;
    return EventDispatcher::InputKind::TouchCancelled;
}

RecordedEvent::Kind recordedKind(EventDispatcher::InputKind kind)
{
    for (auto [recorded, input] : kKinds)
        if (input == kind)
            return recorded;
    return RecordedEvent::Kind::Cancel;
}

} // namespace

Session::Session(const LaunchOptions& options) : m_options(options), m_width(options.width), m_height(options.height)
{
    // A replay already holds the bot's taps; a second bot would add its own.
    if (options.autoplay && options.replay.empty()) {
        autopilot::AutopilotOptions bot;
        if (options.headless) {
            // Nobody watches: answer screens quickly.
            bot.panelFrames = 10;
            bot.menuFrames = 10;
        }
        m_autopilot = std::make_unique<autopilot::Autopilot>(bot);
    }
}

Session::~Session() = default;

bool Session::prepare()
{
    std::string error;
    if (!m_options.script.empty()) {
        std::string text;
        if (!readFile(m_options.script, text)) {
            std::fprintf(stderr, "dravello: cannot read the script %s\n", m_options.script.c_str());
            return false;
        }
        m_script = parseScript(text, error);
        if (!m_script) {
            std::fprintf(stderr, "dravello: %s: %s\n", m_options.script.c_str(), error.c_str());
            return false;
        }
    }
    std::optional<GameClock::LocalTime> start;
    if (!m_options.replay.empty()) {
        std::string text;
        if (!readFile(m_options.replay, text)) {
            std::fprintf(stderr, "dravello: cannot read the recording %s\n", m_options.replay.c_str());
            return false;
        }
        m_replay = parseRecording(text, error);
        if (!m_replay) {
            std::fprintf(stderr, "dravello: %s: %s\n", m_options.replay.c_str(), error.c_str());
            return false;
        }
        start = GameClock::parse(m_replay->clock);
        if (!start) {
            std::fprintf(stderr, "dravello: %s: bad clock %s\n", m_options.replay.c_str(), m_replay->clock.c_str());
            return false;
        }
        m_width = m_replay->width;
        m_height = m_replay->height;
    } else if (!m_options.clock.empty()) {
        start = GameClock::parse(m_options.clock);
        if (!start) {
            std::fprintf(stderr, "dravello: --clock wants YYYY-MM-DDTHH:MM, not %s\n", m_options.clock.c_str());
            return false;
        }
    } else if (!m_options.record.empty()) {
        // A recording needs a clock that moves with the frames, or a replay
        // would see another day or hour.
        start = nowLocal();
    }
    if (start) {
        GameClock::setFixed(*start);
        m_pinnedClock = true;
        m_recording.clock = clockText(*start);
    }
    m_recording.width = m_width;
    m_recording.height = m_height;
    return true;
}

void Session::attach(Backend& backend, std::function<void()> toggleFullscreen)
{
    m_backend = &backend;
    m_toggleFullscreen = std::move(toggleFullscreen);
    backend.frameHook = [this](uint64_t frame) { onFrame(frame); };
    backend.keyMap = [this](KeySource source, int code, bool pressed) { return onKey(source, code, pressed); };
    if (!m_options.record.empty())
        Director::getInstance().getEventDispatcher().setInputObserver(
            [this](EventDispatcher::InputKind kind, int id, Vec2 p, KeyCode key) {
                RecordedEvent e;
                e.frame = Director::getInstance().getTotalFrames();
                e.kind = recordedKind(kind);
                e.id = id;
                e.x = p.x;
                e.y = p.y;
                e.key = key;
                m_recording.events.push_back(e);
            });
}

void Session::onFrame(uint64_t frame)
{
    Director& d = Director::getInstance();
    if (m_pinnedClock && frame > m_lastFrame)
        GameClock::advanceMs(static_cast<double>(frame - m_lastFrame) * 1000.0 / 60.0);
    m_lastFrame = frame;

    if (m_autopilot)
        m_autopilot->onFrame(frame);

    if (m_replay) {
        EventDispatcher& input = d.getEventDispatcher();
        while (m_nextReplay < m_replay->events.size() && m_replay->events[m_nextReplay].frame <= frame) {
            const RecordedEvent& e = m_replay->events[m_nextReplay++];
            input.inject(inputKind(e.kind), e.id, {e.x, e.y}, e.key);
        }
    }

    if (m_script) {
        while (m_nextCommand < m_script->size() && (*m_script)[m_nextCommand].frame <= frame)
            runCommand((*m_script)[m_nextCommand++]);
        if (scriptFinished())
            d.end();
    }
}

void Session::runCommand(const ScriptCommand& c)
{
    Director& d = Director::getInstance();
    Size size = d.getVisibleSize();
    Vec2 p{c.xFraction ? c.x * size.width : c.x, c.yFraction ? c.y * size.height : c.y};
    EventDispatcher& input = d.getEventDispatcher();
    using K = EventDispatcher::InputKind;
    switch (c.kind) {
    case ScriptCommand::Kind::Tap: input.injectTap(p); break;
    case ScriptCommand::Kind::Down: input.inject(K::TouchBegan, 0, p); break;
    case ScriptCommand::Kind::Move: input.inject(K::TouchMoved, 0, p); break;
    case ScriptCommand::Kind::Up: input.inject(K::TouchEnded, 0, p); break;
    case ScriptCommand::Kind::Key:
        // A script types what a player types: "key w" steers as W does.
        if (KeyCode key = mapDesktopKey(KeySource::Keyboard, c.key).game)
            input.injectKey(key);
        break;
    case ScriptCommand::Kind::Screenshot:
        d.drawScene();
        if (m_backend && m_backend->saveScreenshot(c.file))
            log(LogLevel::Info, "screenshot saved to %s", c.file.c_str());
        break;
    case ScriptCommand::Kind::Quit: d.end(); break;
    }
}

KeyCode Session::onKey(KeySource source, int code, bool pressed)
{
    const MappedKey mapped = mapDesktopKey(source, code);
    if (pressed && mapped.action == DesktopAction::Fullscreen && m_toggleFullscreen)
        m_toggleFullscreen();
    if (pressed && mapped.action == DesktopAction::Screenshot)
        saveScreenshotLater();
    return mapped.game;
}

void Session::saveScreenshotLater()
{
    std::filesystem::path folder = m_options.dataDir.empty() ? SettingsStore::defaultDataFolder() : m_options.dataDir;
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string path = (folder / ("screenshot-" + std::to_string(stamp) + ".png")).string();
    if (m_backend && m_backend->getRenderer()) {
        m_backend->getRenderer()->requestScreenshot(path);
        log(LogLevel::Info, "screenshot will be saved to %s", path.c_str());
    }
}

std::string Session::stateJson() const
{
    Director& d = Director::getInstance();
    std::string scene = "none";
    if (Scene* s = d.getRunningScene()) {
        const Node* layer = s->getChildren().empty() ? static_cast<const Node*>(s) : s->getChildren().front();
        scene = className(layer, typeid(*layer));
    }
    Conf* c = Conf::getInstance();
    std::ostringstream o;
    o << "{\n  \"scene\": \"" << jsonEscape(scene) << "\",\n  \"frames\": " << d.getTotalFrames() << ",\n";
    o << "  \"conf\": {\"cash\": " << c->cash << ", \"highScore\": " << c->highScore
      << ", \"playerCar\": " << c->playerCar << ", \"world\": " << c->world << ", \"carSet\": " << c->carSet
      << ", \"effectsOn\": " << (c->effectsOn ? "true" : "false") << ", \"musicOn\": " << (c->musicOn ? "true" : "false")
      << ", \"tutorialWatched\": " << (c->tutorialWatched ? "true" : "false") << ", \"goodieNr\": " << c->goodieNr
      << ", \"goodieDate\": " << c->goodieDate << ", \"goodieMonth\": " << c->goodieMonth << ", \"achievements\": \""
      << jsonEscape(c->achievementText()) << "\"";
    auto rows = [&](const char* name, const std::vector<ShopItem>& list) {
        o << ", \"" << name << "\": [";
        for (size_t i = 0; i < list.size(); ++i)
            o << (i ? ", " : "") << "{\"count\": " << list[i].count << ", \"price\": " << list[i].price << "}";
        o << "]";
    };
    rows("cars", c->cars);
    rows("shopItems", c->shopItems);
    rows("worlds", c->worlds);
    rows("freeCoins", c->freeCoins);
    o << "}";
    std::string run = runJson();
    if (!run.empty())
        o << ",\n  \"run\": " << run;
    o << "\n}\n";
    return o.str();
}

// The counters and flags of a run on screen, or "" outside a run.
std::string Session::runJson() const
{
    Scene* s = Director::getInstance().getRunningScene();
    auto* run = s ? dynamic_cast<GameScene*>(s->getChildByTag(998)) : nullptr;
    if (!run)
        return {};
    auto flag = [](bool b) { return b ? "true" : "false"; };
    std::ostringstream o;
    o << "{\"distance\": " << run->getDistance() << ", \"coins\": " << run->getCoins() << ", \"lives\": "
      << run->getLives() << ", \"lane\": " << run->getLane() << ", \"pizzas\": " << run->getPizzas()
      << ", \"streak\": " << run->getStreak() << ", \"bestStreak\": " << run->getBestStreak()
      << ", \"interval\": " << run->getInterval() << ", \"backgroundSpeed\": " << run->getBackgroundSpeed()
      << ", \"paused\": " << flag(run->isPaused()) << ", \"gameOver\": " << flag(run->isGameOver())
      << ", \"resultShown\": " << flag(run->isResultShown()) << ", \"reviveShown\": "
      << flag(run->isReviveScreenShown()) << ", \"won\": " << flag(run->isWon()) << ", \"finished\": "
      << flag(run->isFinished()) << ", \"attack\": " << flag(run->isAttack()) << "}";
    return o.str();
}

bool Session::finish()
{
    bool ok = true;
    if (!m_options.record.empty()) {
        std::ofstream out(m_options.record, std::ios::binary | std::ios::trunc);
        out << writeRecording(m_recording);
        if (!out) {
            std::fprintf(stderr, "dravello: cannot write the recording %s\n", m_options.record.c_str());
            ok = false;
        }
    }
    if (!m_options.dumpState.empty()) {
        std::ofstream out(m_options.dumpState, std::ios::binary | std::ios::trunc);
        out << stateJson();
        if (!out) {
            std::fprintf(stderr, "dravello: cannot write the state dump %s\n", m_options.dumpState.c_str());
            ok = false;
        }
    }
    Director::getInstance().getEventDispatcher().setInputObserver(nullptr);
    return ok;
}
