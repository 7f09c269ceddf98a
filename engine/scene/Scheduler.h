#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

// Per-node frame updates and timed callbacks. A node's entries run only while
// the node is active (in a running scene and not paused).
class Scheduler {
public:
    void scheduleUpdate(Node* node);
    void unscheduleUpdate(Node* node);
    void schedule(Node* node, std::function<void(float)> fn, const std::string& key, float interval, unsigned repeat,
                  float delay);
    void unschedule(Node* node, const std::string& key);
    void unscheduleAll(Node* node);
    bool isScheduled(Node* node, const std::string& key) const;

    // One fixed step: timers first, then frame updates, in the order scheduled.
    void update(float dt);

    size_t updateCount() const;

private:
    struct Timer {
        Node* node;
        std::string key;
        std::function<void(float)> fn;
        float interval;
        unsigned repeat; // extra runs after the first; ~0u forever
        float delay;
        float elapsed = 0;
        bool started = false;
        bool dead = false;
    };
    struct UpdateEntry {
        Node* node;
        bool dead = false;
    };
    std::vector<UpdateEntry> m_updates;
    std::vector<Timer> m_timers;
    bool m_updating = false;
    bool m_needsCompact = false;
    void compact();
};

} // namespace engine
