#include "synth/Korvane_FilterTuning.h"

#include <cmath>

namespace Korvane_FilterTuning {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

Data& data() {
    static Data shared;
    return shared;
}

void resetTable() {
    Data& d = data();
    for (int j = 0; j < kEntries; ++j) {
        const float pitch = kPitchStep * static_cast<float>(j);
        d.table[j].pitch.store(pitch, kRelaxed);
        d.table[j].mappedPitch.store(pitch, kRelaxed);
        d.table[j].coefficient.store(0.0f, kRelaxed);
    }
}

int applyTuningAid() {
    Data& d = data();
    const float p = d.latestOsc1Pitch.load(kRelaxed);
    const float c = d.latestFilter1Pitch.load(kRelaxed);
    const float k = d.latestCoefficient.load(kRelaxed);
    int written = 0;
    for (Entry& e : d.table) {
        if (std::fabs(e.pitch.load(kRelaxed) - p) > 0.001f) continue;
        e.mappedPitch.store(c, kRelaxed);
        e.coefficient.store(k, kRelaxed);
        ++written;
    }
    return written;
}

} // namespace Korvane_FilterTuning
