#pragma once

#include "engine/base/Types.h"
#include "engine/render/Texture.h"

#include <SDL.h>

#include <cstdint>

// Reads a pixel of a texture's CPU copy (y down), 16 or 32 bits a pixel.
inline engine::Color4B pixelOf(engine::Texture* texture, int x, int y)
{
    SDL_Surface* s = texture->getSurface();
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    const uint32_t p = s->format->BytesPerPixel == 2 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                     : reinterpret_cast<const uint32_t*>(row)[x];
    uint8_t r, g, b, a;
    SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
    return {r, g, b, a};
}
