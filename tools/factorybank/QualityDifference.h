// How far a render at "Good" quality (2x oversampling) lies from the same notes at "High" (4x):
// the difference of their magnitude spectra against the signal, in third-octave bands across 20 Hz
// to 20 kHz.
#pragma once

#include <vector>

namespace kbank {

struct QualityDifference {
    double worstBandDb = 0.0; // the difference in its loudest band, against the signal's whole audible level
    double worstBandHz = 0.0; // that band's centre
    double totalDb = 0.0;     // the whole difference against the whole signal, both 20 Hz to 20 kHz
};

// Both renders interleaved stereo at 48 kHz (the shorter length counts); the reference is the 4x one.
// Without signal in the audible band every figure is 0 dB (nothing to compare against).
QualityDifference qualityDifference(const std::vector<float>& reference, const std::vector<float>& other);

} // namespace kbank
