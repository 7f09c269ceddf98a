#include "engine/audio/MixerLibrary.h"

#ifdef DRAVELLO_MIXER_DLOPEN
#include <dlfcn.h>
#endif

#include <mutex>
#include <type_traits>

namespace engine {

namespace {
struct Loaded {
    MixerLibrary library{};
    bool ok = false;
    std::string error;
};

#ifdef DRAVELLO_MIXER_DLOPEN
// The names the library may go by: its ABI's, then the development link.
constexpr const char* kNames[] = {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"};

Loaded open()
{
    Loaded out;
    void* handle = nullptr;
    for (const char* name : kNames)
        if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    if (!handle) {
        const char* why = dlerror();
        out.error = std::string("SDL_mixer cannot be opened (") + (why ? why : kNames[0]) + ")";
        return out;
    }
    bool all = true;
    auto find = [&](auto& slot, const char* symbol) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, symbol));
        if (!slot && all) {
            all = false;
            out.error = std::string("SDL_mixer has no ") + symbol;
        }
    };
#define DRAVELLO_MIXER_FUNCTION(name) find(out.library.name, "Mix_" #name)
#else
Loaded open()
{
    Loaded out;
    const bool all = true;
#define DRAVELLO_MIXER_FUNCTION(name) out.library.name = &::Mix_##name
#endif
    DRAVELLO_MIXER_FUNCTION(Init);
    DRAVELLO_MIXER_FUNCTION(Quit);
    DRAVELLO_MIXER_FUNCTION(OpenAudio);
    DRAVELLO_MIXER_FUNCTION(CloseAudio);
    DRAVELLO_MIXER_FUNCTION(QuerySpec);
    DRAVELLO_MIXER_FUNCTION(AllocateChannels);
    DRAVELLO_MIXER_FUNCTION(SetPostMix);
    DRAVELLO_MIXER_FUNCTION(LoadWAV_RW);
    DRAVELLO_MIXER_FUNCTION(FreeChunk);
    DRAVELLO_MIXER_FUNCTION(PlayChannel);
    DRAVELLO_MIXER_FUNCTION(HaltChannel);
    DRAVELLO_MIXER_FUNCTION(Playing);
    DRAVELLO_MIXER_FUNCTION(Volume);
    DRAVELLO_MIXER_FUNCTION(SetPanning);
    DRAVELLO_MIXER_FUNCTION(LoadMUS_RW);
    DRAVELLO_MIXER_FUNCTION(FreeMusic);
    DRAVELLO_MIXER_FUNCTION(PlayMusic);
    DRAVELLO_MIXER_FUNCTION(HaltMusic);
    DRAVELLO_MIXER_FUNCTION(PauseMusic);
    DRAVELLO_MIXER_FUNCTION(ResumeMusic);
    DRAVELLO_MIXER_FUNCTION(PlayingMusic);
    DRAVELLO_MIXER_FUNCTION(VolumeMusic);
#undef DRAVELLO_MIXER_FUNCTION
    out.ok = all;
    return out;
}

std::once_flag g_once;
Loaded* g_loaded = nullptr;
} // namespace

const MixerLibrary* mixerLibrary(std::string* error)
{
    std::call_once(g_once, [] { g_loaded = new Loaded(open()); }); // kept for the process's life
    if (!g_loaded->ok && error)
        *error = g_loaded->error;
    return g_loaded->ok ? &g_loaded->library : nullptr;
}

bool isMixerLibraryLoaded()
{
#ifdef DRAVELLO_MIXER_DLOPEN
    for (const char* name : kNames)
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    return false;
#else
    return true;
#endif
}

} // namespace engine
