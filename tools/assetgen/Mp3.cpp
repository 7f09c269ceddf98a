/*
 * Turns float samples into a constant-bitrate MP3 file with LAME. The encoder is set up, fed in
 * chunks, flushed and asked for its info tag while the whole stream gathers in memory. The output
 * file is opened only after that, so an encoder error leaves a file already at the path untouched.
 */
#include <lame/lame.h>

#include <cstdio>
#include <memory>

#include "tools/assetgen/Sound.h"

namespace assetgen {

bool encodeMp3(const Pcm& pcm, int kbps, const std::string& path, std::string* error)
{
    lame_global_flags* gf = lame_init();
    if (!gf) {
        if (error)
            *error = "cannot start LAME";
        return false;
    }
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> guard(gf, lame_close);
    lame_set_num_channels(gf, pcm.channels);
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_mode(gf, pcm.channels == 2 ? JOINT_STEREO : MONO);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 3);
    lame_set_bWriteVbrTag(gf, 1); // the info tag carries encoder delay and padding for gapless playback
    if (lame_init_params(gf) < 0) {
        if (error)
            *error = "LAME rejected the settings for " + path;
        return false;
    }
    const int frames = static_cast<int>(pcm.frames());
    // LAME's worst case is 1.25 bytes per sample plus 7200, and 16384 are spare. 44100 frames get
    // 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * frames + 7200) + 16384);
    int written = 0;
    const int chunk = 8192;
    std::vector<float> left(chunk), right(chunk);
    for (int start = 0; start < frames; start += chunk) {
        const int n = std::min(chunk, frames - start);
        for (int i = 0; i < n; ++i) {
            // Samples are interleaved: in stereo, frame 8195 has its left sample at 16390 and its
            // right one at 16391.
            const size_t k = static_cast<size_t>(start + i) * pcm.channels;
            // LAME's float input is scaled like 16-bit samples
            left[i] = pcm.samples[k] * 32767.0f;
            right[i] = pcm.channels == 2 ? pcm.samples[k + 1] * 32767.0f : left[i];
        }
        const int r = lame_encode_buffer_float(gf, left.data(), right.data(), n, mp3.data() + written,
                                               static_cast<int>(mp3.size()) - written);
        if (r < 0) {
            if (error)
                *error = "LAME failed encoding " + path;
            return false;
        }
        written += r;
    }
    const int r = lame_encode_flush(gf, mp3.data() + written, static_cast<int>(mp3.size()) - written);
    if (r < 0) {
        if (error)
            *error = "LAME failed finishing " + path;
        return false;
    }
    written += r;
    // the first frame LAME wrote is a placeholder for the info tag
    unsigned char tag[2880];
    // Must follow the flush, since the tag describes the finished stream. It takes the
    // placeholder's room, so the audio behind it stays where it is.
    const size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= static_cast<size_t>(written))
        std::copy(tag, tag + tagSize, mp3.begin());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    const bool ok = std::fwrite(mp3.data(), 1, static_cast<size_t>(written), f) == static_cast<size_t>(written);
    // fclose is tested first so the file is closed even after a short write; it also reports
    // errors from data still buffered.
    if (std::fclose(f) != 0 || !ok) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace assetgen
