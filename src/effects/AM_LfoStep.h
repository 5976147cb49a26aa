// One value of a voice's LFO cycle, as the render and a block at rest both step it: the phase and
// its wrap (which draws the next two randoms), the swing's split, a new cycle's shift of the
// randoms and symmetry, and the four outputs at a point of the cycle. One arithmetic for both, so
// that either leaves the voice bit for bit as the other.
#pragma once

#include "effects/AM_Lfo.h"
#include "effects/AM_LfoWave.h"
#include "engine/AM_CircuitContext.h"
#include "params/AM_RandomState.h"

// The cycle's running values (the render's locals between values).
struct AM_LfoCycle {
    double phase = 0.0;
    double previous = 0.0; // g of the last value
    double split = 1.0;    // of the double cycle
    double pos = 0.0;      // position of the last value within [0, 2)
    float symmetry = 0.5f; // of the current cycle
};

// The four outputs at one point, after Polarity, before the fade and depth.
struct AM_LfoValues {
    float tri = 0.0f, sq = 0.0f, rnd = 0.0f, sine = 0.0f;
    bool rising = false; // the square's low half (the gate)
};

// A modulation source's last value over a chunk of length units from start (0 for none).
inline float AM_lfoSourceEnd(const AM_CircuitContext& c, std::int32_t source, std::int32_t start,
                             std::int32_t length) {
    if (source <= 0 || source >= AM_CircuitContext::kMaxSources) return 0.0f;
    return c.modWindows[source][4 * (start + length) - 1];
}

// Units from a restart before the fade-in begins (sampleRate: the context's, or 44100 without one).
inline double AM_lfoHoldOff(const AM_LfoParams& p, double sampleRate) {
    return static_cast<double>(p.holdScale) * sampleRate * p.delay * 0.01 / 16.0;
}

// Steps the cycle by inc and returns the new value's g (its position within its cycle).
inline double AM_lfoStep(AM_LfoCycle& c, AM_LfoVoice& s, const AM_LfoParams& p, double inc, double offset,
                         double swingE, AM_RandomState& random) {
    c.phase += inc;
    if (offset + c.phase > 2.0) {
        s.swingSplit = -1.0;
        c.split = swingE;
    }
    if (c.phase > 2.0) {
        c.phase -= 2.0;
        s.randoms[2] = random.nextSharedBipolar();
        s.randoms[3] = random.nextSharedBipolar();
    }
    double pos = offset + c.phase;
    if (pos > 2.0) pos -= 2.0;
    c.pos = pos;
    double g = 0.0;
    if (pos < c.split) {
        g = pos / c.split;
    } else {
        g = (pos - c.split) / (2.0 - c.split);
        if (!(s.swingSplit > 0.0)) s.swingSplit = c.split;
    }
    if (g <= c.previous) {
        s.randoms[0] = s.randoms[1];
        s.randoms[1] = s.randoms[2];
        s.randoms[2] = s.randoms[3];
        s.symmetryLatch = -1.0f;
        c.symmetry = p.symmetry * 0.01f;
    }
    c.previous = g;
    return g;
}

// Whether gf lies in the rising part; past it, the cycle's symmetry is latched.
inline bool AM_lfoRisingLatched(float gf, float symmetry, AM_LfoVoice& s) {
    const bool rising = gf < symmetry;
    if (!rising && s.symmetryLatch < 0.0f) s.symmetryLatch = symmetry;
    return rising;
}

// The outputs at gf (latching as AM_lfoRisingLatched).
inline AM_LfoValues AM_lfoValuesAt(float gf, float symmetry, AM_LfoVoice& s, bool positive) {
    AM_LfoValues v;
    const float t = gf - 0.5f;
    const float at = t < 0.0f ? -t : t;
    const float y = (8.0f - 16.0f * at) * t;
    const float ay = y < 0.0f ? -y : y;
    v.sine = -(0.225f * (ay * y - y) + y);
    const AM_LfoWavePoint wave = AM_lfoWaveAt(gf, symmetry);
    v.tri = wave.triangle;
    v.sq = wave.square;
    v.rising = wave.rising;
    if (wave.rising) {
        v.rnd = s.randoms[0] + (s.randoms[1] - s.randoms[0]) * gf / symmetry;
    } else {
        v.rnd = s.randoms[1];
        if (s.symmetryLatch < 0.0f) s.symmetryLatch = symmetry;
    }
    if (positive) {
        v.tri = (v.tri + 1.0f) * 0.5f;
        v.sq = (v.sq + 1.0f) * 0.5f;
        v.rnd = (v.rnd + 1.0f) * 0.5f;
        v.sine = (v.sine + 1.0f) * 0.5f;
    }
    return v;
}

// The outputs' level: the fade by its curve, times the depth.
inline float AM_lfoLevel(const AM_LfoParams& p, float fade, float depth) {
    return (p.fadeCurve == 1 ? fade * fade : fade) * depth;
}
