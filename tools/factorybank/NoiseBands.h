// What a listener hears of a noise: its level per third-octave band, power averaged over the render.
// Two draws of the same noise differ bin by bin as much as any two noises do, so a render that is
// random from note to note is judged by its band levels, against the spread of the noise itself.
#pragma once

#include <vector>

namespace kbank {

// The third-octave centres the measurements use, 25 Hz to 20 kHz.
std::vector<double> thirdOctaveCentres();

// Power per third-octave band of an interleaved stereo render at 48 kHz (Hann frames, both
// channels), in dB, one per centre; -300 for a band without signal.
std::vector<double> bandLevels(const std::vector<float>& interleaved);

struct NoiseComparison {
    bool passes = true;
    double worstExcessDb = -300.0; // largest (difference - spread) over the counted bands
    double worstHz = 0.0;          // that band's centre
    double differenceDb = 0.0;     // there: |other - reference| band level
    double spreadDb = 0.0;         // there: |reference - second draw| band level
};

// The other render (at "Good") against the reference (at "High"): in every band its level
// difference lies within the spread of two reference draws plus marginDb. Bands whose level in
// every render lies more than floorDb under the reference's whole audible level are not counted.
NoiseComparison compareNoise(const std::vector<float>& reference, const std::vector<float>& secondDraw,
                             const std::vector<float>& other, double marginDb, double floorDb);

} // namespace kbank
