/*
 * Tests a step sequencer module through a voice rig: its parameter records, value names and
 * storage addresses, and the routine that blends two neighbouring snapshots of sixteen steps into
 * display meters. The meter tests write a morph value into the oscillator's parameters, run the
 * routine and read the result back from the oscillator's sequencer data. A refresh also depends on
 * the running sample position and on morphMark, which holds the position last covered, so repeated
 * calls have to move forward. The last test reaches the same meters through whole engine blocks.
 */
#include "KorvaneVoiceRig.h"
#include "engine/AM_HostBlock.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ktest::KorvaneVoiceRig;

namespace {

// Runs the sequencer's process routine for one chunk at the given running sample position.
void runSnapshots(KorvaneVoiceRig& rig, std::int64_t samplePosition, std::int32_t chunkStart = 0) {
    AM_RunRecord record;
    record.module = rig.sequencer;
    record.parameterBlock = rig.sequencer->getSharedState();
    rig.context().samplePosition = samplePosition;
    std::int32_t start = chunkStart, length = 4;
    AM_ProcessRoutine routine = rig.sequencer->getProcessRoutine(rig.context());
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // expectations still run.
    ASSERT_EQ(routine, &Korvane_Sequencer::processSnapshots);
    routine(start, length, record, rig.context());
}

// Snapshot a, step s holds a value that tells both apart: 10 a + s, negated on odd steps.
void fillSteps(Korvane_Osc& osc) {
    // Snapshot 2, step 3 holds -23, for example. The largest magnitude is 85 (snapshot 7, step
    // 15), inside the -100 to 100 range of the step parameters.
    for (int a = 0; a < 8; ++a)
        for (int s = 0; s < 16; ++s)
            osc.sequencer.stepTable[a][s] = static_cast<float>((10 * a + s) * (s % 2 ? -1 : 1));
}

} // namespace

TEST(Korvane_Sequencer, RecordsCarryTheirIndexAndTheirNumberedNames) {
    KorvaneVoiceRig rig;
    Korvane_Sequencer& seq = *rig.sequencer;
    struct Case {
        int index;
        const char* name;
        std::uint32_t type;
        float minValue, maxValue;
        std::uint32_t flags;
    };
    // The rows sit on the edges of each numbered group, where an offset error would show. Steps
    // count from 43 in rows of sixteen, so snapshot 8, step 16 is 43 + 7 * 16 + 15 = 170, the last
    // index.
    const Case cases[] = {
        {0, "Time", 0, 0, 2, 0x4},     {1, "Div", 1, 1, 16, 0x7},       {2, "gate", 0, 0, 2, 0x4},
        {3, "Mul1", 0, 1, 16, 0x4},    {6, "Mul4", 0, 1, 16, 0x4},      {7, "SnMo", 1, 0, 8, 0x207},
        {8, "SnMS", 0, 0, 74, 0x4},    {9, "SnMD", 1, -8, 8, 0x7},      {10, "SnpM", 3, 0, 8, 0},
        {11, "SVM1", 3, -1, 1, 0},     {26, "SVM16", 3, -1, 1, 0},      {27, "SRL1", 3, 0, 1, 0},
        {42, "SRL16", 3, 0, 1, 0},     {43, "V1_1", 1, -100, 100, 0},   {58, "V1_16", 1, -100, 100, 0},
        {59, "V2_1", 1, -100, 100, 0}, {170, "V8_16", 1, -100, 100, 0},
    };
    for (const Case& c : cases) {
        const ParameterInfo* info = seq.getParameterInfo(c.index);
        // Has to stop the test on null, because the lines below read through the pointer.
        ASSERT_NE(info, nullptr) << c.index;
        EXPECT_STREQ(info->shortName, c.name) << c.index;
        EXPECT_EQ(info->type, c.type) << c.name;
        EXPECT_EQ(info->minValue, c.minValue) << c.name;
        EXPECT_EQ(info->maxValue, c.maxValue) << c.name;
        EXPECT_EQ(info->flags, c.flags) << c.name;
    }
    EXPECT_STREQ(seq.getParameterInfo(1)->longName, "Divide");
    EXPECT_STREQ(seq.getParameterInfo(7)->longName, "Snapshot Morph");
    EXPECT_STREQ(seq.getParameterInfo(100)->longName, seq.getParameterInfo(100)->shortName);
    EXPECT_EQ(seq.getParameterInfo(2)->defaultValue, 2.0f);
    for (int i = 0; i < Korvane_Sequencer::kParameterCount; ++i)
        EXPECT_EQ(seq.getParameterInfo(i)->ParamID, static_cast<std::uint32_t>(i));
    EXPECT_EQ(seq.getParameterInfo(171), nullptr);
    // Built once: every sequencer hands out the same records.
    Korvane_Sequencer other(nullptr, rig.osc);
    // Compares addresses, not contents: a second sequencer, built here without an engine, must
    // return the very same record.
    EXPECT_EQ(other.getParameterInfo(59), seq.getParameterInfo(59));
    EXPECT_GE(rig.engine.getParameter("Seq1", "V8_16"), 0);
}

TEST(Korvane_Sequencer, ValueNamesForTimeGateAndTheMorphSource) {
    KorvaneVoiceRig rig;
    // Packs the count and at most the first three names into one string, such as
    // "3:free|sync|gate". With a count of 0 the loop never touches list, which may still be null,
    // and the result is "0:".
    auto names = [&](int i) {
        const AM_NameSlot* list = nullptr;
        const int n = rig.sequencer->getParameterValueNames(i, list);
        std::string out;
        for (int k = 0; k < n && k < 3; ++k)
            out += std::string(k ? "|" : "") + list[k];
        return std::to_string(n) + ":" + out;
    };
    EXPECT_EQ(names(0), "3:1/16|1/1|1s");
    EXPECT_EQ(names(2), "3:free|sync|gate");
    // The selector runs from 0 to 74 with both ends included, hence 75 names.
    EXPECT_EQ(names(8), "75:none|Current|Pink");
    for (int i : {1, 3, 7, 9, 10, 43, 170, 171})
        EXPECT_EQ(names(i), "0:") << i;
}

TEST(Korvane_Sequencer, PointersReachTheBlockAndTheOwnersStepTableAndMeters) {
    KorvaneVoiceRig rig;
    Korvane_Sequencer& seq = *rig.sequencer;
    Korvane_OscParams& p = rig.params();
    Korvane_SequencerData& d = rig.osc->sequencer;
    // Parameters are spread over two owners: settings live in the parameter block, while meters
    // and the step table live in the oscillator's sequencer data. An index just outside either end
    // must give null.
    const std::pair<int, const void*> expected[] = {
        {0, &p.seqTime},
        {1, &p.seqDivide},
        {2, &p.seqGateTrigger},
        {3, &p.seqMultiply[0]},
        {6, &p.seqMultiply[3]},
        {7, &p.snapshotMorph},
        {8, &p.selectors[Korvane_OscSelector::kSnapshotModSource]},
        {9, &p.snapshotModDepth},
        {10, &d.snapshotMeter},
        {11, &d.morphedSteps[0]},
        {26, &d.morphedSteps[15]},
        {27, &d.stepIndicators[0]},
        {42, &d.stepIndicators[15]},
        {43, &d.stepTable[0][0]},
        {58, &d.stepTable[0][15]},
        {59, &d.stepTable[1][0]},
        {170, &d.stepTable[7][15]},
        {171, nullptr},
        {-1, nullptr},
    };
    for (const auto& [index, pointer] : expected)
        EXPECT_EQ(seq.getParameterPointer(index), pointer) << index;
    rig.set(rig.sequencer, 59 + 4, -37.5f); // V2_5
    EXPECT_EQ(d.stepTable[1][4], -37.5f);
    rig.set(rig.sequencer, 5, 12); // Mul3
    EXPECT_EQ(p.seqMultiply[2], 12);
}

TEST(Korvane_Sequencer, SmoothedSnapshotMorphTakesTheShortWayRound) {
    KorvaneVoiceRig rig;
    AM_ParaMan& manager = *rig.engine.getParameterManager();
    const std::int32_t id = rig.id(rig.sequencer, Korvane_Sequencer::kParamSnapshotMorph);
    manager.setParam(id, 7.5f, 0.0f, true);
    // From 7.5 to 0.5 is 1.0 upwards through the wrap at 8, but 7.0 downwards. At no more than
    // 0.03 per chunk the short way needs at least 34 chunks, so 60 leave room, whereas the long
    // way would need over 230.
    manager.setParam(id, 0.5f, 0.0f, false);
    float previous = 7.5f;
    bool wrapped = false;
    for (int chunk = 0; chunk < 60; ++chunk) {
        manager.processChunk();
        const float now = rig.params().snapshotMorph;
        if (now < previous)
            wrapped = true; // only the wrap from 8 to 0 goes down
        else
            EXPECT_LE(now - previous, 0.03f);
        previous = now;
        // A fall alone would also set wrapped if the value slid down the long way; this range
        // check rules that out, since such a slide passes through values between 0.5 and 7.5.
        EXPECT_TRUE(now >= 7.5f || now <= 0.5f) << chunk << " " << now;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_FLOAT_EQ(rig.params().snapshotMorph, 0.5f);
}

TEST(Korvane_Sequencer, SnapshotsMorphIntoTheMetersAtTheSnapshotMorphValue) {
    KorvaneVoiceRig rig;
    fillSteps(*rig.osc);
    Korvane_SequencerData& d = rig.osc->sequencer;
    struct Case {
        float morph;
        int a, b;
        float f, meter;
    };
    // The whole part of the morph picks snapshot a, the fraction weights its neighbour b, and 8
    // counts as 0. At 7.5, step 1 blends -71 and -1 to -36, which the meter shows as -0.36.
    const Case cases[] = {
        {7.5f, 7, 0, 0.5f, 7.5f},    {8.0f, 0, 1, 0.0f, 0.0f}, {0.0f, 0, 1, 0.0f, 0.0f},
        {2.25f, 2, 3, 0.25f, 2.25f}, {6.0f, 6, 7, 0.0f, 6.0f},
    };
    std::int64_t position = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.morph);
        rig.params().snapshotMorph = c.morph;
        // Each call moves 64 samples on, because a position at or below the mark of the previous
        // case would leave the meters untouched.
        runSnapshots(rig, position += 64);
        for (int s = 0; s < 16; ++s) {
            const float ta = d.stepTable[c.a][s], tb = d.stepTable[c.b][s];
            EXPECT_FLOAT_EQ(d.morphedSteps[s], (ta + (tb - ta) * c.f) * 0.01f) << s;
        }
        EXPECT_FLOAT_EQ(d.snapshotMeter, c.meter);
        EXPECT_EQ(d.morphMark.load(), static_cast<std::uint64_t>(position - 8));
    }
    // Full-scale steps read as +-1 on the meters.
    d.stepTable[3][0] = 100.0f;
    d.stepTable[3][1] = -100.0f;
    // A whole morph value has no fraction, so snapshot 3 is read alone and the results can be
    // compared exactly.
    rig.params().snapshotMorph = 3.0f;
    runSnapshots(rig, position += 64);
    EXPECT_EQ(d.morphedSteps[0], 1.0f);
    EXPECT_EQ(d.morphedSteps[1], -1.0f);
}

TEST(Korvane_Sequencer, MetersStayWhenThePositionIsEarlyOrAlreadyCovered) {
    KorvaneVoiceRig rig;
    fillSteps(*rig.osc);
    Korvane_SequencerData& d = rig.osc->sequencer;
    rig.params().snapshotMorph = 2.0f;
    // The sample position itself has to exceed 8, whatever the chunk start: 8 with start 3 gives p
    // = 8 + 3 - 8 = 3, which is past the mark of 0, and still nothing is refreshed.
    for (std::int64_t early : {0, 5, 8})
        runSnapshots(rig, early, 3);
    EXPECT_EQ(d.snapshotMeter, 0.0f);
    EXPECT_EQ(d.morphMark.load(), 0u);

    // The displayed voice's render marked a later position: nothing to do for this one.
    d.morphMark = 500;
    // A position equal to the mark counts as covered; p must be strictly greater, as the call with
    // chunk start 1 shows.
    runSnapshots(rig, 508); // p = 500
    runSnapshots(rig, 400);
    EXPECT_EQ(d.snapshotMeter, 0.0f);
    EXPECT_EQ(d.morphMark.load(), 500u);
    runSnapshots(rig, 508, 1); // p = 501
    EXPECT_EQ(d.snapshotMeter, 2.0f);
    EXPECT_EQ(d.morphMark.load(), 501u);
}

TEST(Korvane_Sequencer, BeforeResetTheRoutineOnlyLogs) {
    KorvaneVoiceRig rig;
    fillSteps(*rig.osc);
    rig.params().snapshotMorph = 4.5f;
    std::memset(rig.sequencer->getSharedState(), 0, 8); // as before the first reset
    {
        ktest::LogCapture log;
        // Position 4096 is far enough along to refresh the meters, so the cleared state is what
        // holds them back.
        runSnapshots(rig, 4096);
        EXPECT_EQ(log.count("no controller..."), 1);
    }
    EXPECT_EQ(rig.osc->sequencer.snapshotMeter, 0.0f);
    EXPECT_EQ(rig.osc->sequencer.morphMark.load(), 0u);
    rig.sequencer->reset();
    // The same position works now because the call that only logged left the mark at 0.
    runSnapshots(rig, 4096);
    EXPECT_EQ(rig.osc->sequencer.snapshotMeter, 4.5f);
}

TEST(Korvane_Sequencer, TheEngineRefreshesTheMetersOnceItHasRunPastItsFirstBlock) {
    KorvaneVoiceRig rig;
    fillSteps(*rig.osc);
    rig.set(rig.sequencer, Korvane_Sequencer::kParamSnapshotMorph, 5.5f);
    std::vector<float> input(128, 0.0f), left(128), right(128);
    auto block = [&] {
        AM_HostBlock& io = rig.engine.getHostBlock();
        io.frames = 128;
        io.inputs[0] = io.inputs[1] = input.data();
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        rig.engine.process();
    };
    block();
    // The position still reads 0 after the first block, too early for a refresh; the later blocks
    // carry it past 8.
    EXPECT_EQ(rig.context().samplePosition, 0);
    for (int k = 0; k < 60; ++k)
        block(); // the smoothed morph arrives
    EXPECT_GT(rig.context().samplePosition, 8);
    EXPECT_FLOAT_EQ(rig.params().snapshotMorph, 5.5f);
    EXPECT_FLOAT_EQ(rig.osc->sequencer.snapshotMeter, 5.5f);
    const Korvane_SequencerData& d = rig.osc->sequencer;
    // Morph 5.5 weights snapshots 5 and 6 equally: step 2 holds 52 and 62, whose mean of 57 reads
    // as 0.57.
    EXPECT_FLOAT_EQ(d.morphedSteps[2], (d.stepTable[5][2] + d.stepTable[6][2]) * 0.5f * 0.01f);
}
