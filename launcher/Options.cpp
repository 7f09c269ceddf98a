/*
 * Turns the command line into LaunchOptions or an error text. describe declares the options and
 * their checks on a CLI11 app and is shared by parseOptions and usageText, so the help matches
 * what is accepted. Parsing writes straight into the option fields, except for the window size,
 * which goes through a string and is converted afterwards. The comparison of file paths comes
 * last, since it needs all of them.
 */
#include "Options.h"

#include "automation/Limits.h"
#include "automation/Printable.h"

#include "game/state/Clock.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iterator>
#include <sys/stat.h>

namespace {

// "1280x720" within the window limits; "" when it is, else why not.
std::string checkWindow(const std::string& text, int* width = nullptr, int* height = nullptr)
{
    // Built up front because every failure below returns the same text.
    const std::string why = text + " is not WIDTHxHEIGHT between " + std::to_string(limits::kMinWidth) + "x" +
                            std::to_string(limits::kMinHeight) + " and " + std::to_string(limits::kMaxWidth) + "x" +
                            std::to_string(limits::kMaxHeight);
    const size_t x = text.find_first_of("xX");
    // In "1280x720" the x is at 4, leaving three characters after it. At most five digits a side
    // keeps each number within 99999, so the sums below cannot overflow.
    if (x == std::string::npos || x == 0 || x > 5 || text.size() - x - 1 > 5 || text.size() - x - 1 == 0)
        return why;
    long w = 0, h = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == x)
            continue;
        // This also refuses a second x, as in "1x2x3", and any sign or space.
        if (text[i] < '0' || text[i] > '9')
            return why;
        long& v = i < x ? w : h;
        v = v * 10 + (text[i] - '0');
    }
    // Checked while still long, so the casts to int below only see sizes within the limits.
    if (!limits::windowSizeAllowed(w, h))
        return why;
    // The validator passes no pointers and only wants the verdict; parseOptions passes both to get
    // the numbers.
    if (width && height) {
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
    }
    return {};
}

// For CLI11 an empty return accepts the value, and any other text is the error shown to the user.
const CLI::Validator kWindowSize([](std::string& text) { return checkWindow(text); }, "", "window size");

const CLI::Validator
    kNotEmpty([](std::string& text) { return text.empty() ? std::string("wants a value, not \"\"") : ""; }, "",
              "not empty");

const CLI::Validator kClock(
    [](std::string& text) {
        // Only whether it parses matters here; the option keeps the text itself.
        return GameClock::parse(text) ? std::string()
                                      : text + " is not a time YYYY-MM-DDTHH:MM (or with :SS, or a date)";
    },
    "", "clock");

// An option with a value: `kind` names it in --help, `check` vets it.
template <class T>
void value(CLI::App& app, const char* name, T& target, const char* help, const char* kind,
           const CLI::Validator& check = kNotEmpty)
{
    // CLI11 keeps a reference to the target and fills it during parse, so the target must outlive
    // the app. An empty value is refused for every option declared this way, which lets later code
    // read "" as "not given".
    app.add_option(name, target, help)->check(kNotEmpty)->check(check)->type_name(kind);
}

// The option table: --help is made from it.
void describe(CLI::App& app, LaunchOptions& o, std::string& window)
{
    app.set_help_flag("-h,--help", "this text");
    app.add_flag("--version", o.version, "print the version");
    // Goes to the caller's string, not to the options, because the width and height still have to
    // be split out.
    value(app, "--window", window, "window size in pixels (default 1280x720)", "WxH", kWindowSize);
    app.add_flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles)");
    value(app, "--data-dir", o.dataDir, "where progress is stored (default $XDG_DATA_HOME/dravello)", "DIR");
    value(app, "--assets", o.assetsDir, "the game's assets folder (default: found beside the program)", "DIR");
    app.add_flag("--no-browser", o.noBrowser, "only log web pages instead of opening them");
    app.add_flag("--mute", o.mute, "no sound");
    app.add_flag("--headless", o.headless, "no window, no sound device");
    // Both ends are included, so 0 frames is accepted. Range takes one type for both bounds, hence
    // 0L to match the limit.
    value(app, "--frames", o.frames, "with --headless: run N frames, then exit", "N",
          CLI::Range(0L, limits::kMaxFrames));
    value(app, "--screenshot", o.screenshot, "with --headless: save the last frame as PNG", "FILE");
    app.add_flag("--autoplay", o.autoplay, "a driving bot plays by itself (attract mode; soak tests)");
    value(app, "--script", o.script, "run the input script FILE from launch, then exit", "FILE");
    value(app, "--record", o.record, "record every input event with its frame into FILE", "FILE");
    value(app, "--replay", o.replay, "replay a recording: the same game, frame by frame", "FILE");
    value(app, "--clock", o.clock, "the game's clock starts at TIME (2026-02-28T10:00) and moves with the frames",
          "TIME", kClock);
    value(app, "--dump-state", o.dumpState, "at exit, write the running scene and the stored values as JSON", "FILE");
}

// Whether two paths name one file: the same device and inode when both
// exist (links, "./x" and "x"), else the same path once made absolute.
bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    // When both files exist this answer is final. stat follows symbolic links, and device with
    // inode also catches hard links, which comparing paths would miss.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // The error_code overloads report failure without throwing; a path that cannot be resolved
    // counts as a different file.
    std::error_code ec1, ec2;
    const auto pa = std::filesystem::weakly_canonical(a, ec1), pb = std::filesystem::weakly_canonical(b, ec2);
    return !ec1 && !ec2 && pa == pb;
}

// A file the program writes must not be one it reads, nor another it writes.
std::string checkOutputs(const LaunchOptions& o)
{
    // Each path travels with its option name so the message can name both. The pointers refer to
    // the strings inside the options, with no copies made.
    const std::pair<const char*, const std::string*> inputs[] = {{"--replay", &o.replay}, {"--script", &o.script}};
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--record", &o.record}, {"--dump-state", &o.dumpState}, {"--screenshot", &o.screenshot}};
    // Two inputs against three outputs give six pairs; a pair with an option not given is skipped.
    for (const auto& [inName, in] : inputs)
        for (const auto& [outName, out] : outputs)
            if (!in->empty() && !out->empty() && sameFile(*in, *out))
                return std::string(outName) + " and " + inName + " name the same file (" + printable(*out) +
                       "): it would be overwritten while it is read";
    // Starting k after i compares each of the three pairs once and never a file with itself.
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t k = i + 1; k < std::size(outputs); ++k)
            if (!outputs[i].second->empty() && !outputs[k].second->empty() &&
                sameFile(*outputs[i].second, *outputs[k].second))
                return std::string(outputs[i].first) + " and " + outputs[k].first + " name the same file (" +
                       printable(*outputs[i].second) + "): one would overwrite the other";
    return {};
}

} // namespace

std::optional<LaunchOptions> parseOptions(int argc, const char* const* argv, std::string& error)
{
    LaunchOptions o;
    std::string window;
    CLI::App app("Dravello: deliver pizza along a four-lane street, dodge the traffic, reach 25 km.", "dravello");
    describe(app, o, window);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it has to be caught first or --help would be
        // reported as an error. This return skips the file checks and leaves the error text as the
        // caller passed it.
        o.help = true;
        return o;
    } catch (const CLI::ParseError& e) {
        error = printable(e.what()) + " (try --help)";
        return std::nullopt;
    }
    // The text already passed the same check during parse, so the result is ignored and only the
    // numbers are taken. Without --window the option defaults stay.
    if (!window.empty())
        checkWindow(window, &o.width, &o.height);
    // Assigned even on success, which clears any text the caller's string held.
    error = checkOutputs(o);
    if (!error.empty())
        return std::nullopt;
    return o;
}

std::string usageText()
{
    // These two only give describe something to bind to; nothing is parsed, so their values do not
    // matter.
    LaunchOptions o;
    std::string window;
    CLI::App app("Dravello: deliver pizza along a four-lane street, dodge the traffic, reach 25 km.", "dravello");
    describe(app, o, window);
    return app.help();
}
