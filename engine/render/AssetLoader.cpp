#include "engine/render/AssetLoader.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <SDL_image.h>

#include <algorithm>

namespace engine {

namespace {
// The live loaders and their assets not finished yet (main thread only).
std::vector<AssetLoader*> g_loaders;
size_t g_unfinished = 0;

// The renderer's copy made now, so that the first frame that shows the
// texture does not pay for it.
void uploadNow(Texture* texture)
{
    if (auto* renderer = dynamic_cast<Renderer*>(Director::getInstance().getRenderSink()))
        texture->getDeviceTexture(renderer->getSDLRenderer());
}
} // namespace

struct AssetLoader::Job {
    Kind kind;
    std::string name;
    PixelFormat format = PixelFormat::RGBA8888;
    ImageFit fit;
    std::function<void(bool)> sheetDone;
    Upload uploadWhen = Upload::Now;
    std::function<void(Texture*)> imageDone;
    bool worked = false; // under m_mutex: the worker's part is over

    // What the worker leaves for the main thread.
    SheetFile sheet;
    DecodedImage image;
    std::string error;

    void work()
    {
        switch (kind) {
        case Kind::Sheet:
            sheet = SpriteFrameCache::readSheet(name);
            if (sheet.error.empty())
                image = uploadWhen == Upload::Now ? TextureCache::decodeImage(sheet.texturePath, format)
                                                  : TextureCache::probeImage(sheet.texturePath, format);
            break;
        case Kind::Image: image = TextureCache::decodeImage(name, format, fit); break;
        case Kind::Effect: AudioEngine::getInstance().preloadEffect(name, &error); break;
        case Kind::Music: break; // opened on the main thread: the mixer's thread streams it from there
        }
    }

    // `upload`: the renderer's copy is made now; else at the first draw.
    void finish(bool upload)
    {
        switch (kind) {
        case Kind::Sheet: {
            SpriteFrameCache& frames = SpriteFrameCache::getInstance();
            bool ok = false;
            if (!sheet.error.empty()) {
                log(LogLevel::Warn, "%s", sheet.error.c_str());
            } else if (frames.hasSheet(sheet.path)) {
                ok = true;
            } else {
                Texture* texture = TextureCache::getInstance().addDecodedImage(std::move(image));
                ok = frames.addSpriteFrames(sheet, texture);
                if (ok && upload && uploadWhen == Upload::Now)
                    uploadNow(texture);
            }
            if (sheetDone)
                sheetDone(ok);
            break;
        }
        case Kind::Image: {
            Texture* texture = TextureCache::getInstance().addDecodedImage(std::move(image));
            if (texture && upload)
                uploadNow(texture);
            if (imageDone)
                imageDone(texture);
            break;
        }
        case Kind::Effect:
            if (!error.empty())
                log(LogLevel::Warn, "%s", error.c_str());
            break;
        case Kind::Music: AudioEngine::getInstance().preloadBackgroundMusic(name); break;
        }
    }
};

AssetLoader::AssetLoader(unsigned threads)
{
    if (threads == 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        threads = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
    }
    m_threadCount = threads;
    g_loaders.push_back(this);
}

AssetLoader::~AssetLoader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    g_unfinished -= m_jobs.size() - m_finished;
    g_loaders.erase(std::find(g_loaders.begin(), g_loaders.end(), this));
}

void AssetLoader::addSpriteSheet(const std::string& plist, PixelFormat format, std::function<void(bool)> done,
                                 Upload upload)
{
    submit(Kind::Sheet, plist, format, {}, upload)->sheetDone = std::move(done);
}

void AssetLoader::addImage(const std::string& name, PixelFormat format, std::function<void(Texture*)> done,
                           ImageFit fit)
{
    submit(Kind::Image, name, format, fit)->imageDone = std::move(done);
}

void AssetLoader::addEffect(const std::string& file)
{
    // The audio engine starts here, on the main thread, not on a worker.
    AudioEngine::getInstance().init();
    submit(Kind::Effect, file, PixelFormat::RGBA8888);
}

void AssetLoader::addMusic(const std::string& file)
{
    AudioEngine::getInstance().init();
    submit(Kind::Music, file, PixelFormat::RGBA8888);
}

AssetLoader::Job* AssetLoader::submit(Kind kind, const std::string& name, PixelFormat format, ImageFit fit,
                                      Upload upload)
{
    if (m_threads.empty())
        IMG_Init(IMG_INIT_PNG); // once here, not by every worker at once
    auto job = std::make_unique<Job>();
    job->kind = kind;
    // Pictures and sheets are looked up here, so that workers never read the
    // resource folders, which the main thread may set meanwhile.
    const std::string full =
        kind == Kind::Sheet || kind == Kind::Image ? FileUtils::getInstance().fullPathForFilename(name) : std::string();
    job->name = full.empty() ? name : full;
    job->format = format;
    job->fit = fit;
    job->uploadWhen = upload; // read by the worker
    Job* queued = job.get();
    m_jobs.push_back(std::move(job));
    ++g_unfinished;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(queued);
    }
    if (m_threads.size() < m_threadCount)
        m_threads.emplace_back([this] { work(); });
    m_wake.notify_one();
    return queued;
}

void AssetLoader::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        Job* job = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        job->work();
        lock.lock();
        job->worked = true;
        m_done.notify_all();
    }
}

bool AssetLoader::finishNext(bool wait)
{
    Job* job = m_jobs[m_finished].get();
    {
        std::unique_lock lock(m_mutex);
        if (!job->worked && !wait)
            return false;
        m_done.wait(lock, [job] { return job->worked; });
    }
    // Counted first: what the job's callback asks for may finish the rest.
    ++m_finished;
    --g_unfinished;
    m_finishing = true;
    // Waited for, the asset is wanted now: the uploads of what is not
    // drawn at once (other worlds' sheets) wait for their first draw.
    job->finish(!wait);
    m_finishing = false;
    return true;
}

void AssetLoader::update(std::chrono::microseconds budget)
{
    if (m_finishing)
        return;
    const auto start = std::chrono::steady_clock::now();
    while (!isFinished() && finishNext(false))
        if (std::chrono::steady_clock::now() - start >= budget)
            break;
}

void AssetLoader::finish()
{
    if (m_finishing)
        return;
    while (!isFinished())
        finishNext(true);
}

bool AssetLoader::isAnyLoading() { return g_unfinished > 0; }

void AssetLoader::finishAll()
{
    // A callback may end a loader: walk a copy, checking each is still alive.
    const std::vector<AssetLoader*> loaders = g_loaders;
    for (AssetLoader* loader : loaders)
        if (std::find(g_loaders.begin(), g_loaders.end(), loader) != g_loaders.end())
            loader->finish();
}

} // namespace engine
