// The filter tuning data of one voice module (so of one plug-in instance): the tuning table (30
// calibration points of pitch, mapped pitch and coefficient) and the three latest values the
// tuning aid reads (ladder coefficient, filter-1 cutoff pitch, oscillator-1 pitch). Each module
// keeps its own, so one instance's tuning aid cannot retune another instance.
//
// Voices write the latest values from their render threads and the tuning aid reads them on a
// parameter change; last writer wins. Every field is a relaxed atomic, so a reader sees each
// value whole; no two fields are kept consistent with each other.
#pragma once

#include <atomic>
#include <cstdint>

namespace Korvane_FilterTuning {

constexpr int kEntries = 30;
constexpr float kPitchStep = 6.0f; // entry j covers pitch 6 j

struct Entry {
    std::atomic<float> pitch{0.0f};
    std::atomic<float> mappedPitch{0.0f};
    std::atomic<float> coefficient{0.0f};
};

struct Data {
    Entry table[kEntries];
    std::atomic<float> latestCoefficient{0.0f};  // lane 1 of the latest ladder step of any voice
    std::atomic<float> latestFilter1Pitch{0.0f}; // filter 1's cutoff pitch of the latest block
    std::atomic<float> latestOsc1Pitch{0.0f};    // oscillator 1's pitch of the latest block
};

// Every entry back to (6 j, 6 j, 0); run by the voice module's construction.
void resetTable(Data& d);

// The tuning aid: entries whose pitch lies within 0.001 of the latest oscillator-1 pitch take
// the latest filter-1 pitch and coefficient. Returns how many entries it wrote.
int applyTuningAid(Data& d);

} // namespace Korvane_FilterTuning
