#pragma once
// The game's sounds: short synthesised effects and a looping tune, encoded as MP3.
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;

struct Pcm {
    int channels = 1;
    std::vector<float> samples; // interleaved, -1..1
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

// The effect for a name from effectNames() ("audio/pass1.mp3" ...), normalised.
Pcm renderEffect(const std::string& name);
// The music loop: its last sample flows into its first.
Pcm renderMusic();
double musicLoopSeconds();

// Loudness of an effect: the RMS of its loudest 300 ms, the measure every
// effect is normalised to.
double windowedLoudness(const Pcm& pcm);

bool encodeMp3(const Pcm& pcm, int kbps, const std::string& path, std::string* error);
bool buildSounds(const std::string& outDir, std::string* error);

} // namespace assetgen
