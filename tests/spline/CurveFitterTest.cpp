/*
 * Checks how a spline is fitted to samples and what makes the search for it stop. A test fills the
 * fitter's samples, calls createCurve with a target point count and a tolerance, and reads the
 * result from the fitter's curve. Meeting the tolerance, reaching the target count or filling the
 * curve ends the search. locateSegment and sampleDistance work on that same curve member, so their
 * tests set it directly; locateSegment leaves its answer in segmentStart and segmentEnd.
 */
#include "spline/CurveFitter.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace spline_fitter_test {

using namespace UnoSpline;

namespace {

// Spaces x evenly from 0 to 1 inclusive, so 5 samples lie at 0, 0.25, 0.5, 0.75 and 1. count must
// be at least 2, as 1 would divide 0 by 0.
std::vector<Vec2> sampled(int count, float (*f)(float)) {
    std::vector<Vec2> out;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(count - 1);
        out.push_back({x, f(x)});
    }
    return out;
}

// Four periods around 0.5 whose swing decays from 0.4 to about 0.02 at x = 1, so the values stay
// within 0.1..0.9.
float dampedSine(float x) {
    return 0.5f + 0.4f * std::exp(-3.0f * x) * std::sin(2.0f * std::numbers::pi_v<float> * 4.0f * x);
}

// Measures along y at the sample's own x, not perpendicular to the curve; no samples give 0.
float worstDistance(const Array& curve, const std::vector<Vec2>& samples) {
    float worst = 0;
    for (const Vec2& s : samples)
        worst = std::max(worst, std::abs(curve.evaluateAtX(s.x, true) - s.y));
    return worst;
}

} // namespace

TEST(CurveFitter, SamplesOnALineGiveTwoPoints) {
    CurveFitter fitter;
    fitter.samples = sampled(30, [](float x) { return 0.2f + 0.5f * x; });
    ktest::LogCapture log;
    fitter.createCurve(0, 0.01f);
    EXPECT_EQ(fitter.curve.numPoints, 2);
    EXPECT_LT(worstDistance(fitter.curve, fitter.samples), 1e-6f);
    EXPECT_TRUE(log.contains("createCurve ends with")) << log.joined();
    EXPECT_TRUE(log.contains("/ 0.00000")) << log.joined();
    EXPECT_EQ(fitter.curve.points[0].XY.x, 0.0f);
    EXPECT_EQ(fitter.curve.points[1].XY.x, 1.0f);
}

TEST(CurveFitter, TargetCountTwoReturnsAfterTheFirstOptimisation) {
    CurveFitter fitter;
    fitter.samples = sampled(60, dampedSine);
    ktest::LogCapture log;
    fitter.createCurve(2, 0.0001f);
    EXPECT_EQ(fitter.curve.numPoints, 2);
    // The line logged when the search runs to its end must be absent: two points already meet a
    // target of 2.
    EXPECT_FALSE(log.contains("createCurve ends")) << log.joined();
}

TEST(CurveFitter, TargetCountZeroAimsAtAThirdOfTheSamples) {
    struct Case {
        int samples;
        int points;
    };
    // The third is taken in whole numbers but not below 2: 5 / 3 gives 1 and 2 / 3 gives 0, both
    // raised to 2, while 12 / 3 gives 4.
    for (const Case c : {Case{5, 2}, Case{2, 2}, Case{9, 3}, Case{12, 4}}) {
        SCOPED_TRACE(c.samples);
        CurveFitter fitter;
        fitter.samples = sampled(c.samples, [](float x) { return x * x * x > 0.5f ? 1.0f : 0.0f; });
        fitter.createCurve(0, 0.00001f);
        EXPECT_EQ(fitter.curve.numPoints, c.points);
    }
}

TEST(CurveFitter, LocatesASampleAtAPointInTheFirstSegmentContainingIt) {
    CurveFitter fitter;
    fitter.curve = ktest::curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}});
    ASSERT_TRUE(fitter.locateSegment(0.5f));
    EXPECT_EQ(fitter.segmentStart, 0);
    EXPECT_EQ(fitter.segmentEnd, 1);
    ASSERT_TRUE(fitter.locateSegment(0.75f));
    EXPECT_EQ(fitter.segmentStart, 1);

    fitter.curve = ktest::curveOf({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}});
    ASSERT_TRUE(fitter.locateSegment(0.5f));
    EXPECT_EQ(fitter.segmentStart, 0);
    EXPECT_EQ(fitter.segmentEnd, 2) << "extended over the vertical run";
    EXPECT_FALSE(fitter.locateSegment(1.5f));
}

TEST(CurveFitter, SampleDistanceToAVerticalSegmentIsToItsYInterval) {
    CurveFitter fitter;
    fitter.curve = ktest::curveOf({{0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}});
    EXPECT_NEAR(fitter.sampleDistance({0.5f, 0.9f}), 0.1f, 1e-6);
    EXPECT_EQ(fitter.sampleDistance({0.5f, 0.5f}), 0.0f);
    EXPECT_NEAR(fitter.sampleDistance({0.5f, 0.05f}), 0.15f, 1e-6);
    // At x 0.75 the segment from (0.5, 0.8) to (1, 1) is at 0.9, which is 0.4 above the sample.
    EXPECT_NEAR(fitter.sampleDistance({0.75f, 0.5f}), 0.4f, 1e-6);
    ktest::LogCapture log;
    // 0 also comes back when no segment covers x, so the log message is what tells this from a
    // perfect fit.
    EXPECT_EQ(fitter.sampleDistance({2.0f, 0.5f}), 0.0f);
    EXPECT_TRUE(log.contains("Oi, no spline for this!"));
}

TEST(CurveFitter, DampedSineWithThePaintToolSettingsEndsWithinTheTolerance) {
    CurveFitter fitter;
    fitter.samples = sampled(300, dampedSine);
    fitter.createCurve(static_cast<int>(fitter.samples.size() / 3), 0.01f);
    const Array& curve = fitter.curve;
    ASSERT_GE(curve.numPoints, 3);
    // At 100 points the target of 300 / 3 may have ended the search first, so the tolerance is
    // checked only below that.
    if (curve.numPoints < 100) {
        EXPECT_LE(worstDistance(curve, fitter.samples), 0.01f);
    }
    for (int i = 1; i < curve.numPoints; ++i)
        EXPECT_LE(curve.points[i - 1].XY.x, curve.points[i].XY.x);
    EXPECT_EQ(curve.points[0].XY.x, 0.0f);
    EXPECT_EQ(curve.points[curve.numPoints - 1].XY.x, 1.0f);
}

TEST(CurveFitter, TooFewSamplesLeaveTheCurve) {
    for (int count : {0, 1}) {
        CurveFitter fitter;
        // Two samples are made and then cut down, since sampled() cannot make a single one.
        fitter.samples = sampled(2, dampedSine);
        fitter.samples.resize(static_cast<std::size_t>(count));
        fitter.curve = ktest::curveOf({{0, 0.5f}, {0.5f, 1}, {1, 0.5f}});
        const Array before = fitter.curve;
        fitter.createCurve(0, 0.01f);
        EXPECT_EQ(std::memcmp(&fitter.curve, &before, sizeof(Array)), 0);
    }
}

TEST(CurveFitter, AFullCurveEndsTheSearch) {
    CurveFitter fitter;
    // A square wave of 400 samples can never be met at tolerance 0 before the curve is full.
    fitter.samples = sampled(400, [](float x) { return std::fmod(x * 100.0f, 1.0f) < 0.5f ? 0.0f : 1.0f; });
    fitter.maxIterations = 4;
    fitter.createCurve(1000, 0.0f);
    EXPECT_EQ(fitter.curve.numPoints, 256);
}

} // namespace spline_fitter_test
