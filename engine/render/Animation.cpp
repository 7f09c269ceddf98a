/*
 * Holds lists of sprite frames and plays them on a sprite as a timed action. Animate takes its
 * length from the list when it is made; startWithTarget() notes the frame the sprite has, update()
 * turns progress from 0 to 1 into a frame index, and stop() can put the noted frame back.
 */
#include "engine/render/Animation.h"

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>

namespace engine {

RefPtr<Animation> Animation::create(float delayPerUnit)
{
    return RefPtr<Animation>::adopt(new Animation(std::max(0.f, delayPerUnit)));
}

RefPtr<Animation> Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit)
{
    RefPtr<Animation> a = create(delayPerUnit);
    for (SpriteFrame* f : frames)
        a->addSpriteFrame(f);
    return a;
}

RefPtr<Animation> Animation::createWithSpriteFrames(const std::vector<RefPtr<SpriteFrame>>& frames, float delayPerUnit)
{
    RefPtr<Animation> a = create(delayPerUnit);
    for (const auto& f : frames)
        a->addSpriteFrame(f.get());
    return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    // Null frames are skipped, so update() can use any entry of the list unchecked.
    if (frame)
        m_frames.emplace_back(frame);
}

bool Animation::addSpriteFrameWithName(const std::string& name)
{
    SpriteFrame* f = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    if (!f) {
        log(LogLevel::Warn, "Animation: no sprite frame named %s", name.c_str());
        return false;
    }
    addSpriteFrame(f);
    return true;
}

RefPtr<Animate> Animate::create(Animation* animation)
{
    if (!animation) {
        log(LogLevel::Warn, "Animate: no animation");
        return nullptr;
    }
    return RefPtr<Animate>::adopt(new Animate(animation));
}

// The duration is taken here. Frames added to the animation later are shown, since update() reads
// the live list, but share the same total time.
Animate::Animate(Animation* animation) : ActionInterval(animation->getDuration()), m_animation(animation) {}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // No index equals -1, so the first update() sets a frame, on a repeated run too.
    m_shown = -1;
    auto* sprite = dynamic_cast<Sprite*>(target);
    m_original = sprite ? sprite->getSpriteFrame() : nullptr;
}

void Animate::update(float t)
{
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    const auto& frames = m_animation->getFrames();
    if (!sprite || frames.empty())
        return;
    // With 4 frames, t = 0.5 gives index 2, and t = 1 gives 4, held to 3. The small addend keeps a
    // t that rounding left just short of a boundary from showing the frame before.
    int n = static_cast<int>(frames.size());
    // Frame i shows from i * delay on; the last one stays at the end.
    int idx = std::min(n - 1, static_cast<int>(std::floor(t * static_cast<float>(n) + 1e-4f)));
    // The sprite is touched only when the index changes, not at each update.
    if (idx != m_shown) {
        sprite->setSpriteFrame(frames[static_cast<size_t>(idx)].get());
        m_shown = idx;
    }
}

void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    // m_original is null when the target is no sprite or had no frame at the start; the last frame
    // shown then stays.
    if (sprite && m_animation->getRestoreOriginalFrame() && m_original)
        sprite->setSpriteFrame(m_original.get());
    ActionInterval::stop();
}

} // namespace engine
