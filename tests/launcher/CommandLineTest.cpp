// The program fed what it must refuse: out-of-range and empty values, scripts
// that are folders, devices or huge, screenshots that cannot be saved,
// recordings with impossible windows or that would overwrite themselves. Each
// ends within seconds, non-zero, with a message, and leaves the data folder
// as it was; bytes from the files reach the log escaped. A recording survives
// a kill.
#include "Launch.h"

#include "automation/Recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file the case needs, put in the test's folder.
struct FileFixture {
    const char* name;
    std::string content;
};

struct Refusal {
    const char* name;
    std::vector<FileFixture> files;
    std::vector<std::string> args; // "{dir}" stands for the test's folder
    const char* message;           // a line of the log holds it
    bool dataDir = true;           // add --data-dir {dir}/data
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::string recordingWithWindow(const std::string& window)
{
    return "dravello-recording 1\nclock 2026-03-01T10:00\nwindow " + window + "\n5 down 0 10 10\n";
}

std::string expand(std::string arg, const std::string& dir)
{
    for (size_t at; (at = arg.find("{dir}")) != std::string::npos;)
        arg.replace(at, 5, dir);
    return arg;
}

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, EndFastNonZeroWithAMessageAndLeaveTheDataFolderAlone)
{
    const Refusal& r = GetParam();
    TempFolder dir;
    fs::create_directories(dir / "folder");
    for (const FileFixture& f : r.files)
        settingsfile::writeBytes(dir / f.name, expand(f.content, dir.path()));
    LaunchSpec spec;
    for (const std::string& a : r.args)
        spec.args.push_back(expand(a, dir.path()));
    if (r.dataDir)
        spec.args.insert(spec.args.end(), {"--data-dir", dir / "data"});
    LauncherProcess game(spec);
    ASSERT_TRUE(game.wait(10s)) << "still running after 10 s";
    const std::string log = game.log();
    EXPECT_TRUE(game.exited() && game.exitCode() != 0) << game.describe() << "\n" << log;
    EXPECT_EQ(countLines(log, r.message), 1) << log;
    EXPECT_FALSE(fs::exists(dir / "data")) << "the data folder was made";
    for (const FileFixture& f : r.files)
        EXPECT_EQ(settingsfile::readBytes(dir / f.name), expand(f.content, dir.path())) << f.name << " was changed";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Refusals,
    testing::Values(
        Refusal{"FramesBeyondAnyLong",
                {},
                {"--frames", "99999999999999999999"},
                "--frames: Value 99999999999999999999 not in range"},
        Refusal{"FramesEmpty", {}, {"--frames", ""}, "--frames: wants a value"},
        Refusal{"WindowAbove8K", {}, {"--window", "16384x16384"}, "--window: 16384x16384 is not WIDTHxHEIGHT"},
        Refusal{"DataDirEmpty", {}, {"--data-dir", ""}, "--data-dir: wants a value", false},
        Refusal{"ClockImpossible", {}, {"--clock", "2026-02-30T10:00"}, "--clock: 2026-02-30T10:00 is not a time"},
        Refusal{"ScriptIsAFolder", {}, {"--script", "{dir}/folder"}, "folder: it is not a file"},
        Refusal{"ScriptIsADevice", {}, {"--script", "/dev/zero"}, "/dev/zero: it is not a file"},
        Refusal{"ScriptTooLarge",
                {{"huge.txt", std::string(2 << 20, '#')}},
                {"--script", "{dir}/huge.txt"},
                "huge.txt: it is larger than the limit of 1048576 bytes"},
        Refusal{"ScreenshotIntoAMissingFolder",
                {{"shot.txt", "wait 5\nscreenshot {dir}/missing/a.png\n"}},
                {"--script", "{dir}/shot.txt"},
                "/missing/a.png: its folder does not exist"},
        Refusal{"ScreenshotOntoAFolder",
                {{"shot.txt", "wait 5\nscreenshot {dir}/folder\n"}},
                {"--script", "{dir}/shot.txt"},
                "/folder: it is a folder"},
        Refusal{"RecordIntoAMissingFolder", {}, {"--record", "{dir}/missing/x.rec"}, "cannot write the recording"},
        Refusal{"DumpIntoAMissingFolder",
                {},
                {"--dump-state", "{dir}/missing/s.json"},
                "/missing/s.json: its folder does not exist"},
        Refusal{"RecordingWindowAbove8K",
                {{"big.rec", recordingWithWindow("16384x16384")}},
                {"--replay", "{dir}/big.rec"},
                "big.rec: line 3: bad window size"},
        Refusal{"RecordingWindowOfOnePixel",
                {{"tiny.rec", recordingWithWindow("1x1")}},
                {"--replay", "{dir}/tiny.rec"},
                "tiny.rec: line 3: bad window size"},
        Refusal{"RecordOverTheReplayByAnotherName",
                {{"x.rec", recordingWithWindow("800x480")}},
                {"--replay", "{dir}/x.rec", "--record", "{dir}/folder/../x.rec"},
                "name the same file"},
        Refusal{"RecordAndDumpIntoOneFile",
                {},
                {"--record", "{dir}/out", "--dump-state", "{dir}/folder/../out"},
                "--record and --dump-state name the same file"},
        Refusal{"DumpOverTheScript",
                {{"s.txt", "wait 5\n"}},
                {"--script", "{dir}/s.txt", "--dump-state", "{dir}/./s.txt"},
                "name the same file"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Not a byte of an escape sequence in a file or its name reaches the terminal.
TEST(CommandLine, LogLinesCarryTheBytesOfScriptsAndRecordingsEscaped)
{
    const std::string kRecording = recordingWithWindow("800x480");
    for (const auto& [option, body] : {std::pair<std::string, std::string>{"--script", "wait 5\n\x1b[31mred\x9b 1\n"},
                                       {"--replay", kRecording + "9 \x1b[31mred\x9b 1\n"}}) {
        TempFolder dir;
        const std::string file = dir / "e\x1b[0m.txt";
        settingsfile::writeBytes(file, body);
        LaunchSpec spec;
        spec.args = {option, file, "--data-dir", dir / "data"};
        LauncherProcess game(spec);
        ASSERT_TRUE(game.wait(10s));
        const std::string log = game.log();
        EXPECT_TRUE(game.exited() && game.exitCode() != 0) << game.describe();
        EXPECT_EQ(log.find('\x1b'), std::string::npos) << option << ": " << log;
        EXPECT_EQ(log.find('\x9b'), std::string::npos) << option << ": " << log;
        EXPECT_EQ(countLines(log, "e\\x1b[0m.txt: line "), 1) << option << ": " << log;
        EXPECT_EQ(countLines(log, "\\x1b[31mred\\x9b"), 1) << option << ": " << log;
    }
}

// A script whose screenshot fails while it runs (the disk is full) fails the run.
TEST(CommandLine, AScreenshotThatCannotBeSavedFailsTheRun)
{
    TempFolder dir;
    settingsfile::writeBytes(dir / "shot.txt", "wait 5\nscreenshot /dev/full\nwait 5\n");
    LaunchSpec spec;
    spec.args = {"--script", dir / "shot.txt", "--data-dir", dir / "data"};
    LauncherProcess game(spec);
    ASSERT_TRUE(game.wait(10s));
    const std::string log = game.log();
    EXPECT_TRUE(game.exited() && game.exitCode() != 0) << game.describe() << "\n" << log;
    // Refused before the start where /dev may not be written, else when the save fails.
    EXPECT_EQ(countLines(log, "screenshot saved"), 0) << log;
    EXPECT_GE(countLines(log, "/dev/full"), 1) << log;
}

// The recording is on disk as the game plays: a kill loses at most the last moments.
TEST(CommandLine, ARecordingKilledAfter600FramesHoldsTheEventsUntilThen)
{
    TempFolder dir;
    const std::string rec = dir / "run.rec";
    LaunchSpec spec;
    spec.args = {"--autoplay", "--frames",   "1000000",  "--clock", "2026-03-01T10:00",
                 "--data-dir", dir / "data", "--record", rec};
    LauncherProcess game(spec);
    // Wait until an event of frame 600 or later is on disk, then kill.
    uint64_t seen = 0;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until && !game.hasEnded();) {
        std::string error;
        if (auto r = parseRecording(settingsfile::readBytes(rec), error); r && !r->events.empty())
            seen = r->events.back().frame;
        if (seen >= 600)
            break;
        std::this_thread::sleep_for(20ms);
    }
    game.kill();
    ASSERT_GE(seen, 600u) << "no event of frame 600 was on disk while the game ran";

    std::string error;
    const std::optional<Recording> killed = parseRecording(settingsfile::readBytes(rec), error);
    ASSERT_TRUE(killed) << error;
    EXPECT_EQ(killed->clock, "2026-03-01T10:00:00");
    EXPECT_EQ(killed->width, 1280);
    ASSERT_FALSE(killed->events.empty());
    EXPECT_GE(killed->events.back().frame, seen);
    EXPECT_GT(killed->events.size(), 10u);
}

} // namespace
