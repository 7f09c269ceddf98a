#include "Options.h"

#include <cstdlib>
#include <cstring>

namespace {

bool parseSize(const char* s, int& w, int& h)
{
    char* end = nullptr;
    long a = std::strtol(s, &end, 10);
    if (!end || (*end != 'x' && *end != 'X'))
        return false;
    long b = std::strtol(end + 1, &end, 10);
    if (!end || *end != '\0')
        return false;
    // Smaller than the smallest picture class makes no sense; larger than 8K neither.
    if (a < 320 || b < 200 || a > 7680 || b > 4320)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool parseCount(const char* s, long& out)
{
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end != '\0' || v < 0)
        return false;
    out = v;
    return true;
}

} // namespace

std::optional<LaunchOptions> parseOptions(int argc, const char* const* argv, std::string& error)
{
    LaunchOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--no-browser")
            o.noBrowser = true;
        else if (a == "--mute")
            o.mute = true;
        else if (a == "--window") {
            if (!value(v))
                return std::nullopt;
            if (!parseSize(v, o.width, o.height)) {
                error = std::string("--window wants WIDTHxHEIGHT between 320x200 and 7680x4320, not ") + v;
                return std::nullopt;
            }
        } else if (a == "--frames") {
            if (!value(v))
                return std::nullopt;
            if (!parseCount(v, o.frames)) {
                error = std::string("--frames wants a count, not ") + v;
                return std::nullopt;
            }
        } else if (a == "--data-dir") {
            if (!value(v))
                return std::nullopt;
            o.dataDir = v;
        } else if (a == "--assets") {
            if (!value(v))
                return std::nullopt;
            o.assetsDir = v;
        } else if (a == "--screenshot") {
            if (!value(v))
                return std::nullopt;
            o.screenshot = v;
        } else if (a == "--script") {
            if (!value(v))
                return std::nullopt;
            o.script = v;
        } else if (a == "--record") {
            if (!value(v))
                return std::nullopt;
            o.record = v;
        } else if (a == "--replay") {
            if (!value(v))
                return std::nullopt;
            o.replay = v;
        } else if (a == "--clock") {
            if (!value(v))
                return std::nullopt;
            o.clock = v;
        } else if (a == "--dump-state") {
            if (!value(v))
                return std::nullopt;
            o.dumpState = v;
        } else {
            error = "unknown option " + a + " (try --help)";
            return std::nullopt;
        }
    }
    if (!o.record.empty() && !o.replay.empty() && o.record == o.replay) {
        error = "--record and --replay name the same file";
        return std::nullopt;
    }
    return o;
}

const char* usageText()
{
    return "Usage: dravello [options]\n"
           "\n"
           "Dravello: deliver pizza along a four-lane street, dodge the traffic, reach 25 km.\n"
           "\n"
           "Options:\n"
           "  --window WxH       window size in pixels (default 1280x720)\n"
           "  --fullscreen       start in fullscreen (F11 toggles)\n"
           "  --data-dir DIR     where progress is stored (default $XDG_DATA_HOME/dravello)\n"
           "  --assets DIR       the game's assets folder (default: found beside the program)\n"
           "  --no-browser       only log web pages instead of opening them\n"
           "  --mute             no sound\n"
           "  --headless         no window, no sound device\n"
           "  --frames N         with --headless: run N frames, then exit\n"
           "  --screenshot FILE  with --headless: save the last frame as PNG\n"
           "  --autoplay         a driving bot plays by itself (attract mode; soak tests)\n"
           "  --script FILE      run the input script FILE from launch, then exit\n"
           "  --record FILE      record every input event with its frame into FILE\n"
           "  --replay FILE      replay a recording: the same game, frame by frame\n"
           "  --clock TIME       the game's clock starts at TIME (2026-02-28T10:00) and moves with the frames\n"
           "  --dump-state FILE  at exit, write the running scene and the stored values as JSON\n"
           "  --version          print the version\n"
           "  --help             this text\n";
}
