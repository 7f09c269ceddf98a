#pragma once

#include "engine/platform/Application.h"

// The application object: sets up the view, the size class and the scale,
// shows the boot screen, and pauses a run when the app goes away.
class GameApp : private engine::Application {
public:
    // The name the engine goes by: window, data folder, lock file and log lines.
    static constexpr const char* kProductName = "Dravello";

    GameApp();
    ~GameApp() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // Whether either game font opens and draws a word: without one no text,
    // not even an "Exit", can be shown, and the game must not start. Says
    // which files it tried when it fails.
    static bool canDrawTexts();

    // What may start before the window or renderer is made (the launchers
    // call it first): the boot screen's logo is decoded meanwhile, scaled to
    // the frame when its size in pixels is known.
    static void prepareLaunch(int frameWidth = 0, int frameHeight = 0);

    // The engine's view of this object, for the loop that runs it.
    engine::Application& application() { return *this; }
};

// The library's start hook: logs, then makes the one GameApp of the process.
GameApp* dravelloAppInit();
