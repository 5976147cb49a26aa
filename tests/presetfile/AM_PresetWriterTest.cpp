/*
 * Drives AM_PresetWriter with a fake engine and checks the preset text, the binary state and the
 * optional source dump it produces. The tests set values, metadata and flags on the engine, then
 * take the text through textOf; the state tests use that same text as the reference for how
 * getStateInfo must begin. Writing can change the engine too, because it records the author and
 * preset name in PCore, so the order of setting and writing matters. The dump tests run inside a
 * temporary folder tree and look for files there.
 */
#include "presetfile/AM_PresetWriter.h"
#include "PresetSmallEngine.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_DataFolderRelocation.h"
#include "foundation/AM_STD_Print.h"
#include "presetfile/AM_DataCodec.h"
#include "presetfile/AM_DataRecords.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

using ktest::PresetFakeEngine;

namespace {

// Makes a fresh writer per call and hands it the string as the callback's user pointer, so the
// reported bytes collect there. The engine is a non-const reference because a write may update
// PCore; one test calls this for that effect alone and drops the text.
std::string textOf(PresetFakeEngine& e) {
    AM_PresetWriter w(e);
    std::string text;
    w.createSetting(&AM_PresetWriter::appendSettingBytes, &text);
    return text;
}

// Table block that stands before the first module. #nm=5 counts the #ms lines below it and #nv=2
// the #mv lines, so a count and its lines have to change together.
const char* kTables =
    "#AM=Korvane\n#Vers=1A2B\n#Endian=little\n#nm=5\n#ms=Off\n#ms=LFO1\n#ms=Env1\n#ms=Env2\n"
    "#ms=Velocity\n#nv=2\n#mv=Off\n#mv=Env1\n";

} // namespace

TEST(AM_PresetWriter, WritesByteExactTextOfASmallEngine) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.meta[static_cast<int>(AM_MetaField::Author)] = "Jo's \"mix\"\\*/\nend";
    e.meta[static_cast<int>(AM_MetaField::Categories)] = "Pad: Warm";
    // The nearest float to 1.255 lies slightly below it, about 1.2549999952, so two decimals give
    // 1.25 and not 1.26.
    e.value("ENV1", "Att") = 1.255f;
    e.value("ENV1", "Mode") = 2;
    e.value("ENV1", "Src") = 3;
    e.value("ENV2", "Vel") = 1;
    // A destination is stored as the index of the target parameter, held in a float. The text
    // names it as module and parameter, ENV2:Att, so it does not depend on the index.
    e.value("FX", "Dst") = static_cast<float>(e.param("ENV2", "Att"));
    e.value("FX", "Inst") = 4;
    e.value("FX", "Hold") = -2.5f;
    e.params[static_cast<std::size_t>(e.param("FX", "Hold"))].flags |= AM_ParamFlag::kLocked;
    e.setText("PCore", "PFile", "My Patch");

    std::string expected = "/*@Meta\n\nAuthor:\n'Jo\\'s \\\"mix\\\"\\\\*\\/\\nend'\n\n"
                           "Categories:\n'Pad: Warm'\n\n*/\n\n";
    expected += kTables;
    // PFile, MidiA, MidiP, Name and Blob show running numbers 0 to 4 across the modules instead of
    // their contents, which is why "My Patch" is missing here. The same numbers find the records
    // in the data section of a state. The lock line follows the parameters of its module.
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
    // Run for its effect on the engine. The current author differs from the recorded "First", so
    // the preset name at this moment goes into MidiP.
    textOf(e);
    EXPECT_EQ(e.text("PCore", "MidiP"), "Old Name");
    e.setText("PCore", "PFile", "New Name");
    // MidiP is already filled by now, so a second write under a new name must leave it alone.
    textOf(e);
    EXPECT_EQ(e.text("PCore", "MidiP"), "Old Name");
}

TEST(AM_PresetWriter, AnnotatedFormatCommentsEveryLine) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.value("PCore", "PForm") = 2;
    const std::string t = textOf(e);
    // The tabs are part of the expected text. With tab stops four columns apart, "Src=0" plus four
    // tabs and "Dst=none:assigned" plus one tab both reach column 20.
    for (const char* line :
         {"\n/*\n\n\tModulator Reference Table\n\n*/\n\n", "\n/*\n\n\tEnv1\n\n*/\n\n#cm=ENV1\n",
          "Att=0.50\t\t\t// Attack\n", "Mode='Gate'\t\t\t\t// Mode=Gate\n", "Src=0\t\t\t\t// Source=Off\n",
          "Dst=none:assigned\t// Destination\n", "Name=3\t\t\t\t// binary data for Name\n",
          "Inst=0\t\t\t\t// Instance\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

TEST(AM_PresetWriter, LeavesOutInactiveModulesInstanceParametersAndMeters) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.modules[static_cast<std::size_t>(e.findModule("ENV2"))].active = false;
    std::string t = textOf(e);
    EXPECT_NE(t.find("#cm=ENV2\n"), std::string::npos); // no compression: inactive modules are written
    EXPECT_EQ(t.find("Lvl="), std::string::npos);

    // With PComp set, the inactive ENV2 drops out. The 0Instnc switch is separate: it removes the
    // Inst line, so Hold follows directly after Blob in the expected FX block.
    e.value("PCore", "PComp") = 1;
    e.value("PCore", "0Instnc") = 1;
    t = textOf(e);
    EXPECT_EQ(t.find("#cm=ENV2"), std::string::npos);
    EXPECT_NE(t.find("#cm=FX\nMix=0.25\nDst=none:assigned\nName=3\nBlob=4\nHold=0.00\n"), std::string::npos)
        << t;
}

TEST(AM_PresetWriter, ModulePresetHoldsOneModuleAndItsMarkedChildren) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    const int env1 = e.findModule("ENV1");
    e.modules[static_cast<std::size_t>(env1)].marked = true;
    const int sub = e.addModule("SUB1", "Sub", env1);
    e.addParameter(sub, ParameterInfo("Amt", "Amount", AM_ParamKind::kFloat, 0, 1, 0.75f, ""));
    // Storing a module index in SelMod turns the write into a module preset. It has to be set
    // after the modules exist, since the index comes from the lookup above.
    e.value("PCore", "SelMod") = static_cast<float>(env1);
    // An author is set on purpose: the expected text starts with the tables, which shows that a
    // module preset carries no metadata block.
    e.meta[static_cast<int>(AM_MetaField::Author)] = "Nobody";
    ktest::LogCapture log;
    testing::internal::CaptureStdout();
    const std::string t = textOf(e);
    const std::string out = testing::internal::GetCapturedStdout();
    // Module names lose their trailing number here, ENV1 becoming ENV and SUB1 becoming SUB. The
    // marked child follows its parent.
    EXPECT_EQ(t, std::string(kTables) + "#cm=ENV\nAtt=0.50\nMode='Gate'\nSrc=0\nVel=0\n#cm=SUB\nAmt=0.75\n");
    EXPECT_NE(out.find("ParaMan selectedModule: 1"), std::string::npos);
    EXPECT_TRUE(log.contains("not part of save"));
}

TEST(AM_PresetWriter, StateCarriesThePrefixTheTextAndTheDataSection) {
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.setText("FX", "Name", "Lead 'one'");
    // The zero bytes in the middle and the 0xFF show that the blob is handled by its size and not
    // as a string.
    const std::uint8_t blob[8] = {1, 2, 3, 4, 0xFF, 0, 0, 9};
    e.setComplexData(e.param("FX", "Blob"), blob, sizeof blob);
    AM_PresetWriter w(e);
    int length = 0;
    const char* state = w.getStateInfo(&length, true, "#pgm=Lead");
    // The binary mark must not stay on any parameter once the state has been built.
    for (const auto& p : e.params)
        EXPECT_FALSE(p.flags & AM_ParamFlag::kPresetBinaryMark);
    const std::string text = "#pgm=Lead\n" + textOf(e);
    ASSERT_EQ(std::string(state, text.size()), text);
    EXPECT_EQ(e.messages.size(), 2u);
    EXPECT_EQ(e.messages[0].message, 88);
    EXPECT_EQ(e.messages[1].index, 1);

    // Five records: PFile, MidiA, MidiP, Name, Blob.
    const int dataSize = 128 + 256 + 128 + 32 + 8 + 5 * 16;
    // The data size is 552 bytes of contents plus 5 * 16 bytes of record overhead, so the header
    // reads $$$$632. Text parameters count with their full capacity: Name takes 32 bytes although
    // its text has 10 characters.
    const std::string header = "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$" +
                               std::to_string(dataSize) + "\n";
    // L is the text length plus one terminator, rounded up to a multiple of four; the outer % 4
    // adds nothing when it already is one. A text of 10 bytes gives L = 12, so one newline pads
    // index 10 and the header starts at index 11, where the terminator would have been.
    std::size_t L = text.size() + 1;
    L += (4 - L % 4) % 4;
    const std::string all(state, static_cast<std::size_t>(length));
    EXPECT_EQ(all.substr(L - 1, header.size()), header);
    for (std::size_t i = text.size(); i < L - 1; ++i)
        EXPECT_EQ(all[i], '\n');
    EXPECT_EQ(all[all.size() - 1], '\0');
    EXPECT_EQ(all[all.size() - 2], '\0');
    EXPECT_EQ(all[all.size() - 3], '\n');

    // The buffer has exactly the size announced in the header, and decoding must fill it
    // completely. The encoded part is passed with its trailing newline and zero bytes still
    // attached.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(dataSize));
    std::size_t produced = 0;
    ASSERT_TRUE(
        AM_decodeBinaryChunk(block.data(), all.substr(L - 1 + header.size()), block.size(), &produced));
    EXPECT_EQ(produced, block.size());
    AM_DataRecords::Record r;
    // 3 and 4 are the numbers the text shows as Name=3 and Blob=4. The assertions stop the test
    // before r is used without a match, or compared over the wrong size.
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
    // Text and terminator rounded up to four: 11 bytes of text give 12, and 12 bytes give 16.
    // Nothing else may follow when there is no data section.
    EXPECT_EQ(static_cast<std::size_t>(length), (text.size() + 1 + 3) / 4 * 4);
    // Building a string from the pointer stops at the first zero, so equality means the text is
    // followed by a zero byte, not by the newlines that pad a state with a data section.
    EXPECT_EQ(std::string(state), text);
}

TEST(AM_PresetWriter, NullReportWritesNothing) {
    PresetFakeEngine e;
    AM_PresetWriter w(e);
    testing::internal::CaptureStdout();
    w.createSetting(nullptr, nullptr);
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("AM_ParaMan::createSetting: inParamReportProc is NULL!"),
        std::string::npos);
}

// The framework's "%.2f" writes "beyond" above 2147483647; the value line keeps every digit, so
// a large float value survives the text.
TEST(AM_PresetWriter, LargeFloatValuesKeepTheirDigitsWhereTheFrameworksFormLosesThem) {
    char framework[64];
    AM_STD::sprint(framework, "%.2f", 3.0e9);
    EXPECT_STREQ(framework, "beyond") << "the framework's form loses the value";
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    // 3.0e9 is exactly representable as a float, so the expected digits hold without rounding. Mix
    // covers the negative side, below the 32-bit integer range.
    e.value("FX", "Hold") = 3.0e9f;
    e.value("FX", "Mix") = -4294967296.0f; // -2^32, exact in a float
    const std::string text = textOf(e);
    EXPECT_NE(text.find("\nHold=3000000000.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMix=-4294967296.00\n"), std::string::npos) << text;
}

namespace {

// A plug-in file with its data folder in a temporary tree, so the support folder lies inside it.
struct PresetWriterDumpTree {
    ktest::TempDir dir;
    win32::MemorySettingsStore store;
    AM_ProductNames names{"tavr", "Korvane", "Korvane"};
    PresetWriterDumpTree() {
        ktest::writeFile(dir / "plug" / "Korvane.so", "not really a library");
        // Support is not created here, so the dump test also shows that the folder comes into
        // being when needed.
        std::filesystem::create_directories(dir / "plug" / "Korvane.data" / "Data");
        win32::setModulePathOverride(dir / "plug" / "Korvane.so");
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(dir / "public");
        AM_forgetDataFolderChoice();
    }
    // The overrides are global and one of them points at the store member. The destructor body
    // runs before the members are destroyed, so the pointer is withdrawn while the store still
    // exists, and the next test starts without this tree.
    ~PresetWriterDumpTree() {
        win32::setModulePathOverride(std::nullopt);
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
        AM_forgetDataFolderChoice();
    }
    // Counts regular files in the whole tree, so an empty folder made along the way does not
    // change the result.
    int filesBelow() const {
        int n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            n += entry.is_regular_file();
        return n;
    }
};

} // namespace

// Override 3 dumps the state as C source into the support folder, named by product and version.
TEST(AM_PresetWriter, PrintBinaryStateOverrideDumpsTheStateAsSource) {
    PresetWriterDumpTree tree;
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.record = &tree.names;
    // The version appears in the file name as plain hexadecimal digits: 0x10203 gives "10203".
    e.pluginVersionNumber = 0x10203;
    e.overrides[3] = 1;
    ktest::LogCapture log;
    AM_PresetWriter w(e);
    int length = 0;
    const char* state = w.getStateInfo(&length, false, nullptr);
    ASSERT_GT(length, 64);
    const std::filesystem::path file =
        tree.dir / "plug" / "Korvane.data" / "Support" / "Korvane.10203.state.h";
    ASSERT_TRUE(std::filesystem::exists(file)) << log.joined();
    std::string expected = "int initStateSize = " + std::to_string(length) + ";\n\nchar init_state[] = {\n";
    // Each row holds 32 values, and the break before index 0 leaves an empty line after the brace.
    // The cast to signed char fixes the sign on all platforms: a byte 0xFF is written as -1.
    for (int i = 0; i < length; ++i)
        expected += (i % 32 == 0 ? "\n" : "") +
                    std::to_string(static_cast<int>(static_cast<signed char>(state[i]))) + ",";
    expected += "\n};\n\n";
    EXPECT_EQ(ktest::readFile(file), expected);
    EXPECT_TRUE(log.contains("kAM_Override_PrintBinaryState"));
    EXPECT_TRUE(log.contains("BINARY STATE"));
    EXPECT_FALSE(log.contains("can't do that file thing"));
}

// Without the support folder, or with a product name that would lead out of it, nothing is
// written and the state is returned all the same.
TEST(AM_PresetWriter, PrintBinaryStateWritesNothingOutsideTheSupportFolder) {
    struct Case {
        const char* product;
        bool withRecord;
    };
    for (const Case& c :
         {Case{"Korvane", false}, Case{"../../Korvane", true}, Case{"a/b", true}, Case{"", true}}) {
        PresetWriterDumpTree tree;
        const int before = tree.filesBelow();
        PresetFakeEngine e;
        ktest::buildSmallEngine(e);
        // The record stays valid in the last three cases, so the product name alone decides them.
        // From the support folder, "../../Korvane" would land in plug, which is inside the counted
        // tree, so a stray file would show.
        e.product = c.product;
        e.record = c.withRecord ? &tree.names : nullptr;
        e.overrides[3] = 1;
        ktest::LogCapture log;
        AM_PresetWriter w(e);
        int length = 0;
        const char* state = w.getStateInfo(&length, false, nullptr);
        EXPECT_NE(std::string(state).find("#AM="), std::string::npos) << c.product;
        EXPECT_TRUE(log.contains("can't do that file thing")) << c.product;
        EXPECT_FALSE(log.contains("BINARY STATE")) << c.product;
        EXPECT_EQ(tree.filesBelow(), before) << c.product;
    }
}

// Without the override no file is written.
TEST(AM_PresetWriter, StateIsNotDumpedWithoutTheOverride) {
    // Same set-up as the dump test except that overrides[3] is left alone, so a difference in the
    // outcome comes from the override.
    PresetWriterDumpTree tree;
    const int before = tree.filesBelow();
    PresetFakeEngine e;
    ktest::buildSmallEngine(e);
    e.record = &tree.names;
    ktest::LogCapture log;
    AM_PresetWriter w(e);
    int length = 0;
    w.getStateInfo(&length, false, nullptr);
    EXPECT_FALSE(log.contains("kAM_Override_PrintBinaryState"));
    EXPECT_EQ(tree.filesBelow(), before);
}
