// The launcher as a program: an autoplayed run recorded, then replayed from
// the recording alone, ends in the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs the launcher to its end and returns its exit code, or -1 if it could not be started or was
// ended by a signal, so neither can pass for the 0 or 2 the tests expect.
int runLauncher(std::vector<std::string> args)
{
    args.insert(args.begin(), DRAVELLO_LAUNCHER);
    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must not change until the spawn is
    // done.
    for (auto& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer, not by a count.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is stderr, so the launcher's error messages stay out of the test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives an empty string for a file that can't be opened, so a caller has to look for expected text
// before comparing two results.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class RecordReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("dravello-replay-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "first");
        fs::create_directories(dir / "second");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

TEST_F(RecordReplayTest, AReplayedAutoplayEndsInTheSameState)
{
    const std::string frames = "5000";
    ASSERT_EQ(runLauncher({"--headless", "--autoplay", "--frames", frames, "--clock", "2026-05-01T18:30", "--data-dir",
                           (dir / "first").string(), "--record", (dir / "run.rec").string(), "--dump-state",
                           (dir / "first.json").string()}),
              0);
    std::string recording = slurp(dir / "run.rec");
    ASSERT_NE(recording.find("clock 2026-05-01T18:30"), std::string::npos);
    // The bot tapped its way into a run and steered.
    ASSERT_GT(std::count(recording.begin(), recording.end(), '\n'), 20);

    // Neither --autoplay nor --clock is given, so input and time must come from the recording. The
    // second directory is still empty, which keeps out anything the first run saved.
    ASSERT_EQ(runLauncher({"--headless", "--frames", frames, "--data-dir", (dir / "second").string(), "--replay",
                           (dir / "run.rec").string(), "--dump-state", (dir / "second.json").string()}),
              0);
    std::string first = slurp(dir / "first.json"), second = slurp(dir / "second.json");
    // Without this, two missing dumps would compare equal as empty strings.
    ASSERT_NE(first.find("\"run\""), std::string::npos) << first;
    EXPECT_EQ(first, second);
}

TEST_F(RecordReplayTest, ADamagedRecordingIsRefusedWithAReason)
{
    {
        // The end of this block destroys the stream, which writes the file out before the launcher
        // reads it.
        std::ofstream out(dir / "bad.rec");
        out << "dravello-recording 1\nclock 2026-05-01T18:30\nwindow 1280x720\n12 jump 1 2 3\n";
    }
    EXPECT_EQ(
        runLauncher({"--headless", "--data-dir", (dir / "first").string(), "--replay", (dir / "bad.rec").string()}), 2);
}

// A key is recorded as the key the game got, never as a tap: W is Up.
TEST_F(RecordReplayTest, KeysAreRecordedAsKeys)
{
    {
        std::ofstream out(dir / "keys.script");
        out << "wait 5\nkey w\nkey down\nkey p\nwait 2\n";
    }
    ASSERT_EQ(runLauncher({"--headless", "--clock", "2026-05-01T18:30", "--data-dir", (dir / "first").string(),
                           "--script", (dir / "keys.script").string(), "--record", (dir / "keys.rec").string()}),
              0);
    const std::string recording = slurp(dir / "keys.rec");
    // wait 5 puts all three keys on frame 5. The newlines on both sides force a whole-line match,
    // so 15 press can't pass for 5 press.
    for (const char* line : {"\n5 press 1073741906\n", "\n5 release 1073741906\n", "\n5 press 1073741905\n",
                             "\n5 release 1073741905\n", "\n5 press 1073745920\n", "\n5 release 1073745920\n"})
        EXPECT_NE(recording.find(line), std::string::npos) << line << " in\n" << recording;
    // A tap would show up as pointer lines such as 5 down 0 1 2.
    EXPECT_EQ(recording.find(" down "), std::string::npos) << recording;
    EXPECT_EQ(recording.find(" up "), std::string::npos) << recording;
}
