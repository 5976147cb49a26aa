// The LFO's wave law that the renderer and the editor's picture share: the triangle rises over the
// symmetry's part of the cycle and falls over the rest; the square is low while it rises.
#include "effects/AM_LfoWave.h"

#include <gtest/gtest.h>

namespace lfowave {

TEST(AM_LfoWave, TheTriangleRisesOverTheSymmetryAndFallsOverTheRest) {
    struct Case {
        float g, symmetry, triangle, square;
        bool rising;
    };
    const Case cases[] = {
        {0.0f, 0.5f, -1.0f, -1.0f, true}, {0.25f, 0.5f, 0.0f, -1.0f, true}, {0.5f, 0.5f, 1.0f, 1.0f, false},
        {0.75f, 0.5f, 0.0f, 1.0f, false}, {0.05f, 0.1f, 0.0f, -1.0f, true}, {0.55f, 0.1f, 0.0f, 1.0f, false},
        {0.5f, 1.0f, 0.0f, -1.0f, true},  {0.0f, 0.0f, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        const AM_LfoWavePoint p = AM_lfoWaveAt(c.g, c.symmetry);
        EXPECT_NEAR(p.triangle, c.triangle, 1e-6f) << c.g << " at symmetry " << c.symmetry;
        EXPECT_EQ(p.square, c.square) << c.g << " at symmetry " << c.symmetry;
        EXPECT_EQ(p.rising, c.rising) << c.g << " at symmetry " << c.symmetry;
    }
}

} // namespace lfowave
