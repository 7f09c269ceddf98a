/*
 * Simulates short-lived textured quads on the CPU and hands them to the renderer in one batch.
 * Setters only store settings; emit() draws random values around them and turns start and end
 * values into per-second rates, so later setting changes leave living particles as they are,
 * gravity excepted. Each update() first emits what is due, then steps the living particles,
 * newborns included, and drops the dead. draw() rebuilds the quads from the particle list each
 * time and changes no particle.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/actions/Actions.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kDegToRad = static_cast<float>(M_PI) / 180.f;
constexpr int kSoftTextureSize = 64;

Color4F clampColor(Color4F c)
{
    return {std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f), std::clamp(c.a, 0.f, 1.f)};
}

} // namespace

Texture* ParticleSystem::getDefaultTexture()
{
    // White with a round alpha falling off smoothly to the edge: a blob of
    // light or smoke, never a visible square.
    static RefPtr<Texture> tex = [] {
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, kSoftTextureSize, kSoftTextureSize, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s)
            return RefPtr<Texture>();
        SDL_LockSurface(s);
        const float r = kSoftTextureSize / 2.f;
        for (int y = 0; y < kSoftTextureSize; ++y) {
            // The pitch is in bytes and may include padding, so rows are stepped on a char
            // pointer, not by the width.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<char*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < kSoftTextureSize; ++x) {
                float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
                float d2 = dx * dx + dy * dy;
                // The squared falloff reaches the rim with no visible edge: d2 = 0.5 gives a =
                // 0.25 and alpha 64, d2 of 1 or more gives 0.
                float a = d2 >= 1 ? 0.f : (1 - d2) * (1 - d2);
                auto alpha = static_cast<uint32_t>(a * 255.f + 0.5f);
                row[x] = (alpha << 24) | 0x00FFFFFFu;
            }
        }
        SDL_UnlockSurface(s);
        RefPtr<Texture> t = Texture::createFromSurface(s, PixelFormat::RGBA8888, 1.f);
        SDL_FreeSurface(s);
        if (t)
            t->setName("particle");
        return t;
    }();
    return tex.get();
}

RefPtr<ParticleSystem> ParticleSystem::createWithTotalParticles(unsigned totalParticles)
{
    return createNode<ParticleSystem>(totalParticles);
}

RefPtr<ParticleSystem> ParticleSystem::create(Preset preset)
{
    RefPtr<ParticleSystem> p;
    switch (preset) {
    case Preset::Smoke:
        // Grey puffs that rise slowly, swell and thin out.
        p = createWithTotalParticles(120);
        p->setSpeed(25);
        p->setSpeedVar(10);
        p->setAngle(90);
        p->setAngleVar(10);
        p->setPosVar({8, 4});
        p->setLife(3);
        p->setLifeVar(1);
        p->setStartSize(30);
        p->setStartSizeVar(8);
        p->setEndSize(80);
        p->setEndSizeVar(15);
        p->setStartSpinVar(180);
        p->setStartColor({0.6f, 0.6f, 0.6f, 0.7f});
        p->setStartColorVar({0.05f, 0.05f, 0.05f, 0.1f});
        p->setEndColor({0.25f, 0.25f, 0.25f, 0.f});
        p->setBlendAdditive(false);
        break;
    case Preset::Meteor:
        // A glowing head that trails sparks behind it.
        p = createWithTotalParticles(150);
        p->setGravity({-200, 200});
        p->setSpeed(15);
        p->setSpeedVar(5);
        p->setAngle(90);
        p->setAngleVar(360);
        p->setLife(1.5f);
        p->setLifeVar(0.5f);
        p->setStartSize(50);
        p->setStartSizeVar(10);
        p->setEndSize(10);
        p->setStartColor({0.2f, 0.4f, 0.7f, 1});
        p->setStartColorVar({0, 0, 0.2f, 0.1f});
        p->setEndColor({0, 0, 0, 0});
        p->setBlendAdditive(true);
        break;
    case Preset::Fire:
        // Orange tongues that rise, shrink and cool to nothing.
        p = createWithTotalParticles(200);
        p->setSpeed(60);
        p->setSpeedVar(20);
        p->setAngle(90);
        p->setAngleVar(10);
        p->setPosVar({25, 6});
        p->setLife(1.4f);
        p->setLifeVar(0.4f);
        p->setStartSize(48);
        p->setStartSizeVar(10);
        p->setEndSize(16);
        p->setEndSizeVar(6);
        p->setStartColor({0.95f, 0.45f, 0.12f, 0.9f});
        p->setStartColorVar({0.05f, 0.1f, 0.05f, 0.1f});
        p->setEndColor({0.6f, 0.05f, 0.f, 0.f});
        p->setBlendAdditive(true);
        break;
    }
    // Births match deaths on average, which keeps the pool close to full: smoke gets 120 / 3 = 40
    // a second, meteor 150 / 1.5 = 100.
    if (p)
        p->setEmissionRate(static_cast<float>(p->getTotalParticles()) / p->getLife());
    return p;
}

ParticleSystem::ParticleSystem(unsigned totalParticles) : m_total(std::max(1u, totalParticles)) {}

bool ParticleSystem::init()
{
    m_texture = getDefaultTexture();
    m_particles.reserve(m_total);
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

// Shrinking cuts the tail of the list at once. Those need not be the youngest particles, since
// update() moves the last one into gaps.
void ParticleSystem::setTotalParticles(unsigned n)
{
    m_total = std::max(1u, n);
    if (m_particles.size() > m_total)
        m_particles.resize(m_total);
}

void ParticleSystem::setTexture(Texture* t) { m_texture = t ? t : getDefaultTexture(); }

// Nothing in the class sets m_active again, so a stop is final.
void ParticleSystem::stopSystem()
{
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0;
}

float ParticleSystem::rnd() { return std::uniform_real_distribution<float>(-1.f, 1.f)(m_rng); }

// Every rnd() call advances the shared generator, so adding, removing or reordering draws here
// changes what a given seed produces.
void ParticleSystem::emit()
{
    Particle p{};
    // The floor keeps the divisions by timeToLive below finite, even when the variance takes the
    // life to zero or less.
    p.timeToLive = std::max(0.001f, m_life + m_lifeVar * rnd());
    p.pos = {m_posVar.x * rnd(), m_posVar.y * rnd()};
    // Free particles remember where the emitter was (in world space) at birth.
    p.start = m_positionType == PositionType::Free ? getNodeToWorldTransform().apply(Vec2::ZERO) : Vec2::ZERO;

    // Both ends are clamped before the rates are taken, so the fade spans the whole life between
    // two displayable colours.
    Color4F s = clampColor({m_startColor.r + m_startColorVar.r * rnd(), m_startColor.g + m_startColorVar.g * rnd(),
                            m_startColor.b + m_startColorVar.b * rnd(), m_startColor.a + m_startColorVar.a * rnd()});
    Color4F e = clampColor({m_endColor.r + m_endColorVar.r * rnd(), m_endColor.g + m_endColorVar.g * rnd(),
                            m_endColor.b + m_endColorVar.b * rnd(), m_endColor.a + m_endColorVar.a * rnd()});
    p.color = s;
    p.deltaColor = {(e.r - s.r) / p.timeToLive, (e.g - s.g) / p.timeToLive, (e.b - s.b) / p.timeToLive,
                    (e.a - s.a) / p.timeToLive};

    p.size = std::max(0.f, m_startSize + m_startSizeVar * rnd());
    // The marker is -1 and must be tested before the clamp below, which would turn it into 0 and
    // shrink the particle to nothing. The end size variance is ignored in this case.
    if (m_endSize == kStartSizeEqualToEndSize) {
        p.deltaSize = 0;
    } else {
        float end = std::max(0.f, m_endSize + m_endSizeVar * rnd());
        p.deltaSize = (end - p.size) / p.timeToLive;
    }
    float spinStart = m_startSpin + m_startSpinVar * rnd();
    float spinEnd = m_endSpin + m_endSpinVar * rnd();
    p.rotation = spinStart;
    // With the end spin left at 0, a particle born at 90 degrees with 3 seconds to live turns at
    // -30 degrees a second.
    p.deltaRotation = (spinEnd - spinStart) / p.timeToLive;

    float a = (m_angle + m_angleVar * rnd()) * kDegToRad;
    float speed = m_speed + m_speedVar * rnd();
    p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
    p.radialAccel = m_radialAccel + m_radialAccelVar * rnd();
    p.tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * rnd();
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt)
{
    if (m_active && m_emissionRate > 0) {
        // Despite its name this is the time between births: at 40 a second it is 0.025, so a
        // counter of 0.06 emits two particles and keeps 0.01 for the next frame.
        float rate = 1.f / m_emissionRate;
        if (m_particles.size() < m_total)
            m_emitCounter += dt;
        while (m_particles.size() < m_total && m_emitCounter > rate) {
            emit();
            m_emitCounter -= rate;
        }
        // Never bank more than one frame of emission while full.
        m_emitCounter = std::min(m_emitCounter, std::max(rate, dt));
        m_elapsed += dt;
        // The infinite duration is -1, so without the first test any elapsed time would exceed it
        // and stop the system.
        if (m_duration != kDurationInfinity && m_elapsed > m_duration)
            stopSystem();
    }

    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, which makes removal cheap but does not keep the
            // order. The index stays put so that the moved particle is stepped in this frame too.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        Vec2 radial;
        float len = p.pos.length();
        // A particle exactly on its start point has no outward direction, and dividing by its
        // length would give NaN.
        if (len > 0)
            radial = p.pos / len;
        Vec2 tangential(-radial.y, radial.x);
        Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + m_gravity;
        // Velocity is updated before position, so the new speed already counts in this step: from
        // rest, an acceleration of 200 over 0.1 s gives speed 20 and a move of 2.
        p.dir += accel * dt;
        p.pos += p.dir * dt;
        p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt, p.color.b + p.deltaColor.b * dt,
                   p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }

    // An endless emitter gets here only after stopSystem(). Clearing the flag keeps later updates
    // from queuing the removal twice.
    if (!m_active && m_particles.empty() && m_autoRemove && getParent()) {
        m_autoRemove = false;
        // Leave the tree after the frame's updates, not in the middle of them.
        runAction(CallFunc::create([this] { removeFromParent(); }));
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& transform, float opacity, const Color3B& color)
{
    if (m_particles.empty() || !m_texture || opacity <= 0)
        return;
    const bool free = m_positionType == PositionType::Free;
    // Free particles are drawn in world space: their centre is where they were
    // born plus their travel scaled by the node's transform.
    const AffineTransform& m = transform;
    // Sized for the worst case; n counts the quads really written, and only those are passed on,
    // so skipped particles leave no gaps.
    m_quads.resize(m_particles.size() * 4);
    size_t n = 0;
    for (const Particle& p : m_particles) {
        Color4F c = clampColor(p.color);
        if (c.a <= 0 || p.size <= 0)
            continue;
        Color4B cb{static_cast<uint8_t>(c.r * color.r + 0.5f), static_cast<uint8_t>(c.g * color.g + 0.5f),
                   static_cast<uint8_t>(c.b * color.b + 0.5f), static_cast<uint8_t>(c.a * opacity * 255.f + 0.5f)};
        float h = p.size / 2;
        // The minus sign makes positive spin turn clockwise, opposite to the emission angle.
        float r = -p.rotation * kDegToRad;
        float cr = std::cos(r), sr = std::sin(r);
        Vec2 corners[4] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
        // Same order as the corners, with v running against y so that the picture's top row lands
        // on the +h side.
        const Vec2 uv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
        for (int k = 0; k < 4; ++k) {
            Vec2 local(p.pos.x + corners[k].x * cr - corners[k].y * sr,
                       p.pos.y + corners[k].x * sr + corners[k].y * cr);
            // Only the linear part of the transform is used, because p.start already holds the
            // translation: born at (100, 50) under a scale of 2, a local (3, 0) lands at (106,
            // 50). The identity passed to drawQuads below belongs with this, or the transform
            // would apply twice.
            Vec2 pos = free ? Vec2(p.start.x + m.a * local.x + m.c * local.y, p.start.y + m.b * local.x + m.d * local.y)
                            : local;
            m_quads[n * 4 + k] = Vertex{pos, cb, uv[k]};
        }
        ++n;
    }
    renderer.drawQuads(m_texture.get(), free ? AffineTransform::IDENTITY : transform, m_quads.data(), n, m_blend);
}

} // namespace engine
