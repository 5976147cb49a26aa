// What the filters' block set-up aims at (the pitch, resonance and drive it ramps to), and the
// response the editor draws: a filter's own ladder step fed an impulse on a voice of its own,
// measured at frequencies spaced evenly in octaves.
//
// Threads: targets anywhere; measure on any thread but the audio thread (it allocates a voice).
// Neither writes anything the render reads.
#pragma once

#include <cstdint>

struct Korvane_OscParams;

namespace Korvane_FilterResponse {

// Filter k's targets for a key value (the "Key1"/"Key2" source, 0 at note 64): the cutoff pitch
// before the uncalibrated mapping and before filters 3 and 4 add their block FM, the ladder's
// resonance argument and the input drive.
struct Targets {
    float pitch, resonance, drive;
};
Targets targets(const Korvane_OscParams& block, int k, float key);

constexpr int kPoints = 128;
constexpr float kLowestHz = 20.0f, kHighestHz = 20000.0f;
constexpr float kRate = 48000.0f; // the picture's sample rate; the block's Quality sets the oversampling
// The outputs measured: full filters (1 and 2) have all four, filters 3 and 4 the first three.
enum Output { kLowpass24, kHighpass, kBandpass, kLowpass12, kOutputs };

// Frequency of point i in Hz.
float frequencyAt(int point);

// Gain in dB of filter lane's outputs at the points, no modulation, key at 0 (note 64), from its
// ladder's impulse response (the formula's coefficient at kRate). Returns the outputs written
// (4 for lanes 0 and 1, 3 for 2 and 3, 0 for a lane outside 0..3).
int measure(const Korvane_OscParams& block, int lane, float out[kOutputs][kPoints]);

} // namespace Korvane_FilterResponse
