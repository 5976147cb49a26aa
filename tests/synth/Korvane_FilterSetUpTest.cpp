/*
 * Checks how the filter settings of a block become the voice's per-step ramps, and how the ladder
 * then runs on them. A small rig owns a voice, a parameter block and the circuit's source windows;
 * its set-up turns settings and window values into ramps, and its run advances those ramps before
 * it steps the filters. The set-up has to come first, and the voice's needsInit flag decides
 * whether values jump to their targets or glide there. Many tests drive two rigs alike except for
 * one setting and compare the resulting ramps or filter outputs.
 */
#include "KorvaneFilterKernel.h"
#include "KorvaneVoiceRig.h"

#include "engine/AM_CircuitContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using ktest::FilterKernel;
using ktest::filterOutputs;
namespace KSel = Korvane_OscSelector;
namespace KSrc = Korvane_ModSource;

namespace {

constexpr std::int32_t kKeyBuffer = 6; // Key1; Key2 is the next buffer

// A voice module, a kernel and the circuit's source windows for the block set-up.
struct FilterBlockRig {
    // Starts with the four cutoffs at pitch 90 and needsInit raised, so the first set-up lands on
    // its targets. A test that wants ramps must lower the flag itself after that set-up.
    FilterBlockRig(float rate = 44100.0f, int quality = 0) : kernel(rate, quality) {
        Korvane_OscParams& b = *kernel.block;
        b.keySource = kKeyBuffer;
        for (int k = 0; k < 4; ++k)
            b.cutoff[k] = 90.0f;
        kernel.voice->needsInit = 1;
    }
    Korvane_OscParams& block() { return *kernel.block; }
    Korvane_OscVoice& voice() { return *kernel.voice; }
    // The key as the voice circuit writes it: (pitch - 64) / 64, in every value of the window.
    void keys(float pitch1, float pitch2) {
        // The whole window is filled, so the key reads the same whichever unit a set-up starts at.
        // Pitch 60 is stored as (60 - 64) / 64 = -0.0625.
        for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i) {
            context->modWindows[kKeyBuffer][i] = (pitch1 - 64.0f) / 64.0f;
            context->modWindows[kKeyBuffer + 1][i] = (pitch2 - 64.0f) / 64.0f;
        }
    }
    // Start and length count units of 16 frames, each with four control values in a window. The
    // default therefore covers 64 frames from the window's beginning.
    void setUp(std::int32_t start = 0, std::int32_t length = 4) {
        osc.setUpFilters(voice(), block(), *context, start, length);
    }
    // n oversampled steps of the render's filter work, the ramps advancing first.
    void run(int n, bool calibrated = false) {
        AM_FloatingPointGuard guard;
        for (int i = 0; i < n; ++i) {
            // The phase carries over from call to call, so many short runs feed the same sine as
            // one long run. Only filters whose input selector names kOsc hear it.
            voice().sourceValues[KSrc::kOsc] = amplitude * std::sin(0.07f * static_cast<float>(phase++));
            // Advancing before the filter step means that after n steps a ramp has moved by
            // exactly n times its step, and a chunk's last step already runs on the target.
            Korvane_Ladder::advanceRamps(voice());
            if (calibrated)
                Korvane_Ladder::filterStep<true>(voice(), block());
            else
                Korvane_Ladder::filterStep<false>(voice(), block());
        }
    }

    // It has no owner; the set-up is handed its voice, block and context as arguments instead.
    Korvane_Osc osc{nullptr};
    FilterKernel kernel;
    std::unique_ptr<AM_CircuitContext> context = std::make_unique<AM_CircuitContext>();
    long phase = 0;
    float amplitude = 1.0f;
};

// Every filter output of the list, for comparing two runs.
std::vector<float> allOutputs(const Korvane_OscVoice& v) {
    // Six outputs for each of the four filters give 24 values in a fixed order, so two lists can
    // be compared entry by entry.
    std::vector<float> out;
    for (int lane = 0; lane < 4; ++lane) {
        const ktest::FilterOutputs o = filterOutputs(v, lane);
        out.insert(out.end(), {o.lp, o.hp, o.bp, o.lp6, o.lp12, o.lp18});
    }
    return out;
}

} // namespace

// Filters 1 and 3 follow Key1, filters 2 and 4 follow Key2, which is set an octave lower here.
// With key 60 the cutoffs become 60 + 10 = 70 for filters 1 and 3, 48 + 10 = 58 for filter 2, and
// 0.5 x 48 + 10 = 34 for filter 4 at half follow.
TEST(Korvane_FilterSetUp, KeyFollowMovesTheCutoffASemitonePerSemitone) {
    for (float key : {36.0f, 48.0f, 60.0f, 72.0f, 96.0f}) {
        FilterBlockRig s;
        for (int k = 0; k < 4; ++k) {
            s.block().keyFollow[k] = 100.0f;
            s.block().cutoff[k] = 10.0f;
        }
        s.block().keyFollow[3] = 50.0f;
        s.keys(key, key - 12.0f);
        s.setUp();
        const float* c = s.voice().cutoffPitch.value;
        EXPECT_NEAR(c[0], key + 10.0f, 1e-4) << key; // Key1
        EXPECT_NEAR(c[2], key + 10.0f, 1e-4) << key;
        EXPECT_NEAR(c[1], key - 2.0f, 1e-4) << key; // Key2
        EXPECT_NEAR(c[3], 0.5f * (key - 12.0f) + 10.0f, 1e-4) << key;
    }
}

TEST(Korvane_FilterSetUp, ValuesRampAcrossTheChunkAfterTheFirst) {
    FilterBlockRig s(48000.0f, 1);
    s.block().resonance[0] = 50.0f;
    s.block().filterInputGain[1] = 12.0f;
    s.setUp(0, 2);
    EXPECT_EQ(s.voice().cutoffPitch.value[0], 90.0f); // the first chunk starts on its targets
    EXPECT_EQ(s.voice().cutoffPitch.step[0], 0.0f);
    // Resonance is scaled by 0.02 on its way to the ladder, so a setting of 50 arrives as 1.0.
    EXPECT_FLOAT_EQ(s.voice().resonance.value[0], 1.0f);
    EXPECT_NEAR(s.voice().drive.value[1], 1.99f, 0.01f); // 2^(6 x 0.165625)
    // With the flag down, the next set-up keeps the present value and only works out a step
    // towards the new target.
    s.voice().needsInit = 0;
    s.block().cutoff[0] = 60.0f;
    s.setUp(0, 2);
    // 16 frames a unit, 2 units and 4 oversampled steps a frame at quality 1 make 128 steps. From
    // 90 to 60 that is -0.234375 a step, so 64 steps reach 75 and 128 reach 60.
    const int steps = 16 * 2 * 4;
    EXPECT_EQ(s.voice().cutoffPitch.value[0], 90.0f);
    s.run(steps / 2);
    EXPECT_NEAR(s.voice().cutoffPitch.value[0], 75.0f, 1e-3);
    s.run(steps / 2);
    EXPECT_NEAR(s.voice().cutoffPitch.value[0], 60.0f, 1e-3);
    EXPECT_NEAR(s.voice().cutoffPitch.value[1], 90.0f, 1e-6);
}

// In "Spread" the first cutoff is the centre and the second the distance between the filters: 60
// and 24 give 60 - 12 = 48 and 60 + 12 = 72. In "Offset" the second is added to the first: 80 - 12
// = 68. The plain rig is given those results directly, without a link.
TEST(Korvane_FilterSetUp, FilterLinkSpreadsOrOffsetsTheFirstTwoFilters) {
    struct Case {
        std::int32_t link;
        float cutoff1, cutoff2;
        float run1, run2;
    };
    const Case cases[] = {
        {0, 60.0f, 24.0f, 60.0f, 24.0f},
        {2, 60.0f, 24.0f, 48.0f, 72.0f},  // "Spread"
        {1, 80.0f, -12.0f, 80.0f, 68.0f}, // "Offset": an octave below filter 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        FilterBlockRig linked;
        linked.block().filterLink = c.link;
        linked.block().cutoff[0] = c.cutoff1;
        linked.block().cutoff[1] = c.cutoff2;
        // Filters 3 and 4 get the same cutoffs in both rigs, so a link that reached them would
        // show up as a difference in their outputs.
        linked.block().cutoff[2] = 100.0f;
        linked.block().cutoff[3] = 110.0f;
        FilterBlockRig plain;
        plain.block().cutoff[0] = c.run1;
        plain.block().cutoff[1] = c.run2;
        plain.block().cutoff[2] = 100.0f;
        plain.block().cutoff[3] = 110.0f;
        for (FilterBlockRig* s : {&linked, &plain}) {
            for (int k = 0; k < 4; ++k)
                s->block().selectors[KSel::kFilterInput + k] = KSrc::kOsc;
            s->setUp();
            s->run(300);
        }
        // Equality is exact: the linked pitches must be the very floats the plain rig was given,
        // or 300 steps of feedback would carry the difference into the outputs.
        EXPECT_EQ(allOutputs(linked.voice()), allOutputs(plain.voice()));
        EXPECT_EQ(linked.voice().latestFilter1Pitch, c.cutoff1); // before the link
    }
}

TEST(Korvane_FilterSetUp, FiltersThreeAndFourTakeTheirModulationOncePerBlock) {
    FilterBlockRig s;
    constexpr std::int32_t kBuffer = 20;
    s.block().selectors[KSel::kFilterFreqModSrc1 + 2] = kBuffer; // a buffer of the voice, not a list entry
    s.block().filterFreqModDepth1[2] = 24.0f;
    s.block().selectors[KSel::kFilterFreqModSrc2 + 3] = kBuffer + 1;
    s.block().filterFreqModDepth2[3] = -10.0f;
    // The value changes at control value 4, the start of unit 1, so the two set-ups below must
    // read different values if they honour their start unit.
    for (int i = 0; i < AM_CircuitContext::kWindowValues; ++i) {
        s.context->modWindows[kBuffer][i] = i < 4 ? 0.5f : 0.9f;
        s.context->modWindows[kBuffer + 1][i] = i < 4 ? 1.0f : -1.0f;
    }
    s.setUp(0, 4);
    // The modulation is folded into the cutoff itself: 90 + 0.5 x 24 = 102 and 90 + 1 x -10 = 80.
    // The per-step FM depths have to be zero then, or the source would be applied twice.
    EXPECT_FLOAT_EQ(s.voice().cutoffPitch.value[2], 102.0f);
    EXPECT_FLOAT_EQ(s.voice().cutoffPitch.value[3], 80.0f);
    EXPECT_EQ(s.voice().filterFmDepth1.value[2], 0.0f);
    EXPECT_EQ(s.voice().filterFmDepth2.value[3], 0.0f);
    s.voice().needsInit = 0;
    s.setUp(1, 1); // the next chunk starts at unit 1: control value 4
    // The value still stands at 102; one unit at two steps a frame is 32 steps, and 32 times the
    // step must lead to 90 + 0.9 x 24 = 111.6.
    EXPECT_NEAR(s.voice().cutoffPitch.value[2] + 32 * s.voice().cutoffPitch.step[2], 90.0f + 0.9f * 24.0f,
                1e-3);
}

TEST(Korvane_FilterSetUp, FiltersOneAndTwoModulateEveryStepAndThreeAndFourIgnoreResCV) {
    // Filter 1 with FM from "Current" at depth 12 runs like filter 1 an octave higher.
    FilterBlockRig fm, higher;
    fm.block().selectors[KSel::kFilterFreqModSrc1] = KSrc::kCurrent;
    fm.block().filterFreqModDepth1[0] = 12.0f;
    higher.block().cutoff[0] = 102.0f;
    // ResCVSrc of filters 3 and 4 does nothing; of filters 1 and 2 it adds ResModDepth x 0.02.
    fm.block().selectors[KSel::kResCVSrc + 2] = KSrc::kCurrent;
    fm.block().selectors[KSel::kResCVSrc + 3] = KSrc::kCurrent;
    fm.block().resModDepth[2] = 100.0f;
    fm.block().resModDepth[3] = 100.0f;
    fm.block().selectors[KSel::kResCVSrc + 1] = KSrc::kCurrent;
    fm.block().resModDepth[1] = 30.0f;
    higher.block().resonance[1] = 30.0f;
    for (FilterBlockRig* s : {&fm, &higher}) {
        // The source is held at 1, so FM of depth 12 amounts to a constant 90 + 12 = 102, the
        // cutoff the other rig is set to. Running writes only kOsc and leaves this value alone.
        s->voice().sourceValues[KSrc::kCurrent] = 1.0f;
        for (int k = 0; k < 4; ++k)
            s->block().selectors[KSel::kFilterInputB + k] = KSrc::kOsc;
        s->setUp();
        s->run(400);
    }
    const std::vector<float> a = allOutputs(fm.voice()), b = allOutputs(higher.voice());
    // The two rigs reach the same pitch and resonance by different sums, so the outputs are
    // compared within a tolerance that grows with their size rather than exactly.
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f * (1.0f + std::fabs(b[i]))) << i;
    // Had the depth of 100 been heeded, these would read 2.0. Filter 2 shows the scale at work: 30
    // x 0.02 = 0.6.
    EXPECT_EQ(fm.voice().resonanceMod[2], 0.0f);
    EXPECT_EQ(fm.voice().resonanceMod[3], 0.0f);
    EXPECT_FLOAT_EQ(fm.voice().resonanceMod[1], 0.6f);
}

TEST(Korvane_FilterSetUp, InputGainDrivesTheInputAndScalesTheOutputsDown) {
    FilterBlockRig quiet, driven;
    driven.block().filterInputGain[0] = 12.0f;
    for (FilterBlockRig* s : {&quiet, &driven}) {
        s->block().selectors[KSel::kFilterInput] = KSrc::kOsc;
        // The corner lies far above the test sine, so the low-pass passes it nearly whole and the
        // ratio of the outputs reflects the gains alone.
        s->block().cutoff[0] = 150.0f;
        s->amplitude = 0.001f; // a small signal, so the stages stay linear
        s->setUp();
    }
    const float drive = driven.voice().drive.value[0];
    EXPECT_NEAR(drive, std::exp2(0.99375f), 1e-3);
    double sumQuiet = 0.0, sumDriven = 0.0;
    // Both rigs are stepped in turn, one step at a time, so the sums cover the same stretch of the
    // sine. With a drive of about 1.99 the expected ratio is 1.99^0.75, about 1.68.
    for (int i = 0; i < 2000; ++i) {
        for (FilterBlockRig* s : {&quiet, &driven})
            s->run(1);
        sumQuiet += std::fabs(filterOutputs(quiet.voice(), 0).lp6);
        sumDriven += std::fabs(filterOutputs(driven.voice(), 0).lp6);
    }
    // Input times drive, output times drive^(-1/4) (about 0.84): drive^(3/4) overall.
    EXPECT_NEAR(sumDriven / sumQuiet, std::pow(drive, 0.75f), 0.01);
    EXPECT_NEAR(std::pow(drive, -0.25f), 0.84f, 0.005f);
}

TEST(Korvane_FilterSetUp, StoredSwitchesThatTheRenderDoesNotReadLeaveTheSoundAlone) {
    FilterBlockRig reference;
    for (int k = 0; k < 4; ++k)
        reference.block().selectors[KSel::kFilterInput + k] = KSrc::kOsc;
    reference.block().resonance[0] = 60.0f;
    reference.setUp();
    reference.run(500);
    // Each variant starts from a fresh rig and changes one kind of setting, so a mismatch points
    // to that setting. The outputs must match the reference bit for bit after 500 steps.
    for (int variant = 0; variant < 3; ++variant) {
        FilterBlockRig s;
        for (int k = 0; k < 4; ++k)
            s.block().selectors[KSel::kFilterInput + k] = KSrc::kOsc;
        s.block().resonance[0] = 60.0f;
        if (variant == 0)
            for (int k = 0; k < 4; ++k)
                s.block().selectors[KSel::kDCBlock + k] = 1;
        if (variant == 1) s.block().filterSat = 1;
        if (variant == 2) s.block().tempFilterTune = 17.0f;
        s.setUp();
        s.run(500);
        EXPECT_EQ(allOutputs(s.voice()), allOutputs(reference.voice())) << variant;
    }
}

TEST(Korvane_FilterSetUp, UncalibratedRenderMapsThePitchThroughTheTuningTable) {
    // The table's points lie 6 semitones apart: entry 10 stands for pitch 60 and entry 28, the
    // last one used here, for 168. Pitches between points, such as 33.3, are interpolated.
    FilterBlockRig s;
    Korvane_FilterTuning::Data& t = s.osc.getFilterTuning();
    // As constructed the table is the identity.
    for (float x : {-20.0f, 0.0f, 5.0f, 6.5f, 33.3f, 100.0f, 167.9f, 168.0f})
        EXPECT_NEAR(s.osc.mapFilterPitch(x), x, 1e-4) << x;
    EXPECT_TRUE(std::isnan(s.osc.mapFilterPitch(NAN)));
    t.table[10].mappedPitch = 58.0f;
    t.table[28].mappedPitch = 170.0f;
    EXPECT_EQ(s.osc.mapFilterPitch(5.0f), 5.0f);
    EXPECT_EQ(s.osc.mapFilterPitch(168.0f), 170.0f);
    EXPECT_EQ(s.osc.mapFilterPitch(60.0f), 58.0f);
    s.block().cutoff[0] = 60.0f;
    s.block().cutoff[1] = 250.0f; // beyond the table: mapped as 168
    s.block().cutoff[2] = 4.0f;   // up to 6 unmapped
    s.setUp();
    EXPECT_EQ(s.voice().cutoffPitch.value[0], 60.0f); // the calibrated render does not map
    // needsInit is still raised, so this second set-up jumps to the mapped pitches at once and
    // they can be read without running any steps.
    s.block().uncalibrated = 1;
    s.setUp();
    EXPECT_EQ(s.voice().cutoffPitch.value[0], 58.0f);
    EXPECT_EQ(s.voice().cutoffPitch.value[1], 170.0f);
    EXPECT_EQ(s.voice().cutoffPitch.value[2], 4.0f);
    // The tuning data receives filter 1's pitch after mapping, 58 rather than the 60 that was set.
    EXPECT_EQ(t.latestFilter1Pitch.load(), 58.0f);
}

TEST(Korvane_FilterSetUp, TuningAidStoresTheLatestFilterPitchAndCoefficientOfAVoice) {
    ktest::KorvaneVoiceRig rig;
    FilterBlockRig s;
    s.block().cutoff[0] = 75.5f;
    s.setUp();
    s.run(10);
    // The voice's pitch and coefficient have to be published before the parameter is set below,
    // since that is what stores them in the table.
    rig.osc->publishFilterTuning(s.voice());
    Korvane_FilterTuning::Data& t = rig.osc->getFilterTuning();
    // The oscillator pitch picks the entry: 72 / 6 = 12. Its neighbour, entry 11, must keep its
    // identity value of 66.
    t.latestOsc1Pitch = 72.0f;
    rig.set(rig.osc, Korvane_Osc::kParamFilterPreShape, 1);
    EXPECT_EQ(t.table[12].mappedPitch.load(), 75.5f);
    EXPECT_EQ(t.table[12].coefficient.load(), s.voice().ladderCoefficient);
    EXPECT_GT(s.voice().ladderCoefficient, 0.0f);
    EXPECT_EQ(t.table[11].mappedPitch.load(), 66.0f);
}

TEST(Korvane_FilterSetUp, CalibratedRenderReadsTheTableOfTheCurrentBlock) {
    ktest::KorvaneVoiceRig rig;
    rig.set(rig.osc, Korvane_Osc::kParamQuality, 0);
    ASSERT_TRUE(rig.osc->calibrate(44100.0f));
    FilterBlockRig viaBlock, viaCopy;
    for (FilterBlockRig* s : {&viaBlock, &viaCopy}) {
        // The copy replaces everything the rig's constructor put into the block, so the input
        // selector and cutoff are set after it.
        std::memcpy(s->kernel.block.get(), &rig.params(), sizeof(Korvane_OscParams));
        s->block().selectors[KSel::kFilterInput] = KSrc::kOsc;
        s->block().cutoff[0] = 97.0f;
        s->voice().needsInit = 1;
        s->setUp();
    }
    // A chunk's copy of the block leads to the same table; dropping the copy leaves nothing dangling.
    auto chunkCopy = std::make_unique<Korvane_OscParams>(viaCopy.block());
    EXPECT_EQ(cutoffTableOf(*chunkCopy), cutoffTableOf(rig.params()));
    viaBlock.run(200, true);
    {
        AM_FloatingPointGuard guard;
        // This repeats the rig's own run by hand, with the same sine from phase 0, but reads the
        // parameters from a copy that is replaced and freed every 16 steps.
        for (int i = 0; i < 200; ++i) {
            viaCopy.voice().sourceValues[KSrc::kOsc] = std::sin(0.07f * static_cast<float>(i));
            Korvane_Ladder::advanceRamps(viaCopy.voice());
            Korvane_Ladder::filterStep<true>(viaCopy.voice(), *chunkCopy);
            if (i % 16 == 15) chunkCopy = std::make_unique<Korvane_OscParams>(viaCopy.block()); // a new chunk
        }
    }
    EXPECT_EQ(allOutputs(viaBlock.voice()), allOutputs(viaCopy.voice()));
}

// A kept set-up is left only while every filter parameter stands: a change to any one of them
// between chunks is taken by the next chunk's set-up as a set-up made afresh would take it.
TEST(Korvane_FilterSetUp, AnyFilterParameterChangedBetweenChunksIsTakenByTheNextSetUp) {
    constexpr std::size_t kFloats = Korvane_OscVoice::kFilterParamBytes / sizeof(float);
    // Value and step of the five ramps in all four lanes, 40 floats, which is what a set-up hands
    // to the steps that follow.
    const auto ramps = [](const Korvane_OscVoice& v) {
        std::vector<float> out;
        for (const Korvane_Ramp4* r :
             {&v.cutoffPitch, &v.filterFmDepth1, &v.filterFmDepth2, &v.resonance, &v.drive})
            for (int lane = 0; lane < 4; ++lane)
                out.insert(out.end(), {r->value[lane], r->step[lane]});
        return out;
    };
    for (std::size_t i = 0; i < kFloats; ++i) {
        SCOPED_TRACE(i);
        FilterBlockRig kept, afresh;
        for (FilterBlockRig* s : {&kept, &afresh}) {
            s->keys(60.0f, 67.0f);
            // The first set-up starts the voice and the second, with nothing changed and the flag
            // down, leaves it marked as kept. Only from that state can a later set-up wrongly skip
            // its work.
            s->setUp(0, 2);
            s->voice().needsInit = 0;
            s->setUp(0, 2);
            ASSERT_EQ(s->voice().filterSetUpKept, 1);
            // The range's floats by their bytes (it spans several arrays of the block).
            auto* bytes = reinterpret_cast<unsigned char*>(s->block().filterInputGain) + i * sizeof(float);
            float x = 0.0f;
            std::memcpy(&x, bytes, sizeof x);
            // Halving and adding 7 changes any ordinary value except 14, so a zero setting moves
            // as well (to 7) and 90 becomes 52.
            x = x * 0.5f + 7.0f;
            std::memcpy(bytes, &x, sizeof x);
        }
        // Clearing the mark forces this rig to work everything out again, which gives the result
        // the kept rig has to match.
        afresh.voice().filterSetUpKept = 0;
        kept.setUp(0, 2);
        afresh.setUp(0, 2);
        EXPECT_EQ(ramps(kept.voice()), ramps(afresh.voice()));
        // The remembered parameters must be the new ones too. This also catches a change that
        // happens to move no ramp, and the next chunk's comparison starts from them.
        EXPECT_EQ(std::memcmp(kept.voice().filterSetUpFrom.params, kept.block().filterInputGain,
                              Korvane_OscVoice::kFilterParamBytes),
                  0);
    }
}
