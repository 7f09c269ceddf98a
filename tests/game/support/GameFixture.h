#pragma once

#include "engine/base/Log.h"
#include "engine/platform/HeadlessBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/DesktopHost.h"

class GameApp;

// Boots the whole game headless: generated assets, a fresh settings store in
// a temporary folder, the desktop host recording into it, a pinned clock, and
// a software-rendered frame of the chosen size.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the game as the launcher does (call once per test, after any
    // changes to the stored values or the clock).
    void launch(int width = 1280, int height = 720);

    // Quits the game and starts it again on the same data folder, as a
    // player would the next day: nothing in memory survives.
    void relaunch(int width = 1280, int height = 720);

    void step(int frames = 1) { m_backend.stepFrames(frames); }
    void stepDrawn(int frames = 1) { m_backend.stepFrames(frames, true); }
    void tap(float x, float y) { m_backend.tap({x, y}); }
    void key(engine::KeyCode k) { m_backend.key(k); }
    // A tap on the centre of a node's content, wherever it stands.
    void tapNode(const engine::Node* node);
    // Launches and lets the boot screen hand over to the main screen.
    void launchToMainScreen(int width = 1280, int height = 720);
    // Steps until no transition runs (at most a second).
    void settle();
    // Everything the desktop host wrote to the analytics log.
    std::string analytics() const;
    int countAnalytics(const std::string& needle) const;
    engine::HeadlessBackend& backend() { return m_backend; }
    // The one application object of the process.
    static engine::Application& app();

    engine::Scene* runningScene() const { return engine::Director::getInstance().getRunningScene(); }
    // The first child of the running scene that is a T (scenes hold one layer).
    template <class T>
    T* runningLayer() const
    {
        engine::Scene* s = runningScene();
        if (!s)
            return nullptr;
        for (engine::Node* child : s->getChildren())
            if (auto* t = dynamic_cast<T*>(child))
                return t;
        return nullptr;
    }

    // Log lines written since the test began.
    const std::vector<std::string>& logLines() const { return m_log; }
    bool logged(const std::string& line) const;
    int countLogged(const std::string& line) const;

    const std::filesystem::path& dataDir() const { return m_dataDir; }
    host::DesktopHost& host() { return *m_host; }
    // Saves the last drawn frame for people to look at.
    void screenshot(const std::string& name);

    static std::string assetsDir();

private:
    engine::HeadlessBackend m_backend;
    std::unique_ptr<host::DesktopHost> m_host;
    std::filesystem::path m_dataDir;
    std::vector<std::string> m_log;
};
