#pragma once

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

// For SDL's software renderer only. It scales a picture again on every draw,
// and one that crosses the target's edge it scales whole into a temporary
// surface first; a tint costs a slower blitter on top. Wide pictures drawn at
// the same size frame after frame (the street's backdrops) are scaled and
// tinted once into this atlas instead, and drawn from it pixel for pixel,
// which SDL clips to the target exactly and blends with its fast blitter;
// being one texture, they are one batch.
//
// A picture asked for in a frame that the atlas lacks is drawn as usual in
// that frame; the atlas is rebuilt between frames to hold what the last
// frames drew, so it keeps only what is in use.
class PrescaledAtlas {
public:
    // What a quad shows: `src` in the texture's pixels (as SDL reads the quad's
    // texture coordinates), drawn `w` x `h` target pixels, tinted `r, g, b`;
    // of those, the rows `top` to `bottom` (the ones on the target: pictures
    // scroll sideways, and what stands above or below the target is never
    // seen). Keys are equal whatever their rows.
    struct Key {
        Texture* texture = nullptr;
        uint32_t version = 0;
        SDL_Rect src{};
        int w = 0, h = 0;
        int top = 0, bottom = 0;
        uint8_t r = 255, g = 255, b = 255;
        bool operator==(const Key& o) const;
    };
    // Where the atlas holds a key's rows: texture coordinates of the atlas
    // that SDL turns back into exactly those pixels.
    struct Place {
        SDL_Texture* texture = nullptr;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    // Quads at least this fraction of the target's width are worth a copy.
    static constexpr int kMinWidthDivisor = 4;
    // Frames between rebuilds (a picture that keeps changing size waits), and
    // frames a picture may go undrawn before the atlas lets it go. A picture
    // the game itself lets go of is let go at once.
    static constexpr uint64_t kRebuildGap = 30;
    static constexpr uint64_t kForgetAfter = 30;
    // The atlas never grows past this.
    static constexpr size_t kMaxBytes = size_t{48} << 20;

    explicit PrescaledAtlas(SDL_Renderer* renderer);
    ~PrescaledAtlas();
    PrescaledAtlas(const PrescaledAtlas&) = delete;
    PrescaledAtlas& operator=(const PrescaledAtlas&) = delete;

    // Whether a quad of `w` pixels across on a target `targetWidth` wide is
    // wide enough to be kept.
    static bool wideEnough(int w, int targetWidth) { return w > 0 && w * kMinWidthDivisor >= targetWidth; }

    // Where the atlas holds `key`, or false; a key it lacks is remembered for
    // the next rebuild.
    bool find(const Key& key, Place& out);
    // Between frames (before the next one begins): rebuilds the atlas when it
    // lacks something drawn or holds something no longer drawn.
    void update();

    // The pictures held and their bytes (tests, reports).
    size_t size() const { return m_entries.size(); }
    size_t byteSize() const;
    uint64_t rebuilds() const { return m_rebuilds; }
    // Pictures the last rebuild copied in (those already in place are not).
    size_t copiedInLastRebuild() const { return m_copied; }

private:
    struct Entry {
        Key key;
        RefPtr<Texture> keep; // the picture stays alive (and its address unique) while held
        SDL_Rect place{};
        uint64_t lastUsed = 0;
    };
    static bool orphan(const Entry& e);
    void rebuild();
    bool draw(const Entry& e);
    void release();

    SDL_Renderer* m_renderer;
    SDL_Texture* m_atlas = nullptr;
    int m_width = 0, m_height = 0;
    uint64_t m_frame = 0, m_builtAt = 0, m_rebuilds = 0;
    size_t m_copied = 0;
    std::vector<Entry> m_entries;
    std::vector<Entry> m_wanted;
    // Keys that did not fit: never asked for again until the atlas is let go.
    std::vector<Key> m_refused;
};

} // namespace engine
