#pragma once

#include <optional>
#include <string>

// What the command line asked for.
struct LaunchOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool headless = false;
    long frames = -1; // headless: run this many frames, then exit (-1: a default)
    std::string dataDir;
    std::string assetsDir;
    std::string screenshot; // headless: save the last frame here
    std::string script;     // input script run from launch, then exit
    std::string record;     // write every input event here
    std::string replay;     // replay a recording
    std::string clock;      // pin the game's clock, "2026-02-28T10:00"
    std::string dumpState;  // write the state as JSON at exit
    bool autoplay = false;
    bool noBrowser = false;
    bool mute = false;
    bool help = false;
    bool version = false;
};

// Parses argv; nullopt with `error` set on a bad option or value (every value
// is checked here, before anything is opened or created).
std::optional<LaunchOptions> parseOptions(int argc, const char* const* argv, std::string& error);

// The --help text, made from the same table as the parser.
std::string usageText();
