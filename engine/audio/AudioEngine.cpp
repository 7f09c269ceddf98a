/*
 * Plays sound effects and background music through SDL_mixer and keeps a ring of records of the
 * sounds and stops asked for. State lives in Impl behind one mutex; the mixer's own thread works
 * outside that mutex, running the limiter and counting frames. The first load or play initializes
 * the engine if init() was not called. Loading drops the lock while a file is decoded, and the
 * `decoding` set keeps two threads off the same name. If no mixer can be opened, playing a file
 * that exists still succeeds and is recorded, so callers need no special case.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/MixerLibrary.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace engine {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kChannels = 32;

// NaN and both infinities become 1, full volume. The test comes first because std::clamp would let
// a NaN through to the rounding in mixVolume.
float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }

// Maps 0..1 to SDL_mixer's integer scale, whose top is 128: 0.5 gives 64.
int mixVolume(float v) { return static_cast<int>(std::lround(clamp01(v) * MIX_MAX_VOLUME)); }

// The state last asked for. A track that ends by itself leaves it at Playing, which is why
// isBackgroundMusicPlaying also asks the mixer.
enum class MusicState { Stopped, Playing, Paused };

// The last stage of the mix. The device runs on float samples, which SDL sums
// without clipping, so a crash, the cash sound and a whoosh landing together
// on a loud bar of music may add up past full scale; this brings such moments
// down to the ceiling at once and lets the gain recover over a fifth of a
// second. The game's levels leave it idle most of the time.
class Limiter {
public:
    static constexpr float kCeiling = 0.84f; // -1.5 dBFS

    // `count` counts samples over all channels, interleaved, and `channels` must be at least 1.
    // Each frame gets one gain, taken from its loudest channel, so the balance between left and
    // right is kept.
    void run(float* samples, int count, int channels)
    {
        for (int i = 0; i + channels <= count; i += channels) {
            float peak = 0;
            for (int c = 0; c < channels; ++c)
                peak = std::max(peak, std::abs(samples[i + c]));
            // Recovery comes before the peak test, so a gain that has crept up too far is cut
            // again within the same frame. With kRelease at 1/8820, a gain of 0.5 is back at about
            // 0.82 after 8820 frames.
            m_gain += (1.0f - m_gain) * kRelease;
            // With gain 1 and a peak of 1.68 the gain drops to 0.84 / 1.68 = 0.5, and the frame
            // leaves at exactly the ceiling. The division is sound because a peak of zero cannot
            // pass the test.
            if (peak * m_gain > kCeiling)
                m_gain = kCeiling / peak;
            for (int c = 0; c < channels; ++c)
                samples[i + c] *= m_gain;
        }
    }
    void reset() { m_gain = 1.0f; }

private:
    static constexpr float kRelease = 1.0f / (0.2f * kFrequency);
    // Kept from one call to the next, so a recovery goes on smoothly across chunk borders.
    float m_gain = 1.0f;
};

} // namespace

struct AudioEngine::Impl {
    mutable std::mutex mutex;
    std::condition_variable decoded; // a file left `decoding`
    bool initialized = false;
    bool mixer = false;                // SDL_mixer is open (real or dummy device)
    const MixerLibrary* mix = nullptr; // its functions, once it was wanted
    bool audible = false;
    // True while this object holds a reference on SDL's audio subsystem that it must give back
    // with SDL_QuitSubSystem.
    bool sdlAudio = false;

    // Owned here and freed in endLocked. The key is the name as the caller gave it, not the
    // resolved path.
    std::map<std::string, Mix_Chunk*> effects;
    std::set<std::string> effectPaths; // None mode: names known to exist
    // A name in here is not tried again until endLocked clears the set.
    std::set<std::string> failed;      // names already reported missing or undecodable
    std::set<std::string> decoding;    // names being decoded (the lock is let go meanwhile)
    struct Channel {
        // 0 means stopped or unused. The id stays when an effect ends by itself, so a match alone
        // does not prove that it still sounds.
        unsigned int id = 0;
        // The effect's own gain, kept so that setEffectsVolume can work out the channel's volume
        // again.
        float gain = 1.0f;
        // Whether the last effect on this channel was panned, and so whether the next one must
        // undo it.
        bool panned = false;
    };
    std::vector<Channel> channels;
    unsigned int nextId = 1;
    float effectsVolume = 1.0f;
    bool pitchWarned = false;

    // A null value marks a file that was found while no mixer was open.
    std::map<std::string, Mix_Music*> music;
    std::string musicFile;
    MusicState musicState = MusicState::Stopped;
    float musicVolume = 1.0f;

    static constexpr std::size_t kRecordedName = 48;
    std::vector<AudioRecord> records; // kMaxRecords once the first is made
    std::size_t recordsFirst = 0, recordsCount = 0;
    Limiter limiter;                           // used by the mixer's thread only
    std::atomic<std::uint64_t> mixedFrames{0}; // written by the mixer's thread
    int deviceChannels = 2;
    SDL_AudioFormat deviceFormat = AUDIO_F32SYS;

    // Needs the mutex held. The result says whether a mixer is open, not whether initialization
    // was done.
    bool initLocked(AudioOutput output);
    void endLocked();
    void ensureInit()
    {
        // An earlier init() with AudioOutput::None counts too, so a later play does not open the
        // device.
        if (!initialized)
            initLocked(AudioOutput::Device);
    }
    bool openMixer();
    using Lock = std::unique_lock<std::mutex>;
    // Each says what failed in `error` when given one, else logs it.
    std::string resolve(const std::string& file, std::string* error);
    // Enters and returns with the lock held but may release it in between, so callers must not
    // carry iterators or assumptions about the state across the call.
    bool loadEffect(Lock& lock, const std::string& file, std::string* error = nullptr);
    Mix_Music* loadMusic(Lock& lock, const std::string& file, std::string* error = nullptr);
    // Until no other thread decodes `file`.
    void waitForDecoding(Lock& lock, const std::string& file)
    {
        // The predicate is tested again after each wake, since notify_all also wakes threads that
        // wait for other names.
        decoded.wait(lock, [&] { return !decoding.count(file); });
    }
    static void report(std::string message, std::string* error)
    {
        if (error)
            *error = std::move(message);
        else
            log(LogLevel::Warn, "%s", message.c_str());
    }
    // A ring of records whose names keep their room: recording a sound in
    // the middle of a run allocates nothing.
    void record(AudioRecord::Kind kind, const std::string& file, bool loop, float pitch, float pan, float gain)
    {
        // The first record pays for the whole ring and the room for its names.
        if (records.empty()) {
            records.resize(kMaxRecords);
            for (AudioRecord& r : records)
                r.file.reserve(kRecordedName);
        }
        // When the ring is full this slot is the oldest record. With room for 4, first 2 and count
        // 4, slot (2 + 4) % 4 = 2 is overwritten and first moves on to 3.
        AudioRecord& r = records[(recordsFirst + recordsCount) % kMaxRecords];
        if (recordsCount == kMaxRecords)
            recordsFirst = (recordsFirst + 1) % kMaxRecords;
        else
            ++recordsCount;
        r.kind = kind;
        // Assigning copies into the string's existing room; a name longer than kRecordedName may
        // still allocate.
        r.file.assign(file);
        r.loop = loop;
        r.pitch = pitch;
        r.pan = pan;
        r.gain = gain;
    }
    int freeChannel();
};

bool AudioEngine::Impl::openMixer()
{
    // Float samples, so that the mix can pass full scale and be limited after.
    if (mix->OpenAudio(kFrequency, AUDIO_F32SYS, 2, kChunkSamples) != 0) {
        log(LogLevel::Info, "Audio: cannot open the audio device (%s)", SDL_GetError());
        return false;
    }
    int frequency = 0;
    // The device may differ from what was asked for. The callback reads these values without the
    // mutex, so they must be set before it is installed.
    mix->QuerySpec(&frequency, &deviceFormat, &deviceChannels);
    limiter.reset();
    mixedFrames = 0;
    // Runs on the mixer's thread and must not take the mutex. It holds a plain pointer to this
    // Impl, so endLocked removes it before the mixer closes.
    mix->SetPostMix(
        [](void* self, Uint8* stream, int bytes) {
            auto* d = static_cast<Impl*>(self);
            // The limiter reads floats only; a device in another format gets its mix unchanged.
            if (d->deviceFormat == AUDIO_F32SYS)
                d->limiter.run(reinterpret_cast<float*>(stream), bytes / int(sizeof(float)), d->deviceChannels);
            // Float stereo makes 32 / 8 * 2 = 8 bytes a frame, so 8192 bytes count as 1024 frames.
            // The max keeps the divisor from being zero.
            const int frameBytes = SDL_AUDIO_BITSIZE(d->deviceFormat) / 8 * std::max(d->deviceChannels, 1);
            d->mixedFrames += static_cast<std::uint64_t>(bytes / frameBytes);
        },
        this);
    return true;
}

bool AudioEngine::Impl::initLocked(AudioOutput output)
{
    // Once initialized, a call with another output changes nothing until end().
    if (initialized)
        return mixer;
    // Set before anything is tried, so a failure is remembered and not repeated with each sound.
    initialized = true;
    if (output == AudioOutput::None) {
        log(LogLevel::Info, "Audio: no output; sounds are only recorded");
        return false;
    }
    std::string why;
    if (!(mix = mixerLibrary(&why))) {
        log(LogLevel::Warn, "Audio: %s; sounds are only recorded", why.c_str());
        return false;
    }
    // The system's device first, then SDL's silent dummy device.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        sdlAudio = true;
        mixer = openMixer();
        if (!mixer) {
            // SDL picks its driver when the subsystem starts, so it must be shut down before the
            // dummy driver can be chosen.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudio = false;
        }
    } else {
        log(LogLevel::Info, "Audio: no audio driver (%s)", SDL_GetError());
    }
    if (!mixer) {
        // The override priority makes the hint win over a driver named in the environment.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            sdlAudio = true;
            mixer = openMixer();
        }
        // The driver is already chosen by now; clearing the hint lets a later init try the
        // system's device again.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!mixer) {
            if (sdlAudio)
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudio = false;
            log(LogLevel::Warn, "Audio: no audio at all; sounds are only recorded");
            return false;
        }
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    // Also false when the system's own choice was the dummy driver.
    audible = driver && SDL_strcmp(driver, "dummy") != 0;
    int want = MIX_INIT_MP3 | MIX_INIT_OGG;
    int have = mix->Init(want);
    if (!(have & MIX_INIT_MP3))
        log(LogLevel::Warn, "Audio: MP3 decoding unavailable (%s)", SDL_GetError());
    mix->AllocateChannels(kChannels);
    // Filled only when a mixer is open. Loops over `channels` therefore do nothing without one and
    // do not touch `mix`, which may be null.
    channels.assign(kChannels, Channel{});
    // Applies a volume that was set before the mixer was open.
    mix->VolumeMusic(mixVolume(musicVolume));
    log(LogLevel::Info, "Audio: playing through \"%s\"%s", driver ? driver : "?", audible ? "" : " (silent)");
    return true;
}

void AudioEngine::Impl::endLocked()
{
    if (!initialized)
        return;
    // After SDL_Quit (at process exit) the device is gone: leave it be.
    if (sdlAudio && SDL_WasInit(SDL_INIT_AUDIO) == 0)
        mixer = sdlAudio = false;
    if (mixer) {
        // Order matters: the callback goes first, then playback halts, and only then are the
        // chunks and music freed that the mixer was reading.
        mix->SetPostMix(nullptr, nullptr);
        mix->HaltChannel(-1);
        mix->HaltMusic();
        for (auto& [name, chunk] : effects)
            mix->FreeChunk(chunk);
        for (auto& [name, m] : music)
            mix->FreeMusic(m);
        mix->CloseAudio();
        mix->Quit();
    }
    if (sdlAudio)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Forgetting names and failures makes the next init look for files afresh. Volumes, records
    // and the id counter outlive end().
    effects.clear();
    effectPaths.clear();
    music.clear();
    failed.clear();
    channels.clear();
    musicFile.clear();
    musicState = MusicState::Stopped;
    initialized = mixer = audible = sdlAudio = false;
}

std::string AudioEngine::Impl::resolve(const std::string& file, std::string* error)
{
    std::string path = FileUtils::getInstance().fullPathForFilename(file);
    // The insert succeeds only the first time, so a missing file is reported once however often it
    // is asked for.
    if (path.empty() && failed.insert(file).second)
        report("Audio: sound file not found: " + file, error);
    return path;
}

// Decoding lets the lock go, so that sounds play meanwhile; a second caller
// for the same file waits for the first instead of decoding it again.
bool AudioEngine::Impl::loadEffect(Lock& lock, const std::string& file, std::string* error)
{
    // After the wait the sets below hold the first caller's result, good or bad.
    waitForDecoding(lock, file);
    if (effects.count(file) || effectPaths.count(file))
        return true;
    if (failed.count(file))
        return false;
    std::string path = resolve(file, error);
    if (path.empty())
        return false;
    // Without a mixer it is enough that the file exists.
    if (!mixer) {
        effectPaths.insert(file);
        return true;
    }
    // Must be entered before the lock is let go: it holds back other callers for this name, and
    // end() as well.
    decoding.insert(file);
    lock.unlock();
    SDL_RWops* source = FileUtils::getInstance().openFile(path);
    // The 1 hands the source over to SDL_mixer, which closes it even if decoding fails.
    Mix_Chunk* chunk = source ? mix->LoadWAV_RW(source, 1) : nullptr;
    // Read at once on this thread, before another SDL call can replace the message.
    const std::string why = chunk ? std::string() : SDL_GetError();
    lock.lock();
    decoding.erase(file);
    // Waiters need the lock to go on, so they see the result that is stored below although they
    // are notified first.
    decoded.notify_all();
    if (!chunk) {
        failed.insert(file);
        report("Audio: cannot decode " + path + ": " + why, error);
        return false;
    }
    effects[file] = chunk;
    return true;
}

// Null means either a failure or that there is no mixer; callers tell them apart by whether
// `music` has the name.
Mix_Music* AudioEngine::Impl::loadMusic(Lock& lock, const std::string& file, std::string* error)
{
    // Effects and music share `decoding`, so loading one name as both happens in turn.
    waitForDecoding(lock, file);
    if (auto it = music.find(file); it != music.end())
        return it->second;
    if (failed.count(file))
        return nullptr;
    std::string path = resolve(file, error);
    if (path.empty())
        return nullptr;
    if (!mixer) {
        music[file] = nullptr; // known to exist; nothing to decode it with
        return nullptr;
    }
    // The music streams from its source and closes it when freed.
    decoding.insert(file);
    lock.unlock();
    SDL_RWops* source = FileUtils::getInstance().openFile(path);
    Mix_Music* m = source ? mix->LoadMUS_RW(source, 1) : nullptr;
    const std::string why = m ? std::string() : SDL_GetError();
    lock.lock();
    decoding.erase(file);
    decoded.notify_all();
    if (!m) {
        failed.insert(file);
        report("Audio: cannot decode " + path + ": " + why, error);
        return nullptr;
    }
    music[file] = m;
    return m;
}

// Needs an open mixer. Takes the first idle channel, or else cuts off the oldest effect to make
// room.
int AudioEngine::Impl::freeChannel()
{
    // Ids grow with every play, so the smallest is the oldest effect.
    int oldest = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (!mix->Playing(ch))
            return ch;
        if (channels[size_t(ch)].id < channels[size_t(oldest)].id)
            oldest = ch;
    }
    mix->HaltChannel(oldest);
    return oldest;
}

AudioEngine& AudioEngine::getInstance()
{
    // Built on first use and destroyed at process exit, possibly after SDL_Quit, a case endLocked
    // checks for.
    static AudioEngine instance;
    return instance;
}

AudioEngine::AudioEngine() : m_impl(std::make_unique<Impl>()) {}

AudioEngine::~AudioEngine() { end(); }

// Returns false for AudioOutput::None, though the engine then counts as initialized.
bool AudioEngine::init(AudioOutput output)
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->initLocked(output);
}

void AudioEngine::end()
{
    Impl::Lock lock(m_impl->mutex);
    // A decoder still running uses the mixer: let it finish first.
    m_impl->decoded.wait(lock, [this] { return m_impl->decoding.empty(); });
    m_impl->endLocked();
}

bool AudioEngine::isInitialized() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->initialized;
}

bool AudioEngine::isAudible() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->audible;
}

// Needs no lock, as the counter is atomic. It starts again from zero when a mixer is opened.
std::uint64_t AudioEngine::mixedFrames() const { return m_impl->mixedFrames.load(); }

bool AudioEngine::preloadEffect(const std::string& file, std::string* error)
{
    Impl::Lock lock(m_impl->mutex);
    m_impl->ensureInit();
    return m_impl->loadEffect(lock, file, error);
}

bool AudioEngine::isEffectLoaded(const std::string& file) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->effects.count(file) > 0 || m_impl->effectPaths.count(file) > 0;
}

// Returns an id for stopEffect and isEffectPlaying, or 0 if the file cannot be loaded or played.
// Without a mixer the id is still new, but it matches no channel.
unsigned int AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain)
{
    Impl::Lock lock(m_impl->mutex);
    auto& d = *m_impl;
    d.ensureInit();
    if (pitch != 1.0f && !d.pitchWarned) {
        d.pitchWarned = true;
        log(LogLevel::Info, "Audio: pitch %.2f not supported; effects play at pitch 1", pitch);
    }
    if (!d.loadEffect(lock, file))
        return 0;
    // A pan that is not finite becomes centred.
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    gain = clamp01(gain);
    unsigned int id = d.nextId++;
    // After the counter wraps, 0 is skipped because it stands for no effect.
    if (d.nextId == 0)
        d.nextId = 1;
    if (d.mixer) {
        int ch = d.freeChannel();
        if (d.mix->PlayChannel(ch, d.effects[file], loop ? -1 : 0) < 0) {
            log(LogLevel::Warn, "Audio: cannot play %s: %s", file.c_str(), SDL_GetError());
            return 0;
        }
        // The channel still has the volume of its last effect, so it is set for each play. Gain
        // 0.5 at effects volume 0.5 gives 0.25 * 128 = 32.
        d.mix->Volume(ch, mixVolume(gain * d.effectsVolume));
        // A centred sound on a channel that was never panned needs no panning
        // (SDL_mixer allocates for every channel it pans).
        const bool panned = pan != 0;
        if (panned || d.channels[size_t(ch)].panned) {
            // Only the side away from the sound is lowered. Pan 0.5 gives left 255 * 0.5, rounded
            // to 128, and right 255; pan -1 gives left 255 and right 0. A centred sound gets 255
            // on both, which undoes an older panning.
            auto side = [](float p) { return static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + p))); };
            d.mix->SetPanning(ch, side(-pan), side(pan));
        }
        d.channels[size_t(ch)] = {id, gain, panned};
    }
    d.record(AudioRecord::Kind::Effect, file, loop, pitch, pan, gain);
    return id;
}

void AudioEngine::stopEffect(unsigned int id)
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    // Recorded even if the id matches nothing.
    d.record(AudioRecord::Kind::StopEffect, {}, false, 1, 0, 1);
    for (size_t ch = 0; ch < d.channels.size(); ++ch) {
        // Channels without an effect hold id 0, so a caller passing 0 must not match them.
        if (id != 0 && d.channels[ch].id == id) {
            d.mix->HaltChannel(int(ch));
            d.channels[ch].id = 0;
        }
    }
}

bool AudioEngine::isEffectPlaying(unsigned int id) const
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    // A channel that was taken over has a new id, so the old effect is not found and reads as
    // ended. If the id is still there, the mixer decides.
    for (size_t ch = 0; ch < d.channels.size(); ++ch)
        if (id != 0 && d.channels[ch].id == id)
            return d.mix->Playing(int(ch)) != 0;
    return false;
}

void AudioEngine::stopAllEffects()
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    d.record(AudioRecord::Kind::StopAllEffects, {}, false, 1, 0, 1);
    if (d.mixer)
        d.mix->HaltChannel(-1);
    for (auto& c : d.channels)
        c.id = 0;
}

void AudioEngine::setEffectsVolume(float volume)
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    d.effectsVolume = clamp01(volume);
    // Reaches effects that are already sounding; each keeps its own gain under the new volume.
    if (d.mixer)
        for (size_t ch = 0; ch < d.channels.size(); ++ch)
            d.mix->Volume(int(ch), mixVolume(d.channels[ch].gain * d.effectsVolume));
}

float AudioEngine::getEffectsVolume() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->effectsVolume;
}

bool AudioEngine::preloadBackgroundMusic(const std::string& file, std::string* error)
{
    Impl::Lock lock(m_impl->mutex);
    auto& d = *m_impl;
    d.ensureInit();
    // Without a mixer the pointer is null even for a file that was found, so the map is asked too.
    return d.loadMusic(lock, file, error) || d.music.count(file);
}

bool AudioEngine::isBackgroundMusicLoaded(const std::string& file) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->music.count(file) > 0;
}

bool AudioEngine::playBackgroundMusic(const std::string& file, bool loop)
{
    Impl::Lock lock(m_impl->mutex);
    auto& d = *m_impl;
    d.ensureInit();
    Mix_Music* m = d.loadMusic(lock, file);
    // A null pointer with a map entry means there is no mixer: the play goes on as a record only.
    if (!m && !d.music.count(file))
        return false;
    if (d.mixer) {
        d.mix->HaltMusic();
        if (d.mix->PlayMusic(m, loop ? -1 : 0) != 0) {
            log(LogLevel::Warn, "Audio: cannot play %s: %s", file.c_str(), SDL_GetError());
            d.musicState = MusicState::Stopped;
            return false;
        }
    }
    // Remembered so that stopBackgroundMusic knows which data to release.
    d.musicFile = file;
    d.musicState = MusicState::Playing;
    d.record(AudioRecord::Kind::Music, file, loop, 1, 0, 1);
    return true;
}

void AudioEngine::stopBackgroundMusic(bool releaseData)
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    d.record(AudioRecord::Kind::StopMusic, d.musicFile, false, 1, 0, 1);
    // Must come before FreeMusic below, as the mixer streams from that data.
    if (d.mixer)
        d.mix->HaltMusic();
    d.musicState = MusicState::Stopped;
    // Without releaseData the name stays, so a later call can still release the track.
    if (releaseData && !d.musicFile.empty()) {
        if (auto it = d.music.find(d.musicFile); it != d.music.end()) {
            // Entries made without a mixer are null, and `mix` may be null then as well.
            if (it->second)
                d.mix->FreeMusic(it->second);
            d.music.erase(it);
        }
        d.musicFile.clear();
    }
}

void AudioEngine::pauseBackgroundMusic()
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    // Recorded before the state is checked, so a pause that has no effect shows up in the records
    // too.
    d.record(AudioRecord::Kind::PauseMusic, d.musicFile, false, 1, 0, 1);
    if (d.musicState != MusicState::Playing)
        return;
    if (d.mixer)
        d.mix->PauseMusic();
    d.musicState = MusicState::Paused;
}

void AudioEngine::resumeBackgroundMusic()
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    d.record(AudioRecord::Kind::ResumeMusic, d.musicFile, false, 1, 0, 1);
    // Only paused music resumes; a stopped track does not start again.
    if (d.musicState != MusicState::Paused)
        return;
    if (d.mixer)
        d.mix->ResumeMusic();
    d.musicState = MusicState::Playing;
}

bool AudioEngine::isBackgroundMusicPlaying() const
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    if (d.musicState != MusicState::Playing)
        return false;
    // Without a mixer nothing runs to its end, so the music counts as playing until it is stopped
    // or paused.
    return !d.mixer || d.mix->PlayingMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume)
{
    std::lock_guard lock(m_impl->mutex);
    auto& d = *m_impl;
    // Kept even with no mixer open; initLocked applies it later.
    d.musicVolume = clamp01(volume);
    if (d.mixer)
        d.mix->VolumeMusic(mixVolume(d.musicVolume));
}

float AudioEngine::getBackgroundMusicVolume() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->musicVolume;
}

std::vector<AudioRecord> AudioEngine::getRecords() const
{
    std::lock_guard lock(m_impl->mutex);
    const Impl& d = *m_impl;
    std::vector<AudioRecord> out;
    out.reserve(d.recordsCount);
    // Walks from the oldest record to the newest, wrapping at the end of the ring.
    for (std::size_t i = 0; i < d.recordsCount; ++i)
        out.push_back(d.records[(d.recordsFirst + i) % kMaxRecords]);
    return out;
}

void AudioEngine::clearRecords()
{
    std::lock_guard lock(m_impl->mutex);
    // The slots and the room of their names stay, so recording again does not rebuild the ring.
    m_impl->recordsFirst = m_impl->recordsCount = 0;
}

} // namespace engine
