// AM_MultiModeFilter: two-pole state-variable filter in trapezoidal (zero-delay feedback) form.
// One structure gives twelve responses; the mode only changes the output mix m0, m1, m2 of the
// input, the band-pass and the low-pass signal (and k for the bell, g for the shelves).
// Coefficients may change on every sample without touching the states (the wavetable formulas
// recompute them per sample, so the coefficient path avoids transcendental functions).
#pragma once

#include <cstdint>

class AM_MultiModeFilter {
public:
    enum Mode : std::int32_t {
        LowPass = 0,
        BandPass = 1,
        HighPass = 2,
        Notch = 3,
        Peak = 4,
        LowShelf = 5,
        HighShelf = 6,
        Bell = 7,
        GainOnly = 8,
        LowPlusBand = 9,
        HighPlusBand = 10,
        AllPass = 11,
    };

    AM_MultiModeFilter() = default;
    AM_MultiModeFilter(const AM_MultiModeFilter&) = delete;
    AM_MultiModeFilter& operator=(const AM_MultiModeFilter&) = delete;

    // g: tan(pi f / sample rate); q > 0; gain: linear A (the responses scale by A, the shelves and
    // bell use A^2 as their gain). An unknown mode keeps k and the mix and stores only g.
    void setCoefficients(std::int32_t mode, const float* g, const float* q, const float* gain);

    // note: MIDI note number (69 = 440 Hz at 44100 Hz); gainDb: A = 10^(dB/40), exactly 1 at 0 dB.
    void setFromPitch(std::int32_t mode, const float* note, const float* q, const float* gainDb);

    // Sets the inverse sample rate and the note offset of setFromPitch (12 semitones at 44100 Hz).
    void setSampleRate(float sampleRate);

    void reset() {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    float process(float x) {
        const float d = x - s2;
        const float band = a1 * s1 + a2 * d;
        const float low = s2 + a2 * s1 + a3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
        return m0 * x + m1 * band + m2 * low;
    }

    // 2^x by a polynomial on the fraction and an exponent-field add; exact at integers near 0.
    static float fastPow2(float x);

    // The rational approximation of tan(pi f / sample rate) for the note (with the pitch offset added).
    static double pitchToG(double noteWithOffset);

    float s1 = 0.0f, s2 = 0.0f;
    float g = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 1.0f;
    float m0 = 0.0f, m1 = 0.0f, m2 = 0.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    float pitchOffset = 12.0f;
};
