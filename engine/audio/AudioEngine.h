#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One thing the engine was asked to do with sound, in order. Effects and music
// are recorded when they start; the stop, pause and resume requests always.
struct AudioRecord {
    enum class Kind { Effect, Music, StopEffect, StopAllEffects, StopMusic, PauseMusic, ResumeMusic };

    Kind kind = Kind::Effect;
    std::string file; // the name as the game gave it ("audio/cash.mp3")
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;
    float gain = 1.0f;
};

// Where the sound goes. Device opens the system's audio device and falls back
// to SDL's silent "dummy" device (headless, CI); None opens nothing and only
// checks that files exist. Everything behaves the same for the game either way.
enum class AudioOutput { Device, None };

// Effects and background music on SDL_mixer. Files are found through
// FileUtils; a missing or undecodable file logs one line and plays nothing.
class AudioEngine {
public:
    static AudioEngine& getInstance();

    // Called on first use when not called before; true once sound can be
    // played (into the dummy device if need be), false for None.
    bool init(AudioOutput output = AudioOutput::Device);
    // Stops everything and frees all sounds; init() may follow.
    void end();
    bool isInitialized() const;
    // True when sound reaches a real device; false for the dummy device and None.
    bool isAudible() const;
    // Sample frames mixed since the device opened: where a recording of the
    // output stands now.
    std::uint64_t mixedFrames() const;

    // Effects not preloaded are loaded on their first play. Any thread may
    // preload: decoding lets other calls through meanwhile, and a play or
    // preload of a file being decoded waits for it. With `error`, a failure
    // is told there instead of logged (for the caller to log on the main
    // thread); either way it is told once.
    bool preloadEffect(const std::string& file, std::string* error = nullptr);
    // Whether a preload or play has loaded it (without a mixer: found it).
    bool isEffectLoaded(const std::string& file) const;
    // Plays once or looping. pitch other than 1 is not supported (logged once,
    // played at 1); pan -1 (left) to 1 (right); gain 0 to 1. Returns an id for
    // stopEffect, 0 when nothing plays. With every channel busy the oldest
    // effect makes way.
    unsigned int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                            float gain = 1.0f);
    void stopEffect(unsigned int id);
    // False once the effect has ended or made way (always false without a mixer).
    bool isEffectPlaying(unsigned int id) const;
    void stopAllEffects();
    // 0 to 1, applied to playing effects too (default 1).
    void setEffectsVolume(float volume);
    float getEffectsVolume() const;

    // As preloadEffect, for the music.
    bool preloadBackgroundMusic(const std::string& file, std::string* error = nullptr);
    bool isBackgroundMusicLoaded(const std::string& file) const;
    // Starts from the beginning, looping by default; false when nothing plays.
    bool playBackgroundMusic(const std::string& file, bool loop = true);
    // Keeps the music loaded for the next play unless `releaseData`.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True while music plays (not when paused, stopped or over).
    bool isBackgroundMusicPlaying() const;
    // 0 to 1 (default 1).
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const;

    // The latest records, oldest first (at most kMaxRecords are kept).
    std::vector<AudioRecord> getRecords() const;
    void clearRecords();
    static constexpr std::size_t kMaxRecords = 4096;

    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

private:
    AudioEngine();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
