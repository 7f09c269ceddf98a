#pragma once

#include <SDL_mixer.h>

#include <string>

namespace engine {

// The SDL_mixer functions the audio engine calls. On the desktop the library
// is opened when sound is first wanted, not when the program starts: its
// decoders bring some forty libraries of their own, which would otherwise be
// loaded before the first frame, sound or not. On Android the host loads it.
struct MixerLibrary {
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_QuerySpec) QuerySpec;
    decltype(&::Mix_AllocateChannels) AllocateChannels;
    decltype(&::Mix_SetPostMix) SetPostMix;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&::Mix_FreeChunk) FreeChunk;
    decltype(&::Mix_PlayChannel) PlayChannel;
    decltype(&::Mix_HaltChannel) HaltChannel;
    decltype(&::Mix_Playing) Playing;
    decltype(&::Mix_Volume) Volume;
    decltype(&::Mix_SetPanning) SetPanning;
    decltype(&::Mix_LoadMUS_RW) LoadMUS_RW;
    decltype(&::Mix_FreeMusic) FreeMusic;
    decltype(&::Mix_PlayMusic) PlayMusic;
    decltype(&::Mix_HaltMusic) HaltMusic;
    decltype(&::Mix_PauseMusic) PauseMusic;
    decltype(&::Mix_ResumeMusic) ResumeMusic;
    decltype(&::Mix_PlayingMusic) PlayingMusic;
    decltype(&::Mix_VolumeMusic) VolumeMusic;
};

// The library, opened on the first call (any thread); nullptr when it cannot
// be, with the reason in `error` (every later call gives the same answer).
const MixerLibrary* mixerLibrary(std::string* error = nullptr);

// Whether the library is in the process yet (opened, or linked in).
bool isMixerLibraryLoaded();

} // namespace engine
