#pragma once

#include "Options.h"
#include "automation/Recording.h"
#include "automation/Script.h"

#include "engine/platform/Backend.h"

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the launcher does around the game each frame: the pinned clock, an
// input script, recording and replaying input, and the desktop's keys.
namespace autopilot {
class Autopilot;
}

class Session {
public:
    explicit Session(const LaunchOptions& options);
    ~Session();

    // Reads the script and the replay, checks that the files to be written
    // can be, pins the clock and starts the recording. False, with a message
    // on stderr, when a file cannot be read or written or makes no sense.
    bool prepare();
    // The window size to use (a replay brings its own).
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Installs the frame hook, the desktop key map and the input observer;
    // `toggleFullscreen` is what F11 does (nothing without it).
    void attach(engine::Backend& backend, std::function<void()> toggleFullscreen = {});
    // Closes the recording and writes the state dump; false if either failed
    // or a script's screenshot could not be saved.
    bool finish();

    // Called before every fixed update.
    void onFrame(uint64_t frame);
    bool scriptFinished() const { return m_script && m_nextCommand >= m_script->size(); }

private:
    void runCommand(const ScriptCommand& c);
    engine::KeyCode onKey(engine::KeySource source, int code, bool pressed);
    void saveScreenshotLater();
    bool openRecording();
    std::string stateJson() const;

    LaunchOptions m_options;
    engine::Backend* m_backend = nullptr;
    int m_width, m_height;
    std::optional<std::vector<ScriptCommand>> m_script;
    size_t m_nextCommand = 0;
    std::optional<Recording> m_replay;
    size_t m_nextReplay = 0;
    Recording m_recording;     // the header of what is recorded
    std::ofstream m_recordOut; // the recording, a line per event as it happens
    bool m_failed = false;     // a script's screenshot could not be saved
    std::unique_ptr<autopilot::Autopilot> m_autopilot;
    bool m_pinnedClock = false;
    uint64_t m_lastFrame = 0;
    std::function<void()> m_toggleFullscreen;
};
