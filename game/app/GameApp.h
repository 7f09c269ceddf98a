#pragma once

#include "engine/platform/Application.h"

// The application object: sets up the view, the size class and the scale,
// shows the boot screen, and pauses a run when the app goes away.
class GameApp : private engine::Application {
public:
    GameApp();
    ~GameApp() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // The engine's view of this object, for the loop that runs it.
    engine::Application& application() { return *this; }
};

// The library's start hook: logs, then makes the one GameApp of the process.
GameApp* dravelloAppInit();
