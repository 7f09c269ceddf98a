#pragma once

#include "engine/platform/HeadlessBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/DesktopHost.h"
#include "tests/support/GameTestBase.h"

class GameApp;

// Boots the whole game headless: generated assets, a fresh settings store in
// a temporary folder, the desktop host recording into it, a pinned clock, and
// a software-rendered frame of the chosen size.
class GameFixture : public GameTestBase {
protected:
    GameFixture() : GameTestBase("game", {2026, 3, 14, 12, 0, 0}) {}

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
    // Steps until the running scene holds a T (at most `maxFrames`), then settles.
    template <class T>
    T* waitFor(int maxFrames = 600)
    {
        for (int i = 0; i < maxFrames && !runningLayer<T>(); ++i)
            step(1);
        settle();
        return runningLayer<T>();
    }
    // Steps until `done()` holds, at most `maxFrames` frames; whether it held.
    template <class Pred>
    bool stepUntil(Pred done, int maxFrames)
    {
        for (int i = 0; i < maxFrames; ++i) {
            if (done())
                return true;
            step(1);
        }
        return done();
    }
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

    std::filesystem::path dataDir() const { return m_folder; }
    host::DesktopHost& host() { return *m_host; }
    // Saves the last drawn frame for people to look at.
    void screenshot(const std::string& name);

    static std::string assetsDir();

private:
    engine::HeadlessBackend m_backend;
    std::unique_ptr<host::DesktopHost> m_host;
};
