/*
 * Tests the audio engine with real files and SDL's sound drivers. The fixture writes short tones
 * into a fresh folder, makes it the assets root and collects log lines; a test then plays sounds
 * by path and compares the returned ids, the engine's list of records and the number of log lines.
 * Engine, file utilities and log are shared by the whole process, so the fixture puts them back
 * afterwards. Tests about opening the output first call end, since the fixture has already opened
 * it, and the one about library loading runs in a child process.
 */
#include "SoundFiles.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using engine::AudioEngine;
using engine::AudioOutput;
using Kind = engine::AudioRecord::Kind;

namespace {

class Audio : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the string has to be writable and m_dir is
        // copied from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "dravello-audio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir + "/audio");
        writeWav(m_dir + "/audio/cash.wav", tone(60));
        writeWav(m_dir + "/audio/crash1.wav", tone(60, 220));
        writeWav(m_dir + "/audio/music.wav", tone(150, 330));
        // This file exists but holds plain text, so looking it up succeeds and only decoding
        // fails, unlike a missing file.
        std::ofstream(m_dir + "/audio/broken.mp3") << "this is no sound at all";
        m_oldRoot = engine::FileUtils::getInstance().getAssetsRoot();
        engine::FileUtils::getInstance().setAssetsRoot(m_dir);
        engine::setLogQuiet(true);
        engine::setLogSink([this](engine::LogLevel, const std::string& line) { m_log.push_back(line); });
        // The engine outlives each test, so it is closed first to make init start afresh with this
        // folder.
        audio().end();
        ASSERT_TRUE(audio().init()) << "the dummy device at least must open";
        // Cleared after opening, so that tests can count log lines from zero and find their first
        // sound at index 0.
        audio().clearRecords();
        m_log.clear();
    }

    void TearDown() override
    {
        // The engine is closed while its files are still there, since music may be read as it
        // plays.
        audio().end();
        audio().clearRecords();
        // The sink captured this fixture, so it must go before the fixture is destroyed.
        engine::setLogSink(nullptr);
        engine::setLogQuiet(false);
        engine::FileUtils::getInstance().setAssetsRoot(m_oldRoot);
        std::filesystem::remove_all(m_dir);
    }

    static AudioEngine& audio() { return AudioEngine::getInstance(); }

    int logCount(const std::string& part) const
    {
        // Counts lines, not hits: a line that holds the text twice adds one.
        int n = 0;
        for (const auto& l : m_log)
            n += l.find(part) != std::string::npos;
        return n;
    }

    // Waits up to `limit` for the music to stop by itself.
    static bool musicEndsWithin(std::chrono::milliseconds limit)
    {
        // The steady clock keeps the limit right if the system time is changed. A true result
        // comes within about 10 ms of the end, while a false one costs the whole limit.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (!audio().isBackgroundMusicPlaying())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string m_dir, m_oldRoot;
    std::vector<std::string> m_log;
};

TEST_F(Audio, RecordsWhatThePlayerHearsInOrder)
{
    EXPECT_NE(audio().playEffect("audio/cash.wav"), 0u);
    EXPECT_TRUE(audio().playBackgroundMusic("audio/music.wav"));
    EXPECT_NE(audio().playEffect("audio/crash1.wav", true, 1.0f, -0.5f, 0.25f), 0u);
    audio().stopAllEffects();
    audio().pauseBackgroundMusic();
    audio().resumeBackgroundMusic();
    audio().stopBackgroundMusic();
    EXPECT_TRUE(audio().playBackgroundMusic("audio/music.wav", false));

    struct Expected {
        Kind kind;
        const char* file;
        bool loop;
        float pan, gain;
    };
    // Effects play once and music loops unless told otherwise, as the calls without a loop
    // argument show. Pausing, resuming and stopping carry the name of the music they act on;
    // stopping all effects carries no name.
    const Expected expected[] = {
        {Kind::Effect, "audio/cash.wav", false, 0, 1},          {Kind::Music, "audio/music.wav", true, 0, 1},
        {Kind::Effect, "audio/crash1.wav", true, -0.5f, 0.25f}, {Kind::StopAllEffects, "", false, 0, 1},
        {Kind::PauseMusic, "audio/music.wav", false, 0, 1},     {Kind::ResumeMusic, "audio/music.wav", false, 0, 1},
        {Kind::StopMusic, "audio/music.wav", false, 0, 1},      {Kind::Music, "audio/music.wav", false, 0, 1},
    };
    auto records = audio().getRecords();
    // Has to stop the test on a mismatch, because the loop below indexes expected by the number of
    // records.
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        // Adds the index to failure messages, which would otherwise not tell which record differs.
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].kind, expected[i].kind);
        EXPECT_EQ(records[i].file, expected[i].file);
        EXPECT_EQ(records[i].loop, expected[i].loop);
        EXPECT_FLOAT_EQ(records[i].pan, expected[i].pan);
        EXPECT_FLOAT_EQ(records[i].gain, expected[i].gain);
    }
    EXPECT_EQ(logCount("Audio:"), 0) << "nothing went wrong";
}

TEST_F(Audio, MissingFilesLogOnceAndPlayNothing)
{
    EXPECT_EQ(audio().playEffect("audio/pass5.mp3"), 0u);
    EXPECT_EQ(audio().playEffect("audio/pass5.mp3"), 0u);
    EXPECT_FALSE(audio().preloadEffect("audio/pass5.mp3"));
    EXPECT_FALSE(audio().playBackgroundMusic("audio/nomusic.mp3"));
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    // A play that fails leaves no record, so the list does not mix failed requests with sounds
    // that started.
    EXPECT_TRUE(audio().getRecords().empty());
    // Two plays and a preload asked for this name, so the miss is reported once per file and not
    // once per call.
    EXPECT_EQ(logCount("not found: audio/pass5.mp3"), 1);
    EXPECT_EQ(logCount("not found: audio/nomusic.mp3"), 1);
    // The rest still works.
    EXPECT_NE(audio().playEffect("audio/cash.wav"), 0u);
}

TEST_F(Audio, UndecodableFilesLogOnceAndPlayNothing)
{
    EXPECT_FALSE(audio().preloadEffect("audio/broken.mp3"));
    EXPECT_EQ(audio().playEffect("audio/broken.mp3"), 0u);
    EXPECT_FALSE(audio().playBackgroundMusic("audio/broken.mp3"));
    EXPECT_TRUE(audio().getRecords().empty());
    EXPECT_EQ(logCount("cannot decode"), 1) << "one line for a bad file, however it is asked for";
}

TEST_F(Audio, MusicPausesResumesAndStops)
{
    ASSERT_TRUE(audio().preloadBackgroundMusic("audio/music.wav"));
    EXPECT_FALSE(audio().isBackgroundMusicPlaying()) << "preloading plays nothing";
    ASSERT_TRUE(audio().playBackgroundMusic("audio/music.wav"));
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().pauseBackgroundMusic();
    // Paused music counts as not playing, just like stopped music. Only a resume tells the two
    // apart: it brings back the first and not the second.
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().resumeBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying()) << "resume does not restart stopped music";
    EXPECT_TRUE(audio().playBackgroundMusic("audio/music.wav")) << "stopping kept the data";
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_F(Audio, LoopingMusicOutlivesItsLengthAndSingleMusicEnds)
{
    // The dummy device consumes sound in real time; music.wav lasts 150 ms.
    ASSERT_TRUE(audio().playBackgroundMusic("audio/music.wav", false));
    // The limit is generous for 150 ms of sound in case the machine is slow; the wait returns as
    // soon as the music ends.
    EXPECT_TRUE(musicEndsWithin(std::chrono::seconds(5)));
    ASSERT_TRUE(audio().playBackgroundMusic("audio/music.wav", true));
    // 600 ms is four times the length of the file, so music that did not loop would have ended by
    // then.
    EXPECT_FALSE(musicEndsWithin(std::chrono::milliseconds(600)));
}

TEST_F(Audio, EffectsStopSingly)
{
    // Both effects loop, since a tone of 60 ms could run out between the checks and look as if it
    // had been stopped.
    unsigned a = audio().playEffect("audio/cash.wav", true);
    unsigned b = audio().playEffect("audio/crash1.wav", true);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(audio().isEffectPlaying(a));
    audio().stopEffect(a);
    EXPECT_FALSE(audio().isEffectPlaying(a));
    EXPECT_TRUE(audio().isEffectPlaying(b));
    audio().stopAllEffects();
    EXPECT_FALSE(audio().isEffectPlaying(b));
}

TEST_F(Audio, MoreEffectsThanChannelsAllPlay)
{
    std::vector<unsigned> ids;
    // Loops do not end by themselves, so once the channels are full each further effect has to
    // take one from an older effect. The records still list all 100, those cut off included.
    for (int i = 0; i < 100; ++i)
        ids.push_back(audio().playEffect(i % 2 ? "audio/cash.wav" : "audio/crash1.wav", true));
    for (unsigned id : ids)
        EXPECT_NE(id, 0u);
    EXPECT_EQ(audio().getRecords().size(), 100u);
    EXPECT_TRUE(audio().isEffectPlaying(ids.back()));
    EXPECT_FALSE(audio().isEffectPlaying(ids.front())) << "the oldest made way";
}

TEST_F(Audio, PitchOtherThanOneIsLoggedOnceAndStillPlays)
{
    EXPECT_NE(audio().playEffect("audio/cash.wav", false, 1.5f), 0u);
    EXPECT_NE(audio().playEffect("audio/cash.wav", false, 0.5f), 0u);
    // Two different pitches give one line, so the notice is not repeated for each value.
    EXPECT_EQ(logCount("not supported"), 1);
    // The record keeps the pitch that was asked for, even though it is logged as not supported.
    EXPECT_FLOAT_EQ(audio().getRecords().at(0).pitch, 1.5f);
}

TEST_F(Audio, OutOfRangeValuesAreClamped)
{
    audio().setEffectsVolume(3.0f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 1.0f);
    audio().setEffectsVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.0f);
    audio().setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.5f);
    // The effects volume is 0 at this point, yet the recorded gain is 1: the record holds the
    // call's own gain, cut from 9 to 1, and not its product with the volume. Pan is cut from -7 to
    // -1 in the same way.
    audio().playEffect("audio/cash.wav", false, 1.0f, -7.0f, 9.0f);
    EXPECT_FLOAT_EQ(audio().getRecords().at(0).pan, -1.0f);
    EXPECT_FLOAT_EQ(audio().getRecords().at(0).gain, 1.0f);
}

TEST_F(Audio, WithoutAnyOutputSoundsAreStillRecorded)
{
    audio().end();
    // False here means that no device was opened, not that the engine is unusable: the calls below
    // still return ids and leave records.
    EXPECT_FALSE(audio().init(AudioOutput::None));
    EXPECT_FALSE(audio().isAudible());
    EXPECT_NE(audio().playEffect("audio/cash.wav"), 0u);
    // Files are still looked up without an output, so a missing one gives 0 and adds nothing to
    // the three records counted below.
    EXPECT_EQ(audio().playEffect("audio/none.wav"), 0u);
    EXPECT_TRUE(audio().playBackgroundMusic("audio/music.wav"));
    // Whether music plays is tracked even with no device behind it, so code that asks behaves the
    // same in a silent run.
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    auto records = audio().getRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].file, "audio/cash.wav");
    EXPECT_EQ(records[1].kind, Kind::Music);
    EXPECT_EQ(records[2].kind, Kind::PauseMusic);
}

TEST_F(Audio, UnknownDriverFallsBackToTheSilentDevice)
{
    audio().end();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before the variable is changed, because setenv may invalidate the pointer that getenv
    // returned.
    std::string saved = old ? old : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    bool ok = audio().init();
    // Put back right after init has used it, so that later tests open the driver the run was
    // started with.
    old ? ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
    // Init succeeds because a device did open; isAudible is what tells that nobody can hear it.
    // With AudioOutput::None init itself returns false.
    EXPECT_TRUE(ok);
    EXPECT_FALSE(audio().isAudible());
    EXPECT_NE(audio().playEffect("audio/cash.wav"), 0u);
    EXPECT_TRUE(audio().playBackgroundMusic("audio/music.wav"));
}

// SDL_mixer and the decoders it brings are loaded when sound is first wanted,
// not with the program: a silent game (headless, muted) never loads them.
TEST(AudioLibrary, IsLoadedOnlyWhenSoundIsFirstWanted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a child process of its own, nothing loaded yet
    // A loaded library stays visible to the whole process, and the Audio fixture would load it by
    // opening a device, so this is a plain test with a child process. The child gives its verdict
    // as the exit status and prints the four values to stderr, where EXPECT_EXIT matches them, so
    // a failure shows which one was wrong.
    EXPECT_EXIT(
        {
            engine::setLogQuiet(true);
            const bool before = engine::isMixerLibraryLoaded();
            AudioEngine& a = AudioEngine::getInstance();
            a.init(AudioOutput::None);
            a.playEffect("audio/none.wav");
            const bool silent = engine::isMixerLibraryLoaded();
            a.end();
            const bool opened = a.init(AudioOutput::Device);
            const bool after = engine::isMixerLibraryLoaded();
            std::fprintf(stderr, "before %d silent %d opened %d after %d\n", before, silent, opened, after);
            std::exit(!before && !silent && opened && after ? 0 : 1);
        },
        testing::ExitedWithCode(0), "before 0 silent 0 opened 1 after 1");
}

TEST_F(Audio, UseBeforeInitOpensTheDevice)
{
    audio().end();
    EXPECT_FALSE(audio().isInitialized());
    // The first play opens the output by itself, so a caller that never ran init still gets a
    // valid id.
    EXPECT_NE(audio().playEffect("audio/cash.wav"), 0u);
    EXPECT_TRUE(audio().isInitialized());
}

#ifdef DRAVELLO_TEST_HAVE_LAME
// The test encodes its own MP3 files, which needs LAME, so it exists only in builds that have it.
TEST_F(Audio, Mp3EffectsAndMusicDecode)
{
    writeMp3(m_dir + "/audio/cash.mp3", tone(200));
    writeMp3(m_dir + "/audio/music.mp3", tone(300, 330));
    EXPECT_TRUE(audio().preloadEffect("audio/cash.mp3"));
    EXPECT_NE(audio().playEffect("audio/cash.mp3"), 0u);
    EXPECT_TRUE(audio().playBackgroundMusic("audio/music.mp3"));
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // No log line means that real MP3 data passed both as effect and as music, which the broken
    // file cannot show.
    EXPECT_EQ(logCount("Audio:"), 0);
}
#endif

} // namespace
