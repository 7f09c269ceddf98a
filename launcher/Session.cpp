/*
 * Drives one game session from the outside: it loads and checks the input files, feeds events to
 * the engine frame by frame, and reports how the run ended. prepare() has to come first, because
 * it settles the window size, the clock and the open recording that the later steps use. attach()
 * then installs callbacks that capture this object, and finish() closes the outputs and takes the
 * input observer away. On each frame the clock, the autopilot, the replay and the script act in
 * that order. What the dispatcher's observer sees goes to the recording at once, whoever caused
 * it.
 */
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

#include "automation/Limits.h"
#include "automation/Printable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <unistd.h>

using namespace engine;

namespace {

// Reads a script or a recording whole: a regular file (not a folder, a
// device or a pipe) of at most `limit` bytes. False with a message on stderr.
bool readInputFile(const std::string& path, const char* what, std::uintmax_t limit, std::string& out)
{
    namespace fs = std::filesystem;
    const std::string tooLarge = "it is larger than the limit of " + std::to_string(limit) + " bytes";
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // The size is asked for only when the path is a regular file; otherwise 0 stands in and the
    // status alone picks the reason below. Should file_size fail, it returns the largest
    // uintmax_t, which the limit test refuses.
    const std::uintmax_t size = fs::is_regular_file(status) ? fs::file_size(path, ec) : 0;
    std::string why = !fs::exists(status)            ? "there is no such file"
                      : !fs::is_regular_file(status) ? "it is not a file"
                      : size > limit                 ? tooLarge
                                                     : "";
    std::ifstream in;
    if (why.empty()) {
        in.open(path, std::ios::binary);
        if (!in)
            why = "it cannot be opened";
    }
    if (why.empty()) {
        // The file may grow meanwhile: never read past the limit.
        out.assign(static_cast<size_t>(std::min(size, limit)) + 1, '\0');
        // The buffer is one byte longer than the file was, so the read normally stops at the end
        // of the file. For a file of 100 bytes, a count of 100 is fine and 101 shows that it grew.
        // The stream's state is not tested, since reaching the end sets its fail bit.
        in.read(out.data(), static_cast<std::streamsize>(out.size()));
        out.resize(static_cast<size_t>(in.gcount()));
        if (out.size() > size)
            why = "it grew while it was read";
    }
    if (!why.empty())
        std::fprintf(stderr, "dravello: cannot read the %s %s: %s\n", what, printable(path).c_str(), why.c_str());
    return why.empty();
}

// Whether the program will be able to write `path`: its folder exists and may
// be written, and it is no folder itself. "" if so, else why not.
std::string unwritable(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // The overloads taking an error_code do not throw on a file system error; a path that cannot
    // be examined simply counts as no folder.
    if (fs::is_directory(target, ec))
        return "it is a folder";
    // A bare name such as "shot.png" has an empty parent path, which stands for the current
    // folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec))
        return "its folder does not exist";
    // Creating a file takes write and search permission on its folder. A file that already exists
    // must be writable itself as well, because it will be overwritten.
    if (::access(folder.c_str(), W_OK | X_OK) != 0 || (fs::exists(target, ec) && ::access(path.c_str(), W_OK) != 0))
        return "it may not be written";
    return {};
}

// Gives text such as 2026-02-28T10:00:00. It must hold no blanks and stay within 32 characters, as
// parseRecording() reads the clock as a single word and refuses a longer one.
std::string clockText(const GameClock::LocalTime& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

GameClock::LocalTime nowLocal()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0, so a tm_year of 126 and a tm_mon of 1
    // become 2026 and 2.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string className(const void* obj, const std::type_info& type)
{
    (void)obj;
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so it is released with std::free and not with
    // delete. If demangling fails, the raw type name is returned.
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

// Looks the kind up in kKinds. The last return is reached only by a kind missing from that table,
// so a new kind needs a row there as well as a name in the recording format.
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

// The window size is the command line's for now; prepare() replaces it when there is a replay, so
// width() and height() are final only after that.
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

// Defined here because the header only declares Autopilot, and unique_ptr needs the complete type
// to delete it.
Session::~Session() = default;

bool Session::prepare()
{
    std::string error;
    if (!m_options.script.empty()) {
        std::string text;
        if (!readInputFile(m_options.script, "script", limits::kMaxScriptBytes, text))
            return false;
        // The whole script is parsed before the first frame, so a mistake in its last line stops
        // the launch and not a run that is half done.
        m_script = parseScript(text, error);
        if (!m_script) {
            std::fprintf(stderr, "dravello: %s: %s\n", printable(m_options.script).c_str(), printable(error).c_str());
            return false;
        }
        // A screenshot that cannot be saved fails the run: better to know before it starts.
        for (const ScriptCommand& c : *m_script)
            if (c.kind == ScriptCommand::Kind::Screenshot)
                if (std::string why = unwritable(c.file); !why.empty()) {
                    std::fprintf(stderr, "dravello: %s: cannot save a screenshot to %s: %s\n",
                                 printable(m_options.script).c_str(), printable(c.file).c_str(), why.c_str());
                    return false;
                }
    }
    // The state dump is written only in finish(), so a bad path would otherwise show up after the
    // whole run. The recording is not in this list, because openRecording() below opens it for
    // real.
    for (const std::string* out : {&m_options.screenshot, &m_options.dumpState})
        if (!out->empty())
            if (std::string why = unwritable(*out); !why.empty()) {
                std::fprintf(stderr, "dravello: cannot write %s: %s\n", printable(*out).c_str(), why.c_str());
                return false;
            }
    // Stays empty when there is no replay, no clock option and no recording; the game's clock is
    // then left alone. A replay's own clock wins over the clock option.
    std::optional<GameClock::LocalTime> start;
    if (!m_options.replay.empty()) {
        std::string text;
        if (!readInputFile(m_options.replay, "recording", limits::kMaxRecordingBytes, text))
            return false;
        m_replay = parseRecording(text, error);
        if (!m_replay) {
            std::fprintf(stderr, "dravello: %s: %s\n", printable(m_options.replay).c_str(), printable(error).c_str());
            return false;
        }
        start = GameClock::parse(m_replay->clock);
        if (!start) {
            std::fprintf(stderr, "dravello: %s: bad clock %s\n", printable(m_options.replay).c_str(),
                         printable(m_replay->clock).c_str());
            return false;
        }
        // Touches are recorded as plain positions, so the window takes the size they were made in,
        // whatever the command line asked for.
        m_width = m_replay->width;
        m_height = m_replay->height;
    } else if (!m_options.clock.empty()) {
        start = GameClock::parse(m_options.clock);
        if (!start) {
            std::fprintf(stderr, "dravello: --clock wants YYYY-MM-DDTHH:MM, not %s\n",
                         printable(m_options.clock).c_str());
            return false;
        }
    } else if (!m_options.record.empty()) {
        // A recording needs a clock that moves with the frames, or a replay
        // would see another day or hour.
        start = nowLocal();
    }
    if (start) {
        // Once fixed, the clock moves only as onFrame() advances it, which m_pinnedClock switches
        // on. When recording, one of the branches above has set a start, so the header has the
        // clock that parseRecording() demands.
        GameClock::setFixed(*start);
        m_pinnedClock = true;
        m_recording.clock = clockText(*start);
    }
    m_recording.width = m_width;
    m_recording.height = m_height;
    // Comes last because opening truncates the file: a bad script, replay or clock leaves an older
    // recording as it was.
    return openRecording();
}

// The recording is written as it goes, a line per event, so that a game that
// is killed or crashes keeps what was played until then.
bool Session::openRecording()
{
    if (m_options.record.empty())
        return true;
    m_recordOut.open(m_options.record, std::ios::binary | std::ios::trunc);
    m_recordOut << writeRecordingHeader(m_recording) << std::flush;
    // Tested after the flush, so one check catches both a failed open and a failed first write; a
    // stream that did not open ignores the output.
    if (!m_recordOut) {
        std::fprintf(stderr, "dravello: cannot write the recording %s\n", printable(m_options.record).c_str());
        return false;
    }
    return true;
}

// The hooks capture this and the backend is kept as a plain pointer, so the session has to outlive
// the frames and key events the backend delivers.
void Session::attach(Backend& backend, std::function<void()> toggleFullscreen)
{
    m_backend = &backend;
    m_toggleFullscreen = std::move(toggleFullscreen);
    backend.frameHook = [this](uint64_t frame) { onFrame(frame); };
    backend.keyMap = [this](KeySource source, int code, bool pressed) { return onKey(source, code, pressed); };
    // Installed only when recording. The observer writes to m_recordOut, which prepare() must have
    // opened by then.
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
                m_recordOut << writeRecordedEvent(e) << std::flush;
            });
}

void Session::onFrame(uint64_t frame)
{
    Director& d = Director::getInstance();
    // The pinned clock advances by game frames, not by real time: going from frame 120 to 123 adds
    // 3 * 1000 / 60 = 50 ms. The comparison also keeps the unsigned difference from wrapping
    // around if the frame number does not rise.
    if (m_pinnedClock && frame > m_lastFrame)
        GameClock::advanceMs(static_cast<double>(frame - m_lastFrame) * 1000.0 / 60.0);
    m_lastFrame = frame;

    if (m_autopilot)
        m_autopilot->onFrame(frame);

    if (m_replay) {
        EventDispatcher& input = d.getEventDispatcher();
        // Delivers every event that is due, in recorded order. With <= rather than ==, an event of
        // frame 11 still arrives if the hook is called for 10 and then for 12. The index persists
        // between calls, so no event is injected twice.
        while (m_nextReplay < m_replay->events.size() && m_replay->events[m_nextReplay].frame <= frame) {
            const RecordedEvent& e = m_replay->events[m_nextReplay++];
            input.inject(inputKind(e.kind), e.id, {e.x, e.y}, e.key);
        }
    }

    if (m_script) {
        while (m_nextCommand < m_script->size() && (*m_script)[m_nextCommand].frame <= frame)
            runCommand((*m_script)[m_nextCommand++]);
        // True as soon as the last command has run, so the game ends in that same frame. A script
        // without commands ends it at the first one.
        if (scriptFinished())
            d.end();
    }
}

void Session::runCommand(const ScriptCommand& c)
{
    Director& d = Director::getInstance();
    Size size = d.getVisibleSize();
    // Each axis is a fraction or a position on its own: with a visible width of 1280, an x of 0.5
    // marked as a fraction becomes 640, while y may still be taken as it stands.
    Vec2 p{c.xFraction ? c.x * size.width : c.x, c.yFraction ? c.y * size.height : c.y};
    EventDispatcher& input = d.getEventDispatcher();
    using K = EventDispatcher::InputKind;
    switch (c.kind) {
    case ScriptCommand::Kind::Tap: input.injectTap(p); break;
    // Down, move and up share touch id 0, so together they describe one finger.
    case ScriptCommand::Kind::Down: input.inject(K::TouchBegan, 0, p); break;
    case ScriptCommand::Kind::Move: input.inject(K::TouchMoved, 0, p); break;
    case ScriptCommand::Kind::Up: input.inject(K::TouchEnded, 0, p); break;
    case ScriptCommand::Kind::Key:
        // A script types what a player types: "key w" steers as W does.
        if (KeyCode key = mapDesktopKey(KeySource::Keyboard, c.key).game)
            input.injectKey(key);
        break;
    case ScriptCommand::Kind::Screenshot:
        // Draws first, so that the picture shows the scene as it stands at this command and not as
        // it was last drawn.
        d.drawScene();
        if (m_backend && m_backend->saveScreenshot(c.file)) {
            log(LogLevel::Info, "screenshot saved to %s", printable(c.file).c_str());
        } else {
            log(LogLevel::Error, "screenshot not saved to %s: the script stops", printable(c.file).c_str());
            // Makes finish() return false, so the run counts as failed even though it ends in the
            // ordinary way.
            m_failed = true;
            d.end();
        }
        break;
    case ScriptCommand::Kind::Quit: d.end(); break;
    }
}

KeyCode Session::onKey(KeySource source, int code, bool pressed)
{
    const MappedKey mapped = mapDesktopKey(source, code);
    // Desktop actions fire on the press alone; acting on the release too would switch fullscreen
    // straight back. The game's key is returned for both, so the game sees the release as well.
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
    // Unlike a script's screenshot, this one is only requested from the renderer and does not
    // affect the result of finish(). Without a backend or a renderer the key does nothing.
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
        // Names the scene after its first child, or after the scene itself when it has no
        // children. typeid is applied to the object and not to the pointer, so it gives the
        // run-time class.
        const Node* layer = s->getChildren().empty() ? static_cast<const Node*>(s) : s->getChildren().front();
        scene = className(layer, typeid(*layer));
    }
    const Conf* c = Conf::getInstance();
    auto rows = [](const std::vector<ShopItem>& list) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const ShopItem& row : list)
            out.push_back({{"count", row.count}, {"price", row.price}});
        return out;
    };
    // An ordered_json keeps the keys in the order they are added here, so two dumps can be
    // compared line by line.
    nlohmann::ordered_json state;
    state["scene"] = scene;
    state["frames"] = d.getTotalFrames();
    state["conf"] = {{"cash", c->cash},
                     {"highScore", c->highScore},
                     {"playerCar", c->playerCar},
                     {"world", c->world},
                     {"carSet", c->carSet},
                     {"effectsOn", c->effectsOn},
                     {"musicOn", c->musicOn},
                     {"tutorialWatched", c->tutorialWatched},
                     {"goodieNr", c->goodieNr},
                     {"goodieDate", c->goodieDate},
                     {"goodieMonth", c->goodieMonth},
                     {"achievements", c->achievementText()},
                     {"cars", rows(c->cars)},
                     {"shopItems", rows(c->shopItems)},
                     {"worlds", rows(c->worlds)},
                     {"freeCoins", rows(c->freeCoins)}};
    Scene* s = d.getRunningScene();
    // The "run" block is present only if the child with this tag exists and really is a GameScene;
    // a reader of the dump must expect it to be absent.
    if (auto* run = s ? dynamic_cast<GameScene*>(s->getChildByTag(998)) : nullptr)
        state["run"] = {{"distance", run->getDistance()},
                        {"coins", run->getCoins()},
                        {"lives", run->getLives()},
                        {"lane", run->getLane()},
                        {"pizzas", run->getPizzas()},
                        {"streak", run->getStreak()},
                        {"bestStreak", run->getBestStreak()},
                        {"interval", run->getInterval()},
                        {"backgroundSpeed", run->getBackgroundSpeed()},
                        {"paused", run->isPaused()},
                        {"gameOver", run->isGameOver()},
                        {"resultShown", run->isResultShown()},
                        {"reviveShown", run->isReviveScreenShown()},
                        {"won", run->isWon()},
                        {"finished", run->isFinished()},
                        {"attack", run->isAttack()}};
    // Replace, not throw, should a stored text not be UTF-8.
    return state.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool Session::finish()
{
    bool ok = !m_failed;
    if (m_recordOut.is_open()) {
        // Closing flushes what is left, so the stream is tested afterwards. An error from an
        // earlier event also still shows here, as the stream keeps its fail state.
        m_recordOut.close();
        if (!m_recordOut) {
            std::fprintf(stderr, "dravello: cannot write the recording %s\n", printable(m_options.record).c_str());
            ok = false;
        }
    }
    // Written even if the recording failed, so that one bad output does not cost the other.
    if (!m_options.dumpState.empty()) {
        std::ofstream out(m_options.dumpState, std::ios::binary | std::ios::trunc);
        out << stateJson();
        if (!out) {
            std::fprintf(stderr, "dravello: cannot write the state dump %s\n", printable(m_options.dumpState).c_str());
            ok = false;
        }
    }
    // The observer holds a pointer to this session and writes to the stream closed above, so it
    // must not stay installed.
    Director::getInstance().getEventDispatcher().setInputObserver(nullptr);
    return ok;
}
