/*
 * Builds the endless street scenery and keeps it scrolling. makeTiles creates eight sprites, and
 * addTiles hangs them on the node as four pairs, each pair with its own scroll ratio. From then on
 * scrollBy moves the whole node left, and wrapTiles sends tiles that have left the screen back to
 * the right by raising the offset in their parallax records. addSky works apart from this: it puts
 * a tint and a picture on the layer it is given. Conf supplies the pictures, the world and the hud
 * height that the layout starts from.
 */
#include "game/street/ParallaxNodeExtras.h"

#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "game/state/Conf.h"
#include "game/street/ObjectCreator.h"

#include <algorithm>

using namespace engine;

namespace {

// A tile from the sprite-frame cache, or nullptr with a log line.
RefPtr<Sprite> tileSprite(const std::string& name)
{
    if (!SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
        engine::log(LogLevel::Warn, "GS: background picture %s is missing", name.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrameName(name);
}

// Height of a picture of the sheets, 0 when it is missing.
float pictureHeight(const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    return frame ? frame->getOriginalSize().height : 0.f;
}

// The ratio is the share of the node's movement a layer follows: when the node moves 10 points,
// the near city moves 3 and the far city 1. The first tile of a pair lies in front of the second.
struct LayerSpec {
    Vec2 ratio;
    int zOrder1, zOrder2;
};
// Street, near city, far city, sky.
constexpr LayerSpec kLayers[4] = {
    {{1.0f, 0}, -1, -2},
    {{0.3f, 0}, -3, -4},
    {{0.1f, 0}, -5, -6},
    {{0.05f, 0}, -7, -8},
};

} // namespace

RefPtr<ParallaxNodeExtras> ParallaxNodeExtras::create() { return createNode<ParallaxNodeExtras>(); }

// Changes the record and not the sprite's own position. The search stops at the first match.
void ParallaxNodeExtras::incrementOffset(const Vec2& delta, Node* child)
{
    for (const RefPtr<PointObject>& record : getParallaxArray()) {
        if (record->getChild() == child) {
            record->setOffset(record->getOffset() + delta);
            return;
        }
    }
}

ParallaxNodeExtras::Tiles ParallaxNodeExtras::makeTiles()
{
    const Conf* conf = Conf::getInstance();
    Tiles tiles;
    tiles[kStreet1] = tileSprite(conf->streetPicture);
    tiles[kStreet2] = tileSprite(conf->streetPicture);
    tiles[kCityFront1] = tileSprite(conf->cityPicture);
    tiles[kCityFront2] = tileSprite(conf->cityPicture);
    tiles[kCityBack1] = tileSprite(conf->cityPicture);
    tiles[kCityBack2] = tileSprite(conf->cityPicture);
    tiles[kSky1] = tileSprite(conf->skyPicture2);
    tiles[kSky2] = tileSprite(conf->skyPicture2);

    // The city layers darken with distance, except in the forest world.
    if (conf->world != 1) {
        // The near pair turns black and the far pair dark grey, so the far city stays the lighter
        // of the two although both use the same picture.
        for (int i : {kCityFront1, kCityFront2})
            if (tiles[i])
                tiles[i]->setColor(Color3B::BLACK);
        for (int i : {kCityBack1, kCityBack2})
            if (tiles[i])
                tiles[i]->setColor(Color3B(52, 52, 52));
    }
    return tiles;
}

void ParallaxNodeExtras::addTiles(const Tiles& tiles)
{
    const Conf* conf = Conf::getInstance();
    const float hud = static_cast<float>(conf->hud);

    // The city and sky stand on the street; outside world 0 they overlap it by half.
    Sprite* street = tiles[kStreet1] ? tiles[kStreet1].get() : tiles[kStreet2].get();
    const float streetHeight = street ? street->getContentSize().height : 0.f;
    const float s = conf->world == 0 ? streetHeight : streetHeight / 2;

    // Layer i owns slots 2i and 2i + 1, so the Tile enum and kLayers must keep the same order.
    for (int layer = 0; layer < 4; ++layer) {
        Sprite* first = tiles[2 * layer].get();
        Sprite* second = tiles[2 * layer + 1].get();
        Sprite* any = first ? first : second;
        if (!any)
            continue;
        const float w = any->getContentSize().width;
        const float h = any->getContentSize().height;

        Vec2 offset;
        // Adding h / 2 turns a bottom edge into a centre. With hud 100 and a street 200 high,
        // world 0 has s = 200: the near city's bottom edge lies at 80 + 200 = 280, the far city's
        // and the sky's at 120 + 200 = 320.
        switch (layer) {
        case 0: offset = {1, hud + h / 2}; break;
        case 1: offset = {1, 0.8f * hud + s + h / 2}; break;
        case 2: offset = {w / 2 + 1, 1.2f * hud + s + h / 2}; break;
        default: offset = {1, 1.2f * hud + s + h / 2}; break;
        }

        const LayerSpec& spec = kLayers[layer];
        // Without a first tile the second still takes the place it would have had beside it.
        float firstX = offset.x;
        if (first) {
            addChild(first, spec.zOrder1, spec.ratio, offset);
            firstX = first->getPositionX();
        }
        // The second tile follows the first with one point of overlap.
        if (second)
            addChild(second, spec.zOrder2, spec.ratio, Vec2(firstX - 1 + w, offset.y));
    }
}

Color4F ParallaxNodeExtras::skyColour(int32_t hour, int32_t world)
{
    const int32_t h = std::clamp(hour, 0, 23);
    // Grows with the square of the distance from noon, so the tint hardly changes around midday:
    // hour 12 gives 0, hour 18 gives 36 / 144 = 0.25, hour 0 gives 1. In world 0 red at 18 is 0.5
    // + 0.5 * 0.25 = 0.625.
    const float t = static_cast<float>((h - 12) * (h - 12)) / 144.f;
    Color4F start(0.5f, 0.15f, 0.4f, 0.1f);
    if (world == 1)
        start = Color4F(0.05f, 0.1f, 0.3f, 0.1f);
    else if (world == 2)
        start = Color4F(1.0f, 0.1f, 0.1f, 0.1f);
    const Color4F end(1, 1, 1, 0.9f);
    return Color4F(start.r + (end.r - start.r) * t, start.g + (end.g - start.g) * t, start.b + (end.b - start.b) * t,
                   start.a + (end.a - start.a) * t);
}

ParallaxNodeExtras::Sky ParallaxNodeExtras::addSky(Node* layer, ObjectCreator* factory)
{
    const Conf* conf = Conf::getInstance();
    const Size visible = Director::getInstance().getVisibleSize();
    // With the street picture missing its height counts as 0, and the sky starts at 0.9 hud.
    const float base = 0.9f * static_cast<float>(conf->hud) + pictureHeight(conf->streetPicture);
    Sky sky;
    if (!layer)
        return sky;

    const int32_t hour = Conf::now_hour();
    const Color4F colour = skyColour(hour, conf->world);
    engine::log("MS time %i color: r%f g%f b%f a%f", hour, colour.r, colour.g, colour.b, colour.a);
    if (factory) {
        if (RefPtr<Sprite> tint = factory->spriteWithColor(colour, visible.width, visible.height)) {
            const Size size = tint->getContentSize();
            tint->setPosition(size.width / 2, base + size.height / 2);
            layer->addChild(tint.get(), -4);
            sky.colour = tint.get();
        }
    }

    if (RefPtr<Sprite> picture = tileSprite(conf->skyPicture1)) {
        const Size size = picture->getContentSize();
        picture->setPosition(size.width / 2, base + size.height / 2);
        layer->addChild(picture.get(), -5);
        sky.picture = picture.get();
    }
    return sky;
}

bool ParallaxNodeExtras::wrapTile(Node* tile)
{
    if (!tile)
        return false;
    const float x = convertToWorldSpace(tile->getPosition()).x;
    // The two points taken off shift both the threshold and the jump. On a screen 800 wide, a tile
    // 1000 wide jumps once its centre is below -498; from -499 it lands at -499 + 800 + 998 =
    // 1299, its left edge at 799, one point inside the screen.
    const float width = tile->getContentSize().width - 2;
    // Gone once its right edge has passed x = 2.
    if (x < 1 - width / 2) {
        incrementOffset(Vec2(Director::getInstance().getVisibleSize().width + width, 0), tile);
        return true;
    }
    return false;
}

void ParallaxNodeExtras::wrapTiles()
{
    // wrapTile changes offsets but adds or removes no record, so the loop stays valid. It reaches
    // every child of this node, not just the tiles from addTiles.
    for (const RefPtr<PointObject>& record : getParallaxArray())
        wrapTile(record->getChild());
}

void ParallaxNodeExtras::scrollBy(float distance)
{
    // Move first, then wrap: a tile that leaves on this frame is back on the
    // right before the frame is drawn, so the right edge never shows a gap.
    setPosition(getPositionX() - distance, getPositionY());
    wrapTiles();
}
