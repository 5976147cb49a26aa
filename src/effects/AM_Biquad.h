// A second-order section in direct form II transposed, with coefficients from the Audio EQ
// Cookbook forms. The spring reverb uses its band-pass (type 1) and all-pass (type 7).
#pragma once

#include <cstdint>

class AM_Biquad {
public:
    enum Type : std::int32_t {
        LowPass = 0,
        BandPass = 1, // constant skirt gain: peak gain Q
        Notch = 2,
        HighPass = 3,
        LowShelf = 4,
        Peaking = 5,
        HighShelf = 6,
        AllPass = 7,
    };

    AM_Biquad() { update(); }
    AM_Biquad(const AM_Biquad&) = delete;
    AM_Biquad& operator=(const AM_Biquad&) = delete;

    // Clamps rate to 11025..768000 Hz, frequency to 1e-6..0.4999999 x rate and q to at least 1e-5,
    // then recomputes the coefficients (states are kept).
    void set(std::int32_t type, float frequency, float q, float rate, float gainDb = 0.0f);
    // Coefficients from the stored type, frequency, Q, gain and rate.
    void update();
    void reset() { z1 = z2 = 0.0f; }

    float process(float x) {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // divided by a0
    std::int32_t type = LowPass;
    float frequency = 1000.0f;
    float q = 1.0f;
    float gain = 0.0f; // dB
    float rate = 44100.0f;
    float inverseRate = 1.0f / 44100.0f;
    float z1 = 0.0f, z2 = 0.0f;

private:
    bool computed = false; // set has computed the coefficients of the stored inputs
};
