/*
 * Exercises the builder's frame buffers without files or formulas: their allocation, the blend
 * arithmetic, moving frames and normalizing them. The range and options are plain public fields
 * that a test sets before calling moveFrames or normalizeFrames, and allocateBuffers has to come
 * first because the buffers start out null. Frames are filled with marked values or known
 * partials, so each result can be traced to its source frame or compared with a computed level.
 */
#include "foundation/AM_Memory.h"
#include "script/AM_WavCodes.h"
#include "script/AM_WavLoader.h"

#include "WavBuilderTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace wavtest;

namespace {

// Frame f filled with the value f + 1 + i / 4096, so every sample tells where it came from.
void markFrames(float* buffer, int frames) {
    // The fraction stays below 0.5, so frame f covers values from f + 1 to just under f + 1.5 and
    // no two frames share a value. Dividing by a power of two keeps the numbers exact as floats,
    // which the equality checks on moved frames rely on.
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
            frameOf(buffer, f)[i] = static_cast<float>(f + 1) + i / 4096.0f;
}

} // namespace

// A script that sets no options runs on these values, so changing one alters what existing scripts
// produce. The frame count and range already describe 256 frames although no buffer exists until
// allocateBuffers runs.
TEST(AM_WavLoaderBuilder, StartsWithTheDocumentedDefaults) {
    auto b = std::make_unique<AM_WavLoader>();
    EXPECT_EQ(b->frameCount, 256);
    EXPECT_EQ(b->end, 255);
    EXPECT_EQ(b->start, 0);
    EXPECT_EQ(b->lowest, 1);
    EXPECT_EQ(b->highest, 1023);
    EXPECT_EQ(b->weighting, AM_WavCode::WeightLevel);
    EXPECT_FLOAT_EQ(b->interpolationThreshold, -60.0f);
    EXPECT_FLOAT_EQ(b->scriptifyThreshold, -60.0f);
    EXPECT_EQ(b->snippets, 500);
    EXPECT_EQ(b->maxHarmonics, 32);
    EXPECT_EQ(b->interpolationType, 0);
    EXPECT_EQ(b->main, nullptr);
    EXPECT_STREQ(b->path, "");
    EXPECT_STREQ(b->info, "");
    EXPECT_EQ(b->curveBuilder, nullptr);
    for (const AM_MultiModeFilter& f : b->filters) {
        EXPECT_EQ(f.s1, 0.0f);
        EXPECT_EQ(f.s2, 0.0f);
    }
}

// Counts live tracked allocations to show that main, aux1 and aux2 are one block each and that
// none outlives the builder.
TEST(AM_WavLoaderBuilder, DestructorFreesBuffers) {
    const int liveBefore = AM_STD::trackerCounts().live;
    {
        auto b = std::make_unique<AM_WavLoader>();
        // Taken after construction, so whatever the builder itself allocates is not mistaken for a
        // buffer.
        const int constructed = AM_STD::trackerCounts().live;
        b->allocateBuffers(256);
        EXPECT_EQ(AM_STD::trackerCounts().live, constructed + 3);
        b->allocateBuffers(4); // a second run frees the first run's buffers
        EXPECT_EQ(AM_STD::trackerCounts().live, constructed + 3);
        EXPECT_EQ(b->frameCount, 4);
        EXPECT_EQ(b->capacity(), 4);
        // New buffers must be silent, since blending and partly covered ranges build on what is
        // already there.
        for (int i = 0; i < 4 * AM_WavLoader::kFrameSize; ++i)
            ASSERT_EQ(b->aux2[i], 0.0f);
    }
    EXPECT_EQ(AM_STD::trackerCounts().live, liveBefore);
}

// Runs each mode on one pair of values, where d is the destination that gets overwritten and s the
// source. An unknown code falls back to replacing.
TEST(AM_WavLoaderBuilder, BlendModesCombineSourceIntoDestination) {
    using namespace AM_WavCode;
    struct Case {
        const char* name;
        std::int32_t mode;
        float d, s, expected;
    };
    // Divide is not a plain quotient: 0.5 and -0.5 give -0.75, not -1. Min and Max compare sizes
    // without the sign but return the signed value, so Max of -0.9 and 0.3 is -0.9, and on a tie
    // the source wins.
    const Case cases[] = {
        {"replace", Replace, 0.5f, -0.25f, -0.25f},
        {"unknown code replaces", 12345, 0.5f, -0.25f, -0.25f},
        {"add", Add, 0.5f, 0.25f, 0.75f},
        {"sub", Sub, 0.5f, 0.25f, 0.25f},
        {"multiply", Multiply, 0.5f, -0.5f, -0.25f},
        {"multiplyAbs", MultiplyAbs, 0.5f, -0.5f, 0.25f},
        {"divide", Divide, 0.5f, -0.5f, -0.75f},
        {"divide both negative", Divide, -0.5f, -0.5f, 0.75f},
        {"divideAbs", DivideAbs, -0.5f, 0.5f, -0.75f},
        {"divideAbs keeps d's sign", DivideAbs, 0.5f, -0.5f, 0.75f},
        {"min tie takes source", Min, 0.3f, -0.3f, -0.3f},
        {"min smaller source", Min, 0.3f, 0.1f, 0.1f},
        {"min smaller destination", Min, -0.1f, 0.3f, -0.1f},
        {"max tie takes source", Max, -0.3f, 0.3f, 0.3f},
        {"max larger destination", Max, -0.9f, 0.3f, -0.9f},
        {"max larger source", Max, 0.1f, -0.3f, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float d[3] = {c.d, c.d, c.d};
        const float s[3] = {c.s, c.s, c.s};
        AM_WavLoader::blendSamples(d, s, 3, c.mode);
        for (float v : d)
            EXPECT_FLOAT_EQ(v, c.expected);
    }
}

// Source and destination are the same memory here, so each sample has to be read before it is
// overwritten.
TEST(AM_WavLoaderBuilder, AddOfAFrameOntoItselfDoublesIt) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(1);
    fillPartials(b->main, {{3, 0.4, 0.1}});
    std::vector<float> before(b->main, b->main + AM_WavLoader::kFrameSize);
    AM_WavLoader::blendSamples(b->main, b->main, AM_WavLoader::kFrameSize, AM_WavCode::Add);
    for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
        ASSERT_FLOAT_EQ(b->main[i], 2 * before[i]);
}

// For a move, the from field holds the target frame. Moving 0..3 to 2 overwrites frames 2 and 3
// while they are still needed as sources, so the result is right only if the source is copied
// first.
TEST(AM_WavLoaderBuilder, MoveActsOnCopiesTakenBefore) {
    struct Case {
        const char* name;
        int start, end, to, frames;
        int expectedFrom, expectedTo, expectedSpan;
    };
    // The span is the distance between first and last frame, so 3 means four frames. Moving 0..3
    // to frame 6 of 8 leaves room for frames 6 and 7 only, which cuts the span to 1. A start above
    // the end is swapped.
    const Case cases[] = {
        {"0..3 up to 2, overlapping", 0, 3, 2, 8, 0, 2, 3},
        {"2..5 down to 0, overlapping", 2, 5, 0, 8, 2, 0, 3},
        {"start above end", 5, 2, 0, 8, 2, 0, 3},
        {"cut at the last frame", 0, 3, 6, 8, 0, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_unique<AM_WavLoader>();
        b->allocateBuffers(c.frames);
        markFrames(b->main, c.frames);
        std::vector<float> before(b->main, b->main + c.frames * AM_WavLoader::kFrameSize);
        b->start = c.start;
        b->end = c.end;
        b->from = c.to;
        ktest::LogCapture log;
        b->moveFrames();
        const std::string text = log.joined();
        EXPECT_NE(text.find("frameSpan " + std::to_string(c.expectedSpan)), std::string::npos) << text;
        EXPECT_NE(text.find("currentFrom " + std::to_string(c.expectedFrom)), std::string::npos);
        EXPECT_NE(text.find("currentTo " + std::to_string(c.expectedTo)), std::string::npos);
        for (int f = 0; f < c.frames; ++f) {
            const bool moved = f >= c.expectedTo && f <= c.expectedTo + c.expectedSpan;
            // Frames outside the target range must match their own earlier content, so the loop
            // also catches a move that writes too far.
            const int sourceFrame = moved ? c.expectedFrom + (f - c.expectedTo) : f;
            for (int i = 0; i < AM_WavLoader::kFrameSize; i += 511)
                ASSERT_EQ(frameOf(b->main, f)[i], before[sourceFrame * AM_WavLoader::kFrameSize + i])
                    << "frame " << f;
        }
    }
}

TEST(AM_WavLoaderBuilder, MoveBlendsBetweenBuffers) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(4);
    markFrames(b->aux1, 4);
    markFrames(b->main, 4);
    b->source = AM_WavCode::Aux1;
    b->target = AM_WavCode::Main;
    b->blend = AM_WavCode::Add;
    b->start = 1;
    b->end = 1;
    b->from = 3;
    b->moveFrames();
    // Frame 3 of main held 4 and receives 2 from frame 1 of aux1. The source buffer and the other
    // frames of main stay as they were.
    EXPECT_FLOAT_EQ(frameOf(b->main, 3)[0], 4.0f + 2.0f);
    EXPECT_FLOAT_EQ(frameOf(b->main, 1)[0], 2.0f);
    EXPECT_FLOAT_EQ(frameOf(b->aux1, 3)[0], 4.0f);
}

// Normalizes two different frames and measures each with separately written code. By default each
// frame gets its own gain, so both must reach the level, which is 10^(dB/20): -6 dB means about
// 0.501. Metric code 0 acts as rms.
TEST(AM_WavLoaderBuilder, NormalizeReachesTheLevelByEachMetric) {
    using namespace AM_WavCode;
    struct Case {
        const char* name;
        std::int32_t metric;
        float db;
        double (*measure)(const float*);
        double expected;
    };
    auto peak = [](const float* f) { return maxAbs(f); };
    auto rms = [](const float* f) {
        double s = 0;
        for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
            s += double(f[i]) * f[i];
        return std::sqrt(s / AM_WavLoader::kFrameSize);
    };
    auto average = [](const float* f) {
        double s = 0;
        for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
            s += std::fabs(f[i]);
        return s / AM_WavLoader::kFrameSize;
    };
    // Peak-to-peak is taken over absolute values, as the distance between the largest and the
    // smallest. The start value of 10 lies above the samples used here, so the first one replaces
    // it.
    auto ptp = [](const float* f) {
        double lo = 10, hi = 0;
        for (int i = 0; i < AM_WavLoader::kFrameSize; ++i) {
            lo = std::fmin(lo, std::fabs(f[i]));
            hi = std::fmax(hi, std::fabs(f[i]));
        }
        return hi - lo;
    };
    const Case cases[] = {
        {"peak 0 dB", Peak, 0.0f, peak, 1.0},
        {"peak -6 dB", Peak, -6.0f, peak, std::pow(10.0, -6.0 / 20)},
        {"rms -12 dB", Rms, -12.0f, rms, std::pow(10.0, -12.0 / 20)},
        {"default metric is rms", 0, 0.0f, rms, 1.0},
        {"average", Average, -3.0f, average, std::pow(10.0, -3.0 / 20)},
        {"ptp", PeakToPeak, 0.0f, ptp, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = std::make_unique<AM_WavLoader>();
        b->allocateBuffers(2);
        fillPartials(frameOf(b->main, 0), {{1, 0.2, 0.0}, {5, 0.05, 1.0}});
        fillPartials(frameOf(b->main, 1), {{2, 0.7, 0.3}});
        for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
            frameOf(b->main, 1)[i] += 0.1f; // ptp needs a floor
        b->start = 0;
        b->end = 1;
        b->metric = c.metric;
        b->level = c.db;
        b->normalizeFrames();
        EXPECT_NEAR(c.measure(frameOf(b->main, 0)), c.expected, 1e-5);
        EXPECT_NEAR(c.measure(frameOf(b->main, 1)), c.expected, 1e-5);
    }
}

// With base All, one gain serves the whole range. The loudest peak in frames 0 and 1 is 0.5, so
// both are doubled and keep their ratio, ending at 0.5 and 1.0. The start above the end is
// accepted here as well.
TEST(AM_WavLoaderBuilder, NormalizeAllScalesTheRangeTogether) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(3);
    fillPartials(frameOf(b->main, 0), {{1, 0.25, 0.0}});
    fillPartials(frameOf(b->main, 1), {{1, 0.5, 0.0}});
    fillPartials(frameOf(b->main, 2), {{1, 0.9, 0.0}});
    b->start = 1;
    b->end = 0;
    b->metric = AM_WavCode::Peak;
    b->base = AM_WavCode::All;
    b->normalizeFrames();
    EXPECT_NEAR(maxAbs(frameOf(b->main, 0)), 0.5, 1e-6);
    EXPECT_NEAR(maxAbs(frameOf(b->main, 1)), 1.0, 1e-6);
    EXPECT_NEAR(maxAbs(frameOf(b->main, 2)), 0.9, 1e-6); // outside the range
}

// A silent frame has no level to scale from and must stay at zero instead of turning into NaN
// through a division by zero. The range -3..9 is cut to the two existing frames, with a log line
// for each end, and the work still goes ahead.
TEST(AM_WavLoaderBuilder, NormalizeLeavesSilenceAndLimitsTheRange) {
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(2);
    fillPartials(frameOf(b->main, 1), {{1, 0.5, 0.0}});
    b->metric = AM_WavCode::Peak;
    ktest::LogCapture log;
    b->start = -3;
    b->end = 9;
    b->normalizeFrames();
    EXPECT_NE(log.joined().find("Normlize start frame < 0"), std::string::npos);
    EXPECT_NE(log.joined().find("Normlize start frame > 1"), std::string::npos);
    EXPECT_EQ(maxAbs(frameOf(b->main, 0)), 0.0);
    EXPECT_TRUE(allFinite(frameOf(b->main, 0)));
    EXPECT_NEAR(maxAbs(frameOf(b->main, 1)), 1.0, 1e-6);
}
