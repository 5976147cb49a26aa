/*
 * Runs Zelk_Ramp on a voice rig and checks its control values, which arrive once per four frames.
 * A gate starts a voice, which then passes through its Up, Hold, Down and Rest stages, timed
 * either in seconds or by the tempo. Tests set parameters, gate a voice and render chunks, then
 * look at the values, the voice state and the activity flag. Parameters that shape the start have
 * to be set before the gate, because the gate already picks the first stage.
 */
#include "effects/Zelk_Ramp.h"

#include "support/AllocationCounter.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Bundles a voice rig with one ramp and the index of its modulation source, which is looked up
// once the rig is engaged. The ramp pointer refers to a module created by the rig, so it must not
// be used beyond the rig's life.
struct RampRig {
    explicit RampRig(float rate, std::int32_t voices = 2) : rig(rate, voices) {
        ramp = &rig.add<Zelk_Ramp>("Ramp1: Ramp1");
        rig.engage();
        src = ktest::VoiceModuleRig::sourceOf(*ramp);
    }
    void set(std::int32_t index, float value) { rig.setParam(*ramp, index, value); }
    // Full chunks of voice 0 for seconds; every control value.
    std::vector<float> render(double seconds, std::int32_t voice = 0) {
        std::vector<float> out;
        // Time is rounded to whole chunks of 64 frames, each giving 16 values. At 44100, 0.6 s
        // becomes 413 chunks.
        const int chunks = static_cast<int>(seconds * rig.ctx().sampleRate / 64.0 + 0.5);
        for (int c = 0; c < chunks; ++c) {
            rig.run(*ramp, voice);
            rig.advance();
            const std::vector<float> s = rig.span(src);
            out.insert(out.end(), s.begin(), s.end());
        }
        return out;
    }
    Zelk_RampVoice& state(std::int32_t voice = 0) { return *ramp->voiceAt(voice); }

    ktest::VoiceModuleRig rig;
    Zelk_Ramp* ramp = nullptr;
    std::int32_t src = 0;
};

class Zelk_RampRate : public ::testing::TestWithParam<float> {};
INSTANTIATE_TEST_SUITE_P(Rates, Zelk_RampRate, ::testing::Values(44100.0f, 48000.0f));

} // namespace

TEST(Zelk_Ramp, ParameterTableMatchesItsDataTable) {
    struct Row {
        const char* s;
        std::uint32_t type;
        float lo, hi, def;
        std::uint32_t flags;
    };
    // Row order is the parameter index, with the four stage times first and the clock mode last.
    const Row rows[] = {
        {"Up", 1, 0, 100, 0, 0xF},     {"Hold", 1, 0, 100, 0, 0xF}, {"Down", 1, 0, 100, 50, 0xF},
        {"Rest", 1, 0, 100, 100, 0xF}, {"Clock", 0, 0, 3, 0, 0x24},
    };
    const char* longNames[] = {"Up", "Hold", "Down", "Rest", "ClockMode"};
    RampRig r(44100.0f);
    ASSERT_EQ(r.ramp->numParameters, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo* p = r.ramp->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].s);
        EXPECT_STREQ(p->longName, longNames[i]);
        EXPECT_EQ(p->type, rows[i].type);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, rows[i].flags);
        EXPECT_EQ(p->curvation, 0.5f);
    }
    EXPECT_EQ(r.ramp->getParameterInfo(5), nullptr);
    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(r.ramp->getParameterValueNames(Zelk_Ramp::kClockMode, names), 4);
    EXPECT_STREQ(names[0], "0-20 sec");
    EXPECT_STREQ(names[3], "4/1 sync");
    ModulationSourceName out;
    r.ramp->getOutputInfo(0, out);
    EXPECT_STREQ(out.name, "Ramp1");
    EXPECT_EQ(out.flags, 0x90002u);
    // Masking and then comparing with the same mask demands both bits; testing for a nonzero
    // result would accept either one alone.
    EXPECT_EQ(r.ramp->getMessageMask() & 0x40020u, 0x40020u);
}

TEST_P(Zelk_RampRate, DefaultsFallFromOneToZeroAndThenReportInactive) {
    RampRig r(GetParam());
    r.rig.gate(0, AM_GateKind::kGateOn);
    const std::vector<float> v = r.render(0.6);
    // Up and Hold default to 0, so the ramp begins with its fall. The first value is already one
    // step down, about 0.9998.
    EXPECT_GT(v[0], 0.999f);
    std::size_t zeroAt = 0;
    while (zeroAt < v.size() && v[zeroAt] > 0.0f)
        ++zeroAt;
    // Value i is reached at the end of its four frames, hence the added 1.
    const double seconds = (zeroAt + 1) * 4.0 / GetParam();
    // 2^(0.11 x 50) x 0.01 - 0.01 s, cut to whole units.
    EXPECT_NEAR(seconds, 0.4425, 16.0 / GetParam() + 1e-4);
    // The fall must be strict: two equal neighbours would mean that a step was lost, for example
    // at a chunk border.
    for (std::size_t i = 1; i < zeroAt; ++i)
        EXPECT_LT(v[i], v[i - 1]);
    for (std::size_t i = zeroAt; i < v.size(); ++i)
        EXPECT_EQ(v[i], 0.0f);
    EXPECT_EQ(r.rig.activity(r.src), 0);
    // The next note starts it again.
    r.rig.gate(0, AM_GateKind::kGateOn);
    r.render(0.01);
    EXPECT_EQ(r.rig.activity(r.src), 1);
}

TEST(Zelk_Ramp, ZeroLengthStagesTakeOneUnit) {
    RampRig r(44100.0f);
    r.set(Zelk_Ramp::kDown, 0);
    r.rig.gate(0, AM_GateKind::kGateOn);
    // The gate alone moves the voice to Down, before anything is rendered: the empty Up and Hold
    // stages are passed over at once.
    EXPECT_EQ(r.state().stage, Zelk_Ramp::kDownStage);
    const std::vector<float> v = r.render(64.0 / 44100.0);
    // One unit is 16 frames, or four values, and each value falls by 0.275. Four steps make 1.1,
    // so the last would land at -0.1 and is held at 0.
    const float expected[4] = {0.725f, 0.45f, 0.175f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-6f);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(v[i], 0.0f);
    EXPECT_EQ(r.rig.activity(r.src), 1); // resting from the next call on
    r.render(64.0 / 44100.0);
    EXPECT_EQ(r.rig.activity(r.src), 0);
}

TEST_P(Zelk_RampRate, QuarterSyncRestartsEveryQuarterNote) {
    RampRig r(GetParam());
    r.set(Zelk_Ramp::kClockMode, 1); // announces: the routine follows
    EXPECT_EQ(r.rig.routineOf(*r.ramp), &Zelk_Ramp::processSynced);
    // Each stage takes half a quarter note, 0.25 s at 120 BPM, so Up and Down together fill the
    // 0.5 s cycle exactly.
    r.set(Zelk_Ramp::kUp, 50);
    r.set(Zelk_Ramp::kDown, 50);
    r.set(Zelk_Ramp::kHold, 0);
    r.set(Zelk_Ramp::kRest, 0);
    r.rig.setTempo(120);
    r.rig.gate(0, AM_GateKind::kGateOn);
    const std::vector<float> v = r.render(3.0);
    // Cycle starts: the value turns upward after falling (the restart cuts the fall short).
    std::vector<double> starts;
    // The flag makes each turn count once, and it survives equal values at the bottom. The first
    // rise after the gate is not counted, as nothing has fallen before it.
    bool falling = false;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i] < v[i - 1]) falling = true;
        if (v[i] > v[i - 1] && falling) {
            starts.push_back(i * 4.0 / GetParam());
            falling = false;
        }
    }
    ASSERT_GE(starts.size(), 4u);
    for (std::size_t k = 1; k < starts.size(); ++k)
        EXPECT_NEAR(starts[k] - starts[k - 1], 0.5, 16.0 / GetParam() + 1e-9);
    // Up takes 0.25 s: the peak a quarter of a second after the start.
    std::size_t peak = 0;
    while (peak < v.size() && v[peak] < 1.0f)
        ++peak;
    EXPECT_NEAR(peak * 4.0 / GetParam(), 0.25, 16.0 / GetParam() + 1e-9);

    r.set(Zelk_Ramp::kClockMode, 0);
    EXPECT_EQ(r.rig.routineOf(*r.ramp), &Zelk_Ramp::processFree);
}

TEST(Zelk_Ramp, RestJustBelowOneHundredKeepsCyclingAndExactlyOneHundredStops) {
    for (float rest : {99.9f, 100.0f}) {
        SCOPED_TRACE(rest);
        RampRig r(44100.0f);
        r.set(Zelk_Ramp::kDown, 0);
        r.set(Zelk_Ramp::kUp, 0);
        r.set(Zelk_Ramp::kRest, rest);
        r.rig.gate(0, AM_GateKind::kGateOn);
        // Rest 99.9 lasts about 20.3 s: render a little more than one pass.
        const std::vector<float> v = r.render(21.0);
        int rises = 0;
        // A restart shows as a step from exactly 0 to above it. The opening fall starts high and
        // so does not count.
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i - 1] == 0.0f && v[i] > 0.0f) ++rises;
        EXPECT_EQ(rises, rest < 100.0f ? 1 : 0);
        // Rest 99.9 is a timed pause, 2^(0.11 x 99.9) x 0.01 - 0.01 s, and the source stays active
        // during it. Exactly 100 has no end, so the source reports inactive.
        EXPECT_EQ(r.rig.activity(r.src), rest < 100.0f ? 1 : 0);
    }
}

TEST(Zelk_Ramp, AContinueLeavesARunningRampAlone) {
    RampRig r(44100.0f);
    r.rig.gate(1, AM_GateKind::kGateOn);
    // A tenth of a second is a bit under a quarter of the default fall, so progress is well away
    // from 0 and the final restart can be told apart.
    r.render(0.1, 1);
    // A copy, not a reference, so that it keeps the values from before the gates.
    const Zelk_RampVoice before = r.state(1);
    r.rig.gate(1, AM_GateKind::kGateOnNoRestart);
    r.rig.gate(1, AM_GateKind::kGateOff);
    r.rig.gate(1, AM_GateKind::kFadeOut);
    EXPECT_EQ(r.state(1).progress, before.progress);
    EXPECT_EQ(r.state(1).stage, before.stage);
    r.rig.gate(1, AM_GateKind::kGateOn);
    EXPECT_EQ(r.state(1).progress, 0.0);
}

TEST(Zelk_Ramp, StageStepFollowsEachClockMode) {
    struct Case {
        float percent;
        std::int32_t mode;
        double tempo;
        double expected;
    };
    const double fs = 48000.0;
    // The expected step is the share of a stage covered by one value of four frames. In synced
    // modes 1, 2 and 3, 100 percent lasts 1, 4 and 16 quarter notes. For mode 1 at 120 BPM, 50
    // percent gives 480 / 1440000, or 3000 values, which is 0.25 s. In free mode, 0 percent would
    // make the time formula zero, so a fixed 0.275 applies.
    const Case cases[] = {
        {50, 0, 120, 4.0 / (fs * (std::exp2(5.5) * 0.01 - 0.01))},
        {100, 0, 120, 4.0 / (fs * (std::exp2(11.0) * 0.01 - 0.01))},
        {0, 0, 120, 0.275},
        {50, 1, 120, 4.0 * 120 / (fs * 0.6 * 50)},
        {50, 2, 90, 90 / (fs * 0.6 * 50)},
        {25, 3, 140, 0.25 * 140 / (fs * 0.6 * 25)},
        {0, 1, 120, 1.0}, // ends at its first value
        {0, 2, 0, 0.0},   // no tempo: no synced motion, and no 0 / 0
        {40, 3, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_DOUBLE_EQ(Zelk_Ramp::stageStep(c.percent, c.mode, fs, c.tempo), c.expected);
    }
}

TEST(Zelk_Ramp, RandomParametersAtAnyTempoStayFiniteAndAllocateNothing) {
    RampRig r(44100.0f);
    std::mt19937 gen(7);
    // Zero and negative tempos are included because the synced modes scale their steps by the
    // tempo.
    const double tempos[] = {0.0, -5.0, 60.0, 300.0};
    for (int round = 0; round < 60; ++round) {
        for (std::int32_t i = 0; i < 4; ++i)
            r.set(i, round % 7 == 0 ? 0.0f : std::uniform_real_distribution<float>(0.0f, 100.0f)(gen));
        r.set(Zelk_Ramp::kClockMode, static_cast<float>(round % 4));
        // The tempo changes every four rounds and the mode each round, so within 16 rounds each
        // mode meets each tempo.
        r.rig.setTempo(tempos[(round / 4) % 4]);
        // Counting starts after the parameters are set, so it covers the gate and the chunks but
        // not the set-up.
        ktest::AllocationCounter allocations;
        r.rig.gate(round % 2, AM_GateKind::kGateOn);
        for (int c = 0; c < 200; ++c) {
            // Every third call handles only the last unit of a chunk, and then just values 12 to
            // 15 are fresh. This exercises partial ranges as well as full ones.
            const std::int32_t start = c % 3 == 1 ? 3 : 0;
            r.rig.run(*r.ramp, round % 2, start, 4 - start);
            r.rig.advance(4 - start);
            for (int i = 4 * start; i < 16; ++i) {
                const float v = r.rig.value(r.src, i);
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << round << " " << v;
            }
            ASSERT_TRUE(std::isfinite(r.state(round % 2).progress));
            ASSERT_TRUE(std::isfinite(r.state(round % 2).cyclePosition));
        }
        EXPECT_EQ(allocations.count(), 0);
    }
}
