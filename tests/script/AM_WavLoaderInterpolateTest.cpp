/*
 * Checks how AM_WavLoader fills the wavetable frames between two end frames, calling
 * interpolateFrames directly instead of running a script. A test gets a loader from builder,
 * writes known partials into the end frames, sets start and end, and lets the call work in place
 * on main. The crossfade is compared sample by sample; the spectral types are judged by
 * transforming the filled frames with polarOf and reading magnitudes and phases by bin. The k-th
 * filled frame has the position t = k divided by the number of frames from start to end, both ends
 * counted. The peak search for morphing is also tested on its own.
 */
#include "engine/AM_FFT.h"
#include "engine/AM_Spectrum.h"
#include "script/AM_WavCodes.h"
#include "script/AM_WavLoader.h"
#include "script/AM_WavMorphPeaks.h"

#include "WavBuilderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace wavtest;

namespace {

// The buffers have to exist before a test touches a frame, because the tests write straight
// through main. Threshold, snippet limit and weighting keep the loader's defaults unless a test
// sets them.
std::unique_ptr<AM_WavLoader> builder(int frames, std::int32_t type) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(frames);
    b->interpolationType = type;
    return b;
}

struct Polar {
    std::vector<float> magnitude = std::vector<float>(1024), phase = std::vector<float>(1024);
};

// The transform writes its result over its input, so it runs on a copy and the frame under test
// stays intact. Order 11 means 2^11 = 2048 points, which gives the 1024 bins of Polar.
Polar polarOf(const float* frame) {
    AM_FFT fft;
    std::vector<float> packed(frame, frame + N);
    fft.forward(11, packed.data(), packed.data());
    Polar p;
    AM_math::magnitudePhase1024(p.magnitude.data(), p.phase.data(), packed.data());
    return p;
}

// Bin 0 is left out, so a constant offset does not count. The sum shows whether energy has leaked
// into bins that a test does not look at one by one.
double magnitudeSum(const Polar& p) {
    double s = 0.0;
    for (int k = 1; k < 1024; ++k)
        s += p.magnitude[k];
    return s;
}

} // namespace

TEST(AM_WavLoaderInterpolate, CrossfadeReplacesTheFramesBetween) {
    struct Case {
        const char* name;
        std::int32_t type;
        int start, end;
    };
    const Case cases[] = {
        {"no type", 0, 0, 3},
        {"crossfade", AM_WavCode::Crossfade, 0, 3},
        {"switch", AM_WavCode::Switch, 0, 3},
        {"downwards", AM_WavCode::Crossfade, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = builder(4, c.type);
        fillPartials(frameOf(b->main, c.start), {{1, 0.5, 0.0}});
        fillPartials(frameOf(b->main, c.end), {{2, 0.25, 1.0}});
        for (int i = 0; i < N; ++i)
            frameOf(b->main, 1)[i] = frameOf(b->main, 2)[i] = 9.0f; // replaced, not blended
        b->start = c.start;
        b->end = c.end;
        b->interpolateFrames();
        const float* s = frameOf(b->main, c.start);
        const float* e = frameOf(b->main, c.end);
        const int dir = c.end > c.start ? 1 : -1;
        for (int k = 1; k <= 2; ++k) {
            const float* f = frameOf(b->main, c.start + k * dir);
            // The divisor is 4, the frame count with both ends, and not the distance 3, so the two
            // frames get t = 0.25 and 0.5. Going down from 3 to 0, frame 2 is the one with 0.25.
            const double t = k / 4.0;
            for (int i = 0; i < N; ++i)
                ASSERT_EQ(f[i], static_cast<float>(s[i] + (double(e[i]) - s[i]) * t)) << k << " " << i;
        }
    }
}

TEST(AM_WavLoaderInterpolate, AdjacentEndFramesChangeNothing) {
    auto b = builder(5, AM_WavCode::Spectrum);
    for (int i = 0; i < 5 * N; ++i)
        b->main[i] = 0.1f * float(i % 7);
    // The whole buffer is compared for exact equality, so end frames rewritten by a round trip
    // through the spectrum would also be noticed.
    const std::vector<float> before(b->main, b->main + 5 * N);
    b->start = 3;
    b->end = 4;
    b->interpolateFrames();
    EXPECT_EQ(std::vector<float>(b->main, b->main + 5 * N), before);
}

TEST(AM_WavLoaderInterpolate, SpectrumInterpolatesMagnitudesAndTheShortPhaseStep) {
    auto b = builder(4, AM_WavCode::Spectrum);
    fillPartials(frameOf(b->main, 0), {{4, 0.4, 3.0}});
    fillPartials(frameOf(b->main, 3), {{4, 0.8, -3.0}});
    b->start = 0;
    b->end = 3;
    b->interpolateFrames();
    const double step = 2 * M_PI - 6.0; // from 3 to -3 the short way round
    for (int k = 1; k <= 2; ++k) {
        const Polar p = polarOf(frameOf(b->main, k));
        const double t = k / 4.0;
        EXPECT_NEAR(p.magnitude[4], 0.4 + 0.4 * t, 1e-4);
        // Going straight from 3 to -3 would give 1.5 at t = 0.25; the short way gives about 3.07,
        // and about 3.14 at t = 0.5. That is right next to the wrap at pi, so the check below
        // compares modulo 2 pi.
        const double expected = 3.0 + step * t;
        EXPECT_NEAR(std::remainder(p.phase[4] - expected, 2 * M_PI), 0.0, 1e-3);
        EXPECT_NEAR(magnitudeSum(p), 0.4 + 0.4 * t, 1e-3);
    }
}

TEST(AM_WavLoaderInterpolate, ZeroPhaseDropsDcAndPhases) {
    auto b = builder(3, AM_WavCode::ZeroPhase);
    fillPartials(frameOf(b->main, 0), {{5, 0.6, 1.0}});
    fillPartials(frameOf(b->main, 2), {{5, 0.2, -2.0}});
    for (int i = 0; i < N; ++i)
        frameOf(b->main, 0)[i] += 0.3f;
    b->start = 0;
    b->end = 2;
    b->interpolateFrames();
    const Polar p = polarOf(frameOf(b->main, 1));
    // With three frames t is 1/3, so the magnitude falls from 0.6 to about 0.467. The offset of
    // 0.3 sits in frame 0 only; a plain crossfade would leave 0.2 of it in this frame.
    EXPECT_NEAR(p.magnitude[5], 0.6 + (0.2 - 0.6) / 3.0, 1e-4);
    EXPECT_NEAR(p.phase[5], 0.0, 1e-4);
    EXPECT_NEAR(p.magnitude[0], 0.0, 1e-5);
}

TEST(AM_WavLoaderInterpolate, MorphMovesEachPartialToItsLogPosition) {
    for (std::int32_t type : {AM_WavCode::Morph1, AM_WavCode::Morph2}) {
        SCOPED_TRACE(type);
        auto b = builder(4, type);
        fillPartials(frameOf(b->main, 0), {{8, 0.5, 0.0}});
        fillPartials(frameOf(b->main, 3), {{32, 0.5, 0.0}});
        b->start = 0;
        b->end = 3;
        b->interpolateFrames();
        const Polar quarter = polarOf(frameOf(b->main, 1));
        const double at = std::exp2(3.0 + 2.0 * 0.25); // 11.31: split between bins 11 and 12
        // The shares are about 0.343 for bin 11 and 0.157 for bin 12, so together they keep the
        // level of 0.5. A move linear in bins would land on bin 14 instead.
        EXPECT_NEAR(quarter.magnitude[11], 0.5 * (12.0 - at), 2e-3);
        EXPECT_NEAR(quarter.magnitude[12], 0.5 * (at - 11.0), 2e-3);
        EXPECT_NEAR(quarter.magnitude[8], 0.0, 2e-3);
        EXPECT_NEAR(quarter.magnitude[32], 0.0, 2e-3);
        const Polar half = polarOf(frameOf(b->main, 2));
        EXPECT_NEAR(half.magnitude[16], 0.5, 2e-3);
        EXPECT_NEAR(magnitudeSum(half), 0.5, 5e-3);
    }
}

TEST(AM_WavLoaderInterpolate, PeakFinderPlacesPlateausAndSplitsNeighbours) {
    std::vector<float> m(1024, 0.0f);
    m[8] = 0.4f; // a plateau of two bins after silence
    m[9] = 0.4f;
    m[10] = 0.1f;
    m[11] = 0.2f; // a second peak with no silence in between
    m[12] = 0.05f;
    m[20] = 0.3f;   // alone after silence
    m[1023] = 0.9f; // the last bin counts as 0
    const std::vector<AM_WavMorph::MorphPeak> peaks = AM_WavMorph::findPeaks(m.data());
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].bin, 8);
    EXPECT_DOUBLE_EQ(peaks[0].position, std::log2(8.5));
    EXPECT_EQ(peaks[0].leftStart, 8); // the zero bin before it is 7
    EXPECT_EQ(peaks[0].leftSlope, 0.0);
    // Bins 9 and 10 lie in the ranges of both peaks, as the second range starts at 9. The slope of
    // 1/3 is one over the distance from bin 8 to bin 11.
    EXPECT_EQ(peaks[0].rightEnd, 10);
    EXPECT_DOUBLE_EQ(peaks[0].rightSlope, 1.0 / 3);
    EXPECT_EQ(peaks[1].bin, 11);
    EXPECT_EQ(peaks[1].leftStart, 9);
    EXPECT_DOUBLE_EQ(peaks[1].leftSlope, 1.0 / 3);
    EXPECT_EQ(peaks[1].rightEnd, 12);
    EXPECT_EQ(peaks[2].bin, 20);
    EXPECT_FLOAT_EQ(peaks[2].magnitude, 0.3f);
    EXPECT_EQ(peaks[2].leftStart, 20);
    EXPECT_EQ(peaks[2].rightEnd, 20);
}

TEST(AM_WavLoaderInterpolate, MorphKeepsPeaksByThresholdAndSnippetLimit) {
    struct Case {
        const char* name;
        float threshold;
        int snippets;
        double weakAt20, weakAt40; // where the second partial of S ends up at t = 1/2
    };
    // S: bin 8 at 0.5 and bin 20 at 0.0005 (-66 dB); E: bin 32 at 0.5 and bin 40 at 0.0005.
    const Case cases[] = {
        {"weak partials below -60 dB stay in the residual", -60.0f, 500, 0.00025, 0.00025},
        {"one snippet allowed: strongest only", -80.0f, 2, 0.00025, 0.00025},
        {"all kept: weak ones pair up and move", -80.0f, 500, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = builder(3, AM_WavCode::Morph1);
        fillPartials(frameOf(b->main, 0), {{8, 0.5, 0.0}, {20, 0.0005, 0.0}});
        fillPartials(frameOf(b->main, 2), {{32, 0.5, 0.0}, {40, 0.0005, 0.0}});
        b->interpolationThreshold = c.threshold;
        b->snippets = c.snippets;
        b->start = 0;
        b->end = 2;
        b->interpolateFrames();
        const Polar p = polarOf(frameOf(b->main, 1));
        const double t = 1.0 / 3.0;
        const double at = std::exp2(3.0 + 2.0 * t);
        EXPECT_NEAR(p.magnitude[12] + p.magnitude[13], 0.5, 2e-3) << at;
        // weakAt20 and weakAt40 only choose the branch. Zero means that the partial has moved
        // away, as 20 and 40 pair up and meet near bin 25. Any other value expects it to fade in
        // place with t = 1/3: about 0.00033 at bin 20 and 0.00017 at bin 40.
        EXPECT_NEAR(p.magnitude[20], c.weakAt20 == 0.0 ? 0.0 : 0.0005 * (1 - t), 5e-5);
        EXPECT_NEAR(p.magnitude[40], c.weakAt40 == 0.0 ? 0.0 : 0.0005 * t, 5e-5);
    }
}

TEST(AM_WavLoaderInterpolate, MorphSharesTheShorterListByWeightWithoutNaN) {
    for (std::int32_t weighting : {AM_WavCode::WeightNone, AM_WavCode::WeightLevel,
                                   AM_WavCode::WeightDistance, AM_WavCode::WeightBoth}) {
        SCOPED_TRACE(weighting);
        auto b = builder(3, AM_WavCode::Morph2);
        // S peaks at log2 3 and 4, E's one peak at log2 5: for the second pair l1 + 1 = l2, a Distance
        // weight of 1/0.
        fillPartials(frameOf(b->main, 0), {{8, 0.4, 0.0}, {16, 0.3, 0.0}});
        fillPartials(frameOf(b->main, 2), {{32, 0.5, 0.0}});
        // The expected sum is the same for all four weightings, 0.333 + 0.233 = 0.567: the
        // weighting decides how the single partial is split, not how much of it arrives.
        b->weighting = weighting;
        b->start = 2;
        b->end = 0;
        b->interpolateFrames();
        // This comes before the transform, which would spread a single NaN over the bins and hide
        // where it came from.
        ASSERT_TRUE(allFinite(frameOf(b->main, 1)));
        const double t = 1.0 / 3.0; // from frame 2 (the E here is frame 0)
        // Here S is frame 2 (one peak) and E frame 0 (two peaks): all of E's energy arrives with gain t,
        // S's one partial is shared out with gain 1 - t.
        EXPECT_NEAR(magnitudeSum(polarOf(frameOf(b->main, 1))), 0.5 * (1 - t) + 0.7 * t, 0.02);
    }
}
