/*
 * Gives the overlays their building blocks: hidden labels and pictures on a layer, a hit test and
 * a visibility switch. A piece that could not be made is passed around as nullptr, and the helpers
 * for hits and visibility accept that, so one missing picture or font leaves the rest working.
 */
#include "game/run/OverlayParts.h"

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"

using namespace engine;

namespace overlay {

RefPtr<Sprite> framePicture(const std::string& name)
{
    if (!SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
        log(LogLevel::Warn, "GS: picture %s is missing", name.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrameName(name);
}

Label* addHiddenLabel(Node* layer, const std::string& text, const std::string& font, float size, TextHAlignment align,
                      int z)
{
    RefPtr<Label> label = Label::createWithTTF(text, font, size, Size::ZERO, align);
    if (!label)
        return nullptr;
    label->setAnchorPoint(Vec2::ZERO);
    label->setVisible(false);
    layer->addChild(label, z);
    // The local reference ends here; the layer's hold on its child keeps the returned pointer
    // valid.
    return label.get();
}

Sprite* addHiddenPicture(Node* layer, const std::string& name, int z)
{
    RefPtr<Sprite> sprite = framePicture(name);
    if (!sprite)
        return nullptr;
    sprite->setVisible(false);
    layer->addChild(sprite, z);
    return sprite.get();
}

bool hits(const Node* piece, const Vec2& worldPoint)
{
    // The box is in the parent's coordinates, so the point is converted there. Visibility plays no
    // part.
    const Node* layer = piece ? piece->getParent() : nullptr;
    return layer && piece->getBoundingBox().containsPoint(layer->convertToNodeSpace(worldPoint));
}

void setShown(Node* piece, bool on)
{
    if (piece)
        piece->setVisible(on);
}

} // namespace overlay
