#pragma once
// The game's mix: the levels the audio engine plays the music and the effects
// at. The files are made to one loudness (effects: their loudest 300 ms at
// about -14 dBFS RMS; music: about -16 dBFS RMS, peaks near -1.7 dBFS); these
// put the music under the effects by about 8 dB and leave the sum of a crash,
// the cash sound and a whoosh over the music little for the engine's limiter.
namespace soundmix {

constexpr float kMusicVolume = 0.35f;  // -9 dB
constexpr float kEffectsVolume = 0.7f; // -3 dB

} // namespace soundmix
