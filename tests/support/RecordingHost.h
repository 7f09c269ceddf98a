/*
 * Answers the game's calls to Java with canned results and keeps a list of them for tests to
 * inspect. The constructor registers a handler for each method and then makes the backend current
 * in JniHelper; the destructor takes it away again. Each handler first appends the call to the
 * shared list and then produces its answer. One mutex guards that list, and readers receive copies
 * of it.
 */
#pragma once

#include "engine/jni/JniHelper.h"
#include "engine/jni/NativeHostBackend.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stands in for the host activity: every static method of the game's table
// on the native-host backend, recording each call with its arguments.
class RecordingHost {
public:
    struct Call {
        std::string name;
        engine::JniArgs args;
    };

    static constexpr const char* kActivity = "de/Quorvik/Dravello.AppActivity";
    static constexpr const char* kEngineActivity = "org/dravello/engine.AppActivity";

    RecordingHost()
    {
        m_backend = std::make_shared<engine::NativeHostBackend>();
        // Each pair is a method name and its JNI signature: "(I)V" takes an int and returns
        // nothing, while J stands for a long.
        const char* voids[][2] = {
            {"sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;J)V"},
            {"sendView", "(Ljava/lang/String;)V"},
            {"connectToPlay", "()V"},
            {"openLeaderboard", "(I)V"},
            {"submitScoreToLeaderboard", "(I)V"},
            {"openLeaderboardUI", "()V"},
            {"checkAchievements", "(Ljava/lang/String;)V"},
            {"openAchievement", "(I)V"},
            {"updateAchievement", "(I)V"},
            {"showAchievements", "()V"},
            {"requestScoreFromLeaderboard", "()V"},
            {"openURL", "(Ljava/lang/String;)V"},
        };
        for (auto& v : voids)
            add(kActivity, v[0], v[1], [](const engine::JniArgs&) { return engine::JniResult{}; });
        add(kActivity, "isGPGSupported", "()Z", [this](const engine::JniArgs&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            return engine::JniResult{gpgAvailable};
        });
        add(kActivity, "collectScore", "()I", [this](const engine::JniArgs&) {
            std::lock_guard<std::mutex> lock(m_mutex);
            return engine::JniResult{score};
        });
        add(kEngineActivity, "exitGame", "()V", [](const engine::JniArgs&) { return engine::JniResult{}; });
        // Set last, so the whole table is registered before the game can reach it.
        engine::JniHelper::setBackend(m_backend);
    }

    // The handlers hold a plain pointer to this object, so the backend is withdrawn before the
    // members are destroyed.
    ~RecordingHost() { engine::JniHelper::setBackend(nullptr); }

    std::vector<Call> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // calls() takes the lock and returns a copy, so names() must not lock as well.
        for (const Call& c : calls())
            out.push_back(c.name);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    engine::NativeHostBackend& backend() { return *m_backend; }

    // Read at the time of each call, so a test can change the answer between calls.
    bool gpgAvailable = true;
    int32_t score = 0;

private:
    template <class F>
    void add(const char* cls, const char* name, const char* sig, F answer)
    {
        std::string n = name;
        m_backend->registerStaticMethod(cls, name, sig, [this, n, answer](const engine::JniArgs& args) {
            {
                // The inner block releases the lock before answer() runs. Some answers lock the
                // same mutex, which is not recursive, so holding it here would deadlock them.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.push_back({n, args});
            }
            return answer(args);
        });
    }

    std::shared_ptr<engine::NativeHostBackend> m_backend;
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};
