// The filter's calibration: eight stored point tables (Quality "Good" and "High" at 44100, 48000,
// 88200 and 96000 Hz) of (pitch, tuned pitch, marker), their interpolation to a sample rate, and
// the builder of the cutoff table, whose segment j is a cubic through the coefficients of the
// tuned pitches of points j and j + 1.
#pragma once

#include <cstdint>

struct Korvane_CalibrationPoint {
    float pitch;
    float tuned;  // the pitch whose formula coefficient the table gives at pitch
    float marker; // only zero or not zero matters: the marked points are measured, the others follow
};

namespace Korvane_FilterCalibration {

constexpr int kPoints = 30;    // pitches 0, 6, .. 174
constexpr int kMaxPoints = 90; // segments a cutoff table holds
constexpr float kPointStep = 6.0f;
constexpr float kLowestRate = 36000.0f;
constexpr float kHighestExtrapolatedRate = 384000.0f; // higher rates take its points

// The stored table of quality (0 "Good", 1 "High") and reference rate (0: 44100, 1: 48000,
// 2: 88200, 3: 96000); kPoints points. Null for anything else.
const Korvane_CalibrationPoint* referenceTable(std::int32_t quality, std::int32_t reference);

// The points for sample rate fs: the two reference tables around fs mixed linearly (beyond the
// references the mix extrapolates, up to kHighestExtrapolatedRate), then a point of zeros. out holds kPoints
// + 1 points. Returns false (and writes nothing) for a quality other than 0 and 1.
bool pointsForRate(float fs, std::int32_t quality, Korvane_CalibrationPoint out[kPoints + 1]);

// The formula's coefficient at pitch for the oversampled rate: tan(pi f / (2 rate)) with
// f = 440 x 2^((pitch - 69) / 12), by the same polynomials as the ladder step, the half-angle
// limited to 0.395.
float coefficientAt(float pitch, float oversampledRate);

// Builds the cutoff table (4 floats per point) from points ended by a point of pitch 0 after the
// first, at most kMaxPoints. The offset tuned - pitch is extended linearly beyond the first and last
// marked point. Returns the number of segments written.
std::int32_t buildCutoffTable(const Korvane_CalibrationPoint* points, float oversampledRate, float* out);

} // namespace Korvane_FilterCalibration
