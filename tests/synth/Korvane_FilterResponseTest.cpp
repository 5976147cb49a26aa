// The filters' response for the editor: each filter's own ladder fed an impulse on a voice of its
// own, and what the filter module hands the editor's graph.
#include "KorvaneVoiceRig.h"
#include "support/GraphBlockView.h"

#include "synth/Korvane_Filter.h"
#include "synth/Korvane_FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using ktest::KorvaneVoiceRig;
namespace R = Korvane_FilterResponse;

namespace filterresponsetest {

// The point nearest a frequency.
int pointAt(float hz) {
    return static_cast<int>(
        std::lround((R::kPoints - 1) * std::log(hz / R::kLowestHz) / std::log(R::kHighestHz / R::kLowestHz)));
}

struct Gains {
    float db[R::kOutputs][R::kPoints] = {};
    int rows = 0;
    float at(int output, float hz) const { return db[output][pointAt(hz)]; }
    float peak(int output) const { return *std::max_element(db[output], db[output] + R::kPoints); }
};

Gains measured(const Korvane_OscParams& p, int lane) {
    Gains g;
    g.rows = R::measure(p, lane, g.db);
    return g;
}

} // namespace filterresponsetest

// The ladder's coefficient is tan(pi f / (2 F fs)) for f = 440 x 2^((p - 69) / 12): pitch 69 puts
// each pole's corner at 220 Hz. The 24 dB low-pass passes well below it and falls four poles'
// worth above, the 12 dB one half as fast; the high-pass the other way round (its pass band at
// half the input); the band-pass peaks near the corner.
TEST(Korvane_FilterResponse, TheOutputsPassAndStopWhereTheirSlopesSay) {
    KorvaneVoiceRig rig;
    rig.set(rig.filters[0], Korvane_Filter::kParamCutoff, 69.0f);
    const filterresponsetest::Gains g = filterresponsetest::measured(rig.params(), 0);
    ASSERT_EQ(g.rows, 4);
    EXPECT_NEAR(g.at(R::kLowpass24, 20.0f), 0.0f, 0.5f);
    EXPECT_NEAR(g.at(R::kLowpass24, 220.0f), -12.0f, 3.0f);
    EXPECT_LT(g.at(R::kLowpass24, 1760.0f), -60.0f); // three octaves up
    EXPECT_NEAR(g.at(R::kLowpass12, 1760.0f) * 2.0f, g.at(R::kLowpass24, 1760.0f), 6.0f);
    EXPECT_LT(g.at(R::kHighpass, 40.0f), -30.0f);
    EXPECT_NEAR(g.at(R::kHighpass, 14000.0f), -6.0f, 1.0f);
    EXPECT_GT(g.at(R::kBandpass, 220.0f), g.at(R::kBandpass, 20.0f) + 12.0f);
    EXPECT_GT(g.at(R::kBandpass, 220.0f), g.at(R::kBandpass, 8000.0f) + 12.0f);
    // Filters 3 and 4 have no 12 dB output.
    EXPECT_EQ(filterresponsetest::measured(rig.params(), 2).rows, 3);
    EXPECT_EQ(filterresponsetest::measured(rig.params(), 4).rows, 0);
}

// The corner follows Cutoff, resonance raises it to a peak, and FilterLink "Offset" puts filter 2
// relative to filter 1, as the render does.
TEST(Korvane_FilterResponse, CutoffResonanceAndTheLinkMoveTheCorner) {
    KorvaneVoiceRig rig;
    rig.set(rig.filters[0], Korvane_Filter::kParamCutoff, 69.0f);
    const filterresponsetest::Gains at440 = filterresponsetest::measured(rig.params(), 0);
    rig.set(rig.filters[0], Korvane_Filter::kParamCutoff, 93.0f); // two octaves up
    const filterresponsetest::Gains at1760 = filterresponsetest::measured(rig.params(), 0);
    EXPECT_GT(at1760.at(R::kLowpass24, 1760.0f), at440.at(R::kLowpass24, 1760.0f) + 20.0f);
    EXPECT_NEAR(at1760.at(R::kLowpass24, 1760.0f), at440.at(R::kLowpass24, 440.0f), 1.5f);

    rig.set(rig.filters[0], Korvane_Filter::kParamResonance, 80.0f);
    const filterresponsetest::Gains resonant = filterresponsetest::measured(rig.params(), 0);
    EXPECT_GT(resonant.peak(R::kLowpass24), at1760.peak(R::kLowpass24) + 8.0f);

    rig.set(rig.filters[0], Korvane_Filter::kParamResonance, 0.0f);
    rig.set(rig.filters[1], Korvane_Filter::kParamCutoff, -24.0f);
    rig.params().filterLink = 1; // "Offset": filter 2 at 93 - 24 = 69
    const filterresponsetest::Gains linked = filterresponsetest::measured(rig.params(), 1);
    for (int i = 0; i < R::kPoints; ++i)
        ASSERT_NEAR(linked.db[R::kLowpass24][i], at440.db[R::kLowpass24][i], 0.5f) << i;
}

// What the editor's graph reads through the engine: the outputs' rows from -48 dB at the foot to
// +24 dB at the top, 0 dB marked; the same block again while nothing it depends on moved.
TEST(Korvane_FilterResponse, TheModuleHandsTheGraphItsOutputsInDecibels) {
    KorvaneVoiceRig rig;
    rig.set(rig.filters[2], Korvane_Filter::kParamCutoff, 80.0f);
    const std::int32_t id = rig.engine.getParameter("Filt3", "Resp");
    ASSERT_GE(id, 0);
    const auto* block = static_cast<const unsigned char*>(rig.engine.getParameterValueComplex(id, false));
    const ktest::GraphBlockView view(block);
    ASSERT_EQ(view.rows, 3);
    ASSERT_EQ(view.count, R::kPoints);
    EXPECT_FLOAT_EQ(view.firstLabel, 48.0f / 72.0f);
    const filterresponsetest::Gains g = filterresponsetest::measured(rig.params(), 2);
    for (int o = 0; o < 3; ++o)
        for (int i = 0; i < R::kPoints; ++i)
            ASSERT_FLOAT_EQ(view.values[static_cast<std::size_t>(o * R::kPoints + i)],
                            std::clamp((g.db[o][i] + 48.0f) / 72.0f, 0.0f, 1.0f))
                << o << " " << i;
    std::vector<unsigned char> first(block, block + Korvane_Filter::kResponseBytes);
    EXPECT_EQ(rig.engine.getParameterValueComplex(id, false), block);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), block));
    rig.set(rig.filters[2], Korvane_Filter::kParamCutoff, 40.0f);
    rig.engine.getParameterValueComplex(id, false);
    EXPECT_FALSE(std::equal(first.begin(), first.end(), block)) << "a moved cutoff left the picture";
}
