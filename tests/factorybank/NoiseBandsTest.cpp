// The band-level comparison of random renders: draws of the same noise pass, a noise louder by
// 1 dB in one third-octave band does not.
#include "NoiseBands.h"

#include "engine/AM_FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

constexpr int kNoiseFixtureCode = 14; // 16384-point blocks
constexpr std::size_t kNoiseFixtureBlock = std::size_t{1} << kNoiseFixtureCode;

// Interleaved stereo white noise of 3 s at 48 kHz from the seed; with boostDb, the third-octave
// band around boostHz made that much louder, block by block in the frequency domain.
std::vector<float> noiseFixture(unsigned seed, double boostHz = 0.0, double boostDb = 0.0) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    AM_FFT fft;
    const double third = std::pow(2.0, 1.0 / 6.0), gain = std::pow(10.0, boostDb / 20.0);
    std::vector<float> out;
    std::vector<float> left(kNoiseFixtureBlock), right(kNoiseFixtureBlock);
    for (int block = 0; block < 9; ++block) {
        for (std::vector<float>* channel : {&left, &right}) {
            for (float& x : *channel)
                x = normal(generator);
            if (boostDb == 0.0) continue;
            fft.forward(kNoiseFixtureCode, channel->data(), channel->data());
            for (std::size_t k = 1; k < kNoiseFixtureBlock / 2; ++k) {
                const double hz = static_cast<double>(k) * 48000.0 / kNoiseFixtureBlock;
                if (hz < boostHz / third || hz >= boostHz * third) continue;
                (*channel)[k] = static_cast<float>((*channel)[k] * gain);
                (*channel)[kNoiseFixtureBlock / 2 + k] =
                    static_cast<float>((*channel)[kNoiseFixtureBlock / 2 + k] * gain);
            }
            fft.inverse(kNoiseFixtureCode, channel->data(), channel->data());
        }
        for (std::size_t i = 0; i < kNoiseFixtureBlock; ++i) {
            out.push_back(left[i]);
            out.push_back(right[i]);
        }
    }
    return out;
}

TEST(FactoryNoiseBands, DrawsOfOneNoisePass) {
    const kbank::NoiseComparison c =
        kbank::compareNoise(noiseFixture(1), noiseFixture(2), noiseFixture(3), 0.5, -60.0);
    EXPECT_TRUE(c.passes) << c.worstExcessDb << " dB at " << c.worstHz << " Hz";
    EXPECT_LT(c.worstExcessDb, 0.5);
}

TEST(FactoryNoiseBands, OneBandLouderByOneDbFails) {
    const kbank::NoiseComparison c =
        kbank::compareNoise(noiseFixture(1), noiseFixture(2), noiseFixture(3, 1000.0, 1.0), 0.5, -60.0);
    EXPECT_FALSE(c.passes);
    EXPECT_NEAR(c.worstHz, 1008.0, 1.0); // the band centred near 1 kHz
    EXPECT_NEAR(c.differenceDb, 1.0, 0.3);
}

TEST(FactoryNoiseBands, BandsFarUnderTheSignalAreNotCounted) {
    // The 1 dB louder band counts only while it lies within the floor under the whole level.
    const std::vector<float> a = noiseFixture(1), b = noiseFixture(2), louder = noiseFixture(3, 1000.0, 1.0);
    EXPECT_FALSE(kbank::compareNoise(a, b, louder, 0.5, -60.0).passes);
    EXPECT_TRUE(kbank::compareNoise(a, b, louder, 0.5, -10.0).passes);
}

TEST(FactoryNoiseBands, LevelsOfWhiteNoiseRiseByAThirdOctaveBandsWidth) {
    // Power per band grows with the band's width: 1 dB per third-octave for white noise.
    const std::vector<double> levels = kbank::bandLevels(noiseFixture(4));
    const std::vector<double> centres = kbank::thirdOctaveCentres();
    ASSERT_EQ(levels.size(), centres.size());
    EXPECT_NEAR(centres.front(), 25.0, 1e-9);
    // From 2.5 kHz, where bands hold many bins, to the last whole band (the top one stops at 20 kHz).
    for (std::size_t i = 20; i + 2 < levels.size(); ++i)
        EXPECT_NEAR(levels[i + 1] - levels[i], 1.0, 0.3) << centres[i] << " Hz";
}

} // namespace
