// The filter tuning table of one voice module: resetting it to identity, and the tuning aid writing
// the latest filter pitch and coefficient into the entries at the latest oscillator pitch.
#include "synth/Korvane_FilterTuning.h"

#include <cmath>

namespace Korvane_FilterTuning {

namespace {
constexpr auto kTuningOrder = std::memory_order_relaxed;
}

void resetTable(Data& d) {
    for (int j = 0; j < kEntries; ++j) {
        const float pitch = kPitchStep * static_cast<float>(j);
        d.table[j].pitch.store(pitch, kTuningOrder);
        d.table[j].mappedPitch.store(pitch, kTuningOrder);
        d.table[j].coefficient.store(0.0f, kTuningOrder);
    }
}

int applyTuningAid(Data& d) {
    const float p = d.latestOsc1Pitch.load(kTuningOrder);
    const float c = d.latestFilter1Pitch.load(kTuningOrder);
    const float k = d.latestCoefficient.load(kTuningOrder);
    int written = 0;
    for (Entry& e : d.table) {
        if (std::fabs(e.pitch.load(kTuningOrder) - p) > 0.001f) continue;
        e.mappedPitch.store(c, kTuningOrder);
        e.coefficient.store(k, kTuningOrder);
        ++written;
    }
    return written;
}

} // namespace Korvane_FilterTuning
