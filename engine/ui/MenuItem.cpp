/*
 * Keeps an item's enabled and pressed state, tests points against it and runs its callback. The
 * picture variant holds up to three child nodes and passes each change of state or picture through
 * updateImages, which picks the one to show. The base setters therefore run first in its
 * overrides, as the choice reads the flags they set.
 */
#include "engine/ui/MenuItem.h"

namespace engine {

MenuItem::MenuItem() = default;

bool MenuItem::init()
{
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void MenuItem::activate()
{
    if (!m_enabled || !m_callback)
        return;
    // The callback may drop the last other reference to this item, for example by closing its
    // menu.
    RefPtr<MenuItem> keep(this);
    Callback cb = m_callback; // the callback may replace itself
    cb(this);
}

void MenuItem::selected() { m_selected = true; }
void MenuItem::unselected() { m_selected = false; }

void MenuItem::setEnabled(bool on) { m_enabled = on; }

bool MenuItem::hitTest(const Vec2& worldPoint) const
{
    // Testing in the item's own space makes its position, scale and rotation count. Points exactly
    // on an edge are hits.
    Vec2 p = convertToNodeSpace(worldPoint);
    const Size& s = getContentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

RefPtr<MenuItemSprite> MenuItemSprite::create(Node* normal, Node* selected, Callback cb)
{
    return create(normal, selected, nullptr, std::move(cb));
}

RefPtr<MenuItemSprite> MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Callback cb)
{
    RefPtr<MenuItemSprite> item = createNode<MenuItemSprite>();
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    item->setCallback(std::move(cb));
    return item;
}

void MenuItemSprite::replace(Node*& slot, Node* image)
{
    // Without this return, setting the same picture again would end with removeChild taking away
    // the node just added.
    if (slot == image)
        return;
    if (image) {
        if (image->getParent())
            image->removeFromParent(false);
        addChild(image);
        // The picture's lower left corner goes to the item's origin, so a picture of the item's
        // size covers just the box hitTest checks.
        image->setAnchorPoint(Vec2::ZERO);
        image->setPosition(Vec2::ZERO);
    }
    if (slot)
        removeChild(slot, true);
    slot = image;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    replace(m_normal, image);
    // Clearing the normal picture keeps the last size, and so the tappable area.
    if (m_normal)
        setContentSize(m_normal->getContentSize());
    updateImages();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    replace(m_selectedImage, image);
    updateImages();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    replace(m_disabled, image);
    updateImages();
}

// Shows exactly one picture: disabled, pressed or normal. A missing pressed
// or disabled picture falls back to the normal one.
void MenuItemSprite::updateImages()
{
    Node* show = m_normal;
    if (!m_enabled && m_disabled)
        show = m_disabled;
    else if (m_enabled && m_selected && m_selectedImage)
        show = m_selectedImage;
    for (Node* n : {m_normal, m_selectedImage, m_disabled})
        if (n)
            n->setVisible(n == show);
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    updateImages();
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    updateImages();
}

void MenuItemSprite::setEnabled(bool on)
{
    MenuItem::setEnabled(on);
    updateImages();
}

} // namespace engine
