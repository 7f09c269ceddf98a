/*
 * Turns a world's index into a sheet name, finds that sheet's texture in the sprite frame cache
 * and asks it to decode or drop its pixels.
 */
#include "game/shop/WorldSheets.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "game/state/Conf.h"

namespace worldsheets {

namespace {
engine::Texture* sheetTexture(size_t world)
{
    return engine::SpriteFrameCache::getInstance().getSheetTexture(plist(world));
}
} // namespace

std::string plist(size_t world) { return "world" + std::to_string(world) + ".plist"; }

void prefetchAll()
{
    for (size_t n = 1; n < Conf::getInstance()->worlds.size(); ++n)
        if (engine::Texture* t = sheetTexture(n))
            t->prefetchPixels();
}

void keepOnly(size_t world)
{
    // With world 0 nothing matches, so all sheets from 1 up are unloaded.
    for (size_t n = 1; n < Conf::getInstance()->worlds.size(); ++n)
        if (n != world)
            if (engine::Texture* t = sheetTexture(n))
                t->unloadPixels();
}

} // namespace worldsheets
