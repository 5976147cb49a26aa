/*
 * Drives Mirel_Phaser through a rig and checks its parameter table, its choice of process routine,
 * its sweep, both types and the silence bypass. Tests set parameters through the rig or write them
 * raw into the shared block, push noise, sines, impulses or silence through, then read the output
 * or the voice state left behind. The two-vector process call overwrites its arguments, so loops
 * copy their input for each block. Phase, silence count and filter memory carry over between
 * calls, so cases that need a known start rebuild the phaser first.
 */
#include "effects/Mirel_Phaser.h"

#include "AudioMeasures.h"
#include "EffectCellRig.h"
#include "engine/AM_GridCircuit.h"
#include "engine/CircuitRig.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using ktest::EffectCellRig;
namespace audio = ktest::audio;

namespace {

// Output frame k corresponds to input frame k minus this delay, so sample-exact comparisons have
// to shift by it and start no earlier than this index.
constexpr std::int32_t kPhaserRigLatency = EffectCellRig::kLatency;

class PhaserAtRate : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override { fresh(); }
    // Builds a new phaser and rig, which drops all sweep, delay and parameter state of the
    // previous case. References taken from state() before this call belong to the old phaser and
    // must not be used after it.
    void fresh() {
        fs = GetParam();
        phaser = new Mirel_Phaser(nullptr);
        rig = std::make_unique<EffectCellRig>(phaser, fs, 64);
    }
    Mirel_Phaser::VoiceState& state() { return *phaser->voice(); }
    // A value written straight into the parameter block, as unclamped modulation does.
    void writeBlock(std::int32_t index, float value) {
        *static_cast<float*>(phaser->getParameterPointer(index)) = value;
    }
    // The note of a "Stoned" stage from its coefficient: a = 1 - e^(-2 pi f / (4 fs)).
    double stageNote(int stage) {
        // Stages 0 and 1 stand for the left and right channel; even indices are left and odd ones
        // right.
        const double a = state().stages[stage].a;
        // Solves the coefficient formula for f. The note scale below puts 110 Hz at 69 and adds 12
        // per doubling, so 220 Hz gives 81.
        const double f = -std::log(1.0 - a) * 4.0 * fs / (2.0 * 3.141592653589793);
        return 69.0 + 12.0 * std::log2(f / 110.0);
    }
    // Cycles the sweep advances over the given seconds of a sounding input.
    double measureCycles(double seconds) {
        // The same 64 noise frames are replayed for each block, so the input keeps sounding and
        // the silence bypass cannot stop the sweep during the measurement.
        std::vector<float> l = audio::noise(64, 4, 0.3f), r = l;
        double cycles = 0.0;
        float previous = state().phase;
        const int blocks = static_cast<int>(seconds * fs / 64.0);
        for (int b = 0; b < blocks; ++b) {
            std::vector<float> bl = l, br = r;
            rig->process(bl, br);
            double d = state().phase - previous;
            // Undoes the wrap of the phase: a step from 0.99 to 0.01 reads as -0.98 and becomes
            // 0.02. This holds only while a block advances less than half a cycle; at 16 Hz and
            // 44100 it is about 0.023.
            if (d < -0.5) d += 1.0;
            if (d > 0.5) d -= 1.0;
            cycles += d;
            previous = state().phase;
        }
        return cycles;
    }

    float fs = 44100.0f;
    Mirel_Phaser* phaser = nullptr;
    std::unique_ptr<EffectCellRig> rig;
};

// The expectations are in hertz, seconds or notes, so a constant tied to one sample rate would
// fail at the other.
INSTANTIATE_TEST_SUITE_P(Rates, PhaserAtRate, ::testing::Values(44100.0f, 48000.0f));

} // namespace

TEST(Mirel_Phaser, NineRecordsAndATypeListOfFourNamesOfferingTwo) {
    auto* phaser = new Mirel_Phaser(nullptr);
    EffectCellRig rig(phaser, 44100.0f);
    EXPECT_STREQ(phaser->name, "Phase1: Phaser");
    EXPECT_EQ(phaser->numParameters, 9);
    EXPECT_EQ(phaser->getNumChannels(), 2);
    struct Row {
        const char *shortName, *longName;
        std::uint32_t kind;
        float lo, hi, def;
        std::uint32_t flags, revision;
    };
    // The order of the rows is the parameter index. Changing a row changes what the module must
    // report at that index.
    const Row rows[] = {{"Type", "Type", AM_ParamKind::kInteger, 0, 1, 0, 0x24, 0},
                        {"Rate", "Rate", AM_ParamKind::kFloat, 0, 100, 50, 0xf, 0},
                        {"FB", "Feedback", AM_ParamKind::kFloat, 0, 100, 0, 0xf, 0},
                        {"Stereo", "Stereo", AM_ParamKind::kFloat, -50, 50, 0, 0xf, 0},
                        {"Sync", "Sync", AM_ParamKind::kInteger, 0, 1, 0, 0x4, 0},
                        {"Phase", "Phase", AM_ParamKind::kFloat, 0, 100, 0, 0xf, 0},
                        {"Wet", "Wet", AM_ParamKind::kFloat, 0, 100, 100, 0xf, 0},
                        {"Depth", "Depth", AM_ParamKind::kFloat, 0, 100, 100, 0xf, 3620},
                        {"Center", "Center", AM_ParamKind::kFloat, 0, 100, 50, 0xf, 3620}};
    for (std::int32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const ParameterInfo* p = phaser->getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].shortName);
        EXPECT_STREQ(p->longName, rows[i].longName);
        EXPECT_EQ(p->kind(), rows[i].kind);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, rows[i].flags);
        EXPECT_EQ(p->revision, rows[i].revision);
        EXPECT_EQ(p->curvation, 0.5f);
        // Parameters lie in consecutive 4-byte slots of the shared block, integer and float alike,
        // so parameter i is found i slots from its start.
        EXPECT_EQ(phaser->getParameterPointer(i), static_cast<std::int32_t*>(phaser->getSharedState()) + i);
        const AM_NameSlot* names = nullptr;
        if (i != 0) {
            EXPECT_EQ(phaser->getParameterValueNames(i, names), 0);
        }
    }
    EXPECT_EQ(phaser->getParameterInfo(9), nullptr);
    const AM_NameSlot* names = nullptr;
    // The returned count is 2, matching the Type range of 0 to 1, yet the table behind it holds
    // four names, which are read past that count on purpose.
    ASSERT_EQ(phaser->getParameterValueNames(0, names), 2);
    EXPECT_STREQ(names[0], "Stoned");
    EXPECT_STREQ(names[1], "Flanged");
    EXPECT_STREQ(names[2], "Glossy");
    EXPECT_STREQ(names[3], "Flangy");
    EXPECT_FALSE(phaser->clampsModulatedParameters());
    EXPECT_FALSE(phaser->hookTrue());
    EXPECT_EQ(*static_cast<std::int32_t*>(phaser->getParameterPointer(Mirel_Phaser::kSync)), 0);
    EXPECT_EQ(*static_cast<float*>(phaser->getParameterPointer(Mirel_Phaser::kWet)), 100.0f);
    EXPECT_GE(phaser->sharedMemory->size, Mirel_Phaser::kSharedBlockBytes);
}

TEST(Mirel_Phaser, EveryTypeButOneRunsStoned) {
    auto* phaser = new Mirel_Phaser(nullptr);
    EffectCellRig rig(phaser, 44100.0f);
    auto* type = static_cast<std::int32_t*>(phaser->getParameterPointer(Mirel_Phaser::kType));
    // These values go straight into the slot, so they include ones outside the parameter's range.
    // The choice must test for exactly 1 and let everything else fall to the first routine.
    for (std::int32_t value : {0, 2, 3, -1, 7}) {
        *type = value;
        EXPECT_EQ(phaser->getProcessRoutine(rig.context()), &Mirel_Phaser::processType0) << value;
    }
    *type = 1;
    EXPECT_EQ(phaser->getProcessRoutine(rig.context()), &Mirel_Phaser::processType1);
}

TEST_P(PhaserAtRate, SweepRateFollowsRate) {
    const struct {
        float rate;
        double hz;
    } cases[] = {{0.0f, 1.0 / 30.0}, {50.0f, 0.4}, {75.0f, 1.55}, {100.0f, 5.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        rig->set("Rate", c.rate);
        const double seconds = 2.0;
        // The tolerance is relative because the rates span 1/30 to 5 Hz: two seconds cover only
        // 0.067 cycles at Rate 0 but ten at Rate 100.
        EXPECT_NEAR(measureCycles(seconds) / seconds, c.hz, c.hz * 0.015);
    }
}

TEST_P(PhaserAtRate, SyncCountsQuarterNotesPerCycleAndResynchronisesWhenResuming) {
    rig->set("Sync", 1.0f);
    rig->setTempo(120.0);
    rig->set("Rate", 4.0f);
    EXPECT_NEAR(measureCycles(2.0) / 2.0, 0.5, 0.005); // 4 quarters at 2 per second
    rig->set("Rate", 0.0f);
    // At 120 BPM two quarters pass per second, so a cycle of 0.125 quarters lasts 1/16 s. Without
    // a lower limit, Rate 0 would ask for a cycle of no length.
    EXPECT_NEAR(measureCycles(0.5) / 0.5, 16.0, 0.1); // the floor: 0.125 quarters

    // After a reset the phase starts from the song position: 1 quarter into a 4-quarter cycle.
    rig->set("Rate", 4.0f);
    rig->setSongPosition(1.0, true);
    rig->reset();
    std::vector<float> l = audio::noise(64, 1, 0.3f), r = l;
    rig->process(l, r);
    // Position 1 in a cycle of 4 gives 0.25. The block just processed adds only about 0.0007, well
    // inside the tolerance.
    EXPECT_NEAR(state().phase, 0.25, 0.01);

    // And again when the silence bypass lets go.
    std::vector<float> quiet(static_cast<std::size_t>(fs), 0.0f), quietR = quiet;
    rig->process(quiet, quietR);
    // One second of zeros is several hundred chunks, far beyond the threshold. The check makes
    // sure the bypass really is engaged before the song position moves.
    ASSERT_GT(state().silentChunks, Mirel_Phaser::kSilentChunks);
    rig->setSongPosition(10.0, true);
    std::vector<float> sound = audio::noise(64, 2, 0.3f), soundR = sound;
    rig->process(sound, soundR);
    // Quarter 10 lies 2.5 cycles into the song, and only the fraction 0.5 remains as phase. A
    // sweep that merely carried on from where it stopped would miss this.
    EXPECT_NEAR(state().phase, 0.5, 0.01);
}

TEST_P(PhaserAtRate, StonedStereoSweepsTheChannelsInOppositionAtQuarterAndTogetherAtHalf) {
    rig->set("Rate", 75.0f);
    const float u = 1.5458f;
    // The lower end of the sweep rises with the sweep rate: 50 + 20 x 0.2 x 1.5458 is about 56.2.
    // The upper end stays at 115.
    const double low0 = 50.0 + 20.0 * 0.2 * u, high0 = 115.0;
    for (float stereo : {25.0f, -25.0f, 50.0f, 0.0f}) {
        SCOPED_TRACE(stereo);
        rig->set("Stereo", stereo);
        double minL = 1e9, maxL = -1e9, worst = 0.0;
        std::vector<float> l = audio::noise(64, 9, 0.3f), r = l;
        // One second holds about one and a half cycles at this rate, enough for the left channel
        // to touch both ends of its range.
        for (int b = 0; b < static_cast<int>(fs / 64.0); ++b) {
            std::vector<float> bl = l, br = r;
            rig->process(bl, br);
            const double nl = stageNote(0), nr = stageNote(1);
            minL = std::min(minL, nl), maxL = std::max(maxL, nl);
            // In opposition, one channel rises by as much as the other falls, so the two notes
            // always add up to low plus high, about 171.2. At Stereo 0 and 50 the channels
            // coincide and their difference must vanish instead.
            worst = std::max(worst, stereo == 25.0f || stereo == -25.0f ? std::fabs(nl + nr - (low0 + high0))
                                                                        : std::fabs(nl - nr));
            // Every stage of a channel shares its coefficient.
            ASSERT_EQ(state().stages[0].a, state().stages[6].a);
            ASSERT_EQ(state().stages[1].a, state().stages[7].a);
        }
        EXPECT_LT(worst, 0.05);
        // The coefficient is seen once per block, and the note moves by roughly a quarter of a
        // semitone in that time, so the extremes can be missed slightly. Hence the wide tolerance
        // of one note.
        EXPECT_NEAR(minL, low0, 1.0);
        EXPECT_NEAR(maxL, high0, 1.0);
    }
}

TEST_P(PhaserAtRate, StonedDepthZeroHoldsTheMidpointNote) {
    rig->set("Depth", 0.0f);
    rig->set("Rate", 100.0f);
    // The low end is 70 here, so the midpoint is (70 + 115) / 2 = 92.5. The 200 blocks span more
    // than one cycle at 5 Hz, long enough for any leftover sweep to show.
    const double mid = (50.0 + 20.0 * 1.0 + 115.0) / 2.0; // u = 5 Hz: min(1, 0.2 u) = 1
    std::vector<float> l = audio::noise(64, 11, 0.3f), r = l;
    for (int b = 0; b < 200; ++b) {
        std::vector<float> bl = l, br = r;
        rig->process(bl, br);
        ASSERT_NEAR(stageNote(0), mid, 0.02) << b;
        ASSERT_NEAR(stageNote(1), mid, 0.02) << b;
    }
}

TEST_P(PhaserAtRate, StonedWetZeroPassesTheInputAtUnitLevel) {
    rig->set("Wet", 0.0f);
    // Strong feedback is set on purpose: with Wet at 0 it must have no influence on the level.
    rig->set("FB", 80.0f);
    for (float hz : {100.0f, 1000.0f, 5000.0f}) {
        SCOPED_TRACE(hz);
        std::vector<float> l = audio::sine(hz, fs, 16384), r = l;
        rig->process(l, r);
        // Only the second half is measured, which leaves out the start-up and the rig's delay.
        // Comparing RMS levels also makes the remaining time shift irrelevant.
        EXPECT_NEAR(audio::rmsDb(l, 8192) - audio::rmsDb(audio::sine(hz, fs, 16384), 8192), 0.0, 0.1);
    }
}

// With Rate 0 and Phase 12.5 the sweep sits still near x = 0 (left) and, a quarter cycle on, x = 0.25
// (right) for a while: the left echo lies on the direct sound, the right one is the triangle's midpoint.
TEST_P(PhaserAtRate, FlangedStereoFiftyIsAQuarterCycle) {
    // The range shrinks slightly with the rate: 1 - 0.84 x 0.2 / 30 = 0.9944. At the midpoint t =
    // 0.5 the echo is 0.5 x 0.55 x 2 x 0.9944 = 0.547 ms late, about 24 frames at 44100.
    const double s = 1.0 - 0.84 * 0.2 / 30.0; // the range at u = 1/30 Hz
    const auto echoFrames = [&](double t) { return t * (0.1 + 0.9 * t) * 2.0 * s * 1e-3 * fs; };
    for (float stereo : {50.0f, 0.0f}) {
        SCOPED_TRACE(stereo);
        fresh();
        rig->set("Type", 1.0f);
        rig->set("Rate", 0.0f);
        rig->set("Phase", 12.5f);
        rig->set("Stereo", stereo);
        std::vector<float> l = audio::impulse(2048, 200), r = l;
        rig->process(l, r);
        if (stereo == 0.0f) {
            EXPECT_EQ(l, r); // one sweep for both
            continue;
        }
        // The resamplers' delay: where the right channel's direct half (0.707) peaks.
        const std::size_t direct = audio::peakIndex(r, 200 + kPhaserRigLatency, 200 + kPhaserRigLatency + 10);
        // The search begins 10 frames after the direct peak so that it cannot find that peak
        // again; the expected echo lies about 24 to 26 frames on.
        const std::size_t echo = audio::peakIndex(r, direct + 10, direct + 200);
        EXPECT_NEAR(static_cast<double>(echo - direct), echoFrames(0.5), 1.0);
        EXPECT_NEAR(std::fabs(r[echo]), std::fabs(r[direct]), 0.1f * std::fabs(r[direct]));
        // Left: direct and echo coincide, twice the right's direct peak.
        EXPECT_NEAR(l[direct], 2.0f * r[direct], 0.02f * std::fabs(r[direct]));
    }
}

TEST_P(PhaserAtRate, FlangedFeedbackIsHeldAtOneAndAtMinusPointSixEightWhateverModulationWrites) {
    // One shared input and a fresh phaser per render leave the feedback value as the only
    // difference, so the outputs can be compared for exact equality.
    const std::vector<float> input = audio::noise(8192, 21, 0.5f);
    const auto render = [&](float feedback) {
        fresh();
        rig->set("Type", 1.0f);
        writeBlock(Mirel_Phaser::kFeedback, feedback);
        std::vector<float> l = input, r = input;
        rig->process(l, r);
        // EXPECT is required here: the ASSERT macros return without a value and do not compile in
        // a lambda that returns a vector.
        EXPECT_TRUE(audio::allFinite(l));
        return l;
    };
    EXPECT_EQ(render(100.0f), render(250.0f));
    EXPECT_EQ(render(-68.0f), render(-300.0f));
    // These two pairs guard the other side: values inside the limits must still change the sound,
    // so the limits cannot sit lower than 100 or higher than -68.
    EXPECT_NE(render(-68.0f), render(-50.0f));
    EXPECT_NE(render(100.0f), render(80.0f));
}

TEST_P(PhaserAtRate, FlangedNegativeReadPositionsAreHeldAtZero) {
    rig->set("Type", 1.0f);
    rig->set("Rate", 0.0f);
    rig->set("Center", 100.0f); // the bottom of the sweep reads before the newest sample
    std::vector<float> l = audio::sine(1000.0f, fs, 8192), r = l;
    rig->process(l, r);
    // With the read position held at zero, both halves carry the same sample and add to 1.414
    // times the input, which is 20 log10(1.414) = 3.01 dB.
    ASSERT_TRUE(audio::allFinite(l));
    // The output tap reads the value just written: 0.707 in + 0.707 in.
    EXPECT_NEAR(audio::rmsDb(l, 4096) - audio::rmsDb(audio::sine(1000.0f, fs, 8192), 4096), 3.01, 0.1);
}

TEST_P(PhaserAtRate, AfterTwentyOneSilentChunksTheOutputCopiesTheInputAndTheSweepStands) {
    for (float type : {0.0f, 1.0f}) {
        SCOPED_TRACE(type);
        fresh();
        rig->set("Type", type);
        rig->set("FB", 60.0f);
        std::vector<float> l = audio::noise(4096, 5), r = l;
        rig->process(l, r);
        std::vector<float> zl(static_cast<std::size_t>(fs), 0.0f), zr = zl;
        rig->process(zl, zr);
        ASSERT_GT(state().silentChunks, Mirel_Phaser::kSilentChunks);
        const float phase = state().phase;
        // Noise at 1e-10 counts as silence but is not zero, so an exact copy can be told from
        // muted output. Different seeds for left and right would also reveal swapped channels.
        std::vector<float> tiny = audio::noise(4096, 6, 1e-10f), tinyR = audio::noise(4096, 7, 1e-10f);
        std::vector<float> tl = tiny, tr = tinyR;
        rig->process(tl, tr);
        for (std::size_t k = kPhaserRigLatency; k < tiny.size(); ++k) {
            ASSERT_EQ(tl[k], tiny[k - kPhaserRigLatency]) << k;
            ASSERT_EQ(tr[k], tinyR[k - kPhaserRigLatency]) << k;
        }
        // The phase is compared exactly: while bypassed, the sweep must not advance at all.
        EXPECT_EQ(state().phase, phase);
        // The first chunk that sounds resumes the effect.
        std::vector<float> loud = audio::noise(128, 8), loudR = loud;
        rig->process(loud, loudR);
        EXPECT_NE(state().phase, phase);
        EXPECT_EQ(state().silentChunks, 0);
    }
}

// Signals whose samples sum to nothing over a chunk while they sound must not arm the bypass.
TEST_P(PhaserAtRate, SignalsThatSumToZeroKeepTheEffectRunning) {
    // About 689 Hz at 44100 and 750 Hz at 48000. Each chunk then holds one full sine whose samples
    // cancel, so a detector that adds up signed samples would take it for silence.
    const float wholeCycles = fs / 64.0f; // one cycle per 64-frame chunk
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "anti-phase pair" : "whole cycles per chunk");
        fresh();
        // A hundred chunks at a low but audible level far exceed the 21 that would arm the bypass.
        // In the first case, left and right cancel each other frame by frame.
        std::vector<float> l = audio::sine(kind == 0 ? 441.0f : wholeCycles, fs, 64 * 100, 1e-4f);
        std::vector<float> r = l;
        if (kind == 0)
            for (float& x : r)
                x = -x;
        const std::vector<float> inL = l;
        rig->process(l, r);
        EXPECT_EQ(state().silentChunks, 0);
        // The 6400 frames advance the sweep by about 0.05 cycles at the default rate, so the phase
        // has moved and cannot have wrapped back to zero.
        EXPECT_GT(state().phase, 0.0f);
        // Still processed: not a copy of the input.
        bool differs = false;
        // Only the last ten chunks are compared; a wrongly armed bypass would have been copying
        // the input long before them.
        for (std::size_t k = 64 * 90; k < l.size(); ++k)
            differs |= l[k] != inL[k - kPhaserRigLatency];
        EXPECT_TRUE(differs);
    }
}

TEST_P(PhaserAtRate, NegativeSweepRatesWrapThePhaseIntoTheUnitInterval) {
    for (float type : {0.0f, 1.0f}) {
        SCOPED_TRACE(type);
        fresh();
        rig->set("Type", type);
        writeBlock(Mirel_Phaser::kRate, 1000.0f); // modulated far past 100: u is about -2.1 Hz
        std::vector<float> l = audio::noise(64, 3, 0.3f), r = l;
        double cycles = 0.0;
        float previous = state().phase;
        for (int b = 0; b < static_cast<int>(2.0 * fs / 64.0); ++b) {
            std::vector<float> bl = l, br = r;
            rig->process(bl, br);
            ASSERT_GE(state().phase, 0.0f);
            // The upper bound is strict. Adding 1 to a tiny negative phase such as -1e-9 rounds to
            // exactly 1.0 in single precision, so a plain wrap is not enough to meet it.
            ASSERT_LT(state().phase, 1.0f);
            ASSERT_TRUE(audio::allFinite(bl));
            double d = state().phase - previous;
            if (d < -0.5) d += 1.0;
            if (d > 0.5) d -= 1.0;
            cycles += d;
            previous = state().phase;
        }
        // Two seconds at about -2.1 Hz make roughly -4.2 cycles. The bound of -3 proves a backward
        // sweep without depending on the exact rate.
        EXPECT_LT(cycles, -3.0);
    }
}

TEST_P(PhaserAtRate, TypeChangeSwitchesTheRoutineAndKeepsTheState) {
    std::vector<float> l = audio::noise(4096, 12), r = l;
    rig->process(l, r);
    const float phase = state().phase;
    rig->set("Type", 1.0f); // message 16: the grid fetches the routine again
    EXPECT_EQ(state().needsReset, 0);
    std::vector<float> a = audio::noise(64, 13), ar = a;
    rig->process(a, ar);
    const double u = 0.4; // Rate 50
    // One block adds 0.4 x 64 / 44100, about 0.0006. A phase that restarted from zero would be off
    // by the earlier 4096 frames, about 0.037.
    EXPECT_NEAR(state().phase, phase + u * 64.0 / fs, 1e-4);

    // A second rig that stays "Stoned" from the same start sounds different.
    auto* other = new Mirel_Phaser(nullptr);
    EffectCellRig stoned(other, fs, 64);
    std::vector<float> l2 = audio::noise(4096, 12), r2 = l2;
    stoned.process(l2, r2);
    // Seeds and block sizes repeat those of the first rig, so the two runs differ only in the type
    // during these last 64 frames.
    std::vector<float> b = audio::noise(64, 13), br = b;
    stoned.process(b, br);
    EXPECT_NE(a, b);
}

TEST_P(PhaserAtRate, RandomParametersBeyondTheirRangesStayFinite) {
    std::mt19937 rng(17);
    std::vector<float> l = audio::noise(256, 5, 1.0f), r = audio::noise(256, 6, 1.0f);
    for (int round = 0; round < 200; ++round) {
        if (round % 10 == 0) rig->set("Type", static_cast<float>(round / 10 % 2));
        // Starts at 1 because Type picks the routine and must be changed through the rig, as done
        // above, for the routine to be fetched again.
        for (std::int32_t i = 1; i < Mirel_Phaser::kParameterCount; ++i) {
            const ParameterInfo* p = phaser->getParameterInfo(i);
            const float span = p->maxValue - p->minValue;
            // Draws from two spans below the range to two above it: Rate, for example, comes from
            // -200 to 300.
            std::uniform_real_distribution<float> d(p->minValue - 2.0f * span, p->maxValue + 2.0f * span);
            // Sync is an integer slot and gets -1, 0 or 1 as an integer; a float written there
            // would be read as unrelated bits.
            if (i == Mirel_Phaser::kSync)
                *static_cast<std::int32_t*>(phaser->getParameterPointer(i)) =
                    static_cast<std::int32_t>(rng() % 3) - 1;
            else
                writeBlock(i, d(rng));
        }
        if (round % 7 == 0) rig->setTempo(std::uniform_real_distribution<double>(20.0, 999.0)(rng));
        std::vector<float> bl = l, br = r;
        rig->process(bl, br);
        ASSERT_TRUE(audio::allFinite(bl) && audio::allFinite(br)) << round;
        // Being finite is not enough: a runaway feedback loop can grow for many rounds before it
        // overflows, and this bound catches it earlier.
        ASSERT_LT(audio::peak(bl), 1000.0f) << round;
        ASSERT_GE(state().phase, 0.0f);
        ASSERT_LT(state().phase, 1.0f);
    }
}

TEST_P(PhaserAtRate, ChunksAllocateNothing) {
    std::vector<float> l = audio::noise(4096, 8), r = l, outL(4096), outR(4096), zeros(4096, 0.0f);
    // This first pass runs before counting starts, so that one-time set-up is not charged to the
    // chunks measured below.
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    ktest::AllocationCounter counter;
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    rig->set("Type", 1.0f);
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    // Twelve passes make 768 silent chunks, so the bypass is engaged well before they end. The
    // reset and the chunk after it are counted too.
    for (int k = 0; k < 12; ++k)
        rig->process(zeros.data(), zeros.data(), outL.data(), outR.data(), 4096); // bypass
    rig->reset();
    rig->process(l.data(), r.data(), outL.data(), outR.data(), 4096);
    EXPECT_EQ(counter.count(), 0);
}

TEST(Mirel_Phaser, ChunkBeforeTheFirstResetPassesTheInputThrough) {
    for (std::int32_t type : {0, 1}) {
        ktest::CircuitRig rig;
        auto* grid = rig.setRoot(new AM_GridCircuit(&rig.owner));
        auto* phaser = new Mirel_Phaser(&rig.owner);
        grid->add(phaser);
        rig.engage(44100.0f);
        *static_cast<std::int32_t*>(phaser->getParameterPointer(Mirel_Phaser::kType)) = type;
        // Confirms that the delay lines do not exist yet; otherwise the pass-through below would
        // not show what a chunk does without them.
        ASSERT_EQ(phaser->voice()->lineA, nullptr);
        AM_RunRecord record;
        record.voiceState = phaser->voice();
        record.parameterBlock = phaser->getSharedState();
        record.module = phaser;
        // Input is taken from work buffers 0 and 1, and the result appears in 2 and 3. The
        // opposite signs show that the channels keep their sides.
        record.outputChannel = 2;
        // The range counts units of 16 frames, so a length of 4 fills the whole 64-frame chunk and
        // frame 63 is the last one written.
        std::int32_t start = 0, length = 4;
        for (float& x : rig.context.work[0])
            x = 0.25f;
        for (float& x : rig.context.work[1])
            x = -0.25f;
        phaser->getProcessRoutine(rig.context)(start, length, record, rig.context);
        EXPECT_EQ(rig.context.work[2][63], 0.25f);
        EXPECT_EQ(rig.context.work[3][0], -0.25f);
        phaser->reset();
        EXPECT_NE(phaser->voice()->lineA, nullptr);
        // Both lines share one run of memory, with the second starting right where the first ends.
        EXPECT_EQ(phaser->voice()->lineB->data, phaser->voice()->lineA->data + Mirel_Phaser::kLineLength);
    }
}
