/*
 * Runs AM_PresetReader on texts made by AM_PresetWriter or written by hand and checks what arrives
 * in a small fake engine. The usual path is to set values, write the state, spoil the engine and
 * read the text back, so a correct value can only come from the text. The mode passed to the
 * reader matters: 0 loads a preset, 1 recalls a project, and kModulePreset fills one module. The
 * other tests cover old names and encodings, damaged data blocks, line rules, scripts, and
 * readings nested inside scripts, which share one Buffers object.
 */
#include "presetfile/AM_PresetReader.h"
#include "PresetSmallEngine.h"
#include "presetfile/AM_DataRecords.h"
#include "presetfile/AM_PresetWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstring>

using ktest::PresetFakeEngine;

namespace {

// Keeps an engine and its reading buffers together. Each call of read makes a new reader on the
// same buffers, so a reading started from inside another one sees how deep it is nested.
struct Engine {
    PresetFakeEngine e;
    AM_PresetReader::Buffers buffers;
    Engine() { ktest::buildSmallEngine(e); }
    // The text is taken by value because a zero is appended to it. The length passed on leaves
    // that zero out, so it lies directly behind the text.
    void read(std::string text, int mode) {
        text.push_back('\0');
        AM_PresetReader(e, buffers).setStateInfo(text.data(), text.size() - 1, mode);
    }
    std::string state() {
        AM_PresetWriter w(e);
        int length = 0;
        // Copied by length and not as a C string, since a data block can follow the zero that ends
        // the text. The copy also remains usable after the writer is gone.
        const char* s = w.getStateInfo(&length, true, nullptr);
        return std::string(s, static_cast<std::size_t>(length));
    }
};

// Every plain value and every complex block, in table order.
std::vector<float> valuesOf(const PresetFakeEngine& e) {
    return e.values;
}

// The counts match the names that follow: five "#ms=" lines after "#nm=5" and two "#mv=" lines
// after "#nv=2". The head has 11 lines, which the script test relies on for its line number.
const char* kHead = "#AM=Korvane\n#Vers=1A2B\n#nm=5\n#ms=Off\n#ms=LFO1\n#ms=Env1\n#ms=Env2\n#ms=Velocity\n"
                    "#nv=2\n#mv=Off\n#mv=Env1\n";

// Puts plain values back to their defaults, blanks the complex blocks and clears the meta texts.
// Values the tests find afterwards must then have come from the text that was read.
void scramble(PresetFakeEngine& e) {
    for (std::size_t i = 0; i < e.values.size(); ++i) {
        if (e.params[i].kind() != AM_ParamKind::kComplex) e.values[i] = e.params[i].defaultValue;
        std::fill(e.complex[i].begin(), e.complex[i].end(), '\0');
    }
    for (auto& m : e.meta)
        m.clear();
}

void setUpValues(PresetFakeEngine& e) {
    e.value("ENV1", "Att") = 1.25f;
    e.value("ENV1", "Mode") = 2;
    e.value("ENV1", "Src") = 3;
    e.value("ENV2", "Vel") = 1;
    e.value("ENV2", "Att") = 7.5f;
    // This value is the index of another parameter, so the round trip also covers a selector that
    // points into a different module.
    e.value("FX", "Dst") = static_cast<float>(e.param("ENV2", "Att"));
    e.value("FX", "Mix") = 0.75f;
    e.value("FX", "Hold") = 3.0f;
    e.setText("FX", "Name", "Lead 'one'");
    // The zeros in the middle and the 0xFF byte would be lost or changed if the data were handled
    // as a C string.
    const std::uint8_t blob[8] = {1, 2, 3, 4, 0xFF, 0, 0, 9};
    e.setComplexData(e.param("FX", "Blob"), blob, sizeof blob);
    e.setText("PCore", "PFile", "Lead");
    e.meta[static_cast<int>(AM_MetaField::Bank)] = "Factory";
    // Holds whatever could end the value or its block early: an apostrophe, a backslash, the end
    // of a comment and double quotes.
    e.meta[static_cast<int>(AM_MetaField::Author)] = "O'Neil \\ */ \"x\"";
    e.meta[static_cast<int>(AM_MetaField::Description)] = "two\r\nlines\tand a tab";
    e.meta[static_cast<int>(AM_MetaField::Categories)] = "Pad 'soft' \\ */";
    // The value looks like a meta entry of its own. Read wrongly, it would overwrite the author
    // set above.
    e.meta[static_cast<int>(AM_MetaField::Features)] = "Author: 'fake'";
    e.meta[static_cast<int>(AM_MetaField::Character)] = "dark";
}

} // namespace

TEST(AM_PresetReader, WriterToReaderRoundTripRestoresEveryValue) {
    // Mode 0 is a preset load and mode 1 a project recall. They must agree on everything but the
    // instance parameter.
    for (int mode : {0, 1}) {
        Engine a;
        setUpValues(a.e);
        const std::string state = a.state();
        const auto values = valuesOf(a.e);
        const auto complex = a.e.complex;
        std::string meta[7];
        for (int f = 0; f < 7; ++f)
            meta[f] = a.e.meta[f];
        scramble(a.e);
        a.e.value("FX", "Inst") = 5; // instance parameter: only project recall changes it
        a.read(state, mode);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Parameters with this flag are set by the reader itself, so they need not equal the
            // written value.
            if (a.e.params[i].flags & 0x400) continue;
            if (std::string(a.e.params[i].shortName) == "Inst") {
                // Project recall brings back the written 0, while a preset load leaves the 5 that
                // was set after scrambling.
                EXPECT_EQ(a.e.values[i], mode == 1 ? 0.0f : 5.0f);
                continue;
            }
            EXPECT_EQ(a.e.values[i], values[i]) << "mode " << mode << " " << a.e.params[i].shortName;
            EXPECT_EQ(a.e.complex[i], complex[i]) << "mode " << mode << " " << a.e.params[i].shortName;
        }
        for (int f = 0; f < 7; ++f)
            EXPECT_EQ(a.e.meta[f], meta[f]) << "mode " << mode << " field " << f;
        // Asserted, not expected, because the next lines index into the list and would read
        // outside a shorter one.
        ASSERT_GE(a.e.messages.size(), 4u);
        EXPECT_EQ(a.e.messages[2].message, 89);
        EXPECT_EQ(a.e.messages.back().index, 13700); // the revision read from the text
    }
}

// The selected module decides both what is written and where it is loaded. The preset is saved
// from ENV1 and read with ENV2 selected, so the values must move to ENV2 and leave other modules
// alone.
TEST(AM_PresetReader, ModulePresetLoadsIntoAnotherModuleOfTheSameKind) {
    Engine a;
    setUpValues(a.e);
    const int env1 = a.e.findModule("ENV1");
    const int env2 = a.e.findModule("ENV2");
    a.e.value("PCore", "SelMod") = static_cast<float>(env1);
    const std::string preset = a.state();
    // The section line has lost its digit. That is what lets the preset fit another envelope.
    ASSERT_NE(preset.find("#cm=ENV\n"), std::string::npos);
    a.e.value("PCore", "SelMod") = static_cast<float>(env2);
    const float mix = a.e.value("FX", "Mix");
    a.read(preset, AM_PresetReader::kModulePreset);
    EXPECT_EQ(a.e.value("ENV2", "Att"), 1.25f);
    EXPECT_EQ(a.e.value("ENV2", "Mode"), 2.0f);
    EXPECT_EQ(a.e.value("ENV2", "Src"), 3.0f);
    // ENV2 held 1 here before, so the 0 shows that the value of ENV1 replaced it.
    EXPECT_EQ(a.e.value("ENV2", "Vel"), 0.0f);
    EXPECT_EQ(a.e.value("FX", "Mix"), mix); // nothing defaulted
    EXPECT_EQ(a.e.meta[static_cast<int>(AM_MetaField::Bank)], "Factory");
}

// Both trailing digits must go when writing, and the reader must still find the selected LFO12
// from the bare "LFO".
TEST(AM_PresetReader, ModulePresetOfAModuleWithTwoTrailingDigitsLoadsBack) {
    Engine a;
    const int lfo12 = a.e.addModule("LFO12", "Lfo12");
    a.e.addParameter(lfo12, ParameterInfo("Rate", "Rate", AM_ParamKind::kFloat, 0, 100, 1, "Hz"));
    a.e.value("LFO12", "Rate") = 42.5f;
    a.e.value("PCore", "SelMod") = static_cast<float>(lfo12);
    const std::string preset = a.state();
    ASSERT_NE(preset.find("#cm=LFO\n"), std::string::npos);
    // Changed between writing and reading, so that 42.5 cannot simply be the value left from
    // before.
    a.e.value("LFO12", "Rate") = 1.0f;
    a.read(preset, AM_PresetReader::kModulePreset);
    EXPECT_EQ(a.e.value("LFO12", "Rate"), 42.5f);
}

TEST(AM_PresetReader, ValueNamesThatWouldNotReadBackAreWrittenAsNumbers) {
    Engine a;
    const int cc = a.e.addModule("CC", "Controller");
    a.e.addParameter(cc, ParameterInfo("Num", "Number", AM_ParamKind::kInteger, 0, 6, 0, ""),
                     AM_ParamFlag::kStoreValueName,
                     {"Off", "Undefined", "Undefined", "Rock'n'Roll", "a//b", "$$ab", "On"});
    // Value 1 is written by name, as the first "Undefined" is found again. Value 2 bears the same
    // name, which would read back as 1, so its number is written. Values 3 to 5 contain an
    // apostrophe, a comment start and dollar signs, characters the line reader treats specially,
    // and are written as numbers too.
    const std::pair<int, const char*> cases[] = {{1, "Num='Undefined'\n"}, {2, "Num=2\n"}, {3, "Num=3\n"},
                                                 {4, "Num=4\n"},           {5, "Num=5\n"}, {6, "Num='On'\n"}};
    for (const auto& [value, line] : cases) {
        a.e.value("CC", "Num") = static_cast<float>(value);
        const std::string state = a.state();
        EXPECT_NE(state.find(line), std::string::npos) << value;
        // Reset first, so a line that the reader ignores shows up as 0.
        a.e.value("CC", "Num") = 0;
        a.read(state, 0);
        EXPECT_EQ(a.e.value("CC", "Num"), static_cast<float>(value));
    }
}

// Parameters the text does not mention go back to their defaults, here Mix from 0.9 to 0.25. The
// line "#defaults=no" switches this off for the reading it belongs to, and Mix stays at 0.9.
TEST(AM_PresetReader, DefaultsUnmentionedParametersUnlessTold) {
    Engine a;
    a.e.value("ENV1", "Att") = 9;
    a.e.value("FX", "Mix") = 0.9f;
    a.read(std::string(kHead) + "#cm=ENV1\nAtt=2\n", 0);
    EXPECT_EQ(a.e.value("ENV1", "Att"), 2.0f);
    EXPECT_EQ(a.e.value("FX", "Mix"), 0.25f);

    a.e.value("FX", "Mix") = 0.9f;
    a.read(std::string("#defaults=no\n") + kHead + "#cm=ENV1\nAtt=3\n", 0);
    EXPECT_EQ(a.e.value("FX", "Mix"), 0.9f);
    // The mark is working state of a single reading, and no parameter may still carry it
    // afterwards.
    for (const auto& p : a.e.params)
        EXPECT_FALSE(p.flags & AM_ParamFlag::kPresetBinaryMark);
}

TEST(AM_PresetReader, LocksApplyOnlyInProjectRecallAndAMissingOneIsSkipped) {
    Engine a;
    // In mode 0 the "#lock" line has no effect, although the parameter exists and has just been
    // given a value.
    a.read(std::string(kHead) + "#cm=FX\nHold=4\n#lock=FX:Hold\n", 0);
    EXPECT_FALSE(a.e.params[static_cast<std::size_t>(a.e.param("FX", "Hold"))].flags & AM_ParamFlag::kLocked);

    // The notice goes to standard output and not to the log. GoogleTest allows one capture at a
    // time, so it has to be fetched before another can start.
    testing::internal::CaptureStdout();
    a.read(std::string(kHead) + "#cm=FX\nHold=4\n#lock=FX:Gone\n#lock=FX:Hold\nMix=0.5\n", 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("#lock, no Param found : 'FX:Gone'"),
              std::string::npos);
    EXPECT_TRUE(a.e.params[static_cast<std::size_t>(a.e.param("FX", "Hold"))].flags & AM_ParamFlag::kLocked);
    EXPECT_EQ(a.e.value("FX", "Mix"), 0.5f); // the lines after the missing one still count

    // A later preset load leaves the locked value alone, also when defaulting.
    a.read(std::string(kHead) + "#cm=FX\nHold=8\n", 0);
    EXPECT_EQ(a.e.value("FX", "Hold"), 4.0f);
    // This text does not mention FX at all, so without the lock the defaulting would reset Hold.
    a.read(std::string(kHead) + "#cm=ENV1\n", 0);
    EXPECT_EQ(a.e.value("FX", "Hold"), 4.0f);
}

TEST(AM_PresetReader, TranslatesLegacySourceNamesAndBoundsSelectorValues) {
    Engine a;
    a.e.primary = {"Off", "LFO1", "Env1", "Env2", "Velocity", "KeyFollow", "Constant"};
    // Raised to 50 so that a shifted index such as 43 is still in range while 60 is not.
    a.e.params[static_cast<std::size_t>(a.e.param("ENV1", "Src"))].maxValue = 50;
    ktest::LogCapture log;
    struct Case {
        const char* value;
        float expected;
    };
    // Saved list: Off, ADSR1, Voice, Mystery. Now: Env1 = 2, Constant = 6, unknown -> 0.
    const Case cases[] = {{"0", 0},   {"1", 2},   {"2", 6},  {"3", 0},
                          {"-1", -1}, {"40", 43}, {"60", 0}, {"4", 4}};
    for (const Case& c : cases) {
        a.read(std::string("#nm=4\n#ms=Off\n#ms=ADSR 1\n#ms=Voice\n#ms=Mystery\n#nv=0\n#cm=ENV1\nSrc=") +
                   c.value + "\n",
               0);
        EXPECT_EQ(a.e.value("ENV1", "Src"), c.expected) << c.value;
    }
    EXPECT_TRUE(log.contains("Can't find '"));
    EXPECT_TRUE(log.contains("can exceed number of ModSources"));

    // Absurd counts allocate nothing and translate nothing.
    a.read("#nm=99999999\n#ms=Env1\n#nm=-5\n#cm=ENV1\nSrc=0\n", 0);
    EXPECT_EQ(a.e.value("ENV1", "Src"), 0.0f);
}

// "#nm=0" announces no primary names, so the translation of Vel rests on the secondary list alone:
// saved index 1 is ADSR1, which is Env1 at index 2 now. The section name COsc1 has to lead to
// OSC1.
TEST(AM_PresetReader, ReadsLegacyModuleNamesAndSecondaryList) {
    Engine a;
    const int osc = a.e.addModule("OSC1", "Osc1");
    a.e.addParameter(osc, ParameterInfo("Tune", "Tune", AM_ParamKind::kFloat, -24, 24, 0, ""));
    a.e.secondary = {"Off", "Velocity", "Env1"};
    a.read("#nm=0\n#nv=2\n#mv=Off\n#mv=ADSR1\n#cm=COsc1\nTune=7\n#cm=ENV1\nVel=1\n", 0);
    EXPECT_EQ(a.e.value("OSC1", "Tune"), 7.0f);
    EXPECT_EQ(a.e.value("ENV1", "Vel"), 2.0f);
}

TEST(AM_PresetReader, LineRulesCommentsAndTheEndOfTheText) {
    Engine a;
    // Covers spaces around name and value, a line comment that hides "Mode=1", and a block comment
    // over two lines after which the same line goes on with Mode. Neither "Src=4" may count, being
    // inside that comment. A name without a value, or without an equals sign, must not disturb the
    // lines after it.
    a.read(std::string(kHead) +
               "#cm=ENV1\n  Att  =  3.5  // comment Mode=1\n/* Src=4\n Src=4 */ Mode = 'Trigger'\n"
               "Src=\nVel\n$$$$0\n#cm=FX\nMix=1\n",
           0);
    EXPECT_EQ(a.e.value("ENV1", "Att"), 3.5f);
    EXPECT_EQ(a.e.value("ENV1", "Mode"), 1.0f);
    EXPECT_EQ(a.e.value("ENV1", "Src"), 0.0f);
    EXPECT_EQ(a.e.value("FX", "Mix"), 0.25f); // after "$$$$": not text any more

    // A comment that is never closed runs to the end of the text, so "Att=5" is not read.
    a.read(std::string(kHead) + "#cm=ENV1\nAtt=4\n/* unclosed\nAtt=5\n", 0);
    EXPECT_EQ(a.e.value("ENV1", "Att"), 4.0f);

    // A text that begins with the adapters' "#pgm=" line.
    a.read(std::string("#pgm=Some Name\n") + kHead + "#cm=ENV1\nAtt=6\n", 0);
    EXPECT_EQ(a.e.value("ENV1", "Att"), 6.0f);
}

TEST(AM_PresetReader, ConvertsOldMetaTextsFromWindows1252) {
    Engine a;
    // The marker decides the encoding: after "@meta" the single byte E9 becomes the two UTF-8
    // bytes C3 A9, while texts after "@Meta" are taken as they are.
    a.read(std::string("/*@meta\n\nAuthor:\n'Ren\xE9'\n\nCategories:\n'Caf\xE9'\n\n*/\n") + kHead, 0);
    EXPECT_EQ(a.e.meta[static_cast<int>(AM_MetaField::Author)], "Ren\xC3\xA9");
    EXPECT_EQ(a.e.meta[static_cast<int>(AM_MetaField::Categories)], "Caf\xE9"); // never converted
    a.read(std::string("/*@Meta\n\nAuthor:\n'Ren\xC3\xA9 \\'x\\''\n\n*/\n") + kHead, 0);
    EXPECT_EQ(a.e.meta[static_cast<int>(AM_MetaField::Author)], "Ren\xC3\xA9 'x'");
    // Host state puts its "#pgm=" line first; the marker still counts, so nothing is cut or converted.
    const std::string longAuthor = "\xC3\xA9" + std::string(200, 'a');
    a.read("#pgm=Lead\n/*@Meta\n\nAuthor:\n'" + longAuthor + "'\n\n*/\n" + kHead, 1);
    EXPECT_EQ(a.e.meta[static_cast<int>(AM_MetaField::Author)], longAuthor);
    a.read(std::string("#pgm=Old\n/*@meta\n\nAuthor:\n'Ren\xE9'\n\n*/\n") + kHead, 1);
    EXPECT_EQ(a.e.meta[static_cast<int>(AM_MetaField::Author)], "Ren\xC3\xA9");
}

TEST(AM_PresetReader, ConvertsBigEndianRecordsAndRefusesOversizeOnes) {
    Engine a;
    // An uncompressed block after the text: one record written on a big-endian machine.
    std::string text = std::string(kHead) + "#cm=FX\nBlob=0\nName=1\n";
    text.push_back('\0');
    // Pads to a multiple of four, so that the block starts at an aligned offset behind the zero
    // that ends the text.
    while (text.size() % 4)
        text.push_back('\0');
    // A header of 16 bytes with the data size 8 in its second word, high byte first, followed by
    // eight data bytes. The byte order of the size tells the reader that the record is foreign.
    const std::uint8_t bigEndian[] = {'A', 'M', 'b', 'c', 0, 0, 0, 8, 0, 0, 0, 0,
                                      0,   0,   0,   0,   1, 2, 3, 4, 5, 6, 7, 8};
    text.append(reinterpret_cast<const char*>(bigEndian), sizeof bigEndian);
    // Record 1 claims more bytes than the block holds.
    std::vector<std::uint8_t> tail;
    AM_DataRecords::append(tail, "abc", 3, 0, 0);
    const std::int32_t huge = 0x7FFFFFF0;
    // Offset 4 is the size field of the record. memcpy writes it without asking for alignment.
    std::memcpy(tail.data() + 4, &huge, 4);
    text.append(reinterpret_cast<const char*>(tail.data()), tail.size());
    a.e.setText("FX", "Name", "keep");
    ktest::LogCapture log;
    testing::internal::CaptureStdout();
    AM_PresetReader(a.e, a.buffers).setStateInfo(text.data(), text.size(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto& blob = a.e.complex[static_cast<std::size_t>(a.e.param("FX", "Blob"))];
    // The data is swapped word by word: 1 2 3 4 becomes 4 3 2 1, and the second word follows in
    // the same way.
    EXPECT_EQ(std::vector<char>(blob.begin(), blob.end()), (std::vector<char>{4, 3, 2, 1, 8, 7, 6, 5}));
    EXPECT_TRUE(log.contains("FOUND INVALID BINARY CHUNK #"));
    // The refused record leaves Name without data, which is reported on standard output and not in
    // the log.
    EXPECT_NE(out.find("CHUNK IS NULL - FX: Effect Name"), std::string::npos);
}

TEST(AM_PresetReader, RefusesBadSectionSizes) {
    Engine a;
    ktest::LogCapture log;
    // The number after "$$$$" is the claimed size of the section. It is checked before anything is
    // unpacked, so the bytes after it need not be valid.
    a.read(std::string(kHead) + "#cm=FX\nBlob=0\n\n$$$$2000000\n?abc=1\n", 0);
    EXPECT_TRUE(log.contains("Horribly big number for binary chunk: "));
    // A size of 0 gives no room to unpack into, and a negative record index matches no record.
    // Both are logged in this one reading.
    a.read(std::string(kHead) + "#cm=FX\nBlob=-3\n\n$$$$0\n", 0);
    EXPECT_TRUE(log.contains("couldn't determine max size of compressed binary chunk"));
    EXPECT_TRUE(log.contains("CHUNK INDEX UNDEFINED - "));
}

TEST(AM_PresetReader, LongLinesAreSplitAfter251Characters) {
    Engine a;
    // 251 stored characters: "Att=" and 247 digits; the 252nd is lost, "Mix=..." would follow.
    std::string line = "Att=" + std::string(247, '0') + "X" + "Mode=1\n";
    // The line splits behind the lost "X", so "Mode=1" starts a line of its own and takes effect.
    a.read(std::string(kHead) + "#cm=ENV1\n" + line, 0);
    EXPECT_EQ(a.e.value("ENV1", "Att"), 0.0f);
    EXPECT_EQ(a.e.value("ENV1", "Mode"), 1.0f);

    // A long last line still ends at the text's zero: what lies after it (a data block) is no text.
    std::string text = std::string(kHead) + "#cm=FX\nMix=" + std::string(247, '0');
    text.push_back('\0');
    text += "Hold=7\n";
    AM_PresetReader(a.e, a.buffers).setStateInfo(text.data(), text.size(), 0);
    EXPECT_EQ(a.e.value("FX", "Hold"), 0.0f);
}

namespace {

// Replaces the script engine: it notes the text of each block and the access rights granted, and
// can run a function in the middle of the reading, which the nesting tests use.
class RecordingScript : public AM_ScriptHandOver {
public:
    struct Call {
        std::string text;
        int line;
        bool fileAccess, systemAccess;
    };
    explicit RecordingScript(std::vector<Call>& calls, std::function<void()> during = {})
        : calls_(calls), during_(std::move(during)) {}
    int compileAndRun(std::string_view text, int line, const AM_ScriptSandbox& sandbox,
                      int& lineAfter) override {
        // The text starts behind the opening mark and runs on past the block, so the closing mark
        // has to be found here.
        const std::size_t end = text.find("?>");
        calls_.push_back({std::string(text.substr(0, end)), line, sandbox.fileAccess, sandbox.systemAccess});
        if (during_) during_();
        lineAfter = line + 1;
        // The returned offset lies just behind the closing mark, where the reader goes on.
        return static_cast<int>(end + 2);
    }
    // Recorded under a name of its own, so a test sees that it comes after the scripts.
    void dumpAndFreeVariables() override { calls_.push_back({"<dump>", 0, false, false}); }

private:
    // A reference, because the script object is handed away as a unique_ptr and the test looks at
    // the calls after the reading.
    std::vector<Call>& calls_;
    std::function<void()> during_;
};

} // namespace

TEST(AM_PresetReader, HandsScriptsOverWithoutFileOrSystemAccess) {
    Engine a;
    std::vector<RecordingScript::Call> calls;
    a.e.scriptFactory = [&] { return std::make_unique<RecordingScript>(calls); };
    a.read(std::string(kHead) + "#cm=ENV1\n<? set Att 2 ?>\nAtt=4\n", 0);
    // One block and one final dump. Asserted because the entries are indexed below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, " set Att 2 ");
    EXPECT_EQ(calls[0].line, 13);
    EXPECT_FALSE(calls[0].fileAccess);
    EXPECT_FALSE(calls[0].systemAccess);
    EXPECT_EQ(calls[1].text, "<dump>");
    EXPECT_EQ(a.e.value("ENV1", "Att"), 4.0f);

    // Without a script engine the block is stepped over.
    a.e.scriptFactory = nullptr;
    // The assignment inside the block must not be taken for a line of the preset.
    a.read(std::string(kHead) + "#cm=ENV1\n<? Att=9 ?>\nAtt=5\n", 0);
    EXPECT_EQ(a.e.value("ENV1", "Att"), 5.0f);
}

TEST(AM_PresetReader, NestedReadingUsesItsOwnBuffer) {
    Engine a;
    setUpValues(a.e);
    const std::string outer = a.state();
    std::string inner;
    {
        Engine b;
        b.e.setText("FX", "Name", "Inner");
        b.e.value("PCore", "PComp") = 0;
        inner = b.state();
    }
    std::vector<RecordingScript::Call> calls;
    // The script of the outer text reads another state in the middle; the outer data must survive.
    const std::size_t cm = outer.find("#cm=FX");
    // The script is placed before the FX section, so the outer reading fetches the name and blob
    // of FX from its data block after the nested reading has finished. With a shared buffer it
    // would find the inner data, and the name would be "Inner".
    const std::string withScript = outer.substr(0, cm) + "<? x ?>\n" + outer.substr(cm);
    int depthSeen = -1;
    a.e.scriptFactory = [&] {
        return std::make_unique<RecordingScript>(calls, [&] {
            // Level 1 means that one reading, the outer one, is under way. It must be back at 0
            // once everything has returned.
            depthSeen = a.buffers.level;
            a.read(inner, 0);
        });
    };
    scramble(a.e);
    a.read(withScript, 0);
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(a.e.text("FX", "Name"), "Lead 'one'");
    EXPECT_EQ(a.buffers.level, 0);
}

TEST(AM_PresetReader, FloatValuesRoundTripAtAnyMagnitudeAndInAnyLocale) {
    // A decimal-comma locale must change neither what is written nor what is read.
    const bool german = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    // The range includes values far beyond that of an int and both float limits, which come back
    // exactly only if enough digits are written.
    for (float v : {0.25f, -0.5f, 123456.78f, 3.0e9f, -3.0e9f, FLT_MAX, -FLT_MAX}) {
        Engine a;
        a.e.value("FX", "Mix") = v;
        const std::string state = a.state();
        if (v == 0.25f) {
            EXPECT_NE(state.find("\nMix=0.25\n"), std::string::npos);
        }
        a.e.value("FX", "Mix") = 0.0f;
        a.read(state, 0);
        EXPECT_EQ(a.e.value("FX", "Mix"), v) << v;
    }
    // Hand-written forms; what is no finite number counts as 0.
    const std::pair<const char*, float> cases[] = {{"+0,5", 0.5f},    {"1e2", 100.0f}, {"-.75", -0.75f},
                                                   {"nan", 0.0f},     {"inf", 0.0f},   {"1e999", 0.0f},
                                                   {"1e300", FLT_MAX}};
    for (const auto& [text, expected] : cases) {
        Engine a;
        a.read(std::string(kHead) + "#cm=FX\nMix=" + text + "\n", 0);
        EXPECT_EQ(a.e.value("FX", "Mix"), expected) << text;
    }
    // The locale belongs to the whole process, so it is reset for the tests that follow.
    if (german) std::setlocale(LC_ALL, "C");
}

TEST(AM_PresetReader, ReadingsNestedBeyondTheLimitKeepTheOuterData) {
    Engine a;
    setUpValues(a.e);
    const std::string state = a.state();
    const std::size_t cm = state.find("#cm=FX");
    // As above, the script stands before the FX section, so each level still needs its own data
    // after the deeper one has returned.
    const std::string withScript = state.substr(0, cm) + "<? x ?>\n" + state.substr(cm);
    // The deepest text claims a much larger section, so that its buffer has to grow.
    std::string deepest = state;
    const std::size_t size = deepest.find("$$$$") + 4;
    // Only the digits between "$$$$" and the line end are replaced; the data itself stays as it
    // was written.
    deepest.replace(size, deepest.find('\n', size) - size, "200000");

    std::vector<RecordingScript::Call> calls;
    std::vector<std::string> namesAfterNested;
    int depth = 0;
    a.e.scriptFactory = [&] {
        return std::make_unique<RecordingScript>(calls, [&] {
            if (depth >= 10) return;
            ++depth;
            // The outermost reading starts the chain, and the script at each level starts the next
            // one. The tenth nested reading gets the text without a script, which ends the chain
            // after 11 readings.
            a.read(depth == 10 ? deepest : withScript, 0);
            // Noted right after each nested reading returns, so the deepest one comes first. The
            // list must have 10 entries, each with the right name.
            namesAfterNested.push_back(a.e.text("FX", "Name"));
        });
    };
    ktest::LogCapture log;
    scramble(a.e);
    a.read(withScript, 0);
    EXPECT_TRUE(log.contains("stateInfoLevel exceeds limit"));
    EXPECT_EQ(namesAfterNested.size(), 10u);
    for (const std::string& n : namesAfterNested)
        EXPECT_EQ(n, "Lead 'one'");
    EXPECT_EQ(a.e.text("FX", "Name"), "Lead 'one'");
    EXPECT_EQ(a.buffers.level, 0);
}

TEST(AM_PresetReader, ProgramLineWithAnyNameLeavesTheStateReadable) {
    for (const char* name : {"Cash $$ Money", "Pad /* wide", "<? odd", "$$$$12 x"}) {
        Engine a;
        setUpValues(a.e);
        for (auto& m : a.e.meta)
            m.clear(); // no meta block: the program line comes right before "#AM="
        AM_PresetWriter w(a.e);
        int length = 0;
        const char* s = w.getStateInfo(&length, true, (std::string("#pgm=") + name).c_str());
        const std::string state(s, static_cast<std::size_t>(length));
        const auto values = a.e.values;
        const auto complex = a.e.complex;
        scramble(a.e);
        a.read(state, 1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (a.e.params[i].flags & 0x400) continue; // set by the reader itself ("PName", "outDtd")
            EXPECT_EQ(a.e.values[i], values[i]) << name << " " << a.e.params[i].shortName;
        }
        // The complex blocks lie behind the text, so they also show that the end of the text was
        // found at the right place.
        EXPECT_EQ(a.e.complex, complex) << name;
    }
}
