/*
 * Checks the level meter and the fast decibel conversion against plain arithmetic. measureLevels()
 * is called block by block, with 1 as its first argument for outputs and 0 for inputs, and carries
 * peaks, levels and the held peak from one block to the next, so the tests feed series of blocks
 * to one meter. They cover settled values, decay, absent channels and non-finite samples, and
 * compare the meter with a simple reference and with meters that measure one channel each.
 */
#include "engine/AM_LevelMeter.h"

#include "engine/AM_FastAmpToDb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

TEST(AM_FastAmpToDb, FollowsTwentyLogTenWithinAFractionOfADecibel) {
    for (float a : {1e-5f, 1e-4f, 0.001f, 0.1f, 0.5f, 0.7071f, 1.0f, 1.5f, 2.0f, 3.9f}) {
        const float exact = 20.0f * std::log10(a);
        // The tolerance grows with the distance from 0 dB: at 1e-5, which is -100 dB, it is 0.05 +
        // 0.4 = 0.45 dB.
        EXPECT_NEAR(AM_fastAmpToDb(a), exact, 0.05f + 0.004f * std::fabs(exact)) << a;
    }
    EXPECT_EQ(AM_fastAmpToDb(0.0f), -120.0f);
    // Below the smallest amplitude converted, the result drops straight to the floor: 9e-6 would
    // be about -101 dB but gives -120. NaN ends there too, so it cannot reach a display.
    EXPECT_EQ(AM_fastAmpToDb(9e-6f), -120.0f);
    EXPECT_EQ(AM_fastAmpToDb(std::nanf("")), -120.0f);
    EXPECT_EQ(AM_fastAmpToDb(1.0f), 0.0f);
}

TEST(AM_LevelMeter, SineGivesItsPeakAndASettledLevel) {
    AM_LevelMeter meter;
    constexpr int kFrames = 512;
    std::vector<float> sine(kFrames);
    // 375 Hz at 48 kHz: exactly 4 cycles per block, peak 0.5.
    for (int k = 0; k < kFrames; ++k)
        sine[k] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 4.0f * k / kFrames);
    const float* buffers[2] = {sine.data(), nullptr};
    // The level keeps 0.93 of itself per block, so after 200 blocks less than a millionth of the
    // starting error is left.
    for (int b = 0; b < 200; ++b)
        meter.measureLevels(1, buffers, 2, kFrames, 1.0 / 48000.0, 2);
    EXPECT_NEAR(meter.outputPeaks[0], 0.5f, 0.02f); // the four lanes decay between crests
    // The level settles where 0.07 x level = sqrt(0.03 x mean square), mean square = 0.125.
    EXPECT_NEAR(meter.outputLevels[0], std::sqrt(0.03f * 0.125f) / 0.07f, 1e-3f);
    EXPECT_EQ(meter.outputLevels[1], -1.0f); // absent channel
    EXPECT_EQ(meter.outputPeaks[1], 0.0f);
    EXPECT_EQ(meter.outputLevels[5], -1.0f); // beyond the measured channels
    EXPECT_NEAR(meter.outPeak, 20.0f * std::log10(meter.outputPeaks[0]), 0.1f);
    EXPECT_NEAR(meter.maxOutputPeak, meter.outputPeaks[0], 1e-7f);
    EXPECT_EQ(meter.meterValue(48), meter.outputPeaks[0]);
}

TEST(AM_LevelMeter, InputsWithoutInputCountAreIdleWithoutMeasuring) {
    AM_LevelMeter meter;
    std::vector<float> loud(64, 1.0f);
    const float* buffers[1] = {loud.data()};
    // The last argument is the input count. At 0 the buffer is not looked at, although it is valid
    // and loud, and the inputs get idle values: level 0 and peak -1, the reverse of an absent
    // output's -1 and 0.
    meter.measureLevels(0, buffers, 1, 64, 1.0 / 48000.0, 0);
    EXPECT_EQ(meter.inVU, -100.0f);
    EXPECT_EQ(meter.inPeak, -100.0f);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(meter.inputLevels[c], 0.0f);
        EXPECT_EQ(meter.inputPeaks[c], -1.0f);
    }
    // The same buffer with an input count of 1 is measured, so the idle values above came from the
    // count and not from the signal.
    meter.measureLevels(0, buffers, 1, 64, 1.0 / 48000.0, 1);
    EXPECT_GT(meter.inputPeaks[0], 0.9f);
}

TEST(AM_LevelMeter, PeakHoldStaysFourSecondsThenDecaysPerBlock) {
    AM_LevelMeter meter;
    constexpr int kFrames = 480; // 10 ms at 48 kHz
    std::vector<float> block(kFrames, 0.0f), silence(kFrames, 0.0f);
    // One crest for each of the four lanes, whose average is the peak. They decay by 0.997 over
    // the remaining 119 groups, to about 0.35 at the end of the block; a crest in one lane alone
    // would leave a quarter of that and miss the 0.3 below.
    block[0] = 0.5f;
    block[1] = -0.5f;
    block[2] = 0.5f;
    block[3] = -0.5f;
    const float* loud[1] = {block.data()};
    const float* quiet[1] = {silence.data()};
    meter.measureLevels(1, loud, 1, kFrames, 1.0 / 48000.0, 0);
    const float held = meter.outputPeakHold;
    EXPECT_GT(held, 0.3f);
    int blocks = 0;
    // While the hold lasts the value is not recalculated, so an exact comparison works. The limit
    // of 1000 ends the loop if the hold never decays.
    while (meter.outputPeakHold == held && blocks < 1000) {
        meter.measureLevels(1, quiet, 1, kFrames, 1.0 / 48000.0, 0);
        ++blocks;
    }
    // 400 blocks of 10 ms make exactly 4.0 s and still hold; the next one takes off the first
    // tenth.
    EXPECT_EQ(blocks, 401); // the first block beyond 4.0 s
    EXPECT_FLOAT_EQ(meter.outputPeakHold, held * 0.9f);
    meter.measureLevels(1, quiet, 1, kFrames, 1.0 / 48000.0, 0);
    EXPECT_FLOAT_EQ(meter.outputPeakHold, held * 0.9f * 0.9f);
}

TEST(AM_LevelMeter, ANonFiniteHostSampleDoesNotStickInTheMeters) {
    AM_LevelMeter meter;
    std::vector<float> bad(64, 0.25f), clean(64, 0.25f);
    // Peak and level are both computed from their previous values, so a NaN or an infinity that
    // got into them would remain through all the clean blocks that follow.
    bad[5] = std::nanf("");
    bad[9] = std::numeric_limits<float>::infinity();
    const float* badBuffers[1] = {bad.data()};
    const float* cleanBuffers[1] = {clean.data()};
    meter.measureLevels(0, badBuffers, 1, 64, 1.0 / 48000.0, 1);
    for (int b = 0; b < 10; ++b)
        meter.measureLevels(0, cleanBuffers, 1, 64, 1.0 / 48000.0, 1);
    EXPECT_TRUE(std::isfinite(meter.inputLevels[0]));
    EXPECT_TRUE(std::isfinite(meter.inputPeaks[0]));
    EXPECT_NEAR(meter.inputPeaks[0], 0.25f, 0.01f);
    EXPECT_GT(meter.inVU, -100.0f);
}

// The meter's peaks and levels against the plain definition: per lane of four frames one running
// peak that decays by 0.997 per group, and the sum of squares, for block lengths that do and do
// not divide evenly into the meter's parallel runs.
TEST(AM_LevelMeter, PeaksAndLevelsFollowTheRunningPeakForEveryBlockLength) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    // The lengths include one below a single group of four, which measures no sample, and some
    // that leave a remainder: of 95 frames, 23 groups cover 92.
    for (int frames : {3, 4, 20, 64, 95, 96, 100, 257, 512, 700, 4096}) {
        AM_LevelMeter meter;
        float peak = 0.0f, level = 0.0f; // the reference's state
        for (int b = 0; b < 6; ++b) {
            std::vector<float> x(static_cast<std::size_t>(frames));
            const bool silent = b >= 4; // the running peak decays through silence too
            for (float& v : x)
                v = silent ? 0.0f : sample(rng) * (b == 2 ? 0.01f : 1.0f); // a quiet block between loud ones
            // The length test keeps the index from going below zero for blocks of 3 and 4 frames.
            if (frames > 10 && !silent) x[static_cast<std::size_t>(frames) - 7] = 0.999f; // a late crest
            const float* buffers[1] = {x.data()};
            meter.measureLevels(1, buffers, 1, frames, 1.0 / 48000.0, 1);
            float lane[4];
            double squares = 0.0;
            // Every lane starts from the last block's averaged peak, reduced once by 0.999, before
            // the decay per group. A silent block of 20 frames thus keeps 0.999 * 0.997^5, about
            // 0.984 of the peak.
            for (float& l : lane)
                l = peak * 0.999f;
            for (int g = 0; g < frames / 4; ++g)
                for (int k = 0; k < 4; ++k) {
                    const float v = x[static_cast<std::size_t>(4 * g + k)];
                    lane[k] = std::max(lane[k] * 0.997f, std::fabs(v));
                    squares += static_cast<double>(v) * v;
                }
            peak = (lane[0] + lane[1] + lane[2] + lane[3]) * 0.25f;
            // The sum leaves out the frames after the last whole group, but the division uses the
            // full block length; the meter has to match both.
            const double meanSquare = frames > 0 ? squares * 0.03 / frames : 0.0;
            level = static_cast<float>(0.93 * level + std::sqrt(meanSquare));
            // The tolerance is relative but stops shrinking at 1e-3, so that values near zero are
            // not held to an impossibly small difference.
            EXPECT_NEAR(meter.outputPeaks[0], peak, 2e-5f * std::max(peak, 1e-3f))
                << frames << " block " << b;
            EXPECT_NEAR(meter.outputLevels[0], level, 2e-5f * std::max(level, 1e-3f))
                << frames << " block " << b;
        }
    }
}

// However many channels are measured, every one beyond them reads absent (-1 and a peak of 0),
// whatever it held, and those measured keep what the measurement gave them.
TEST(AM_LevelMeter, EveryChannelBeyondTheMeasuredOnesReadsAbsent) {
    std::vector<float> signal(256, 0.25f);
    std::vector<const float*> buffers(AM_LevelMeter::kChannels, signal.data());
    for (int measured = 0; measured <= AM_LevelMeter::kChannels; ++measured) {
        AM_LevelMeter meter;
        // Starting from 0.5 shows that the absent values are really written, since a fresh meter
        // might hold them already.
        for (int c = 0; c < AM_LevelMeter::kChannels; ++c)
            meter.outputLevels[c] = meter.outputPeaks[c] = 0.5f;
        meter.measureLevels(1, buffers.data(), measured, 256, 1.0 / 48000.0, 2);
        for (int c = 0; c < AM_LevelMeter::kChannels; ++c) {
            if (c < measured) {
                EXPECT_GT(meter.outputPeaks[c], 0.2f) << c << " of " << measured;
                continue;
            }
            EXPECT_EQ(meter.outputLevels[c], -1.0f) << c << " beyond " << measured;
            EXPECT_EQ(meter.outputPeaks[c], 0.0f) << c << " beyond " << measured;
        }
    }
}

// Channels that sound side by side are scanned together: each gets the bits it gets when measured
// alone, block after block, whichever of its neighbours sound, are silent or absent.
TEST(AM_LevelMeter, ChannelsMeasuredTogetherGiveTheBitsOfEachMeasuredAlone) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int frames : {4, 20, 32, 37, 64, 100, 256, 1000}) {
        // The meters live through all five blocks, so a difference in one block would also carry
        // over into the next ones.
        AM_LevelMeter together, alone[4];
        for (int b = 0; b < 5; ++b) {
            std::vector<std::vector<float>> rows(4, std::vector<float>(static_cast<std::size_t>(frames)));
            for (std::size_t c = 0; c < rows.size(); ++c)
                for (float& v : rows[c])
                    v = (b + static_cast<int>(c)) % 3 == 2 ? 0.0f
                                                           : sample(rng) * (1.0f + static_cast<float>(c));
            // Channel 3 carries an infinity in every block, even where it is otherwise silent; it
            // must not change the results of the channels scanned beside it.
            rows[3][static_cast<std::size_t>(frames) / 2] = std::numeric_limits<float>::infinity();
            const float* buffers[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                       nullptr};
            // The single meter for channel 1 gets the same null pointer below, so both sides pass
            // through the absence with the same state.
            if (b == 3) buffers[1] = nullptr;
            together.measureLevels(1, buffers, 5, frames, 1.0 / 48000.0, 1);
            for (int c = 0; c < 4; ++c) {
                const float* one[1] = {buffers[c]};
                alone[c].measureLevels(1, one, 1, frames, 1.0 / 48000.0, 1);
                // Comparing the bytes is stricter than comparing floats: it tells 0.0 from -0.0
                // and also accepts a NaN that has the same bits on both sides.
                EXPECT_EQ(std::memcmp(&together.outputPeaks[c], &alone[c].outputPeaks[0], 4), 0)
                    << frames << " frames, block " << b << ", channel " << c;
                EXPECT_EQ(std::memcmp(&together.outputLevels[c], &alone[c].outputLevels[0], 4), 0)
                    << frames << " frames, block " << b << ", channel " << c;
            }
        }
    }
}
