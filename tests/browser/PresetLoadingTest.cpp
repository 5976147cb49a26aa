/*
 * Checks how a preset list loads presets into a real engine and what the rest of the editor is
 * told about it. LocalPresets writes files made from the engine's own state, then build() makes
 * the tree and selects "\Local", and the tests load entries from there. Each file carries its own
 * "Porta" value, so reading that value back tells which preset really reached the engine. The view
 * manager records messages, boxes, undo steps and refreshes, and tests clear these records where
 * earlier steps would blur the result. Names set by the host or posted from a thread change what
 * the list shows, the posted ones only at the next onTimer.
 */
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using PresetListMessage::kFolderSelected;
using PresetListMessage::kListChanged;
using PresetListMessage::kNameChanged;
using PresetListMessage::kSelectionChanged;

namespace {

// A folder that lists what another folder lists, as a favourites or search folder does.
struct ListingFolder final : PresetFolder {
    // Not owned. The source has to stay in the tree as long as this folder is asked for its
    // presets.
    PresetFolder* source;
    ListingFolder(std::string name, PresetFolder* from) : PresetFolder(std::move(name)), source(from) {}
    // Hands on the source's entries unchanged, so they still name the source as their folder. That
    // is how the selected folder and the preset's folder can differ.
    std::vector<PresetListItem> presetList() override { return source->presetList(); }
    std::string typeName() const override { return "Listing"; }
};

// The main list without a database: "\Local" over a temporary folder of engine presets.
struct LocalPresets {
    // Declared before the list, which takes its address, and therefore destroyed after it.
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* root = nullptr;
    PresetFolder* local = nullptr;

    // Each file holds the engine's state with "VCC" "Porta" at the given value.
    void write(const std::string& relative, float porta) {
        ktest::writeFile(dir / relative, vm.presetWith("VCC", "Porta", porta));
    }
    // Called after the files are written, since selecting "\Local" fills the entries from the
    // disk. The root owns the adopted folder, and local is only a view of it.
    void build() {
        root = static_cast<PresetFolder*>(list.createRootFolder());
        local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
        list.selectFolder(local, false);
    }
    // Looks up by key, which is the file name without its extension. It throws instead of
    // returning null, so a missing entry ends the test with its name. The reference points into
    // the list's entries and should be used before the list is filled again.
    const PresetListItem& entry(const std::string& key) const {
        for (const auto& e : list.entries())
            if (e.key() == key) return e;
        throw std::runtime_error("no entry " + key);
    }
    float porta() { return vm.engine.value("VCC", "Porta"); }
};

} // namespace

// The reference case for a successful load: engine value, one undo step, current preset, engine
// texts, selection, messages and the broadcast to other parts are all checked together.
TEST(PresetLoading, LoadingAnEntryHandsItToTheEngineAndTellsEveryone) {
    LocalPresets t;
    t.write("Lead.vkp", 33.0f);
    t.write("Pad.vkp", 44.0f);
    t.build();
    // Drops what building the tree and selecting the folder may have sent, because the messages
    // are compared as a whole below.
    t.vm.recorder.seen.clear();
    ASSERT_TRUE(t.list.loadPreset(t.entry("Lead")));
    EXPECT_FLOAT_EQ(t.porta(), 33.0f);
    EXPECT_EQ(t.vm.undoSteps, 1);
    EXPECT_EQ(t.list.currentName(), "Lead");
    EXPECT_EQ(t.list.currentExtension(), ".vkp");
    EXPECT_EQ(t.list.currentFolderPath(), "\\Local");
    // The engine keeps the file name with its extension and the folder path as texts of its own,
    // while the list holds name and extension apart.
    EXPECT_EQ(t.vm.text("PCore", "PFile"), "Lead.vkp");
    EXPECT_EQ(t.vm.text("PCore", "PFold"), "\\Local");
    EXPECT_EQ(t.list.selection(), std::vector<fs::path>{t.dir / "Lead.vkp"});
    // The order is part of the check: first the selection, then the list, then the name.
    const std::vector<ktest::BrowserMessage> expected = {
        {kSelectionChanged, 0, &t.list},
        {kListChanged, 1, const_cast<char*>(t.list.listName().data())},
        {kNameChanged, 0, const_cast<char*>(t.list.currentName().data())},
    };
    EXPECT_EQ(t.vm.recorder.seen, expected);
    EXPECT_EQ(t.vm.interCom, std::vector<std::string>{"AudioMan|PRESET_CHANGED_VIA_GUI|"});
}

TEST(PresetLoading, AFolderListingThePresetStaysSelected) {
    LocalPresets t;
    t.write("Lead.vkp", 33.0f);
    t.build();
    PresetFolder* favourites = t.root->adoptChild(std::make_unique<ListingFolder>("Favourite 1", t.local));
    t.list.selectFolder(favourites, false);
    ASSERT_TRUE(t.list.loadPreset(t.entry("Lead")));
    // The selected folder stays because it lists the loaded preset, while the current folder is
    // still the one the file lies in.
    EXPECT_EQ(t.list.selectedFolderPath(), "\\Favourite 1");
    EXPECT_EQ(t.list.currentFolderPath(), "\\Local");

    // A folder that does not list it gives way to the preset's own folder.
    PresetFolder* other = t.root->adoptChild(std::make_unique<PresetVirtualFolder>("Empty", std::nullopt));
    t.list.selectFolder(other, false);
    // Built by hand, because the empty folder that is now selected has no entry to take.
    const PresetListItem lead(0, t.dir / "Lead.vkp", "\\Local", t.local);
    ASSERT_TRUE(t.list.loadPreset(lead));
    EXPECT_EQ(t.list.selectedFolderPath(), "\\Local");
}

// While a load runs the engine may call back into the list, and such calls must not replace the
// preset being loaded. The guard has to be lifted again however the load ends, or every later
// change by the host would be ignored.
TEST(PresetLoading, EngineEchoesDuringALoadChangeNothingAlsoAfterAnException) {
    LocalPresets t;
    t.write("Lead.vkp", 33.0f);
    t.build();
    // Plays the engine reporting another name in the middle of the load. "Echo" must leave no
    // trace.
    t.vm.duringSetState = [&] { t.list.setCurrentPreset("Echo", "vkp"); };
    ASSERT_TRUE(t.list.loadPreset(t.entry("Lead")));
    EXPECT_EQ(t.list.currentName(), "Lead");

    // loadPreset catches this itself, logs the text and returns false, so the exception does not
    // reach the caller.
    t.vm.duringSetState = [] { throw std::runtime_error("the engine refused"); };
    {
        ktest::LogCapture log;
        EXPECT_FALSE(t.list.loadPreset(t.entry("Lead")));
        EXPECT_TRUE(log.contains("exception while trying to load vkp file: the engine refused"));
    }
    t.vm.duringSetState = nullptr;
    // The extension is given without its dot and comes back as ".vkp".
    t.list.setCurrentPreset("Later", "vkp");
    EXPECT_EQ(t.list.currentName(), "Later") << "the load depth came back down";
    EXPECT_EQ(t.list.currentExtension(), ".vkp");
}

// Every failing file goes through loadPreset and loadPresetFile, and after each the list, the
// engine and its texts must still describe "Lead". Only a file that has vanished brings a box.
TEST(PresetLoading, AFailedLoadLeavesTheCurrentPresetAndTheEngineAsTheyWere) {
    LocalPresets t;
    t.write("Lead.vkp", 33.0f);
    t.write("Shout.VKP", 55.0f);
    t.write("Vanish.vkp", 66.0f);
    ktest::writeFile(t.dir / "Empty.vkp", "");
    t.build();
    ASSERT_TRUE(t.list.loadPreset(t.entry("Lead")));
    const std::optional<std::int64_t> leadID = t.list.currentPresetID();
    struct Case {
        const char* file;
        bool vanish;
        std::size_t boxes;
    };
    // "Shout.VKP" holds a valid state and is refused for its upper-case extension, "Vanish.vkp" is
    // deleted after the list has read it, and "Empty.vkp" has no content.
    const Case cases[] = {{"Shout.VKP", false, 0}, {"Vanish.vkp", true, 1}, {"Empty.vkp", false, 0}};
    for (const Case& c : cases) {
        const fs::path file = t.dir / c.file;
        const PresetListItem entry(0, file, "\\Local", t.local);
        // Deleted only now, after build(), so the tree still lists a file that is gone.
        if (c.vanish) fs::remove(file);
        t.vm.boxes.clear();
        t.vm.interCom.clear();
        t.vm.recorder.seen.clear();
        EXPECT_FALSE(t.list.loadPreset(entry)) << c.file;
        EXPECT_FALSE(t.list.loadPresetFile(file)) << c.file;
        EXPECT_EQ(t.list.currentName(), "Lead") << c.file;
        EXPECT_EQ(t.list.currentExtension(), ".vkp") << c.file;
        EXPECT_EQ(t.list.currentPresetID(), leadID) << c.file;
        EXPECT_EQ(t.vm.text("PCore", "PFile"), "Lead.vkp") << c.file;
        EXPECT_EQ(t.vm.text("PCore", "PFold"), "\\Local") << c.file;
        EXPECT_FLOAT_EQ(t.porta(), 33.0f) << c.file;
        EXPECT_TRUE(t.vm.interCom.empty()) << c.file;
        EXPECT_TRUE(t.vm.recorder.numbers({kListChanged, kNameChanged}).empty()) << c.file;
        // Both ways of loading report the missing file, so one box for each gives 2 * 1 = 2. For
        // the other files it is 2 * 0 = 0.
        EXPECT_EQ(t.vm.boxes.size(), 2 * c.boxes) << c.file;
        if (c.boxes) {
            EXPECT_EQ(t.vm.boxes[0].first, "Files/Folder Changed Error");
        }
    }
    EXPECT_TRUE(t.list.foldersNeedUpdate());
}

TEST(PresetLoading, ADroppedFileLoadsThroughItsEntryOrAsItIs) {
    LocalPresets t;
    t.write("Lead.vkp", 33.0f);
    // Lies outside the list's tree, so the file has no entry and must be loaded as it is.
    ktest::TempDir elsewhere;
    ktest::writeFile(elsewhere / "Guest.vkp", t.vm.presetWith("VCC", "Porta", 21.0f));
    t.build();
    ASSERT_TRUE(t.list.loadPresetFile(elsewhere / "Guest.vkp"));
    EXPECT_FLOAT_EQ(t.porta(), 21.0f);
    EXPECT_EQ(t.list.currentName(), "Guest");
    EXPECT_EQ(t.vm.text("PCore", "PFile"), "Guest.vkp");
    // The preset is current although nothing can be selected for it in the list.
    EXPECT_TRUE(t.list.selection().empty());
    EXPECT_EQ(t.vm.interCom.size(), 1u);
}

TEST(PresetLoading, ALoadedStateSelectsItsFolderAndDisplayRoot) {
    LocalPresets t;
    t.write("Pads/Soft/Air.vkp", 12.0f);
    t.write("Lead.vkp", 33.0f);
    t.build();
    struct Case {
        const char* pfold;
        const char* dfold;
        const char* selected;
        const char* displayRoot;
    };
    // The first row names both folders exactly. The second shows that slashes and a missing
    // leading backslash are accepted, and that an empty display root means the whole tree. In the
    // third the path does not exist, and its last part "Soft" is found below the display root.
    const Case cases[] = {
        {"\\Local\\Pads\\Soft", "\\Local\\Pads", "\\Local\\Pads\\Soft", "\\Local\\Pads"},
        {"Local/Pads", "", "\\Local\\Pads", "\\"},
        {"\\Elsewhere\\Soft", "\\Local", "\\Local\\Pads\\Soft", "\\Local"},
        {"\\Local", "\\Local\\Pads", "\\Local", "\\"}, // outside the display root: nothing changes
    };
    for (const Case& c : cases) {
        // Each case starts from the same folder and display root, so a case that changes nothing
        // shows "\Local" and "\" and not the result of the one before.
        t.list.selectFolder(t.local, false);
        t.list.setDisplayRootFolder(t.root);
        t.vm.setText("PCore", "PFold", c.pfold);
        t.vm.setText("PCore", "DFold", c.dfold);
        t.vm.recorder.seen.clear();
        // The call itself names no folder. The list reads the two texts set above, as it would
        // after the host restored a state.
        t.list.setCurrentPreset("Air", ".vkp");
        EXPECT_EQ(t.list.selectedFolderPath(), c.selected) << c.pfold;
        EXPECT_EQ(t.list.displayRootPath(), c.displayRoot) << c.pfold;
        // "Air" lies only in the Soft folder, so a selection may exist only when that folder was
        // selected.
        EXPECT_TRUE(t.list.selection().empty() || c.selected == std::string("\\Local\\Pads\\Soft"))
            << c.pfold;
    }
}

TEST(PresetLoading, NextAndPreviousWalkAcrossFoldersAndWrap) {
    LocalPresets t;
    t.write("A/a1.vkp", 1.0f);
    t.write("A/a2.vkp", 2.0f);
    t.write("B/b1.vkp", 3.0f);
    t.build();
    t.list.selectFolder(t.root->findByPath("\\Local\\A", true), false);
    ASSERT_TRUE(t.list.loadPreset(t.entry("a1")));
    struct Step {
        bool forward;
        int index;
        const char* name;
        float porta;
    };
    // The steps build on each other, each starting from the preset the one before loaded. The
    // index is the position in the folder, except that wrapping round either end gives -1. A
    // preset is loaded then too, so -1 does not mean failure.
    const Step steps[] = {
        {true, 1, "a2", 2.0f},   // within the folder
        {true, 0, "b1", 3.0f},   // the next folder with presets
        {true, -1, "a1", 1.0f},  // past the last preset: through "Local" again
        {false, -1, "b1", 3.0f}, // before the first: the last folder's last preset
        {false, 1, "a2", 2.0f},  // back into the previous folder
        {false, 0, "a1", 1.0f},
    };
    for (const Step& s : steps) {
        const int index = s.forward ? t.list.loadNextPreset() : t.list.loadPreviousPreset();
        EXPECT_EQ(index, s.index) << s.name;
        EXPECT_EQ(t.list.currentName(), s.name);
        EXPECT_FLOAT_EQ(t.porta(), s.porta) << s.name;
    }
}

TEST(PresetLoading, RefreshListFollowsTheScanState) {
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list(&vm, "Solo", "Presets", "main", 0);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
    list.setDatabase(lib.shared);
    lib.db->addUpdatesDelegate(&list, list.idleTasks());
    list.selectFolder(root->findByPath("\\User\\Bass", true), false);
    ASSERT_TRUE(list.loadPreset(list.entries().front()));
    EXPECT_EQ(list.currentPresetID(), std::optional<std::int64_t>(lib.presetIdOf("Favs")));
    EXPECT_EQ(vm.text("PCore", "PFold"), "\\User\\Bass");
    struct Case {
        int state;
        std::size_t entries;
        bool keepsID;
    };
    // The cases run in this order on purpose. States 4 and 5 empty the list and drop the current
    // ID. The entries return with states 6 and 2, but the refresh does not bring the ID back, so
    // it stays missing from the second case on.
    const Case cases[] = {{3, 2, true}, {4, 0, false}, {6, 2, false}, {5, 0, false}, {2, 2, false}};
    for (const Case& c : cases) {
        // Sets the state without telling the list, so the effect comes from refreshList asking the
        // database.
        lib.impl().setScanState(c.state);
        list.refreshList(false);
        EXPECT_EQ(list.entries().size(), c.entries) << c.state;
        EXPECT_EQ(list.currentPresetID().has_value(), c.keepsID) << c.state;
    }
}

TEST(PresetLoading, ModuleListsLoadAnyFileAsTheModulesState) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    ktest::writeFile(dir / "Slow.vkp", "#AM=Korvane\n#cm=ENV1\nDec=25.00\n");
    ktest::writeFile(dir / "Odd.txt", "#AM=Korvane\n#cm=ENV1\nDec=37.50\n");
    ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
    list.selectFolder(local, false);
    // Kept to show that loading a module's state leaves the engine's record of the main preset
    // alone.
    const std::string pfile = vm.text("PCore", "PFile");
    // "Odd.txt" is not listed, yet loadFromFile takes it further down. The extension matters for
    // listing, not for loading into a module.
    ASSERT_EQ(list.entries().size(), 1u);
    ASSERT_TRUE(list.loadPreset(list.entries().front()));
    EXPECT_FLOAT_EQ(vm.engine.value("ENV1", "Dec"), 25.0f);
    EXPECT_TRUE(list.loadFromFile(dir / "Odd.txt")) << "the extension is not looked at";
    EXPECT_FLOAT_EQ(vm.engine.value("ENV1", "Dec"), 37.5f);
    // One refresh for each of the two loads. The parentheses mean two copies of the ID, whereas
    // braces would make a vector holding 2 and the ID.
    EXPECT_EQ(vm.moduleRefreshes, (std::vector<std::int32_t>(2, vm.engine.findModuleId("ENV1"))));
    EXPECT_EQ(vm.text("PCore", "PFile"), pfile);

    ModulePresetList other(&vm, "Solo", "X", "X", 3);
    EXPECT_FALSE(other.loadFromFile(dir / "Slow.vkp")) << "a list of kind 3 loads nothing";
}

TEST(PresetLoading, APresetOfANewerVersionIsReportedOncePerLoad) {
    LocalPresets t;
    std::string state = t.vm.presetWith("VCC", "Porta", 9.0f);
    const std::size_t at = state.find("\nRev=");
    ASSERT_NE(at, std::string::npos);
    // Swaps the value after "Rev=" for a much higher one. The search text has 5 characters, so the
    // value starts at at + 5. With at = 10 and the next line break at 19, it starts at 15 and is
    // 19 - 10 - 5 = 4 characters long. The second search starts at at + 1 because a line break
    // stands at at itself.
    state.replace(at + 5, state.find('\n', at + 1) - at - 5, "99999");
    ktest::writeFile(t.dir / "Future.vkp", state);
    t.write("Today.vkp", 8.0f);
    t.build();
    ASSERT_TRUE(t.list.loadPreset(t.entry("Future")));
    ASSERT_EQ(t.vm.boxes.size(), 1u);
    EXPECT_EQ(t.vm.boxes[0].first, "Plug-In too old for Preset!");
    // rfind with position 0 can match only at the very start, so this compares the beginning of
    // the text and leaves the rest of the message open.
    EXPECT_EQ(t.vm.boxes[0].second.rfind(
                  "This preset was created with a much newer software version. It may not sound "
                  "as intended.\n\n",
                  0),
              0u);
    // The count stays at 1, so the warning belongs to the load of the newer preset and is not
    // repeated for the next one.
    ASSERT_TRUE(t.list.loadPreset(t.entry("Today")));
    EXPECT_EQ(t.vm.boxes.size(), 1u);
}

TEST(PresetLoading, TuningFilesGoToTheTuneParameterLimited) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    // The values are hundredths of a note: 6150 becomes 61.5. For note 60 the file asks for 20000,
    // which would be 200 and is limited to 150. Note 62 is not mentioned and keeps its own number,
    // 62.
    ktest::writeFile(dir / "Wide.tun", "[Tuning]\nnote 60 = 20000\nnote 61 = 6150\n");
    ModulePresetList list(&vm, "Solo", "Tuning", "Tuning", 4);
    {
        ktest::LogCapture log;
        // Without a parameter to write to, the load fails with a log line and no box. The single
        // box counted at the end therefore belongs to the missing file.
        EXPECT_FALSE(list.loadFromFile(dir / "Wide.tun"));
        EXPECT_TRUE(log.contains("Error can't load tuning: Tune Parameter ID not set."));
    }
    const ParameterInfo* table = vm.engine.findParameterByName("MTunT");
    ASSERT_NE(table, nullptr);
    list.setTuneParameter(static_cast<std::int32_t>(table->ParamID));
    ASSERT_TRUE(list.loadFromFile(dir / "Wide.tun"));
    // The value comes back as an untyped pointer to the engine's table, read here as 128 floats,
    // one for each note.
    const auto* values = static_cast<const float*>(
        vm.engine.getParameterValueComplex(static_cast<std::int32_t>(table->ParamID), false));
    ASSERT_NE(values, nullptr);
    EXPECT_FLOAT_EQ(values[60], 150.0f);
    EXPECT_FLOAT_EQ(values[61], 61.5f);
    EXPECT_FLOAT_EQ(values[62], 62.0f);
    for (int k = 0; k < 128; ++k)
        EXPECT_LE(values[k], 150.0f);
    EXPECT_FALSE(list.loadFromFile(dir / "Missing.tun"));
    ASSERT_EQ(vm.boxes.size(), 1u);
    EXPECT_EQ(vm.boxes[0].first, "Files/Folder Changed Error");
}

TEST(PresetLoading, APresetPostedFromAnotherThreadBecomesCurrentOnTheNextTick) {
    LocalPresets t;
    t.write("Pads/Air.vkp", 12.0f);
    t.build();
    PresetFolder* pads = t.root->findByPath("\\Local\\Pads", true);
    t.list.setDisplayRootFolder(pads);
    // Differs from the display root set above, so the root would visibly move if the posted preset
    // obeyed this text as setCurrentPreset does.
    t.vm.setText("PCore", "DFold", "\\Local"); // a posted preset keeps the display root
    t.vm.setText("PCore", "PFold", "\\Local\\Pads");
    std::thread poster([&] { t.list.postCurrentPreset("Air", ".vkp"); });
    // Joined before the checks, so the post has certainly happened and the name "..." shows that
    // it still waits for the tick.
    poster.join();
    EXPECT_EQ(t.list.currentName(), "...");
    EXPECT_TRUE(t.list.onTimer());
    EXPECT_EQ(t.list.currentName(), "Air");
    EXPECT_EQ(t.list.currentExtension(), ".vkp");
    EXPECT_EQ(t.list.selectedFolderPath(), "\\Local\\Pads");
    EXPECT_EQ(t.list.displayRootPath(), "\\Local\\Pads");
    EXPECT_EQ(t.vm.controlsRefreshes, 1);
    EXPECT_TRUE(t.list.onTimer());
    EXPECT_EQ(t.vm.controlsRefreshes, 1) << "nothing waits any more";
}
