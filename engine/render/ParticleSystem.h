#pragma once

#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

// A point emitter of soft round particles, stepped by the frame update while it
// runs (pause stops it, resume goes on). Sizes and speeds are design units
// (per second); colours are 0..1 and blend from start to end over each life.
// The presets look like smoke, a flame trail (meteor) and fire.
class ParticleSystem : public Node {
public:
    enum class Preset { Smoke, Meteor, Fire };
    // Free: emitted particles stay where they were emitted when the emitter
    // moves (a trail). Grouped: they move with the emitter.
    enum class PositionType { Free, Grouped };
    static constexpr float kDurationInfinity = -1;
    // End size equal to the start size.
    static constexpr float kStartSizeEqualToEndSize = -1;

    static RefPtr<ParticleSystem> create(Preset preset);
    static RefPtr<ParticleSystem> createSmoke() { return create(Preset::Smoke); }
    static RefPtr<ParticleSystem> createMeteor() { return create(Preset::Meteor); }
    static RefPtr<ParticleSystem> createFire() { return create(Preset::Fire); }
    // A bare emitter for up to `totalParticles`, to be configured by hand.
    static RefPtr<ParticleSystem> createWithTotalParticles(unsigned totalParticles);

    explicit ParticleSystem(unsigned totalParticles);
    bool init() override;
    void onEnter() override;

    // --- emitter ------------------------------------------------------------------------
    void setDuration(float seconds) { m_duration = seconds; }
    float getDuration() const { return m_duration; }
    void setEmissionRate(float perSecond) { m_emissionRate = perSecond; }
    void setTotalParticles(unsigned n);
    unsigned getTotalParticles() const { return m_total; }
    // Area particles start in: the emitter's position ± posVar.
    void setPosVar(const Vec2& v) { m_posVar = v; }
    void setPositionType(PositionType t) { m_positionType = t; }

    // --- motion -------------------------------------------------------------------------
    void setGravity(const Vec2& g) { m_gravity = g; }
    const Vec2& getGravity() const { return m_gravity; }
    void setSpeed(float s) { m_speed = s; }
    float getSpeed() const { return m_speed; }
    void setSpeedVar(float s) { m_speedVar = s; }
    // Direction of emission in degrees, counter-clockwise from +x.
    void setAngle(float deg) { m_angle = deg; }
    void setAngleVar(float deg) { m_angleVar = deg; }
    void setRadialAccel(float a) { m_radialAccel = a; }
    void setRadialAccelVar(float a) { m_radialAccelVar = a; }
    void setTangentialAccel(float a) { m_tangentialAccel = a; }
    void setTangentialAccelVar(float a) { m_tangentialAccelVar = a; }
    void setLife(float seconds) { m_life = seconds; }
    float getLife() const { return m_life; }
    void setLifeVar(float seconds) { m_lifeVar = seconds; }

    // --- look ---------------------------------------------------------------------------
    void setStartSize(float s) { m_startSize = s; }
    void setStartSizeVar(float s) { m_startSizeVar = s; }
    void setEndSize(float s) { m_endSize = s; }
    void setEndSizeVar(float s) { m_endSizeVar = s; }
    void setStartSpin(float deg) { m_startSpin = deg; }
    void setStartSpinVar(float deg) { m_startSpinVar = deg; }
    void setEndSpin(float deg) { m_endSpin = deg; }
    void setEndSpinVar(float deg) { m_endSpinVar = deg; }
    void setStartColor(const Color4F& c) { m_startColor = c; }
    void setStartColorVar(const Color4F& c) { m_startColorVar = c; }
    void setEndColor(const Color4F& c) { m_endColor = c; }
    void setEndColorVar(const Color4F& c) { m_endColorVar = c; }
    void setBlendFunc(const BlendFunc& b) { m_blend = b; }
    const BlendFunc& getBlendFunc() const { return m_blend; }
    void setBlendAdditive(bool on) { m_blend = on ? BlendFunc::ADDITIVE : BlendFunc::ALPHA; }
    // The particle picture; the engine's soft round one by default.
    void setTexture(Texture* t);
    Texture* getTexture() const { return m_texture.get(); }

    // --- running ------------------------------------------------------------------------
    // Stops emitting; living particles finish their lives.
    void stopSystem();
    bool isActive() const { return m_active; }
    size_t getParticleCount() const { return m_particles.size(); }
    // Removes the node once a finite emission has ended and its particles died.
    void setAutoRemoveOnFinish(bool on) { m_autoRemove = on; }
    // Same seed, same particles (tests).
    void setSeed(uint32_t seed) { m_rng.seed(seed); }

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color) override;

    // The soft round picture the engine makes for particles.
    static Texture* getDefaultTexture();

private:
    struct Particle {
        Vec2 pos;   // relative to the start point, node units
        Vec2 start; // Free: emitter position in parent space at birth
        Vec2 dir;   // velocity
        float radialAccel, tangentialAccel;
        Color4F color, deltaColor;
        float size, deltaSize;
        float rotation, deltaRotation;
        float timeToLive;
    };
    void emit();
    float rnd(); // -1..1

    unsigned m_total;
    std::vector<Particle> m_particles;
    std::vector<Vertex> m_quads;
    bool m_active = true;
    bool m_autoRemove = false;
    float m_duration = kDurationInfinity;
    float m_elapsed = 0;
    float m_emitCounter = 0;
    float m_emissionRate = 10;
    Vec2 m_posVar;
    PositionType m_positionType = PositionType::Free;
    Vec2 m_gravity;
    float m_speed = 0, m_speedVar = 0;
    float m_angle = 90, m_angleVar = 0;
    float m_radialAccel = 0, m_radialAccelVar = 0;
    float m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    float m_life = 1, m_lifeVar = 0;
    float m_startSize = 10, m_startSizeVar = 0;
    float m_endSize = kStartSizeEqualToEndSize, m_endSizeVar = 0;
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;
    Color4F m_startColor{1, 1, 1, 1}, m_startColorVar{0, 0, 0, 0};
    Color4F m_endColor{1, 1, 1, 0}, m_endColorVar{0, 0, 0, 0};
    BlendFunc m_blend = BlendFunc::ALPHA;
    RefPtr<Texture> m_texture;
    std::minstd_rand m_rng{12345};
};

} // namespace engine
