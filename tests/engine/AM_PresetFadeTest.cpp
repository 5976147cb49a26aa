/*
 * Checks the fade that covers the loading of a new state: the output goes silent except for a
 * decaying tail of the last sample, passes through the reset and settle stages once the load ends,
 * then ramps back to full gain. Each call works in place on the host's channel buffers. The sample
 * kept by one call starts the tail of a later load, so the load tests apply a block at rest first.
 */
#include "engine/AM_PresetFade.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct Block {
    explicit Block(int frames, float value = 0.0f) : left(frames, value), right(frames, value) {}
    std::vector<float> left, right;
    float* channels[2] = {nullptr, nullptr};
    // The pointers are taken anew on each call, so they match this object's own vectors even after
    // a copy.
    float* const* outputs() {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
};
} // namespace

TEST(AM_PresetFade, AStateLoadRunsTheStagesWithOneResetAndFadesInOverAtLeast2000Frames) {
    AM_PresetFade fade;
    fade.putAtRest();
    Block last(64, 0.8f);
    EXPECT_FALSE(fade.apply(last.outputs(), 2, 64)); // at rest: only the last sample is kept
    EXPECT_EQ(last.left[10], 0.8f);
    fade.beginLoad();
    Block loading(64, 0.3f);
    EXPECT_FALSE(fade.apply(loading.outputs(), 2, 64));
    // Silent but for the tail continuing from 0.8.
    EXPECT_NEAR(loading.left[0], 0.8f * 0.99f, 1e-6f);
    EXPECT_NEAR(loading.left[1], 0.8f * 0.99f * 0.99f, 1e-6f);
    EXPECT_EQ(fade.stage(), presetFade_Loading);
    fade.endLoad();
    std::vector<AM_PresetFadeStage> stages;
    int resets = 0;
    int framesToFull = 0;
    float previousGain = 0.0f;
    // After endLoad the first three blocks each enter a new stage. The limit of 100 blocks, 6400
    // frames, ends the loop if full gain never arrives; 2000 steps of 0.0005 need 32 blocks, or
    // 2048 frames.
    for (int b = 0; b < 100 && (fade.gain() < 1.0f || fade.stage() != presetFade_FadeIn); ++b) {
        Block x(64, 1.0f);
        if (fade.apply(x.outputs(), 2, 64)) ++resets;
        stages.push_back(fade.stage());
        if (fade.stage() == presetFade_FadeIn) {
            framesToFull += 64;
            EXPECT_LE(fade.gain() - previousGain, 64 * AM_PresetFade::kMaxStep + 1e-5f);
        }
        previousGain = fade.gain();
    }
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages[0], presetFade_Reset);
    EXPECT_EQ(stages[1], presetFade_Settle);
    EXPECT_EQ(stages[2], presetFade_FadeIn);
    EXPECT_EQ(resets, 1);
    EXPECT_GE(framesToFull, 2000);
    EXPECT_EQ(fade.gain(), 1.0f);
}

TEST(AM_PresetFade, FadeInRisesByTheSmallerStep) {
    AM_PresetFade fade;
    fade.presetFadeGain = 0.5f;
    Block x(512, 1.0f);
    fade.apply(x.outputs(), 2, 512);
    // 512 frames at 0.0005 each add 0.256. The gain steps before it is applied, so the first
    // sample is already 0.5005.
    EXPECT_NEAR(fade.gain(), 0.756f, 1e-4f);
    EXPECT_NEAR(x.left[0], 0.5005f, 1e-5f);
    // Near the end the step shrinks to what is left.
    fade.presetFadeGain = 0.999f;
    Block y(512, 1.0f);
    fade.apply(y.outputs(), 2, 512);
    EXPECT_EQ(fade.gain(), 1.0f);
}

TEST(AM_PresetFade, FullGainOutsideFadeInIsRepairedWithItsMessage) {
    ktest::LogCapture log;
    AM_PresetFade fade;
    fade.PresetFadeStage = presetFade_Settle;
    // Full gain belongs to the fade-in stage only. The repair switches to that stage and lets the
    // block through unchanged, with no tail from the 0.4 kept earlier.
    fade.presetFadeGain = 1.0f;
    fade.lastOutputSample[0] = 0.4f;
    Block x(16, 0.25f);
    EXPECT_FALSE(fade.apply(x.outputs(), 2, 16));
    EXPECT_TRUE(log.contains("PresetFadeStage != presetFade_FadeIn"));
    EXPECT_EQ(fade.stage(), presetFade_FadeIn);
    EXPECT_EQ(x.left[3], 0.25f);
    EXPECT_EQ(fade.lastOutputSample[0], 0.25f); // recorded after the repair
}

TEST(AM_PresetFade, AMonoHostBufferGivenAsBothChannelsIsFadedOnce) {
    AM_PresetFade fade;
    fade.putAtRest();
    std::vector<float> mono(64, 0.8f);
    float* both[2] = {mono.data(), mono.data()};
    fade.apply(both, 2, 64);
    fade.beginLoad();
    // With silence in the buffer only the tail is left to measure; two tails would give 1.584.
    std::fill(mono.begin(), mono.end(), 0.0f);
    fade.apply(both, 2, 64);
    // One tail continuing from 0.8, not two added together.
    EXPECT_NEAR(mono[0], 0.8f * 0.99f, 1e-6f);
    fade.PresetFadeStage = presetFade_FadeIn;
    fade.presetFadeGain = 0.5f;
    // Clearing the tails leaves the gain alone to measure: applied twice it would give about
    // 0.2505.
    fade.fadeTail[0] = fade.fadeTail[1] = 0.0f;
    std::fill(mono.begin(), mono.end(), 1.0f);
    fade.apply(both, 2, 64);
    EXPECT_NEAR(mono[0], 0.5005f, 1e-5f); // the gain once, not squared
}
