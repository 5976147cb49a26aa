// Two voices rendered side by side (the voice module's pair routine) leave, bit for bit, what the
// single routine on the first and then on the second leaves: outputs, CV windows, voice states,
// the shared noise generator and catch phases, on both instruction sets, in chunks that pair and
// in chunks that may not (a voice starting or restarting, a silent voice, the displayed voice).
#include "KorvaneModuleShared.h"
#include "KorvaneRenderRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_OscRenderPath.h"
#include "synth/RenderPathTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using ktest::KorvaneRenderRig;
namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

namespace {

struct PairCase {
    const char* name;
    bool busy;
    std::int32_t quality;
    // Filter 2's FM from a section the step makes after the oscillators (its coefficient then
    // waits for them), or -1 for the patch's own.
    std::int32_t filter2Fm = -1;
    // A change to the patch before each chunk, or none: the busy pair's step knows some of the
    // patch's switches for a chunk and reads the others.
    void (*edit)(Korvane_OscParams&, int chunk) = nullptr;
    // The outputs and CVs from the oscillators and multiples: no filter is heard, the pair's steps
    // run side by side without them.
    bool noFilters = false;
};

// What a chunk does to the two voices of each side (the same on both sides).
struct ChunkPlan {
    std::int32_t start = 0, units = 4;
    bool restartSecond = false;  // the second voice starts a note
    bool silentFirst = false;    // the first voice renders as the silent current voice
    bool firstDisplayed = false; // the first voice is the displayed one
    bool muteOutputs = false;    // no output heard: the sections stop, and start again after
};

ChunkPlan planOf(int chunk) {
    ChunkPlan p;
    switch (chunk % 12) {
    case 3:
        p.restartSecond = true;
        break;
    case 5:
        p.silentFirst = true;
        break;
    case 6:
        p.firstDisplayed = true;
        break;
    case 8:
        p.start = 1, p.units = 2;
        break;
    case 9:
        p.muteOutputs = true;
        break;
    default:
        break;
    }
    return p;
}

using Snapshot = ktest::ModuleShared;

void expectSameContexts(const AM_CircuitContext& single, const AM_CircuitContext& paired,
                        std::int32_t outputBuffer) {
    EXPECT_EQ(std::memcmp(single.work[0], paired.work[0], sizeof single.work[0]), 0);
    EXPECT_EQ(std::memcmp(single.work[1], paired.work[1], sizeof single.work[1]), 0);
    EXPECT_EQ(std::memcmp(single.modWindows[outputBuffer], paired.modWindows[outputBuffer],
                          2 * sizeof single.modWindows[0]),
              0);
}

void checkPairs(const PairCase& c) {
    KorvaneRenderRig r(48000.0f, c.quality);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 4);
    if (c.busy) ktest::busyVoicePatch(r);
    Korvane_OscParams& p = r.params();
    if (c.filter2Fm >= 0) p.selectors[S::kFilterFreqModSrc1 + 1] = c.filter2Fm;
    // Both CVs heard: their windows are compared too.
    p.selectors[S::kCVSource1] = c.busy ? M::kLowpass1 : M::kOsc;
    if (c.noFilters) {
        p.selectors[S::kCVSource1] = M::kOsc;
        p.selectors[S::kCVSource1 + 1] = M::kOsc + 1;
        p.selectors[S::kOutputSource1] = M::kMultiple;
        p.selectors[S::kOutputSource1B] = M::kOsc + 1;
        p.selectors[S::kOutputSource2] = M::kMultiple + 1;
        p.selectors[S::kOutputSource2B] = M::kOsc + 3;
        for (int j = 0; j < 4; ++j)
            p.selectors[S::kPhaseModSrc + j] = M::kLag + j;
    }
    const AM_PairRoutine pair = Korvane_OscRenderPath::pairRoutineOf(r.routine);
    ASSERT_NE(pair, nullptr);
    const bool calibrated = p.uncalibrated == 0;
    const auto contextCopy = [&] { return std::make_unique<AM_CircuitContext>(r.context()); };
    // Voices 0 and 1 rendered one after the other, 2 and 3 as a pair, each voice in its own context.
    std::unique_ptr<AM_CircuitContext> single[2] = {contextCopy(), contextCopy()};
    std::unique_ptr<AM_CircuitContext> paired[2] = {contextCopy(), contextCopy()};
    const std::int32_t out1 = p.selectors[S::kOutputSource1], out1B = p.selectors[S::kOutputSource1B];
    AM_FloatingPointGuard guard;
    for (int chunk = 0; chunk < 40; ++chunk) {
        SCOPED_TRACE(chunk);
        if (c.edit) c.edit(p, chunk);
        const ChunkPlan plan = planOf(chunk);
        p.selectors[S::kOutputSource1] = plan.muteOutputs ? M::kNone : out1;
        p.selectors[S::kOutputSource1B] = plan.muteOutputs ? M::kNone : out1B;
        const Snapshot before = ktest::moduleSharedOf(r, calibrated);
        Snapshot afterSingles{};
        for (int side = 0; side < 2; ++side) {
            const std::int32_t first = 2 * side, second = first + 1;
            if (plan.restartSecond) r.voice(second).needsInit = 1;
            AM_CircuitContext* contexts[2] = {single[0].get(), single[1].get()};
            if (side == 1) contexts[0] = paired[0].get(), contexts[1] = paired[1].get();
            for (int v = 0; v < 2; ++v) {
                // Each voice its own key and velocity, moving from chunk to chunk.
                const float key = (7.0f * v - 5.0f + 0.25f * static_cast<float>(chunk % 7)) / 64.0f;
                for (float& x : contexts[v]->modWindows[ktest::kKeyBuffer])
                    x = key;
                for (float& x : contexts[v]->modWindows[ktest::kKeyBuffer + 1])
                    x = key;
                contexts[v]->currentVoice = plan.firstDisplayed && v == 0 ? first : 99;
                contexts[v]->samplePosition = 64 * chunk;
            }
            AM_RunRecord a = r.recordFor(first), b = r.recordFor(second);
            if (plan.silentFirst) a.flags |= AM_RunFlag::kSilentVoice;
            std::int32_t s = plan.start, n = plan.units;
            if (side == 0) {
                a.routine(s, n, a, *contexts[0]);
                b.routine(s, n, b, *contexts[1]);
                afterSingles = ktest::moduleSharedOf(r, calibrated);
                ktest::restoreModuleShared(r, calibrated, before);
            } else {
                pair(s, n, a, *contexts[0], b, *contexts[1]);
            }
        }
        const Snapshot afterPair = ktest::moduleSharedOf(r, calibrated);
        EXPECT_EQ(afterPair.white, afterSingles.white);
        EXPECT_EQ(std::memcmp(afterPair.catchPhases, afterSingles.catchPhases, sizeof afterPair.catchPhases),
                  0);
        EXPECT_EQ(std::memcmp(afterPair.tuning, afterSingles.tuning, sizeof afterPair.tuning), 0);
        expectSameContexts(*single[0], *paired[0], p.outputBuffer);
        expectSameContexts(*single[1], *paired[1], p.outputBuffer);
        for (int v = 0; v < 2; ++v)
            EXPECT_EQ(std::memcmp(&r.voice(v), &r.voice(v + 2), sizeof(Korvane_OscVoice)), 0)
                << "voice " << v;
        if (testing::Test::HasFailure()) return;
    }
    if (c.noFilters) {
        EXPECT_GT(r.rig.osc->unitsSideBySide.load(), 0);
    }
}

class OscRenderPairTest : public ktest::RenderPathTest {};

TEST_P(OscRenderPairTest, APairRendersAsTheTwoVoicesOneAfterTheOther) {
    for (const PairCase& c :
         {PairCase{"default Good", false, 0}, PairCase{"default High", false, 1},
          PairCase{"busy Good", true, 0}, PairCase{"busy High", true, 1},
          PairCase{"busy Good, filter FM from an oscillator", true, 0, M::kOsc + 1},
          PairCase{"busy Good, filter FM from a multiple", true, 0, M::kMultiple + 2},
          PairCase{"busy Good, volume modulated", true, 0, -1,
                   [](Korvane_OscParams&p, int) {
                       for (int j = 0; j < 4; ++j) {
                           p.selectors[S::kVolumeModSrc + j] = M::kLfo1Tri;
                           p.volumeModDepth[j] = 40.0f;
                       }
                   }},
          PairCase{"busy High, an inverter into a multiple", true, 1, -1,
                   [](Korvane_OscParams&p, int) {
                       p.selectors[S::kInverterSource1] = M::kOsc + 2;
                       p.selectors[S::kMultInput2] = M::kInverter;
                   }},
          // The busy switches with other source shapes, one at a time: the
          // busy step knows the shapes of its own.
          PairCase{"busy Good, sources read in other shapes", true, 0, -1,
                   [](Korvane_OscParams&p, int chunk) {
                       const int changed = chunk % 7;
                       p.filterLink = changed == 6 ? 2 : 0;
                       for (int j = 0; j < 4; ++j) {
                           p.selectors[S::kFreqModSrc + j] =
                               changed == 1 ? M::kOsc + 3 - j : M::kOsc + ((j + 1) & 3);
                           p.selectors[S::kLagInput + j] =
                               changed == 2 ? M::kOsc + ((j + 1) & 3) : M::kOsc + j;
                           p.selectors[S::kMultInputRM + j] =
                               changed == 3 ? M::kOsc + j : M::kOsc + ((j + 2) & 3);
                           p.selectors[S::kFilterInput + j] =
                               changed == 4 ? M::kOsc + ((j + 1) & 3) : M::kOsc + j;
                           p.selectors[S::kFilterInputB + j] =
                               changed == 5 ? M::kMultiple + 3 - j : M::kMultiple + j;
                       }
                   }},
          // The filters' coefficients standing through units (made once for
          // a unit), their cutoffs moving now and then.
          PairCase{"busy Good, the filters' coefficients standing", true, 0, -1,
                   [](Korvane_OscParams&p, int chunk) {
                       p.selectors[S::kFilterFreqModSrc1] = M::kVelocity;
                       p.selectors[S::kFilterFreqModSrc2 + 1] = M::kAdsr + 2;
                       p.selectors[S::kResCVSrc] = M::kNone;
                       p.selectors[S::kResCVSrc + 1] = M::kModWheel;
                       if (chunk % 4 == 2) p.cutoff[1] = 75.0f + static_cast<float>(chunk % 3);
                   }},
          PairCase{"busy High, the filters' coefficients held per control value", true, 1, -1,
                   [](Korvane_OscParams&p, int chunk) {
                       p.selectors[S::kFilterFreqModSrc1] = M::kLfo1Tri;
                       p.selectors[S::kFilterFreqModSrc1 + 1] = chunk % 6 < 3 ? M::kVelocity : M::kAdsr;
                       p.selectors[S::kFilterFreqModSrc2] = M::kNone;
                       p.selectors[S::kFilterFreqModSrc2 + 1] = M::kLfo2Tri;
                       p.selectors[S::kResCVSrc + 1] = M::kNone;
                   }},
          PairCase{"default High, the filters' coefficients standing", false, 1, -1,
                   [](Korvane_OscParams&p, int chunk) {
                       p.selectors[S::kFilterInput] = M::kOsc;
                       p.selectors[S::kFilterInput + 1] = M::kOsc;
                       p.selectors[S::kOutputSource2] = M::kLowpass1;
                       p.selectors[S::kOutputSource2B] = chunk % 8 < 4 ? M::kHighpass2 : M::kLowpass2;
                       p.selectors[S::kFilterFreqModSrc1 + 1] = M::kVelocity;
                       p.resonance[0] = 80.0f;
                       if (chunk % 5 == 1) p.cutoff[0] = 50.0f + static_cast<float>(chunk % 7);
                   }},
          PairCase{"busy High, no filter heard", true, 1, -1, nullptr, true},
          PairCase{"busy Good, no filter heard, gains moving", true, 0, -1,
                   [](Korvane_OscParams&p, int chunk) {
                       if (chunk % 3 == 2) p.gain12[3] = 0.1f * static_cast<float>(chunk % 5);
                   },
                   true},
          // One section's ramps moving at a time.
          PairCase{"busy Good, PD, cutoff or gains moving", true, 0, -1, [](Korvane_OscParams&p, int chunk) {
                       if (chunk % 3 == 0) p.pdValue[1] = 40.0f + 3.0f * static_cast<float>(chunk % 5);
                       if (chunk % 3 == 1) p.cutoff[2] = 80.0f + static_cast<float>(chunk % 4);
                       if (chunk % 3 == 2) p.gain12[3] = 0.1f * static_cast<float>(chunk % 5);
                   }}}) {
        SCOPED_TRACE(c.name);
        checkPairs(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, OscRenderPairTest, testing::ValuesIn(ktest::availableRenderPaths()),
                         ktest::renderPathName);

} // namespace
