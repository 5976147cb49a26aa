#include "KorvaneFilterKernel.h"
#include "KorvaneVoiceRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using ktest::KorvaneVoiceRig;
namespace KCal = Korvane_FilterCalibration;

namespace {

using CalibrationPoints = std::vector<Korvane_CalibrationPoint>;

CalibrationPoints calibrationPointsAt(float rate, int quality) {
    CalibrationPoints p(KCal::kPoints + 1);
    EXPECT_TRUE(KCal::pointsForRate(rate, quality, p.data()));
    return p;
}

std::vector<float> cutoffTableFor(const CalibrationPoints& points, float oversampledRate) {
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_Osc::buildCutoffTable(points.data(), oversampledRate, table.data());
    return table;
}

float calibratedAt(const std::vector<float>& table, float pitch) {
    return Korvane_Ladder::calibratedCoefficient(Korvane_Vec4::splat(pitch), table.data()).lane(0);
}

// The segment's cubic at the fraction u.
float segmentAt(const std::vector<float>& table, int j, float u) {
    const float* e = table.data() + 4 * j;
    return ((e[0] * u - e[1]) * u + e[2]) * u + e[3];
}

} // namespace

TEST(Korvane_FilterCalibration, StoredTablesAreTunedAndMarkedOnlyBetween42And126) {
    for (int quality = 0; quality < 2; ++quality) {
        for (int reference = 0; reference < 4; ++reference) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << " reference " << reference);
            const Korvane_CalibrationPoint* t = KCal::referenceTable(quality, reference);
            ASSERT_NE(t, nullptr);
            for (int j = 0; j < KCal::kPoints; ++j) {
                EXPECT_EQ(t[j].pitch, 6.0f * j);
                if (j < 7 || j > 21) {
                    EXPECT_EQ(t[j].tuned, t[j].pitch) << j;
                    EXPECT_EQ(t[j].marker, 0.0f) << j;
                } else {
                    EXPECT_LT(t[j].tuned, t[j].pitch) << j;
                    EXPECT_GT(t[j].pitch - t[j].tuned, 0.15f) << j;
                    const bool unmarked = quality == 0 && reference == 3 && j == 9;
                    EXPECT_EQ(t[j].marker == 0.0f, unmarked) << j;
                }
            }
        }
    }
    EXPECT_EQ(KCal::referenceTable(0, 0)[9].tuned, 52.4482f);
    EXPECT_EQ(KCal::referenceTable(1, 1)[14].tuned, 83.8278f);
    EXPECT_EQ(KCal::referenceTable(0, 3)[9].tuned, 52.4f);
    EXPECT_EQ(KCal::referenceTable(2, 0), nullptr);
    EXPECT_EQ(KCal::referenceTable(0, 4), nullptr);
}

TEST(Korvane_FilterCalibration, PointsMixTheTwoReferenceTablesAroundTheRate) {
    const CalibrationPoints at44100 = calibrationPointsAt(44100.0f, 0);
    const CalibrationPoints halfway = calibrationPointsAt(46050.0f, 0);
    const CalibrationPoints at36000 = calibrationPointsAt(36000.0f, 1);
    const CalibrationPoints at192000 = calibrationPointsAt(192000.0f, 1);
    const CalibrationPoints at384000 = calibrationPointsAt(384000.0f, 0);
    const CalibrationPoints at768000 = calibrationPointsAt(768000.0f, 0);
    const Korvane_CalibrationPoint* good44 = KCal::referenceTable(0, 0);
    const Korvane_CalibrationPoint* good48 = KCal::referenceTable(0, 1);
    const Korvane_CalibrationPoint* high44 = KCal::referenceTable(1, 0);
    const Korvane_CalibrationPoint* high48 = KCal::referenceTable(1, 1);
    const Korvane_CalibrationPoint* high88 = KCal::referenceTable(1, 2);
    const Korvane_CalibrationPoint* high96 = KCal::referenceTable(1, 3);
    for (int j = 0; j < KCal::kPoints; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(at44100[j].tuned, good44[j].tuned); // the reference itself, unchanged
        EXPECT_EQ(at44100[j].marker, good44[j].marker);
        EXPECT_NEAR(halfway[j].tuned, 0.5f * (good44[j].tuned + good48[j].tuned), 1e-4);
        // Beyond the references the mix goes on along the same line.
        const float below = (36000.0f - 44100.0f) / 3900.0f;
        EXPECT_NEAR(at36000[j].tuned, high44[j].tuned + (high48[j].tuned - high44[j].tuned) * below, 1e-3);
        const float above = (192000.0f - 88200.0f) / 7800.0f;
        EXPECT_NEAR(at192000[j].tuned, high88[j].tuned + (high96[j].tuned - high88[j].tuned) * above, 1e-3);
        // ... up to 384 kHz, whose points serve every higher rate.
        EXPECT_EQ(at768000[j].tuned, at384000[j].tuned);
        // (no further from the pitch than the 384 kHz points themselves)
        EXPECT_NEAR(at768000[j].tuned, at768000[j].pitch,
                    std::abs(at384000[j].tuned - at384000[j].pitch) + 1e-3f);
    }
    // 60000 lies between the 48000 and 88200 tables; a 31st point of zeros ends every list.
    const CalibrationPoints at60000 = calibrationPointsAt(60000.0f, 1);
    EXPECT_NEAR(at60000[10].tuned, 59.1928f + (59.2f - 59.1928f) * (12000.0f / 40200.0f), 1e-4);
    EXPECT_EQ(at60000[KCal::kPoints].pitch, 0.0f);
    EXPECT_EQ(at60000[KCal::kPoints].marker, 0.0f);
    Korvane_CalibrationPoint none[KCal::kPoints + 1] = {};
    EXPECT_FALSE(KCal::pointsForRate(48000.0f, 2, none));
}

TEST(Korvane_FilterCalibration, TableIsAContinuousCurveThroughTheFormulaAtTheTunedPitches) {
    const CalibrationPoints points = calibrationPointsAt(44100.0f, 0);
    const float rate = 88200.0f;
    const std::vector<float> table = cutoffTableFor(points, rate);
    // Outside the marked points (7 .. 21) the offset tuned - pitch goes on along a straight line.
    const auto offset = [&](int j) {
        return points[static_cast<std::size_t>(j)].tuned - points[static_cast<std::size_t>(j)].pitch;
    };
    std::vector<float> tuned(KCal::kPoints);
    for (int j = 0; j < KCal::kPoints; ++j) {
        if (j < 7)
            tuned[j] = 6.0f * j + offset(7) + (7 - j) * (offset(7) - offset(8));
        else if (j > 21)
            tuned[j] = 6.0f * j + offset(21) + (j - 21) * (offset(21) - offset(20));
        else
            tuned[j] = points[j].tuned;
    }
    for (int j = 0; j < KCal::kPoints; ++j) {
        SCOPED_TRACE(j);
        const float want = KCal::coefficientAt(tuned[j], rate);
        EXPECT_NEAR(table[4 * j + 3], want, 2e-6f + 1e-5f * want);
        if (j <= 25) {
            EXPECT_NEAR(calibratedAt(table, 6.0f * j), want, 2e-6f + 1e-5f * want);
        }
        if (j + 1 < KCal::kPoints) {
            EXPECT_NEAR(segmentAt(table, j, 1.0f), table[4 * (j + 1) + 3], 1e-6f);
        }
    }
    // Between the points the curve rises with the pitch, as G does below its limit (reached near 137).
    float previous = 0.0f;
    for (float pitch = 0.0f; pitch <= 130.0f; pitch += 0.25f) {
        const float g = calibratedAt(table, pitch);
        EXPECT_GT(g, previous) << pitch;
        previous = g;
    }
}

TEST(Korvane_FilterCalibration, UnmarkedPointsAreUsedAsStoredAndANaNMarkerCounts) {
    CalibrationPoints points(KCal::kPoints + 1);
    for (int j = 0; j < KCal::kPoints; ++j)
        points[j] = {6.0f * j, 6.0f * j - 0.5f, 0.0f};
    points[KCal::kPoints] = {0.0f, 0.0f, 0.0f};
    std::vector<float> table = cutoffTableFor(points, 96000.0f);
    for (int j = 0; j < KCal::kPoints; ++j)
        EXPECT_FLOAT_EQ(table[4 * j + 3], KCal::coefficientAt(6.0f * j - 0.5f, 96000.0f)) << j;

    // One marked point (a marker that is not a number) with offset -1 among offsets -0.5: below it
    // the offset follows the line through it and its neighbour above, and that line runs on upward.
    points[10] = {60.0f, 59.0f, NAN};
    table = cutoffTableFor(points, 96000.0f);
    for (int j = 0; j < KCal::kPoints; ++j) {
        const float offset = -1.0f + 0.5f * static_cast<float>(j - 10);
        EXPECT_NEAR(table[4 * j + 3], KCal::coefficientAt(6.0f * j + offset, 96000.0f), 1e-6f) << j;
    }
}

TEST(Korvane_FilterCalibration, BuilderStopsAtTheTablesNinetySegments) {
    std::vector<Korvane_CalibrationPoint> points(150);
    for (int j = 0; j < 150; ++j)
        points[j] = {1.0f + j, 1.0f + j, 0.0f};
    std::vector<float> out(Korvane_OscParams::kCutoffTableSize + 16, -7.0f);
    EXPECT_EQ(Korvane_Osc::buildCutoffTable(points.data(), 88200.0f, out.data()), 90);
    for (std::size_t i = Korvane_OscParams::kCutoffTableSize; i < out.size(); ++i)
        EXPECT_EQ(out[i], -7.0f) << i;
    // A list ends at a later point of pitch 0.
    points[5].pitch = 0.0f;
    EXPECT_EQ(Korvane_Osc::buildCutoffTable(points.data(), 88200.0f, out.data()), 5);
}

TEST(Korvane_FilterCalibration, CalibrateGuardsLogsAndPublishesANewTableWhole) {
    {
        ktest::LogCapture log;
        Korvane_Osc lone(nullptr);
        EXPECT_FALSE(lone.calibrate(48000.0f));
        EXPECT_TRUE(log.contains("myParams== NULL"));
    }
    KorvaneVoiceRig rig;
    Korvane_OscParams& p = rig.params();
    rig.set(rig.osc, Korvane_Osc::kParamQuality, 0);
    ktest::LogCapture log;
    ASSERT_TRUE(rig.osc->calibrate(44100.0f));
    EXPECT_EQ(log.count("calibrate( float inSampleRate ) - 44100"), 1);
    EXPECT_EQ(p.calibratedRate, 44100.0f);
    EXPECT_EQ(p.calibratedQuality, 0);
    const float* first = cutoffTableOf(p);
    ASSERT_NE(first, nullptr);
    const std::vector<float> firstCopy(first, first + Korvane_OscParams::kCutoffTableSize);
    // "Good" takes the "High" points, built at its own oversampled rate.
    EXPECT_EQ(firstCopy, cutoffTableFor(calibrationPointsAt(44100.0f, 1), 88200.0f));

    // The same rate and quality again: nothing to do.
    EXPECT_FALSE(rig.osc->calibrate(44100.0f));
    EXPECT_EQ(log.count("calibrate( float inSampleRate )"), 1);

    // Below 36000 Hz (and a rate that is not a number) the previous table stays.
    EXPECT_FALSE(rig.osc->calibrate(22050.0f));
    EXPECT_FALSE(rig.osc->calibrate(NAN));
    EXPECT_EQ(log.count("inSampleRate < 36000.f "), 2);
    EXPECT_EQ(cutoffTableOf(p), first);
    EXPECT_EQ(p.calibratedRate, 44100.0f);

    // A new rate is built aside: the table voices were reading keeps its values, the block then
    // names the new one. Quality is written straight into the block: through the parameter manager
    // the circuit would fetch the process routine again, which calibrates by itself.
    p.quality = 1;
    ASSERT_TRUE(rig.osc->calibrate(96000.0f));
    EXPECT_NE(cutoffTableOf(p), first);
    EXPECT_EQ(std::vector<float>(first, first + Korvane_OscParams::kCutoffTableSize), firstCopy);
    const float* second = cutoffTableOf(p);
    EXPECT_EQ(std::vector<float>(second, second + Korvane_OscParams::kCutoffTableSize),
              cutoffTableFor(calibrationPointsAt(96000.0f, 1), 384000.0f));
    EXPECT_EQ(p.calibratedQuality, 1);

    // A quality outside Good and High builds nothing.
    p.quality = 2;
    EXPECT_FALSE(rig.osc->calibrate(96000.0f));
    EXPECT_EQ(cutoffTableOf(p), second);
}

TEST(Korvane_FilterCalibration, ResetAnnouncesANewTableAboveThirtySixKilohertz) {
    struct Case {
        float rate;
        int announcements;
    };
    for (const Case c : {Case{48000.0f, 1}, Case{36000.0f, 0}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.rate);
        KorvaneVoiceRig rig(c.rate);
        rig.log.messages.clear();
        rig.osc->reset();
        const auto sent = rig.log.of(Korvane_Osc::kAnnounceMessage);
        ASSERT_EQ(static_cast<int>(sent.size()), c.announcements);
        if (c.announcements) {
            EXPECT_EQ(sent[0].sender, rig.osc);
            EXPECT_NE(cutoffTableOf(rig.params()), nullptr);
            // Nothing changed since: the next reset stays quiet.
            rig.log.messages.clear();
            rig.osc->reset();
            EXPECT_TRUE(rig.log.of(Korvane_Osc::kAnnounceMessage).empty());
        }
    }
}

TEST(Korvane_FilterCalibration, CalibratedStepTracksTheDirectStepAtTheTunedPitch) {
    KorvaneVoiceRig rig;
    rig.set(rig.osc, Korvane_Osc::kParamQuality, 0);
    ASSERT_TRUE(rig.osc->calibrate(44100.0f));
    const float* table = cutoffTableOf(rig.params());
    // At a point the calibrated coefficient is the formula's at the point's tuned pitch (the
    // "High" 44100 point, as for either quality).
    ktest::FilterKernel k(44100.0f, 0);
    const float d[4] = {1, 1, 1, 1}, c[4] = {102, 102, 102, 102}, r[4] = {};
    Korvane_Osc::ladderStepCalibrated(d, c, r, *k.voice, table);
    const float calibrated = k.voice->ladderCoefficient;
    const float tuned[4] = {101.818f, 101.818f, 101.818f, 101.818f};
    Korvane_Osc::ladderStep(d, tuned, r, *k.voice);
    EXPECT_NEAR(calibrated, k.voice->ladderCoefficient, 1e-6f);
}

namespace {

// How a ladder with the calibrated table of rate and quality oscillates on its own (the input
// noise its only excitation), over the second half of a second: its pitch from the rising zero
// crossings of the low-pass, interpolated, and the low-pass's RMS level.
struct SelfOscillation {
    double hz = 0.0, levelDb = -300.0;
};
SelfOscillation selfOscillation(float rate, int quality, float cutoff, float resonance = 1.1f) {
    KorvaneVoiceRig rig(rate);
    rig.set(rig.osc, Korvane_Osc::kParamQuality, static_cast<float>(quality));
    rig.osc->calibrate(rate);
    const float* table = cutoffTableOf(rig.params());
    ktest::FilterKernel k(rate, quality);
    k.voice->sourceValues[Korvane_ModSource::kWhite] = 1.0f;
    const float d[4] = {1, 1, 1, 1}, c[4] = {cutoff, cutoff, cutoff, cutoff};
    const float r[4] = {resonance, resonance, resonance, resonance};
    const long steps = static_cast<long>(k.steppedRate());
    double first = -1.0, last = -1.0, power = 0.0;
    long crossings = 0;
    float previous = 0.0f;
    AM_FloatingPointGuard guard;
    for (long i = 0; i < steps; ++i) {
        Korvane_Osc::ladderStepCalibrated(d, c, r, *k.voice, table);
        const float y = ktest::filterOutputs(*k.voice, 0).lp;
        if (i > steps / 2) {
            power += static_cast<double>(y) * y;
            if (previous < 0.0f && y >= 0.0f) {
                const double t = static_cast<double>(i - 1) + previous / (previous - y);
                if (first < 0.0) first = t;
                last = t;
                ++crossings;
            }
        }
        previous = y;
    }
    SelfOscillation out;
    if (crossings > 1) out.hz = static_cast<double>(crossings - 1) * k.steppedRate() / (last - first);
    out.levelDb = 10.0 * std::log10(std::max(power / static_cast<double>(steps - steps / 2 - 1), 1e-30));
    return out;
}

} // namespace

class Korvane_FilterCalibrationRate : public testing::TestWithParam<float> {};

// "Good" runs the ladder at half the steps of "High"; a resonant filter still sings at the same
// pitch at either, within a cent and a half up to 2.3 kHz (its table at "Good" tuned alike).
TEST_P(Korvane_FilterCalibrationRate, GoodAndHighOscillateAtOnePitch) {
    const float rate = GetParam();
    for (float cutoff : {79.0f, 98.0f, 110.0f}) {
        const double high = selfOscillation(rate, 1, cutoff).hz, good = selfOscillation(rate, 0, cutoff).hz;
        ASSERT_GT(high, 0.0) << cutoff;
        EXPECT_NEAR(1200.0 * std::log2(good / high), 0.0, 1.5)
            << "cutoff " << cutoff << ": " << high << " Hz";
    }
}

// Past self-oscillation the ring's level and pitch are set by the clipping stages; "Good" steps
// the loop's prediction as "High" does, so the ring matches within 0.03 dB and half a cent (its
// prediction's error alone put it up to 0.14 dB lower just past the onset and up to 3.4 cents
// sharper near full resonance).
TEST_P(Korvane_FilterCalibrationRate, GoodAndHighRingAtOneLevelAndPitch) {
    const float rate = GetParam();
    for (float resonance : {1.05f, 1.2f, 1.44f})
        for (float cutoff : {79.0f, 98.0f, 110.0f}) {
            const SelfOscillation high = selfOscillation(rate, 1, cutoff, resonance),
                                  good = selfOscillation(rate, 0, cutoff, resonance);
            ASSERT_GT(high.hz, 0.0) << resonance << " " << cutoff;
            ASSERT_GT(high.levelDb, -30.0) << resonance << " " << cutoff;
            EXPECT_NEAR(good.levelDb, high.levelDb, 0.03)
                << "resonance " << resonance << " cutoff " << cutoff;
            EXPECT_NEAR(1200.0 * std::log2(good.hz / high.hz), 0.0, 0.5)
                << "resonance " << resonance << " cutoff " << cutoff << ": " << high.hz << " Hz";
        }
}

INSTANTIATE_TEST_SUITE_P(Rates, Korvane_FilterCalibrationRate, testing::Values(44100.0f, 48000.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param));
                         });
