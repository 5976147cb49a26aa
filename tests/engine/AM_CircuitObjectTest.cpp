/*
 * Builds circuits from fake child modules and checks how they are placed on channels, faded by
 * their Active switch and modulated while a chunk runs. The tests that run chunks add the children
 * first, engage the rig, then change parameters and call chunk. A SignalModule writes a constant
 * level into the work channels of the shared context, so the value found in a channel shows which
 * child ran and how much of it passed the fade. The modulation tests instead read the gain a child
 * saw during the chunk and compare it with the gain left afterwards.
 */
#include "engine/AM_CircuitObject.h"

#include "CircuitRig.h"
#include "engine/AM_MainLoopCircuit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using ktest::CircuitRig;
using ktest::FakeProcessor;
using ktest::SignalModule;

namespace {

// So low a rate keeps a whole fade within three chunks of 64 frames (192), so a test can check it
// frame by frame.
constexpr float kRate = 1000.0f; // a fade of 0.1854 s is 185 frames

// The base channel is added to the channel offsets of the children, as the first test shows with a
// base of 2.
AM_CircuitObject* makeCircuit(CircuitRig& rig, std::int32_t channels = 8, std::int32_t base = 0) {
    return rig.setRoot(new AM_CircuitObject(&rig.owner, "crc: Circuit", channels, base));
}

} // namespace

// Record channels are the base plus the child's own offset: with base 2, A at offset 0 reads
// channel 2, while B with offsets 2 and 4 reads channel 4 and writes channel 6.
TEST(AM_CircuitObject, RunRecordsFollowChildOrderWithChannelsAndBaseChannel) {
    CircuitRig rig;
    auto* c = makeCircuit(rig, 8, 2);
    auto* a = new SignalModule(&rig.owner, "A: First", 2, 1.0f);
    auto* b = new SignalModule(&rig.owner, "B: Second", 2, 2.0f);
    b->setChannelOffsets(2, 4);
    c->add(a);
    c->add(b);
    rig.engage();

    ASSERT_EQ(c->getRunRecordCount(), 2);
    const AM_RunRecord* ra = c->getRunRecord(0);
    const AM_RunRecord* rb = c->getRunRecord(1);
    EXPECT_EQ(ra->module, a);
    EXPECT_EQ(rb->module, b);
    EXPECT_EQ(ra->inputChannel, 2);
    EXPECT_EQ(rb->inputChannel, 4);
    EXPECT_EQ(rb->outputChannel, 6);
    EXPECT_EQ(ra->flags, 3);
    EXPECT_NE(ra->routine, nullptr);
    EXPECT_EQ(ra->parameterBlock, a->getSharedState());
    EXPECT_EQ(c->getRunOrderLength(), 2);

    // The input level 0.5 differs from both child levels, so a channel that still holds it was not
    // written by A or B.
    rig.chunk(0.5f);
    EXPECT_EQ(rig.context.work[2][0], 1.0f);
    EXPECT_EQ(rig.context.work[6][63], 2.0f);
    EXPECT_EQ(rig.context.work[0][0], 0.5f); // below the base channel: untouched
}

// Eight channels in groups of two give four records for one module. They share the module pointer
// but each has its own channels and voice state, so the groups do not mix: group 3 works on
// channels 6 and 7.
TEST(AM_CircuitObject, GroupingReplicatesATwoChannelChildAcrossEightChannels) {
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    c->setChannelGrouping(1);
    auto* a = new SignalModule(&rig.owner, "A: Grouped", 2, 1.0f, AM_ModuleFlag::kGroupReplicated);
    c->add(a);
    rig.engage();

    ASSERT_EQ(c->getRunRecordCount(), 4);
    EXPECT_EQ(a->instances, 4);
    for (std::int32_t g = 0; g < 4; ++g) {
        const AM_RunRecord* r = c->getRunRecord(g);
        EXPECT_EQ(r->module, a);
        EXPECT_EQ(r->inputChannel, 2 * g);
        EXPECT_EQ(r->outputChannel, 2 * g);
        EXPECT_EQ(r->voiceState, a->getVoiceState(g));
    }
    rig.chunk();
    // One chunk calls the module once for each group, not once for the whole circuit.
    EXPECT_EQ(a->runs, 4);
}

TEST(AM_CircuitObject, ChildNeedingMoreChannelsIsRefused) {
    ktest::LogCapture log;
    CircuitRig rig;
    auto* c = makeCircuit(rig, 2);
    // This module can live on the stack because a refused child is not linked into the circuit:
    // there is no run record and no first child to outlive it.
    SignalModule wide(&rig.owner, "W: Wide", 4, 1.0f);
    c->add(&wide);
    EXPECT_EQ(c->getRunRecordCount(), 0);
    EXPECT_EQ(c->firstChildModule(), nullptr);
    EXPECT_NE(
        log.joined().find("CIRCUIT ERROR: AudioObject W: Wide needs more Channels than available! 4 vs 2"),
        std::string::npos);
}

// Parameter order is fixed by kind and not by the order of the calls: routing selectors come
// first, then the Active switches, then the sync trigger, although the children were added before
// the selectors. The total is 2 + 1 + 1 = 4, because the child without the bypass flag gets no
// switch.
TEST(AM_CircuitObject, PublishesActiveSwitchesRoutingSelectorsAndSyncTrigger) {
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    c->add(new SignalModule(&rig.owner, "Delay12: Delay", 2, 1.0f, AM_ModuleFlag::kBypassable));
    c->add(new SignalModule(&rig.owner, "Plain: Plain", 2, 1.0f));
    EXPECT_EQ(c->addRoutingParameter(3, "", 1), 0);
    EXPECT_EQ(c->addRoutingParameter(2, "Side", 0), 1);
    c->enableSyncTrigger(true);
    c->enableSyncTrigger(true); // already on: no second parameter
    EXPECT_EQ(c->numParameters, 4);
    rig.engage();

    struct Row {
        std::int32_t index;
        const char* shortName;
        const char* longName;
        float maxValue, defaultValue;
        std::uint32_t flags;
    };
    // A selector with 3 choices runs from 0 to 2, so its maximum is the count less one. An empty
    // name falls back to the default long name, and the child name Delay12 is cut to the six
    // characters Delay1 in both names.
    const Row rows[] = {
        {0, "CrcR", "Circuit Routing ", 2, 1, 0x84},
        {1, "CrcR2", "Side", 1, 0, 0x84},
        {2, "Delay1", "Active Delay1", 1, 1, 0x84},
        {3, "CiTr", "Sync Trigger", 1, 1, 0x104},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shortName);
        const ParameterInfo* info = c->getParameterInfo(row.index);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->shortName, row.shortName);
        EXPECT_STREQ(info->longName, row.longName);
        EXPECT_EQ(info->kind(), AM_ParamKind::kInteger);
        EXPECT_EQ(info->maxValue, row.maxValue);
        EXPECT_EQ(info->defaultValue, row.defaultValue);
        // Only the low 16 bits are compared; the kind is checked through its own accessor above.
        EXPECT_EQ(info->flags & 0xFFFF, row.flags);
    }
    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(c->getParameterValueNames(2, names), 2);
    EXPECT_STREQ(names[0], "Off");
    EXPECT_STREQ(names[1], "On");
    EXPECT_EQ(c->getParameterValueNames(0, names), 0); // no list set
    // The Active switch is backed directly by the bypass entry in the circuit state, whereas the
    // sync trigger offers no storage to point at.
    EXPECT_EQ(c->getParameterPointer(2), &c->getCircuitState()->bypassEntries[0].value);
    EXPECT_EQ(c->getParameterPointer(3), nullptr);
}

// The only child is not bypassable, so index 0 matches no Active switch and the change must end in
// an alert.
TEST(AM_CircuitObject, BypassOfANonExistingModuleIsReported) {
    ktest::LogCapture log;
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    c->add(new SignalModule(&rig.owner, "A: A", 2, 1.0f));
    rig.engage();
    std::int32_t index = 0;
    float value = 0.0f, extra = 0.0f;
    c->parameterChanged(index, value, extra);
    EXPECT_NE(log.joined().find("ALERT: AM_CircuitObject got bypass info for non-existing Module"),
              std::string::npos);
}

// The run order is a list of record indices kept apart from the records. Emptying it leaves both
// records in place, and setModule then appends index 1 for B with new channels. The unknown name
// is logged and adds nothing, so the length stays 1.
TEST(AM_CircuitObject, SetModuleAppendsToTheRunOrderAndReportsUnknownNames) {
    ktest::LogCapture log;
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    auto* a = new SignalModule(&rig.owner, "A: First", 2, 1.0f);
    auto* b = new SignalModule(&rig.owner, "B: Second", 2, 2.0f);
    c->add(a);
    c->add(b);
    rig.engage();
    c->setRunOrderCount(0);
    c->setModule("B: Second", 0, 4);
    c->setModule("Z: Nobody", 0, 0);
    EXPECT_NE(log.joined().find("AM_CircuitObject::setModule( 'Z: Nobody' ) failed"), std::string::npos);
    EXPECT_EQ(c->getRunOrderLength(), 1);
    EXPECT_EQ(c->getRunOrderEntry(0), 1);

    rig.chunk();
    // A still has its record but is absent from the run order, so it does not run.
    EXPECT_EQ(a->runs, 0);
    EXPECT_EQ(b->runs, 1);
    EXPECT_EQ(rig.context.work[4][10], 2.0f);
}

// ---------------------------------------------------------------- bypass crossfade

class BypassFade : public ::testing::Test {
protected:
    // The child writes 1.0 on one channel. With a dry input of 0.0, each output frame is therefore
    // exactly the weight of the child in the crossfade, which the fade tests rely on.
    void SetUp() override {
        circuit = makeCircuit(rig);
        child = new SignalModule(&rig.owner, "Fx: Effect", 1, 1.0f, AM_ModuleFlag::kBypassable);
        circuit->add(child);
        rig.engage(kRate);
        rig.set(circuit, 0, 1.0f); // the default: no change
    }
    // This circuit has no routing selectors, so the child's Active switch is parameter 0.
    void setActive(bool on) { rig.set(circuit, 0, on ? 1.0f : 0.0f); }
    // Reads channel 0 as the latest chunk left it; the next chunk overwrites it, so values needed
    // later must be saved first.
    float out(int k) const { return rig.context.work[0][k]; }

    CircuitRig rig;
    AM_CircuitObject* circuit = nullptr;
    SignalModule* child = nullptr;
};

// The first frame after the switch is still fully wet and each one after it loses 1/185: frame 37
// gives 0.8. Four chunks are 256 frames, enough to cover the fade and the dry signal behind it.
TEST_F(BypassFade, SwitchingOffFadesLinearlyToTheDrySignalOverTheFadeTime) {
    rig.chunk(0.0f);
    EXPECT_EQ(out(5), 1.0f);
    setActive(false);
    const float step = 1.0f / 185.0f;
    int frame = 0;
    for (int chunkIndex = 0; chunkIndex < 4; ++chunkIndex) {
        rig.chunk(0.0f);
        for (int k = 0; k < 64; ++k, ++frame) {
            const float expected = frame < 185 ? 1.0f - frame * step : 0.0f;
            // The last crossfaded frame may already be dry: the split point is floored.
            ASSERT_NEAR(out(k), expected, frame >= 183 ? step : 1e-4) << "frame " << frame;
        }
    }
    // Once the fade is over the record must leave the crossfading state and rest at position 1,
    // fully dry.
    EXPECT_FALSE(circuit->getRunRecord(0)->crossfading);
    EXPECT_EQ(circuit->getRunRecord(0)->fadePosition, 1.0f);
}

TEST_F(BypassFade, SwitchingBackOnMidFadeReversesFromTheCurrentPosition) {
    setActive(false);
    rig.chunk(0.0f);
    // This is frame 63 of the fade, 1 - 63/185 or about 0.659. It is saved here because the next
    // chunk reuses the channel.
    const float reached = out(63);
    setActive(true);
    rig.chunk(0.0f);
    const float step = 1.0f / 185.0f;
    // The dry weight had moved on to 64/185 by the end of the chunk, so the reversed fade starts
    // one step below the last frame heard, at about 0.654, and is back at the saved value one
    // frame later.
    EXPECT_NEAR(out(0), reached - step,
                1e-4); // no jump: the weight of the dry signal keeps going from 64/185
    EXPECT_NEAR(out(1), reached, 1e-4);
    EXPECT_GT(out(63), out(1));
    // Counted since the child was made, so the two switches together cause at most one reset.
    EXPECT_EQ(child->resets, 1);
}

// Only the state found when a chunk starts counts. Two opposite changes between chunks cancel out,
// and no frame may show a dip.
TEST_F(BypassFade, OffAndOnBeforeTheNextChunkLeavesTheChildRunning) {
    rig.chunk(0.0f);
    setActive(false);
    setActive(true);
    rig.chunk(0.0f);
    EXPECT_EQ(out(0), 1.0f);
    EXPECT_EQ(out(63), 1.0f);
    EXPECT_FALSE(circuit->getRunRecord(0)->crossfading);
}

// The main loop runs the children named in an active list that refresh rebuilds. A child that is
// off and fully faded drops out of the list, and switching it on has no audible effect until the
// next refresh puts it back.
TEST(AM_CircuitObjectActiveList, ChildSwitchedOnJoinsAtTheNextRefreshWithoutAFade) {
    CircuitRig rig;
    auto* main = rig.setRoot(new AM_MainLoopCircuit(&rig.owner, 10));
    auto* child = new SignalModule(&rig.owner, "Fx: Effect", 1, 1.0f, AM_ModuleFlag::kBypassable);
    main->add(child);
    rig.engage(kRate);
    const std::int32_t active = AM_MainLoopCircuit::kOwnParameters; // the child's "Active"
    rig.set(main, active, 0.0f);
    rig.refresh();
    // Five chunks are 320 frames, well past the 185 of the fade. A refresh before the fade ends
    // would be too early for this test, which needs the list empty.
    for (int i = 0; i < 5; ++i)
        rig.chunk(0.5f); // fades out completely
    rig.refresh();
    // An end marker in the first entry means that the list is empty, so the next chunk passes the
    // input through unchanged.
    EXPECT_EQ(main->getCircuitState()->activeList[0], AM_CircuitObject::kActiveListEnd);
    rig.chunk(0.5f);
    EXPECT_EQ(rig.context.work[0][0], 0.5f);

    rig.set(main, active, 1.0f);
    rig.chunk(0.5f); // not in the active list yet
    EXPECT_EQ(rig.context.work[0][0], 0.5f);
    rig.refresh();
    // Taken just before the chunk, so the growth checked below can come only from that chunk: the
    // child is reset in it although its output is still dry.
    const int resetsBefore = child->resets;
    rig.chunk(0.5f); // the change stamp is older than this chunk: dry, no fade
    EXPECT_GT(child->resets, resetsBefore);
    EXPECT_EQ(rig.context.work[0][0], 0.5f);
    EXPECT_EQ(rig.context.work[0][63], 0.5f);
    // Fully wet from the first frame to the last, which shows that the child joined without a
    // ramp.
    rig.chunk(0.5f);
    EXPECT_EQ(rig.context.work[0][0], 1.0f);
    EXPECT_EQ(rig.context.work[0][63], 1.0f);
}

// ---------------------------------------------------------------- modulation

TEST(AM_ModulationSlot, AppliesDepthWithViaSourceAndClampsToTheRange) {
    struct Case {
        const char* what;
        float depth, source;
        std::int32_t via;
        float viaAmount, viaValue, expected;
    };
    // Target range 0..10 (scale 0.1), base 2.
    const Case cases[] = {
        {"no via source", 50, 0.5f, 0, 100, 0.0f, 2 + 0.1f * 50 * 0.5f},
        {"full via at 0 adds nothing", 50, 1.0f, 3, 100, 0.0f, 2},
        {"half via", 50, 1.0f, 3, 50, 0.5f, 2 + 0.1f * 50 * (1 - 0.5f + 0.25f)},
        {"above the maximum", 200, 1.0f, 0, 0, 0.0f, 10},
        {"below the minimum", -200, 1.0f, 0, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float target = 2.0f;
        AM_ModulationSlot slot;
        slot.targetId = 0;
        slot.target = &target;
        slot.depth = c.depth;
        slot.viaSource = c.via;
        slot.viaAmount = c.viaAmount;
        slot.scale = 0.1f;
        slot.minimum = 0;
        slot.maximum = 10;
        slot.apply(c.source, c.viaValue);
        EXPECT_NEAR(target, c.expected, 1e-5);
        EXPECT_EQ(slot.applied, 1);
        slot.restore();
        // The exact base must return even after clamping. Subtracting the added amount would not
        // do that: 10 - 20 is -10, not 2.
        EXPECT_EQ(target, 2.0f);
        EXPECT_EQ(slot.applied, 0);
    }
}

TEST(AM_ModulationSlot, CircuitAppliesItsRowWhileChildrenRunAndRestoresUnlessChanged) {
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    auto* child = new SignalModule(&rig.owner, "A: A", 1, 0.0f);
    // This module is never added to the circuit. The test writes the source's window itself and
    // deletes the module at the end.
    auto* source = new SignalModule(&rig.owner, "S: Source", 1, 0.0f);
    source->setOutputs(1);
    c->add(child);
    rig.engage();
    // The index selects the circuit's row in the apply and restore tables, so the slot placed in
    // row 0 below is used only if this holds.
    ASSERT_EQ(c->circuitIndex, 0);
    child->gain() = 1.0f;

    AM_ModulationSlot slot;
    slot.source = 5;
    slot.targetId = 0;
    slot.target = &child->gain();
    slot.depth = 100;
    slot.scale = 0.1f;
    slot.minimum = 0;
    slot.maximum = 10;
    rig.context.slotCount = 1;
    rig.context.applyTable[0] = {1, {&slot}};
    rig.context.restoreTable[0] = {1, {&slot}};
    rig.context.modWindows[5][15] = 0.5f; // end of a 4-unit chunk

    rig.chunk(1.0f);
    // The gain is 1 + 0.1 * 100 * 0.5 = 6 while the child runs, inside the range of 0 to 10, and
    // is back at 1 after the chunk.
    EXPECT_NEAR(child->seenGain, 1.0f + 0.1f * 100 * 0.5f, 1e-5);
    EXPECT_EQ(child->gain(), 1.0f);

    // Something else sets the target while the slot is applied: that value stays.
    slot.apply(0.5f, 0.0f);
    // The slot had just set 6.0. Finding 3.0 instead, restore must treat the target as changed by
    // someone else and leave it, or the newer setting would be lost.
    child->gain() = 3.0f;
    slot.restore();
    EXPECT_EQ(child->gain(), 3.0f);
    delete source;
}

// The processor changes a copy of the child's parameter block, so the child sees 1 + 2 = 3 while
// its own block keeps 1 and nothing has to be undone.
TEST(AM_ParameterProcessor, ModulatesATemporaryCopyThatVanishesAfterTheChunk) {
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    auto* child = new SignalModule(&rig.owner, "A: A", 1, 0.0f);
    auto* processor = new FakeProcessor(&rig.owner, "P: Proc", 2.0f);
    c->add(child);
    c->add(processor);
    rig.engage();
    processor->connect(child);
    child->gain() = 1.0f;

    rig.refresh();
    EXPECT_EQ(processor->prepared, 1);
    // Starts at unit 1 and lasts 2 units. With four window values to a unit, the last value of the
    // chunk is 4 * 3 - 1 = 11, the index the processor must be given.
    rig.chunk(1.0f, 1, 2);
    EXPECT_EQ(child->seenGain, 3.0f);
    EXPECT_EQ(child->gain(), 1.0f);
    EXPECT_EQ(processor->restores, 0); // the copy took the change away
    EXPECT_EQ(processor->valueIndex, 4 * (1 + 2) - 1);
    // The record must point at the child's own block again; left on the temporary copy, later
    // chunks would read stale parameters.
    EXPECT_EQ(c->getRunRecord(0)->parameterBlock, child->getSharedState());
}

TEST(AM_ParameterProcessor, ModulatesTheOwnBlockWhenTheChildAsksForNoCopyAndRestoresIt) {
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    auto* child = new SignalModule(&rig.owner, "A: A", 1, 0.0f);
    // Without a copy the processor writes into the child's real block, so it must take the change
    // back after the run or it would add up from chunk to chunk.
    child->copies = false;
    auto* processor = new FakeProcessor(&rig.owner, "P: Proc", 2.0f);
    c->add(child);
    c->add(processor);
    rig.engage();
    processor->connect(child);
    child->gain() = 1.0f;
    rig.chunk(1.0f);
    EXPECT_EQ(child->seenGain, 3.0f);
    EXPECT_EQ(processor->restores, 1);
    EXPECT_EQ(child->gain(), 1.0f);
}

TEST(AM_ParameterProcessor, ParameterBlockLargerThanTheTemporaryBufferIsNotCopied) {
    ktest::LogCapture log;
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    // The last argument makes the parameter block 9000 bytes, too large for the temporary buffer.
    // The circuit then works on the child's own block and restores it, as if no copy had been
    // asked for.
    auto* child = new SignalModule(&rig.owner, "Big: Big", 1, 0.0f, 0, 9000);
    auto* processor = new FakeProcessor(&rig.owner, "P: Proc", 2.0f);
    c->add(child);
    c->add(processor);
    rig.engage();
    processor->connect(child);
    child->gain() = 1.0f;
    rig.chunk(1.0f);
    // The second chunk shows that the restore happens every time, two in all, while the alert is
    // logged once.
    rig.chunk(1.0f);
    EXPECT_EQ(child->seenGain, 3.0f);
    EXPECT_EQ(child->gain(), 1.0f); // restored by the processor
    EXPECT_EQ(processor->restores, 2);
    const std::string text = log.joined();
    const std::string alert =
        "ALERT! AM_CircuitObject::runModule param size of Big: Big larger than sizeof tmpParams: 9000";
    ASSERT_NE(text.find(alert), std::string::npos);
    // Searches again from one character past the first hit, so a second alert would be found.
    EXPECT_EQ(text.find(alert, text.find(alert) + 1), std::string::npos); // once per child
}

TEST(AM_CircuitObject, ModulationOutputsBecomeLastValuesAndUnwrittenOnesAreReported) {
    ktest::LogCapture log;
    CircuitRig rig;
    auto* c = makeCircuit(rig);
    auto* writer = new SignalModule(&rig.owner, "W: Writer", 1, 0.0f);
    writer->setOutputs(1);
    auto* silent = new SignalModule(&rig.owner, "S: Silent", 1, 0.0f);
    silent->setOutputs(1);
    silent->writesOutputs = false;
    c->add(writer);
    c->add(silent);
    rig.engage();
    // Sources are numbered from 1 in child order, one number for each output.
    ASSERT_EQ(writer->firstOutput, 1);
    ASSERT_EQ(silent->firstOutput, 2);
    // Must come before the chunk: the writer replaces its marks, and the marks left in the other
    // window are how the missing output is recognised.
    rig.context.markWindowsUnwritten();
    // A stale value that must turn into 0, so that a source that stops writing does not keep
    // modulating with its old value.
    rig.context.modLastValues[2] = 9.0f;
    rig.chunk();
    EXPECT_EQ(rig.context.modLastValues[1], 0.25f);
    EXPECT_EQ(rig.context.modLastValues[2], 0.0f);
    EXPECT_NE(log.joined().find("ALERT! ModSource value <-> buffer section mismatch S: Silent 2"),
              std::string::npos);
}

namespace {
// The store of a child's last source values, reached as the circuits reach it.
struct StoreExposed : AM_CircuitObject {
    using AM_CircuitObject::storeModulationOutputs;
};
} // namespace

// Every source of a child with several gets its own window's value at the chunk's end; an
// unwritten one becomes 0 and is reported, the others keep their values; sources outside the
// child's range stay as they were.
TEST(AM_CircuitObject, EachOfAChildsSourcesGetsItsOwnWindowValueAndAnUnwrittenOneBecomesZero) {
    // The ranges run from no source at all to twelve, with the unwritten one in the middle or at
    // the end. In {2, 4, 5} the child owns sources 2 to 5 and the last is unwritten; {1, 0, -1}
    // must change nothing.
    const struct {
        std::int32_t first, outputs, unwritten; // unwritten: a source of the child, or -1
    } cases[] = {{1, 1, -1}, {1, 3, 2}, {2, 4, -1},  {2, 4, 5}, {3, 5, 7},
                 {1, 9, 4},  {1, 9, 9}, {5, 12, -1}, {1, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "first " << c.first << ", " << c.outputs << " outputs, unwritten " << c.unwritten);
        ktest::LogCapture log;
        CircuitRig rig;
        SignalModule child(&rig.owner, "C: Child", 1, 0.0f);
        // Set by hand because the rig is not engaged here, so no numbers are assigned.
        child.firstOutput = c.first;
        child.numOutputs = c.outputs;
        AM_CircuitContext& ctx = rig.context;
        for (std::int32_t s = 0; s < 20; ++s) {
            // Old values start at 100 and window values encode source and position, 3.11 for
            // source 3 at value 11. A kept value, a neighbour's window or a wrong position
            // therefore each give a different number.
            ctx.modLastValues[s] = 100.0f + static_cast<float>(s);
            for (std::int32_t v = 0; v < AM_CircuitContext::kWindowValues; ++v)
                ctx.modWindows[s][v] = static_cast<float>(s) + 0.01f * static_cast<float>(v);
        }
        constexpr std::int32_t kStart = 1, kLength = 2; // the chunk's end is window value 11
        if (c.unwritten >= 0) ctx.modWindows[c.unwritten][11] = AM_CircuitContext::kUnwrittenMarker;
        // Called without a circuit object; the child, the context and the chunk's place are all it
        // is given.
        StoreExposed::storeModulationOutputs(&child, ctx, kStart, kLength);
        for (std::int32_t s = 0; s < 20; ++s) {
            const bool own = s >= c.first && s < c.first + c.outputs;
            const float expected = !own               ? 100.0f + static_cast<float>(s)
                                   : s == c.unwritten ? 0.0f
                                                      : ctx.modWindows[s][11];
            EXPECT_EQ(ctx.modLastValues[s], expected) << "source " << s;
        }
        // Checked both ways: the alert must appear when a source is unwritten and be absent when
        // all were written.
        EXPECT_EQ(log.joined().find("ALERT! ModSource value <-> buffer section mismatch C: Child") !=
                      std::string::npos,
                  c.unwritten >= 0);
    }
}
