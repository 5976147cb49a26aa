/*
 * Measures the fast sine, cosine and decibel approximations against the double-precision library
 * and fixes how they behave at their edges. Accuracy tests sweep a wide input range and keep only
 * the worst error, so one limit covers the whole sweep. The other tests pin exact results and
 * check that nothing is written past the requested count.
 */
#include "engine/AM_FastMath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

TEST(AM_FastMath, SinCos4MatchesTheLibraryOverManyTurns) {
    std::vector<float> angles;
    for (float a = -200.0f; a <= 200.0f; a += 0.0137f)
        angles.push_back(a);
    for (float a : {0.0f, -0.0f, 0.78539819f, 1.5707964f, 3.1415927f, -3.1415927f, 6.2831855f})
        angles.push_back(a);
    // Rounds down to a multiple of four and adds 3, so no angle is dropped: 4q + 1 entries become
    // 4q + 3, the new ones being angle 0.
    angles.resize(angles.size() - angles.size() % 4 + 3); // a partial last group too
    const int count = static_cast<int>(angles.size());
    std::vector<float> s(count), c(count);
    AM_math::sinCos4(s.data(), c.data(), angles.data(), &count);
    double worstS = 0, worstC = 0;
    for (int i = 0; i < count; ++i) {
        worstS = std::max(worstS, std::fabs(s[i] - std::sin(double(angles[i]))));
        worstC = std::max(worstC, std::fabs(c[i] - std::cos(double(angles[i]))));
    }
    EXPECT_LT(worstS, 3e-7);
    EXPECT_LT(worstC, 3e-7);
}

TEST(AM_FastMath, SinCos4WritesOnlyCountValues) {
    const float angles[6] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    // Two spare elements let a full second group of four stay in bounds, where the fill value 9
    // reveals it.
    float s[8], c[8];
    std::fill(s, s + 8, 9.0f);
    std::fill(c, c + 8, 9.0f);
    const int count = 6;
    AM_math::sinCos4(s, c, angles, &count);
    EXPECT_NEAR(s[5], std::sin(3.0), 3e-7);
    EXPECT_EQ(s[6], 9.0f);
    EXPECT_EQ(c[6], 9.0f);
}

TEST(AM_FastMath, FastDbToGainEndPoints) {
    EXPECT_EQ(AM_math::fastDbToGain(-121.0f), 0.0f);
    EXPECT_EQ(AM_math::fastDbToGain(-1000.0f), 0.0f);
    EXPECT_EQ(AM_math::fastDbToGain(0.0f), 1.0f);
    EXPECT_GT(AM_math::fastDbToGain(-120.0f), 0.0f);
}

TEST(AM_FastMath, FastDbToGainFollowsItsScaledPowerOfTwo) {
    // The approximation is 2^(x * 0.16562499) with a cubic for the fraction: check it against that,
    // tightly, and against true decibels within the scale's known shortfall.
    const float scale = std::bit_cast<float>(0x3E299999u);
    double worstRel = 0, worstDb = 0;
    float previous = 0.0f;
    // An integer counter covers -120 to 24 without adding up rounding errors of the 0.01 step.
    for (int i = -12000; i <= 2400; ++i) {
        const float x = static_cast<float>(i) * 0.01f;
        const float g = AM_math::fastDbToGain(x);
        ASSERT_GT(g, previous) << "not rising at " << x;
        previous = g;
        const double exact = std::exp2(double(x * scale));
        worstRel = std::max(worstRel, std::fabs(g / exact - 1.0));
        const double db = 20.0 * std::log10(double(g));
        // True decibels need log2(10)/20, about 0.166096, so the scale falls short by about
        // 0.00284 dB per dB. At -120 that is 0.341 dB, within the 0.348 subtracted here.
        worstDb = std::max(worstDb, std::fabs(db - x) - 0.0029 * std::fabs(x));
    }
    EXPECT_LT(worstRel, 2e-4); // the cubic's own error, 0.0013 dB
    EXPECT_LT(worstDb, 0.002);
}
