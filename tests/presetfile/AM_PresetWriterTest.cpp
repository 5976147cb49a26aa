#include "PresetSmallEngine.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "presetfile/AM_PresetWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using ktest::PresetFakeEngine;

namespace {

std::string textOf(PresetFakeEngine& e) {
    AM_PresetWriter w(e);
    std::string text;
    w.createSetting(&AM_PresetWriter::appendSettingBytes, &text);
    return text;
}

const char* kTables = "#AM=Korvane\n#Vers=1A2B\n#Endian=little\n#nm=5\n#ms=Off\n#ms=LFO1\n#ms=Env1\n#ms=Env2\n"
                      "#ms=Velocity\n#nv=2\n#mv=Off\n#mv=Env1\n";

} // namespace

TEST(AM_PresetWriter, WritesByteExactTextOfASmallEngine) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.meta[static_cast<int>(AM_MetaField::Author)] = "Jo's \"mix\"\\*/\nend";
    e.meta[static_cast<int>(AM_MetaField::Categories)] = "Pad: Warm";
    e.value("ENV1", "Att") = 1.255f;
    e.value("ENV1", "Mode") = 2;
    e.value("ENV1", "Src") = 3;
    e.value("ENV2", "Vel") = 1;
    e.value("FX", "Dst") = static_cast<float>(e.param("ENV2", "Att"));
    e.value("FX", "Inst") = 4;
    e.value("FX", "Hold") = -2.5f;
    e.params[static_cast<std::size_t>(e.param("FX", "Hold"))].flags |= AM_ParamFlag::kLocked;
    e.setText("PCore", "PFile", "My Patch");

    std::string expected = "/*@Meta\n\nAuthor:\n'Jo\\'s \\\"mix\\\"\\\\*\\/\\nend'\n\n"
                           "Categories:\n'Pad: Warm'\n\n*/\n\n";
    expected += kTables;
    expected += "#cm=PCore\nRev=13700\nPFile=0\nMidiA=1\nMidiP=2\n"
                "#cm=ENV1\nAtt=1.25\nMode='Loop'\nSrc=3\nVel=0\n"
                "#cm=ENV2\nAtt=0.50\nMode='Gate'\nSrc=0\nVel=1\n"
                "#cm=FX\nMix=0.25\nDst=ENV2:Att\nName=3\nBlob=4\nInst=4\nHold=-2.50\n#lock=FX:Hold\n";
    EXPECT_EQ(textOf(e), expected);
    // The first author is recorded for provenance.
    EXPECT_EQ(e.text("PCore", "MidiA"), e.meta[static_cast<int>(AM_MetaField::Author)]);
    EXPECT_EQ(e.text("PCore", "MidiP"), "");
}

TEST(AM_PresetWriter, AnotherAuthorRecordsThePresetNameOnce) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.setText("PCore", "MidiA", "First");
    e.setText("PCore", "PFile", "Old Name");
    e.meta[static_cast<int>(AM_MetaField::Author)] = "Second";
    textOf(e);
    EXPECT_EQ(e.text("PCore", "MidiP"), "Old Name");
    e.setText("PCore", "PFile", "New Name");
    textOf(e);
    EXPECT_EQ(e.text("PCore", "MidiP"), "Old Name");
}

TEST(AM_PresetWriter, AnnotatedFormatCommentsEveryLine) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.value("PCore", "PForm") = 2;
    const std::string t = textOf(e);
    for (const char* line : {"\n/*\n\n\tModulator Reference Table\n\n*/\n\n", "\n/*\n\n\tEnv1\n\n*/\n\n#cm=ENV1\n",
                             "Att=0.50\t\t\t// Attack\n", "Mode='Gate'\t\t\t\t// Mode=Gate\n",
                             "Src=0\t\t\t\t// Source=Off\n", "Dst=none:assigned\t// Destination\n",
                             "Name=3\t\t\t\t// binary data for Name\n", "Inst=0\t\t\t\t// Instance\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

TEST(AM_PresetWriter, LeavesOutInactiveModulesInstanceParametersAndMeters) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.modules[static_cast<std::size_t>(e.findModule("ENV2"))].active = false;
    std::string t = textOf(e);
    EXPECT_NE(t.find("#cm=ENV2\n"), std::string::npos); // no compression: inactive modules are written
    EXPECT_EQ(t.find("Lvl="), std::string::npos);

    e.value("PCore", "PComp") = 1;
    e.value("PCore", "0Instnc") = 1;
    t = textOf(e);
    EXPECT_EQ(t.find("#cm=ENV2"), std::string::npos);
    EXPECT_NE(t.find("#cm=FX\nMix=0.25\nDst=none:assigned\nName=3\nBlob=4\nHold=0.00\n"), std::string::npos) << t;
}

TEST(AM_PresetWriter, ModulePresetHoldsOneModuleAndItsMarkedChildren) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    const int env1 = e.findModule("ENV1");
    e.modules[static_cast<std::size_t>(env1)].marked = true;
    const int sub = e.addModule("SUB1", "Sub", env1);
    e.addParameter(sub, ParameterInfo("Amt", "Amount", AM_ParamKind::kFloat, 0, 1, 0.75f, ""));
    e.value("PCore", "SelMod") = static_cast<float>(env1);
    e.meta[static_cast<int>(AM_MetaField::Author)] = "Nobody";
    ktest::LogCapture log;
    testing::internal::CaptureStdout();
    const std::string t = textOf(e);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(t, std::string(kTables) + "#cm=ENV\nAtt=0.50\nMode='Gate'\nSrc=0\nVel=0\n#cm=SUB\nAmt=0.75\n");
    EXPECT_NE(out.find("ParaMan selectedModule: 1"), std::string::npos);
    EXPECT_TRUE(log.contains("not part of save"));
}

TEST(AM_PresetWriter, StateCarriesThePrefixTheTextAndTheDataSection) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.setText("FX", "Name", "Lead 'one'");
    const std::uint8_t blob[8] = {1, 2, 3, 4, 0xFF, 0, 0, 9};
    e.setComplexData(e.param("FX", "Blob"), blob, sizeof blob);
    AM_PresetWriter w(e);
    int length = 0;
    const char* state = w.getStateInfo(&length, true, "#pgm=Lead");
    for (const auto& p : e.params) EXPECT_FALSE(p.flags & AM_ParamFlag::kPresetBinaryMark);
    const std::string text = "#pgm=Lead\n" + textOf(e);
    ASSERT_EQ(std::string(state, text.size()), text);
    EXPECT_EQ(e.messages.size(), 2u);
    EXPECT_EQ(e.messages[0].message, 88);
    EXPECT_EQ(e.messages[1].index, 1);

    // Five records: PFile, MidiA, MidiP, Name, Blob.
    const int dataSize = 128 + 256 + 128 + 32 + 8 + 5 * 16;
    const std::string header = "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$" +
                               std::to_string(dataSize) + "\n";
    std::size_t L = text.size() + 1;
    L += (4 - L % 4) % 4;
    const std::string all(state, static_cast<std::size_t>(length));
    EXPECT_EQ(all.substr(L - 1, header.size()), header);
    for (std::size_t i = text.size(); i < L - 1; ++i) EXPECT_EQ(all[i], '\n');
    EXPECT_EQ(all[all.size() - 1], '\0');
    EXPECT_EQ(all[all.size() - 2], '\0');
    EXPECT_EQ(all[all.size() - 3], '\n');

    std::vector<std::uint8_t> block(static_cast<std::size_t>(dataSize));
    std::size_t produced = 0;
    ASSERT_TRUE(AM_decodeBinaryChunk(block.data(), all.substr(L - 1 + header.size()), block.size(), &produced));
    EXPECT_EQ(produced, block.size());
    AM_DataRecords::Record r;
    ASSERT_TRUE(AM_DataRecords::find(block.data(), produced, 3, false, r));
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data), "Lead 'one'");
    ASSERT_TRUE(AM_DataRecords::find(block.data(), produced, 4, false, r));
    ASSERT_EQ(r.size, 8u);
    EXPECT_EQ(std::memcmp(r.data, blob, 8), 0);
}

TEST(AM_PresetWriter, StateWithoutComplexParametersIsThePaddedText) {
    PresetFakeEngine e;
    e.primary = {"Off"};
    for (auto& p : e.params)
        if (p.kind() == AM_ParamKind::kComplex) p.flags |= 0x400;
    const int m = e.addModule("ENV1", "Env1");
    e.addParameter(m, ParameterInfo("Att", "Attack", AM_ParamKind::kFloat, 0, 10, 0.5f, ""));
    AM_PresetWriter w(e);
    int length = 0;
    const char* state = w.getStateInfo(&length, false, nullptr);
    const std::string text = textOf(e);
    EXPECT_EQ(static_cast<std::size_t>(length), (text.size() + 1 + 3) / 4 * 4);
    EXPECT_EQ(std::string(state), text);
}

TEST(AM_PresetWriter, NullReportWritesNothing) {
    PresetFakeEngine e;
    AM_PresetWriter w(e);
    testing::internal::CaptureStdout();
    w.createSetting(nullptr, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("AM_ParaMan::createSetting: inParamReportProc is NULL!"),
              std::string::npos);
}
