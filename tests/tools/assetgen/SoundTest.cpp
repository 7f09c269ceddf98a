// The built sounds, decoded the way the game's audio library decodes them.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>

#include "game/app/SoundMix.h"
#include "tests/tools/assetgen/BuiltAssets.h"
#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Sound.h"

using namespace assetgen;
using namespace assettest;

namespace {

// Decodes an MP3 to float samples with gapless decoding (encoder delay and padding removed).
bool decode(const std::string& path, Pcm& pcm, long& rate, std::string& error)
{
    // The static runs mpg123_init once, on the first call, and remembers the outcome, so later
    // calls reuse it instead of starting the library again.
    static const bool ready = mpg123_init() == MPG123_OK;
    if (!ready) {
        error = "mpg123 did not start";
        return false;
    }
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clearing the accepted formats and then adding just 32-bit float ones is what makes the cast
    // to float in the read loop valid. With the default formats the bytes could be 16-bit
    // integers.
    mpg123_format_none(h);
    for (long r : {44100L, 22050L, 48000L})
        mpg123_format(h, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    bool ok = mpg123_open(h, path.c_str()) == MPG123_OK;
    int channels = 0, encoding = 0;
    // The format can be asked for only once a file is open; this call fills the caller's rate and
    // the channel count that pcm needs.
    if (ok)
        ok = mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK;
    if (ok) {
        pcm.channels = channels;
        std::vector<unsigned char> buf(65536);
        size_t done = 0;
        int r;
        // The last read may return MPG123_DONE together with bytes, so a nonzero done still enters
        // the body, which stores them and then breaks. A read that ends with no bytes leaves the
        // loop through the condition.
        while ((r = mpg123_read(h, buf.data(), buf.size(), &done)) == MPG123_OK || r == MPG123_NEW_FORMAT || done) {
            const float* f = reinterpret_cast<const float*>(buf.data());
            // done counts bytes, so a full buffer of 65536 gives 16384 floats, interleaved by
            // channel.
            pcm.samples.insert(pcm.samples.end(), f, f + done / sizeof(float));
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                break;
        }
        // Success means the decoder reached the end of the stream. After any other result pcm may
        // hold a partial sound.
        ok = r == MPG123_DONE;
    }
    if (!ok)
        error = path + ": " + mpg123_strerror(h);
    mpg123_close(h);
    mpg123_delete(h);
    return ok;
}

// Takes an amplitude ratio: 1 gives 0 dB, 0.5 about -6 dB, and 0 gives minus infinity.
double decibels(double v) { return 20 * std::log10(v); }

// Looks at the samples of all channels together and returns 0 for an empty sound.
double peakOf(const Pcm& p)
{
    double m = 0;
    for (float s : p.samples)
        m = std::max(m, static_cast<double>(std::abs(s)));
    return m;
}

} // namespace

TEST(Sounds, EffectsAreShortEvenlyLoudAndStartAndEndQuietly)
{
    std::vector<std::pair<std::string, double>> loudness;
    for (const std::string& name : effectNames()) {
        Pcm pcm;
        long rate = 0;
        std::string error;
        ASSERT_TRUE(decode(assetsDir() + "/" + name, pcm, rate, error)) << error;
        EXPECT_EQ(rate, kSampleRate) << name;
        const double seconds = static_cast<double>(pcm.frames()) / rate;
        EXPECT_GT(seconds, 0.3) << name;
        EXPECT_LT(seconds, 4.0) << name;
        EXPECT_LT(peakOf(pcm), 0.99) << name << " clips";
        // Two milliseconds of frames times the channels: at 44100 Hz 88.2 is cut to 88 frames, or
        // 176 values in stereo. The loop walks them backwards from the end.
        const size_t edge = static_cast<size_t>(0.002 * rate) * pcm.channels;
        for (size_t i = 0; i < edge; ++i) {
            EXPECT_LT(std::abs(pcm.samples[pcm.samples.size() - 1 - i]), 0.05) << name << " ends with a click";
        }
        EXPECT_LT(std::abs(pcm.samples.front()), 0.05) << name << " starts with a click";
        loudness.push_back({name, decibels(windowedLoudness(pcm))});
    }
    std::vector<double> levels;
    for (const auto& [n, db] : loudness)
        levels.push_back(db);
    std::sort(levels.begin(), levels.end());
    // The list is sorted first, so the middle element is the median; with eleven effects that is
    // index 5. Unlike a mean, it hardly moves when one effect is far too loud, so the check below
    // names the culprit.
    const double median = levels[levels.size() / 2];
    for (const auto& [name, db] : loudness)
        EXPECT_NEAR(db, median, 2.0) << name;
}

TEST(Sounds, MusicLastsAMinuteAndLoopsWithoutAClick)
{
    Pcm pcm;
    long rate = 0;
    std::string error;
    ASSERT_TRUE(decode(assetsDir() + "/" + musicName(), pcm, rate, error)) << error;
    // This must stop the test on failure, because the indexing below, 2 * i + c, assumes two
    // interleaved channels.
    ASSERT_EQ(pcm.channels, 2);
    EXPECT_EQ(rate, kSampleRate);
    // gapless decoding gives back exactly the loop: no silence padded at either end
    const size_t frames = pcm.frames();
    EXPECT_EQ(frames, static_cast<size_t>(std::lround(musicLoopSeconds() * kSampleRate)));
    EXPECT_GE(static_cast<double>(frames) / rate, 60.0);
    EXPECT_LT(peakOf(pcm), 0.99);
    // the step from the last frame to the first is no bigger than the steps inside the tune
    std::vector<double> steps;
    for (size_t i = 1; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            steps.push_back(std::abs(pcm.samples[2 * i + c] - pcm.samples[2 * (i - 1) + c]));
    // nth_element puts the 99th percentile in its place without sorting the millions of steps.
    // Using it instead of the maximum keeps a few sharp attacks in the tune from excusing a click
    // at the join.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const double typical = steps[steps.size() * 99 / 100];
    for (int c = 0; c < 2; ++c) {
        const double join = std::abs(pcm.samples[c] - pcm.samples[2 * (frames - 1) + c]);
        EXPECT_LE(join, typical) << "channel " << c;
    }
    // and it is music all the way through: no silent stretch longer than half a second
    const size_t window = rate / 2;
    for (size_t start = 0; start + window <= frames; start += window / 2) {
        double sum = 0;
        // Sums the squares of the left channel over half a second. The windows advance by a
        // quarter second, so neighbours overlap by half.
        for (size_t i = start; i < start + window; ++i)
            sum += pcm.samples[2 * i] * pcm.samples[2 * i];
        EXPECT_GT(std::sqrt(sum / window), 0.01) << "quiet at " << static_cast<double>(start) / rate << " s";
    }
}

// At the game's levels every effect stands out of the music, and the music's
// peak plus the loudest effect's leaves the top decibel free.
TEST(Sounds, AtTheGamesLevelsEveryEffectIsHeardOverTheMusic)
{
    Pcm music;
    long rate = 0;
    std::string error;
    ASSERT_TRUE(decode(assetsDir() + "/" + musicName(), music, rate, error)) << error;
    double sum = 0;
    for (float s : music.samples)
        sum += double(s) * s;
    // The volume scales amplitude, so it is multiplied in before taking the logarithm. The level
    // is the RMS over the whole track and both channels.
    const double musicDb = decibels(std::sqrt(sum / music.samples.size()) * soundmix::kMusicVolume);
    const double musicPeak = peakOf(music) * soundmix::kMusicVolume;
    for (const std::string& name : effectNames()) {
        Pcm pcm;
        ASSERT_TRUE(decode(assetsDir() + "/" + name, pcm, rate, error)) << error;
        const double db = decibels(windowedLoudness(pcm) * soundmix::kEffectsVolume);
        EXPECT_GE(db - musicDb, 6.0) << name << " at " << db << " dBFS over the music at " << musicDb;
        // Peaks are added as amplitudes, the worst case of both falling on the same instant: 0.5
        // and 0.3 make 0.8, about -1.9 dB, which passes.
        EXPECT_LE(decibels(peakOf(pcm) * soundmix::kEffectsVolume + musicPeak), -1.0) << name;
    }
}

TEST(Sounds, RenderingTwiceGivesTheSameSamples)
{
    for (const std::string& name : {std::string("audio/crash2.mp3"), std::string("audio/fire.mp3")}) {
        // Renders afresh instead of reading the built files, and compares lengths and floats
        // exactly, so state left over from the first render would show up here.
        const Pcm a = renderEffect(name), b = renderEffect(name);
        EXPECT_EQ(a.samples, b.samples) << name;
    }
}
