// The filter's stored calibration tables by quality and sample rate, their interpolation to the
// running rate, and the build of the cutoff coefficient table from them.
#include "synth/Korvane_FilterCalibration.h"

#include "synth/Korvane_Ladder.h"

#include <algorithm>
#include <array>

namespace {

using CalPoint = Korvane_CalibrationPoint;
using CalTable = std::array<CalPoint, Korvane_FilterCalibration::kPoints>;

// Point 7 lies at 7 x 6 = 42, and 15 measured points reach point 21 at 126. The length of each
// tuned array below is tied to this count.
constexpr int kCalFirstMeasured = 7; // pitch 42
constexpr int kCalMeasured = 15;     // pitches 42 .. 126
constexpr float kCalMark = 0.01f;

// A stored table from its measured tuned pitches (42 .. 126); the points outside are unmarked
// and untuned. unmarked: a measured point stored without its mark, -1 for none.
constexpr CalTable makeCalibrationTable(const float (&tuned)[kCalMeasured], int unmarked = -1) {
    CalTable t{};
    for (int j = 0; j < Korvane_FilterCalibration::kPoints; ++j) {
        const float pitch = Korvane_FilterCalibration::kPointStep * static_cast<float>(j);
        // Index into the measured values, negative or past the end for points outside them. For
        // the Good 96000 table, j = 9 gives pitch 54, m = 2 and a tuned pitch of 52.4.
        const int m = j - kCalFirstMeasured;
        const bool measured = m >= 0 && m < kCalMeasured;
        // A point outside the range gets its own pitch as tuned pitch, a placeholder that
        // buildCutoffTable replaces by extending the offsets. A measured point named by unmarked
        // loses only its mark and keeps its measured value.
        t[static_cast<std::size_t>(j)] = {pitch, measured ? tuned[m] : pitch,
                                          measured && j != unmarked ? kCalMark : 0.0f};
    }
    return t;
}

constexpr float kGood44100[kCalMeasured] = {37.52f,   45.22f,   52.4482f, 59.1852f, 65.571f,
                                            71.7355f, 77.7988f, 83.8171f, 89.8153f, 95.8018f,
                                            101.781f, 107.749f, 113.705f, 119.641f, 125.553f};
constexpr float kGood48000[kCalMeasured] = {37.46f,   45.22f,   52.46f,   59.2f,    65.56f,
                                            71.7366f, 77.7986f, 83.816f,  89.8174f, 95.806f,
                                            101.787f, 107.758f, 113.717f, 119.658f, 125.578f};
constexpr float kGood88200[kCalMeasured] = {37.54f,   45.22f,   52.48f,  59.2f,    65.58f,
                                            71.74f,   77.806f,  83.802f, 89.83f,   95.826f,
                                            101.818f, 107.802f, 113.78f, 119.748f, 125.702f};
constexpr float kGood96000[kCalMeasured] = {37.48f, 45.26f, 52.4f,   59.2f,  65.56f,  71.74f,  77.8f,  83.82f,
                                            89.84f, 95.84f, 101.82f, 107.8f, 113.78f, 119.76f, 125.72f};
constexpr float kHigh44100[kCalMeasured] = {37.54f,   45.22f,   52.46f,   59.2f,    65.5745f,
                                            71.7365f, 77.805f,  83.8281f, 89.8324f, 95.8259f,
                                            101.818f, 107.803f, 113.78f,  119.748f, 125.704f};
constexpr float kHigh48000[kCalMeasured] = {37.54f,   45.22f,   52.46f,   59.1928f, 65.5728f,
                                            71.7387f, 77.8063f, 83.8278f, 89.8338f, 95.8306f,
                                            101.821f, 107.807f, 113.786f, 119.757f, 125.716f};
constexpr float kHigh88200[kCalMeasured] = {37.54f, 45.16f, 52.36f,  59.2f,   65.58f,  71.74f, 77.8f,  83.84f,
                                            89.84f, 95.84f, 101.84f, 107.84f, 113.82f, 119.8f, 125.78f};
constexpr float kHigh96000[kCalMeasured] = {37.54f, 45.18f, 52.46f,  59.16f,  65.58f,  71.74f, 77.82f, 83.84f,
                                            89.84f, 95.84f, 101.84f, 107.84f, 113.82f, 119.8f, 125.78f};

// [quality][reference]; the Good 96000 point at 54 lies inside the measured range without a mark.
constexpr CalTable kCalTables[2][4] = {
    {makeCalibrationTable(kGood44100), makeCalibrationTable(kGood48000), makeCalibrationTable(kGood88200),
     makeCalibrationTable(kGood96000, 9)},
    {makeCalibrationTable(kHigh44100), makeCalibrationTable(kHigh48000), makeCalibrationTable(kHigh88200),
     makeCalibrationTable(kHigh96000)},
};

} // namespace

namespace Korvane_FilterCalibration {

const Korvane_CalibrationPoint* referenceTable(std::int32_t quality, std::int32_t reference) {
    // Both indices are checked because they address the array directly. The tables are static, so
    // a returned pointer stays valid for the whole run.
    if (quality < 0 || quality > 1 || reference < 0 || reference > 3) return nullptr;
    return kCalTables[quality][reference].data();
}

bool pointsForRate(float fs, std::int32_t quality, Korvane_CalibrationPoint out[kPoints + 1]) {
    if (quality != 0 && quality != 1) return false;
    // Past 384 kHz the extrapolated mix would drift ever further from the measured tables (by
    // 768 kHz a point lies seven semitones off): the highest rates share the 384 kHz points.
    fs = std::min(fs, kHighestExtrapolatedRate);
    // Starts from the top pair, 88200 and 96000, which also serves every higher rate: 96000 gives
    // c = 1 and 192000 about 13.3. Below 44100 the first pair is used with a negative c, so 36000
    // gives about -2.08. A rate equal to a reference gives c = 0 or 1 and so that table's values.
    std::int32_t lower = 2;
    float c = (fs - 88200.0f) / 7800.0f;
    if (fs < 48000.0f) {
        lower = 0;
        c = (fs - 44100.0f) / 3900.0f;
    } else if (fs < 88200.0f) {
        lower = 1;
        c = (fs - 48000.0f) / 40200.0f;
    }
    // Neither pointer can be null: quality was checked above, and lower is at most 2, so lower + 1
    // is at most 3.
    const CalPoint* a = referenceTable(quality, lower);
    const CalPoint* b = referenceTable(quality, lower + 1);
    for (int j = 0; j < kPoints; ++j) {
        out[j].pitch = a[j].pitch;
        out[j].tuned = a[j].tuned + (b[j].tuned - a[j].tuned) * c;
        // Two equal marks mix to the same mark at any c. Only Good's point at 54 differs, between
        // 88200 and 96000; it lies inside the marked range, so its mark cannot move the first or
        // last marked point.
        out[j].marker = a[j].marker + (b[j].marker - a[j].marker) * c;
    }
    // The zero pitch ends the list for buildCutoffTable, which is given no count.
    out[kPoints] = {0.0f, 0.0f, 0.0f};
    return true;
}

float coefficientAt(float pitch, float oversampledRate) {
    using V = Korvane_Vec4;
    // The factors are 1/12 for semitones to octaves and pi x 440 over the rate; 0.79 is twice the
    // half-angle limit of 0.395.
    const float constants[4] = {69.0f, 0.0833333358f, 1382.30078f / oversampledRate, 0.79f};
    // All four lanes hold the same pitch, so the first one is the answer.
    return Korvane_Ladder::directCoefficient(V::splat(pitch), constants).lane(0);
}

std::int32_t buildCutoffTable(const Korvane_CalibrationPoint* points, float oversampledRate, float* out) {
    // The count starts at 1 because the first point's pitch is itself 0 and would look like the
    // end mark. The limit is tested before the read, so a full list of 90 needs no end mark.
    // Points from pointsForRate give n = 30.
    int n = 1;
    while (n < kMaxPoints && points[n].pitch != 0.0f)
        ++n;

    float tuned[kMaxPoints];
    float offset[kMaxPoints];
    int first = -1, last = -1;
    for (int j = 0; j < n; ++j) {
        tuned[j] = points[j].tuned;
        offset[j] = points[j].tuned - points[j].pitch;
        if (points[j].marker != 0.0f) { // a marker that is not a number counts as set
            if (first < 0) first = j;
            last = j;
        }
    }
    // Neighbour indices past either end fall back to the end point, which keeps short lists and
    // the outermost segments within the arrays.
    const auto at = [n](int j) { return std::clamp(j, 0, n - 1); };
    // With no marked point there is nothing to extend from, and the tuned pitches are used as
    // given. Unmarked points between the first and last mark also keep theirs.
    if (first >= 0) {
        // Runs downwards because each offset needs the two above it. For Good at 44100 the offsets
        // at 42 and 48 are -4.48 and -2.78, so 36 gets 2 x -4.48 + 2.78 = -6.18 and a tuned pitch
        // of 29.82.
        for (int j = first - 1; j >= 0; --j) {
            offset[j] = 2.0f * offset[at(j + 1)] - offset[at(j + 2)];
            tuned[j] = points[j].pitch + offset[j];
        }
        // The same going up: offsets of -0.359 at 120 and -0.447 at 126 give -0.535 at 132, a
        // tuned pitch of 131.465.
        for (int j = last + 1; j < n; ++j) {
            offset[j] = 2.0f * offset[at(j - 1)] - offset[at(j - 2)];
            tuned[j] = points[j].pitch + offset[j];
        }
    }

    float g[kMaxPoints];
    // Needs the tuned pitches to be final, since each segment below also reads the coefficients of
    // its neighbours.
    for (int j = 0; j < n; ++j)
        g[j] = coefficientAt(tuned[j], oversampledRate);
    for (int j = 0; j < n; ++j) {
        const float gm = g[at(j - 1)], g0 = g[j], g1 = g[at(j + 1)], g2 = g[at(j + 2)];
        // The slope at each end of the segment is half the difference of the points on either
        // side, so adjoining segments share a slope and the curve has no kinks. At the first point
        // gm equals g0, which halves the step to g1.
        const float m0 = (g1 - gm) * 0.5f;
        const float m1 = (g2 - g0) * 0.5f;
        const float e0 = 2.0f * (g0 - g1) + m0 + m1;
        // The square term is stored negated: ((e0 t - e1) t + m0) t + g0 runs from g0 at t = 0 to
        // g1 at t = 1. With coefficients 0, 1, 3, 4 both slopes are 1.5, e0 is -1 and e1 is -1.5,
        // and t = 1 gives -1 + 1.5 + 1.5 + 1 = 3.
        const float e1 = (g0 - g1) + m0 + e0;
        // out must have room for 4 x n floats, up to 360 for a full list.
        float* e = out + 4 * j;
        e[0] = e0;
        e[1] = e1;
        e[2] = m0;
        e[3] = g0;
    }
    return n;
}

} // namespace Korvane_FilterCalibration
