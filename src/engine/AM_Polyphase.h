// Stereo 2x, 4x and 8x oversampling by cascaded polyphase half-band IIR stages.
//
// Each factor-2 stage splits into two branches of first-order allpass sections that run at the
// lower rate, y[n] = a * (x[n] - y[n-1]) + x[n-1]. Left and right travel together in four-lane
// vectors holding two consecutive stereo frames (L0 R0 L1 R1): lanes 0, 1 take the even branch,
// lanes 2, 3 the odd branch. Each branch passes DC at gain 1, so interpolation needs no scaling
// and decimation halves the sum of its two branches.
//
// Work buffers are interleaved stereo frames (L, R, L, R ...), owned by the caller, 16-byte
// aligned (a debug build asserts it in downsample2x; a misaligned buffer still renders the same)
// and large enough for the high-rate signal: 4 floats per low-rate frame for 2x, 8 for 4x, 16 for
// 8x. Counts are low-rate stereo frames. Nothing allocates, locks or throws; call from the audio thread with
// flush-to-zero on, as every processing entry sets it.
//
// A module that oversamples keeps one state per stage and direction, resets them together, and
// calls the matching up/down pair around its non-linear stage each chunk.
#pragma once

#include <cstdint>

namespace AM_Polyphase {

// Coefficients per section: {even branch, odd branch}.
inline constexpr int kInterpolatorSections = 2;
inline constexpr int kDecimatorSections = 6;
extern const float kInterpolatorCoefficients[kInterpolatorSections][2];
extern const float kDecimatorCoefficients[kDecimatorSections][2];

// State of one interpolating stage: last input, last output of sections 1 and 2, per lane.
struct UpState {
    alignas(16) float v[kInterpolatorSections + 1][4] = {};
    void reset() { *this = UpState{}; }
};

// State of one decimating stage: last input, last output of sections 1 to 6, per lane.
struct DownState {
    alignas(16) float v[kDecimatorSections + 1][4] = {};
    void reset() { *this = DownState{}; }
};

// count frames from left and right in, 2/4/8 x count interleaved frames in work.
// state1 serves the first (lowest-rate) stage.
void upsample2x(float* work, const float* left, const float* right, int count, UpState& state);
void upsample4x(float* work, const float* left, const float* right, int count, UpState& state1,
                UpState& state2);
void upsample8x(float* work, const float* left, const float* right, int count, UpState& state1,
                UpState& state2, UpState& state3);
// buffer holds count interleaved frames and receives 2 x count (it must hold 4 x count floats).
void upsample2xInPlace(float* buffer, int count, UpState& state);

// One decimating stage in place over vectorCount vectors (two high-rate frames each): lanes 0, 1
// of each vector become one low-rate frame, unscaled (DC gain 2); lanes 2, 3 carry no output.
void halfbandDecimate(float* vectors, int vectorCount, DownState& state);

// One decimating stage over count vectors of work (the packed frames a higher stage left, two
// per vector), count frames out to left and right, times scale: the last stage of downsample4x,
// for a caller that ran the higher stage itself.
void decimateToPlanar(float* left, float* right, const float* work, int count, DownState& state, float scale);

// 2/4/8 x count interleaved frames in work (overwritten), count frames out to left and right.
// The low state serves the last (lowest-rate) stage, the same record for every factor.
void downsample2x(float* left, float* right, float* work, int count, DownState& state);
void downsample4x(float* left, float* right, float* work, int count, DownState& stateLow,
                  DownState& stateHigh);
void downsample8x(float* left, float* right, float* work, int count, DownState& stateLow,
                  DownState& stateMiddle, DownState& stateHigh);

} // namespace AM_Polyphase
