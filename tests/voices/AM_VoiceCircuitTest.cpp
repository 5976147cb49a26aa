// The voice circuit's parameters, outputs, counts, setup and reset, messages and reconfiguration,
// in the test engine as the product configures it.
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "voices/AM_VoiceCounts.h"
#include "voices/VoiceCircuitRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using ktest::VoiceRig;
namespace P = AM_VoiceParam;

namespace {

// Takes j counted from the circuit's first own parameter. A parameter without names yields an
// empty vector, and list isn't read then.
std::vector<std::string> vcValueNames(AM_VoiceCircuit& vc, std::int32_t j) {
    const AM_NameSlot* list = nullptr;
    const std::int32_t n = vc.getParameterValueNames(vc.firstOwnParameter() + j, list);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < n; ++i)
        out.emplace_back(list[i]);
    return out;
}

// j must lie within the current parameter set, because getParameterInfo returns null past its end.
const ParameterInfo& vcRecord(AM_VoiceCircuit& vc, std::int32_t j) {
    return *vc.getParameterInfo(vc.firstOwnParameter() + j);
}

} // namespace

TEST(AM_VoiceCircuit, IsATwoChannelCircuitForMidiAndGateEventsWithNineOutputs) {
    AM_VoiceCircuit vc(nullptr);
    EXPECT_STREQ(vc.getName(), "VCC: VoiceCircuit");
    EXPECT_EQ(vc.getNumChannels(), 2);
    // Only bits 2, 17 and 18 are required; other bits in the mask don't matter here.
    EXPECT_EQ(vc.getMessageMask() & 0x60004u, 0x60004u);
    EXPECT_EQ(vc.numOutputs, 9);
    // The circuit's own parameters follow the inherited ones, so the total is the first own index
    // plus 34.
    EXPECT_EQ(vc.numParameters, vc.firstOwnParameter() + 34);
    ModulationSourceName out;
    vc.getOutputInfo(8, out);
    EXPECT_STREQ(out.name, "VoiceCircuit 8");
    EXPECT_EQ(out.flags, 0xa0000u);
}

TEST(AM_VoiceCircuit, ParameterSetsChooseParameterAndOutputCounts) {
    struct Case {
        const char* name;
        void (*apply)(AM_VoiceCircuit&);
        std::int32_t parameters, outputs;
        const char* output7;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    // Switching the reduced set off gives the 34 parameters of the standard set but 9 outputs
    // instead of 8.
    const Case cases[] = {
        {"standard", [](AM_VoiceCircuit& v) { v.useStandardParameters(); }, 34, 8, "StackVoice"},
        {"reduced", [](AM_VoiceCircuit& v) { v.useReducedParameters(true); }, 15, 5, "Constant"},
        {"reduced off", [](AM_VoiceCircuit& v) { v.useReducedParameters(false); }, 34, 9, "Constant"},
        {"minimal", [](AM_VoiceCircuit& v) { v.useMinimalParameters(); }, 15, 4, "StackVoice"},
    };
    for (const Case& c : cases) {
        AM_VoiceCircuit vc(nullptr);
        c.apply(vc);
        EXPECT_EQ(vc.numParameters, vc.firstOwnParameter() + c.parameters) << c.name;
        EXPECT_EQ(vc.numOutputs, c.outputs) << c.name;
        // The index just past the last own parameter must give null, which ties the records to the
        // count.
        EXPECT_EQ(vc.getParameterInfo(vc.firstOwnParameter() + c.parameters), nullptr) << c.name;
        ModulationSourceName out;
        // Output 7 is asked for even where fewer outputs exist: the reduced set has 5 and the
        // minimal set 4, and the query still has to give the listed name.
        vc.getOutputInfo(7, out);
        EXPECT_STREQ(out.name, c.output7) << c.name;
        EXPECT_EQ(out.flags, std::string(c.output7) == "Constant" ? 0xa0000u : 1u) << c.name;
    }
    AM_VoiceCircuit minimal(nullptr);
    EXPECT_EQ(minimal.useMinimalParameters(), minimal.firstOwnParameter() + 15);
    // Three names need the range 0 to 2, so duo, value 3 in the standard set, can't be chosen
    // here.
    EXPECT_EQ(vcRecord(minimal, P::kMode).maxValue, 2.0f);
    EXPECT_EQ(vcValueNames(minimal, P::kMode), (std::vector<std::string>{"poly", "mono", "legato"}));
}

// Stored presets and hosts know the voice parameters by these names, ranges and defaults.
TEST(AM_VoiceCircuit, StandardRecordsAreTheVoiceParameterTable) {
    struct Row {
        const char* shortName;
        const char* longName;
        std::uint32_t type;
        float lo, hi, def;
        std::uint32_t flags, revision, extra;
    };
    // A row's position is the parameter's index among the circuit's own, so an insertion in the
    // middle renumbers everything after it. For listed choices hi is the last index: Voices has hi
    // 2 for three names and def 1, which is "medium".
    const Row rows[34] = {
        {"Voices", "Voices", 0, 0, 2, 1, 0x84, 0, 0},
        {"Voicing", "Voice Stack", 0, 1, 8, 1, 0x84, 0, 0},
        {"Mode", "Mode", 0, 0, 3, 0, 0x84, 0, 0},
        {"PortaM", "GlideMode", 0, 0, 1, 0, 0xa4, 0, 0},
        {"Porta", "Glide", 1, 0, 100, 0, 0xf, 0, 0},
        {"Porta2", "Glide2", 1, -100, 100, 0, 0xf, 0, 0},
        {"PRange", "GlideRange", 1, 0, 100, 100, 0xf, 0, 0},
        {"PB", "PitchBend Up", 0, 0, 26, 2, 0x84, 0, 0},
        {"PBD", "PitchBend Down", 0, 0, 26, 2, 0x84, 0, 0},
        {"Drft", "Drift", 0, 0, 1, 1, 0, 0, 0},
        {"MTunS", "TuningMode", 0, 0, 1, 0, 0, 0, 0},
        {"MTunN", "Tuning", 0x604, 0, 64, 0, 0x8000080, 0, 0},
        {"MTunT", "TuningTable", 0x104, 0, 512, 1, 0x80, 0, 0},
        {"Trsp", "Transpose", 0, -24, 24, -12, 0x4, 0, 0},
        {"FTun", "FineTuneCents", 1, -100, 100, 0, 0x4, 0, 0},
        {"Vc1", "Voice1", 1, -24, 24, 0, 0, 0, 0},
        {"Vc2", "Voice2", 1, -24, 24, 0, 0, 0, 0},
        {"Vc3", "Voice3", 1, -24, 24, 0, 0, 0, 0},
        {"Vc4", "Voice4", 1, -24, 24, 0, 0, 0, 0},
        {"Vc5", "Voice5", 1, -24, 24, 0, 0, 0, 0},
        {"Vc6", "Voice6", 1, -24, 24, 0, 0, 0, 0},
        {"Vc7", "Voice7", 1, -24, 24, 0, 0, 0, 0},
        {"Vc8", "Voice8", 1, -24, 24, 0, 0, 0, 0},
        {"Prior", "Note Priority", 0, 0, 2, 0, 0x80, 0, 0},
        {"MuCore", "MultiCore", 0, 0, 1, 0, 0x8080, 0, 0},
        {"ContEn", "ContinuousEnv", 0, 0, 1, 0, 0, 0, 0},
        {"RNote", "InternalNote", 0, 0, 127, 0, 0x100, 0, 256},
        {"RVel", "InternalVel", 0, 0, 127, 0, 0x180, 0, 256},
        {"KeyP", "KeyPressed", 0x104, 0, 16, 1, 0x400, 0, 0},
        {"rMW", "Internal ModWheel", 1, 0, 100, 0, 0x180, 0, 0},
        {"mMW", "ModWheel Meter", 3, 0, 100, 0, 0, 0, 0},
        {"rPW", "Internal PitchWheel", 1, -100, 100, 0, 0x180, 0, 0},
        {"mPW", "PitchWheel Meter", 3, -100, 100, 0, 0, 0, 0},
        {"QtzKeys", "Quantize Key Bits", 0, 0, 4095, 0, 0x4, 8200, 0},
    };
    AM_VoiceCircuit vc(nullptr);
    vc.useStandardParameters();
    for (std::int32_t j = 0; j < 34; ++j) {
        const ParameterInfo& p = vcRecord(vc, j);
        const Row& r = rows[j];
        SCOPED_TRACE(r.longName);
        EXPECT_STREQ(p.shortName, r.shortName);
        EXPECT_STREQ(p.longName, r.longName);
        EXPECT_STREQ(p.unit, "");
        EXPECT_EQ(p.type, r.type);
        EXPECT_EQ(p.minValue, r.lo);
        EXPECT_EQ(p.maxValue, r.hi);
        EXPECT_EQ(p.defaultValue, r.def);
        EXPECT_EQ(p.flags, r.flags);
        EXPECT_EQ(p.revision, r.revision);
        EXPECT_EQ(p.extraFlags, r.extra);
        EXPECT_EQ(p.curvation, 0.5f);
        EXPECT_EQ(p.moduleIndex, -1);
    }
    EXPECT_EQ(vcValueNames(vc, P::kVoices), (std::vector<std::string>{"few", "medium", "many"}));
    EXPECT_EQ(vcValueNames(vc, P::kMode), (std::vector<std::string>{"poly", "mono", "legato", "duo"}));
    EXPECT_EQ(vcValueNames(vc, P::kGlideMode), (std::vector<std::string>{"time", "rate"}));
    EXPECT_EQ(vcValueNames(vc, P::kNotePriority), (std::vector<std::string>{"last", "lowest", "highest"}));
    const std::vector<std::string> bend = vcValueNames(vc, P::kPitchBendDown);
    // Values 0 to 26 need 27 names. Value and name still agree at 24, but 25 reads "36" and 26
    // reads "48", so the parameter value can't be used as a semitone count there.
    ASSERT_EQ(bend.size(), 27u);
    EXPECT_EQ(bend[0], "0");
    EXPECT_EQ(bend[24], "24");
    EXPECT_EQ(bend[25], "36");
    EXPECT_EQ(bend[26], "48");
    EXPECT_EQ(vcValueNames(vc, P::kPitchBendUp), bend);
    EXPECT_TRUE(vcValueNames(vc, P::kGlide).empty());
}

TEST(AM_VoiceCircuit, AlternativeRecordsForTheCountTableMinimalSetContinuousEnvAndProductModes) {
    AM_VoiceCircuit vc(nullptr);
    vc.useStandardParameters();
    vc.useVoiceCountTable(true);
    // Eight names give the range 0 to 7, and the default 5 is an index that stands for 8 voices,
    // not for 5.
    EXPECT_EQ(vcRecord(vc, P::kVoices).maxValue, 7.0f);
    EXPECT_EQ(vcRecord(vc, P::kVoices).defaultValue, 5.0f);
    EXPECT_EQ(vcRecord(vc, P::kVoices).flags, 0x84u);
    EXPECT_EQ(vcValueNames(vc, P::kVoices),
              (std::vector<std::string>{"2", "3", "4", "5", "6", "8", "12", "16"}));
    EXPECT_EQ(vcRecord(vc, P::kContinuousEnv).defaultValue, 0.0f);
    vc.setContinuousEnvelopes(true);
    EXPECT_EQ(vcRecord(vc, P::kContinuousEnv).defaultValue, 1.0f);
    EXPECT_EQ(vcRecord(vc, P::kContinuousEnv).flags, 0x80u);
    // Custom names replace the built-in four and set the range, here 0 to 4. Their spelling is
    // kept, capital included.
    const AM_NameSlot modes[5] = {"Poly", "mono", "unison", "poly2", "arpeggiator"};
    vc.setVoiceModeNames(modes, 5);
    EXPECT_EQ(vcRecord(vc, P::kMode).maxValue, 4.0f);
    EXPECT_EQ(vcValueNames(vc, P::kMode),
              (std::vector<std::string>{"Poly", "mono", "unison", "poly2", "arpeggiator"}));
}

TEST(AM_VoiceCircuit, OutputsCarryTheirNamesAndFlags) {
    AM_VoiceCircuit vc(nullptr);
    vc.useStandardParameters();
    const std::pair<const char*, std::uint32_t> expected[8] = {
        {"Gate", 0x410002}, {"Velocity", 0x30000}, {"Pressure", 0x40002}, {"KeyFollow", 0x20001},
        {"KeyFollow2", 1},  {"Alternate", 1},      {"Random", 0xa0002},   {"StackVoice", 1},
    };
    for (std::int32_t i = 0; i < 8; ++i) {
        ModulationSourceName out;
        vc.getOutputInfo(i, out);
        EXPECT_STREQ(out.name, expected[i].first);
        EXPECT_EQ(out.flags, expected[i].second) << i;
        EXPECT_EQ(out.valueCount, 1);
    }
}

TEST(AM_VoiceCircuit, CountsFollowVoicesStackAndContinuousEnv) {
    struct Case {
        bool table;
        std::int32_t voices, stack;
        bool continuousEnv;
        AM_VoiceCounts expected;
    };
    // expected holds voices, stack, clusters and maxClusters. In the first case index 5 gives 8
    // voices, 8 / 3 leaves 2 whole clusters, and the 16 available voices hold 16 / 3 = 5. In the
    // second the stack is cut to the 2 voices, yet maxClusters is 2, which is 16 / 8 with the
    // requested stack. Indexes outside the list end at its nearest end: 99 gives 16 voices and -4
    // gives 4.
    const Case cases[] = {
        {true, 5, 3, false, {8, 3, 2, 5}},   // 8 voices in 2 clusters of 3
        {true, 0, 8, false, {2, 2, 1, 2}},   // stack 8 with 2 voices: one cluster of 2
        {false, 0, 1, false, {4, 1, 4, 16}}, // "few" without the table
        {false, 2, 1, false, {16, 1, 16, 16}},
        {true, 5, 3, true, {8, 3, 2, 2}},   // ContinuousEnv searches only the allowed clusters
        {true, 5, 0, false, {8, 1, 8, 16}}, // a zeroed stack counts as 1
        {true, 99, 1, false, {16, 1, 16, 16}},
        {false, -4, 1, false, {4, 1, 4, 16}},
    };
    for (const Case& c : cases) {
        const AM_VoiceCounts got = AM_computeVoiceCounts(c.table, c.voices, c.stack, c.continuousEnv, 16);
        EXPECT_EQ(got.voices, c.expected.voices) << c.voices << "/" << c.stack;
        EXPECT_EQ(got.stack, c.expected.stack) << c.voices << "/" << c.stack;
        EXPECT_EQ(got.clusters, c.expected.clusters) << c.voices << "/" << c.stack;
        EXPECT_EQ(got.maxClusters, c.expected.maxClusters) << c.voices << "/" << c.stack;
    }
    VoiceRig rig;
    rig.set(P::kVoices, 5);
    rig.set(P::kVoiceStack, 3);
    EXPECT_EQ(rig.vc->getVoiceCount(), 8);
    EXPECT_EQ(rig.vc->getStackSize(), 3);
    EXPECT_EQ(rig.vc->getClusterCount(), 2);
    EXPECT_EQ(rig.vc->getMaxVoiceClusters(), 5);
}

TEST(AM_VoiceCircuit, SetupAndResetLeaveEveryVoiceIdleWithItsMarkers) {
    VoiceRig rig;
    AM_VoiceCircuit& vc = *rig.vc;
    const VoiceCircuitSettings& s = *vc.getSettings();
    // All 16 voices are checked, whatever the Voices setting allows; key 69 and pitch 69.0 are
    // what a voice holds before its first note.
    for (std::int32_t i = 0; i < 16; ++i) {
        const voiceData& v = rig.voice(i);
        EXPECT_EQ(v.index, i);
        EXPECT_EQ(v.state, AM_VoiceState::kIdle);
        EXPECT_EQ(v.playing, 0);
        EXPECT_EQ(v.chunksTillNextEvent, 0x7FFFFFF1);
        EXPECT_EQ(v.key, 69);
        EXPECT_EQ(v.key2, 69);
        EXPECT_EQ(v.pitch, 69.0f);
        EXPECT_EQ(v.stamp, 0u);
    }
    for (std::int32_t k = 0; k < 128; ++k)
        ASSERT_EQ(s.tuningTable[k], static_cast<float>(k));
    EXPECT_EQ(s.maxVoices, 16);
    EXPECT_EQ(s.firstOutput, vc.firstOutput);
    EXPECT_GT(vc.firstOutput, 0);
    EXPECT_EQ(s.scheduler, &vc.getScheduler());
    EXPECT_EQ(vc.getScheduler().getMaxVoices(), 16);
    EXPECT_EQ(vc.getNoteState()->alternateSign, 1.0f);
    EXPECT_EQ(s.modWheelSource, 1); // the engine has no "ModWheel" source
    // The children run once per voice: 16 copies of the recorder's state, at the stride the
    // renderer reads from the settings.
    EXPECT_EQ(rig.recorder->voiceCopies, 16);
    EXPECT_EQ(s.childStride, rig.recorder->voiceStride);
    EXPECT_GT(s.childStride, 0);
    EXPECT_EQ(vc.getProcessRoutine(*rig.engine.getCircuitContext()), &AM_VoiceCircuit::processChunk);

    rig.on(0, 60);
    rig.chunk();
    // Setup may already have sent this message, so the reset is measured as a difference of one.
    const std::int32_t resets = rig.observer.count(31);
    {
        AM_AudioThread::Scope audio;
        vc.reset();
    }
    EXPECT_EQ(rig.observer.count(31), resets + 1);
    EXPECT_EQ(rig.voice(0).state, AM_VoiceState::kIdle);
    EXPECT_EQ(rig.voice(0).playing, 0);
    EXPECT_EQ(rig.voice(0).resetPending, 0);
    EXPECT_EQ(rig.vc->historyEntry(rig.vc->getHistoryWrite()).velocity, 0.0f);
    EXPECT_EQ(rig.vc->getHistoryWrite(), 0);

    // In this state the reset leaves a mark in resetPending on all 16 voices, where the plain
    // reset above left voice 0 with 0.
    rig.engine.setResetting(true); // the preset fade's reset
    {
        AM_AudioThread::Scope audio;
        vc.reset();
    }
    rig.engine.setResetting(false);
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(rig.voice(i).resetPending, 1);
}

// Gate events drive two messages through the host: 82 when a first gate comes on and 83 when the
// last one has ended. The observer counts what any object sends, so the totals include those of
// other below.
TEST(AM_VoiceCircuit, ReportsTheFirstVoiceAndTheLastOneUnlessAnotherObjectReports) {
    VoiceRig rig;
    AM_VoiceCircuit& vc = *rig.vc;
    AM_ProcessContext& context = *rig.engine.getCircuitContext();
    auto gate = [&](std::int32_t source, std::int32_t kind) {
        float velocity = 1.0f, pitch = 60.0f;
        vc.receiveGateEvent(source, kind, velocity, pitch, context);
    };
    gate(0, AM_GateKind::kGateOn);
    gate(1, AM_GateKind::kGateOnNoRestart);
    // Two gates but one message, as the second found the first still on.
    EXPECT_EQ(rig.observer.count(82), 1);
    EXPECT_EQ(vc.getGateBits(), 0x3);
    gate(33, AM_GateKind::kGateOn); // bit 33 mod 32
    EXPECT_EQ(vc.getGateBits(), 0x3);
    rig.voice(4).playing = 1; // a voice still sounds its note
    rig.voice(4).event.velocity = 90;
    // Nothing is reported yet: source 1 is still on and voice 4 still plays.
    gate(0, AM_GateKind::kGateOff);
    EXPECT_EQ(rig.observer.count(83), 0);
    rig.voice(4).playing = 0;
    // A fade-out clears the bit just as a gate-off does. With voice 4 stopped as well, nothing is
    // left and 83 goes out.
    gate(1, AM_GateKind::kFadeOut);
    EXPECT_EQ(rig.observer.count(83), 1);
    EXPECT_EQ(vc.getGateBits(), 0x0);

    // While another circuit reports, this one stays quiet.
    ktest::MessageObserver other;
    other.setHost(vc.getHost());
    // The observer's count rises to 2 through this message alone; the gate that follows adds none.
    other.sendToHost(0, 82, 0, nullptr);
    gate(0, AM_GateKind::kGateOn);
    EXPECT_EQ(rig.observer.count(82), 2); // the other object's
    other.sendToHost(0, 83, 0, nullptr);
    // Source 0 has been on since the previous gate, which went unreported, so this one can still
    // announce the start.
    gate(0, AM_GateKind::kGateOn);
    EXPECT_EQ(rig.observer.count(82), 3); // and this circuit's again
    other.setHost(nullptr);
}

// The correction applies to revisions 1 to 2405: 10 becomes 20. Revision 2406 and revision 0 leave
// the value alone, and so does a locked parameter.
TEST(AM_VoiceCircuit, PresetsBeforeRevision2406GetTheirFineTuneDoubled) {
    struct Case {
        std::int32_t revision;
        bool locked;
        float expected;
    };
    for (const Case c : {Case{2405, false, 20.0f}, Case{1, false, 20.0f}, Case{2406, false, 10.0f},
                         Case{2405, true, 10.0f}, Case{0, false, 10.0f}}) {
        VoiceRig rig;
        rig.set(P::kFineTuneCents, 10.0f);
        if (c.locked) rig.engine.findParameterByName("FTun")->flags |= AM_ParamFlag::kLocked;
        ktest::MessageObserver reader;
        reader.setHost(rig.vc->getHost());
        reader.sendToHost(0, AM_VoiceCircuit::kMessagePresetRead, c.revision, nullptr);
        reader.setHost(nullptr);
        EXPECT_EQ(rig.get(P::kFineTuneCents), c.expected) << c.revision << (c.locked ? " locked" : "");
    }
}

TEST(AM_VoiceCircuit, ChangingTheVoiceLayoutTellsTheHostFadesSoundingVoicesAndResets) {
    VoiceRig rig;
    rig.set(P::kVoices, 7);
    rig.on(0, 60);
    rig.on(0, 64);
    rig.chunk();
    rig.engine.callbacks.clear();
    rig.listener.events.clear();
    const std::int32_t resets = rig.observer.count(31);

    rig.set(P::kVoiceStack, 3);
    ASSERT_FALSE(rig.engine.callbacks.empty());
    // The value packs two numbers: 16 voices in the upper half and 16 / 3 = 5 clusters in the
    // lower 16 bits.
    EXPECT_EQ(rig.engine.callbacks.back(), (std::pair<std::int32_t, std::int32_t>{10, 16 * 65536 + 5}));
    EXPECT_EQ(rig.listener.events, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {1, 2}}));
    for (std::int32_t i : {0, 1}) {
        EXPECT_EQ(rig.voice(i).gateStep, 1.0f / 127.0f);
        EXPECT_EQ(rig.voice(i).releaseUnits, 31);
    }
    for (std::int32_t i = 0; i < 16; ++i) {
        // Within stacks of 3, voices 0, 1, 2 get 0, 1, 2 and voice 3 starts again at 0. Voice 15
        // also gets 0 but has no partners, as five stacks use 15 voices.
        EXPECT_EQ(rig.voice(i).stackIndex, i % 3);
        EXPECT_EQ(rig.voice(i).state, AM_VoiceState::kIdle);
    }
    EXPECT_EQ(rig.observer.count(31), resets + 1);
    EXPECT_EQ(rig.vc->getNoteState()->heldPerKey[60], 0);

    // The same values again change nothing.
    rig.engine.callbacks.clear();
    rig.set(P::kVoiceStack, 3);
    EXPECT_TRUE(rig.engine.callbacks.empty());
}

TEST(AM_VoiceCircuit, ModeValueThreeIsDuoAndProductModeNamesSelectModes) {
    {
        VoiceRig rig;
        rig.set(P::kMode, 3);
        EXPECT_EQ(rig.vc->getSettings()->effectiveMode, kVoiceModeDuo);
        EXPECT_TRUE(rig.vc->isMonoMode());
        rig.set(P::kMode, 1);
        EXPECT_EQ(rig.vc->getSettings()->effectiveMode, kVoiceModeMono);
    }
    const AM_NameSlot modes[5] = {"Poly", "unison", "poly2", "arpeggiator", "chords"};
    VoiceRig rig([&](AM_VoiceCircuit& vc) { vc.setVoiceModeNames(modes, 5); });
    // Modes are found by name, not by position. The order matters: 1 comes before 0 so that "Poly"
    // has to switch the mode back from unison, and "chords" comes right after the arpeggiator so
    // that keeping the mode can be seen.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {1, kVoiceModeUnison},      {0, kVoiceModePoly},        {2, kVoiceModePoly2},
        {3, kVoiceModeArpeggiator}, {4, kVoiceModeArpeggiator}, // an unknown name keeps the mode
    };
    for (const auto& [value, mode] : cases) {
        rig.set(P::kMode, static_cast<float>(value));
        EXPECT_EQ(rig.vc->getSettings()->effectiveMode, mode) << value;
    }
    EXPECT_FALSE(rig.vc->isMonoMode());
    EXPECT_FALSE(rig.vc->isPolyMode());
    EXPECT_EQ(rig.vc->getScheduler().getMode(), 1);
    // Notes of the arpeggiator mode go to the scheduler, not to voices.
    rig.on(0, 60, 100.0f, 32);
    rig.off(0, 60, 48);
    EXPECT_EQ(rig.summary(), "");
    EXPECT_EQ(rig.vc->getScheduler().countEvents(), 2);
    // The time slice is that of the note-off, the later event, and it keeps the full position 48
    // and not 48 / 16.
    EXPECT_EQ(rig.vc->getScheduler().getLastTimeSlice(), 48u);
}

TEST(AM_VoiceCircuit, ALayoutChangeFromAnotherThreadWaitsForTheAudioThread) {
    VoiceRig rig;
    rig.set(P::kVoices, 7);
    rig.on(0, 60);
    rig.chunk();
    rig.engine.callbacks.clear();
    // The engine is called directly from a second thread, so the circuit may only note the change
    // and not carry it out.
    std::thread host([&] { rig.engine.setParameterValue(rig.id(P::kVoiceStack), 2.0f, false); });
    host.join();
    EXPECT_TRUE(rig.vc->hasPendingReconfiguration());
    EXPECT_EQ(rig.voice(0).state, AM_VoiceState::kActive); // nothing moved under the audio thread
    EXPECT_TRUE(rig.engine.callbacks.empty());
    rig.on(0, 62); // the next event applies it first
    EXPECT_FALSE(rig.vc->hasPendingReconfiguration());
    ASSERT_FALSE(rig.engine.callbacks.empty());
    // With stacks of 2 the lower half holds 16 / 2 = 8. The first callback is checked because the
    // change has to come before the note is handled.
    EXPECT_EQ(rig.engine.callbacks.front(), (std::pair<std::int32_t, std::int32_t>{10, 16 * 65536 + 8}));
    EXPECT_EQ(rig.summary(), "v0=start:62@0 v1=start:62@0");
}

TEST(AM_VoiceCircuit, InternalVelocityAndWheelsFeedTheEngineMidiInput) {
    VoiceRig rig;
    rig.set(P::kInternalNote, 67);
    rig.set(P::kInternalVel, 90);
    rig.set(P::kInternalModWheel, 50);
    rig.set(P::kInternalPitchWheel, -25);
    rig.runBlock();
    // The block renders: the note has started by its end.
    EXPECT_EQ(rig.summary(), "v0=active:67");
    EXPECT_EQ(rig.voice(0).event.velocity, 90);
    // Wheels are held as fractions: 50 of 100 becomes 0.5 and -25 becomes -0.25. The meters below
    // show them on the parameter's scale again.
    EXPECT_FLOAT_EQ(rig.vc->modWheelOf(0), 0.5f);
    EXPECT_FLOAT_EQ(rig.vc->pitchBendOf(0), -0.25f);
    EXPECT_FLOAT_EQ(rig.get(P::kModWheelMeter), 50.0f);
    EXPECT_FLOAT_EQ(rig.get(P::kPitchWheelMeter), -25.0f);
    // The wheel parameters live in the circuit, the others in its settings block.
    EXPECT_EQ(rig.vc->getParameterPointer(rig.vc->firstOwnParameter() + P::kVoices),
              &rig.vc->getSettings()->voices);
    const void* wheel = rig.vc->getParameterPointer(rig.vc->firstOwnParameter() + P::kInternalModWheel);
    ASSERT_NE(wheel, nullptr);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(wheel), 50.0f);
}

TEST(AM_VoiceCircuit, ControllersPressureAndOutOfRangeChannels) {
    VoiceRig rig;
    // Key -1 sets the whole channel, so every key of channel 3 gets 0.5 before the next event
    // overwrites key 127 alone.
    rig.event(AM_MidiEventType::kPressure, 3, -1.0f, 0.5f);
    rig.event(AM_MidiEventType::kPressure, 3, 300.0f, 0.9f); // key clamped to 127
    rig.event(AM_MidiEventType::kControlA, 2, 0.0f, 0.25f);
    rig.event(AM_MidiEventType::kControlB, 2, 0.0f, 0.75f);
    for (std::int32_t k = 0; k < 127; ++k)
        ASSERT_EQ(rig.vc->polyPressureOf(3, k), 0.5f) << k;
    EXPECT_EQ(rig.vc->polyPressureOf(3, 127), 0.9f);
    EXPECT_EQ(rig.vc->polyPressureOf(4, 10), 0.0f);
    EXPECT_EQ(rig.vc->getNoteState()->pressurePerKey[10], 0.5f);
    EXPECT_EQ(rig.vc->controlAOf(2), 0.25f);
    EXPECT_EQ(rig.vc->controlBOf(2), 0.75f);
    // Channels outside 0..15 would index past the tables: dropped, whatever the type.
    for (std::int32_t channel : {-1, 16, 1000}) {
        for (std::int32_t type : {0, 3, 4, 5, 7, 9, 17, 18})
            rig.event(type, channel, 60.0f, 100.0f);
    }
    EXPECT_EQ(rig.summary(), "");
    EXPECT_EQ(rig.keys(), "held | hist");
}

TEST(AM_VoiceCircuit, ParameterModulatorsAskWhichNoteAVoicePlays) {
    VoiceRig rig;
    iProcessableParamVoiceManager& manager = *rig.vc;
    // Starting at 7 shows that a failed lookup writes -1 to both and doesn't leave them as they
    // were.
    std::int32_t channel = 7, key = 7;
    EXPECT_FALSE(manager.getVoiceNote(-1, channel, key));
    EXPECT_EQ(channel, -1);
    EXPECT_EQ(key, -1);
    rig.on(5, 72);
    rig.chunk();
    EXPECT_TRUE(manager.getVoiceNote(0, channel, key));
    EXPECT_EQ(channel, 5);
    EXPECT_EQ(key, 72);
    EXPECT_TRUE(manager.isNotePlaying(5, 72));
    EXPECT_FALSE(manager.isNotePlaying(5, 71));
    EXPECT_FALSE(manager.isNotePlaying(4, 72));
}

TEST(AM_VoiceCircuit, TheHostHearsOfANoteEndOnlyWhenNoVoiceSoundsIt) {
    VoiceRig rig;
    ktest::LogCapture log;
    // A reference to the live table, which the engine also points to, so events sent through the
    // engine show up here.
    AM_NoteCounter& table = rig.vc->getNoteCounter().table();
    EXPECT_EQ(rig.engine.getNoteCounter(), &table);
    rig.engine.receiveMidiEvent(AM_MidiEventType::kNote, 3, 60.0f, 100.0f, 0);
    rig.runBlock();
    rig.chunk(); // the voice sounds
    // A note event with velocity 0 is a note-off. It marks the end as pending but keeps the key
    // counted as pressed while a voice sounds.
    rig.engine.receiveMidiEvent(AM_MidiEventType::kNote, 3, 60.0f, 0.0f, 0);
    EXPECT_EQ(table.channels[3].pendingEnd[60], 1);
    rig.engine.callbacks.clear();
    rig.vc->reportNoteEnds();
    EXPECT_TRUE(rig.engine.callbacks.empty()); // still sounding
    EXPECT_EQ(table.channels[3].pressed[60], 1);
    rig.voice(0).playing = 0;
    rig.vc->reportNoteEnds();
    ASSERT_EQ(rig.engine.callbacks.size(), 1u);
    // The key sits in the lower 16 bits and the channel above them: 60 + 3 * 65536 = 196668.
    EXPECT_EQ(rig.engine.callbacks[0], (std::pair<std::int32_t, std::int32_t>{9, 60 | 3 * 65536}));
    EXPECT_TRUE(log.contains("Note Released: Channel 3 Note 60 (")) << log.joined();
    EXPECT_EQ(table.channels[3].pressed[60], 0);
    EXPECT_EQ(table.channels[3].pendingEnd[60], 0);
    EXPECT_EQ(table.channels[3].endsPending, 0);
    rig.vc->reportNoteEnds();
    EXPECT_EQ(rig.engine.callbacks.size(), 1u); // reported once
}

TEST(AM_VoiceCircuit, NoteInputAndAllocationAllocateNothing) {
    VoiceRig rig;
    rig.set(P::kVoices, 2); // 4 voices: every further note fast-releases a cluster
    rig.set(P::kMode, 0);
    std::int64_t allocations = 0;
    {
        AM_AudioThread::Scope audio;
        ktest::AllocationCounter counter;
        for (int round = 0; round < 8; ++round) {
            // Keys 48 to 63 in steps of 3 come at positions 0 to 80: six notes for four voices, so
            // at least the last two need room made for them. The channel cycles through 0, 1 and 2
            // with the rounds.
            for (int k = 0; k < 6; ++k)
                rig.vc->receiveMidiEvent(0, round % 3, 48.0f + k * 3, 100.0f, 16 * k, -1);
            rig.vc->receiveMidiEvent(9, 0, 0.0f, 127.0f, 0, -1);
            // Velocity 0 ends the same six keys, all at position 8, which lies before the start of
            // every key but the first.
            for (int k = 0; k < 6; ++k)
                rig.vc->receiveMidiEvent(0, round % 3, 48.0f + k * 3, 0.0f, 8, -1);
            rig.vc->receiveMidiEvent(5, 1, -1.0f, 0.3f, 0, -1);
            rig.vc->receiveMidiEvent(9, 0, 0.0f, 0.0f, 0, -1);
            rig.vc->receiveMidiEvent(7, 2, 0.0f, 0.0f, 0, -1);
            // All 16 voices advance, not just four, because voices being released can lie beyond
            // the Voices setting.
            for (std::int32_t v = 0; v < 16; ++v)
                rig.vc->advanceVoice(v);
            rig.vc->reportNoteEnds();
        }
        // Read while the counter is still alive and kept in a plain variable, so that the check
        // and its messages run outside the counted part.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

TEST(AM_VoiceCircuit, ReportModesCountEveryVoiceOnceNoKeyIsPressed) {
    VoiceRig rig;
    VoiceCircuit_NoteCountOps& ops = rig.vc->getNoteCounter();
    rig.on(4, 60);
    rig.chunk();
    rig.on(4, 62);
    rig.chunk();
    rig.off(4, 60);
    rig.off(4, 62);
    rig.chunk(); // both releasing, still sounding
    // By default only voices on exactly this channel and key count, so one of the two matches.
    EXPECT_EQ(ops.countSounding(4, 60), 1);
    EXPECT_EQ(ops.countSounding(4, 61), 0);
    for (std::int32_t kind : {0, 1}) {
        ops.setReportMode(kind, true);
        // Channel 9 and key 99 were never played: with either mode on, the arguments no longer
        // select, and both sounding voices count.
        EXPECT_EQ(ops.countSounding(9, 99), 2) << kind; // every sounding released voice
        // A press of an unrelated key on another channel is enough to bring the count to 0.
        ops.table().count(7, 30, true);
        EXPECT_EQ(ops.countSounding(4, 60), 0) << kind; // a key is pressed somewhere
        // Undone together with the mode, so that the second kind starts from the same state.
        ops.table().count(7, 30, false);
        ops.setReportMode(kind, false);
    }
    // A number outside the kinds 0 and 1 changes nothing, so the count is again by channel and
    // key.
    ops.setReportMode(5, true); // not a kind
    EXPECT_EQ(ops.countSounding(4, 60), 1);
}
