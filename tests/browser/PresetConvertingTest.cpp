/*
 * Runs presets of a ModulePresetList through conversion and examines what is left on disk, in the
 * engine and on screen. Most tests build a fresh ConvertingRig, write presets into its "Local"
 * folder, call build() to select that folder, set the format and any answers on the fake view
 * manager, and then call convertPresets. Format 45 leaves .repatch files beside the sources, and
 * format 3 leaves .nksf files under the data folder's NKS/Solo. Two tests call saveNksPreset
 * directly to look at the written chunks and at a write that fails, and the last one converts out
 * of a database folder.
 */
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <RIFF.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main list without a database over "\Local"; each preset file holds its own "VCC" "Porta".
struct ConvertingRig {
    // Declared before the list, which takes its address on construction; members are destroyed in
    // reverse order, so the list goes first.
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* root = nullptr;

    ConvertingRig() {
        fs::create_directories(dir / "Local");
        // The cast is unchecked, so it relies on createRootFolder() handing out a PresetFolder.
        root = static_cast<PresetFolder*>(list.createRootFolder());
    }
    // Called after the preset files are written, so that the selected folder lists them. A test
    // that adds a preset to "Local" later has to select the folder again before counting on its
    // entry.
    void build() {
        list.selectFolder(root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir / "Local")), false);
    }
    void write(const std::string& name, float porta) {
        ktest::writeFile(dir / "Local" / name, vm.presetWith("VCC", "Porta", porta));
    }
    // The list's entries of those names, in that order.
    std::vector<const PresetListItem*> entries(const std::vector<std::string>& names) const {
        // The outer loop runs over the names, so the result follows the caller's order and not the
        // list's. A name without an entry adds nothing, so a misspelt one only shows as a shorter
        // result. The pointers lead into the list's own entries and must not be kept once those
        // are rebuilt.
        std::vector<const PresetListItem*> out;
        for (const std::string& n : names)
            for (const PresetListItem& e : list.entries())
                if (e.key() == n) out.push_back(&e);
        return out;
    }
    fs::path nksFolder() const { return vm.data.data() / "NKS" / "Solo"; }
    float porta() { return vm.engine.value("VCC", "Porta"); }
};

// Reads the first four bytes as a little-endian number: 01 00 00 00 gives 1. The chunk must hold
// at least four bytes. The top byte is widened to unsigned before the shift, because a value of
// 128 or more would run into the sign bit of an int.
std::uint32_t chunkVersion(RIFF::Chunk* chunk) {
    const auto* bytes = static_cast<const std::uint8_t*>(chunk->LoadChunkData());
    const std::uint32_t v =
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    // The bytes belong to the chunk, so the number is put together before they are released.
    chunk->ReleaseChunkData();
    return v;
}

// Copies what follows the four version bytes, so a chunk of 10 bytes gives a payload of 6. A chunk
// shorter than four bytes is not allowed, as the size would wrap around.
std::string chunkPayload(RIFF::Chunk* chunk) {
    const auto* bytes = static_cast<const char*>(chunk->LoadChunkData());
    std::string payload(bytes + 4, static_cast<std::size_t>(chunk->GetSize() - 4));
    chunk->ReleaseChunkData();
    return payload;
}

// Puts the first letter in the lowest byte, so "NIKS" becomes 0x534B494E. The array reference of
// five takes only literals of four letters plus the terminator; a longer or shorter id does not
// compile.
constexpr std::uint32_t riffChunkId(const char (&id)[5]) {
    return static_cast<std::uint32_t>(id[0]) | static_cast<std::uint32_t>(id[1]) << 8 |
           static_cast<std::uint32_t>(id[2]) << 16 | static_cast<std::uint32_t>(id[3]) << 24;
}

} // namespace

// A and B already have a .repatch and C has none, which is why three selected presets give "2 of
// 3". Skip still converts C and counts as success, while Cancel writes nothing, not even C, and
// returns false. Skip is offered only in the question about several presets.
TEST(PresetConverting, ExistingTargetsAreAskedAboutOnce) {
    struct Case {
        std::vector<std::string> names;
        const char* answer;
        std::string question; // title|text|labels, <dir> for the folder
        bool result;
        std::vector<std::string> written; // targets holding the new bytes afterwards
    };
    const std::vector<Case> cases = {
        {{"A", "B", "C"},
         "Skip",
         "2 presets already exists.|2 of 3 presets already exists.\nWhat to do?|Replace,Skip,Cancel",
         true,
         {"C"}},
        {{"A", "B", "C"},
         "Replace",
         "2 presets already exists.|2 of 3 presets already exists.\nWhat to do?|Replace,Skip,Cancel",
         true,
         {"A", "B", "C"}},
        {{"A", "B", "C"},
         "Cancel",
         "2 presets already exists.|2 of 3 presets already exists.\nWhat to do?|Replace,Skip,Cancel",
         false,
         {}},
        {{"A"},
         "Cancel",
         "A.repatch already exists.|preset 'A.repatch' already exists at '<dir>'.\nWhat to "
         "do?|Replace,Cancel",
         false,
         {}},
        {{"A"},
         "Replace",
         "A.repatch already exists.|preset 'A.repatch' already exists at '<dir>'.\nWhat to "
         "do?|Replace,Cancel",
         true,
         {"A"}},
        {{"C"}, "", "", true, {"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + std::to_string(c.names.size()));
        // A new rig for each case, since a Replace would otherwise leave new bytes behind for the
        // next one.
        ConvertingRig t;
        t.vm.format = 45;
        for (const char* n : {"A", "B", "C"})
            t.write(std::string(n) + ".vkp", 1.0f);
        ktest::writeFile(t.dir / "Local" / "A.repatch", "old");
        ktest::writeFile(t.dir / "Local" / "B.repatch", "old");
        t.build();
        // The case without an answer converts only C, whose target is free, so no question may
        // come up.
        if (*c.answer) t.vm.answers = {c.answer};
        EXPECT_EQ(t.list.convertPresets(t.entries(c.names)), c.result);
        std::string question = c.question;
        // The temporary folder is known only at run time, so the five characters of "<dir>" are
        // swapped for it here.
        if (const std::size_t at = question.find("<dir>"); at != std::string::npos)
            question.replace(at, 5, (t.dir / "Local").string());
        // Comparing the whole list also catches a second question, for instance one per existing
        // file.
        EXPECT_EQ(t.vm.questionTexts(),
                  question.empty() ? std::vector<std::string>{} : std::vector<std::string>{question});
        for (const char* n : {"A", "B", "C"}) {
            const fs::path target = t.dir / "Local" / (std::string(n) + ".repatch");
            const bool fresh = std::find(c.written.begin(), c.written.end(), n) != c.written.end();
            if (fresh) {
                EXPECT_EQ(ktest::readFile(target), "<patch/>\n") << n;
            } else if (fs::exists(target)) {
                // A target that was not to be written is either missing or still "old". A
                // C.repatch written in spite of Cancel fails here too, because it would hold the
                // new bytes.
                EXPECT_EQ(ktest::readFile(target), "old") << n;
            }
        }
    }
}

TEST(PresetConverting, TheSoundAndThePresetOfBeforeComeBackAndTheViewsAreTold) {
    ConvertingRig t;
    t.write("A.vkp", 10.0f);
    t.write("B.vkp", 20.0f);
    t.write("Lead.vkp", 3.0f);
    t.build();
    ASSERT_TRUE(t.list.loadPreset(*t.entries({"Lead"}).front()));
    // Differs from the 3 stored in Lead.vkp, so loading Lead again after the conversion would not
    // be enough to pass; the edited sound itself has to return.
    t.vm.engine.set("VCC", "Porta", 42.0f); // an edit not saved
    t.vm.format = 3;
    // Drops the messages from loading Lead, so that the order below is that of the conversion
    // alone.
    t.vm.recorder.seen.clear();
    ASSERT_TRUE(t.list.convertPresets(t.entries({"A", "B"})));
    EXPECT_FLOAT_EQ(t.porta(), 42.0f);
    EXPECT_EQ(t.list.currentName(), "Lead");
    EXPECT_EQ(t.list.currentExtension(), ".vkp");
    EXPECT_EQ(t.vm.text("PCore", "PFile"), "Lead.vkp");
    EXPECT_EQ(t.list.selectedFolderPath(), "\\Local");
    EXPECT_GE(t.vm.controlsRefreshes, 1);
    const std::vector<int> order =
        t.vm.recorder.numbers({PresetListMessage::kContentChanged, PresetListMessage::kListChanged});
    // Searches from the end, and std::next on a reverse iterator steps to the message before. With
    // 71, 70 it finds 70 and then 71. The two assertions keep the end from being dereferenced.
    const auto last70 = std::find(order.rbegin(), order.rend(), PresetListMessage::kListChanged);
    ASSERT_NE(last70, order.rend());
    ASSERT_NE(std::next(last70), order.rend());
    EXPECT_EQ(*std::next(last70), PresetListMessage::kContentChanged) << "71 comes before 70";
    // The loads made while converting must not add undo steps of their own.
    EXPECT_EQ(t.vm.undoSteps, 1) << "only the load of Lead";

    // Each NKS file carries the sound of its own preset.
    for (const auto& [name, porta] : {std::pair{"A", 10.0f}, std::pair{"B", 20.0f}}) {
        // A and B were given different values, so two files written from the same engine state
        // would show up here.
        ASSERT_TRUE(t.list.loadFromFile(t.nksFolder() / (std::string(name) + ".nksf")));
        EXPECT_FLOAT_EQ(t.porta(), porta) << name;
    }
}

TEST(PresetConverting, TheNksSummaryCountsTheSavesThatSucceeded) {
    {
        ConvertingRig t;
        t.write("A.vkp", 10.0f);
        t.write("B.vkp", 20.0f);
        ktest::writeFile(t.dir / "Local" / "Broken.fxp", "too short for a program file");
        t.build();
        t.vm.format = 3;
        // entries() leaves out names it does not find, so this makes sure that the broken preset
        // really takes part.
        ASSERT_EQ(t.entries({"A", "Broken (VST)", "B"}).size(), 3u);
        // The broken preset stands in the middle, so B is saved only if the conversion goes on
        // after a failed load.
        ASSERT_TRUE(t.list.convertPresets(t.entries({"A", "Broken (VST)", "B"})));
        EXPECT_TRUE(fs::exists(t.nksFolder() / "A.nksf"));
        EXPECT_TRUE(fs::exists(t.nksFolder() / "B.nksf"));
        EXPECT_FALSE(fs::exists(t.nksFolder() / "Broken.nksf")) << "a preset that did not load is not saved";
        ASSERT_EQ(t.vm.boxes.size(), 1u);
        EXPECT_EQ(t.vm.boxes[0].first, "Preset Conversion");
        EXPECT_EQ(t.vm.boxes[0].second,
                  "2 presets saved as .nksf. Please go to preferences in your NKS host and "
                  "Rescan the Korvane preset directory.");
    }
    {
        ConvertingRig t;
        ktest::writeFile(t.dir / "Local" / "Broken.fxp", "too short for a program file");
        t.build();
        t.vm.format = 3;
        // No preset was saved, yet the run counts as done: the result is true and the summary is
        // left out.
        EXPECT_TRUE(t.list.convertPresets(t.entries({"Broken (VST)"})));
        EXPECT_TRUE(t.vm.boxes.empty());
    }
}

TEST(PresetConverting, AnUnusableNksFolderStopsBeforeAnythingIsLoaded) {
    ConvertingRig t;
    t.write("A.vkp", 10.0f);
    t.build();
    t.vm.format = 3;
    const fs::path readOnly = t.dir / "ReadOnly";
    fs::create_directories(readOnly);
    // The link can only be created once its parent folder exists.
    fs::create_directories(t.nksFolder().parent_path());
    fs::create_directory_symlink(readOnly, t.nksFolder());
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(t.list.convertPresets(t.entries({"A"})));
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_EQ(t.vm.errorBoxes, std::vector<std::string>{"Error|Can't access NKS directory"});
    // A.vkp would have set 10, so 0 shows that the folder was checked before the first load.
    EXPECT_FLOAT_EQ(t.porta(), 0.0f);
    EXPECT_FALSE(t.list.convertPresets({}));
}

TEST(PresetConverting, AnExportedNksFileHoldsTheFourChunksOfVersionOne) {
    for (const bool instrument : {true, false}) {
        SCOPED_TRACE(instrument);
        ConvertingRig t;
        t.build();
        t.vm.instrument = instrument;
        // Folder texts are set so that the test can tell two things apart: they are back in the
        // engine after the save, and they are not in the saved state.
        t.vm.setText("PCore", "PFold", "\\Local");
        t.vm.setText("PCore", "DFold", "\\");
        t.vm.setText("PCore", "MetaB", "Keys");
        t.vm.engine.set("VCC", "Porta", 17.0f);
        const fs::path file = t.dir / "Bright.nksf";
        ASSERT_TRUE(t.list.saveNksPreset("Bright", file));
        EXPECT_EQ(t.vm.text("PCore", "PFold"), "\\Local");
        EXPECT_EQ(t.vm.text("PCore", "DFold"), "\\");

        RIFF::File riff(file.string());
        EXPECT_EQ(riff.GetListType(), riffChunkId("NIKS"));
        for (std::uint32_t id :
             {riffChunkId("NISI"), riffChunkId("NICA"), riffChunkId("PLID"), riffChunkId("PCHK")}) {
            RIFF::Chunk* chunk = riff.GetSubChunk(id);
            ASSERT_NE(chunk, nullptr);
            EXPECT_EQ(chunkVersion(chunk), 1u);
        }
        // The length is passed along, so the comparison covers exactly six bytes after the
        // version.
        EXPECT_EQ(chunkPayload(riff.GetSubChunk(riffChunkId("NICA"))), std::string("\x81\xa3ni8\x90", 6))
            << "no controller pages";
        const std::string pchk = chunkPayload(riff.GetSubChunk(riffChunkId("PCHK")));
        // rfind with position 0 tests only the start. The payload opens with a line naming the
        // program, and the state follows it.
        ASSERT_EQ(pchk.rfind("#pgm=Bright\n", 0), 0u);

        NKS_Data data;
        NKS_File nks(&riff, &data);
        // Has to be set before read(), as this export comes without controller pages.
        nks.setControllerPagesOptional(true);
        nks.read();
        const MsgPackChunk::Property* magic =
            data.pluginInfo().findProperty(&PluginInfoChunkProperty::kVstMagic);
        ASSERT_NE(magic, nullptr);
        EXPECT_EQ(magic->intValue, t.list.productPluginId());
        // Here the first letter is in the highest byte, giving 0x54705134, the reverse of the
        // order in riffChunkId.
        EXPECT_EQ(magic->intValue, static_cast<std::int32_t>('T' << 24 | 'p' << 16 | 'Q' << 8 | '4'));
        EXPECT_EQ(data.soundInfo().getStringValue(&SoundInfoChunkProperty::kVendor), "tavr");
        EXPECT_EQ(data.soundInfo().getStringValue(&SoundInfoChunkProperty::kDeviceType),
                  instrument ? "INST" : "FX");
        // The second link is the "MetaB" text set above, placed below the product's name.
        EXPECT_EQ(data.soundInfo().bankChain(), (std::vector<std::string>{"Korvane", "Keys"}));
        EXPECT_TRUE(data.controllerAssignments().pages().empty());

        // The state names no folders: loaded, it empties the engine's folder texts.
        const std::string state = pchk.substr(std::string("#pgm=Bright\n").size());
        // Cleared first, so that 17 can only come from the state taken out of the file.
        t.vm.engine.set("VCC", "Porta", 0.0f);
        t.vm.setStateInfo(state.data(), static_cast<std::uint32_t>(state.size()), "Presets");
        EXPECT_FLOAT_EQ(t.porta(), 17.0f);
        EXPECT_EQ(t.vm.text("PCore", "PFold"), "");
        EXPECT_EQ(t.vm.text("PCore", "DFold"), "");
    }
}

TEST(PresetConverting, AFailedNksWriteKeepsTheOldFileAndTheFolderTexts) {
    ConvertingRig t;
    t.build();
    t.vm.setText("PCore", "PFold", "\\Local");
    const fs::path file = t.dir / "Kept.nksf";
    ktest::writeFile(file, "an older export");
    // The exception is thrown while the engine's state is fetched. saveNksPreset has to catch it,
    // log its text and return false, with the folder texts put back on this path as well.
    t.vm.duringGetState = [] { throw std::runtime_error("engine busy"); };
    ktest::LogCapture log;
    EXPECT_FALSE(t.list.saveNksPreset("Kept", file));
    EXPECT_TRUE(log.contains("Error while trying to write nks file! engine busy"));
    EXPECT_EQ(ktest::readFile(file), "an older export");
    EXPECT_EQ(t.vm.text("PCore", "PFold"), "\\Local");
}

TEST(PresetConverting, ThePresetsOfADatabaseFolderAreSavedBesideTheirFiles) {
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
    list.setDatabase(lib.shared);
    lib.db->addUpdatesDelegate(&list, list.idleTasks());
    list.selectFolder(list.rootFolder()->findByPath("\\User\\Bass", true), false);
    ASSERT_EQ(list.entries().size(), 2u);
    std::vector<const PresetListItem*> entries;
    // Bound by reference, because the addresses must be those of the list's entries and not of a
    // loop copy.
    for (const PresetListItem& e : list.entries())
        entries.push_back(&e);
    vm.format = 45;
    ASSERT_TRUE(list.convertPresets(entries));
    EXPECT_EQ(ktest::readFile(lib.library / "Bass" / "Favs.repatch"), "<patch/>\n");
    EXPECT_EQ(ktest::readFile(lib.library / "Bass" / "No Author.repatch"), "<patch/>\n");
    EXPECT_EQ(list.selectedFolderPath(), "\\User\\Bass");
    // No preset was loaded beforehand, so none comes back after the conversion.
    EXPECT_EQ(list.currentName(), "...");
}
