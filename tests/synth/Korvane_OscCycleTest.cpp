// The oscillators' cycle for the editor: the render's own code on a voice of its own, and what the
// oscillator module hands the editor's graph.
#include "KorvaneVoiceRig.h"
#include "support/GraphBlockView.h"

#include "synth/Korvane_ModOsc.h"
#include "synth/Korvane_OscCycle.h"

#include <gtest/gtest.h>

#include <cmath>

using ktest::KorvaneVoiceRig;

namespace osccycletest {

constexpr int kOscPdWave1 = 15, kOscPdWave2 = 16, kOscPdValue = 17, kOscFractalType = 20,
              kOscFractalValue = 21;
constexpr int kOscPdModSource = 18, kOscPdModDepth = 19;

std::vector<float> cycleOf(const Korvane_OscParams& p, int lane) {
    std::vector<float> out(Korvane_OscCycle::kPoints);
    Korvane_OscCycle::render(p, lane, Korvane_OscCycle::renderTable(), out.data());
    return out;
}

} // namespace osccycletest

// The saw's record at no shape reads the cosine table straight: two cosine periods per phase cycle.
TEST(Korvane_OscCycle, TheSawWithoutShapeIsTheCosineTwicePerPhaseCycle) {
    KorvaneVoiceRig rig;
    const std::vector<float> wave = osccycletest::cycleOf(rig.params(), 0);
    constexpr double kTwoPi = 6.283185307179586;
    for (int k = 0; k < Korvane_OscCycle::kPoints; ++k)
        ASSERT_NEAR(wave[k], -std::cos(2.0 * kTwoPi * k / Korvane_OscCycle::kPoints), 1e-4) << k;
}

// At shape 0 every record reads the cosine unchanged; with a shape each wave setting shapes the
// cycle of its own lane only, and a modulation source moves nothing in it.
TEST(Korvane_OscCycle, EachWaveSettingShapesItsOwnLaneAndSourcesLeaveItAsSet) {
    const auto shaped = [](KorvaneVoiceRig& r) {
        r.set(r.oscs[2], osccycletest::kOscPdValue, 70.0f);
        r.set(r.oscs[2], osccycletest::kOscFractalValue, 1.5f); // read once a fractal type is on
    };
    KorvaneVoiceRig rig;
    const std::vector<float> cosine = osccycletest::cycleOf(rig.params(), 2);
    shaped(rig);
    const std::vector<float> plain = osccycletest::cycleOf(rig.params(), 2);
    EXPECT_NE(plain, cosine);
    struct Case {
        int parameter;
        float value;
    };
    const Case cases[] = {{osccycletest::kOscPdWave1, 1.0f},
                          {osccycletest::kOscPdWave2, 4.0f},
                          {osccycletest::kOscPdValue, 30.0f},
                          {osccycletest::kOscFractalType, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        KorvaneVoiceRig moved;
        shaped(moved);
        moved.set(moved.oscs[2], c.parameter, c.value);
        const std::vector<float> wave = osccycletest::cycleOf(moved.params(), 2);
        EXPECT_NE(wave, plain);
        EXPECT_EQ(osccycletest::cycleOf(moved.params(), 1), cosine) << "another lane moved";
        for (float v : wave)
            ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
    }
    rig.set(rig.oscs[2], osccycletest::kOscPdModSource, 3.0f); // "White"
    rig.set(rig.oscs[2], osccycletest::kOscPdModDepth, 100.0f);
    EXPECT_EQ(osccycletest::cycleOf(rig.params(), 2), plain);
}

// What the editor's graph reads through the engine: one row of the lane's cycle, -1 .. 1 drawn in
// the middle nine tenths, the zero line marked.
TEST(Korvane_OscCycle, TheModuleHandsTheGraphTheCycleOfItsOwnLane) {
    KorvaneVoiceRig rig;
    rig.set(rig.oscs[1], osccycletest::kOscPdWave1, 1.0f); // "Square"
    rig.set(rig.oscs[1], osccycletest::kOscPdValue, 70.0f);
    const std::int32_t id = rig.engine.getParameter("Osc2", "Cycle");
    ASSERT_GE(id, 0);
    const ktest::GraphBlockView block(rig.engine.getParameterValueComplex(id, false));
    ASSERT_EQ(block.rows, 1);
    ASSERT_EQ(block.count, Korvane_OscCycle::kPoints);
    EXPECT_EQ(block.firstLabel, 0.5f);
    const std::vector<float> wave = osccycletest::cycleOf(rig.params(), 1);
    for (int k = 0; k < Korvane_OscCycle::kPoints; ++k)
        ASSERT_FLOAT_EQ(block.values[k], 0.5f + 0.45f * wave[k]) << k;
    EXPECT_NE(wave, osccycletest::cycleOf(rig.params(), 0));
}
