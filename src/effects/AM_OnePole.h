// A one-pole low-pass kernel, shared by the distortion and the spring reverb. The high-pass use is
// the input minus the low-pass output.
#pragma once

#include <cmath>

class AM_OnePole {
public:
    // States that must never be exactly zero start (and reset) here: no denormal tail, no NaN
    // from a division by a silent state.
    static constexpr float kRestState = 1e-10f;

    AM_OnePole() { setFrequency(1000.0f, 44100.0f); }
    AM_OnePole(const AM_OnePole&) = delete;
    AM_OnePole& operator=(const AM_OnePole&) = delete;

    // rate is clamped to 1..768000 Hz, then frequency to 1e-4..rate/2 Hz.
    void setFrequency(float frequency, float rate) {
        rate = std::fmin(std::fmax(rate, 1.0f), 768000.0f);
        frequency = std::fmin(std::fmax(frequency, 1e-4f), 0.5f * rate);
        coefficient = 1.0f - std::exp(-6.2831853f * frequency / rate);
    }
    void reset() { state = kRestState; }
    void setState(float value) { state = value; }

    float lowpass(float x) {
        state = state + (x - state) * coefficient;
        return state;
    }
    float highpass(float x) { return x - lowpass(x); }

    float state = kRestState;
    float coefficient = 0.0f;
};
