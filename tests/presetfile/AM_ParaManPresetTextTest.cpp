/*
 * Drives the preset text through a small synth with the modules PCore, ENV1, ENV2, FX and LFO1:
 * one instance writes its state, and another or the same one reads it. A state is a text of module
 * headings and values, followed by a data section with the bytes of complex parameters, which the
 * text names by record number. Reading with mode 0 is a preset load, which defaults what is left
 * out and respects locks; mode 1 is a project recall, which also sets locked and instance
 * parameters.
 */
#include "ParaManPresetRig.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using ktest::PresetSynth;

namespace {

// The text part of a state: up to the data section (or the padding after the text).
std::string textPart(const std::string& state) {
    // Ends at the data section, or at the first zero when there is none. Surplus line feeds at the
    // end shrink to one; the size check keeps the index size - 2 in range.
    const std::size_t section = state.find("\n\n// Section for ugly compressed binary Data");
    std::string t = state.substr(0, section == std::string::npos ? state.find('\0') : section);
    while (t.size() > 1 && t[t.size() - 1] == '\n' && t[t.size() - 2] == '\n')
        t.pop_back();
    return t;
}

std::vector<std::uint8_t> complexBytes(PresetSynth& s, int id) {
    // For a complex parameter maxValue is its size in bytes, so the whole buffer is compared and
    // not just a text up to its zero.
    const ParameterInfo* info = s.manager().getInfo(id);
    const auto* data = static_cast<const std::uint8_t*>(s.text.complexData(id));
    if (!info || !data) return {};
    return std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(info->maxValue));
}

void giveNonDefaultValues(PresetSynth& a) {
    a.set(a.env1, 0, 1.25f);
    a.set(a.env1, 1, 2);
    a.set(a.env1, 2, 7.5f);
    a.setText(a.env1, 3, "Pluck 'A'");
    a.set(a.env2, 0, 3.0f);
    a.set(a.env2, 1, 1);
    a.setText(a.env2, 3, "Pad");
    a.set(a.fx, 0, 0.75f);
    // The value of this reference is the id of another parameter; the text spells it as ENV2:Rel.
    a.set(a.fx, 1, static_cast<float>(a.id(a.env2, 2)));
    // 0xFF and inner zeros show up a path that treats the bytes as a string.
    const std::uint8_t blob[8] = {1, 2, 3, 4, 0xFF, 0, 0, 9};
    a.manager().setParameterValueComplex(a.id(a.fx, 2), blob, sizeof blob);
    a.set(a.fx, 3, 6);
    a.set(a.fx, 4, -2.5f);
    a.set(a.lfo, 0, 4.5f);
    a.setCore("Swing", 12.5f);
    a.setCore("SBase", 7);
    const std::string file = "Lead.vkp";
    a.manager().setParameterValueComplex(a.core("PFile"), file.c_str(),
                                         static_cast<std::int32_t>(file.size() + 1));
    a.text.setMetaText(AM_MetaField::Author, "Jo's \"mix\"\\*/\r\nend");
    a.text.setMetaText(AM_MetaField::Categories, "Pad: Warm");
}

} // namespace

TEST(AM_ParaManPresetText, SavedStateReadByAFreshEngineRestoresEveryParameter) {
    PresetSynth a;
    giveNonDefaultValues(a);
    const std::string state = a.state();
    ASSERT_FALSE(state.empty());

    PresetSynth b;
    // Mode 1 is needed here: a preset load would leave instance parameters such as Inst at their
    // old value.
    b.read(state, 1);
    ASSERT_EQ(a.manager().getParameterCount(), b.manager().getParameterCount());
    int compared = 0;
    for (int i = 0; i < a.manager().getParameterCount(); ++i) {
        const ParameterInfo& info = *a.manager().getInfo(i);
        if (info.kind() == AM_ParamKind::kMeter) continue;
        if (info.kind() == AM_ParamKind::kComplex)
            EXPECT_EQ(complexBytes(a, i), complexBytes(b, i)) << info.longName;
        else
            EXPECT_EQ(a.manager().getParameterValue(i, false), b.manager().getParameterValue(i, false))
                << info.longName;
        ++compared;
    }
    // Keeps the loop from passing on an engine with few or no comparable parameters.
    EXPECT_GT(compared, 20);
    for (int f = 0; f < static_cast<int>(AM_MetaField::Count); ++f)
        EXPECT_EQ(a.text.metaText(static_cast<AM_MetaField>(f)),
                  b.text.metaText(static_cast<AM_MetaField>(f)));
    // Spot checks that the values moved at all.
    EXPECT_EQ(b.value(b.fx, 1), static_cast<float>(b.id(b.env2, 2)));
    EXPECT_EQ(b.env1->text(3), "Pluck 'A'");
    EXPECT_EQ(b.value(b.fx, 3), 6.0f); // an instance parameter, restored by project recall
    EXPECT_EQ(b.text.metaText(AM_MetaField::Author), "Jo's \"mix\"\\*/\r\nend");
    // And the host heard of the changed values.
    EXPECT_NE(std::find(b.rig.engine.callbacks.begin(), b.rig.engine.callbacks.end(), 1000 + b.id(b.env1, 0)),
              b.rig.engine.callbacks.end());
}

TEST(AM_ParaManPresetText, WritesByteExactTextAndDataSectionOfASmallEngine) {
    PresetSynth a;
    giveNonDefaultValues(a);
    a.text.setMetaText(AM_MetaField::Author, "Jo's");
    a.setCore("0Instnc", 1); // instance parameters (PProj, GFile, CoreN, ...) stay out
    a.manager().setProgram(0x1A2B, true);
    // The lock takes the id as decimal text, and the state shows it after the module's values as
    // #lock=FX:Hold.
    a.manager().lockParameter("lock Parameter", std::to_string(a.id(a.fx, 4)).c_str());
    const std::string state = a.state();
    // Complex parameters show a running record number instead of their value, from PFold=0 to
    // Blob=7 in the order written. Inst is missing from FX because instance parameters stay out.
    const std::string expected = "/*@Meta\n\nAuthor:\n'Jo\\'s'\n\nCategories:\n'Pad: Warm'\n\n*/\n\n"
                                 "#AM=Korvane\n#Vers=1A2B\n#Endian=little\n#nm=1\n#ms=none\n#nv=0\n"
                                 "#cm=PCore\nSBase=7\nSwing=12.50\nSTrig=1\nPFold=0\nPFile=1\nRev=13510\nLED="
                                 "0.00\nMidiA=2\nMidiP=3\nDFold=4\n"
                                 "#cm=ENV1\nAtt=1.25\nMode='Loop'\nRel=7.50\nName=5\n"
                                 "#cm=ENV2\nAtt=3.00\nMode='Trigger'\nRel=1.00\nName=6\n"
                                 "#cm=FX\nMix=0.75\nDst=ENV2:Rel\nBlob=7\nHold=-2.50\n#lock=FX:Hold\n"
                                 "#cm=LFO1\nRate=4.50\n";
    ASSERT_EQ(state.substr(0, expected.size()), expected);

    // Eight records: PFold, PFile, MidiA, MidiP, DFold, two names and the blob.
    const int dataSize = 256 + 64 + 256 + 128 + 256 + 16 + 16 + 8 + 8 * 16;
    const std::string header = "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$" +
                               std::to_string(dataSize) + "\n";
    // Text plus closing zero is rounded up to a multiple of 4, and the section starts one byte
    // before that mark. A text of 301 characters gives L = 302, rounded to 304, so the section
    // begins at 303; a length already divisible by 4 adds nothing.
    std::size_t L = expected.size() + 1;
    L += (4 - L % 4) % 4;
    EXPECT_EQ(state.substr(L - 1, header.size()), header);
    EXPECT_EQ(state.back(), '\0');

    std::vector<std::uint8_t> block(static_cast<std::size_t>(dataSize));
    std::size_t produced = 0;
    ASSERT_TRUE(AM_decodeBinaryChunk(block.data(), std::string_view(state).substr(L - 1 + header.size()),
                                     block.size(), &produced));
    ASSERT_EQ(produced, block.size());
    AM_DataRecords::Record record;
    // The index is the number the text shows: PFile=1 leads to record 1.
    ASSERT_TRUE(AM_DataRecords::find(block.data(), block.size(), 1, false, record));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data)), "Lead.vkp");
    ASSERT_TRUE(AM_DataRecords::find(block.data(), block.size(), 2, false, record));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data)),
              "Jo's"); // the first author, for provenance
    ASSERT_TRUE(AM_DataRecords::find(block.data(), block.size(), 5, false, record));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data)), "Pluck 'A'");
    ASSERT_TRUE(AM_DataRecords::find(block.data(), block.size(), 7, false, record));
    ASSERT_EQ(record.size, 8u);
    EXPECT_EQ(record.data[4], 0xFF);
    EXPECT_EQ(record.data[7], 9);
    // The marks of the writer are gone again.
    for (int i = 0; i < a.manager().getParameterCount(); ++i)
        EXPECT_FALSE(a.manager().getInfo(i)->flags & AM_ParamFlag::kPresetBinaryMark);
}

TEST(AM_ParaManPresetText, InactiveModulesAreLeftOutOnlyWithCompression) {
    PresetSynth a;
    EXPECT_NE(a.state().find("#cm=LFO1\nRate=2.00\n"), std::string::npos);
    a.setCore("PComp", 1);
    std::string t = a.state();
    EXPECT_EQ(t.find("LFO1"), std::string::npos);
    // A value line left without its heading would be read into the module before it.
    EXPECT_EQ(t.find("Rate="), std::string::npos);
    EXPECT_NE(t.find("#cm=FX\n"), std::string::npos);
    // PComp is still 1; without this flag LFO1 no longer counts as inactive.
    a.lfo->clearFlags(AM_ModuleFlag::kModulationSource); // now it runs
    EXPECT_NE(a.state().find("#cm=LFO1\nRate=2.00\n"), std::string::npos);
}

TEST(AM_ParaManPresetText, ValueNamesOfFlaggedParametersAreWrittenAndRead) {
    PresetSynth a;
    a.set(a.env1, 1, 2);
    EXPECT_NE(a.state().find("#cm=ENV1\nAtt=0.50\nMode='Loop'\n"), std::string::npos);
    struct Case {
        const char* line;
        float expected;
    };
    // A name gives its index, a bare number is taken as it is, and an unknown name gives 0.
    for (const Case& c :
         {Case{"Mode='Trigger'", 1}, Case{"Mode='Gate'", 0}, Case{"Mode=2", 2}, Case{"Mode='Nope'", 0}}) {
        // Starts at 1, so the results 0 and 2 must come from the line read.
        a.set(a.env1, 1, 1);
        a.read(std::string("#defaults=no\n#cm=ENV1\n") + c.line + "\n", 0);
        EXPECT_EQ(a.value(a.env1, 1), c.expected) << c.line;
    }
}

TEST(AM_ParaManPresetText, PresetLoadDefaultsWhatTheTextLeavesOutButKeepsLockedAndInstanceValues) {
    PresetSynth a;
    giveNonDefaultValues(a);
    a.manager().lockParameter("lock Parameter", std::to_string(a.id(a.fx, 4)).c_str());
    // Hold is locked and Inst is an instance parameter, so mode 0 has to pass over both although
    // the text gives values. Blanks around '=' are allowed.
    const std::string text =
        "#pgm=Other\n#AM=Korvane\n#cm=ENV1\nAtt = 2.00\n#cm=FX\nHold=5.00\nInst=3\n#lock=ENV1:Rel\n";
    ktest::LogCapture log;
    a.read(text, 0);
    EXPECT_EQ(a.value(a.env1, 0), 2.0f);
    EXPECT_EQ(a.value(a.env1, 1), 0.0f); // defaulted
    EXPECT_EQ(a.value(a.env2, 0), 0.5f); // defaulted
    EXPECT_EQ(a.value(a.fx, 1), -1.0f);  // reference defaulted to none
    EXPECT_EQ(a.env1->text(3), "");      // a text defaults to empty
    EXPECT_EQ(a.value(a.fx, 4), -2.5f);  // locked
    EXPECT_EQ(a.value(a.fx, 3), 6.0f);   // instance parameter
    EXPECT_FALSE(a.manager().getInfo(a.id(a.env1, 2))->flags &
                 AM_ParamFlag::kLocked); // "#lock" only on recall
    EXPECT_EQ(a.text.metaText(AM_MetaField::Author), "");
    EXPECT_TRUE(log.contains("to default value")); // the blob has no default of its own

    // "#defaults=no" keeps what the text leaves out.
    giveNonDefaultValues(a);
    a.read("#defaults=no\n#cm=ENV1\nAtt=2.00\n", 0);
    EXPECT_EQ(a.value(a.env1, 1), 2.0f);
    EXPECT_EQ(a.value(a.env2, 0), 3.0f);
    EXPECT_EQ(a.env1->text(3), "Pluck 'A'");
}

TEST(AM_ParaManPresetText, ProjectRecallAppliesLocksAndChangesLockedAndInstanceParameters) {
    PresetSynth a;
    giveNonDefaultValues(a);
    a.manager().lockParameter("lock Parameter", std::to_string(a.id(a.fx, 4)).c_str());
    // The lock line comes after the value, and Rel ends up both set to 3 and locked.
    a.read("#AM=Korvane\n#cm=ENV1\nRel=3.00\n#lock=ENV1:Rel\n#cm=FX\nHold=5.00\nInst=3\n", 1);
    EXPECT_EQ(a.value(a.fx, 4), 5.0f);
    EXPECT_EQ(a.value(a.fx, 3), 3.0f);
    EXPECT_TRUE(a.manager().getInfo(a.id(a.env1, 2))->flags & AM_ParamFlag::kLocked);
    // A later preset load leaves the locked value alone.
    a.read("#cm=ENV1\nRel=9.00\n", 0);
    EXPECT_EQ(a.value(a.env1, 2), 3.0f);
}

TEST(AM_ParaManPresetText, LockLineNamingAMissingParameterIsSkippedAndLaterLinesStillLoad) {
    PresetSynth a;
    testing::internal::CaptureStdout();
    // A lock line that fails must leave FX current, since the Mix line after it belongs to that
    // module.
    a.read("#AM=Korvane\n#cm=FX\n#lock=FX:Gone\nMix=0.60\n#lock=FX:Mix\n#cm=ENV2\nAtt=4.00\n", 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("#lock, no Param found : 'FX:Gone'"), std::string::npos);
    EXPECT_FLOAT_EQ(a.value(a.fx, 0), 0.6f);
    EXPECT_TRUE(a.manager().getInfo(a.id(a.fx, 0))->flags & AM_ParamFlag::kLocked);
    EXPECT_EQ(a.value(a.env2, 0), 4.0f);
}

TEST(AM_ParaManPresetText, ModulePresetLoadsIntoAnotherModuleOfTheSameKind) {
    PresetSynth a;
    giveNonDefaultValues(a);
    // With a module selected, state() writes just that one, headed by its type ENV instead of
    // ENV1, so another envelope can take it. Its record numbers start again at 0.
    a.setCore("SelMod", static_cast<float>(a.env1->moduleIndex));
    testing::internal::CaptureStdout();
    const std::string preset = a.state();
    testing::internal::GetCapturedStdout();
    a.setCore("SelMod", 0);
    const std::string text = textPart(preset);
    EXPECT_NE(text.find("#cm=ENV\nAtt=1.25\nMode='Loop'\nRel=7.50\nName=0\n"), std::string::npos) << text;
    for (const char* absent : {"/*@Meta", "#cm=ENV1", "#cm=ENV2", "#cm=FX", "#cm=PCore"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;

    PresetSynth b;
    b.set(b.fx, 0, 0.6f);
    b.text.setMetaText(AM_MetaField::Author, "Keep");
    // The call passes no length, so the receiver has to find the end of the text and its section
    // itself. The copy gives it a writable buffer.
    std::string message = preset;
    b.manager().receiveMessage(nullptr, 91, b.env2->moduleIndex, message.data());
    EXPECT_EQ(b.value(b.env2, 0), 1.25f);
    EXPECT_EQ(b.value(b.env2, 1), 2.0f);
    EXPECT_EQ(b.value(b.env2, 2), 7.5f);
    EXPECT_EQ(b.env2->text(3), "Pluck 'A'");
    EXPECT_EQ(b.value(b.env1, 0), 0.5f);     // the module it came from is another one here
    EXPECT_FLOAT_EQ(b.value(b.fx, 0), 0.6f); // nothing defaulted
    EXPECT_EQ(b.text.metaText(AM_MetaField::Author), "Keep");
    EXPECT_EQ(b.manager().getSelectedModule(), 0);
}

TEST(AM_ParaManPresetText, CorruptedDataSectionIsRefusedAndTheCurrentDataKept) {
    PresetSynth a;
    giveNonDefaultValues(a);
    std::string state = a.state();
    // Searching from $$$$ skips a '!' in the text part. If the marker is missing, find starts at
    // npos and gives npos, which the assertion catches.
    const std::size_t items = state.find('!', state.find("$$$$"));
    ASSERT_NE(items, std::string::npos);
    state[items + 3] = state[items + 3] == 'A' ? 'B' : 'A';

    PresetSynth b;
    // Values that differ from the saved ones show that a refused section leaves the current data
    // alone.
    b.setText(b.env1, 3, "Keep");
    const std::uint8_t blob[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    b.manager().setParameterValueComplex(b.id(b.fx, 2), blob, sizeof blob);
    testing::internal::CaptureStdout();
    b.read(state, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Checksum mismatch"), std::string::npos);
    EXPECT_NE(out.find("CHUNK IS NULL - ENV1: Env1 Name"), std::string::npos);
    EXPECT_EQ(b.env1->text(3), "Keep");
    EXPECT_EQ(complexBytes(b, b.id(b.fx, 2)), std::vector<std::uint8_t>(blob, blob + 8));
    // The text itself still reads.
    EXPECT_EQ(b.value(b.env1, 0), 1.25f);
    EXPECT_EQ(b.value(b.fx, 4), -2.5f);
}

TEST(AM_ParaManPresetText, HostStateWithAProgramLineReadsBackAndLongMetaTextsGrowTheirBuffers) {
    PresetSynth a;
    giveNonDefaultValues(a);
    const std::string description(600, 'd');
    a.text.setMetaText(AM_MetaField::Description, description);
    int length = 0;
    const char* s = a.text.getStateInfo(&length, true, "#pgm=Lead");
    // The state holds zero bytes, so it is copied by length.
    const std::string state(s, static_cast<std::size_t>(length));
    EXPECT_EQ(state.rfind("#pgm=Lead\n/*@Meta\n", 0), 0u);

    PresetSynth b;
    b.read(state, 1);
    EXPECT_EQ(b.value(b.env2, 0), 3.0f);
    EXPECT_EQ(b.text.metaText(AM_MetaField::Description), description);
    // The table follows the grown buffer.
    const std::int32_t metaD = b.core("MetaD");
    EXPECT_EQ(b.manager().getValuePointer(metaD),
              b.manager().getParameterPointer(b.manager().getInfo(metaD)->parameterIndex));
}

TEST(AM_ParaManPresetText, StateCallsWithoutAHandlerOrWithBadArgumentsDoNothing) {
    PresetSynth a;
    EXPECT_FALSE(a.manager().setStateInfo(nullptr, 10, 0));
    // Mode 7 is refused, so Mix keeps its 0.25.
    EXPECT_FALSE(a.manager().setStateInfo("#cm=FX\nMix=0.5\n", 15, 7));
    EXPECT_EQ(a.value(a.fx, 0), 0.25f);
    // Ends the member's life and builds it again in the same storage. It must be alive when the
    // synth goes out of scope, since that destroys the member once more; the new object takes
    // state calls from the manager again.
    a.text.~AM_ParaManPresetText();
    new (&a.text) AM_ParaManPresetText(a.manager());
    EXPECT_TRUE(a.manager().setStateInfo("#cm=FX\nMix=0.50\n", 16, 0));
    EXPECT_EQ(a.value(a.fx, 0), 0.5f);
}

namespace {

// Records the module the manager names "Current" whenever a script block runs.
class CurrentModuleProbe : public AM_ScriptHandOver {
public:
    // Keeps references only, so the manager and the vector must outlive the probe.
    CurrentModuleProbe(AM_ParaMan& manager, std::vector<std::int32_t>& seen)
        : manager_(manager), seen_(seen) {}
    int compileAndRun(std::string_view text, int line, const AM_ScriptSandbox&, int& lineAfter) override {
        seen_.push_back(manager_.getCurrentModule());
        lineAfter = line;
        // Returns the offset just behind ?>, the end of the block. The blocks in the test are
        // closed; a missing ?> would give npos + 2, which wraps to 1.
        return static_cast<int>(text.find("?>") + 2);
    }
    void dumpAndFreeVariables() override {}

private:
    AM_ParaMan& manager_;
    std::vector<std::int32_t>& seen_;
};

} // namespace

TEST(AM_ParaManPresetText, ScriptsSeeTheModuleTheReaderIsAtAsCurrent) {
    PresetSynth s;
    std::vector<std::int32_t> seen;
    s.text.setScriptFactory([&] { return std::make_unique<CurrentModuleProbe>(s.manager(), seen); });
    // Covers four places: before a heading, in ENV2, in FX after a value, and behind a heading
    // with no such module, where -1 must replace FX.
    s.read("#defaults=no\n<? a ?>\n#cm=ENV2\n<? b ?>\n#cm=FX\nMix=0.5\n<? c ?>\n#cm=NOPE\n<? d ?>\n", 0);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{-1, s.env2->moduleIndex, s.fx->moduleIndex, -1}));
    EXPECT_EQ(s.manager().getCurrentModule(), -1); // nothing is current once the reading is over
    s.state();
    EXPECT_EQ(s.manager().getCurrentModule(), -1);
}
