// The sequencer clock inside the voice render: rows, step rates, voice-start modes, the morph,
// gate lanes and the displayed voice's editor data.
#include "synth/Korvane_SeqClock.h"
#include "KorvaneRenderRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

using ktest::KorvaneRenderRig;
namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

namespace {

// Step s of every snapshot holds s + 1 percent, so each step has its own value.
void numberSteps(KorvaneRenderRig& r) {
    // The snapshots all get the same steps, so blending two of them changes nothing and the morph
    // can't disturb a test of the steps.
    for (auto& snapshot : r.rig.osc->sequencer.stepTable)
        for (int s = 0; s < 16; ++s)
            snapshot[s] = static_cast<float>(s + 1);
}

// Selectors that put "Seq4" .. "Seq12" in use (the inverter and rectifier inputs serve).
void useRows(KorvaneRenderRig& r, bool seq4, bool seq8, bool seq12) {
    Korvane_OscParams& p = r.params();
    p.selectors[S::kInverterSource1] = seq4 ? M::kSeq : 0;
    p.selectors[S::kInverterSource2] = seq8 ? M::kSeq + 1 : 0;
    p.selectors[S::kRectifierSource1] = seq12 ? M::kSeq + 2 : 0;
}

// Chunks until seconds have passed, counting changes of the "Seq16" value.
int stepChanges(KorvaneRenderRig& r, double seconds) {
    // A chunk is 64 samples and the count is rounded down: 2 seconds at 44100 Hz are 1378 chunks.
    const int chunks = static_cast<int>(seconds * r.context().sampleRate / 64.0);
    int changes = 0;
    float last = -1.0f;
    for (int k = 0; k < chunks; ++k) {
        r.chunk();
        const float v = r.voice().sourceValues[M::kSeq + 3];
        // The first chunk only sets the reference. A step is noticed by its value alone, so
        // neighbouring steps have to differ, which numberSteps sees to.
        if (k > 0 && v != last) ++changes;
        last = v;
    }
    return changes;
}

} // namespace

// Outputs in use cut the 16 steps at 4, 8 or 12. With Seq4 and Seq12 in use the cuts fall at 4 and
// 12 and give rows of 4, 8 and 4 steps; with none in use a single row holds all 16.
TEST(Korvane_SeqClock, RowsSplitByTheOutputsInUse) {
    struct Row {
        bool seq4, seq8, seq12;
        std::vector<std::pair<int, int>> rows; // first step, length
    };
    const Row cases[] = {
        {false, false, false, {{0, 16}}},
        {false, true, false, {{0, 8}, {8, 8}}},
        {true, true, true, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
        {true, false, true, {{0, 4}, {4, 8}, {12, 4}}},
        {false, false, true, {{0, 12}, {12, 4}}},
    };
    for (const Row& c : cases) {
        KorvaneRenderRig r(44100.0f, 0);
        useRows(r, c.seq4, c.seq8, c.seq12);
        r.chunk();
        const Korvane_OscVoice& v = r.voice();
        ASSERT_EQ(v.rowCount, static_cast<int>(c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(v.rowFirst[i], c.rows[i].first) << i;
            EXPECT_EQ(v.rowLength[i], c.rows[i].second) << i;
        }
        EXPECT_EQ(v.rowId[v.rowCount - 1], 3); // the last row always writes "Seq16"
    }
}

// With no other output in use there is one row, and its gate has to land in lane 0 even though the
// row writes "Seq16", the last of the four outputs.
TEST(Korvane_SeqClock, OnlySeq16OpensGateLaneZero) {
    KorvaneRenderRig r(44100.0f, 0);
    numberSteps(r);
    r.params().seqMultiply[3] = 1;
    // Drops what was logged while the rig was set up, so the count below covers this chunk alone.
    r.rig.log.messages.clear();
    r.chunk();
    const auto on = r.rig.log.of(Korvane_Osc::kGateOnMessage);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].index, 0);
    EXPECT_EQ(on[0].mask, 1);
    EXPECT_EQ(r.voice().gateLanes[0], 1);
    EXPECT_FLOAT_EQ(r.voice().sourceValues[M::kSeq + 3], 0.01f);
    float value = 0.0f;
    EXPECT_TRUE(r.rig.osc->getNamedValue("GateOn V:0|M:1", &value));
    EXPECT_FLOAT_EQ(value, 0.01f);
}

// Sets tiny, negative and repeated values side by side: 0.001 has to open the gate, -20 has to
// close it just as 0 does, and the second of the two 30s has to pass without a message.
TEST(Korvane_SeqClock, ZeroClosesTheGateAndAnyPositiveValueOpensIt) {
    KorvaneRenderRig r(48000.0f, 0);
    auto& table = r.rig.osc->sequencer.stepTable;
    const float values[16] = {50, 0, 0.001f, -20, 100, 0, 30, 30, 0, 1, 0, 1, 0, 1, 0, 1};
    for (auto& snapshot : table)
        for (int s = 0; s < 16; ++s)
            snapshot[s] = values[s];
    r.params().seqTime = 2;       // "1s"
    r.params().seqDivide = 16.0f; // 16 steps per second
    r.rig.log.messages.clear();
    std::vector<int> kinds;
    // 750 chunks of 64 samples make one second, which is one pass over the 16 steps.
    for (int k = 0; k < 48000 / 64; ++k) {
        const std::size_t before = r.rig.log.messages.size();
        r.chunk();
        for (std::size_t i = before; i < r.rig.log.messages.size(); ++i) {
            const auto& m = r.rig.log.messages[i];
            if (m.kind == 80 || m.kind == 81) {
                kinds.push_back(m.kind);
                EXPECT_EQ(m.mask, 1);
            }
        }
    }
    // Steps 0..15: open, close, open, close, open, close, open, (stays), close, open, ...
    const std::vector<int> expected = {80, 81, 80, 81, 80, 81, 80, 81, 80, 81, 80, 81, 80, 81, 80};
    // Sixteen steps give fifteen messages, because step 7 keeps the gate that step 6 opened.
    // Reaching step 0 again at the very end would add none, as steps 15 and 0 are both positive.
    EXPECT_EQ(kinds, expected);
}

// Divide speeds the clock up and Multiply slows it down. At tempo 120, "1/16" gives 2 beats x 4 =
// 8 steps a second; Divide 2 makes that 16, and Multiply 4 brings it down to 4. With "1s" the
// tempo plays no part: Divide 6 over Multiply 2 gives 3.
TEST(Korvane_SeqClock, StepRatesFollowTimeDivideAndMultiply) {
    struct Row {
        std::int32_t time;
        float divide;
        std::int32_t multiply;
        double tempo, perSecond;
    };
    const Row rows[] = {
        {0, 1, 1, 120, 8}, // "1/16": four steps per beat
        {0, 2, 1, 120, 16}, {0, 2, 4, 120, 4},
        {0, 1, 1, 90, 6},   {1, 4, 1, 120, 2}, // "1/1": one step per four beats, times Divide
        {2, 3, 1, 120, 3},                     // "1s": Divide steps per second
        {2, 6, 2, 60, 3},
    };
    for (const Row& row : rows) {
        KorvaneRenderRig r(44100.0f, 0);
        numberSteps(r);
        r.params().seqTime = row.time;
        r.params().seqDivide = row.divide;
        r.params().seqMultiply[3] = row.multiply;
        r.context().tempo = row.tempo;
        const int changes = stepChanges(r, 2.0);
        // A step may fall just inside or outside the counted time, hence the tolerance of one
        // change.
        EXPECT_NEAR(changes, 2.0 * row.perSecond, 1.0)
            << row.time << " " << row.divide << " " << row.multiply;
    }
    // The 64 here is 16 samples a unit times 4 steps a beat, not the length of a chunk. The result
    // is about 0.00267 steps a unit.
    EXPECT_DOUBLE_EQ(Korvane_SeqClock::stepsPerUnit(0, 1.0f, 120.0, 48000.0),
                     64.0 * 120.0 / (60.0 * 48000.0));
}

// The modes differ in the phase a starting voice takes: the one it had, the one the song position
// gives, or 0.
TEST(Korvane_SeqClock, VoiceStartByGateTrigger) {
    for (std::int32_t mode : {0, 1, 2}) {
        KorvaneRenderRig r(48000.0f, 0);
        numberSteps(r);
        r.params().seqGateTrigger = mode;
        r.context().tempo = 120.0;
        // Moves the clock on by about one step first, so that a phase that carried on can be told
        // from one that restarted.
        for (int k = 0; k < 100; ++k)
            r.chunk();
        const double before = r.voice().rowPhase[0];
        r.context().songPosition = 2.5; // quarters: 10 steps of "1/16" into the 16-step row
        r.voice().needsInit = 1;
        r.chunk(0, 1);
        const double rate = Korvane_SeqClock::stepsPerUnit(0, 1.0f, 120.0, 48000.0);
        const double phase = r.voice().rowPhase[0];
        // The one unit rendered has already moved the clock, so each expected phase includes one
        // rate. The free-running phase also wraps at the row's 16 steps.
        const double expected[3] = {std::fmod(before + rate, 16.0), 10.0 + rate, rate}; // free, sync, gate
        EXPECT_NEAR(phase, expected[mode], 1e-6) << mode;
        EXPECT_EQ(r.voice().rowLastStep[0], static_cast<int>(phase));
        EXPECT_NEAR(r.voice().morphPhase, 0.0, 1e-9);
    }
}

// A morph source and the running phase exclude each other. With a source selected, its value times
// the depth is added to the morph setting; without one, the depth sets how fast the phase runs.
TEST(Korvane_SeqClock, MorphByPhaseOrBySource) {
    // Snapshot k holds 10 k percent everywhere.
    auto fillSnapshots = [](KorvaneRenderRig& r) {
        for (int k = 0; k < 8; ++k)
            for (float& v : r.rig.osc->sequencer.stepTable[k])
                v = 10.0f * k;
    };
    {
        KorvaneRenderRig r(44100.0f, 0);
        fillSnapshots(r);
        // Map 1 reads the test buffer, which is filled with 0.25. Times the depth of 2, that adds
        // 0.5 to the morph setting of 3.
        r.params().modMap1Source = ktest::kTestBuffer;
        r.params().selectors[S::kSnapshotModSource] = M::kMap1;
        r.params().snapshotModDepth = 2.0f;
        r.params().snapshotMorph = 3.0f;
        r.fill(ktest::kTestBuffer, 0.25f);
        r.chunk();
        r.chunk();
        EXPECT_NEAR(r.voice().sourceValues[M::kSeq + 3], 0.35f, 1e-6f); // m = 3.5: snapshots 3 and 4
        // The morph runs past the last snapshot here, so 70 percent blends with the 0 percent of
        // snapshot 0 and gives 35.
        r.params().snapshotMorph = 7.0f;
        r.chunk();
        EXPECT_NEAR(r.voice().sourceValues[M::kSeq + 3], 0.35f, 1e-6f); // 7.5 blends 7 and 0 half and half
        EXPECT_EQ(r.voice().morphPhase, 0.0);
    }
    {
        KorvaneRenderRig r(44100.0f, 0);
        fillSnapshots(r);
        // No source is selected in this block, so the depth drives the phase: 120 x 1 / 480 is
        // 0.25 snapshots a second.
        r.params().snapshotModDepth = 1.0f;
        r.context().tempo = 120.0;
        for (int k = 0; k < static_cast<int>(2.0 * 44100.0 / 64.0); ++k)
            r.chunk();
        // tempo x D / 480 snapshots per second: 0.5 after two seconds.
        EXPECT_NEAR(r.voice().morphPhase, 0.5, 0.01);
        // The expected value is worked out from the phase actually reached. At 0.5, halfway from 0
        // to 10 percent, it is 0.05.
        EXPECT_NEAR(r.voice().sourceValues[M::kSeq + 3],
                    0.01f * 10.0f * static_cast<float>(r.voice().morphPhase), 1e-3f);
    }
}

// Renders the same voice twice, while the context names voice 1 as the current one and then voice
// 0. Only the second render may touch the display data, which the voices share.
TEST(Korvane_SeqClock, DisplayDataComesFromTheCurrentVoiceOnly) {
    KorvaneRenderRig r(44100.0f, 0);
    ASSERT_GE(r.rig.osc->getVoiceCount(), 2);
    numberSteps(r);
    Korvane_SequencerData& d = r.rig.osc->sequencer;
    d.morphMark.store(0);
    r.context().currentVoice = 1;
    r.context().samplePosition = 4096;
    r.chunk(0, 4, 0);
    EXPECT_EQ(d.morphMark.load(), 0u);
    for (float x : d.stepIndicators)
        EXPECT_EQ(x, 0.0f);
    r.context().currentVoice = 0;
    r.context().samplePosition = 8192;
    r.chunk(2, 2, 0);
    EXPECT_EQ(d.morphMark.load(), 8194u);
    const int step = r.voice().rowLastStep[0];
    for (int s = 0; s < 16; ++s) {
        EXPECT_EQ(d.stepIndicators[s], s == step ? 1.0f : 0.0f) << s;
        EXPECT_FLOAT_EQ(d.morphedSteps[s], (s + 1) * 0.01f) << s;
    }
    // The snapshots hold equal steps here, so the meter, not the steps, is what shows the morph
    // standing at snapshot 0.
    EXPECT_FLOAT_EQ(d.snapshotMeter, 0.0f);
}

// A refresh whose inputs stand leaves the data as they are; whatever moved since the last one (a
// step of either snapshot, the morph, a row's step, the data rewritten by another writer, which
// moves the mark) gets what a first refresh would write.
TEST(Korvane_SeqClock, ADisplayRefreshWritesWhatMovedSinceTheLast) {
    using Change = void (*)(Korvane_OscVoice&, Korvane_OscParams&, Korvane_SequencerData&);
    // The change runs between two refreshes, so the second one starts from the first one's output
    // and has to bring it up to date.
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"nothing", [](Korvane_OscVoice&, Korvane_OscParams&, Korvane_SequencerData&) {}},
        {"snapshot a",
         [](Korvane_OscVoice&, Korvane_OscParams&, Korvane_SequencerData& d) { d.stepTable[2][5] = -40.0f; }},
        {"snapshot b",
         [](Korvane_OscVoice&, Korvane_OscParams&, Korvane_SequencerData& d) { d.stepTable[3][15] = 70.0f; }},
        {"morph",
         [](Korvane_OscVoice& v, Korvane_OscParams&, Korvane_SequencerData&) { v.morphPhase = 0.75; }},
        {"snapshots",
         [](Korvane_OscVoice&, Korvane_OscParams& p, Korvane_SequencerData&) { p.snapshotMorph = 5.25f; }},
        {"row step",
         [](Korvane_OscVoice& v, Korvane_OscParams&, Korvane_SequencerData&) { v.rowLastStep[1] = 9; }},
        {"rows", [](Korvane_OscVoice& v, Korvane_OscParams&, Korvane_SequencerData&) { v.rowCount = 1; }},
        {"another writer",
         [](Korvane_OscVoice&, Korvane_OscParams&, Korvane_SequencerData& d) {
             // Overwrites the output and moves the mark from 100 to 108, so the second refresh
             // finds a mark that it didn't leave there.
             for (float& x : d.morphedSteps)
                 x = 0.5f;
             d.snapshotMeter = 7.0f;
             d.morphMark.store(d.morphMark.load() + 8);
         }},
    };
    for (const Case& c : cases) {
        KorvaneRenderRig r(44100.0f, 0);
        Korvane_SequencerData& d = r.rig.osc->sequencer;
        // A step differs from its neighbours and from the same step of the other snapshots, and
        // every third one is negative, so reading the wrong place shows.
        for (int k = 0; k < 8; ++k)
            for (int s = 0; s < 16; ++s)
                d.stepTable[k][s] = static_cast<float>(10 * k + s) * (s % 3 ? 1.0f : -1.0f);
        Korvane_OscVoice& v = r.voice();
        Korvane_OscParams& p = r.params();
        p.snapshotMorph = 2.0f;
        v.morphPhase = 0.25;
        v.rowCount = 2;
        v.rowLastStep[0] = 3;
        v.rowLastStep[1] = 12;
        Korvane_SeqClock::writeDisplay(v, p, d, 100);
        c.change(v, p, d);
        Korvane_SeqClock::writeDisplay(v, p, d, 164);
        // Adding 32, four times round the 8 snapshots, leaves the result as it is and keeps the
        // argument positive should the other parts sum below zero. Without a change, 2 + 32 + 0.25
        // gives snapshots 2 and 3 with fraction 0.25.
        const Korvane_SeqClock::Morph m = Korvane_SeqClock::morphAt(p.snapshotMorph + 32.0 + v.morphPhase);
        EXPECT_EQ(d.morphMark.load(), 164u) << c.name;
        for (int s = 0; s < 16; ++s) {
            const float a = d.stepTable[m.a][s], b = d.stepTable[m.b][s];
            // The comparison is exact, so writing this expression in another order of operations
            // could change the last bit and fail the test.
            EXPECT_EQ(d.morphedSteps[s], (a + (b - a) * m.fraction) * 0.01f) << c.name << " step " << s;
            // The second row's step counts only while two rows are in use. In the "rows" case step
            // 12 has to go dark although rowLastStep[1] still holds it.
            const bool shown = s == v.rowLastStep[0] || (v.rowCount > 1 && s == v.rowLastStep[1]);
            EXPECT_EQ(d.stepIndicators[s], shown ? 1.0f : 0.0f) << c.name << " step " << s;
        }
        // The meter gives the morph as one number: 2.25 without a change, 5.5 when the setting
        // moves to 5.25.
        EXPECT_EQ(d.snapshotMeter, static_cast<float>(m.a) + m.fraction) << c.name;
    }
}

// The morph phase's step is kept between units; a new tempo, depth or rate steps by its own.
TEST(Korvane_SeqClock, TheMorphStepFollowsTempoDepthAndRate) {
    struct Case {
        const char* name;
        double tempo;
        float depth;
        double rate;
    };
    const Case cases[] = {{"same", 120.0, 1.0f, 44100.0},
                          {"tempo", 97.0, 1.0f, 44100.0},
                          {"depth", 120.0, -2.5f, 44100.0},
                          {"rate", 120.0, 1.0f, 48000.0}};
    for (const Case& c : cases) {
        KorvaneRenderRig r(44100.0f, 0);
        Korvane_OscVoice& v = r.voice();
        Korvane_OscParams& p = r.params();
        const Korvane_SequencerData& d = r.rig.osc->sequencer;
        p.snapshotModDepth = 1.0f;
        // Starting well above 0 lets the negative depth step back without a wrap.
        v.morphPhase = 4.0;
        // Two calls with the same inputs put a kept step in place before one of the inputs
        // changes.
        Korvane_SeqClock::advanceUnit(v, p, d, nullptr, 0, 120.0, 44100.0, false);
        Korvane_SeqClock::advanceUnit(v, p, d, nullptr, 0, 120.0, 44100.0, false);
        const double before = v.morphPhase;
        p.snapshotModDepth = c.depth;
        Korvane_SeqClock::advanceUnit(v, p, d, nullptr, 0, c.tempo, c.rate, false);
        // The 16 is the length of a unit in samples. Tempo 120, depth 1 and 44100 Hz give a step
        // of about 0.00009, and depth -2.5 turns it negative. As the comparison is exact, a step
        // left over from the old inputs would fail it.
        EXPECT_EQ(v.morphPhase, before + 16.0 * c.tempo * c.depth / (480.0 * c.rate)) << c.name;
    }
}

// Units in one call advance as that many calls of one unit would, bit for bit, whether the morph
// stands after the first unit (no phase step, a source no row writes) or moves (a phase step, a
// source a row writes), gates sent included.
TEST(Korvane_SeqClock, UnitsInOneCallAdvanceAsOneByOne) {
    struct Case {
        const char* name;
        std::int32_t source;
        float depth;
        double phase;
    };
    // From 7.999 the phase passes 8 in the eighth unit, so the runs of three or four units a call
    // cross from the last snapshot to the first. The case with negative zeros checks that both
    // ways of calling leave a standing phase with the same sign.
    const Case cases[] = {
        {"phase steps", M::kNone, 1.5f, 7.999},
        {"phase stands", M::kNone, 0.0f, 2.5},
        {"negative zero", M::kNone, -0.0f, -0.0},
        {"source no row writes", M::kMap1, 3.0f, 1.0},
        {"source a row writes", M::kSeq + 3, 6.0f, 0.0},
        {"source of a row not in use", M::kSeq + 1, 6.0f, 0.0},
    };
    // These count what happened over all the cases, so that two clocks standing still can't pass
    // for two that agree.
    int gateChanges = 0, stepChanges = 0, stepsKept = 0;
    for (const Case& c : cases)
        for (const int variant : {0, 1, 2, 3, 4, 5, 6, 7})
            for (std::int32_t units = 1; units <= 4; ++units) {
                // The three bits of the variant choose the rows, the voice start and the tempo,
                // which covers all eight combinations.
                const bool threeRows = (variant & 1) != 0, starting = (variant & 2) != 0;
                // About 1.5 steps a unit (the steps and gates move each unit) or 0.3 (units stay on a step).
                const double tempo = (variant & 4) != 0 ? 1400.0 : 7000.0;
                SCOPED_TRACE(testing::Message()
                             << c.name << (threeRows ? " three rows" : " one row") << " units " << units
                             << (starting ? " starting" : "") << " tempo " << tempo);
                KorvaneRenderRig one(44100.0f, 0), many(44100.0f, 0);
                for (KorvaneRenderRig* r : {&one, &many}) {
                    Korvane_SequencerData& d = r->rig.osc->sequencer;
                    // Every third step is 0; of the others the odd ones are positive and the even
                    // ones negative, so gates open and close along a row. The 7k sets the
                    // snapshots apart.
                    for (int k = 0; k < 8; ++k)
                        for (int s = 0; s < 16; ++s)
                            d.stepTable[k][s] = s % 3 == 0 ? 0.0f : (s % 2 ? 1.0f : -1.0f) * (7 * k + s);
                    useRows(*r, threeRows, false, threeRows);
                    r->params().seqDivide = 9.0f;
                    r->context().tempo = tempo;
                    // One ordinary chunk sets up the rows from the selectors and the tempo. The
                    // morph's source, depth and phase are written after it, so the chunk can't
                    // move them on.
                    r->chunk();
                    r->params().selectors[S::kSnapshotModSource] = c.source;
                    r->params().snapshotModDepth = c.depth;
                    r->voice().morphPhase = c.phase;
                    // The clock is called directly from here on, so the source values that the
                    // morph may read are put in by hand.
                    r->voice().sourceValues[M::kMap1] = 0.3f;
                    r->voice().sourceValues[M::kSeq + 3] = 0.2f;
                }
                ASSERT_EQ(one.voice().rowCount, threeRows ? 3 : 1);
                const Korvane_SequencerData& d = one.rig.osc->sequencer;
                std::uint8_t gatesBefore[4];
                std::copy(std::begin(one.voice().gateLanes), std::end(one.voice().gateLanes), gatesBefore);
                std::int32_t stepBefore = one.voice().rowLastStep[0];
                for (int k = 0; k < 3; ++k) {
                    // The tempo of 120 passed here steps the morph, while the rows keep the rate
                    // that the chunk set up from the context's tempo. The start flag goes to the
                    // first unit of the first round only, to match one start in the call that
                    // takes all units at once.
                    for (std::int32_t u = 0; u < units; ++u)
                        Korvane_SeqClock::advanceUnit(one.voice(), one.params(), d, one.rig.osc, 0, 120.0,
                                                      44100.0, starting && k == 0 && u == 0);
                    Korvane_SeqClock::advanceUnits(many.voice(), many.params(), many.rig.osc->sequencer,
                                                   many.rig.osc, 0, 120.0, 44100.0, starting && k == 0,
                                                   units);
                    const Korvane_OscVoice &a = one.voice(), &b = many.voice();
                    // Bit patterns are compared because == takes -0.0 and 0.0 for equal.
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(a.morphPhase),
                              std::bit_cast<std::uint64_t>(b.morphPhase))
                        << k;
                    for (int row = 0; row < 4; ++row) {
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(a.rowPhase[row]),
                                  std::bit_cast<std::uint64_t>(b.rowPhase[row]))
                            << k;
                        ASSERT_EQ(a.rowLastStep[row], b.rowLastStep[row]) << k;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.rowValue[row]),
                                  std::bit_cast<std::uint32_t>(b.rowValue[row]))
                            << k;
                        ASSERT_EQ(a.gateLanes[row], b.gateLanes[row]) << k;
                    }
                    for (int i = 0; i < M::kListSize; ++i)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(a.sourceValues[i]),
                                  std::bit_cast<std::uint32_t>(b.sourceValues[i]))
                            << k << " source " << i;
                    gateChanges += !std::equal(std::begin(a.gateLanes), std::end(a.gateLanes), gatesBefore);
                    stepChanges += a.rowLastStep[0] != stepBefore;
                    // Single units are left out, as only a call of several can have units that
                    // share a step.
                    stepsKept += units > 1 && a.rowLastStep[0] == stepBefore;
                    std::copy(std::begin(a.gateLanes), std::end(a.gateLanes), gatesBefore);
                    stepBefore = a.rowLastStep[0];
                }
            }
    EXPECT_GT(gateChanges, 20) << "the cases show nothing";
    EXPECT_GT(stepChanges, 20) << "the cases show nothing";
    EXPECT_GT(stepsKept, 20) << "no unit stays on a step";
}

// A render's units take the clock as chunks of one unit each would, bit for bit: its state and
// values, and a lag that reads a row through the chunk's steps (its level sums what each step
// read), whether the clock's morph moves by its phase or by an import that moves through the chunk.
TEST(Korvane_SeqClock, ARendersUnitsTakeTheClockAsChunksOfOneUnit) {
    struct Case {
        const char* name;
        std::int32_t lagSource, morphSource;
    };
    const Case cases[] = {
        {"nothing reads a row", M::kNone, M::kNone},
        {"a lag reads Seq16", M::kSeq + 3, M::kNone},
        {"a lag reads Seq4", M::kSeq, M::kNone},
        {"a moving import morphs", M::kNone, M::kAdsr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One rig renders its 4 units in one call, the other renders them one at a time; both are
        // otherwise set up alike.
        KorvaneRenderRig whole(44100.0f, 0), units(44100.0f, 0);
        for (KorvaneRenderRig* r : {&whole, &units}) {
            Korvane_SequencerData& d = r->rig.osc->sequencer;
            for (int k = 0; k < 8; ++k)
                for (int s = 0; s < 16; ++s)
                    d.stepTable[k][s] = s % 3 == 0 ? 0.0f : (s % 2 ? 1.0f : -1.0f) * (7 * k + s);
            Korvane_OscParams& p = r->params();
            // With Seq4 in use there are two rows, steps 0 to 3 and 4 to 15, so the two lag cases
            // read different rows.
            useRows(*r, true, false, false);
            p.seqDivide = 9.0f;
            p.selectors[S::kLagInput] = c.lagSource;
            p.lagTime[0][0] = p.lagTime[0][1] = 3.0f;
            r->listenTo(M::kLag);
            p.selectors[S::kSnapshotModSource] = c.morphSource;
            // With a morph source the depth scales the import, and without one it drives the
            // phase, so this one setting serves both kinds of case.
            p.snapshotModDepth = 4.0f;
            r->context().tempo = 7000.0; // about 1.5 steps a unit
        }
        // The import's window climbs through every chunk, so its value moves unit by unit.
        const std::int32_t envelope = whole.params().adsr1Buffer;
        int lagMoves = 0, stepMoves = 0;
        float lastLag = 0.0f;
        std::int32_t lastStep = -1;
        for (int k = 0; k < 12; ++k) {
            // Both rigs get the same 16 window values. They climb on over three chunks, then start
            // again from 0.
            for (KorvaneRenderRig* r : {&whole, &units})
                for (int i = 0; i < 16; ++i)
                    r->context().modWindows[envelope][i] = 0.05f * static_cast<float>(i + 16 * (k % 3));
            whole.chunk(0, 4);
            for (std::int32_t u = 0; u < 4; ++u)
                units.chunk(u, 1);
            const Korvane_OscVoice &a = whole.voice(), &b = units.voice();
            for (int row = 0; row < 4; ++row) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(a.rowPhase[row]),
                          std::bit_cast<std::uint64_t>(b.rowPhase[row]))
                    << k;
                ASSERT_EQ(a.rowLastStep[row], b.rowLastStep[row]) << k;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a.rowValue[row]),
                          std::bit_cast<std::uint32_t>(b.rowValue[row]))
                    << k;
                ASSERT_EQ(a.gateLanes[row], b.gateLanes[row]) << k;
            }
            for (const std::int32_t source : {M::kSeq, M::kSeq + 1, M::kSeq + 2, M::kSeq + 3, M::kLag})
                ASSERT_EQ(std::bit_cast<std::uint32_t>(a.sourceValues[source]),
                          std::bit_cast<std::uint32_t>(b.sourceValues[source]))
                    << k << " source " << source;
            lagMoves += a.sourceValues[M::kLag] != lastLag;
            stepMoves += a.rowLastStep[0] != lastStep;
            lastLag = a.sourceValues[M::kLag];
            lastStep = a.rowLastStep[0];
        }
        EXPECT_GT(stepMoves, 5) << "the clock does not move";
        // The lag follows a row only in the two cases that give it one, so movement is asked of
        // those alone.
        if (c.lagSource != M::kNone) {
            EXPECT_GT(lagMoves, 5) << "the lag does not move";
        }
    }
}

// Rows set up again after one of their inputs changed are the rows a fresh voice sets up from the
// new inputs: the kept rows stand only while every input does.
TEST(Korvane_SeqClock, RowsSetUpAgainFollowEachInputThatChanged) {
    // These starting values put Seq4 in use and so give rows of 4 and 12 steps. Each output has
    // its own Multiply, so a row that took another output's value would show in its rate.
    struct Inputs {
        double tempo = 120.0, rate = 44100.0;
        std::int32_t time = 0;
        float divide = 3.0f;
        std::int32_t multiply[4] = {1, 2, 3, 4};
        bool seq4 = true, seq8 = false, seq12 = false;
    };
    const auto apply = [](const Inputs& in, Korvane_OscVoice& v, Korvane_OscParams& p) {
        p.seqTime = in.time;
        p.seqDivide = in.divide;
        std::copy(std::begin(in.multiply), std::end(in.multiply), p.seqMultiply);
        // The rows depend on the use counts, which are written here directly instead of being
        // derived from selectors. Seq8 gets 2, since a count above 1 has to mean in use just as 1
        // does.
        v.sourceUseCounts[M::kSeq] = in.seq4 ? 1 : 0;
        v.sourceUseCounts[M::kSeq + 1] = in.seq8 ? 2 : 0;
        v.sourceUseCounts[M::kSeq + 2] = in.seq12 ? 1 : 0;
        Korvane_SeqClock::setUpRows(v, p, in.tempo, in.rate);
    };
    struct Case {
        const char* name;
        void (*change)(Inputs&);
    };
    const Case cases[] = {
        {"nothing", [](Inputs&) {}},
        {"tempo", [](Inputs& in) { in.tempo = 97.0; }},
        {"rate", [](Inputs& in) { in.rate = 48000.0; }},
        {"time", [](Inputs& in) { in.time = 2; }},
        {"divide", [](Inputs& in) { in.divide = 5.0f; }},
        {"multiply of the first row", [](Inputs& in) { in.multiply[0] = 7; }},
        {"multiply of the last row", [](Inputs& in) { in.multiply[3] = 2; }},
        {"Seq4 unused", [](Inputs& in) { in.seq4 = false; }},
        {"Seq8 in use", [](Inputs& in) { in.seq8 = true; }},
        {"Seq12 in use", [](Inputs& in) { in.seq12 = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One voice is set up before and after the change, the other only after it, so the second
        // has no earlier rows to carry over.
        auto kept = std::make_unique<Korvane_OscVoice>(), fresh = std::make_unique<Korvane_OscVoice>();
        Korvane_OscParams keptBlock{}, freshBlock{};
        Inputs in;
        apply(in, *kept, keptBlock);
        c.change(in);
        apply(in, *kept, keptBlock);
        apply(in, *fresh, freshBlock);
        ASSERT_EQ(kept->rowCount, fresh->rowCount);
        for (int r = 0; r < fresh->rowCount; ++r) {
            EXPECT_EQ(kept->rowId[r], fresh->rowId[r]) << r;
            EXPECT_EQ(kept->rowFirst[r], fresh->rowFirst[r]) << r;
            EXPECT_EQ(kept->rowLength[r], fresh->rowLength[r]) << r;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(kept->rowRate[r]),
                      std::bit_cast<std::uint32_t>(fresh->rowRate[r]))
                << r;
        }
    }
}

// A step's value changed between two calls of units (the clock standing on that step, its morph
// standing) is what the next call's first unit reads, as unit by unit.
TEST(Korvane_SeqClock, UnitsInOneCallReadAStepChangedSinceTheLastCall) {
    KorvaneRenderRig one(44100.0f, 0), many(44100.0f, 0);
    for (KorvaneRenderRig* r : {&one, &many}) {
        numberSteps(*r);
        r->params().seqDivide = 1.0f; // far less than a step a unit: the calls stay on their step
        r->chunk();
    }
    // With a single row, rowLastStep[0] names the one step that the clock reads.
    ASSERT_EQ(one.voice().rowCount, 1);
    int changesSeen = 0;
    for (int k = 0; k < 6; ++k) {
        for (KorvaneRenderRig* r : {&one, &many}) {
            const std::int32_t step = r->voice().rowLastStep[0];
            ASSERT_GE(step, 0);
            // Writes the step in all the snapshots, so the blend gives the new value wherever the
            // morph stands. The value climbs from 40 to 90 percent and never repeats.
            for (auto& snapshot : r->rig.osc->sequencer.stepTable)
                snapshot[step] = static_cast<float>(40 + 10 * k);
        }
        for (std::int32_t u = 0; u < 2; ++u)
            Korvane_SeqClock::advanceUnit(one.voice(), one.params(), one.rig.osc->sequencer, one.rig.osc, 0,
                                          120.0, 44100.0, false);
        // Both units go in one call here. A step value kept from the call before would show as the
        // percentage of the last round.
        Korvane_SeqClock::advanceUnits(many.voice(), many.params(), many.rig.osc->sequencer, many.rig.osc, 0,
                                       120.0, 44100.0, false, 2);
        const float a = one.voice().sourceValues[M::kSeq + 3], b = many.voice().sourceValues[M::kSeq + 3];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << k;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(one.voice().rowValue[0]),
                  std::bit_cast<std::uint32_t>(many.voice().rowValue[0]))
            << k;
        // For k = 2 the step holds 60 and the source has to read exactly 60 * 0.01f. A clock that
        // moved on to the next step within the call reads that step's own number, and the round
        // isn't counted.
        changesSeen += a == (40.0f + 10.0f * static_cast<float>(k)) * 0.01f;
    }
    EXPECT_GT(changesSeen, 3) << "the calls do not stay on a changed step";
}
