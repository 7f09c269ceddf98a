// The game's mixed sound, recorded through SDL's disk audio driver while the
// game plays at its own pace: music on the main screen, then a run with
// crashes, sales and whooshes over it, some of them landing on the same frame.
#include "tests/support/GameFixture.h"

#include "engine/audio/AudioEngine.h"
#include "game/menus/MainScreen.h"
#include "game/menus/TutorialScene.h"
#include "game/run/GameScene.h"
#include "game/state/Conf.h"
#include "game/street/ObjectCreator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;

double decibels(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

} // namespace

class MixTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_file = (dataDir() / "mix.f32").string();
        AudioEngine::getInstance().end();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_file.c_str(), 1);
        ASSERT_TRUE(AudioEngine::getInstance().init(AudioOutput::Device));
        ASSERT_TRUE(AudioEngine::getInstance().isAudible()) << "SDL's disk audio driver did not open";
    }
    void TearDown() override
    {
        AudioEngine::getInstance().end();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("SDL_DISKAUDIOFILE");
        GameFixture::TearDown();
    }

    // Frames at the pace of the mixer, so that the recording follows the game
    // however busy the machine is: every frame stands for 1/60 s more of the
    // recording. A frame waits for the mixer to make it (a second at most, so a
    // stalled driver cannot hang the test); when the game is the slow one, it
    // keeps within 0.1 s of where the mixer stands.
    void play(int frames)
    {
        constexpr std::uint64_t kFrame = kRate / 60, kLag = kRate / 10;
        for (int i = 0; i < frames; ++i) {
            step(1);
            const std::uint64_t mixed = AudioEngine::getInstance().mixedFrames();
            m_due = std::max(m_due + kFrame, mixed > kLag ? mixed - kLag : 0);
            const auto giveUp = Clock::now() + std::chrono::seconds(1);
            while (AudioEngine::getInstance().mixedFrames() < m_due && Clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    template <class Pred>
    bool playUntil(Pred done, int maxFrames)
    {
        for (int i = 0; i < maxFrames && !done(); ++i)
            play(1);
        return done();
    }
    // Where the recording stands, in seconds: what the mixer has made so far.
    double now() const { return double(AudioEngine::getInstance().mixedFrames()) / kRate; }

    // The run's next contact on the car, placed as the street would bring it.
    void onCar(GameScene* run, Sprite* other, float lanes)
    {
        ASSERT_NE(other, nullptr);
        other->stopAllActions();
        other->setPosition(run->getPlayer()->getPosition() +
                           Vec2(0, -lanes * static_cast<float>(Conf::getInstance()->lane)));
    }
    void crash(GameScene* run)
    {
        float t = 0;
        onCar(run, run->getFactory()->createTraffic(t), 0.3f - 1.5f);
    }
    void sale(GameScene* run) { onCar(run, run->getFactory()->createCharacter(), 0.3f - 1.0f); }
    void whoosh() { AudioEngine::getInstance().playEffect("audio/pass3.mp3", false, 1.0f, 0.0f, 1.0f); }

    std::vector<float> recording()
    {
        std::ifstream in(m_file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }
    // RMS (of both channels) of the 300 ms window from `at` seconds.
    static double windowRms(const std::vector<float>& s, double at)
    {
        const size_t from = static_cast<size_t>(std::max(0.0, at) * kRate) * 2;
        const size_t to = std::min(s.size(), from + static_cast<size_t>(0.3 * kRate) * 2);
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += double(s[i]) * s[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0;
    }
    // The loudest 300 ms window starting within [from, to] seconds.
    static double loudest(const std::vector<float>& s, double from, double to)
    {
        double best = 0;
        for (double at = from; at <= to; at += 0.01)
            best = std::max(best, windowRms(s, at));
        return best;
    }

    std::string m_file;
    std::uint64_t m_due = 0; // the recording's frame the game has reached
};

TEST_F(MixTest, CrashesSalesAndWhooshesOverTheMusicStayAtOrBelowMinusOneDbfsAndAreHeard)
{
    launch();
    ASSERT_TRUE(playUntil([&] { return runningLayer<MainScreen>() != nullptr; }, 400));
    play(30);
    const double musicFrom = now();
    play(120);
    const double musicTo = now();
    ASSERT_TRUE(AudioEngine::getInstance().isBackgroundMusicPlaying());

    // Lives enough that the traffic the car meets on its own cannot end the run.
    Conf::getInstance()->shopItems.at(0).count = 12;
    tapNode(runningLayer<MainScreen>()->m_pPlayItem);
    ASSERT_TRUE(playUntil([&] { return runningLayer<TutorialScene>() != nullptr; }, 200));
    play(60);
    tap(640, 360);
    ASSERT_TRUE(playUntil([&] { return runningLayer<GameScene>() != nullptr; }, 200));
    GameScene* run = runningLayer<GameScene>();
    play(120); // the car drives in; the engine start plays out

    struct Event {
        const char* what;
        double at;
    };
    std::vector<Event> events;
    auto immune = [&] { return run->isHit(); };
    sale(run);
    events.push_back({"a sale", now()});
    play(90);
    whoosh();
    events.push_back({"a whoosh", now()});
    play(110);
    ASSERT_TRUE(playUntil([&] { return !immune(); }, 200));
    crash(run);
    events.push_back({"a crash", now()});
    play(120);
    // The loudest moment: all three on one frame.
    ASSERT_TRUE(playUntil([&] { return !immune(); }, 200));
    crash(run);
    sale(run);
    whoosh();
    events.push_back({"a crash, a sale and a whoosh", now()});
    play(120);
    ASSERT_TRUE(playUntil([&] { return !immune(); }, 200));
    sale(run);
    whoosh();
    crash(run);
    events.push_back({"a sale, a whoosh and a crash", now()});
    play(150);
    EXPECT_LE(run->getLives(), 9u);
    EXPECT_GE(run->getPizzas(), 3u);
    AudioEngine::getInstance().end(); // closes the file

    const std::vector<float> s = recording();
    ASSERT_GT(s.size(), static_cast<size_t>(kRate * 2 * 10)) << "recorded too little";
    float peak = 0;
    size_t peakAt = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > peak)
            peak = std::abs(s[i]), peakAt = i;
    std::printf("mix: peak %.1f dBFS at %.2f s\n", decibels(peak), double(peakAt / 2) / kRate);
    EXPECT_LE(decibels(peak), -1.0) << "at " << double(peakAt / 2) / kRate << " s";

    // The music is there, under everything the run adds.
    double bed = 0;
    int windows = 0;
    for (double at = musicFrom; at + 0.3 <= musicTo; at += 0.3, ++windows)
        bed += windowRms(s, at) * windowRms(s, at);
    ASSERT_GT(windows, 0);
    bed = std::sqrt(bed / windows);
    EXPECT_GT(decibels(bed), -36.0) << "the music is hardly there";
    for (const Event& e : events) {
        const double rise = decibels(loudest(s, e.at - 0.1, e.at + 1.0)) - decibels(bed);
        std::printf("mix: %s at %.2f s: %.1f dB over the music (%.1f dBFS RMS)\n", e.what, e.at, rise, decibels(bed));
        EXPECT_GE(rise, 6.0) << e.what << " at " << e.at << " s is lost in the music";
    }
}
