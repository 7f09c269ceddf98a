#pragma once
// Small helpers of the main screen's two files.
#include "engine/base/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/ui/MenuItem.h"

#include <string>

namespace mainscreen {

inline engine::RefPtr<engine::Sprite> frame(const std::string& name)
{
    return engine::Sprite::createWithSpriteFrameName(name);
}

// A button of two pictures from the sheets; none when a picture is missing.
inline engine::RefPtr<engine::MenuItemSprite> button(const std::string& normal, const std::string& selected,
                                                     engine::MenuItem::Callback cb)
{
    auto n = frame(normal);
    auto s = frame(selected);
    if (!n || !s)
        return nullptr;
    return engine::MenuItemSprite::create(n, s, std::move(cb));
}

inline engine::Size sizeOf(const engine::Node* n) { return n ? n->getContentSize() : engine::Size::ZERO; }

inline void place(engine::Node* n, float x, float y)
{
    if (n)
        n->setPosition(x, y);
}

inline void show(engine::Node* n, bool visible)
{
    if (n)
        n->setVisible(visible);
}

inline const char* const kMusic = "audio/music";

} // namespace mainscreen
