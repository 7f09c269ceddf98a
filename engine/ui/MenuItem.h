#pragma once

#include "engine/render/Sprite.h" // items are usually made of sprites
#include "engine/scene/Node.h"

#include <functional>

namespace engine {

// A tappable node of a Menu. The menu decides when it is pressed, released on
// and cancelled; the item shows that and calls its callback with itself as the
// sender. Anchored at its centre.
class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem* sender)>;

    MenuItem();
    bool init() override;

    void setCallback(Callback cb) { m_callback = std::move(cb); }
    // Calls the callback (when enabled). The item stays alive for the call.
    virtual void activate();
    // Pressed look on and off.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return m_selected; }
    virtual void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Whether a point in world (design) coordinates lies on the item.
    bool hitTest(const Vec2& worldPoint) const;

protected:
    Callback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
};

// An item shown by pictures (sprites or any nodes): the normal one, the
// selected one while pressed, and an optional disabled one. The item is as
// large as its normal picture. The pictures can be replaced at any time.
class MenuItemSprite : public MenuItem {
public:
    static RefPtr<MenuItemSprite> create(Node* normal, Node* selected, Callback cb = nullptr);
    static RefPtr<MenuItemSprite> create(Node* normal, Node* selected, Node* disabled, Callback cb);
    static RefPtr<MenuItemSprite> create(const RefPtr<Node>& normal, const RefPtr<Node>& selected,
                                         Callback cb = nullptr)
    {
        return create(normal.get(), selected.get(), std::move(cb));
    }

    void setNormalImage(Node* image);
    void setNormalImage(const RefPtr<Node>& image) { setNormalImage(image.get()); }
    Node* getNormalImage() const { return m_normal; }
    void setSelectedImage(Node* image);
    void setSelectedImage(const RefPtr<Node>& image) { setSelectedImage(image.get()); }
    Node* getSelectedImage() const { return m_selectedImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool on) override;

private:
    void replace(Node*& slot, Node* image);
    void updateImages();
    Node* m_normal = nullptr; // children of the item
    Node* m_selectedImage = nullptr;
    Node* m_disabled = nullptr;
};

} // namespace engine
