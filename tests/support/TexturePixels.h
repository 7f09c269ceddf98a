#pragma once

#include "engine/base/Types.h"
#include "engine/render/Texture.h"

#include <SDL.h>

#include <cstdint>

// Reads a pixel of a texture's CPU copy (y down).
inline engine::Color4B pixelOf(engine::Texture* texture, int x, int y)
{
    SDL_Surface* s = texture->getSurface();
    const uint32_t p = static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
    return {r, g, b, a};
}
