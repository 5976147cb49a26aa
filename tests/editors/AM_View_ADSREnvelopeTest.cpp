// The ADSR editor's mapping between an envelope module's stages and the contour it draws: a round
// trip keeps every stage, the contour's peak and end stay fixed, and a record of another shape
// stands for no stages.
#include "editors/AM_View_ADSREnvelope.h"

#include <gtest/gtest.h>

namespace adsrenvelope {

using Env = AM_View_ADSREnvelope;

TEST(AM_View_ADSREnvelope, TheContourOfTheStagesGivesTheStagesBack) {
    // The rows cover all stages at zero, full stages, and a sustain that stays level, falls and
    // rises. The fourth value is the signed one.
    const float cases[][Env::kStagePortCount] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                                                 {1.0f, 1.0f, 1.0f, 0.0f, 1.0f},
                                                 {0.01f, 0.5f, 1.0f, 0.0f, 0.2f},
                                                 {0.3f, 0.7f, 0.4f, -0.6f, 0.9f},
                                                 {0.3f, 0.7f, 0.4f, 0.8f, 0.9f}};
    for (const auto& travel : cases) {
        const MSEGEnvelope env = Env::shapeOf(travel);
        // Four segments mean five points, so indices 0 to 4 may be read below.
        ASSERT_EQ(env.numSegments, 4);
        EXPECT_EQ(env.points[0].x, 0.0f);
        EXPECT_EQ(env.points[1].level, 1.0f);
        EXPECT_EQ(env.points[4].level, 0.0f);
        // The longest contour is three full stages plus the hold, whose length is constant.
        EXPECT_LE(env.points[4].x, 3.0f * Env::kStageUnits + Env::kHoldUnits);
        float back[Env::kStagePortCount];
        // The conversion back can fail, so its result is checked before the stages are compared.
        ASSERT_TRUE(Env::travelsOf(env, back));
        for (int k = 0; k < Env::kStagePortCount; ++k)
            EXPECT_NEAR(back[k], travel[k], 1e-5f) << "stage " << k;
    }
}

TEST(AM_View_ADSREnvelope, AFallOrRiseBeyondTheLevelRangeEndsTheSustainAtTheEdge) {
    // Sustain at 0.9 with a full rise would pass 1, and sustain at 0.2 with a full fall would pass
    // 0. Point 3, where the sustain ends, is held at the edge in both cases.
    const float rising[Env::kStagePortCount] = {0.1f, 0.1f, 0.9f, 1.0f, 0.1f};
    EXPECT_EQ(Env::shapeOf(rising).points[3].level, 1.0f);
    const float falling[Env::kStagePortCount] = {0.1f, 0.1f, 0.2f, -1.0f, 0.1f};
    EXPECT_EQ(Env::shapeOf(falling).points[3].level, 0.0f);
}

TEST(AM_View_ADSREnvelope, ARecordWithAPointMoreOrLessStandsForNoStages) {
    const float travel[Env::kStagePortCount] = {0.2f, 0.2f, 0.5f, 0.0f, 0.2f};
    float back[Env::kStagePortCount];
    MSEGEnvelope more = Env::shapeOf(travel);
    // The edits themselves must succeed, or the refusal below would prove nothing about the number
    // of points.
    ASSERT_TRUE(more.insertPoint(1.0f, 0.5f));
    EXPECT_FALSE(Env::travelsOf(more, back));
    MSEGEnvelope fewer = Env::shapeOf(travel);
    ASSERT_TRUE(fewer.removePoint(3));
    EXPECT_FALSE(Env::travelsOf(fewer, back));
}

TEST(AM_View_ADSREnvelope, PointsDraggedPastTheLongestStageClampToIt) {
    const float travel[Env::kStagePortCount] = {0.5f, 0.5f, 0.5f, 0.0f, 0.5f};
    MSEGEnvelope env = Env::shapeOf(travel);
    // All points after the first move by the same amount, so only the first segment grows. Decay
    // and release are measured between points and keep their 0.5.
    for (int k = 1; k <= 4; ++k)
        env.points[k].x += 3.0f * Env::kStageUnits; // the attack far too long
    // Point 2 carries the sustain level, and 1.7 is above the range, so it comes back as 1.
    env.points[2].level = 1.7f;
    float back[Env::kStagePortCount];
    ASSERT_TRUE(Env::travelsOf(env, back));
    EXPECT_EQ(back[Env::kAttack], 1.0f);
    EXPECT_NEAR(back[Env::kDecay], 0.5f, 1e-5f);
    EXPECT_EQ(back[Env::kSustain], 1.0f);
    EXPECT_NEAR(back[Env::kRelease], 0.5f, 1e-5f);
}

} // namespace adsrenvelope
