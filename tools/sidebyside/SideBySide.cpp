// Joins pictures side by side at one height, with a gap between them:
//   side_by_side OUT.png HEIGHT IN1.png IN2.png ...
// The README's picture of the game on screens of three shapes is made with it.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Works in two passes: the first loads the pictures and adds up the canvas width, the second
// scales each one into place from left to right.
int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT.png HEIGHT IN.png...\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is not a number, so the range check turns it away too.
    const int height = std::atoi(argv[2]);
    if (height < 16 || height > 4096) {
        std::fprintf(stderr, "side_by_side: height %s is not from 16 to 4096\n", argv[2]);
        return 2;
    }
    constexpr int kGap = 16;
    std::vector<SDL_Surface*> pictures;
    // Starts with the left margin; each picture then adds its scaled width and the gap on its
    // right.
    int width = kGap;
    for (int i = 3; i < argc; ++i) {
        SDL_Surface* loaded = IMG_Load(argv[i]);
        SDL_Surface* p = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        SDL_FreeSurface(loaded);
        if (!p || p->h <= 0) {
            std::fprintf(stderr, "side_by_side: cannot read %s: %s\n", argv[i], IMG_GetError());
            return 1;
        }
        pictures.push_back(p);
        // Multiplying before dividing keeps the proportions: 1920x1080 at height 540 gives 1920 *
        // 540 / 1080 = 960, plus 16.
        width += static_cast<int>(static_cast<long>(p->w) * height / p->h) + kGap;
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height + 2 * kGap, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) {
        std::fprintf(stderr, "side_by_side: no room for %dx%d: %s\n", width, height, SDL_GetError());
        return 1;
    }
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 24, 24, 28));
    int x = kGap;
    for (SDL_Surface* p : pictures) {
        // The width must be worked out exactly as in the loading loop, or the pictures would not
        // fit the canvas.
        SDL_Rect at{x, kGap, static_cast<int>(static_cast<long>(p->w) * height / p->h), height};
        // This stretch needs 32-bit surfaces of one format, hence the conversion to ARGB8888 on
        // loading.
        SDL_SoftStretchLinear(p, nullptr, out, &at);
        x += at.w + kGap;
        SDL_FreeSurface(p);
    }
    const bool saved = IMG_SavePNG(out, argv[1]) == 0;
    SDL_FreeSurface(out);
    if (!saved) {
        std::fprintf(stderr, "side_by_side: cannot write %s: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    return 0;
}
