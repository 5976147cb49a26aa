/*
 * Compiles formulas with compileFormula, which also runs them over the frames from start to end,
 * and compares the resulting buffers with values worked out by hand. The second argument picks
 * what is computed: 0 gives samples, 1 the magnitudes of bins, 2 their phases. Results of 0, 9, 10
 * and 11 stand for success, a formula or bin range that was rejected, a NaN and an infinite value.
 * The functions a formula can call are also tested directly, with the builder or a FrameView
 * passed as their untyped context.
 */
#include "engine/AM_FFT.h"
#include "engine/AM_Spectrum.h"
#include "script/AM_WavCodes.h"
#include "script/AM_WavLoader.h"

#include "WavBuilderTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace wavtest;

namespace {

// Seeds the random tables with a fixed value so that formulas using them repeat from run to run,
// and sets the range to the whole buffer.
std::unique_ptr<AM_WavLoader> builder(int frames) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(frames);
    b->setSeed(AM_WavLoader::kDefaultSeed);
    b->start = 0;
    b->end = frames - 1;
    return b;
}

// Measures a frame's spectrum. The transform works in place on a copy, so the frame under test is
// not disturbed.
void spectrumOf(const float* frame, float* magnitudes, float* phases) {
    AM_FFT fft;
    std::vector<float> packed(frame, frame + N);
    fft.forward(11, packed.data(), packed.data());
    AM_math::magnitudePhase1024(magnitudes, phases, packed.data());
}

} // namespace

// Each name gets a fresh builder, so one failure can't spoil the next. A result of 0 asks for more
// than parsing: evaluating the name over a whole frame must also give no NaN or infinity.
TEST(AM_WavLoaderFormula, EveryBindingNameCompiles) {
    const char* names[] = {"phase",
                           "table",
                           "input",
                           "value",
                           "x",
                           "y",
                           "yz",
                           "index",
                           "frame",
                           "aux1",
                           "aux2",
                           "main",
                           "rand",
                           "randf",
                           "rands",
                           "env(0.5)",
                           "lowpass(x, 0.5, 0)",
                           "bandpass(x, 0.5, 0)",
                           "highpass(x, 0.5, 0)",
                           "aux1_fi(0, 1)",
                           "aux2_fi(0, 1)",
                           "main_fi(0, 1)",
                           "aux1_fp(0, 1)",
                           "aux2_fp(0, 1)",
                           "main_fp(0, 1)"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto b = builder(1);
        EXPECT_EQ(b->compileFormula(name, 0), 0);
    }
}

TEST(AM_WavLoaderFormula, SineFillsOneCycleEachFrameAndBackwardReversesIt) {
    for (std::int32_t direction : {AM_WavCode::Forward, AM_WavCode::Backward}) {
        SCOPED_TRACE(direction);
        auto b = builder(3);
        b->direction = direction;
        ASSERT_EQ(b->compileFormula("sin(2*pi*phase)", 0), 0);
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < N; i += 97) {
                // Backward output is the same cycle read from its far end, so the first sample
                // holds the phase of the last step rather than phase 0.
                const int step = direction == AM_WavCode::Forward ? i : N - 1 - i;
                ASSERT_NEAR(frameOf(b->main, f)[i], std::sin(2 * M_PI * step / N), 1e-6) << f << " " << i;
            }
    }
}

// Checks the variables over a range that runs down, a single frame and a range that runs up.
TEST(AM_WavLoaderFormula, VariablesDescribeFrameIndexAndTable) {
    auto b = builder(4);
    b->start = 3;
    b->end = 1; // runs down: frames 3, 2, 1
    ASSERT_EQ(b->compileFormula("frame*1000 + index*0.25 + table", 0), 0);
    // At frame 3 and index 8 the formula gives at least 3*1000 + 8*0.25 = 3002, which is cut to
    // the output limit.
    EXPECT_FLOAT_EQ(frameOf(b->main, 3)[8], 16.0f); // limited to 16
    b->start = 0;
    b->end = 0;
    ASSERT_EQ(b->compileFormula("index/2048 + table", 0), 0);
    EXPECT_FLOAT_EQ(frameOf(b->main, 0)[1024], 0.5f);
    b->start = 1;
    b->end = 3;
    ASSERT_EQ(b->compileFormula("table", 0), 0);
    EXPECT_FLOAT_EQ(frameOf(b->main, 1)[5], 0.0f);
    // The table variable divides by the number of frames, not by the distance between the ends:
    // for frames 1 to 3 it is 0, 1/3 and 2/3, so it never reaches 1.
    EXPECT_FLOAT_EQ(frameOf(b->main, 2)[5], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(frameOf(b->main, 3)[5], 2.0f / 3.0f);
}

// The formula adds 1/2048 to its previous result. An unstored pass over 2048 samples brings value
// to 1.0, so the stored pass starts at 1 + 1/2048 and ends at 2.0. Without the first pass these
// would be 1/2048 and 1.0.
TEST(AM_WavLoaderFormula, WarmUpPassCarriesFeedbackIntoTheStoredPass) {
    auto b = builder(1);
    ASSERT_EQ(b->compileFormula("value + 1/2048", 0), 0);
    EXPECT_FLOAT_EQ(b->main[0], 1.0f + 1.0f / 2048.0f);
    EXPECT_FLOAT_EQ(b->main[2047], 2.0f);
}

// Large finite results are limited to 16 either way, but NaN returns 10 and infinity 11, with the
// frame left alone. The last formula is infinite only in the early part of the cycle, since
// exp(1000) overflows a double while values near phase 1 are finite.
TEST(AM_WavLoaderFormula, ResultsAreLimitedAndBadValuesFail) {
    struct Case {
        const char* formula;
        std::int32_t code;
        float sample0;
    };
    const Case cases[] = {
        {"100", 0, 16.0f},
        {"-100", 0, -16.0f},
        {"sqrt(-1)", 10, 0.25f},
        {"1/0", 11, 0.25f},
        {"exp(1000*(1-phase))", 11, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        auto b = builder(1);
        // A filling of 0.25 tells an untouched frame from one that was written with zeros.
        for (int i = 0; i < N; ++i)
            b->main[i] = 0.25f;
        EXPECT_EQ(b->compileFormula(c.formula, 0), c.code);
        EXPECT_FLOAT_EQ(b->main[0], c.sample0);
    }
}

TEST(AM_WavLoaderFormula, SyntaxErrorLogsWhereParsingStopped) {
    auto b = builder(1);
    ktest::LogCapture log;
    EXPECT_EQ(b->compileFormula("sin(2*pi*phase", 0), 9);
    EXPECT_NE(log.joined().find("parse error while compiling at "), std::string::npos) << log.joined();
    // An empty formula is an error too, reported at position 1 rather than accepted as silence.
    EXPECT_EQ(b->compileFormula("", 0), 9);
    EXPECT_NE(log.joined().find("parse error while compiling at 1"), std::string::npos) << log.joined();
}

// The formula itself is valid, so code 9 comes from the bin range alone, and the log line is what
// tells the two causes apart.
TEST(AM_WavLoaderFormula, SpectrumRejectsAReversedBinRange) {
    auto b = builder(1);
    b->lowest = 5;
    b->highest = 2;
    ktest::LogCapture log;
    EXPECT_EQ(b->compileFormula("1", 1), 9);
    EXPECT_NE(log.joined().find("Error: highestBin 2 < lowestBin 5"), std::string::npos) << log.joined();
}

// Bin 3 shows that input reads the amplitude already there, bin 4 that a silent bin can be given
// one, and bin 5 that nothing past highest is changed.
TEST(AM_WavLoaderFormula, SpectrumSetsMagnitudesOfItsBins) {
    auto b = builder(1);
    fillPartials(b->main, {{3, 0.2, 0.0}});
    b->lowest = 3;
    b->highest = 4;
    ASSERT_EQ(b->compileFormula("input*2 + index/100", 1), 0); // bin 3: 0.43, bin 4: 0.04
    EXPECT_NEAR(binAmplitude(b->main, 3), 0.43, 1e-4);
    EXPECT_NEAR(binAmplitude(b->main, 4), 0.04, 1e-4);
    EXPECT_NEAR(binAmplitude(b->main, 5), 0.0, 1e-4);
}

// In phase mode the index is one below the bin it sets, so 1022 is the largest usable index and a
// highest of 1023 is lowered to it. Index 1021 sets bin 1022 to 1.021. Both bins need some
// amplitude, because the phase of a silent bin can't be measured.
TEST(AM_WavLoaderFormula, PhaseReachesTheLastBin) {
    auto b = builder(1);
    fillPartials(b->main, {{1023, 0.5, 0.0}, {1022, 0.5, 0.0}});
    b->lowest = 1021;
    b->highest = 1023;
    ASSERT_EQ(b->compileFormula("index/1000", 2), 0);
    EXPECT_EQ(b->highest, 1022);
    float m[1024], p[1024];
    spectrumOf(b->main, m, p);
    EXPECT_NEAR(m[1023], 0.5, 1e-4);
    EXPECT_NEAR(p[1023], 1.022, 1e-3); // offset 1022 is the phase of bin 1023
    EXPECT_NEAR(p[1022], 1.021, 1e-3);
}

// Lookups cut frame and sample positions towards zero, so 3.9 reads sample 3 and frame -0.5 reads
// frame 0. Positions outside the buffer, NaN and infinity give 0 instead of a read out of range.
TEST(AM_WavLoaderFormula, FrameLookupsReadNeighboursAndRangeCheck) {
    auto b = builder(2);
    for (int i = 0; i < 2 * N; ++i)
        b->main[i] = 0.001f * (i % 1000) + 0.5f;
    AM_WavLoader::FrameView view{b->main, 2};
    struct Case {
        const char* name;
        double (*call)(void*, double, double);
        double frame, at, expected;
    };
    // Position 2047.5 blends the last sample with 0, not with the start of the cycle: 0.547 / 2 =
    // 0.2735, where wrapping round to 0.5 would give 0.5235.
    const double last = b->main[2047];
    const Case cases[] = {
        {"fi inside", &AM_WavLoader::frameSample, 1, 3.9, b->main[N + 3]},
        {"fi index 2048", &AM_WavLoader::frameSample, 0, 2048, 0.0},
        {"fi frame 3 of 2", &AM_WavLoader::frameSample, 3, 5, 0.0},
        {"fi frame -1", &AM_WavLoader::frameSample, -1, 5, 0.0},
        {"fi frame -0.5 truncates to 0", &AM_WavLoader::frameSample, -0.5, 5, b->main[5]},
        {"fi NaN", &AM_WavLoader::frameSample, std::nan(""), 5, 0.0},
        {"fi huge", &AM_WavLoader::frameSample, 1e300, -1e300, 0.0},
        {"fp between", &AM_WavLoader::frameSampleLerp, 0, 10.25,
         b->main[10] + (b->main[11] - b->main[10]) * 0.25},
        {"fp 2047.5", &AM_WavLoader::frameSampleLerp, 0, 2047.5, last / 2},
        {"fp NaN position", &AM_WavLoader::frameSampleLerp, 0, std::nan(""), 0.0},
        {"fp infinite frame", &AM_WavLoader::frameSampleLerp, INFINITY, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.call(&view, c.frame, c.at), c.expected, 1e-6);
    }
    // Through a formula into another buffer.
    b->target = AM_WavCode::Aux1;
    b->end = 0;
    ASSERT_EQ(b->compileFormula("main_fp(0, 2047.5) + main_fi(3, 2048)", 0), 0);
    EXPECT_FLOAT_EQ(b->aux1[100], static_cast<float>(last / 2));
}

// Each filter call in a formula takes its own slot, so one sample can use sixteen. A further call
// must yield 0 and leave the other filters' results alone, which is why both sums have to match.
TEST(AM_WavLoaderFormula, SeventeenthFilterCallGivesZero) {
    auto b = builder(1);
    for (AM_MultiModeFilter& f : b->filters)
        f.setSampleRate(44100.0f);
    // Pretends that all slots are taken, so the direct call below meets the limit at once.
    b->filterSlot = AM_WavLoader::kFilterCount;
    EXPECT_EQ(AM_WavLoader::formulaFilter(b.get(), 0, 1.0, 0.5, 0.0), 0.0);
    std::string sixteen = "lowpass(1, 0.3, 0.2)";
    for (int i = 1; i < 16; ++i)
        sixteen += " + lowpass(1, 0.3, 0.2)";
    const std::string seventeen = sixteen + " + lowpass(1, 0.3, 0.2)";
    // Dividing by 16 brings the sum near 1. Undivided it would sit right at the output limit,
    // where clipping could hide a difference.
    ASSERT_EQ(b->compileFormula(("(" + sixteen + ")/16").c_str(), 0), 0);
    std::vector<float> a(b->main, b->main + N);
    ASSERT_EQ(b->compileFormula(("(" + seventeen + ")/16").c_str(), 0), 0);
    for (int i = 0; i < N; i += 101)
        EXPECT_FLOAT_EQ(b->main[i], a[i]);
    EXPECT_NEAR(a[N - 1], 1.0, 1e-3); // a low-pass settles on its constant input
}

// Tests the curves halfway through a single segment that rises from 0 to 1, along with positions
// before and after it.
TEST(AM_WavLoaderFormula, EnvelopeShapesAndEnds) {
    auto b = builder(1);
    for (float& t : b->T)
        t = 0.0f; // only segment 1 counts
    b->T[0] = 2.0f;
    b->L[0] = 0.0f;
    b->L[1] = 1.0f;
    b->L[8] = 0.25f;
    struct Case {
        std::int32_t curve;
        double x, expected;
    };
    const double e = std::exp(1.0);
    // At the midpoint linear gives 0.5, quadric 0.75, logarithmic 0.414 and exponential about
    // 0.620. Curve code 0 acts as linear. A position below 0 holds the first level, and one past
    // the end holds the last, 0.25.
    const Case cases[] = {
        {AM_WavCode::Linear, -1.0, 0.0},
        {AM_WavCode::Linear, 1.0, 0.5},
        {AM_WavCode::Linear, 2.5, 0.25},
        {AM_WavCode::Quadric, 1.0, 0.75},
        {AM_WavCode::Logarithmic, 1.0, std::sqrt(2.0) - 1.0},
        {AM_WavCode::Exponential, 1.0, std::log((std::exp(2.0) - e) * 0.5 + e) - 1.0},
        {0, 1.0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        b->envelopeCurve = c.curve;
        EXPECT_NEAR(AM_WavLoader::envelopeAt(b.get(), c.x), c.expected, 1e-9);
    }
    // A falling segment mirrors the curve; the default lengths of 100 walk every segment.
    b->L[1] = -1.0f;
    b->envelopeCurve = AM_WavCode::Logarithmic;
    EXPECT_NEAR(AM_WavLoader::envelopeAt(b.get(), 1.0), -(std::sqrt(2.0) - 1.0), 1e-9);
    for (float& t : b->T)
        t = 100.0f;
    EXPECT_NEAR(AM_WavLoader::envelopeAt(b.get(), 800.0), 0.25, 1e-9);
    // A negative position gives the starting level 0 through a formula as well, so just the 2 is
    // left.
    ASSERT_EQ(b->compileFormula("env(-5) + 2", 0), 0);
    EXPECT_FLOAT_EQ(b->main[7], 2.0f);
}

// Frames are finished one at a time. The formula gives -1 for frame 0, divides by zero at frame 1
// and never gets to frame 2, so a failed run can leave earlier frames changed.
TEST(AM_WavLoaderFormula, ErrorsLeaveTheCurrentFrameAsItWas) {
    auto b = builder(3);
    for (int i = 0; i < 3 * N; ++i)
        b->main[i] = 0.125f;
    EXPECT_EQ(b->compileFormula("1/(frame-1)", 0), 11);
    EXPECT_FLOAT_EQ(frameOf(b->main, 0)[9], -1.0f); // finished before
    EXPECT_FLOAT_EQ(frameOf(b->main, 1)[9], 0.125f);
    EXPECT_FLOAT_EQ(frameOf(b->main, 2)[9], 0.125f);

    auto s = builder(2);
    fillPartials(frameOf(s->main, 1), {{2, 0.5, 0.0}});
    float m[1024], p[1024];
    spectrumOf(frameOf(s->main, 1), m, p);
    // Frame 0 works with sqrt(0.5), while frame 1 needs sqrt(-0.5) and fails with a NaN.
    EXPECT_EQ(s->compileFormula("sqrt(0.5-frame)", 1), 10);
    for (int k = 0; k < 1024; k += 31) {
        // After a failed spectrum run the frame holds its unchanged spectrum rather than samples:
        // 1024 magnitudes followed by 1024 phases.
        EXPECT_FLOAT_EQ(frameOf(s->main, 1)[k], m[k]);
        EXPECT_FLOAT_EQ(frameOf(s->main, 1)[1024 + k], p[k]);
    }
}

// Fixed expected numbers pin the generator's sequence, so changing its arithmetic or the order in
// which the tables are filled fails here even if the output still looks random.
TEST(AM_WavLoaderFormula, RandomTablesFollowTheSeed) {
    auto b = std::make_unique<AM_WavLoader>();
    b->setSeed(563784652);
    EXPECT_NEAR(b->frameRandom[0], 0.2194146f, 1e-7);
    EXPECT_NEAR(b->frameRandom[1], 0.6649340f, 1e-7);
    EXPECT_NEAR(b->sampleRandom[0], 0.9208764f, 1e-7);
    EXPECT_NEAR(b->nextRandom(), 0.0218285f, 1e-7);
    std::vector<float> frames(b->frameRandom, b->frameRandom + 256),
        samples(b->sampleRandom, b->sampleRandom + N);
    const float next = b->nextRandom();
    for (float v : samples)
        ASSERT_TRUE(v >= 0.0f && v < 1.0f);
    b->setSeed(563784652);
    EXPECT_EQ(std::vector<float>(b->frameRandom, b->frameRandom + 256), frames);
    EXPECT_EQ(std::vector<float>(b->sampleRandom, b->sampleRandom + N), samples);
    // The saved value was the second draw after seeding, the first having been used by the check
    // above, so one draw is thrown away before comparing.
    b->nextRandom();
    EXPECT_EQ(b->nextRandom(), next);
}

// rands depends on the sample index alone, so frame 1 must repeat the table from its start. randf
// holds one value for a whole frame, and rand changes from sample to sample. The randf*0 term only
// makes both names work in one formula.
TEST(AM_WavLoaderFormula, RandomVariablesReadTheTables) {
    auto b = builder(2);
    ASSERT_EQ(b->compileFormula("rands + randf*0", 0), 0);
    for (int i = 0; i < N; i += 77)
        ASSERT_EQ(frameOf(b->main, 1)[i], b->sampleRandom[i]);
    ASSERT_EQ(b->compileFormula("randf", 0), 0);
    EXPECT_EQ(frameOf(b->main, 1)[3], b->frameRandom[1]);
    ASSERT_EQ(b->compileFormula("rand", 0), 0);
    EXPECT_NE(b->main[0], b->main[1]);
    EXPECT_TRUE(b->main[5] >= 0.0f && b->main[5] < 1.0f);
}
