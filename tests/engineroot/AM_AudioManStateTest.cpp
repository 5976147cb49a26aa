/*
 * Follows an engine's state out to text and back again: a full round trip, the two-step prepare
 * and fetch, preset files, the default preset and MIDI programs. Preset files are written by an
 * engine too: presetWith changes one value, takes the text and restores the value, so a file
 * carries one known number. After loading, that number, commonly Trsp of VCC, tells which state
 * the engine took. Presets and programs have to be in the folder before engage(), because the
 * default preset and the program list are read during that call.
 */
#include "engine/AM_ControllerLayout.h"
#include "engine/AM_GridCircuit.h"
#include "engine/AM_InstanceRecs.h"
#include "engine/KorvaneRig.h"
#include "engineroot/ProgramFileImage.h"
#include "params/AM_ParaMan.h"
#include "params/ModuleFakes.h"
#include "params/ParameterInfo.h"
#include "presetfile/ControllerAssignmentChunk.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <RIFF.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace fs = std::filesystem;
using ktest::KorvaneEngine;

namespace {

// The flag is handed to getStateInfo unchanged. The round trip uses 1 here and in setStateInfo,
// while text meant for preset files is taken with 0.
std::string stateOf(KorvaneEngine& engine, std::int32_t hostFlag = 1) {
    std::int32_t length = 0;
    const char* text = engine.getStateInfo(&length, hostFlag, nullptr);
    return std::string(text, static_cast<std::size_t>(length));
}

// A state of the engine with one value changed, as a preset file's text.
std::string presetWith(KorvaneEngine& engine, const char* module, const char* parameter, float value) {
    // The old value is put back after the text is taken, so one engine can write several presets
    // that don't carry each other's changes.
    const float old = engine.value(module, parameter);
    engine.set(module, parameter, value);
    std::string text = stateOf(engine, 0);
    engine.set(module, parameter, old);
    return text;
}

// Packs four characters with the first in the lowest byte, the order in which RIFF stores them:
// NIKS gives 0x534B494E. It holds for ASCII ids, since a negative char would spread its sign into
// the higher bytes.
constexpr std::uint32_t stateRiffId(const char* id) {
    return static_cast<std::uint32_t>(id[0]) | static_cast<std::uint32_t>(id[1]) << 8 |
           static_cast<std::uint32_t>(id[2]) << 16 | static_cast<std::uint32_t>(id[3]) << 24;
}

// An NKS file of the given form with the state in its PCHK chunk.
void writeNks(const fs::path& path, const char* form, const std::string& state) {
    using Info = SoundInfoChunkProperty;
    NKS_Data data;
    data.setSoundInfoProperty(&Info::kName, "Test");
    data.setSoundInfoProperty(&Info::kVendor, "tavr");
    data.setSoundInfoProperty(&Info::kDeviceType, "INST");
    data.setSoundInfoProperty(&Info::kAuthor, "Jo");
    data.setSoundInfoProperty(&Info::kComment, "c");
    data.setSoundInfoProperty(&Info::kUuid, "0f1e2d3c");
    data.addBankChainEntry("Korvane");
    data.addType("Pad");
    // The layout below keeps a pointer to this entry, so it has to stay alive at least until
    // build() has read the layout.
    ParameterInfo pitch;
    pitch.publishedIndex = 3;
    std::vector<AM_ControllerLayoutPage> layout(1);
    layout[0].name = "Main";
    layout[0].sections.push_back({"Osc", {{"Pitch", &pitch}}});
    data.controllerAssignments() = ControllerAssignmentChunk::build(layout);
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::kVstMagic, Korvane_AudioMan::kPluginId);
    data.setPresetData(state.data(), state.size());
    {
        // The inner block destroys the writer and the RIFF object before the file is read back and
        // changed, so neither still holds it.
        RIFF::File riff(stateRiffId("NIKS"));
        NKS_File::checkForm(&riff);
        NKS_File nks(&riff, &data);
        nks.write(path.string());
    }
    std::string bytes = ktest::readFile(path);
    // In a RIFF file the form type sits at bytes 8 to 11, behind the four-byte id and the
    // four-byte size. The new form must have exactly four characters; otherwise the chunks would
    // shift and the size field would no longer fit.
    bytes.replace(8, 4, form); // another form type, same chunks
    ktest::writeFile(path, bytes);
}

} // namespace

TEST(AM_AudioManState, RoundTripOfEveryKindIntoAFreshEngine) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine a;
    a.engage();
    a.set("VCC", "Mode", 2);      // an integer with value names
    a.set("VCC", "Porta", 12.5f); // a float
    a.set("VCC", "Trsp", 5);
    a.set("FXGrid", "GByp", 1);
    a.setPresetName("Glass Pad.vkp"); // "PFile"
    const std::int32_t locked = a.id("VCC", "PRange");
    a.set("VCC", "PRange", 48);
    // The parameter index is passed as text. A lock must not keep the value out of the saved
    // state, which is why PRange is among the values compared in the fresh engine.
    a.getParameterManager()->lockParameter("lock Parameter", std::to_string(locked).c_str());
    a.getEffectGrid()->setCellActive(1, 0, 1); // the grid block
    const std::string saved = stateOf(a);
    ASSERT_FALSE(saved.empty());

    KorvaneEngine b;
    b.engage();
    ASSERT_TRUE(b.setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 1));
    for (const char* p : {"Mode", "Porta", "Trsp", "PRange"})
        EXPECT_FLOAT_EQ(b.value("VCC", p), a.value("VCC", p)) << p;
    EXPECT_FLOAT_EQ(b.value("FXGrid", "GByp"), 1.0f);
    char name[64] = {};
    b.getPresetName(name, sizeof name);
    // The name was set as Glass Pad.vkp, and the extension is left off when it is read.
    EXPECT_STREQ(name, "Glass Pad");
    // Only the kOn bit is compared, so other flags of the cell play no part here.
    EXPECT_EQ(b.getEffectGrid()->parameterCopy().cells[1][0].flags & AM_GridCellFlag::kOn,
              a.getEffectGrid()->parameterCopy().cells[1][0].flags & AM_GridCellFlag::kOn);
    // Saving again has to give the same bytes, which also covers whatever the state contains
    // beyond the values checked above.
    EXPECT_EQ(stateOf(b), saved);
}

TEST(AM_AudioManState, PrepareAndFetchKeepTheirPhases) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    {
        ktest::LogCapture log;
        // Starts at 7 so that the 0 below shows that a failed fetch writes the length itself.
        std::int32_t length = 7;
        EXPECT_EQ(engine.fetchStateInfo(&length), nullptr);
        EXPECT_EQ(length, 0);
        EXPECT_TRUE(log.contains("stateInfoCachePhase not 1 during fetch"));
        EXPECT_TRUE(log.contains("stateInfoCache was empty during fetchStateInfo"));
    }
    // Preparing expects phase 0 and leaves 1, and fetching expects 1. A call out of turn is
    // reported but still carried out: a second prepare replaces the cache, and a second fetch
    // returns the same buffer.
    const std::int32_t prepared = engine.prepareStateInfo(nullptr);
    EXPECT_GT(prepared, 0);
    {
        ktest::LogCapture log;
        // Changed between the two prepares, so finding Trsp=3 in the fetched text proves that it
        // comes from the second one.
        engine.set("VCC", "Trsp", 3);
        EXPECT_GT(engine.prepareStateInfo(nullptr), 0); // replaces the cache
        EXPECT_TRUE(log.contains("stateInfoCachePhase not 0 during prepare"));
    }
    std::int32_t length = 0;
    const char* first = engine.fetchStateInfo(&length);
    ASSERT_NE(first, nullptr);
    // Not tested for equality, because the length may also count the closing zero, which strlen
    // leaves out.
    EXPECT_GE(length, static_cast<std::int32_t>(std::strlen(first)));
    EXPECT_NE(std::string(first, static_cast<std::size_t>(length)).find("Trsp=3\n"), std::string::npos);
    ktest::LogCapture log;
    const char* second = engine.fetchStateInfo(&length);
    EXPECT_TRUE(log.contains("stateInfoCachePhase not 1 during fetch"));
    // The same pointer means that the first fetch didn't release the cache.
    EXPECT_EQ(second, first);
}

TEST(AM_AudioManState, GetStateInfoBeforeEngageThrows) {
    KorvaneEngine engine;
    std::int32_t length = 0;
    EXPECT_THROW(engine.getStateInfo(&length, 1, nullptr), std::runtime_error);
}

TEST(AM_AudioManState, LoadPresetByExactExtension) {
    ktest::KorvaneDataFolder folder;
    ktest::TempDir dir;
    KorvaneEngine engine;
    engine.engage();
    ktest::writeFile(dir / "a.vkp", presetWith(engine, "VCC", "Trsp", 1));
    ktest::writeFile(dir / "b.fxp", ktest::programFile(presetWith(engine, "VCC", "Trsp", 2)));
    ktest::writeFile(dir / "short.fxp", std::string(59, 'h'));
    // This file and d.VKP hold valid states, so only the extension can be the reason they are
    // refused. The comparison is case-sensitive: .vkp loads and .VKP doesn't.
    ktest::writeFile(dir / "c.txt", presetWith(engine, "VCC", "Trsp", 4));
    ktest::writeFile(dir / "d.VKP", presetWith(engine, "VCC", "Trsp", 5));
    writeNks(dir / "e.nksf", "NIKS", presetWith(engine, "VCC", "Trsp", 6));
    // Has the same chunks as e.nksf but the form type WAVE, so the form alone decides that it is
    // no NKS file.
    writeNks(dir / "f.nksfx", "WAVE", presetWith(engine, "VCC", "Trsp", 7));
    // The rows depend on their order. Each file has its own Trsp value and a refused one must
    // leave the last loaded value: 2 after b.fxp and 6 after e.nksf.
    const struct {
        const char* file;
        bool applied;
        float trsp;
        const char* line;
    } cases[] = {
        {"a.vkp", true, 1, "void AM_AudioMan::loadPreset("},
        {"b.fxp", true, 2, nullptr},
        {"short.fxp", false, 2, "ERROR: Could not load preset at '"},
        {"c.txt", false, 2, nullptr},
        {"d.VKP", false, 2, nullptr},
        {"e.nksf", true, 6, nullptr},
        {"f.nksfx", false, 6, "Not a NKS file"},
        {"missing.vkp", false, 6, "ERROR: Could not load preset at '"},
    };
    for (const auto& c : cases) {
        ktest::LogCapture log;
        const bool applied = engine.loadPreset(dir / c.file);
        EXPECT_EQ(applied, c.applied) << c.file << "\n" << log.joined();
        EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), c.trsp) << c.file;
        // A row without a line makes no claim about the log.
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.file << "\n" << log.joined();
        }
    }
}

TEST(AM_AudioManState, PresetNames) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    // Only known preset extensions are cut off: Pad.vkp becomes Pad, but Pad.txt stays whole. An
    // empty name, dots alone, .x and a name starting with two dots all read initialize, while .abc
    // is kept as it is.
    const struct {
        const char* stored;
        const char* name;
    } cases[] = {{"", "initialize"},      {".", "initialize"},   {"..", "initialize"}, {".x", "initialize"},
                 {"..abc", "initialize"}, {".abc", ".abc"},      {"Pad.vkp", "Pad"},   {"Pad.fxp", "Pad"},
                 {"Pad.txt", "Pad.txt"},  {"Bass.nksfx", "Bass"}};
    const std::int32_t file = engine.id("PCore", "PFile");
    for (const auto& c : cases) {
        // The size includes the closing zero, so even the empty name is passed as one byte.
        engine.setParameterValueComplex(file, c.stored, static_cast<std::int32_t>(std::strlen(c.stored) + 1));
        // Filled beforehand so that a call that writes nothing can't pass.
        char name[64] = "garbage";
        engine.getPresetName(name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.stored;
    }
    engine.setPresetName("Lead.vkp");
    // Four bytes hold three characters and the closing zero, so Lead is cut to Lea rather than
    // written past the end.
    char name[4] = {};
    engine.getPresetName(name, sizeof name);
    EXPECT_STREQ(name, "Lea");
    char folderName[8] = "x";
    engine.getPresetFolder(folderName, sizeof folderName);
    EXPECT_STREQ(folderName, "");
}

TEST(AM_AudioManState, LoadPreferencesAppliesDefaultPresetAndEmptiesGuiFile) {
    ktest::KorvaneDataFolder folder;
    {
        KorvaneEngine maker;
        maker.engage();
        const std::int32_t gui = maker.id("PCore", "GFile");
        // Eight bytes are the seven characters of Big.txt and the closing zero. The name goes into
        // the default preset, so the empty GFile found later shows that it was cleared after
        // loading.
        maker.setParameterValueComplex(gui, "Big.txt", 8);
        ktest::writeFile(folder.presets() / "default.vkp", presetWith(maker, "VCC", "Trsp", 9));
    }
    // Has to exist before engage(), during which the preferences are loaded and these messages
    // appear.
    ktest::LogCapture log;
    KorvaneEngine engine;
    engine.engage();
    EXPECT_TRUE(log.contains("loadPreferences() - Korvane"));
    EXPECT_TRUE(log.contains("getMidiAssignPath(): '"));
    EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 9.0f);
    // The default preset is read under option 1, and the manager must be back at 0 when engage()
    // returns.
    EXPECT_EQ(engine.getParameterManager()->getReaderOption(), 0);
    const auto* gui =
        static_cast<const char*>(engine.getParameterValueComplex(engine.id("PCore", "GFile"), false));
    ASSERT_NE(gui, nullptr);
    EXPECT_STREQ(gui, "");
    ASSERT_NE(engine.getInstanceRec(), nullptr);
    EXPECT_NE(engine.getInstanceRec()->customParamTable, nullptr);
}

TEST(AM_AudioManState, MidiProgramsFromTheFolderWithBankCache) {
    ktest::KorvaneDataFolder folder;
    {
        KorvaneEngine maker;
        maker.engage();
        ktest::writeFile(folder.midiPrograms() / "a.vkp", presetWith(maker, "VCC", "Trsp", 1));
        ktest::writeFile(folder.midiPrograms() / "b.fxp",
                         ktest::programFile(presetWith(maker, "VCC", "Trsp", 2)));
        ktest::writeFile(folder.midiPrograms() / "notes.txt", "not a preset");
        ktest::writeFile(folder.midiPrograms() / "S" / "c.vkp", presetWith(maker, "VCC", "Trsp", 3));
    }
    KorvaneEngine engine;
    engine.listen();
    engine.engage();
    const AM_InstanceRec* rec = engine.getInstanceRec();
    ASSERT_NE(rec, nullptr);
    // Presets directly in the folder form bank 0 and the sub-folder S forms bank 1, each counting
    // its programs from 0. notes.txt isn't a preset and takes no number.
    ASSERT_EQ(rec->midiPrograms.size(), 3u);
    const struct {
        const char* name;
        std::int32_t bank, program;
    } expected[] = {{"0:0 a", 0, 0}, {"0:1 b", 0, 1}, {"1:0 c", 1, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rec->midiPrograms[i].name, expected[i].name);
        EXPECT_EQ(rec->midiPrograms[i].bank, expected[i].bank);
        EXPECT_EQ(rec->midiPrograms[i].program, expected[i].program);
        // These programs carry their state in the list from the start, unlike shipped presets,
        // whose state stays empty until they are chosen.
        EXPECT_FALSE(rec->midiPrograms[i].state.empty());
    }
    // Building the list left the engine's own state as it was.
    EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), -12.0f);

    // Also writes the bank cache. It counts the sub-folders from 0, so S appears as Bank 0
    // although its program is in bank 1 of the list; the 1 in brackets agrees with its single
    // preset.
    engine.saveMidiAssignments();
    EXPECT_EQ(ktest::readFile(folder.midiPrograms() / "Midi.Bank.Cache.txt"),
              "// Cache file that speeds up loading of MIDI Banks\n\n\n#Banks: up to date\nBank 0: S (1)\n");

    char name[64] = {};
    // Works within the current bank, still 0 here, so program 1 is b and Trsp becomes 2.
    EXPECT_TRUE(engine.setMidiProgram(1, name));
    EXPECT_STREQ(name, "0:1 b");
    EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 2.0f);
    // 0xB0 with controller 0 is a MIDI bank select on the first channel, here to bank 1, and 0xC0
    // is a program change to program 0. Together they choose 1:0 c, whose Trsp is 3.
    const std::uint8_t bankSelect[] = {0xB0, 0, 1}, program[] = {0xC0, 0};
    engine.receiveMidiBytes(bankSelect, 3, 0);
    EXPECT_EQ(engine.getMidiBank(), 1);
    // Emptied so that the first entry checked below can only come from the program change.
    engine.callbacks.clear();
    engine.receiveMidiBytes(program, 2, 0);
    // Delivered as on the audio thread: the idle work applies the program.
    EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 2.0f);
    engine.runQueuedMidiWork();
    EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 3.0f);
    ASSERT_FALSE(engine.callbacks.empty());
    EXPECT_EQ(engine.callbacks.front(), (std::pair<std::int32_t, std::int32_t>{2, 0}));
    // The bank select is still in force. The refused call must leave the sound of c in place.
    EXPECT_FALSE(engine.setMidiProgram(1, name)); // bank 1 has no program 1
    EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 3.0f);
}

TEST(AM_AudioManState, WithoutMidiProgramsTheShippedPresetsAreTheProgramsInFolderOrder) {
    ktest::KorvaneDataFolder folder;
    {
        KorvaneEngine maker;
        maker.engage();
        // Written in another order than the list expects, and each with its own Trsp value, so
        // neither the order of writing nor a mix-up between files can go unnoticed.
        ktest::writeFile(folder.presets() / "Pad" / "Warm.vkp", presetWith(maker, "VCC", "Trsp", 3));
        ktest::writeFile(folder.presets() / "Bass" / "Deep.vkp", presetWith(maker, "VCC", "Trsp", 1));
        ktest::writeFile(folder.presets() / "Bass" / "Acid.fxp",
                         ktest::programFile(presetWith(maker, "VCC", "Trsp", 2)));
        ktest::writeFile(folder.presets() / "Bass" / "notes.txt", "not a preset");
        ktest::writeFile(folder.presets() / "Loose.vkp", presetWith(maker, "VCC", "Trsp", 4));
    }
    {
        KorvaneEngine engine;
        engine.engage();
        const AM_InstanceRec* rec = engine.getInstanceRec();
        ASSERT_NE(rec, nullptr);
        // A folder's own presets, then its sub-folders in name order; nothing is loaded yet.
        const char* expected[] = {"Loose", "Acid", "Deep", "Warm"};
        ASSERT_EQ(rec->midiPrograms.size(), 4u);
        // All sub-folders share bank 0 and are numbered straight through, and the names have no
        // bank and program prefix.
        for (std::int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(rec->midiPrograms[i].name, expected[i]);
            EXPECT_EQ(rec->midiPrograms[i].bank, 0);
            EXPECT_EQ(rec->midiPrograms[i].program, i);
            EXPECT_TRUE(rec->midiPrograms[i].state.empty());
        }
        EXPECT_EQ(engine.getMidiProgramCount(), 4);
        // 4 is one past the last program, and the lookup gives null.
        EXPECT_EQ(engine.findMidiProgram(4), nullptr);
        EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), -12.0f);

        // Called out of list order, so stepping through the list instead of using the number would
        // show. Program 2 is Deep, whose file holds Trsp 1.
        const struct {
            std::int32_t program;
            float transpose;
            const char* name;
        } cases[] = {{2, 1.0f, "Deep"}, {1, 2.0f, "Acid"}, {3, 3.0f, "Warm"}, {0, 4.0f, "Loose"}};
        for (const auto& c : cases) {
            char name[64] = {};
            ASSERT_TRUE(engine.setMidiProgram(c.program, name)) << c.program;
            EXPECT_STREQ(name, c.name);
            EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), c.transpose) << c.name;
            char shown[64] = {};
            engine.getPresetName(shown, sizeof shown);
            EXPECT_STREQ(shown, c.name); // the editor and the host name the sound as the browser does
        }
        char name[64] = {};
        // The refused program must leave the last sound. The 4.0 is the Trsp value of Loose, not
        // the program number.
        EXPECT_FALSE(engine.setMidiProgram(4, name));
        EXPECT_FLOAT_EQ(engine.value("VCC", "Trsp"), 4.0f);
    }
    // Programs of the user's own take the place of the shipped ones.
    {
        KorvaneEngine maker;
        maker.engage();
        ktest::writeFile(folder.midiPrograms() / "x.vkp", presetWith(maker, "VCC", "Trsp", 5));
        ktest::writeFile(folder.midiPrograms() / "y.vkp", presetWith(maker, "VCC", "Trsp", 6));
    }
    // A new engine is needed because the list is built in engage(). The folder now holds both
    // kinds, and the count of 2 shows that they aren't mixed.
    KorvaneEngine engine;
    engine.engage();
    ASSERT_EQ(engine.getMidiProgramCount(), 2);
    EXPECT_EQ(engine.findMidiProgram(0)->name, "0:0 x");
    EXPECT_EQ(engine.findMidiProgram(1)->name, "0:1 y");
}

namespace {

// Notes the parameter manager's reader option whenever one of its values changes.
class ReaderOptionWatcher : public ktest::TestModule {
public:
    // Keeps a reference to the engine, which must therefore outlive this module.
    ReaderOptionWatcher(KorvaneEngine& engine)
        : ktest::TestModule(&engine, "Watch: Watch",
                            {ktest::floatParam("Level", 0, 1, 0, AM_ParamFlag::kNotify)}),
          engine(engine) {}
    // Notes the option at the moment of the change. Once engage() has returned it is 0 again, so a
    // later look couldn't show what was in force during the read.
    void parameterChanged(std::int32_t& index, float& value, float&) override {
        if (index == 0) seen.push_back({value, engine.getParameterManager()->getReaderOption()});
    }
    KorvaneEngine& engine;
    std::vector<std::pair<float, int>> seen;
};

} // namespace

TEST(AM_AudioManState, DefaultPresetIsReadUnderReaderOptionOne) {
    ktest::KorvaneDataFolder folder;
    {
        KorvaneEngine maker;
        ReaderOptionWatcher* watch = nullptr;
        // The maker needs the same module as the engine under test, or its state would have no
        // Level to write.
        maker.extra = [&watch](KorvaneEngine& e) { e.addModule(watch = new ReaderOptionWatcher(e)); };
        maker.engage();
        maker.set("Watch", "Level", 0.75f);
        ktest::writeFile(folder.presets() / "default.vkp", stateOf(maker, 0));
    }
    KorvaneEngine engine;
    ReaderOptionWatcher* watch = nullptr;
    engine.extra = [&watch](KorvaneEngine& e) { e.addModule(watch = new ReaderOptionWatcher(e)); };
    engine.engage();
    ASSERT_NE(watch, nullptr);
    EXPECT_FLOAT_EQ(engine.value("Watch", "Level"), 0.75f);
    // Guards the check inside the loop: if no change to 0.75 had been seen, that check would never
    // run and the test would prove nothing.
    bool fromTheFile = false;
    for (const auto& [value, option] : watch->seen)
        if (value == 0.75f) {
            fromTheFile = true;
            EXPECT_EQ(option, 1);
        }
    EXPECT_TRUE(fromTheFile);
    EXPECT_EQ(engine.getParameterManager()->getReaderOption(), 0);
    // A preset loaded later reads under option 0.
    watch->seen.clear();
    const fs::path later = folder.dir / "later.vkp";
    ktest::writeFile(later, presetWith(engine, "Watch", "Level", 0.25f));
    // Cleared again because presetWith itself sets Level to 0.25 and back on this engine. What is
    // seen from here on comes from loading the file.
    watch->seen.clear();
    ASSERT_TRUE(engine.loadPreset(later));
    ASSERT_FALSE(watch->seen.empty());
    EXPECT_EQ(watch->seen.back(), (std::pair<float, int>{0.25f, 0}));
}
