/*
 * Checks the oscillator, multiple, lag and sequencer sections of the voice against fixed
 * expectations: the parameter records they declare, the value names they offer, the variables they
 * write and how they load presets. Every test builds its own KorvaneVoiceRig, changes values
 * through the rig and reads them back from the module or the shared parameter block. The preset
 * tests save one rig's state as a string and read it into a second rig. Record lookups hand out
 * pointers, and an oscillator's record is overwritten by its next lookup, so a record has to be
 * read before another is asked for.
 */
#include "KorvaneVoiceRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using ktest::KorvaneVoiceRig;

namespace {

// One expected parameter record. The parameter ID and module index are missing because
// expectRecords derives the first from the row's index and expects -1 for the second.
struct SectionRow {
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
};

// Selectors show their completed range 0..74.
const SectionRow kModOscRecords[Korvane_ModOsc::kParameterCount] = {
    {"TMode", "TuneModus", 0, 0, 4, 0, 0},
    {"Tune", "Tune", 1, 0, 24, 0, 0xf},
    {"FineTy", "FineTuneType", 0, 0, 3, 0, 0},
    {"Fine", "FineTune", 1, -50, 50, 0, 0xf},
    {"Phase", "Phase", 1, 0, 100, 0, 0xf},
    {"Reset", "PhaseReset", 0, 0, 2, 1, 0},
    {"PMSrc", "PhaseModSrc", 0, 0, 74, 0, 0x4},
    {"PMDpt", "PhaseModDepth", 1, -100, 100, 0, 0xf},
    {"PMRes", "PhaseModRes", 0, 0, 6, 2, 0x4},
    {"FMSrc", "FreqModSrc", 0, 0, 74, 0, 0x4},
    {"FMDpt", "FreqModDepth", 1, -50, 50, 0, 0xf},
    {"FMRes", "FreqModRes", 0, 0, 2, 2, 0x4},
    {"Vol", "Volume", 1, 0, 100, 50, 0xf},
    {"VMSc", "VolumeModSrc", 0, 0, 74, 0, 0x4},
    {"VMDpt", "VolumeModDepth", 1, -100, 100, 0, 0xf},
    {"PDWv1", "PDWave1", 0, 0, 7, 0, 0},
    {"PDWv2", "PDWave2", 0, 0, 8, 0, 0},
    {"PDVal", "PDValue", 1, 0, 100, 0, 0xf},
    {"PDSrc", "PDModSrc", 0, 0, 74, 0, 0x4},
    {"PDDpt", "PDModDepth", 1, -100, 100, 0, 0xf},
    {"FType", "FractalType", 0, 0, 3, 0, 0},
    {"FVal", "FractalValue", 1, 0, 5, 0, 0xf},
    {"FSrc", "FractalModSrc", 0, 0, 74, 0, 0x4},
    {"FDpt", "FractalModDepth", 1, -5, 5, 0, 0xf},
    {"Label", "Label", 1540, 0, 32, 0, 0x8000000},
    {"Cycle", "WaveCycle", 260, 0, 1184, 0, 0x8400},
};

// Unlike the oscillator's and the lag's selectors, which carry flag 0x4, the five inputs here
// expect flags 0. Both gains start at 100, which the lane test relies on when it sums the
// untouched ones.
const SectionRow kMultipleRecords[Korvane_Multiple::kParameterCount] = {
    {"In1A", "Input1", 0, 0, 74, 0, 0},        {"In1B", "Input2", 0, 0, 74, 0, 0},
    {"InRM", "InputRM", 0, 0, 74, 0, 0},       {"In2A", "Input3", 0, 0, 74, 0, 0},
    {"In2B", "Input4", 0, 0, 74, 0, 0},        {"Gain12", "Gain12", 1, 0, 100, 100, 0xf},
    {"Gain34", "Gain34", 1, 0, 100, 100, 0xf}, {"Label", "Label", 1540, 0, 32, 0, 0x8000000},
};

// Label has a row here although the module reports four parameters, so the record lookup has to
// answer index 4 as well.
const SectionRow kLagRecords[Korvane_Lag::kRecords] = {
    {"Input", "Input", 0, 0, 74, 0, 0x4},          {"Input2", "Input2", 0, 0, 74, 0, 0x4},
    {"Attack", "Attack", 1, 0, 10, 0, 0xf},        {"Release", "Release", 1, 0, 10, 0, 0xf},
    {"Label", "Label", 1540, 0, 32, 0, 0x8000000},
};

// Compares a module's records with the table, row by row. The set holds the indices whose record
// must carry its own index as ParamID. A missing record ends only this helper, not the test that
// called it.
void expectRecords(AM_AudioObject& module, const SectionRow* rows, int count,
                   const std::set<int>& selectors) {
    for (int i = 0; i < count; ++i) {
        const ParameterInfo* got = module.getParameterInfo(i);
        ASSERT_NE(got, nullptr) << module.getName() << " " << i;
        const SectionRow& want = rows[i];
        EXPECT_STREQ(got->shortName, want.shortName) << i;
        EXPECT_STREQ(got->longName, want.longName) << i;
        EXPECT_EQ(got->type, want.type) << want.longName;
        EXPECT_EQ(got->minValue, want.minValue) << want.longName;
        EXPECT_EQ(got->maxValue, want.maxValue) << want.longName;
        EXPECT_EQ(got->defaultValue, want.defaultValue) << want.longName;
        EXPECT_EQ(got->flags, want.flags) << want.longName;
        EXPECT_EQ(got->moduleIndex, -1) << want.longName;
        // Selectors carry their own index in the leading field; the other records keep 0.
        EXPECT_EQ(got->ParamID, selectors.count(i) ? static_cast<std::uint32_t>(i) : 0u) << want.longName;
    }
}

// A name that fills its whole slot leaves no room for a terminator, so the length is capped at the
// slot size instead of reading on into the next name.
std::string sectionSlotText(const AM_NameSlot* names, int i) {
    return std::string(names[i], strnlen(names[i], kNameSlotSize));
}

} // namespace

// Takes the first and last module of each kind, so that a wrong index in the display name shows:
// the oscillator in slot 3 must call itself "OSC 4".
TEST(Korvane_SectionModules, ShareTheSectionPattern) {
    KorvaneVoiceRig rig;
    struct Expect {
        Korvane_SectionModule* module;
        const char* display;
        int parameters;
        int shared;
    };
    const Expect modules[] = {
        {rig.oscs[0], "OSC 1", 26, 0},          {rig.oscs[3], "OSC 4", 26, 0},
        {rig.multiples[0], "Multiple 1", 8, 0}, {rig.multiples[3], "Multiple 4", 8, 0},
        {rig.lags[0], "Lag 1", 4, 0},           {rig.lags[1], "Lag 2", 4, 0},
        {rig.sequencer, "Sequencer 1", 171, 8},
    };
    for (const Expect& e : modules) {
        SCOPED_TRACE(e.module->getName());
        EXPECT_TRUE(e.module->getMessageMask() & AM_ModuleFlag::kAudioProxy);
        EXPECT_EQ(e.module->numChannels, 2);
        EXPECT_EQ(e.module->numOutputs, 0);
        EXPECT_EQ(e.module->numParameters, e.parameters);
        EXPECT_EQ(e.module->getVoiceDataSize(), 0);
        EXPECT_EQ(e.module->getSharedDataSize(), e.shared);
        EXPECT_STREQ(e.module->getDisplayName(), e.display);
        EXPECT_EQ(e.module->getOwner(), rig.osc);
    }
    // Owner and parent are separate relations. All the modules listed above have rig.osc as owner,
    // but the sequencer must report a different parent from the oscillators and lags.
    EXPECT_EQ(rig.oscs[2]->parentModule(), rig.osc);
    EXPECT_EQ(rig.lags[1]->parentModule(), rig.osc);
    EXPECT_NE(rig.sequencer->parentModule(), rig.osc);
    EXPECT_STREQ(rig.sequencer->getName(), "Seq1: Sequencer1");
    // The Label parameter is the display name.
    EXPECT_STREQ(static_cast<const char*>(rig.oscs[1]->getParameterPointer(Korvane_ModOsc::kLabel)), "OSC 2");
    EXPECT_STREQ(static_cast<const char*>(rig.multiples[2]->getParameterPointer(Korvane_Multiple::kLabel)),
                 "Multiple 3");
}

// The set holds the modulation sources, the rows with the range 0 to 74: PMSrc at 6, FMSrc at 9,
// VMSc at 13, PDSrc at 18 and FSrc at 22.
TEST(Korvane_SectionModules, OscillatorRecordsCompleteExactlyTheFiveSelectors) {
    KorvaneVoiceRig rig;
    expectRecords(*rig.oscs[1], kModOscRecords, Korvane_ModOsc::kParameterCount, {6, 9, 13, 18, 22});
    // The record buffer is one per module: the next call overwrites it.
    const ParameterInfo* first = rig.oscs[1]->getParameterInfo(0);
    // Called only for its effect on the buffer: the pointer was fetched for index 0, "TMode", but
    // reads "Tune" afterwards. Callers have to copy what they want to keep.
    rig.oscs[1]->getParameterInfo(1);
    EXPECT_STREQ(first->shortName, "Tune");
    EXPECT_EQ(rig.oscs[1]->getParameterInfo(26), nullptr);
}

// Two lists are shorter than their ranges. TuneModus admits 0 to 4 but names four values, and
// FineTuneType admits 0 to 3 but names three. The range maximum therefore can't serve as an index
// into the names.
TEST(Korvane_SectionModules, OscillatorValueListsOfferFewerNamesThanTheRangesAdmit) {
    KorvaneVoiceRig rig;
    struct Case {
        int index;
        int count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {0, 4, "Semitone", "Hertz"},    {2, 3, "Cents", "Beats"},        {5, 3, "random", "catch"},
        {6, 75, "none", "StackIndex"},  {8, 7, "PM fine", "rel coarse"}, {9, 75, "none", "StackIndex"},
        {11, 3, "Cents", "50 Semi"},    {13, 75, "none", "StackIndex"},  {15, 8, "Saw", "Res III"},
        {16, 9, "Same", "Res III"},     {18, 75, "none", "StackIndex"},  {20, 4, "off", "Max"},
        {22, 75, "none", "StackIndex"},
    };
    std::set<int> named;
    for (const Case& c : cases) {
        const AM_NameSlot* names = nullptr;
        ASSERT_EQ(rig.oscs[0]->getParameterValueNames(c.index, names), c.count) << c.index;
        EXPECT_EQ(sectionSlotText(names, 0), c.first) << c.index;
        EXPECT_EQ(sectionSlotText(names, c.count - 1), c.last) << c.index;
        named.insert(c.index);
    }
    // Parameters without a case above must offer no list, and so must -1 and 26, the indices just
    // outside the valid ones.
    for (int i = -1; i <= 26; ++i) {
        if (named.count(i)) continue;
        const AM_NameSlot* names = nullptr;
        EXPECT_EQ(rig.oscs[0]->getParameterValueNames(i, names), 0) << i;
    }
}

// Mode 4 and fine type 3 lie within the ranges but have no entry in the value lists, so a load
// that checked values against the names would lose them.
TEST(Korvane_SectionModules, UnofferedTuneModesSurviveAPresetSaveAndLoad) {
    std::string saved;
    {
        KorvaneVoiceRig a;
        a.set(a.oscs[2], 0, 4); // "Clocked"
        a.set(a.oscs[2], 2, 3); // "Multiply"
        a.set(a.oscs[2], 3, -2.5f);
        ASSERT_EQ(a.params().tuneModus[2], 4);
        saved = a.state();
    }
    KorvaneVoiceRig b;
    b.read(saved);
    EXPECT_EQ(b.get(b.oscs[2], 0), 4.0f);
    EXPECT_EQ(b.get(b.oscs[2], 2), 3.0f);
    EXPECT_EQ(b.params().tuneModus[2], 4);
    EXPECT_EQ(b.params().fineTuneType[2], 3);
    EXPECT_EQ(b.params().fineTune[2], -2.5f);
    // Modes range from 0 to 4 and can't cancel out, so a sum of 0 means that the other three
    // oscillators each kept 0.
    EXPECT_EQ(b.params().tuneModus[0] + b.params().tuneModus[1] + b.params().tuneModus[3], 0);
}

// Records that need no completing are shared, so the same index on two multiples gives the same
// address. Such a record can't tell a caller which multiple it was asked from, as its ParamID
// stays 0.
TEST(Korvane_SectionModules, MultipleSelectorsCarryNoFlagsAndItsOtherRecordsAreTheStaticOnes) {
    KorvaneVoiceRig rig;
    expectRecords(*rig.multiples[1], kMultipleRecords, Korvane_Multiple::kParameterCount, {0, 1, 2, 3, 4});
    const ParameterInfo* gain = rig.multiples[1]->getParameterInfo(5);
    EXPECT_EQ(gain, rig.multiples[3]->getParameterInfo(5)); // one record for every multiple
    EXPECT_EQ(gain->ParamID, 0u);
    for (int i = 0; i < 8; ++i) {
        const AM_NameSlot* names = nullptr;
        EXPECT_EQ(rig.multiples[0]->getParameterValueNames(i, names), i < 5 ? 75 : 0) << i;
    }
}

// Label stays reachable through the module itself but is absent from the engine's parameters:
// looking it up by name gives a negative result, while the Label of a multiple is found.
TEST(Korvane_SectionModules, LagDeclaresFourRecordsAndNeverPublishesItsLabel) {
    KorvaneVoiceRig rig;
    expectRecords(*rig.lags[0], kLagRecords, Korvane_Lag::kRecords, {0, 1});
    EXPECT_STREQ(static_cast<const char*>(rig.lags[1]->getParameterPointer(Korvane_Lag::kLabel)), "Lag 2");
    EXPECT_EQ(rig.lags[1]->getParameterPointer(5), nullptr);
    EXPECT_LT(rig.engine.getParameter("Lag1", "Label"), 0);
    EXPECT_GE(rig.engine.getParameter("Lag1", "Release"), 0);
    EXPECT_GE(rig.engine.getParameter("Multi4", "Label"), 0);
    for (int i = 0; i < 5; ++i) {
        const AM_NameSlot* names = nullptr;
        EXPECT_EQ(rig.lags[0]->getParameterValueNames(i, names), i < 2 ? 75 : 0) << i;
    }
}

// Writes one section at a time and looks at its neighbours, so a wrong index into the shared
// parameter arrays shows as a change in another section's lane.
TEST(Korvane_SectionModules, EachSectionWritesItsOwnLaneThroughTheParameterManager) {
    KorvaneVoiceRig rig;
    Korvane_OscParams& p = rig.params();
    namespace S = Korvane_OscSelector;

    rig.set(rig.oscs[2], 1, 7.0f); // Osc3 Tune
    EXPECT_EQ(p.tune[0], 0.0f);
    EXPECT_EQ(p.tune[1], 0.0f);
    EXPECT_EQ(p.tune[2], 7.0f);
    EXPECT_EQ(p.tune[3], 0.0f);

    rig.set(rig.multiples[1], 6, 25.0f); // Multi2 Gain34
    EXPECT_EQ(p.gain34[1], 25.0f);
    // The three untouched multiples at their default of 100 add up to 300.
    EXPECT_EQ(p.gain34[0] + p.gain34[2] + p.gain34[3], 300.0f);
    EXPECT_EQ(p.gain12[1], 100.0f);

    rig.set(rig.lags[1], 1, 16.0f); // Lag2 Input2 feeds "Lag2B", the fourth lag lane
    // Lanes run two to a lag: lag index 1 times 2 plus input index 1 gives 3.
    EXPECT_EQ(p.selectors[S::kLagInput + 3], 16);
    EXPECT_EQ(p.selectors[S::kLagInput + 0] + p.selectors[S::kLagInput + 1] + p.selectors[S::kLagInput + 2],
              0);
    rig.set(rig.lags[1], 3, 2.5f); // Lag2 Release
    EXPECT_EQ(p.lagTime[1][1], 2.5f);
    EXPECT_EQ(p.lagTime[0][0] + p.lagTime[0][1] + p.lagTime[1][0], 0.0f);

    // No two parameters of the engine share a variable.
    AM_ParaMan& manager = *rig.engine.getParameterManager();
    // An insert that reports false means the address was seen before. Parameters without a
    // variable return null and are skipped, since they would collide with each other.
    std::set<void*> seen;
    for (int id = 0; id < manager.getParameterCount(); ++id) {
        void* pointer = manager.getValuePointer(id);
        if (pointer) {
            EXPECT_TRUE(seen.insert(pointer).second) << manager.getInfo(id)->longName;
        }
    }
}

// The depth is halved when three conditions meet: an old revision (2402 or 150 here), quality 0
// and a linear resolution (3 or 4). Each of the other four cases breaks just one of them and must
// keep 40.
TEST(Korvane_SectionModules, OldPresetsAtGoodQualityLoadWithHalfTheLinearPhaseModulation) {
    struct Case {
        const char* what;
        int revision;
        int resolution; // PhaseModRes
        int quality;
        float depth; // PhaseModDepth after the load
    };
    const Case cases[] = {
        {"2402 lin 1kHz Good", 2402, 4, 0, 20.0f}, {"2402 lin 100Hz Good", 2402, 3, 0, 20.0f},
        {"150 lin 1kHz Good", 150, 4, 0, 20.0f},   {"2403 lin 1kHz Good", 2403, 4, 0, 40.0f},
        {"2402 lin 1kHz High", 2402, 4, 1, 40.0f}, {"2402 PM coarse Good", 2402, 2, 0, 40.0f},
        {"2402 rel fine Good", 2402, 5, 0, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string saved;
        {
            KorvaneVoiceRig a;
            a.set(a.oscs[1], Korvane_ModOsc::kParamPhaseModRes, static_cast<float>(c.resolution));
            a.set(a.oscs[1], Korvane_ModOsc::kParamPhaseModDepth, 40.0f);
            // Oscillator 1 gets the same depth but keeps its default resolution of 2, which shows
            // that the choice is made for each oscillator on its own.
            a.set(a.oscs[0], Korvane_ModOsc::kParamPhaseModDepth, 40.0f);
            a.set(a.osc, Korvane_Osc::kParamQuality, static_cast<float>(c.quality));
            saved = a.state();
        }
        // Swapping the revision entry turns a current save into an older preset. The 11 characters
        // replaced include both newlines, which keep the search from matching inside another
        // entry.
        const std::size_t rev = saved.find("\nRev=13510\n");
        ASSERT_NE(rev, std::string::npos);
        saved.replace(rev, 11, "\nRev=" + std::to_string(c.revision) + "\n");

        KorvaneVoiceRig b;
        b.engine.listen();
        ktest::LogCapture log;
        b.read(saved);
        EXPECT_EQ(b.get(b.oscs[1], Korvane_ModOsc::kParamPhaseModDepth), c.depth);
        // The conversion is an ordinary smoothed change: the variable follows within a ramp.
        for (int chunk = 0; chunk < 60; ++chunk)
            b.engine.getParameterManager()->processChunk();
        EXPECT_EQ(b.params().phaseModDepth[1], c.depth);
        EXPECT_EQ(b.params().phaseModDepth[0], 40.0f); // oscillator 1 stays at "PM coarse"
        const bool halved = c.depth != 40.0f;
        // The first count takes a message with any value, the second only one with 20. Both at 1
        // mean a single conversion in the whole load, neither repeated nor applied to a second
        // oscillator.
        EXPECT_EQ(log.count("Korvane_ModOsc::receiveMessage setting PhaseModDepth to"), halved ? 1 : 0);
        EXPECT_EQ(log.count("Korvane_ModOsc::receiveMessage setting PhaseModDepth to 20"), halved ? 1 : 0);
    }
}

// Sends the state-read message by hand, with settings that meet the conditions for halving. The
// two notices differ only in the third argument, 0 and then 1000, and just the later one may
// convert.
TEST(Korvane_SectionModules, TheFirstNoticeOfAPresetReadChangesNothing) {
    KorvaneVoiceRig rig;
    rig.set(rig.oscs[3], Korvane_ModOsc::kParamPhaseModRes, 4);
    rig.set(rig.oscs[3], Korvane_ModOsc::kParamPhaseModDepth, 40);
    rig.set(rig.osc, Korvane_Osc::kParamQuality, 0);
    rig.engine.listen();
    const std::int32_t depthId = rig.id(rig.oscs[3], Korvane_ModOsc::kParamPhaseModDepth);
    rig.oscs[3]->receiveMessage(nullptr, Korvane_ModOsc::kStateReadMessage, 0, nullptr);
    EXPECT_EQ(rig.get(rig.oscs[3], Korvane_ModOsc::kParamPhaseModDepth), 40.0f);
    EXPECT_TRUE(rig.engine.callbacks.empty());
    // The second notice of an old preset halves it and tells the host which parameter moved.
    rig.oscs[3]->receiveMessage(nullptr, Korvane_ModOsc::kStateReadMessage, 1000, nullptr);
    EXPECT_EQ(rig.get(rig.oscs[3], Korvane_ModOsc::kParamPhaseModDepth), 20.0f);
    // One callback with the depth's own ID shows that the host is told once, and of no other
    // parameter.
    ASSERT_EQ(rig.engine.callbacks.size(), 1u);
    EXPECT_EQ(rig.engine.callbacks[0], std::make_pair(std::int32_t{1}, depthId));
    // Other messages leave it alone.
    rig.oscs[3]->receiveMessage(nullptr, 88, 1000, nullptr);
    EXPECT_EQ(rig.get(rig.oscs[3], Korvane_ModOsc::kParamPhaseModDepth), 20.0f);
}
