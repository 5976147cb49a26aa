#include "engine/AM_RepeatedSum.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

float looped(float x, float step, std::int32_t times) {
    for (std::int32_t i = 0; i < times; ++i)
        x += step;
    return x;
}

std::uint32_t bitsOf(float x) {
    return std::bit_cast<std::uint32_t>(x);
}

// got has want's bits (a NaN any NaN's).
::testing::AssertionResult sameSumBits(float want, float got) {
    if (std::isnan(want) ? std::isnan(got) : bitsOf(got) == bitsOf(want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << got << " instead of " << want;
}

} // namespace

// Against the loop it stands for, bit for bit: steps from far below a sum's spacing to a good part
// of its binade, either sign, sums near the binade's ends and across them, ties of half a spacing,
// zeros, subnormals, infinities and NaN.
TEST(AM_RepeatedSum, EverySumIsTheLoopsBitForBit) {
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> count(0, 300);
    int cases = 0;
    const auto check = [&](float x, float step, std::int32_t times) {
        ++cases;
        EXPECT_TRUE(sameSumBits(looped(x, step, times), AM_addRepeated(x, step, times)))
            << std::hexfloat << x << " + " << step << " x " << times;
    };
    for (int i = 0; i < 200000; ++i) {
        const float x =
            std::ldexp(0.5f + 0.5f * unit(random), exponent(random)) * (i % 7 == 0 ? -1.0f : 1.0f);
        const float spacing = std::ldexp(1.0f, std::ilogb(x) - 23);
        float step = 0.0f;
        switch (i % 5) {
        case 0:
            step = spacing * (unit(random) * 4.0f - 2.0f);
            break; // a few spacings
        case 1:
            step = spacing * std::ldexp(unit(random) - 0.5f, exponent(random) / 3);
            break; // far below to far above
        case 2:
            step = spacing * (std::floor(unit(random) * 8.0f - 4.0f) + 0.5f);
            break; // ties
        case 3:
            step = x * (unit(random) - 0.5f) * 0.01f;
            break; // a share of x
        default:
            step = spacing * std::floor(unit(random) * 6.0f - 3.0f);
            break; // whole spacings
        }
        check(x, step, count(random));
        // Near the binade's edges, where a sum would leave it.
        const float edge = std::ldexp(1.0f, std::ilogb(x)) * (x < 0.0f ? -1.0f : 1.0f);
        check(std::nextafter(edge, 2.0f * edge), -step, count(random));
        check(std::nextafter(2.0f * edge, edge), step, count(random));
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min(), smallest = std::numeric_limits<float>::min();
    for (float x : {0.0f, -0.0f, 1.0f, -1.0f, smallest, tiny, 3.0e38f, inf, nan})
        for (float step : {0.0f, -0.0f, tiny, -tiny, smallest, 1.0e-9f, 0.25f, -0.25f, 1.0e38f, inf, nan})
            for (std::int32_t times : {0, 1, 2, 128, 1000})
                check(x, step, times);
    EXPECT_GT(cases, 600000);
}

// A glide toward a target, against the loop of its steps bit for bit: targets a few spacings to a
// good part of the binade away, in it and across its ends, ties of half a spacing a step, counts
// that are powers of two and others, and the values that take the general path.
TEST(AM_RepeatedSum, EveryGlideIsTheLoopsBitForBit) {
    std::mt19937 random(20261226);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::uniform_int_distribution<int> spacings(-3000, 3000);
    int cases = 0;
    const auto check = [&](float x, float target, std::int32_t times) {
        ++cases;
        const float step = (target - x) * (1.0f / static_cast<float>(times));
        EXPECT_TRUE(sameSumBits(looped(x, step, times), AM_glideRepeated(x, target, times)))
            << std::hexfloat << x << " to " << target << " in " << times;
    };
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t times = std::array<std::int32_t, 8>{1, 2, 32, 64, 96, 128, 128, 4096}[i % 8];
        const float x = std::ldexp(1.0f + unit(random), exponent(random));
        const auto bits = static_cast<std::int32_t>(bitsOf(x));
        float target = 0.0f;
        switch (i % 4) {
        case 0: // a few thousand spacings: inside the binade or just out of it
            target = std::bit_cast<float>(static_cast<std::uint32_t>(bits + spacings(random)));
            break;
        case 1: // a tie: half a spacing a step, and whole steps besides
            target = std::bit_cast<float>(
                static_cast<std::uint32_t>(bits + times * (spacings(random) / 64) + times / 2));
            break;
        case 2: // anywhere in a binade or two
            target = x * (0.5f + 1.5f * unit(random));
            break;
        default: // near the binade's ends
            target = std::ldexp(1.0f, std::ilogb(x) + (i % 8 < 4 ? 0 : 1)) *
                     (1.0f + (unit(random) - 0.5f) * 1e-5f);
            break;
        }
        check(x, target, times);
        check(target, x, times);
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min(), smallest = std::numeric_limits<float>::min();
    for (float x : {0.0f, -1.0f, 1.0f, smallest, tiny, 1.5e-38f, 3.0e38f, inf, nan})
        for (float target : {0.0f, -1.0f, 1.25f, 1.0f, smallest, 1.5e-38f, 3.3e38f, inf, nan})
            for (std::int32_t times : {1, 2, 128, 1000})
                check(x, target, times);
    EXPECT_GT(cases, 200000);
}

// Three glides at once, each lane as the glide alone rounds it: lanes that take the integer steps
// beside lanes that leave them (other binades, ties, signs, zeros, NaN), and counts that are no
// power of two.
TEST(AM_RepeatedSum, ThreeGlidesAreEachGlideBitForBit) {
    std::mt19937 random(20261227);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> spacings(-5000, 5000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto targetNear = [&](float x, int kind, std::int32_t times) {
        const auto bits = static_cast<std::int32_t>(bitsOf(x));
        switch (kind) {
        case 0:
            return std::bit_cast<float>(static_cast<std::uint32_t>(bits + spacings(random)));
        case 1: // a tie
            return std::bit_cast<float>(
                static_cast<std::uint32_t>(bits + times * (spacings(random) / 64) + times / 2));
        case 2:
            return x * (0.5f + 1.5f * unit(random));
        case 3:
            return -x;
        default:
            return std::array<float, 4>{0.0f, nan, 1.0f,
                                        8192.0f}[static_cast<std::size_t>(spacings(random) & 3)];
        }
    };
    for (int i = 0; i < 60000; ++i) {
        const std::int32_t times = std::array<std::int32_t, 6>{1, 2, 64, 128, 128, 96}[i % 6];
        float x[3], target[3], want[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = std::ldexp(1.0f + unit(random), 1 + (i + k) % 14);
            // Mostly the integer steps in every lane, as a delay's taps glide.
            target[k] = targetNear(x[k], i % 3 == 0 ? (i / 3 + k) % 5 : 0, times);
            want[k] = AM_glideRepeated(x[k], target[k], times);
        }
        AM_glideRepeated3(x, target, times);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(sameSumBits(want[k], x[k])) << "lane " << k << ", " << times << " steps";
    }
}

// One glide made for its count serves glide after glide, the values kept in its lanes between
// them, as a delay's taps at rest glide chunk after chunk: each lane as the glide alone rounds it,
// also where a lane leaves the integer steps and comes back.
TEST(AM_RepeatedSum, AGlideMadeOnceServesEveryGlideOfItsCount) {
    std::mt19937 random(20261226);
    std::uniform_int_distribution<int> spacings(-4000, 4000);
    for (const std::int32_t times : {1, 2, 64, 96, 128, 4096}) {
        const AM_GlideRepeated3 glide(times);
        float want[3] = {1500.25f, 3000.5f, 2999.75f};
        AM_GlideRepeated3::Lanes lanes = AM_GlideRepeated3::lanes(want[0], want[1], want[2]);
        for (int i = 0; i < 2000; ++i) {
            float target[3];
            for (int k = 0; k < 3; ++k) {
                const auto bits = static_cast<std::int32_t>(bitsOf(want[k]));
                // Now and then another binade, a tie or a sign: the lanes' own way for a glide.
                target[k] = i % 97 == k   ? want[k] * 2.5f
                            : i % 89 == k ? -want[k]
                            : i % 83 == k + 1
                                ? std::bit_cast<float>(static_cast<std::uint32_t>(
                                      bits + times * (spacings(random) / 64) + times / 2))
                                : std::bit_cast<float>(static_cast<std::uint32_t>(bits + spacings(random)));
                want[k] = AM_glideRepeated(want[k], target[k], times);
            }
            lanes = glide(lanes, AM_GlideRepeated3::lanes(target[0], target[1], target[2]));
            float got[3];
            AM_GlideRepeated3::store(lanes, got);
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(sameSumBits(want[k], got[k]))
                    << "lane " << k << ", glide " << i << " of " << times;
            bool moved = false; // back where the taps live, from where a glide left them
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(want[k]) || std::fabs(want[k]) > 1e6f || std::fabs(want[k]) < 1.0f) {
                    want[k] = 1000.0f + static_cast<float>(k);
                    moved = true;
                }
            if (moved) lanes = AM_GlideRepeated3::lanes(want[0], want[1], want[2]);
        }
    }
}
