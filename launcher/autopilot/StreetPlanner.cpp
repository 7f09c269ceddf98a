#include "StreetPlanner.h"

#include <algorithm>
#include <cmath>

namespace autopilot {

namespace {
constexpr int kMaxHorizon = 600; // 10 s: far beyond anything on screen
}

StreetPlanner::StreetPlanner(const PlannerTuning& tuning) : m_tuning(tuning)
{
    m_tuning.horizon = std::clamp(m_tuning.horizon, 1, kMaxHorizon);
    m_tuning.step = std::clamp(m_tuning.step, 1, m_tuning.horizon);
}

// --- the car's height over time ------------------------------------------------------------

void StreetPlanner::Path::add(float start, float end, float dy)
{
    if (dy == 0 || count >= static_cast<int>(ramps.size()))
        return;
    ramps[static_cast<size_t>(count++)] = {start, std::max(end, start), dy};
}

float StreetPlanner::Path::at(float t) const
{
    float y = y0;
    for (int i = 0; i < count; ++i) {
        const Ramp& r = ramps[static_cast<size_t>(i)];
        if (t >= r.end)
            y += r.dy;
        else if (t > r.start)
            y += r.dy * (t - r.start) / (r.end - r.start);
    }
    return y;
}

void StreetPlanner::Path::range(float a, float b, float& lo, float& hi) const
{
    // Bodies meet only on whole frames: the extremes over the whole frames of
    // [a, b] lie at its ends or next to a ramp's ends.
    lo = hi = at(a);
    auto take = [&](float t) {
        if (t < a || t > b)
            return;
        float y = at(t);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    };
    take(b);
    for (int i = 0; i < count; ++i) {
        const Ramp& r = ramps[static_cast<size_t>(i)];
        for (float e : {r.start, r.end})
            if (e > a && e < b) {
                take(std::floor(e));
                take(std::ceil(e));
            }
    }
}

float StreetPlanner::Change::at(float t) const
{
    if (t <= start)
        return y0;
    if (t >= start + frames)
        return y0 + dy;
    return y0 + dy * (t - start) / frames;
}

void StreetPlanner::Change::range(float a, float b, float& lo, float& hi) const
{
    // One ramp only climbs or only falls.
    const float ya = at(a), yb = at(b);
    lo = std::min(ya, yb);
    hi = std::max(ya, yb);
}

// --- planning ----------------------------------------------------------------------------------

void StreetPlanner::prepare(const Street& street)
{
    m_street = &street;
    // A lane change lasts at least a frame and at most the look-ahead (also
    // when the street gives nonsense such as NaN).
    m_change = std::isfinite(street.changeFrames)
                   ? std::clamp(street.changeFrames, 1.f, static_cast<float>(m_tuning.horizon))
                   : 1.f;
    m_step = m_tuning.step;
    m_steps = (m_tuning.horizon + m_step - 1) / m_step;
    const float horizon = stepTime(m_steps);
    m_restBase = street.carY;
    m_slidesEnd = 0;
    for (const Slide& s : street.slides) {
        m_restBase += s.dy;
        m_slidesEnd = std::max(m_slidesEnd, s.framesLeft);
    }

    // Bodies meet only on whole frames (the physics steps), so the windows
    // are clipped to them.
    m_windows.clear();
    m_active.clear();
    for (size_t i = 0; i < street.things.size(); ++i) {
        const Thing& t = street.things[i];
        float reach = t.halfW + street.carHalfW;
        if (t.kind == ThingKind::Traffic)
            reach += m_tuning.marginX;
        const float dx = t.x - street.carX;
        Window w{horizon + 1, -1, t.y, t.halfH + street.carHalfH, t.kind};
        if (t.kind == ThingKind::Traffic)
            w.band += m_tuning.marginY;
        if (std::fabs(t.vx) < 1e-4f) {
            if (std::fabs(dx) < reach) {
                w.in = 0;
                w.out = horizon;
            }
        } else {
            const float a = (-reach - dx) / t.vx, b = (reach - dx) / t.vx;
            w.in = std::max(std::floor(std::min(a, b)) + 1, 0.f);
            w.out = std::min(std::ceil(std::max(a, b)) - 1, horizon);
        }
        m_windows.push_back(w);
        if (w.in <= w.out)
            m_active.push_back(static_cast<int>(i));
    }
}

template <class P>
float StreetPlanner::score(const P& path, float a, float b, const std::vector<int>& things) const
{
    const Street& s = *m_street;
    const float horizon = stepTime(m_steps);
    float worth = 0;
    for (int i : things) {
        const Window& w = m_windows[static_cast<size_t>(i)];
        const float from = std::max(a, w.in), to = std::min(b, w.out);
        if (from > to || from >= b)
            continue;
        // Sooner is surer, for good and bad alike.
        const float soon = 1 - from / horizon;
        const bool traffic = w.kind == ThingKind::Traffic;
        if (traffic && from >= static_cast<float>(s.harmlessFrames)) {
            float lo, hi;
            path.range(from, to, lo, hi);
            if (hi >= w.y - w.band && lo <= w.y + w.band)
                worth -= m_tuning.crash * (1 + soon);
            continue;
        }
        // A pickup happens where the thing first comes level with the car.
        if (w.in < a || w.in >= b || std::fabs(path.at(w.in) - w.y) > w.band)
            continue;
        switch (w.kind) {
        case ThingKind::Traffic: worth += s.trafficPays ? m_tuning.wreck : 0; break;
        case ThingKind::Customer: worth += m_tuning.customer * (0.7f + 0.3f * soon); break;
        case ThingKind::Box: worth += m_tuning.box * (0.7f + 0.3f * soon); break;
        }
    }
    return worth;
}

void StreetPlanner::findBoxes()
{
    const Street& s = *m_street;
    const int frames = m_steps * m_step + 1;
    const int change = static_cast<int>(std::ceil(m_change));
    const int span = frames + change + 1;

    // Traffic level with the car, frame by frame and lane by lane.
    auto& level = m_level;
    for (int l = 0; l < kLanes; ++l)
        level[static_cast<size_t>(l)].assign(static_cast<size_t>(span), 0);
    for (int i : m_active) {
        const Window& w = m_windows[static_cast<size_t>(i)];
        if (w.kind != ThingKind::Traffic)
            continue;
        for (int l = 1; l <= kLanes; ++l) {
            if (std::fabs(restY(l) - w.y) > w.band)
                continue;
            auto& row = level[static_cast<size_t>(l - 1)];
            for (int f = static_cast<int>(w.in); f <= static_cast<int>(w.out) && f < span; ++f)
                row[static_cast<size_t>(f)] = 1;
        }
    }
    for (int l = 0; l < kLanes; ++l) {
        auto& sum = m_blocked[static_cast<size_t>(l)];
        sum.assign(static_cast<size_t>(span) + 1, 0);
        for (int f = 0; f < span; ++f)
            sum[static_cast<size_t>(f) + 1] =
                sum[static_cast<size_t>(f)] + level[static_cast<size_t>(l)][static_cast<size_t>(f)];
    }
    auto clear = [&](int lane, int from, int to) {
        const auto& sum = m_blocked[static_cast<size_t>(lane - 1)];
        return sum[static_cast<size_t>(to) + 1] - sum[static_cast<size_t>(from)] == 0;
    };

    // Boxed in: every other lane, or a lane on the way to it, has traffic
    // during the change that would get there.
    for (int l = 1; l <= kLanes; ++l) {
        auto& boxed = m_boxed[static_cast<size_t>(l - 1)];
        boxed.assign(static_cast<size_t>(frames), 0);
        for (int f = std::max(0, std::min(s.unseenFrom, frames)); f < frames; ++f) {
            bool away = false;
            for (int dir : {-1, 1}) {
                for (int to = l + dir; to >= 1 && to <= kLanes; to += dir) {
                    if (!clear(to, f, f + change))
                        break;
                    away = true;
                }
            }
            boxed[static_cast<size_t>(f)] = away ? 0 : 1;
        }
    }
}

int StreetPlanner::stepsFor(float frames) const
{
    return std::max(1, static_cast<int>(std::ceil(frames / static_cast<float>(m_step) - 1e-4f)));
}

void StreetPlanner::plan()
{
    const float change = m_change;
    const int moveSteps = stepsFor(change);

    // Each step looks only at the things whose windows it can reach.
    m_stepThings.resize(static_cast<size_t>(m_steps));
    for (auto& list : m_stepThings)
        list.clear();
    for (int i : m_active) {
        const Window& w = m_windows[static_cast<size_t>(i)];
        const int first = std::max(0, static_cast<int>(w.in) / m_step - moveSteps);
        const int last = std::min(m_steps - 1, static_cast<int>(w.out) / m_step);
        for (int j = first; j <= last; ++j)
            m_stepThings[static_cast<size_t>(j)].push_back(i);
    }

    findBoxes();

    m_worth.resize(static_cast<size_t>(m_steps) + 1);
    m_worth[static_cast<size_t>(m_steps)].fill(0);

    // Backwards over the steps: rest a step in the lane, or change lanes and
    // take the next decision where the change has landed.
    for (int j = m_steps - 1; j >= 0; --j) {
        const float t0 = stepTime(j);
        const int landed = std::min(j + moveSteps, m_steps);
        auto& here = m_worth[static_cast<size_t>(j)];
        const std::vector<int>& things = m_stepThings[static_cast<size_t>(j)];
        for (int from = 1; from <= kLanes; ++from) {
            float best = score(Rest{restY(from)}, t0, stepTime(j + 1), things) +
                         m_worth[static_cast<size_t>(j) + 1][static_cast<size_t>(from - 1)];
            const auto& boxed = m_boxed[static_cast<size_t>(from - 1)];
            for (int f = j * m_step; f < (j + 1) * m_step && f < static_cast<int>(boxed.size()); ++f)
                best -= boxed[static_cast<size_t>(f)] ? m_tuning.boxedIn : 0.f;
            for (int to = 1; to <= kLanes; ++to) {
                if (to == from)
                    continue;
                const Change p{restY(from), t0, change, restY(to) - restY(from)};
                const float v = score(p, t0, stepTime(landed), things) -
                                m_tuning.tap * static_cast<float>(std::abs(to - from)) +
                                m_worth[static_cast<size_t>(landed)][static_cast<size_t>(to - 1)];
                best = std::max(best, v);
            }
            here[static_cast<size_t>(from - 1)] = best;
        }
    }
}

Decision StreetPlanner::decide(const Street& street)
{
    prepare(street);
    plan();
    const int lane = std::clamp(street.lane, 1, kLanes);
    const float change = m_change;

    Path slides;
    slides.y0 = street.carY;
    for (const Slide& slide : street.slides)
        slides.add(0, slide.framesLeft, slide.dy);

    // Waiting: the changes under way land, and the plan goes on from there
    // (at the earliest from the next step).
    const int rested = std::min(std::max(stepsFor(m_slidesEnd), 1), m_steps);
    Decision best{0, lane,
                  score(slides, 0, stepTime(rested), m_active) +
                      m_worth[static_cast<size_t>(rested)][static_cast<size_t>(lane - 1)]};

    // Changing now: taps stack on what is under way.
    const int landed = std::min(stepsFor(std::max(m_slidesEnd, change)), m_steps);
    for (int target = 1; target <= kLanes; ++target) {
        if (target == lane)
            continue;
        Path p = slides;
        p.add(0, change, static_cast<float>(target - lane) * street.laneStep);
        const float v = score(p, 0, stepTime(landed), m_active) -
                        m_tuning.tap * static_cast<float>(std::abs(target - lane)) +
                        m_worth[static_cast<size_t>(landed)][static_cast<size_t>(target - 1)];
        // Only a clear gain is worth moving for now rather than later.
        if (v > best.value + 1e-3f)
            best = {target - lane, target, v};
    }
    return best;
}

} // namespace autopilot
