// The LFO clock's jump over quiet steps against the steps themselves: the same phase and g bit
// for bit, and no step it jumps would have wrapped, changed half or ended an unlatched rise.
#include "effects/AM_LfoJump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace lfo_jump {

struct LfoJumpStep {
    double phase;
    double pos;
};

LfoJumpStep lfoJumpStepOnce(double phase, double inc, double offset) {
    phase += inc; // as the render's step (no wrap: the jump's runs hold none)
    return {phase, offset + phase};
}

TEST(AM_LfoJump, MatchesTheStepsItJumpsAndJumpsNoEvent) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::int64_t jumped = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const double phase = 2.0 * unit(rng);
        // Rates from a slow sweep to the fastest, and exact binary fractions (ties on the grid).
        const double inc = trial % 7 == 0 ? 0x1p-20 * 1.5 : 0.1 * unit(rng) * unit(rng) * unit(rng);
        const double offset = trial % 3 == 0 ? 0.0 : unit(rng);
        const double split = trial % 2 == 0 ? 1.0 : 1.0 + 0.5 * unit(rng);
        const auto symmetry = static_cast<float>(unit(rng));
        const bool latched = trial % 5 == 0;
        const double pos0 = offset + phase;
        if (pos0 > 2.0) continue; // the step before wrapped: no run starts there
        const bool firstHalf = pos0 < split;
        const AM_LfoJump jump = AM_lfoJump(phase, inc, offset, split, symmetry, latched, firstHalf, 15);
        ASSERT_GE(jump.steps, 0);
        ASSERT_LE(jump.steps, 15);
        double ph = phase, previous = AM_lfoCycleAt(pos0, split);
        for (std::int32_t j = 1; j <= jump.steps; ++j) {
            const LfoJumpStep s = lfoJumpStepOnce(ph, inc, offset);
            ph = s.phase;
            ASSERT_FALSE(ph > 2.0) << trial;
            ASSERT_FALSE(s.pos > 2.0) << trial;
            ASSERT_EQ(s.pos < split, firstHalf) << trial;
            const double g = AM_lfoCycleAt(s.pos, split);
            ASSERT_GT(g, previous) << trial << " a new cycle jumped";
            if (!latched) {
                ASSERT_LT(static_cast<float>(g), symmetry) << trial;
            }
            previous = g;
        }
        if (jump.steps > 0) {
            EXPECT_EQ(jump.phase, ph) << trial;
            EXPECT_EQ(jump.g, previous) << trial;
            jumped += jump.steps;
        }
    }
    EXPECT_GT(jumped, 20000) << "most runs jump";
}

TEST(AM_LfoJump, StepsOnWhereNoRunCanBeExact) {
    const struct {
        const char* why;
        double phase, inc;
        std::int32_t most;
    } cases[] = {
        {"a phase at zero", 0.0, 0.01, 15},
        {"a standing clock", 0.7, 0.0, 15},
        {"a step too small to move g", 0.7, 0x1p-60, 15},
        {"a tie on the binade's grid", 1.25, 0x1p-52 * 2.5, 15},
        {"fewer than two steps", 0.7, 0.001, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_lfoJump(c.phase, c.inc, 0.0, 1.0, 0.99f, false, true, c.most).steps, 0) << c.why;
}

} // namespace lfo_jump
