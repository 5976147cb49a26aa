/*
 * Checks what the voice module promises to the rest of the synth: its parameter records, value
 * lists and pointers, its source names, its set-up by prepare and reset, its gate messages and
 * queries, and its filter tuning table. Tests that only look at published tables build a bare
 * module with a null argument, while those that set parameters, save state, pass a context or read
 * sent messages go through a KorvaneVoiceRig. Where a call must restore something, the test first
 * spoils it with dirtyVoices, so that the expected value can only come from the call. Parameters
 * are mostly addressed by bare index, so the order of kOscRecords also explains the numbers used
 * in the later tests.
 */
#include "KorvaneVoiceRig.h"
#include "foundation/AM_FastRandom.h"
#include "support/LogCapture.h"
#include "synth/Korvane_FilterTuning.h"
#include "synth/Korvane_ModSources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using ktest::KorvaneVoiceRig;

namespace {

// One expected record; its place in kOscRecords is the parameter index it is compared with. The
// rows are filled by position, so a field moved here shifts the meaning of each row.
struct OscRecordRow {
    const char* shortName;
    const char* longName;
    std::uint32_t type;
    float minValue, maxValue, defaultValue;
    std::uint32_t flags;
};

// The patch-wide table as the voice module must publish it.
const OscRecordRow kOscRecords[Korvane_Osc::kParameterCount] = {
    {"KeySrc", "key source", 0, 0, 0, 0, 0x20110},
    {"VtoS", "Vibrato Src", 0, 0, 0, 0, 0x800110},
    {"VtoD", "Vibrato", 1, 0, 100, 0, 0xf},
    {"VSrc", "VelocitySource", 0, 0, 0, 0, 0x30110},
    {"Qtz1", "Quantiser1", 1, 1, 50, 1, 0xf},
    {"Qtz1S", "Quantiser1Src", 0, 0, 74, 0, 0x4},
    {"OutSrc1", "OutputSource1", 0, 0, 74, 8, 0x4},
    {"OutSrc2", "OutputSource2", 0, 0, 74, 0, 0x4},
    {"CVSrc1", "CVSource1", 0, 0, 74, 0, 0x4},
    {"CVSrc2", "CVSource2", 0, 0, 74, 0, 0x4},
    {"FiltLk", "FilterLink", 0, 0, 2, 0, 0x4},
    {"FiltSat", "FilterSat", 0, 0, 3, 3, 0x20},
    {"Qly", "Quality", 0, 0, 1, 1, 0x20},
    {"InvSrc1", "InverterSource1", 0, 0, 74, 0, 0},
    {"InvSrc2", "InverterSource2", 0, 0, 74, 0, 0},
    {"RecSrc1", "RectifierSource1", 0, 0, 74, 0, 0},
    {"RecSrc2", "RectifierSource2", 0, 0, 74, 0, 0},
    {"FiltHP", "FilterHP", 0, 0, 2, 2, 0},
    {"FiltPr", "FilterPreShape", 0, 0, 1, 0, 0x80},
    {"FTTmp", "TempFilterTune", 1, 0, 100, 100, 0},
    {"SHSrc1", "Sample&Hold Src1", 0, 0, 74, 0, 0},
    {"SHTrg1", "Sample&Hold Trg1", 0, 0, 74, 0, 0},
    {"WSeq", "WireSequence", 1540, 0, 2048, 0, 0x8000000},
    {"Map1", "TapTheMap1", 0, 0, 2, 0, 0x4},
    {"Map2", "TapTheMap2", 0, 0, 2, 0, 0x4},
    {"Map3", "TapTheMap3", 0, 0, 2, 0, 0x4},
    {"Map4", "TapTheMap4", 0, 0, 2, 0, 0x4},
    {"MM1Src", "ModMap1 source", 0, 0, 0, 0, 0x110},
    {"MM2Src", "ModMap2 source", 0, 0, 0, 0, 0x110},
    {"Rp1Src", "Ramp1 source", 0, 0, 0, 0, 0x110},
    {"Rp2Src", "Ramp2 source", 0, 0, 0, 0, 0x110},
    {"Out1B", "OutputSource1B", 0, 0, 74, 0, 0x4},
    {"Out2B", "OutputSource2B", 0, 0, 74, 0, 0x4},
    {"RandSrc", "Random source", 0, 0, 0, 0, 0x110},
    {"AltSrc", "Alternate source", 0, 0, 0, 0, 0x110},
    {"StkSrc", "Stack source", 0, 0, 0, 0, 0x110},
    {"Cmap", "WireColorMap", 1540, 0, 2048, 0, 0x8000000},
};

// The length is bounded by the slot size because a name that fills its slot may have no
// terminator; building the string from the bare pointer would then run on into the next name.
std::string oscSlotText(const AM_NameSlot* names, int i) {
    return std::string(names[i], strnlen(names[i], kNameSlotSize));
}

// Marks every voice as a render would leave it: started, "Current" lost, lanes open.
void dirtyVoices(Korvane_Osc& osc) {
    // Both values are the opposite of what a fresh voice holds: the prepare test looks for
    // needsInit back at 1, and the reset test also for "Current" back at 1. The gateLanes are not
    // touched, so lanes a test opened before this call stay open.
    for (int v = 0; v < osc.getVoiceCount(); ++v) {
        Korvane_OscVoice* voice = osc.getVoice(v);
        voice->needsInit = 0;
        voice->sourceValues[Korvane_ModSource::kCurrent] = 0.0f;
    }
}

} // namespace

TEST(Korvane_Osc, PublishesTheThirtySevenPatchWideRecords) {
    Korvane_Osc osc(nullptr);
    // An ASSERT, since a different count would make the comparison by index below meaningless.
    ASSERT_EQ(osc.numParameters, 37);
    for (int i = 0; i < Korvane_Osc::kParameterCount; ++i) {
        const OscRecordRow& want = kOscRecords[i];
        const ParameterInfo* got = osc.getParameterInfo(i);
        // Stops the test on a missing record, as the next lines dereference it.
        ASSERT_NE(got, nullptr) << i;
        EXPECT_STREQ(got->shortName, want.shortName) << i;
        EXPECT_STREQ(got->longName, want.longName) << i;
        EXPECT_EQ(got->type, want.type) << want.longName;
        EXPECT_EQ(got->minValue, want.minValue) << want.longName;
        EXPECT_EQ(got->maxValue, want.maxValue) << want.longName;
        EXPECT_EQ(got->defaultValue, want.defaultValue) << want.longName;
        EXPECT_EQ(got->flags, want.flags) << want.longName;
        // The curvation, module index and unit are the same for the whole table, which is why
        // OscRecordRow has no columns for them.
        EXPECT_EQ(got->curvation, 0.5f) << want.longName;
        EXPECT_EQ(got->moduleIndex, -1) << want.longName;
        EXPECT_STREQ(got->unit, "") << want.longName;
    }
    // The valid indices are 0 to 36, so 37 is the first one past the end and must give null.
    EXPECT_EQ(osc.getParameterInfo(37), nullptr);
}

TEST(Korvane_Osc, SourceListHoldsSeventySixNamesOfWhichSeventyFiveAreOffered) {
    Korvane_Osc osc(nullptr);
    // The count covers what a selector may offer, indices 0 to 74, which matches the maximum of 74
    // in the selector rows of kOscRecords. The list itself has one more name behind them, read
    // below through kNotOffered.
    EXPECT_EQ(osc.getModSourceCount(), 75);
    const AM_NameSlot* names = osc.getModSourceNames();
    ASSERT_NE(names, nullptr);
    // Several entries are reached as a block's start plus an offset, such as kOscRaw + 3 for "Osc4
    // raw wave". That catches a name missing inside a block as well as a block that starts at the
    // wrong place.
    const std::pair<int, const char*> spots[] = {
        {Korvane_ModSource::kNone, "none"},
        {Korvane_ModSource::kCurrent, "Current"},
        {Korvane_ModSource::kOscRaw + 3, "Osc4 raw wave"},
        {Korvane_ModSource::kOsc, "Osc1"},
        {Korvane_ModSource::kHighpass2, "Highpass2"},
        {Korvane_ModSource::kLag + 3, "Lag2B"},
        {Korvane_ModSource::kSeq + 3, "Seq16"},
        {Korvane_ModSource::kAdsr, "ADSR1"},
        {Korvane_ModSource::kXPress, "XPress"},
        {Korvane_ModSource::kLP6 + 5, "LP18_2"},
        {Korvane_ModSource::kSampleHold1, "S&H1"},
        {Korvane_ModSource::kLfo2Rnd, "LFO2 Rnd"},
        {Korvane_ModSource::kFilter3LP + 5, "Filter4 BP"},
        {Korvane_ModSource::kKey2, "Key2"},
        {Korvane_ModSource::kUnused, "n/a"},
        {Korvane_ModSource::kStackIndex, "StackIndex"},
        {Korvane_ModSource::kNotOffered, "n/a"},
    };
    for (const auto& [index, name] : spots)
        EXPECT_EQ(oscSlotText(names, index), name) << index;
    // Each offered name but the two "n/a" appears once: selectors can tell them apart.
    std::set<std::string> distinct;
    for (int i = 0; i < Korvane_ModSource::kOffered; ++i)
        if (i != Korvane_ModSource::kUnused) {
            // insert() returns false in its second member when the text is already in the set, so
            // a repeated name fails at the index of its later use.
            EXPECT_TRUE(distinct.insert(oscSlotText(names, i)).second) << i;
        }
}

TEST(Korvane_Osc, ValueListsBelongOnlyToSelectorsAndSwitches) {
    Korvane_Osc osc(nullptr);
    // The range runs past both ends of the valid indices 0 to 36, so that -1 and 37 to 40 are also
    // held to the answer of the last branch: no names and a null list.
    for (int i = -1; i <= 40; ++i) {
        // Set to null anew for each index; otherwise the list of the index before could still be
        // in it when the last branch expects null.
        const AM_NameSlot* names = nullptr;
        const int count = osc.getParameterValueNames(i, names);
        // These thirteen indices are the rows of kOscRecords with a maximum of 74, the last index
        // of a list of 75 names.
        const bool source =
            (i >= 5 && i <= 9) || (i >= 13 && i <= 16) || i == 20 || i == 21 || i == 31 || i == 32;
        if (source) {
            EXPECT_EQ(count, 75) << i;
            ASSERT_NE(names, nullptr);
            EXPECT_EQ(oscSlotText(names, 0), "none");
            EXPECT_EQ(oscSlotText(names, 74), "StackIndex");
        } else if (i == 10) {
            ASSERT_EQ(count, 3);
            EXPECT_EQ(oscSlotText(names, 0) + oscSlotText(names, 1) + oscSlotText(names, 2),
                      "CutoffOffsetSpread");
        } else if (i == 12) {
            ASSERT_EQ(count, 2);
            EXPECT_EQ(oscSlotText(names, 0) + "|" + oscSlotText(names, 1), "Good|High");
        } else if (i == 17) { // the filters' feedback high-pass corner
            ASSERT_EQ(count, 3);
            EXPECT_EQ(oscSlotText(names, 0) + "|" + oscSlotText(names, 1) + "|" + oscSlotText(names, 2),
                      "20 Hz|35 Hz|50 Hz");
        } else if (i == 18) {
            ASSERT_EQ(count, 2);
            EXPECT_EQ(oscSlotText(names, 0) + "|" + oscSlotText(names, 1), "Off|On");
        } else if (i >= 23 && i <= 26) {
            ASSERT_EQ(count, 3) << i;
            EXPECT_EQ(oscSlotText(names, 0) + "|" + oscSlotText(names, 1) + "|" + oscSlotText(names, 2),
                      "Cosine|TapMap1|TapMap2");
        } else {
            // FilterSat, index 11, ends up here too: it has a range of 0 to 3 but publishes no
            // names for its values.
            EXPECT_EQ(count, 0) << i;
            EXPECT_EQ(names, nullptr) << i;
        }
    }
}

TEST(Korvane_Osc, PointersLeadIntoTheBlockOrTheEditorBlocks) {
    KorvaneVoiceRig rig;
    Korvane_OscParams& p = rig.params();
    namespace S = Korvane_OscSelector;
    // Addresses are compared, not values, so two parameters that share a field or have changed
    // places are found even while both hold the same number. Only 22 and 36 lead out of the
    // parameter block, to the text buffers held by the module itself.
    const std::pair<int, const void*> expected[] = {
        {0, &p.keySource},
        {1, &p.vibratoSource},
        {2, &p.vibrato},
        {3, &p.velocitySource},
        {4, &p.quantiser1},
        {5, &p.selectors[S::kQuantiser1Src]},
        {6, &p.selectors[S::kOutputSource1]},
        {7, &p.selectors[S::kOutputSource2]},
        {8, &p.selectors[S::kCVSource1]},
        {9, &p.selectors[S::kCVSource2]},
        {10, &p.filterLink},
        {11, &p.filterSat},
        {12, &p.quality},
        {13, &p.selectors[S::kInverterSource1]},
        {14, &p.selectors[S::kInverterSource2]},
        {15, &p.selectors[S::kRectifierSource1]},
        {16, &p.selectors[S::kRectifierSource2]},
        {17, &p.filterHP},
        {18, &p.filterPreShape},
        {19, &p.tempFilterTune},
        {20, &p.selectors[S::kSampleHoldSrc1]},
        {21, &p.selectors[S::kSampleHoldTrg1]},
        {22, rig.osc->wireSequence},
        {23, &p.tapTheMap[0]},
        {24, &p.tapTheMap[1]},
        {25, &p.tapTheMap[2]},
        {26, &p.tapTheMap[3]},
        {27, &p.modMap1Source},
        {28, &p.modMap2Source},
        {29, &p.ramp1Source},
        {30, &p.ramp2Source},
        {31, &p.selectors[S::kOutputSource1B]},
        {32, &p.selectors[S::kOutputSource2B]},
        {33, &p.randomSource},
        {34, &p.alternateSource},
        {35, &p.stackSource},
        {36, rig.osc->wireColorMap},
    };
    for (const auto& [index, pointer] : expected)
        EXPECT_EQ(rig.osc->getParameterPointer(index), pointer) << index;
    EXPECT_EQ(rig.osc->getParameterPointer(37), nullptr);
    EXPECT_EQ(rig.osc->getParameterPointer(-1), nullptr);

    // Values set through the manager land there: the default OutputSource1 is "Osc1", FilterHP 2.
    EXPECT_EQ(p.selectors[S::kOutputSource1], 8);
    // These are the default values of rows 6 and 17 in kOscRecords, found in the block without the
    // test having set them.
    EXPECT_EQ(p.filterHP, 2);
    // Index 25 is "TapTheMap3", hence element 2 of the array. The sum over the other three shows
    // that no neighbour was written.
    rig.set(rig.osc, 25, 2);
    EXPECT_EQ(p.tapTheMap[2], 2);
    EXPECT_EQ(p.tapTheMap[0] + p.tapTheMap[1] + p.tapTheMap[3], 0);
}

TEST(Korvane_Osc, EditorBlocksHoldTextsOfUpTo2047CharactersThroughASaveAndLoad) {
    // One character less than the maximum of 2048 in the record, which leaves room for a
    // terminator.
    std::string sequence(2047, 'x');
    // The alphabet repeats every 26 characters, which is no divisor of the usual power of two
    // block sizes. A piece moved by 1024, for example, would be off by 10 letters, whereas a text
    // of one repeated letter would hide it.
    for (std::size_t i = 0; i < sequence.size(); ++i)
        sequence[i] = static_cast<char>('a' + i % 26);
    const std::string colours = "1:ff0000;2:00ff00";
    std::string saved;
    {
        // The first rig is gone before the second is built, so the texts can reach the second only
        // through the saved state.
        KorvaneVoiceRig a;
        a.setText(a.osc, Korvane_Osc::kParamWireSequence, sequence);
        a.setText(a.osc, Korvane_Osc::kParamWireColorMap, colours);
        saved = a.state();
    }
    KorvaneVoiceRig b;
    b.read(saved);
    // Bounded by the buffer's size, so that a lost terminator shows up as a wrong text and not as
    // a read past the end.
    EXPECT_EQ(std::string(b.osc->wireSequence, strnlen(b.osc->wireSequence, sizeof b.osc->wireSequence)),
              sequence);
    EXPECT_EQ(std::string(b.osc->wireColorMap), colours);
}

TEST(Korvane_Osc, PrepareWiresTheFixedBuffersAndMarksEveryVoice) {
    KorvaneVoiceRig rig;
    Korvane_OscParams& p = rig.params();
    // The output buffer's number is taken from the module and only has to be above 0, while the
    // buffers checked below have fixed numbers.
    EXPECT_EQ(p.outputBuffer, rig.osc->firstOutputBuffer);
    EXPECT_GT(p.outputBuffer, 0);
    EXPECT_EQ(p.adsr1Buffer, 13);
    EXPECT_EQ(p.modWheelBuffer, 1);
    EXPECT_EQ(p.pitchWheelBuffer, 2);
    EXPECT_EQ(p.breathBuffer, 3);
    EXPECT_EQ(p.xpressBuffer, 4);
    EXPECT_EQ(p.gateBuffer, 5);

    ASSERT_EQ(rig.osc->getVoiceCount(), AM_VoiceCircuit::kMaxVoices);
    // Clears needsInit first, so the 1 expected after prepare must have been written by it.
    dirtyVoices(*rig.osc);
    // Changed after the rig's own set-up, so prepare has to read the source anew: with 7 as the
    // velocity source the pressure buffer is expected to be 8.
    p.velocitySource = 7;
    rig.osc->prepare(rig.context());
    EXPECT_EQ(p.pressureBuffer, 8);
    for (int v = 0; v < rig.osc->getVoiceCount(); ++v)
        EXPECT_EQ(rig.osc->getVoice(v)->needsInit, 1) << v;
    // Voices are numbered from 0, so kMaxVoices is the first number without a voice.
    EXPECT_EQ(rig.osc->getVoice(AM_VoiceCircuit::kMaxVoices), nullptr);
}

TEST(Korvane_Osc, ResetStartsEveryVoiceAnewAndSeedsTheCatchPhases) {
    KorvaneVoiceRig rig;
    // Static, because the parameter block keeps pointers to these arrays and the rig, declared
    // before them, is destroyed after the test's automatic variables.
    static const float map1[4] = {1, 2, 3, 4}, map2[4] = {5, 6, 7, 8};
    rig.osc->setTapMaps(map1, map2);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        dirtyVoices(*rig.osc);
        // Sets both words of the random state, so each of the twenty rounds is repeatable. The
        // products wrap modulo 2^32, which is well defined for unsigned numbers: seed 2 gives
        // 1013904226 for the first word and 81013 for the second.
        AM_STD::setFastRandomState(seed * 2654435761u, seed * 40503u + 7u);
        rig.osc->reset();
        for (int v = 0; v < rig.osc->getVoiceCount(); ++v) {
            const Korvane_OscVoice* voice = rig.osc->getVoice(v);
            EXPECT_EQ(voice->needsInit, 1);
            EXPECT_EQ(voice->sourceValues[Korvane_ModSource::kCurrent], 1.0f);
            EXPECT_EQ(voice->sourceValues[Korvane_ModSource::kNone], 0.0f);
        }
        // A phase lies in the half-open range from 0 up to but not including 1, and the rounds
        // above give the draw twenty chances to leave it.
        for (const auto& phase : rig.osc->catchPhases) {
            const float x = phase.load();
            EXPECT_GE(x, 0.0f);
            EXPECT_LT(x, 1.0f);
        }
    }
    // The pointers must outlast the resets: reset restarts the voices but does not drop the maps
    // that setTapMaps handed over.
    EXPECT_EQ(rig.params().tapMap1, map1);
    EXPECT_EQ(rig.params().tapMap2, map2);
    // The phases are drawn, not fixed.
    std::set<float> seen;
    for (const auto& phase : rig.osc->catchPhases)
        seen.insert(phase.load());
    // Looks at the phases of the last round only, and asks for no more than two different values
    // among them, as a chance repeat is no error.
    EXPECT_GT(seen.size(), 1u);
}

TEST(Korvane_Osc, OutputsAreCV1AndCV2) {
    Korvane_Osc osc(nullptr);
    EXPECT_EQ(osc.numOutputs, 2);
    for (int i = 0; i < 2; ++i) {
        ModulationSourceName out;
        osc.getOutputInfo(i, out);
        EXPECT_EQ(std::string(out.name), "CV" + std::to_string(i + 1));
        EXPECT_EQ(out.flags, 3u);
        EXPECT_EQ(out.valueCount, 1);
    }
}

namespace {

// Finds a parameter by its exact long name, case included, and returns the index of the first
// match or -1. Callers should check for -1 before they use the result as an index.
std::int32_t parameterNamed(AM_AudioObject& m, const char* longName) {
    for (std::int32_t i = 0; i < m.numParameters; ++i)
        if (const ParameterInfo* info = m.getParameterInfo(i);
            info && std::strcmp(info->longName, longName) == 0)
            return i;
    return -1;
}

} // namespace

// The import selectors the module reports itself: each one's source is read as soon as a section
// names the import, and none counts as a selection (only as usage) with the parameter manager.
TEST(Korvane_Osc, TheSelectorsItReportsAreReadWhenNamedAndCountNoSelection) {
    KorvaneVoiceRig rig;
    namespace M = Korvane_ModSource;
    const std::int32_t freqMod = parameterNamed(*rig.oscs[0], "FreqModSrc");
    ASSERT_GE(freqMod, 0);
    const struct {
        const char* selector;
        std::int32_t named; // the source Osc1's frequency modulation names; -1: the vibrato depth instead
    } cases[] = {
        {"Vibrato Src", -1},         {"ModMap1 source", M::kMap1}, {"ModMap2 source", M::kMap2},
        {"Ramp1 source", M::kRamp1}, {"Ramp2 source", M::kRamp2},
    };
    constexpr std::int32_t kSource = 14; // the rig has 14 sources
    // Sources are numbered from 1 in the selectors and from bit 0 in the masks, so source 14 is
    // bit 13, or 0x2000.
    constexpr std::uint32_t kBit = 1u << (kSource - 1);
    std::int32_t claimed = 0;
    for (std::int32_t i = 0; i < rig.osc->numParameters; ++i)
        claimed += rig.osc->reportsReadsOf(i) ? 1 : 0;
    // Five is also the number of cases, so together with the check of each case this shows that
    // the module reports on these selectors and on no others.
    EXPECT_EQ(claimed, 5);
    const AM_CircuitContext& ctx = rig.context();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        const std::int32_t selector = parameterNamed(*rig.osc, c.selector);
        ASSERT_GE(selector, 0);
        EXPECT_TRUE(rig.osc->reportsReadsOf(selector));
        // Kept so that the selector can be put back at the end of the round, and the next case
        // starts without this import.
        const float before = rig.get(rig.osc, selector);
        rig.set(rig.osc, selector, kSource);
        EXPECT_EQ(ctx.modUsageBits(0) & kBit, kBit);
        EXPECT_EQ(ctx.modSelectedBits(0) & kBit, 0u);
        // The same words go into both calls of addSourcesRead. That works because the first must
        // leave the bit clear, so a bit found after the second was added by the second.
        std::uint32_t words[2] = {0, 0};
        rig.osc->addSourcesRead(words);
        EXPECT_EQ(words[0] & kBit, 0u); // nothing names the import yet
        // Gives the import a reader. Vibrato has no selector that names it, so a depth above 0
        // does the job; the others are named as Osc1's frequency modulation source.
        if (c.named < 0)
            rig.set(rig.osc, parameterNamed(*rig.osc, "Vibrato"), 30.0f);
        else
            rig.set(rig.oscs[0], freqMod, static_cast<float>(c.named));
        rig.osc->addSourcesRead(words);
        EXPECT_EQ(words[0] & kBit, kBit);
        // Takes the reader away again; left in place, it could mix with the reads checked in the
        // next case.
        if (c.named < 0)
            rig.set(rig.osc, parameterNamed(*rig.osc, "Vibrato"), 0.0f);
        else
            rig.set(rig.oscs[0], freqMod, 0.0f);
        rig.set(rig.osc, selector, before);
    }
}

TEST(Korvane_Osc, SetGateSendsOnlyWhenTheLaneChanges) {
    KorvaneVoiceRig rig;
    // Of these eight calls three change a lane: lane 2 opens, lane 0 opens, lane 2 closes. The
    // repeats find the lane already in the wanted state, and the calls for lane 4 and for voice
    // kMaxVoices are out of range and must be ignored.
    rig.osc->setGate(true, 3, 2);
    rig.osc->setGate(true, 3, 2);
    rig.osc->setGate(true, 3, 0);
    rig.osc->setGate(false, 3, 2);
    rig.osc->setGate(false, 3, 2);
    rig.osc->setGate(false, 5, 1);                          // already closed
    rig.osc->setGate(true, 3, 4);                           // no such lane
    rig.osc->setGate(true, AM_VoiceCircuit::kMaxVoices, 0); // no such voice
    const auto on = rig.log.of(Korvane_Osc::kGateOnMessage);
    const auto off = rig.log.of(Korvane_Osc::kGateOffMessage);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].index, 3);
    // The mask is 1 shifted by the lane number, so lane 2 gives 4 and lane 0 gives 1. The index
    // carries the voice.
    EXPECT_EQ(on[0].mask, 4);
    EXPECT_EQ(on[1].mask, 1);
    EXPECT_EQ(on[0].sender, rig.osc);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].index, 3);
    EXPECT_EQ(off[0].mask, 4);
    // The stored lane states must agree with the messages: lane 0 was opened and not closed, lane
    // 2 was both.
    EXPECT_EQ(rig.osc->getVoice(3)->gateLanes[0], 1);
    EXPECT_EQ(rig.osc->getVoice(3)->gateLanes[2], 0);
}

TEST(Korvane_Osc, AVoiceStartClosesItsOpenLanesAndMarksItForInit) {
    KorvaneVoiceRig rig;
    rig.osc->setGate(true, 4, 1);
    rig.osc->setGate(true, 4, 3);
    rig.osc->setGate(true, 6, 0);
    dirtyVoices(*rig.osc);
    // Drops the gate-on messages of the three calls above, so the log holds only what the gate
    // events cause.
    rig.log.messages.clear();
    std::int32_t voice = 4, kind = AM_GateKind::kGateOff;
    float velocity = 1.0f, pitch = 60.0f;
    rig.osc->receiveGateEvent(voice, kind, velocity, pitch, rig.context());
    EXPECT_TRUE(rig.log.messages.empty()); // a gate off leaves the lanes alone
    EXPECT_EQ(rig.osc->getVoice(4)->needsInit, 0);

    kind = AM_GateKind::kGateOn;
    rig.osc->receiveGateEvent(voice, kind, velocity, pitch, rig.context());
    const auto off = rig.log.of(Korvane_Osc::kGateOffMessage);
    // One message per open lane, in rising lane order: lane 1 gives mask 2 and lane 3 gives mask
    // 8. The closed lanes 0 and 2 send nothing.
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].mask, 2);
    EXPECT_EQ(off[1].mask, 8);
    EXPECT_EQ(off[0].index, 4);
    EXPECT_EQ(rig.osc->getVoice(4)->needsInit, 1);
    EXPECT_EQ(rig.osc->getVoice(6)->gateLanes[0], 1); // another voice keeps its gate
    EXPECT_EQ(rig.osc->getVoice(6)->needsInit, 0);
}

TEST(Korvane_Osc, GateOnQueriesAnswerOnlyForLanesAndVoicesTheModuleHas) {
    KorvaneVoiceRig rig;
    // Gives each lane a value that names its voice and lane: the whole part is the voice and the
    // tenths are the lane plus 1. Voice 2 with lane 2 holds 2.3, so a wrong answer shows which
    // lane was read.
    for (int v = 0; v < rig.osc->getVoiceCount(); ++v)
        for (int lane = 0; lane < 4; ++lane)
            rig.osc->getVoice(v)->rowValue[lane] = static_cast<float>(v) + 0.1f * (lane + 1);
    struct Case {
        const char* query;
        bool answers;
        float value;
    };
    // M is mainly a lane mask, as in the gate messages: 1, 2, 4 and 8 answer for lanes 0 to 3. Two
    // more numbers are accepted, 0 for lane 0 and 3 for lane 3, so "M:3" and "M:8" both give 2.4
    // for voice 2. Other numbers, an unknown voice, an incomplete query or another name get no
    // answer.
    const Case cases[] = {
        {"GateOn V:2|M:4", true, 2.3f},   {"GateOn V:2|M:3", true, 2.4f},   {"GateOn V:2|M:1", true, 2.1f},
        {"GateOn V:2|M:2", true, 2.2f},   {"GateOn V:2|M:8", true, 2.4f},   {"GateOn V:0|M:0", true, 0.1f},
        {"GateOn V:15|M:8", true, 15.4f}, {"GateOn V:0|M:100", false, 0},   {"GateOn V:0|M:16", false, 0},
        {"GateOn V:0|M:-1", false, 0},    {"GateOn V:0|M:5", false, 0},     {"GateOn V:16|M:1", false, 0},
        {"GateOn V:-1|M:1", false, 0},    {"GateOn V:99999|M:1", false, 0}, {"GateOn", false, 0},
        {"GateOn V:2", false, 0},         {"GateOff V:2|M:4", false, 0},    {"Velocity", false, 0},
    };
    for (const Case& c : cases) {
        // No lane holds a negative number, so -7 still in place afterwards proves that a refused
        // query left the caller's variable alone.
        float value = -7.0f;
        EXPECT_EQ(rig.osc->getNamedValue(c.query, &value), c.answers) << c.query;
        if (c.answers)
            EXPECT_FLOAT_EQ(value, c.value) << c.query;
        else
            EXPECT_EQ(value, -7.0f) << c.query;
    }
    float value = 0.0f;
    // A null query and a null result pointer are each refused with false and must not be
    // dereferenced.
    EXPECT_FALSE(rig.osc->getNamedValue(nullptr, &value));
    EXPECT_FALSE(rig.osc->getNamedValue("GateOn V:2|M:4", nullptr));
}

TEST(Korvane_Osc, FilterPreShapeRunsTheTuningAidOnTheMatchingEntries) {
    KorvaneVoiceRig rig; // its construction set the tuning table to identity
    Korvane_FilterTuning::Data& d = rig.osc->getFilterTuning();
    // The identity table has an entry every 6 semitone steps of pitch: entry 10 stands at 60 and
    // maps to 60, with a coefficient of 0.
    for (int j = 0; j < Korvane_FilterTuning::kEntries; ++j) {
        EXPECT_EQ(d.table[j].pitch.load(), 6.0f * j);
        EXPECT_EQ(d.table[j].mappedPitch.load(), 6.0f * j);
        EXPECT_EQ(d.table[j].coefficient.load(), 0.0f);
    }
    // Slightly off the entry's 60 on purpose: a difference of 0.0005 must still count as a match,
    // so the comparison needs a tolerance.
    d.latestOsc1Pitch = 60.0005f;
    d.latestFilter1Pitch = 58.25f;
    d.latestCoefficient = 0.0625f;
    rig.set(rig.osc, Korvane_Osc::kParamFilterPreShape, 1);
    // Only entry 10 may take the latest filter pitch and coefficient; the loop covers the whole
    // table to show that its neighbours keep the identity.
    for (int j = 0; j < Korvane_FilterTuning::kEntries; ++j) {
        EXPECT_EQ(d.table[j].mappedPitch.load(), j == 10 ? 58.25f : 6.0f * j) << j;
        EXPECT_EQ(d.table[j].coefficient.load(), j == 10 ? 0.0625f : 0.0f) << j;
    }
    // A pitch between two entries touches none.
    d.latestOsc1Pitch = 63.0f;
    rig.set(rig.osc, Korvane_Osc::kParamFilterPreShape, 0);
    EXPECT_EQ(d.table[10].mappedPitch.load(), 58.25f);
}

TEST(Korvane_Osc, EachVoiceModuleKeepsItsOwnTuningTable) {
    KorvaneVoiceRig rig;
    Korvane_FilterTuning::Data& d = rig.osc->getFilterTuning();
    d.latestOsc1Pitch = 60.0f;
    d.latestFilter1Pitch = 57.0f;
    rig.set(rig.osc, Korvane_Osc::kParamFilterPreShape, 1);
    // Makes sure this table really was retuned, without which the comparisons with the second
    // module would prove nothing.
    ASSERT_EQ(d.table[10].mappedPitch.load(), 57.0f);
    // Another plug-in instance neither resets this table nor is retuned by it.
    Korvane_Osc another(nullptr);
    EXPECT_EQ(d.table[10].mappedPitch.load(), 57.0f);
    EXPECT_EQ(another.getFilterTuning().table[10].mappedPitch.load(), 60.0f);
    EXPECT_EQ(another.mapFilterPitch(60.0f), 60.0f);
    // The mapping has to follow the table of its own module: entry 10 now holds 57 here, while the
    // new module still maps 60 to 60.
    EXPECT_NE(rig.osc->mapFilterPitch(60.0f), 60.0f);
}

TEST(Korvane_Osc, InstanceCountFollowsConstructionAndDestruction) {
    // The count is shared by the whole process, so the test compares with the number found at its
    // start instead of assuming 0.
    const int before = Korvane_Osc::getInstanceCount();
    {
        Korvane_Osc a(nullptr), b(nullptr);
        EXPECT_EQ(Korvane_Osc::getInstanceCount(), before + 2);
    }
    // Both modules were destroyed at the end of the block above, so each destructor must have
    // taken its own one off the count.
    EXPECT_EQ(Korvane_Osc::getInstanceCount(), before);
}
