#pragma once

#include "StreetPlanner.h"

#include "engine/base/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class GameScene;
namespace engine {
class Node;
}

namespace autopilot {

// How one run ended, read off the result panel.
struct RunResult {
    uint32_t distance = 0; // metres
    uint32_t coins = 0;    // coins of the run as paid out (already doubled)
    uint32_t pizzas = 0;
    uint32_t lives = 0; // lives left (more than 0 only after a win)
    bool won = false;
    bool left = false;   // left through the pause overlay: no result panel, no coins paid out
    int revives = 0;     // cans of motor oil spent on the way
    uint64_t frames = 0; // frames from the run's first frame to the panel
};

struct AutopilotOptions {
    int panelFrames = 90;          // frames the result panel stays before "Exit"
    int menuFrames = 30;           // frames a menu or question stays before the bot answers
    bool steering = true;          // false: only screens and questions (a baseline for the distances)
    int stopAfterRuns = 0;         // > 0: ask the program to end once this many runs have ended
    uint32_t leaveAfterMetres = 0; // > 0: leave each run at this distance through the pause overlay
    PlannerTuning tuning;
};

// A driving bot that plays through the same input a player makes. Each frame
// it looks at the running scene: on the boot screen, the main screen and the
// tutorial it taps its way into a run; in a run it reads the street, plans
// and taps the left or right half of the screen; it answers the revive
// question (yes while there is motor oil) and leaves the result panel through
// "Exit" to play again. It never touches the game's state, so a recording of
// its input replays to the same game.
class Autopilot {
public:
    explicit Autopilot(const AutopilotOptions& options = {});

    // Call before every fixed update (the backend's frame hook).
    void onFrame(uint64_t frame);

    // Every run that reached its result panel or was left, in order.
    const std::vector<RunResult>& results() const { return m_results; }
    // Called as each result panel appears and as a run is left.
    std::function<void(const RunResult&)> onRunEnded;

    int runsStarted() const { return m_runsStarted; }
    uint64_t plannedFrames() const { return m_plannedFrames; }
    // The street as last read and what was decided on it.
    const Street& lastStreet() const { return m_street; }
    const Decision& lastDecision() const { return m_decision; }
    const AutopilotOptions& options() const { return m_options; }

private:
    // A lane change this bot began: stacked taps of one frame share an entry.
    struct Move {
        uint64_t start;
        float frames;
        float dy;
    };
    // What the bot remembers of a pooled body between frames.
    struct Sighting {
        float x = 0;
        uint64_t frame = 0;
        bool seen = false;
    };

    void onRunFrame(GameScene& run, uint64_t frame);
    void beginRun(GameScene& run, uint64_t frame);
    void steer(GameScene& run, uint64_t frame);
    void readStreet(GameScene& run, uint64_t frame, Street& street);
    void finishRun(GameScene& run, uint64_t frame, bool left);
    // True once the current screen has been shown for `frames` frames.
    bool waited(uint64_t frame, int frames);

    // Input as a player makes it, at design points.
    void tap(engine::Vec2 designPoint);
    void tapNode(const engine::Node* node);

    AutopilotOptions m_options;
    StreetPlanner m_planner;
    Street m_street;
    Decision m_decision;
    std::vector<RunResult> m_results;
    int m_runsStarted = 0;
    uint64_t m_plannedFrames = 0;

    // The screen being looked at and since when.
    const void* m_screen = nullptr;
    int m_screenState = -1;
    uint64_t m_screenSince = 0;
    bool m_acted = false;
    bool m_warnedUnknown = false;

    // The run being driven.
    GameScene* m_run = nullptr;
    uint64_t m_runStart = 0;
    bool m_resultTaken = false;
    int m_revives = 0;
    bool m_reviving = false;
    bool m_leaving = false;
    bool m_restKnown = false;
    float m_restBase = 0; // car's node height in lane k is m_restBase + k * lane
    std::vector<Move> m_moves;
    bool m_wasAttack = false, m_wasHit = false;
    uint64_t m_attackUntil = 0, m_hitUntil = 0;
    std::array<Sighting, 45> m_sightings{}; // 36 cars, 8 people, the box
};

} // namespace autopilot
