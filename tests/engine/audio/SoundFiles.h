/*
 * Makes sine tones in memory and stores them as sound files, so a test can have a sound of known
 * length without a recording. tone() yields the samples and either writer takes them. Samples
 * carry no rate, so a rate other than the default has to be given to both calls.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#ifdef DRAVELLO_TEST_HAVE_LAME
#include <lame/lame.h>
#endif

// Small sounds made on the spot: a sine tone as 16-bit mono PCM.
inline std::vector<std::int16_t> tone(int milliseconds, double hz = 440.0, int rate = 44100)
{
    // size_t keeps the product out of int range: 60000 ms at 44100 Hz is 2646000000, more than an
    // int holds. The division rounds down; 10 ms give 441 samples.
    std::vector<std::int16_t> pcm(size_t(rate) * size_t(milliseconds) / 1000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(8000.0 * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return pcm;
}

inline void writeWav(const std::string& path, const std::vector<std::int16_t>& pcm, int rate = 44100)
{
    // Writes the machine's own byte order, which is WAV's on little-endian hosts.
    auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(path, std::ios::binary);
    std::uint32_t bytes = std::uint32_t(pcm.size() * 2);
    o.write("RIFF", 4);
    // RIFF counts what follows its first 8 bytes: 36 of header plus the samples, so 441 samples
    // give 36 + 882 = 918.
    u32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1); // PCM
    u16(o, 1); // mono
    u32(o, std::uint32_t(rate));
    u32(o, std::uint32_t(rate * 2));
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, bytes);
    o.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(bytes));
}

#ifdef DRAVELLO_TEST_HAVE_LAME
// The game's sounds are MP3; this makes one the way the asset generator does.
inline void writeMp3(const std::string& path, std::vector<std::int16_t> pcm, int rate = 44100)
{
    lame_t l = lame_init();
    lame_set_in_samplerate(l, rate);
    lame_set_num_channels(l, 1);
    lame_set_mode(l, MONO);
    lame_set_brate(l, 64);
    lame_init_params(l);
    // LAME's worst case, a quarter more than the sample count plus 7200.
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer(l, pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    // The encoder holds back unfinished frames; flush appends them behind the first n bytes.
    n += lame_encode_flush(l, out.data() + n, int(out.size()) - n);
    lame_close(l);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), n);
}
#endif
