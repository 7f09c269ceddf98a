#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/ParallaxNode.h"
#include "engine/render/Sprite.h"

#include <array>
#include <cstdint>

class ObjectCreator;

// The scrolling scenery of the run and the tutorial: four layers (street, near
// city, far city, sky) of two tiles each that take turns, plus the hour-tinted
// sky behind them.
class ParallaxNodeExtras : public engine::ParallaxNode {
public:
    static engine::RefPtr<ParallaxNodeExtras> create();

    // Both forms of setPosition; the parallax node's override hides the one of two floats.
    using engine::ParallaxNode::setPosition;
    void setPosition(float x, float y) { setPosition(engine::Vec2(x, y)); }

    // Adds delta to the offset of the child's record; a node that is not a
    // child of this parallax node changes nothing.
    void incrementOffset(const engine::Vec2& delta, engine::Node* child);

    // --- building ------------------------------------------------------------
    // The eight tiles in the order street 1, street 2, city front 1, city front 2,
    // city back 1, city back 2, sky 1, sky 2.
    enum Tile { kStreet1, kStreet2, kCityFront1, kCityFront2, kCityBack1, kCityBack2, kSky1, kSky2, kTileCount };
    using Tiles = std::array<engine::RefPtr<engine::Sprite>, kTileCount>;

    // Makes the eight tiles of Conf::world, tinted for the world. A missing
    // picture leaves its slots empty.
    static Tiles makeTiles();
    // Adds the tiles in list order with their z-orders, ratios and offsets;
    // empty slots are skipped. The node should still be at (0, 0).
    void addTiles(const Tiles& tiles);

    struct Sky {
        engine::Sprite* colour = nullptr;  // the tinted sprite, z-order -4
        engine::Sprite* picture = nullptr; // skyPicture1, z-order -5
    };
    // Adds the hour-tinted sky colour (made by `factory`) and the sky picture to
    // `layer`, behind the parallax node. Either may be missing.
    static Sky addSky(engine::Node* layer, ObjectCreator* factory);
    // The sky tint for an hour 0..23 in a world: the world's colour at noon,
    // (1, 1, 1, 0.9) at midnight.
    static engine::Color4F skyColour(int32_t hour, int32_t world);

    // --- scrolling, every frame while driving ------------------------------------
    // Sends a tile whose right edge has passed x = 2 on screen back to the right
    // edge of the screen; true when it jumped.
    bool wrapTile(engine::Node* tile);
    // wrapTile for every tile, in the order they were added.
    void wrapTiles();
    // Moves the node left by `distance` points, then wraps the tiles, so that
    // every drawn frame shows each layer without a gap.
    void scrollBy(float distance);
};
