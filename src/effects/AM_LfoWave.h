// The LFO's triangle and square at one point of a cycle: what the renderer plays and what the
// editor draws. Bipolar (-1..1); the Polarity mapping to 0..1 is the caller's.
#pragma once

struct AM_LfoWavePoint {
    float triangle = 0.0f;
    float square = 0.0f;
    bool rising = false; // in the first, rising part of the cycle (the square's low half)
};

// g: position in the cycle (0..1); symmetry: the part of the cycle the triangle rises (0..1).
inline AM_LfoWavePoint AM_lfoWaveAt(float g, float symmetry) {
    if (g < symmetry) return {2.0f * g / symmetry - 1.0f, -1.0f, true};
    const float fall = 1.0f - symmetry;
    return {fall > 0.0f ? 1.0f - 2.0f * (g - symmetry) / fall : 1.0f, 1.0f, false};
}
