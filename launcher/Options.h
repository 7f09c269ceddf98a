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
    bool noBrowser = false;
    bool mute = false;
    bool help = false;
    bool version = false;
};

// Parses argv; nullopt with `error` set on a bad option or value.
std::optional<LaunchOptions> parseOptions(int argc, const char* const* argv, std::string& error);

const char* usageText();
