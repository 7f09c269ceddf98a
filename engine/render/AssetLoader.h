#pragma once

#include "engine/render/Texture.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Loads sprite sheets, pictures and sounds in the background: worker threads
// read and decode the files, and the main thread finishes each asset in the
// order it was asked for (the texture made, the sheet's frames added, a
// failure logged), a few every frame in update(), which also uploads each
// texture to the renderer so that no later frame pays for it.
// Every asset is loaded once; what is still loading when something asks for
// it (a frame, a picture, a sound) is finished first, so nothing is ever
// missing for being early.
//
// All calls but the workers' own come from the main thread. Destroying the
// loader drops what has not started, waits for what has, and finishes nothing.
class AssetLoader {
public:
    // `threads` 0: one fewer than the machine has cores, 1 to 4.
    explicit AssetLoader(unsigned threads = 0);
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    // When a sheet's picture reaches the renderer: at once (no frame pays for
    // it later), or when it is first drawn. Until then such a picture is not
    // even decoded (only its size is read); Texture::prefetchPixels decodes it
    // ahead where a first draw can be seen coming.
    enum class Upload { Now, WhenDrawn };
    // A sheet with its picture, made with `format`; `done` says whether its
    // frames were added.
    void addSpriteSheet(const std::string& plist, PixelFormat format, std::function<void(bool)> done = {},
                        Upload upload = Upload::Now);
    // A picture file, scaled to `fit` as it is decoded; `done` gets its
    // texture (nullptr when it failed).
    void addImage(const std::string& name, PixelFormat format, std::function<void(Texture*)> done = {},
                  ImageFit fit = {});
    // Sounds for the audio engine: effects are decoded by a worker and play
    // as soon as they are; the music, which the mixer streams, is opened on
    // the main thread in its turn.
    void addEffect(const std::string& file);
    void addMusic(const std::string& file);

    // Finishes assets whose files are decoded, in order, until `budget` is
    // spent (at least one when one is ready).
    void update(std::chrono::microseconds budget);
    // Waits for the rest and finishes all of it; its textures are uploaded
    // when first drawn.
    void finish();
    bool isFinished() const { return m_finished == m_jobs.size(); }
    size_t getFinishedCount() const { return m_finished; }
    size_t getCount() const { return m_jobs.size(); }

    // Whether any loader has assets not finished yet.
    static bool isAnyLoading();
    // Finishes every loader's assets (the caches call it before they answer).
    static void finishAll();

private:
    enum class Kind { Sheet, Image, Effect, Music };
    struct Job;
    // Queues a job; its callback may be set until the next update.
    Job* submit(Kind kind, const std::string& name, PixelFormat format, ImageFit fit = {}, Upload upload = Upload::Now);
    void work();
    bool finishNext(bool wait);

    std::vector<std::unique_ptr<Job>> m_jobs; // in the order asked for
    size_t m_finished = 0;                    // m_jobs[0 .. m_finished) are finished
    bool m_finishing = false;

    std::mutex m_mutex;
    std::condition_variable m_wake; // work to do, or stop
    std::condition_variable m_done; // a job's work ended
    std::deque<Job*> m_queue;       // not started yet
    bool m_stop = false;
    unsigned m_threadCount;
    std::vector<std::thread> m_threads;
};

} // namespace engine
