#pragma once

#include "engine/actions/Action.h"
#include "engine/render/SpriteFrame.h"

#include <string>
#include <vector>

namespace engine {

// A list of sprite frames shown one after another, `delay` seconds each.
class Animation : public Ref {
public:
    static RefPtr<Animation> create(float delayPerUnit = 0.1f);
    static RefPtr<Animation> createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit);
    static RefPtr<Animation> createWithSpriteFrames(const std::vector<RefPtr<SpriteFrame>>& frames, float delayPerUnit);

    void addSpriteFrame(SpriteFrame* frame);
    // From the sprite-frame cache; false and a log line when missing.
    bool addSpriteFrameWithName(const std::string& name);
    const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return m_frames; }
    float getDelayPerUnit() const { return m_delay; }
    void setDelayPerUnit(float seconds) { m_delay = seconds; }
    float getDuration() const { return m_delay * static_cast<float>(m_frames.size()); }
    // Shows the sprite's frame from before the animation when it ends (off by default).
    void setRestoreOriginalFrame(bool on) { m_restore = on; }
    bool getRestoreOriginalFrame() const { return m_restore; }

private:
    explicit Animation(float delay) : m_delay(delay) {}
    std::vector<RefPtr<SpriteFrame>> m_frames;
    float m_delay;
    bool m_restore = false;
};

// Plays an animation once on a sprite; repeat it with RepeatForever. A target
// that is no sprite is left alone.
class Animate : public ActionInterval {
public:
    static RefPtr<Animate> create(Animation* animation);
    static RefPtr<Animate> create(const RefPtr<Animation>& animation) { return create(animation.get()); }

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override { return create(m_animation.get()); }

private:
    explicit Animate(Animation* animation);
    RefPtr<Animation> m_animation;
    RefPtr<SpriteFrame> m_original;
    int m_shown = -1;
};

} // namespace engine
