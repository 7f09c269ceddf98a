// Sound effects and music, synthesised from oscillators, filtered noise and
// envelopes. Every sound starts from a fixed random seed, so the same build
// makes the same samples.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "tools/assetgen/AssetNames.h"
#include "tools/assetgen/Build.h"
#include "tools/assetgen/Draw.h"
#include "tools/assetgen/Sound.h"

namespace assetgen {
namespace {

// A double on purpose: `i / kFs` with an integer sample index must give fractional seconds.
constexpr double kFs = kSampleRate;
constexpr double kTwoPi = 2 * M_PI;

// One-pole filter with memory `y`. low() and high() both advance that memory, so use one instance
// for one signal and call one of them once per sample. The default `a` of 1 passes the input
// straight through low(); cutoff(900) gives about 0.12, so the output moves 12% of the way to the
// input each sample.
struct OnePole {
    double a = 1, y = 0;
    void cutoff(double hz) { a = 1 - std::exp(-kTwoPi * hz / kFs); }
    double low(double x) { return y += a * (x - y); }
    double high(double x) { return x - low(x); }
};

// Zero-delay-feedback state-variable filter.
struct Svf {
    // ic1 and ic2 are the memory carried between samples; low, band and high are just the results
    // of the latest run().
    double ic1 = 0, ic2 = 0, low = 0, band = 0, high = 0;
    void run(double x, double hz, double q)
    {
        // The tangent grows without bound towards half the sample rate, hence the cap at 0.45 of
        // it. `k` is the damping: a larger q gives a narrower, more resonant band.
        const double g = std::tan(M_PI * std::min(hz, kFs * 0.45) / kFs), k = 1 / q;
        const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        // Solves the feedback loop for the current sample instead of using last sample's output,
        // which lets the cutoff move every sample, as passBy() does.
        const double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

// Smooths a jump at the phase wrap over one sample on either side, to reduce aliasing. `t` is the
// phase in 0..1 and `dt` the phase step per sample. It runs from 0 up to 1 just before the wrap,
// restarts at -1 and returns to 0. A saw at phase 0 thus gives -1 - (-1) = 0, the middle of its
// jump.
double polyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// All waveforms share one phase, so an instance should play one waveform, called once per sample.
// Since the phase accumulates, `hz` may change on every call without a click. One subtraction is
// enough to wrap as long as hz stays below the sample rate.
struct Osc {
    double phase = 0;
    double saw(double hz)
    {
        const double dt = hz / kFs;
        double v = 2 * phase - 1 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1)
            phase -= 1;
        return v;
    }
    double pulse(double hz, double duty)
    {
        const double dt = hz / kFs;
        double v = phase < duty ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        // The falling edge sits at `duty`, so the phase is shifted to put that edge at 0 and
        // wrapped back: phase 0.1 with duty 0.3 becomes 0.8. Its correction is subtracted because
        // this jump goes down.
        double t2 = phase - duty;
        if (t2 < 0)
            t2 += 1;
        v -= polyBlep(t2, dt);
        phase += dt;
        if (phase >= 1)
            phase -= 1;
        return v;
    }
    double sine(double hz)
    {
        const double v = std::sin(kTwoPi * phase);
        phase += hz / kFs;
        if (phase >= 1)
            phase -= 1;
        return v;
    }
    double triangle(double hz)
    {
        // Climbs from -1 to 1 by mid-cycle and back again; with no jump in it, it needs no
        // polyBlep.
        const double v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        phase += hz / kFs;
        if (phase >= 1)
            phase -= 1;
        return v;
    }
};

// Each call draws from the generator, so adding, removing or reordering calls changes everything
// that follows in the same sound.
double noise(Rng& r) { return r.uniform() * 2 - 1; }
size_t samplesOf(double seconds) { return static_cast<size_t>(seconds * kFs); }
// Eases from 0 at `a` to 1 at `b` and stays flat outside, so `1 - smoothstep(...)` is used as a
// fade-out.
double smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Pcm mono(size_t n)
{
    Pcm p;
    p.channels = 1;
    p.samples.assign(n, 0.f);
    return p;
}

// Gain to the common loudness, then a soft limiter keeps the peaks below full scale.
void normalise(Pcm& pcm, double target)
{
    // Measured before limiting, so a sound with strong peaks ends somewhat quieter than `target`.
    // A silent one has loudness 0 and keeps gain 1 instead of dividing by zero.
    const double loud = windowedLoudness(pcm);
    const double gain = loud > 0 ? target / loud : 1.0;
    // Samples up to this level pass in proportion; the excess is bent by tanh towards 1, with
    // matching slope at the joint. A sample at 1.0 becomes 0.6 + 0.4 * tanh(1), about 0.905, and
    // the final 0.95 brings it to about 0.86.
    const double t = 0.6;
    for (float& s : pcm.samples) {
        double x = s * gain;
        const double a = std::abs(x);
        if (a > t)
            x = std::copysign(t + (1 - t) * std::tanh((a - t) / (1 - t)), x);
        s = static_cast<float>(x * 0.95);
    }
}

void fadeEdges(Pcm& pcm, double in, double out)
{
    // Treats frames as samples, so it fits mono sounds only. The test `i + b > n` avoids the
    // unsigned underflow that `n - b` would give when the fade is longer than the sound. Where the
    // two fades overlap, the smaller gain counts.
    const size_t n = pcm.frames(), a = samplesOf(in), b = samplesOf(out);
    for (size_t i = 0; i < n; ++i) {
        double g = 1;
        if (i < a)
            g = static_cast<double>(i) / a;
        if (i + b > n)
            g = std::min(g, static_cast<double>(n - i) / b);
        pcm.samples[i] = static_cast<float>(pcm.samples[i] * g);
    }
}

// A car passing by: a Doppler-bent engine note inside a band of rushing air.
Pcm passBy(int variant)
{
    // `variant` is 0 to 4 and indexes both tables; renderEffect() derives it from the digit in the
    // name.
    const double durations[5] = {1.5, 1.3, 1.8, 1.4, 1.6};
    const double engines[5] = {110, 150, 62, 190, 95};
    // The car is nearest at 45% of the length, so the approach is a little shorter than the
    // departure.
    const double dur = durations[variant], f0 = engines[variant], peak = dur * 0.45;
    Pcm p = mono(samplesOf(dur));
    // The generator is local and seeded per variant, so variants differ, builds repeat, and sounds
    // can be rendered side by side.
    Rng rng(100 + variant);
    Svf air;
    OnePole engineLp, hiss;
    engineLp.cutoff(variant == 2 ? 500 : 900);
    hiss.cutoff(6000);
    Osc osc, sub;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const double t = i / kFs;
        // Time from the nearest point in units of 18% of the length: negative while approaching,
        // positive after. Envelope, pitch and air band all follow it.
        const double x = (t - peak) / (dur * 0.18);
        // A bell-shaped swell plus a weak, slower tail; the last factor brings the tail to zero at
        // the end.
        const double env = std::exp(-x * x) * 0.85 + 0.15 * std::exp(-std::abs(x) * 0.8) * (1 - t / dur);
        // The factor goes from nearly 1.14 through 1 at the nearest point to nearly 0.86, so a 110
        // Hz engine falls from about 125 to 95 Hz.
        const double doppler = 1 + 0.14 * std::tanh(-x * 1.5);
        // The air band sinks from about 2600 Hz to 700 Hz and is at 1650 Hz as the car passes.
        const double airHz = 700 + 1900 * (0.5 - 0.5 * std::tanh(x * 1.2));
        air.run(noise(rng), airHz, 0.9);
        const double engine = engineLp.low(osc.saw(f0 * doppler) * 0.8 + sub.sine(f0 * doppler * 0.5) * 0.6);
        const double tyre = hiss.high(noise(rng)) * 0.15;
        p.samples[i] = static_cast<float>(env * (air.band * 1.1 + engine * 0.7 + tyre));
    }
    fadeEdges(p, 0.02, 0.08);
    return p;
}

// A crash: a body thump, a burst of noise, ringing metal and (sometimes) glass.
Pcm crash(int variant)
{
    const double dur = 1.4;
    Pcm p = mono(samplesOf(dur));
    Rng rng(200 + variant);
    // `variant` is 0 to 2 here; the scale shifts all the metal partials together, so the crashes
    // ring at different pitches.
    const double scale[3] = {1.0, 0.83, 1.17};
    const double partials[6] = {310, 547, 893, 1241, 1733, 2417};
    // Each partial gets its own start phase and decay, so they neither begin in step nor die away
    // together.
    double phases[6], decays[6];
    for (int k = 0; k < 6; ++k) {
        phases[k] = rng.uniform() * kTwoPi;
        decays[k] = rng.range(0.18, 0.6);
    }
    struct Ping {
        double t, hz;
    };
    // Variant 1 leaves this empty and so has no glass. The onsets and pitches are drawn before the
    // sample loop, so they come before its noise in the random sequence.
    std::vector<Ping> glass;
    if (variant != 1)
        for (int k = 0; k < 14; ++k)
            glass.push_back({rng.range(0.03, 0.7), rng.range(3000, 7500)});
    OnePole burstLp, rattleHp;
    burstLp.cutoff(2500);
    rattleHp.cutoff(1500);
    Osc thump;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const double t = i / kFs;
        // The pitch drops from 135 Hz towards 45 Hz and is at about 78 Hz after 50 ms, which makes
        // it a thud and not a tone.
        const double thumpHz = 45 + 90 * std::exp(-t / 0.05);
        double s = thump.sine(thumpHz) * std::exp(-t / 0.16) * 1.2;
        s += burstLp.low(noise(rng)) * std::exp(-t / 0.22) * 1.6;
        for (int k = 0; k < 6; ++k)
            s += std::sin(kTwoPi * partials[k] * scale[variant] * t + phases[k]) * std::exp(-t / decays[k]) * 0.22;
        for (const Ping& g : glass) {
            if (t < g.t)
                continue;
            // Time from the ping's own onset, so its sine starts at zero and does not click.
            const double dt = t - g.t;
            s += std::sin(kTwoPi * g.hz * dt) * std::exp(-dt / 0.035) * 0.18;
        }
        // debris rattling to a stop
        if (rng.uniform() < 0.004 * std::exp(-t / 0.4))
            s += rng.range(-1, 1) * 0.8;
        s += rattleHp.high(noise(rng)) * 0.15 * std::exp(-t / 0.5);
        p.samples[i] = static_cast<float>(s);
    }
    fadeEdges(p, 0.002, 0.15);
    return p;
}

// Coins: a register click, two bright bells and a jingle.
Pcm cash()
{
    const double dur = 1.0;
    Pcm p = mono(samplesOf(dur));
    Rng rng(300);
    // Each bell is its start in seconds and its base pitch in Hz.
    const double bells[2][2] = {{0.03, 1568}, {0.11, 2093}};
    // The last two ratios are not whole multiples of the base, which gives the metallic ring.
    const double ratios[4] = {1.0, 2.0, 2.76, 5.4};
    std::vector<std::pair<double, double>> jingle;
    for (int k = 0; k < 10; ++k)
        jingle.push_back({rng.range(0.12, 0.5), rng.range(4000, 6500)});
    Svf click;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const double t = i / kFs;
        click.run(noise(rng), 2500, 2);
        double s = click.band * std::exp(-t / 0.008) * 1.5;
        for (const auto& b : bells) {
            if (t < b[0])
                continue;
            // Higher partials are weaker and shorter: the fourth starts at 0.125 and decays over
            // about 0.09 s, against 0.5 and 0.35 s for the first.
            const double dt = t - b[0];
            for (int k = 0; k < 4; ++k)
                s += std::sin(kTwoPi * b[1] * ratios[k] * dt) * std::exp(-dt / (0.35 / (1 + k))) * (0.5 / (1 + k));
        }
        for (const auto& [at, hz] : jingle) {
            if (t < at)
                continue;
            const double dt = t - at;
            s += std::sin(kTwoPi * hz * dt) * std::exp(-dt / 0.03) * 0.12;
        }
        p.samples[i] = static_cast<float>(s);
    }
    fadeEdges(p, 0.001, 0.2);
    return p;
}

// An engine: the starter cranks, it fires, revs once and settles to idle.
Pcm engineStart()
{
    // `fire` is when the engine catches. Cranking fades out from 0.70 to 0.80 s while firing fades
    // in from 0.75 s, so the two overlap without a gap.
    const double dur = 2.8, fire = 0.75;
    Pcm p = mono(samplesOf(dur));
    Rng rng(400);
    Osc starter, firing, sub;
    OnePole lp, crankLp, rough;
    lp.cutoff(1100);
    crankLp.cutoff(700);
    rough.cutoff(300);
    // Counts firing cycles and is never wrapped; only its fractional part is used.
    double phase = 0;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const double t = i / kFs;
        double s = 0;
        if (t < fire + 0.05) {
            // cranking: the starter whine pulses with the compression strokes
            const double crank = 0.5 + 0.5 * std::sin(kTwoPi * 8.5 * t);
            const double env = smoothstep(0, 0.05, t) * (1 - smoothstep(fire - 0.05, fire + 0.05, t));
            s += env * (crankLp.low(noise(rng)) * 1.4 * crank + starter.saw(170 + 20 * crank) * 0.12);
        }
        if (t > fire) {
            const double tt = t - fire;
            // firing rate: catch, rev to a peak, fall back to idle
            const double rate = 24 + 55 * std::exp(-std::pow((tt - 0.55) / 0.3, 2)) + 10 * std::exp(-tt / 0.15);
            phase += rate / kFs;
            const double env = smoothstep(0, 0.04, tt) * (1 - smoothstep(dur - fire - 0.4, dur - fire, tt));
            // A pulse that starts at 1 with each firing and has dropped to about 0.0025 by the
            // next; it gates the noise below into separate bangs.
            const double bang = std::exp(-(phase - std::floor(phase)) * 6.0);
            const double tone = firing.saw(rate * 2) * 0.5 + sub.sine(rate) * 0.7;
            // Loudness follows the rate: a factor of 0.79 at idle and about 1 at the top of the
            // rev.
            s += env * lp.low(tone + bang * rough.low(noise(rng)) * 3.0) * (0.7 + 0.3 * (rate / 80));
        }
        p.samples[i] = static_cast<float>(s);
    }
    fadeEdges(p, 0.005, 0.1);
    return p;
}

// A burning wreck: low roar, flickering hiss and crackles.
Pcm fireSound()
{
    const double dur = 3.2;
    Pcm p = mono(samplesOf(dur));
    Rng rng(500);
    OnePole roar, roar2, flicker;
    // Two filters in series cut the highs more steeply than one. Little of the noise is left,
    // hence the factor of 9 in the mix.
    roar.cutoff(180);
    roar2.cutoff(180);
    // A 4 Hz cutoff turns noise into a slow random drift, too small to use until multiplied by 8
    // below.
    flicker.cutoff(4);
    Svf hiss;
    double crackle = 0, crackleDecay = 0;
    for (size_t i = 0; i < p.samples.size(); ++i) {
        const double f = 0.6 + 0.8 * std::abs(flicker.low(noise(rng)) * 8);
        hiss.run(noise(rng), 3000, 0.7);
        double s = roar2.low(roar.low(noise(rng))) * 9.0 + hiss.band * 0.25 * f;
        // About 30 crackles start per second on average. A new one replaces the level and decay of
        // the one still sounding.
        if (rng.uniform() < 30.0 / kFs) {
            crackle = rng.range(0.4, 1.0);
            crackleDecay = rng.range(0.002, 0.008);
        }
        s += crackle * noise(rng);
        // The added 1 keeps the divisor above zero before the first crackle has set a decay.
        crackle *= std::exp(-1.0 / (crackleDecay * kFs + 1));
        p.samples[i] = static_cast<float>(s);
    }
    fadeEdges(p, 0.25, 0.9);
    return p;
}

// ---- music ----

constexpr int kBpm = 120;
constexpr int kBars = 32;
constexpr size_t kBeat = static_cast<size_t>(kFs * 60 / kBpm); // 22050 samples
constexpr size_t kEighth = kBeat / 2;
// 22050 * 4 * 32 = 2822400 samples per channel, which is 64 seconds.
constexpr size_t kLoop = kBeat * 4 * kBars;

// Reads a letter, an optional '#' and an octave. "A4" gives 12 * 5 + 9 = 69 and "C5" gives 72.
// Flats are not understood, and the letter must be a capital from A to G, as it indexes the table
// unchecked.
int midiOf(const std::string& n)
{
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const int letter = base[n[0] - 'A'];
    size_t i = 1;
    int accidental = 0;
    if (i < n.size() && n[i] == '#')
        accidental = 1, ++i;
    const int octave = std::stoi(n.substr(i));
    return 12 * (octave + 1) + letter + accidental;
}
// Note 69 is 440 Hz and every 12 notes double it, so 72 is about 523 Hz.
double hzOf(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The tune, bar by bar: note:eighths, '-' for a rest; then the chord of each bar.
const char* kMelody[kBars] = {
    "G4:1 C5:1 E5:1 G5:1 E5:2 C5:2",
    "D5:1 G5:1 B4:1 D5:1 G5:3 -:1",
    "C5:1 E5:1 A5:1 E5:1 C6:2 A5:2",
    "A5:1 G5:1 F5:1 E5:1 F5:2 A5:2",
    "G5:2 E5:1 G5:1 C6:2 G5:2",
    "B5:1 A5:1 G5:1 D5:1 G5:2 B5:2",
    "A5:1 C6:1 A5:1 F5:1 E5:1 F5:1 A5:2",
    "G5:2 F5:1 E5:1 D5:2 B4:2",
    "G4:1 C5:1 E5:1 G5:1 E5:2 C5:2",
    "D5:1 G5:1 B4:1 D5:1 G5:3 -:1",
    "C5:1 E5:1 A5:1 E5:1 C6:2 A5:2",
    "A5:1 G5:1 F5:1 E5:1 F5:2 A5:2",
    "G5:2 E5:1 G5:1 C6:2 G5:2",
    "B5:1 A5:1 G5:1 D5:1 G5:2 B5:2",
    "A5:1 G5:1 F5:1 A5:1 C6:2 A5:2",
    "B5:2 D6:2 B5:1 A5:1 G5:2",
    "E5:3 C5:1 E5:2 A5:2",
    "F5:3 A5:1 C6:2 A5:2",
    "G5:3 E5:1 C5:2 E5:2",
    "D5:3 G5:1 B5:2 G5:2",
    "A5:2 C6:2 B5:1 A5:1 E5:2",
    "F5:2 A5:2 G5:1 F5:1 C5:2",
    "D5:1 F5:1 A5:1 D6:1 C6:2 A5:2",
    "B5:2 G5:1 A5:1 B5:2 D6:2",
    "G5:1 C6:1 E6:1 C6:1 G5:2 E5:2",
    "D5:1 G5:1 B5:1 D6:1 B5:3 -:1",
    "C5:1 E5:1 A5:1 C6:1 E6:2 C6:2",
    "A5:1 G5:1 F5:1 E5:1 F5:2 A5:2",
    "G5:2 E5:1 G5:1 C6:2 G5:2",
    "B5:1 A5:1 G5:1 D5:1 G5:2 B5:2",
    "A5:1 C6:1 A5:1 F5:1 E5:1 F5:1 A5:2",
    "G5:2 F5:1 E5:1 D5:2 B4:1 -:1",
};
const char* kChords[kBars] = {
    "C",  "G", "Am", "F", "C",  "G", "F",  "G", "C", "G", "Am", "F", "C", "G", "F", "G",
    "Am", "F", "C",  "G", "Am", "F", "Dm", "G", "C", "G", "Am", "F", "C", "G", "F", "G",
};

// The first entry is the bass root, the other three are the notes plucked on the off-beats. Any
// name not listed gets the Dm notes, so a new chord in kChords needs a case here.
std::vector<int> chordNotes(const std::string& c)
{
    if (c == "C")
        return {48, 60, 64, 67};
    if (c == "G")
        return {43, 59, 62, 67};
    if (c == "Am")
        return {45, 60, 64, 69};
    if (c == "F")
        return {41, 60, 65, 69};
    return {50, 62, 65, 69}; // Dm
}

// A stereo loop buffer; notes that run past the end continue at the start.
class Loop {
public:
    Loop() : m_l(kLoop, 0.0), m_r(kLoop, 0.0) {}
    // Mixes by adding, so the order of voices does not matter for the sum, and voices may overlap
    // freely.
    void add(size_t at, double v, double pan)
    {
        const size_t i = at % kLoop;
        // Maps pan -1..1 to a quarter circle, so the power stays equal across the field: the
        // centre gives about 0.71 on each side.
        const double a = (pan + 1) * M_PI / 4;
        m_l[i] += v * std::cos(a);
        m_r[i] += v * std::sin(a);
    }
    std::vector<double>& left() { return m_l; }
    std::vector<double>& right() { return m_r; }

private:
    std::vector<double> m_l, m_r;
};

// Sounds for `len` samples and then for a further 70 ms of release, so it writes past `len`.
void lead(Loop& loop, size_t at, size_t len, double hz, Rng& rng)
{
    Osc osc, osc2;
    OnePole lp;
    lp.cutoff(3200);
    const size_t rel = samplesOf(0.07), total = len + rel;
    // The second oscillator runs 0.2 to 0.4% sharp and beats slowly against the first. This takes
    // one random draw per note from the generator shared with the drums.
    const double detune = 1.0 + rng.range(0.002, 0.004);
    for (size_t i = 0; i < total; ++i) {
        const double t = i / kFs;
        // Vibrato of 0.4% that fades in between 0.15 and 0.3 s, so each note starts straight.
        const double vib = 1 + 0.004 * std::sin(kTwoPi * 5.5 * t) * smoothstep(0.15, 0.3, t);
        double env = std::min(1.0, t / 0.006) * (0.7 + 0.3 * std::exp(-t / 0.08));
        if (i > len)
            env *= 1 - static_cast<double>(i - len) / rel;
        const double v = lp.low(osc.pulse(hz * vib, 0.3) * 0.6 + osc2.saw(hz * vib * detune) * 0.35);
        loop.add(at + i, v * env * 0.26, 0.2);
    }
}

void pluck(Loop& loop, size_t at, double hz, double pan)
{
    Osc osc;
    OnePole lp;
    lp.cutoff(2400);
    // No length parameter: the decay leaves about 3% by the end of this quarter second.
    const size_t n = samplesOf(0.25);
    for (size_t i = 0; i < n; ++i) {
        const double t = i / kFs;
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.07);
        loop.add(at + i, lp.low(osc.saw(hz)) * env * 0.07, pan);
    }
}

void bass(Loop& loop, size_t at, size_t len, double hz)
{
    Osc tri, sq;
    OnePole lp;
    lp.cutoff(900);
    const size_t rel = samplesOf(0.03);
    for (size_t i = 0; i < len + rel; ++i) {
        const double t = i / kFs;
        // A 4 ms attack avoids a click; the level then settles to 0.6 until the release.
        double env = std::min(1.0, t / 0.004) * (0.6 + 0.4 * std::exp(-t / 0.1));
        if (i > len)
            env *= 1 - static_cast<double>(i - len) / rel;
        loop.add(at + i, lp.low(tri.triangle(hz) * 0.8 + sq.pulse(hz, 0.5) * 0.25) * env * 0.22, 0);
    }
}

void kick(Loop& loop, size_t at)
{
    Osc osc;
    for (size_t i = 0; i < samplesOf(0.35); ++i) {
        const double t = i / kFs;
        // Sweeps quickly from 158 Hz down to 48 Hz, which gives the beat its knock.
        const double hz = 48 + 110 * std::exp(-t / 0.03);
        loop.add(at + i, osc.sine(hz) * std::exp(-t / 0.12) * 0.42, 0);
    }
}

void snare(Loop& loop, size_t at, Rng& rng, double gain = 1.0)
{
    Svf bp;
    Osc tone;
    for (size_t i = 0; i < samplesOf(0.22); ++i) {
        const double t = i / kFs;
        bp.run(noise(rng), 1900, 0.8);
        // The noise outlasts the 185 Hz tone, which only colours the stroke. `gain` lets the fill
        // build up.
        const double v = bp.band * std::exp(-t / 0.07) * 0.7 + tone.sine(185) * std::exp(-t / 0.04) * 0.3;
        loop.add(at + i, v * 0.45 * gain, -0.05);
    }
}

void hat(Loop& loop, size_t at, Rng& rng, double decay, double gain)
{
    OnePole hp;
    hp.cutoff(7000);
    // Five decay times leave under 1% of the level, so the cut at the end is not heard.
    for (size_t i = 0; i < samplesOf(decay * 5); ++i) {
        const double t = i / kFs;
        loop.add(at + i, hp.high(noise(rng)) * std::exp(-t / decay) * gain, 0.35);
    }
}

void cymbal(Loop& loop, size_t at, Rng& rng)
{
    OnePole hp;
    hp.cutoff(4500);
    for (size_t i = 0; i < samplesOf(1.8); ++i) {
        const double t = i / kFs;
        loop.add(at + i, hp.high(noise(rng)) * std::exp(-t / 0.5) * 0.12, -0.3);
    }
}

// A feedback echo run round the loop until it has settled, so its tail wraps too.
void echo(std::vector<double>& x, size_t delay, double feedback, double wet)
{
    std::vector<double> y(x.size(), 0.0);
    // The first pass finds silence where it reads behind the start; later passes find the tail of
    // the loop's end there. With the delay used here about 85 repeats fit into one loop, so what
    // is left after each round is negligible.
    for (int pass = 0; pass < 6; ++pass)
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = x[i] + feedback * y[(i + x.size() - delay) % x.size()];
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = x[i] * (1 - wet) + y[i] * wet;
}

} // namespace

double windowedLoudness(const Pcm& pcm)
{
    // Windows of 300 ms start every 10 ms; channels are averaged to mono before squaring.
    const size_t n = pcm.frames(), win = samplesOf(0.3), hop = samplesOf(0.01);
    std::vector<double> power(n);
    for (size_t i = 0; i < n; ++i) {
        double s = 0;
        for (int c = 0; c < pcm.channels; ++c)
            s += pcm.samples[i * pcm.channels + c];
        s /= pcm.channels;
        power[i] = s * s;
    }
    double best = 0;
    // The `start == 0` test lets a sound shorter than one window be measured once, over its whole
    // length. An empty one gives 0, which normalise() accepts.
    for (size_t start = 0; start == 0 || start + win <= n; start += hop) {
        const size_t end = std::min(n, start + win);
        double sum = 0;
        for (size_t i = start; i < end; ++i)
            sum += power[i];
        best = std::max(best, sum / std::max<size_t>(1, end - start));
        if (end == n)
            break;
    }
    return std::sqrt(best);
}

Pcm renderEffect(const std::string& name)
{
    // The character after the prefix is the variant digit: "audio/pass1.mp3" has '1' at index 10
    // and gives 0. Digits must stay within the tables of passBy() and crash(). Any name not
    // matched becomes the fire sound.
    Pcm p;
    if (name.rfind("audio/pass", 0) == 0)
        p = passBy(name[10] - '1');
    else if (name.rfind("audio/crash", 0) == 0)
        p = crash(name[11] - '1');
    else if (name == "audio/cash.mp3")
        p = cash();
    else if (name == "audio/carengine.mp3")
        p = engineStart();
    else
        p = fireSound();
    normalise(p, 0.2);
    return p;
}

double musicLoopSeconds() { return kLoop / kFs; }

Pcm renderMusic()
{
    Loop loop;
    // One generator serves all bars, so the order of the calls below is part of the result: moving
    // a drum or a melody note changes the noise of all that follow.
    Rng rng(600);
    for (int bar = 0; bar < kBars; ++bar) {
        const size_t b0 = bar * 4 * kBeat;
        // The bridge, bars 17 to 24 counted from one, has long bass notes in place of the running
        // pattern.
        const bool bridge = bar >= 16 && bar < 24;
        // melody
        std::istringstream in(kMelody[bar]);
        std::string tok;
        size_t pos = b0;
        while (in >> tok) {
            // "E5:2" is two eighths, 22050 samples. The lengths in each bar add up to eight, so
            // the melody ends where the next bar begins.
            const size_t colon = tok.find(':');
            const size_t len = std::stoul(tok.substr(colon + 1)) * kEighth;
            const std::string note = tok.substr(0, colon);
            // A rest only moves `pos`. Notes stop 20 ms early, but their 70 ms release still runs
            // slightly into the next one.
            if (note != "-")
                lead(loop, pos, len - samplesOf(0.02), hzOf(midiOf(note)), rng);
            pos += len;
        }
        // chords on the off-beats, bass on the beats
        const std::vector<int> chord = chordNotes(kChords[bar]);
        for (int e = 0; e < 8; ++e) {
            const size_t at = b0 + e * kEighth;
            if (e % 2 == 1)
                for (size_t k = 1; k < chord.size(); ++k)
                    pluck(loop, at, hzOf(chord[k]), -0.35 + 0.1 * k);
            const int root = chord[0];
            if (bridge) {
                if (e % 4 == 0)
                    bass(loop, at, 2 * kBeat - samplesOf(0.05), hzOf(root));
            } else {
                // Semitones above the root: octave jumps with a fifth on the third beat. Over C
                // that is 48, 60, 48, 60, 55, 60, 48, 60.
                const int pattern[8] = {0, 12, 0, 12, 7, 12, 0, 12};
                bass(loop, at, kEighth - samplesOf(0.03), hzOf(root + pattern[e]));
            }
        }
        // drums, with a fill at the end of every eight bars
        const bool fill = bar % 8 == 7;
        for (int beat = 0; beat < 4; ++beat) {
            const size_t at = b0 + beat * kBeat;
            if (beat == 0 || beat == 2)
                kick(loop, at);
            // Every second bar adds a kick an eighth after the third beat.
            if (beat == 2 && bar % 2 == 1)
                kick(loop, at + kEighth);
            // Leaves the last beat of a fill bar free for the four strokes below.
            if ((beat == 1 || beat == 3) && !(fill && beat == 3))
                snare(loop, at, rng);
        }
        // Four sixteenths rising through 0.55, 0.70, 0.85 and 1.0. Multiplying by `k` before
        // dividing keeps the third stroke exactly on the eighth.
        if (fill)
            for (int k = 0; k < 4; ++k)
                snare(loop, b0 + 3 * kBeat + k * kBeat / 4, rng, 0.55 + 0.15 * k);
        for (int e = 0; e < 8; ++e) {
            // The last eighth of every second bar rings longer, like an open hat; off-beats are
            // louder than beats.
            const bool open = e == 7 && bar % 2 == 1;
            hat(loop, b0 + e * kEighth, rng, open ? 0.12 : 0.025, e % 2 ? 0.09 : 0.05);
        }
        if (bar % 8 == 0)
            cymbal(loop, b0, rng);
    }
    // Run once all voices are in, including the tails wrapped to the start, and before the peak is
    // measured, since the repeats change it. The delay is three eighths, 0.75 s.
    echo(loop.left(), kEighth * 3, 0.3, 0.18);
    echo(loop.right(), kEighth * 3, 0.3, 0.18);
    Pcm p;
    p.channels = 2;
    p.samples.resize(kLoop * 2);
    // One peak and one gain for both channels, so the stereo balance is kept and the loudest
    // sample lands at 0.85.
    double peak = 0;
    for (size_t i = 0; i < kLoop; ++i)
        peak = std::max({peak, std::abs(loop.left()[i]), std::abs(loop.right()[i])});
    const double gain = 0.85 / peak;
    for (size_t i = 0; i < kLoop; ++i) {
        p.samples[2 * i] = static_cast<float>(loop.left()[i] * gain);
        p.samples[2 * i + 1] = static_cast<float>(loop.right()[i] * gain);
    }
    return p;
}

// Renders and encodes every effect and the music below outDir/audio. `error` may be null.
bool buildSounds(const std::string& outDir, std::string* error)
{
    if (!makeDirs(outDir + "/audio")) {
        if (error)
            *error = "cannot create " + outDir + "/audio";
        return false;
    }
    std::vector<std::string> names = effectNames();
    names.push_back(musicName());
    // One slot per file, so parallel jobs never write to the same string.
    std::vector<std::string> errors(names.size());
    parallelFor(names.size(), [&](size_t i) {
        const bool music = names[i] == musicName();
        const Pcm pcm = music ? renderMusic() : renderEffect(names[i]);
        // Music gets the higher bit rate. A job's outcome is judged by its error slot, where empty
        // means success.
        encodeMp3(pcm, music ? 160 : 96, outDir + "/" + names[i], &errors[i]);
    });
    // Reports the first failure in list order, whichever job failed first in time; files already
    // written stay on disk.
    for (const std::string& e : errors) {
        if (!e.empty()) {
            if (error)
                *error = e;
            return false;
        }
    }
    return true;
}

} // namespace assetgen
