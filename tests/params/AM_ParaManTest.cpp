/*
 * Checks the parameter manager through a rig that builds it over a fake engine with optional meta
 * controls, slots and modules. Building the rig collects the parameters into one table, and the
 * tests then set values by id, run chunks and compare the module's own variable with the value the
 * manager stores. Collection leaves the manager in a state-load mode where sets apply at once, so
 * tests of ramps run one chunk first. The later tests cover modulation usage words, binary state
 * and chunks, meters, core callbacks and text conversion. Refusals are checked by the captured log
 * together with the value that stayed.
 */
#include "params/AM_ParaMan.h"

#include "ParaManHarness.h"
#include "params/AM_BinaryState.h"
#include "params/AM_CoreParameters.h"
#include "params/AM_SourceReader.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using ktest::floatParam;
using ktest::intParam;
using ktest::ParaManRig;
using ktest::TestModule;
using ktest::variableFloat;
using ktest::variableInt;

namespace {

// A module with a float, an integer and a 10-byte text (a capacity that is not a multiple of 4).
class TextModule : public TestModule {
public:
    // The text's capacity of 10 stands where the numeric records carry their maximum.
    explicit TextModule(AM_AudioObjectOwner* owner)
        : TestModule(owner, "Txt: Texts",
                     {floatParam("Level", 0, 1, 0.5f), intParam("Mode", 0, 9, 1),
                      ParameterInfo("Name", "Name", AM_ParamKind::kComplexText, 0, 10, 0, "")}) {}
    // The text lives in this class's own buffer; the float and the integer stay in the base
    // class's variables.
    void* getParameterPointer(std::int32_t i) override {
        return i == 2 ? static_cast<void*>(text) : TestModule::getParameterPointer(i);
    }
    char text[10] = {};
};

class SharedVariableModule : public TestModule {
public:
    explicit SharedVariableModule(AM_AudioObjectOwner* owner)
        : TestModule(owner, "Dup: Duplicates",
                     {floatParam("First", 0, 1, 0), floatParam("Second", 0, 1, 0),
                      floatParam("NoVar", 0, 1, 0, AM_ParamFlag::kSmoothed)}) {}
    // Parameters 0 and 1 get the same address and parameter 2 gets none although it is flagged as
    // smoothed, which gives collection one case of each kind to report.
    void* getParameterPointer(std::int32_t i) override { return i == 2 ? nullptr : &values[0]; }
};

// Keeps every report in order of arrival, so a test can check both how many came and which came
// last.
struct ParaManListener : AM_ParameterChangeListener {
    void parameterChanged(std::int32_t id, float value) override { reports.push_back({id, value}); }
    struct Report {
        std::int32_t id;
        float value;
    };
    std::vector<Report> reports;
};

} // namespace

TEST(AM_ParaMan, ManagerOnlyEngineCollectsTheCoreTable) {
    ParaManRig rig;
    AM_ParaMan& pm = *rig.manager;
    ASSERT_EQ(pm.getParameterCount(), 54);
    EXPECT_STREQ(pm.getInfo(0)->shortName, "ModU1");
    EXPECT_STREQ(pm.getInfo(2)->shortName, "SBase");
    EXPECT_STREQ(pm.getInfo(53)->shortName, "HashSh");
    EXPECT_STREQ(pm.getInfo(pm.fixedId(AM_Core::kMetaCat))->longName, "MetaCatebories");
    EXPECT_EQ(pm.getInfo(pm.fixedId(AM_Core::kPFile))->type, AM_ParamKind::kComplexText);
    // The id of a parameter is its position in the table, and the record must carry the same
    // number.
    for (std::int32_t id = 0; id < 54; ++id)
        EXPECT_EQ(pm.getInfo(id)->ParamID, static_cast<std::uint32_t>(id));

    // Every value starts at its default.
    EXPECT_EQ(pm.getParameterValue(pm.fixedId(AM_Core::kSBase), false), 4.0f);
    EXPECT_EQ(rig.engine.context.swingBase, 4);
    EXPECT_EQ(rig.engine.context.swingTrigger, 1);
    EXPECT_EQ(pm.getParameterValue(pm.fixedId(AM_Core::kRev), false), 13510.0f);
    EXPECT_EQ(pm.getParameterValue(pm.fixedId(AM_Core::kCtrlA), false), 2.0f);
    EXPECT_EQ(pm.getParameterValue(pm.fixedId(AM_Core::kCtrlB), false), 11.0f);
    // "None" and the 119 shared controller names: the maximum is the last name's index.
    EXPECT_EQ(pm.getInfo(pm.fixedId(AM_Core::kCtrlA))->maxValue, 119.0f);
    const AM_NameSlot* ctrlNames = nullptr;
    ASSERT_EQ(pm.getParameterValueNames(pm.fixedId(AM_Core::kCtrlA), ctrlNames), 120);
    EXPECT_STREQ(ctrlNames[0], "None");
    // The value is an index into the names, so the default 2 of CtrlA reads as this entry.
    EXPECT_STREQ(ctrlNames[2], "CC 2 Breath");
    EXPECT_EQ(pm.getParameterValue(pm.fixedId(AM_Core::kMidiT), false), 2.0f);

    // Fewer than 3 outputs pin ChLay and SurrO to 0.
    EXPECT_EQ(pm.getInfo(pm.fixedId(AM_Core::kChLay))->maxValue, 0.0f);
    EXPECT_EQ(pm.getInfo(pm.fixedId(AM_Core::kSurrO))->defaultValue, 0.0f);

    const AM_NameSlot* names = nullptr;
    // These names are indexed by the value too: SBase starts at 4, which is "1/4".
    EXPECT_EQ(pm.getValueNames(pm.fixedId(AM_Core::kSBase), names), 24);
    EXPECT_STREQ(names[4], "1/4");
    EXPECT_EQ(pm.getValueNames(pm.fixedId(AM_Core::kPForm), names), 3);
    EXPECT_STREQ(names[2], "vkp extended");
    EXPECT_EQ(pm.getValueNames(pm.fixedId(AM_Core::kArch), names), 1);
    EXPECT_STREQ(names[0], "Win x64");
    EXPECT_EQ(pm.getValueNames(pm.fixedId(AM_Core::kSwing), names), 0);

    // No core parameter is automatable; meters are the polled ones.
    EXPECT_EQ(pm.getPublishedCount(), 0);
    EXPECT_EQ(pm.getInfo(2)->publishedIndex, -1);

    // Block size: 4 x (7N + 5S + M + 4de + d + 100) + 12t with S = 1 (Swing), M = 0, t = 1.
    EXPECT_EQ(pm.getTableBlockSize(), 4 * (7 * 54 + 5 * 1 + 0 + 0 + 0 + 100) + 12);
    const ParameterTable* t = pm.getTable();
    // The arrays hold different types, so their addresses are compared as bytes. This fixes the
    // order of the arrays inside the one block.
    EXPECT_LT(reinterpret_cast<const std::uint8_t*>(t->values),
              reinterpret_cast<const std::uint8_t*>(t->valuePointers));
    EXPECT_LT(reinterpret_cast<const std::uint8_t*>(t->publishedList),
              reinterpret_cast<const std::uint8_t*>(pm.getSourceOffsets()));
    // Pointers follow 4-byte values in the block, so their start has to be aligned for them
    // whatever the number of values before it.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t->valuePointers) % alignof(void*), 0u);
}

TEST(AM_ParaMan, CoreHostRulesForChannelLayout) {
    ParaManRig plain;
    plain.engine.outputs = 4;
    plain.engine.hostName = "Live";
    // The record is asked for again after the engine's outputs and host name changed, so the rules
    // are applied at this call and not taken from the collected table. The manager's own indices
    // put the fixed parameters after two others, hence the 2.
    const ParameterInfo* live = plain.manager->getParameterInfo(2 + AM_Core::kChLay);
    EXPECT_EQ(live->defaultValue, 2.0f);
    EXPECT_EQ(live->maxValue, 8.0f);
}

TEST(AM_ParaMan, MetaSlotRecordsAreNamedByControlAndSlot) {
    ParaManRig rig(2, 2);
    AM_ParaMan& pm = *rig.manager;
    // Two controls with two slots each take 2 + 2 x 2 x 3 = 14 ids: the control values come first,
    // then target, up and down value for each slot. The core parameters start after them.
    ASSERT_EQ(pm.getParameterCount(), 2 * 7 + 54);
    struct Case {
        int index;
        const char* shortName;
        const char* longName;
    };
    // Slots are ordered by control and then by slot. Slot 1 of Y1 comes after both slots of X1, so
    // its target is at 2 + 3 x 2 = 8. The names say right and left for X, up and down for Y.
    for (const Case c :
         {Case{0, "X_1", "X1"}, Case{1, "Y_1", "Y1"}, Case{2, "MT11", "XY1 TargetX1"},
          Case{3, "ML11", "XY1 Right1"}, Case{4, "MR11", "XY1 Left1"}, Case{5, "MT12", "XY1 TargetX2"},
          Case{8, "MT21", "XY1 TargetY1"}, Case{9, "ML21", "XY1 Up1"}, Case{10, "MR21", "XY1 Down1"},
          Case{14, "ModU1", "Mod usage1"}}) {
        EXPECT_STREQ(pm.getInfo(c.index)->shortName, c.shortName) << c.index;
        EXPECT_STREQ(pm.getInfo(c.index)->longName, c.longName) << c.index;
    }
    // A target holds a parameter id, so its maximum is the last id, here 67.
    EXPECT_EQ(pm.getInfo(2)->maxValue, static_cast<float>(pm.getParameterCount() - 1));
    // The up value of a slot starts at 50, which the offsets in the meta test below rely on.
    EXPECT_EQ(pm.getParameterValue(3, false), 50.0f);
    EXPECT_EQ(pm.getTable()->metaControls[1], 1);
}

TEST(AM_ParaMan, PublishedOrderFollowsRevisionAndKeepsIdOrderWithinOne) {
    auto a = floatParam("A", 0, 1, 0, AM_ParamFlag::kAutomatable);
    auto b = floatParam("B", 0, 1, 0, AM_ParamFlag::kAutomatable);
    auto c = floatParam("C", 0, 1, 0);
    auto d = floatParam("D", 0, 1, 0, AM_ParamFlag::kAutomatable);
    // A gets the highest revision although it was declared first, while B and D share one. Sorting
    // by revision must therefore move A to the end and leave B before D.
    a.revision = 2000;
    b.revision = 1500;
    d.revision = 1500;
    ktest::ParaManTestEngine* engine = nullptr;
    auto* m = new TestModule(nullptr, "Mod: Module", {a, b, c, d});
    ParaManRig rig(0, 0, {m});
    (void)engine;
    AM_ParaMan& pm = *rig.manager;
    ASSERT_EQ(pm.getPublishedCount(), 3);
    EXPECT_EQ(pm.getPublishedList()[0], rig.id(m, 1));
    EXPECT_EQ(pm.getPublishedList()[1], rig.id(m, 3));
    EXPECT_EQ(pm.getPublishedList()[2], rig.id(m, 0));
    // A parameter that is not automatable gets no place in the published order, marked by -1.
    EXPECT_EQ(pm.getInfo(rig.id(m, 2))->publishedIndex, -1);
    EXPECT_EQ(pm.getInfo(rig.id(m, 0))->publishedIndex, 2);
    pm.setParam(rig.id(m, 3), 0.25f, 48000.0f, false);
    // With true the first argument is a position in the published list and not an id. Position 1
    // is D, which was just set by its id.
    EXPECT_EQ(pm.getParameterValue(1, true), 0.25f);
}

TEST(AM_ParaMan, CollectionReportsSharedVariablesAndUnsmoothableParameters) {
    // The capture has to exist before the rig, because the messages are written while the rig
    // collects the parameters.
    ktest::LogCapture capture;
    auto* m = new SharedVariableModule(nullptr);
    ParaManRig rig(0, 0, {m});
    EXPECT_TRUE(capture.contains("same ptr as param"));
    EXPECT_TRUE(capture.contains("Second"));
    EXPECT_TRUE(capture.contains("Can't smooth"));
    // There is no variable to ramp, so collection takes the smoothing flag away and keeps the
    // parameter.
    EXPECT_FALSE(rig.manager->getInfo(rig.id(m, 2))->flags & AM_ParamFlag::kSmoothed);
    // 54 core parameters and the module's three: a reported parameter still gets its id.
    EXPECT_EQ(rig.manager->getParameterCount(), 57);
}

TEST(AM_ParaMan, SmoothedSetRampsOverFiftyChunksAndLandsOnItsTarget) {
    auto* m = new TestModule(nullptr, "Osc: Osc", {floatParam("Cut", 0, 100, 0, AM_ParamFlag::kSmoothed)});
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t id = rig.id(m, 0);
    rig.chunks(1); // leave the state-load mode of collection
    // The distance of 100 is spread over 50 chunks, so each chunk adds 2.
    pm.setParam(id, 100.0f, 48000.0f, false);
    for (int chunk = 1; chunk <= 49; ++chunk) {
        rig.chunks(1);
        EXPECT_FLOAT_EQ(variableFloat(m, 0), 2.0f * chunk) << chunk;
        // The manager answers with the target as soon as it is set; only the module's variable
        // moves gradually.
        EXPECT_EQ(pm.getParameterValue(id, false), 100.0f);
    }
    rig.chunks(1);
    // Compared exactly: the last chunk has to give the target itself, without the rounding error
    // that added steps may leave.
    EXPECT_EQ(variableFloat(m, 0), 100.0f);
    EXPECT_EQ(pm.getTable()->activeRampCount, 0);

    // Setting the reached target again changes nothing; a set mid-ramp restarts from there.
    pm.setParam(id, 100.0f, 48000.0f, false);
    EXPECT_EQ(pm.getTable()->activeRampCount, 0);
    // Going down from 100 takes 2 off in each chunk, so 25 chunks reach 50.
    pm.setParam(id, 0.0f, 48000.0f, false);
    rig.chunks(25);
    EXPECT_FLOAT_EQ(variableFloat(m, 0), 50.0f);
    pm.setParam(id, 0.0f, 48000.0f, false); // same target: the ramp goes on
    rig.chunks(1);
    // Still a step of 2. Had the repeated target restarted the ramp, the step would be 50 / 50 = 1
    // and the value 49.
    EXPECT_FLOAT_EQ(variableFloat(m, 0), 48.0f);
    pm.setParam(id, 100.0f, 48000.0f, false); // restart: 48 -> 100 over 50 chunks
    rig.chunks(49);
    // The step is now 52 / 50 = 1.04, so 49 chunks give 98.96. The tolerance allows for the
    // rounding of the added steps.
    EXPECT_NEAR(variableFloat(m, 0), 48.0f + 49 * 52.0f / 50, 1e-3);
    rig.chunks(1);
    EXPECT_EQ(variableFloat(m, 0), 100.0f);

    // Immediate sets bypass the ramp.
    pm.setParam(id, 10.0f, 48000.0f, true);
    EXPECT_EQ(variableFloat(m, 0), 10.0f);
    // Further chunks must leave the value alone, which shows that no ramp is still running.
    rig.chunks(3);
    EXPECT_EQ(variableFloat(m, 0), 10.0f);
}

TEST(AM_ParaMan, WrapAroundParameterTakesTheShortWay) {
    auto* m =
        new TestModule(nullptr, "Pha: Phase",
                       {floatParam("Phase", 0, 360, 350, AM_ParamFlag::kSmoothed | AM_ParamFlag::kWraps)});
    ParaManRig rig(0, 0, {m});
    rig.chunks(1);
    // From 350 to 10 is 20 upwards through 360 but 340 downwards. The short way gives a step of 20
    // / 50 = 0.4.
    rig.manager->setParam(rig.id(m, 0), 10.0f, 48000.0f, false);
    rig.chunks(24);
    EXPECT_NEAR(variableFloat(m, 0), 359.6f, 1e-3); // 350 + 24 x 0.4
    // After 26 chunks the sum is 360.4, which wraps to 0.4. The remaining 24 chunks complete the
    // 50.
    rig.chunks(2);
    EXPECT_NEAR(variableFloat(m, 0), 0.4f, 1e-3); // through 360
    rig.chunks(24);
    EXPECT_EQ(variableFloat(m, 0), 10.0f);
}

// Covers rounding to whole steps, limiting to the range, and the three kinds of set that are
// refused with a message.
TEST(AM_ParaMan, PlainSetsClampRoundAndRefuseWhatCannotBeSet) {
    auto* m =
        new TestModule(nullptr, "Stp: Steps", {intParam("Steps", -10, 10, 0), floatParam("Gain", -1, 1, 0)});
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    struct Case {
        int param;
        float value;
        float stored;
    };
    // Halves round upwards and not away from zero: 2.5 becomes 3, but -2.5 becomes -2. Floats keep
    // their fraction and are only clamped.
    for (const Case c : {Case{0, 2.5f, 3}, Case{0, -2.5f, -2}, Case{0, 99, 10}, Case{0, -99, -10},
                         Case{1, 0.25f, 0.25f}, Case{1, 7, 1}}) {
        pm.setParam(rig.id(m, c.param), c.value, 48000.0f, false);
        EXPECT_EQ(pm.getParameterValue(rig.id(m, c.param), false), c.stored) << c.value;
    }
    // The last integer case asked for -99, and the module's variable holds the same clamped value
    // as the manager.
    EXPECT_EQ(variableInt(m, 0), -10);
    ktest::LogCapture capture;
    // The revision is not set this way: the message is logged and the value stays at its default.
    pm.setParam(pm.fixedId(AM_Core::kRev), 6000.0f, 48000.0f, false);
    EXPECT_TRUE(capture.contains("Preset for rev"));
    EXPECT_EQ(pm.getParameterValue(pm.fixedId(AM_Core::kRev), false), 13510.0f);
    pm.setParam(-1, 1.0f, 48000.0f, false);
    EXPECT_TRUE(capture.contains("Can't set Parmeter with ID"));
    // A meter is an output, so setting it is refused. Its value comes from the engine side, as
    // with setCpuLoad in the meter test.
    pm.setParam(pm.fixedId(AM_Core::kCPU), 50.0f, 48000.0f, false);
    EXPECT_TRUE(capture.contains("AM_ParaMan::setParam k_meter"));
}

// A comparison with NaN is false, so clamping alone need not stop one. The three parameters take
// it as an integer, as an immediate float and as the start of a ramp.
TEST(AM_ParaMan, NotANumberIsRefusedAndKeepsTheValue) {
    auto* m = new TestModule(nullptr, "Stp: Steps",
                             {intParam("Steps", -10, 10, 4), floatParam("Gain", -1, 1, 0.5f),
                              floatParam("Cut", 0, 100, 30, AM_ParamFlag::kSmoothed)});
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    rig.chunks(1);
    ktest::LogCapture capture;
    for (int i = 0; i < 3; ++i) {
        pm.setParam(rig.id(m, i), std::nanf(""), 48000.0f, i == 1);
        // Two chunks give a ramp started by mistake the chance to carry the NaN into the variable.
        rig.chunks(2);
    }
    EXPECT_TRUE(capture.contains("NaN"));
    EXPECT_EQ(variableInt(m, 0), 4);
    EXPECT_EQ(variableFloat(m, 1), 0.5f);
    EXPECT_EQ(variableFloat(m, 2), 30.0f);
    EXPECT_EQ(pm.getParameterValue(rig.id(m, 2), false), 30.0f);
    // A later set ramps from the kept value.
    pm.setParam(rig.id(m, 2), 80.0f, 48000.0f, false);
    rig.chunks(1);
    // The ramp starts from 30 with a step of 50 / 50 = 1. A NaN left in the ramp's state would
    // show up here.
    EXPECT_FLOAT_EQ(variableFloat(m, 2), 31.0f);
}

TEST(AM_ParaMan, MetaOffsetsFromSeveralControlsAddUpAndAreClamped) {
    auto* m =
        new TestModule(nullptr, "Flt: Filter", {floatParam("Cut", 0, 100, 40, AM_ParamFlag::kMidiLearnable)});
    // Two controls with one slot each give ids 0 and 1 for the controls, 2 to 4 for the slot of X1
    // and 5 to 7 for the slot of Y1, each in the order target, up, down.
    ParaManRig rig(2, 1, {m});
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t target = rig.id(m, 0);
    // Slot (m, 0) of meta m: target at core index 2 + 3m.
    pm.setParam(2, static_cast<float>(target), 48000.0f, true);
    pm.setParam(5, static_cast<float>(target), 48000.0f, true);
    EXPECT_EQ(pm.getMetaTarget(0, 0)->targetId, target);
    EXPECT_EQ(pm.getMetaTarget(1, 0)->targetId, target);
    // The target runs from 0 to 100, so its span is 100.
    EXPECT_EQ(pm.getInfo(3)->maxValue, 100.0f); // the up value's range follows the target's span
    pm.setParam(0, 40.0f, 48000.0f, true);      // X1 at 40: 40 x 50 / 100 = +20
    pm.setParam(1, -50.0f, 48000.0f, true);     // Y1 at -50: 50 x -50 / 100 = -25
    rig.chunks(2);
    // The offsets are summed before they are added to the stored value: 40 + 20 - 25 = 35.
    EXPECT_FLOAT_EQ(variableFloat(m, 0), 40.0f + 20.0f - 25.0f);
    EXPECT_EQ(pm.getParameterValue(target, false), 40.0f); // the stored value never changes
    pm.setParam(3, 100.0f, 48000.0f, true);                // up of X1 slot to +100: X1 at 40 adds 40
    pm.setParam(1, 100.0f, 48000.0f, true);                // Y1 at +100 with up 50 adds 50
    rig.chunks(2);
    // The sum is 130, and the limit is applied to the total, so the variable stops at the
    // parameter's maximum.
    EXPECT_EQ(variableFloat(m, 0), 100.0f); // 40 + 40 + 50, clamped
    // A slot's own up value as target (it would re-set itself without end) is refused.
    pm.setParam(2, 7.0f, 48000.0f, true); // id 7: the down value of slot (1, 0)
    EXPECT_EQ(pm.getMetaTarget(0, 0)->targetId, -1);
    // An invalid target (a meter) becomes no target.
    pm.setParam(2, static_cast<float>(pm.fixedId(AM_Core::kCPU)), 48000.0f, true);
    EXPECT_EQ(pm.getMetaTarget(0, 0)->targetId, -1);
}

// Each source has a counter of its users, and its bit is set while the counter is above zero. A
// permanent mark is held apart from this counting.
TEST(AM_ParaMan, UsageCountersKeepTheirBitsUntilTheLastUserLeaves) {
    ParaManRig rig;
    AM_ParaMan& pm = *rig.manager;
    const AM_ProcessContext& ctx = rig.engine.context;
    pm.countModUsage(3, true);
    pm.countModUsage(3, true);
    // Two users came and one left, so the bit for source 3, which is bit 2, must stay.
    pm.countModUsage(3, false);
    EXPECT_EQ(ctx.modUsageBits(0) & 0x4u, 0x4u);
    pm.countModUsage(3, false);
    EXPECT_EQ(ctx.modUsageBits(0) & 0x4u, 0u);
    pm.setModUsageBit(24);
    pm.countModUsage(24, false);
    // Source 24 is the lowest bit of the second word, so the first word holds sources 1 to 23.
    EXPECT_EQ(ctx.modUsageBits(1) & 0x1u, 0x1u);
    // The marked counter stands at 255 and does not count down, so a leaving user cannot clear the
    // bit.
    EXPECT_EQ(pm.getUsageCounter(24), 255);
    // Counting all users anew must keep the permanent mark although no selector stands on source
    // 24.
    pm.recomputeModUsage(false);
    EXPECT_EQ(ctx.modUsageBits(1), 0x1u);
    float word;
    // The word is read as a float. The bits lie in the 23-bit fraction under the exponent of 1.0,
    // so whatever bits are set, the number is at least 1 and below 2.
    std::memcpy(&word, &ctx.modUsageWords[1], 4);
    EXPECT_GE(word, 1.0f);
    EXPECT_LT(word, 2.0f);
    pm.countModUsage(47, true); // counted, no bit
    EXPECT_EQ(pm.getUsageCounter(47), 1);
    pm.countModUsage(0, true); // out of range: ignored
    EXPECT_EQ(pm.getUsageCounter(0), 0);
}

namespace {

// Two selectors; the first one's reads the module reports itself (fixed wiring).
class WiredSelectors : public TestModule, public AM_SourceReader {
public:
    explicit WiredSelectors(AM_AudioObjectOwner* owner)
        : TestModule(owner, "Wire: Wired",
                     {intParam("Wired", 0, 40, 0, AM_ParamFlag::kModSource),
                      intParam("Plain", 0, 40, 0, AM_ParamFlag::kModSource)}) {}
    void addSourcesRead(std::uint32_t*) const override {}
    // Only the first selector is claimed by the module. The second is left to the manager to count
    // as a selection.
    bool reportsReadsOf(std::int32_t parameter) const override { return parameter == 0; }
};

} // namespace

// The selected words follow the selectors alone: a permanent mark sets the usage bit but no
// selection, and a selector whose module reports its own reads counts only as usage.
TEST(AM_ParaMan, SelectedWordsCountSelectorsApartFromPermanentMarks) {
    auto* m = new WiredSelectors(nullptr);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    const AM_ProcessContext& ctx = rig.engine.context;
    // Source s is bit s - 1, which holds for the sources of the first word used here.
    const auto bit = [](std::int32_t s) { return 1u << (s - 1); };
    EXPECT_EQ(ctx.modSelectedBits(0), 0u); // the defaults select nothing
    // The rows run in order on one manager and build on each other. The mark set on source 9
    // cannot be taken back, so the last two rows still expect its usage bit with 0 in the
    // permanent column.
    const struct {
        const char* name;
        std::int32_t wired, plain, permanent;
        std::uint32_t used, selected;
    } cases[] = {
        {"a plain selector", 0, 5, 0, bit(5), bit(5)},
        {"a wired selector", 7, 0, 0, bit(7), 0},
        {"both", 7, 5, 0, bit(7) | bit(5), bit(5)},
        {"a permanent mark", 0, 0, 9, bit(9), 0},
        {"a permanent mark also selected", 0, 9, 0, bit(9), bit(9)},
        {"the selector leaves it", 0, 0, 0, bit(9), 0},
    };
    for (const auto& c : cases) {
        if (c.permanent) pm.setModUsageBit(c.permanent);
        // Both selectors are set in every row, so the selections of the row before are gone. A
        // value of 0 selects nothing.
        pm.setParam(rig.id(m, 0), static_cast<float>(c.wired), 48000.0f, true);
        pm.setParam(rig.id(m, 1), static_cast<float>(c.plain), 48000.0f, true);
        EXPECT_EQ(ctx.modUsageBits(0), c.used) << c.name;
        EXPECT_EQ(ctx.modSelectedBits(0), c.selected) << c.name;
    }
    // Counted one at a time, the selections follow the counter without the permanent mark.
    pm.countModUsage(9, true);
    EXPECT_EQ(ctx.modSelectedBits(0), bit(9));
    pm.countModUsage(9, false);
    EXPECT_EQ(ctx.modSelectedBits(0), 0u);
    EXPECT_EQ(ctx.modUsageBits(0), bit(9));
}

TEST(AM_ParaMan, BinaryStateRoundTripsTextsKeepsLockedValuesAndTheProgram) {
    auto* m = new TextModule(nullptr);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    pm.setParam(rig.id(m, 0), 0.75f, 48000.0f, true);
    pm.setParam(rig.id(m, 1), 7.0f, 48000.0f, true);
    // Nine characters and the terminator fill the capacity of 10 exactly.
    pm.setParameterValueComplex(rig.id(m, 2), "Nine char", 10);
    pm.setProgram(5, true);
    std::int32_t size = 0;
    const std::uint8_t* state = pm.getBinaryParameterState(size);
    ASSERT_GT(size, 0);
    // The text takes 10 bytes, so its record must be padded for the whole to remain a multiple of
    // 4.
    EXPECT_EQ(size % 4, 0);
    // Copied at once, so the changes below cannot touch the saved bytes.
    const std::vector<std::uint8_t> saved(state, state + size);

    pm.setParam(rig.id(m, 0), 0.1f, 48000.0f, true);
    pm.setParam(rig.id(m, 1), 2.0f, 48000.0f, true);
    pm.setParameterValueComplex(rig.id(m, 2), "other", 6);
    pm.setProgram(0, true);
    // The lock takes the id as text. The integer is locked while it holds 2, so loading the saved
    // 7 must not change it.
    pm.lockParameter("lock Parameter", std::to_string(rig.id(m, 1)).c_str());
    ASSERT_TRUE(pm.setBinaryParameterState(saved.data(), static_cast<std::int32_t>(saved.size())));
    EXPECT_EQ(variableFloat(m, 0), 0.75f);
    EXPECT_EQ(variableInt(m, 1), 2); // locked
    EXPECT_STREQ(m->text, "Nine char");
    EXPECT_EQ(pm.getProgram(), 5);
    EXPECT_EQ(pm.getTable()->activeRampCount, -1); // every set until the next chunk is immediate
}

TEST(AM_ParaMan, AComplexValueOfNoBytesCopiesNothing) {
    auto* m = new TextModule(nullptr);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    // Gives the text known contents, so a copy made in spite of the length would be seen.
    pm.setParameterValueComplex(rig.id(m, 2), "Nine char", 10);
    ktest::LogCapture log;
    // A source of two bytes: taking length 0 as the whole capacity would read ten.
    for (const std::int32_t length : {0, -1})
        pm.setParameterValueComplex(rig.id(m, 2), "x", length);
    EXPECT_STREQ(m->text, "Nine char");
    EXPECT_TRUE(log.contains("no data for Name"));
}

// A state is checked as a whole before it is applied: a bad record refuses all of it. An overlong
// text is milder, as only that text is dropped.
TEST(AM_ParaMan, CorruptBinaryStateIsRefusedAndChangesNothing) {
    auto* m = new TextModule(nullptr);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    pm.setParam(rig.id(m, 0), 0.25f, 48000.0f, true);
    std::int32_t size = 0;
    const std::uint8_t* state = pm.getBinaryParameterState(size);
    const std::vector<std::uint8_t> good(state, state + size);
    const std::uint16_t level = static_cast<std::uint16_t>(rig.id(m, 0));
    // The value is set to 0.5, which differs from the 0.25 in the good state and the 1.0 in the
    // bad records, so even a partly applied state would show.
    pm.setParam(rig.id(m, 0), 0.5f, 48000.0f, true);

    // Writes one record: payload size and id as 16-bit little-endian numbers, then the payload.
    // The padding is left to the caller.
    auto record = [](std::vector<std::uint8_t>& out, std::uint16_t s, std::uint16_t id,
                     std::vector<std::uint8_t> payload) {
        out.push_back(static_cast<std::uint8_t>(s));
        out.push_back(static_cast<std::uint8_t>(s >> 8));
        out.push_back(static_cast<std::uint8_t>(id));
        out.push_back(static_cast<std::uint8_t>(id >> 8));
        out.insert(out.end(), payload.begin(), payload.end());
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint8_t nanBytes[4];
    std::memcpy(nanBytes, &nan, 4);
    std::vector<std::vector<std::uint8_t>> bad(5);
    bad[0].assign(good.begin(), good.begin() + 10);                                 // cut inside a record
    record(bad[1], 4000, level, {0, 0, 0x80, 0x3f});                                // size beyond the end
    record(bad[2], 2, level, {0, 0, 0, 0});                                         // a float of 2 bytes
    record(bad[3], 4, level, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3]}); // not a number
    record(bad[4], 4, level, {0, 0, 0x80, 0x3f});                                   // no end record
    // Each case gets an end record, a header of size 0 and id 0, so that it fails for its own
    // reason. For the last case the four bytes are taken off again, because the lack of that
    // record is what it tests.
    for (auto& b : bad)
        record(b, 0, 0, {}), b.resize(b.size() - (&b == &bad[4] ? 4 : 0));
    ktest::LogCapture capture;
    for (std::size_t k = 0; k < bad.size(); ++k) {
        EXPECT_FALSE(pm.setBinaryParameterState(bad[k].data(), static_cast<std::int32_t>(bad[k].size())))
            << k;
        EXPECT_EQ(variableFloat(m, 0), 0.5f) << k;
    }
    EXPECT_TRUE(capture.contains("corrupt binary parameter state refused"));
    EXPECT_FALSE(pm.setBinaryParameterState(nullptr, 0));

    // A text without its terminator inside the capacity is refused, never measured past it.
    std::vector<std::uint8_t> text;
    // The size says 10 and the payload has 12 bytes: ten letters without a terminator, then two
    // bytes of padding up to a multiple of 4. A reader that went on past the capacity would take
    // the padding for the terminator.
    record(text, 10, static_cast<std::uint16_t>(rig.id(m, 2)),
           {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0, 0});
    record(text, 0, 0, {});
    // The structure is sound, so the load succeeds. The text is skipped and keeps its earlier,
    // empty contents.
    EXPECT_TRUE(pm.setBinaryParameterState(text.data(), static_cast<std::int32_t>(text.size())));
    EXPECT_STREQ(m->text, "");
    EXPECT_TRUE(capture.contains("text too long"));
}

TEST(AM_ParaMan, ChangedComplexValuesTravelAsCheckedBinaryChunks) {
    auto* m = new TextModule(nullptr);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    pm.setParameterValueComplex(rig.id(m, 2), "hello", 6);
    // The mark decides which complex values are collected, and collecting clears it, so a second
    // call would not send this value again.
    pm.getInfoForEdit(rig.id(m, 2))->flags |= AM_ParamFlag::kPresetBinaryMark;
    std::vector<std::uint8_t> chunks;
    pm.collectChangedComplex(chunks);
    // A header of 16 bytes and the full capacity of 10, not just the six bytes that were set.
    ASSERT_EQ(chunks.size(), 16u + 10u);
    // The tag is a 32-bit number stored little-endian, so its letters appear reversed. The
    // big-endian chunks below carry the same letters as "AMbc".
    EXPECT_EQ(std::memcmp(chunks.data(), "cbMA", 4), 0);
    EXPECT_FALSE(pm.getInfo(rig.id(m, 2))->flags & AM_ParamFlag::kPresetBinaryMark);
    std::int32_t size = 0;
    const std::uint8_t* payload =
        AM_BinaryState::validateBinaryChunks(chunks.data(), chunks.size(), 0, size, false);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(size, 10);
    EXPECT_STREQ(reinterpret_cast<const char*>(payload), "hello");

    // Two chunks written big-endian: headers and payload words are converted.
    std::vector<std::uint8_t> be = {'A', 'M', 'b', 'c', 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1,    2,    3, 4,
                                    'A', 'M', 'b', 'c', 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x3f, 0x80, 0, 0};
    // Asks for the second chunk, whose payload 3f 80 00 00 is 1.0 in big-endian order. The
    // conversion is done in place, so the buffer must be writable.
    payload = AM_BinaryState::validateBinaryChunks(be.data(), be.size(), 1, size, false);
    ASSERT_NE(payload, nullptr);
    float one;
    std::memcpy(&one, payload, 4);
    EXPECT_EQ(one, 1.0f);
    EXPECT_EQ(be[16], 4); // the first chunk's payload word was converted too

    ktest::LogCapture capture;
    std::vector<std::uint8_t> oversize = chunks;
    // Byte 4 is the lowest of the payload size, which turns 10 into 255 while only 10 bytes
    // follow.
    oversize[4] = 0xFF; // payload size beyond the data
    EXPECT_EQ(AM_BinaryState::validateBinaryChunks(oversize.data(), oversize.size(), 0, size, false),
              nullptr);
    std::vector<std::uint8_t> negative = chunks;
    // Byte 7 is the highest of the payload size, so 0x80 sets the sign bit. A plain check against
    // the upper limit would let a negative size pass.
    negative[7] = 0x80;
    EXPECT_EQ(AM_BinaryState::validateBinaryChunks(negative.data(), negative.size(), 0, size, false),
              nullptr);
    // The data is valid but holds a single chunk, so asking for index 1 finds nothing.
    EXPECT_EQ(AM_BinaryState::validateBinaryChunks(chunks.data(), chunks.size(), 1, size, false), nullptr);
    EXPECT_TRUE(capture.contains("FOUND INVALID BINARY CHUNK"));
    EXPECT_EQ(AM_BinaryState::validateBinaryChunks(nullptr, 0, 0, size, false), nullptr);
    EXPECT_TRUE(capture.contains("Binary Chunks are NULL!"));
}

TEST(AM_ParaMan, MetersArePolledAtTheirIntervalAndReportOnlyChanges) {
    ParaManRig rig;
    AM_ParaMan& pm = *rig.manager;
    ParaManListener listener;
    pm.setChangeListener(&listener);
    const std::int32_t cpu = pm.fixedId(AM_Core::kCPU);
    pm.pollMeters(2048); // the usage meters' first values (1.0)
    listener.reports.clear();
    pm.setCpuLoad(12.5f);
    // One short of the interval, so nothing may be reported yet. The single step after it
    // completes the 2048.
    pm.pollMeters(2047);
    EXPECT_TRUE(listener.reports.empty());
    pm.pollMeters(1);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].id, cpu);
    EXPECT_EQ(listener.reports[0].value, 12.5f);
    // More than two intervals pass, so the meters are polled again, but the load is still 12.5.
    pm.pollMeters(5000);
    EXPECT_EQ(listener.reports.size(), 1u); // unchanged: not reported again
    // This meter is read from the process context, so writing the field is enough to change it.
    rig.engine.context.swingLight = 1.0f;
    pm.pollMeters(2048);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[1].id, pm.fixedId(AM_Core::kSLite));
}

TEST(AM_ParaMan, CoreParametersReactToTheirChanges) {
    ParaManRig rig;
    AM_ParaMan& pm = *rig.manager;
    rig.engine.callbacks.clear(); // collection set CtrlA and CtrlB
    pm.setParameterValueComplex(pm.fixedId(AM_Core::kPFile), "bass.vkp", 9);
    ASSERT_EQ(rig.engine.callbacks.size(), 1u);
    EXPECT_EQ(rig.engine.callbacks[0], 2000);
    pm.setParam(pm.fixedId(AM_Core::kCtrlA), 74.0f, 48000.0f, false);
    EXPECT_EQ(rig.engine.callbacks.back(), 8000);
    const std::int32_t command[2] = {17, 1}; // argument 17, command 1
    // The command goes in as two integers with the argument first. The fake engine notes it as 1 x
    // 1000 + 17 = 1017.
    pm.setParameterValueComplex(pm.fixedId(AM_Core::kMidiC), command, 8);
    ASSERT_EQ(rig.engine.midiCommands.size(), 1u);
    EXPECT_EQ(rig.engine.midiCommands[0], 1017);

    EXPECT_FALSE(pm.complexUpdateWaiting());
    // The second 7 is dropped because that id is already waiting, and 0 is not queued, since 0 is
    // the answer for an empty queue.
    for (std::int32_t id : {7, 5, 7, 0})
        pm.queueComplexUpdate(id);
    const std::int32_t updCplx = 2 + AM_Core::kUpdCplx;
    std::int32_t size = 0;
    for (std::int32_t expected : {7, 5, 0}) {
        EXPECT_EQ(pm.complexUpdateWaiting(), expected != 0) << expected;
        // Reading takes the oldest id out of the queue, which is why the waiting state is checked
        // before each read.
        EXPECT_EQ(*static_cast<std::int32_t*>(pm.getParameterData(updCplx, &size)), expected);
    }
    EXPECT_FALSE(pm.complexUpdateWaiting());

    pm.resetPresetName();
    EXPECT_STREQ(static_cast<char*>(pm.getParameterPointer(2 + AM_Core::kPFile)), "initialize.vkp");
}

TEST(AM_ParaMan, LegacyTextsConvertToUtf8WithinTheirCapacity) {
    char text[8] = "\x80"
                   "bc";
    // With 1 the byte 0x80 is Ä, which takes two bytes in UTF-8, so the text grows inside its own
    // buffer. The literal is split because b and c would otherwise be read as further hex digits.
    convertLegacyText(text, sizeof text, 1);
    EXPECT_STREQ(text, "\xC3\x84"
                       "bc");
    char cut[4] = "\x80\x80\x80";
    convertLegacyText(cut, sizeof cut, 2); // three euro signs would need 9 bytes and the terminator
    // One euro sign takes three bytes and the terminator the fourth. A character that does not fit
    // is left out whole, never cut in the middle.
    EXPECT_STREQ(cut, "\xE2\x82\xAC");
    char two[8] = "\x80\x80\x80";
    // Two signs and the terminator need 7 of the 8 bytes. A third would need 10, so the spare byte
    // stays unused.
    convertLegacyText(two, sizeof two, 2);
    EXPECT_STREQ(two, "\xE2\x82\xAC\xE2\x82\xAC");
}
