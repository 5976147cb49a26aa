/*
 * Drives savePreset of a real ModulePresetList over temporary folders, with a test view manager
 * standing where the plugin view would be. A save takes a name and a target folder, reads the
 * engine's state, writes a file in the chosen format and then updates the current preset, the
 * selection and the engine's text parameters. The tests check these results together, on disk, in
 * the list and in the messages, questions and boxes that the view manager records. Failure cases
 * matter as much as successes: after one, the old file and the current preset must be as before.
 * Fixtures build their folder tree first and select a folder, since a save without an explicit
 * target depends on that selection.
 */
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main list without a database: "\\Local" over a temporary folder (and "\User" when asked).
struct SavingRig {
    // The list is given the address of vm, so vm has to stand before it: members are built in this
    // order and destroyed in reverse, which lets the list go first.
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* root = nullptr;

    // The directory is made on disk before a folder object is put over it. Selecting it makes
    // "\\Local" the target of saves that pass a null folder.
    SavingRig() {
        fs::create_directories(dir / "Local");
        root = static_cast<PresetFolder*>(list.createRootFolder());
        list.selectFolder(root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir / "Local")), false);
    }
    // Found again each time: every save rebuilds the file folders.
    PresetFolder* local() const { return root->findByPath("\\Local", true); }
    // Where format 3 writes. The path is only computed here, so a test that needs the directory or
    // its parent beforehand has to create it.
    fs::path nksFolder() const { return vm.data.data() / "NKS" / "Solo"; }
    std::string text(const char* parameter) { return vm.text("PCore", parameter); }
};

// The order of a directory iteration is unspecified, hence the sort. Every entry is taken, folders
// and backups too, so comparing with an exact list also proves that nothing else was left behind.
std::vector<std::string> savedFileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A real file of the engine's state with "VCC" "Porta" at that value.
void writeEnginePreset(ktest::EngineViewMan& vm, const fs::path& path, float porta) {
    ktest::writeFile(path, vm.presetWith("VCC", "Porta", porta));
}

} // namespace

TEST(PresetSaving, NamesAreTrimmedOrRefused) {
    SavingRig t;
    // Blanks and the tab go from both ends, so the file is "Pad.vkp" and the current name "Pad".
    // The null folder means the selected one, "\\Local".
    EXPECT_TRUE(t.list.savePreset("  Pad \t", true, false, nullptr));
    EXPECT_TRUE(fs::exists(t.dir / "Local" / "Pad.vkp"));
    EXPECT_EQ(t.list.currentName(), "Pad");
    EXPECT_EQ(t.text("PFile"), "Pad.vkp");

    // One name holds a path separator, the other has nothing left after trimming. The box quotes
    // the name as it was passed, with its three blanks, not the trimmed one.
    for (const char* bad : {"A/B", "   "}) {
        SCOPED_TRACE(bad);
        // Emptied for each name, so that the size of 1 below counts the box of this save alone.
        t.vm.boxes.clear();
        EXPECT_FALSE(t.list.savePreset(bad, true, false, nullptr));
        ASSERT_EQ(t.vm.boxes.size(), 1u);
        EXPECT_EQ(t.vm.boxes[0].first, "Saving preset failed");
        EXPECT_EQ(t.vm.boxes[0].second, std::string("The name '") + bad + "' can't be used.");
    }
    // The refused names left neither a file nor a directory "A".
    EXPECT_EQ(savedFileNames(t.dir / "Local"), std::vector<std::string>{"Pad.vkp"});
}

// Each block has a rig of its own, because the format, the parameters and the files of one case
// would otherwise show up in the next. The block for format 1 sets no format, as that is what the
// view manager starts with.
TEST(PresetSaving, TheFourFormatsWriteTheirBytesWhereTheyBelong) {
    {
        SavingRig t; // 0: the host's preset file, after the meta parameters were emptied
        t.vm.format = 0;
        t.vm.setText("PCore", "MetaA", "Someone");
        t.vm.setText("PCore", "MetaB", "Keys");
        ASSERT_TRUE(t.list.savePreset("Pad", true, false, t.local()));
        const std::string bytes = ktest::readFile(t.dir / "Local" / "Pad.vkp");
        EXPECT_EQ(bytes.substr(0, 60), std::string(60, 'F'));
        // The clearing is not undone after the write: the engine's own parameters stay empty. That
        // "Someone" is missing from the bytes shows that they were cleared before the state was
        // taken.
        EXPECT_EQ(t.text("MetaA"), "");
        EXPECT_EQ(t.text("MetaB"), "");
        EXPECT_EQ(bytes.find("Someone"), std::string::npos);
    }
    {
        SavingRig t; // 1: the state text, which names the saved preset
        t.vm.engine.set("VCC", "Porta", 12.0f);
        ASSERT_TRUE(t.list.savePreset("Pad", true, false, t.local()));
        // Moved away from the saved value, so that the 12 after loading can only come from the
        // file.
        t.vm.engine.set("VCC", "Porta", 0.0f);
        ASSERT_TRUE(t.list.loadFromFile(t.dir / "Local" / "Pad.vkp"));
        EXPECT_FLOAT_EQ(t.vm.engine.value("VCC", "Porta"), 12.0f);
        EXPECT_EQ(t.text("PFile"), "Pad.vkp");
    }
    {
        SavingRig t; // 45: the patch description; the current preset stays, "PFile" is written from it
        writeEnginePreset(t.vm, t.dir / "Local" / "Lead.vkp", 3.0f);
        // The file was written behind the list's back and has no entry until the refresh. It is
        // the only file there, so the front entry is "Lead".
        t.list.refreshList(false);
        ASSERT_TRUE(t.list.loadPreset(t.list.entries().front()));
        // A wrong value on purpose: finding "Lead.vkp" at the end proves that the save wrote the
        // parameter again and did not just leave it alone.
        t.vm.setText("PCore", "PFile", "stale");
        t.vm.format = 45;
        ASSERT_TRUE(t.list.savePreset("Pad", true, false, t.local()));
        EXPECT_EQ(ktest::readFile(t.dir / "Local" / "Pad.repatch"), "<patch/>\n");
        EXPECT_EQ(t.list.currentName(), "Lead");
        EXPECT_EQ(t.text("PFile"), "Lead.vkp");
    }
    // The instrument flag decides the extension only: "Pad.nksf" for an instrument, "Pad.nksfx"
    // otherwise. The folder and the untouched selection are the same for both.
    for (const bool instrument : {true, false}) {
        SavingRig t; // 3: into the NKS folder whatever folder was given, the selection as it was
        t.vm.format = 3;
        t.vm.instrument = instrument;
        const std::string selected = t.list.selectedFolderPath();
        // Drops the messages of the rig's own set-up, so that the empty result below speaks of
        // this save.
        t.vm.recorder.seen.clear();
        ASSERT_TRUE(t.list.savePreset("Pad", true, false, t.local()));
        EXPECT_TRUE(fs::is_regular_file(t.nksFolder() / (instrument ? "Pad.nksf" : "Pad.nksfx")));
        EXPECT_TRUE(fs::is_empty(t.dir / "Local"));
        EXPECT_EQ(t.list.selectedFolderPath(), selected);
        EXPECT_EQ(t.vm.recorder.numbers({117, PresetListMessage::kFolderSelected}), std::vector<int>{});
    }
}

// An existing "Pad.vkp" is saved over in each way the question can end, and once without a
// question. The return value, the file's bytes, the backup and the current name must all agree on
// whether the save took place.
TEST(PresetSaving, OverAnExistingFileTheAnswerDecides) {
    struct Case {
        const char* answer;
        bool noQuestion;
        bool saved;
        bool backup;
    };
    // The last row asks nothing and acts like "Overwrite": the file is replaced and no backup is
    // made.
    const Case cases[] = {
        {"Backup + Save", false, true, true},
        {"Overwrite", false, true, false},
        {"Cancel", false, false, false},
        {"", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SavingRig t;
        const fs::path pad = t.dir / "Local" / "Pad.vkp";
        // These bytes are no preset at all; they only need to be recognisable, in the file itself
        // or in its backup.
        ktest::writeFile(pad, "old preset");
        t.list.refreshList(false);
        if (*c.answer) t.vm.answers = {c.answer};
        t.vm.engine.set("VCC", "Porta", 5.0f);
        EXPECT_EQ(t.list.savePreset("Pad", c.noQuestion, false, t.local()), c.saved);
        EXPECT_EQ(t.vm.questions.size(), c.noQuestion ? 0u : 1u);
        // Compares two truths: the old bytes are still there exactly when the save did not happen.
        // For "Cancel" both sides are true, for the other rows both are false.
        EXPECT_EQ(ktest::readFile(pad) == "old preset", !c.saved);
        EXPECT_EQ(fs::exists(t.dir / "Local" / "Pad.vkp.bak"), c.backup);
        if (c.backup) {
            EXPECT_EQ(ktest::readFile(t.dir / "Local" / "Pad.vkp.bak"), "old preset");
        }
        // "..." is the name of a list that has neither loaded nor saved a preset, so a cancelled
        // save leaves it standing.
        EXPECT_EQ(t.list.currentName(), c.saved ? "Pad" : "...");
    }
}

// The engine parameter "0Instnc" has to be 1 while the state is read, so that the written state
// carries it, and 0 again afterwards. The hook looks at it from inside the read, the only moment
// when the 1 can be seen.
TEST(PresetSaving, DoNotSaveInstanceIsOneDuringTheWriteAlsoWhenItThrows) {
    SavingRig t;
    std::vector<float> seen;
    t.vm.duringGetState = [&] { seen.push_back(t.vm.engine.value("PCore", "0Instnc")); };
    ASSERT_TRUE(t.list.savePreset("Pad", true, false, t.local()));
    // back() below needs at least one element. The state may be read more than once in a save, and
    // the last reading is the one that counts.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0f) << "the written state";
    EXPECT_FLOAT_EQ(t.vm.engine.value("PCore", "0Instnc"), 0.0f);

    t.vm.duringGetState = [&] {
        seen.push_back(t.vm.engine.value("PCore", "0Instnc"));
        // Leaves the state read by an exception. savePreset has to turn it into a false result and
        // still put the parameter back, or later states would carry the 1.
        throw std::runtime_error("disk full");
    };
    EXPECT_FALSE(t.list.savePreset("Lead", true, false, t.local()));
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_FLOAT_EQ(t.vm.engine.value("PCore", "0Instnc"), 0.0f);
}

// The save fails because the engine gives an empty state, after each way of agreeing to replace
// the file. Whatever was prepared for the write, the old bytes must be under the old name, no
// backup may remain, and the list and the engine must still name the preset loaded before.
TEST(PresetSaving, AFailedWriteKeepsTheOldFileAndThePresetOfBefore) {
    for (const char* answer : {"Backup + Save", "Overwrite", ""}) {
        SCOPED_TRACE(answer);
        SavingRig t;
        const fs::path pad = t.dir / "Local" / "Pad.vkp";
        writeEnginePreset(t.vm, pad, 7.0f);
        writeEnginePreset(t.vm, t.dir / "Local" / "Lead.vkp", 3.0f);
        t.list.refreshList(false);
        // "Lead" sorts before "Pad" and is the front entry. Loading it gives the list a current
        // preset that differs from the one being saved, so a premature change of name would be
        // seen.
        ASSERT_TRUE(t.list.loadPreset(t.list.entries().front()));
        const std::string old = ktest::readFile(pad);
        // Taken after the load and before the save, as the values that the failed save has to
        // leave in place.
        const std::string pfile = t.text("PFile"), pfold = t.text("PFold");
        if (*answer) t.vm.answers = {answer};
        t.vm.stateEmpty = true;
        ktest::LogCapture log;
        // The empty answer stands for the run without a question, so the second argument is true
        // for that run only. The other two runs get their answer from the queue.
        EXPECT_FALSE(t.list.savePreset("Pad", *answer == '\0', false, t.local()));
        EXPECT_TRUE(log.contains("ERROR: state of plugin empty on saving '" + pad.string() + "'."));
        EXPECT_EQ(ktest::readFile(pad), old);
        EXPECT_FALSE(fs::exists(t.dir / "Local" / "Pad.vkp.bak"));
        EXPECT_EQ(t.list.currentName(), "Lead");
        EXPECT_EQ(t.list.currentExtension(), ".vkp");
        EXPECT_EQ(t.text("PFile"), pfile);
        EXPECT_EQ(t.text("PFold"), pfold);
    }
}

// Agreeing to a backup that cannot be made ends the save: the box appears, the result is false and
// the old file keeps its bytes instead of being overwritten without a copy.
TEST(PresetSaving, AFailedBackupShowsTheBoxAndKeepsTheFile) {
    SavingRig t;
    const fs::path pad = t.dir / "Local" / "Pad.vkp";
    ktest::writeFile(pad, "old preset");
    // Three backups exist as folders that cannot be removed: the rename of the old file fails.
    for (const char* name : {"Pad.vkp.bak", "Pad.vkp.bak1"})
        fs::create_directories(t.dir / "Local" / name / "x");
    t.vm.answers = {"Backup + Save"};
    EXPECT_FALSE(t.list.savePreset("Pad", false, false, t.local()));
    ASSERT_EQ(t.vm.boxes.size(), 1u);
    EXPECT_EQ(t.vm.boxes[0].first, "Saving file failed");
    EXPECT_EQ(ktest::readFile(pad), "old preset");
}

TEST(PresetSaving, FolderSelectionAndTheUserFolderRedirect) {
    {
        SavingRig t;
        fs::create_directories(t.dir / "Local" / "Pads");
        // Creating the directory is not enough for findByPath; the tree needs a folder object for
        // it, below the current "\\Local".
        t.local()->adoptChild(std::make_unique<PresetFSFolder>("Pads", t.dir / "Local" / "Pads"));
        // A folder of marks is selected: the file folder of a new preset inside the display root
        // becomes the selected one and the views are told with 117.
        PresetFolder* marks =
            t.root->adoptChild(std::make_unique<PresetVirtualFolder>("Marks", std::nullopt));
        t.list.selectFolder(marks, false);
        t.vm.recorder.seen.clear();
        ASSERT_TRUE(t.list.savePreset("Pad", true, false, t.root->findByPath("\\Local\\Pads", true)));
        EXPECT_EQ(t.list.selectedFolderPath(), "\\Local\\Pads");
        EXPECT_EQ(t.vm.recorder.numbers({117}), std::vector<int>{117});

        // Already selected, or outside the display root: no 117, the selection stays.
        t.vm.recorder.seen.clear();
        ASSERT_TRUE(t.list.savePreset("Pad 2", true, false, t.root->findByPath("\\Local\\Pads", true)));
        // With "\\Local\\Pads" as the display root, "\\Local" lies outside it. The save to
        // "\\Local" below still writes its file, but must not pull the selection out of "\\Marks".
        t.list.setDisplayRootFolder(t.root->findByPath("\\Local\\Pads", true));
        t.list.selectFolder(t.root->findByPath("\\Marks", false), false);
        ASSERT_TRUE(t.list.savePreset("Top", true, false, t.root->findByPath("\\Local", true)));
        EXPECT_TRUE(fs::exists(t.dir / "Local" / "Top.vkp"));
        EXPECT_EQ(t.list.selectedFolderPath(), "\\Marks");
        EXPECT_EQ(t.vm.recorder.numbers({117}), std::vector<int>{});
    }
    // With a null folder and "Factory" selected, the new preset goes to "\\User" by default and
    // into "Factory" when the redirect is suppressed. Both files are checked each time, so a
    // preset written twice would fail as well.
    for (const bool suppressed : {false, true}) {
        SCOPED_TRACE(suppressed);
        SavingRig t;
        fs::create_directories(t.dir / "User");
        fs::create_directories(t.dir / "Factory");
        // The redirect needs this folder as its target. The plain rig has none, which is why a
        // null folder means the selected "\\Local" in the other tests.
        t.root->adoptChild(std::make_unique<PresetFSFolder>("User", t.dir / "User"));
        PresetFolder* factory =
            t.root->adoptChild(std::make_unique<PresetFSFolder>("Factory", t.dir / "Factory"));
        t.list.selectFolder(factory, false);
        t.list.setUserFolderRedirectSuppressed(suppressed);
        ASSERT_TRUE(t.list.savePreset("Pad", true, false, nullptr));
        EXPECT_EQ(fs::exists(t.dir / "User" / "Pad.vkp"), !suppressed);
        EXPECT_EQ(fs::exists(t.dir / "Factory" / "Pad.vkp"), suppressed);
    }
}

TEST(PresetSaving, AnUnwritableNksFolderIsReportedAndNothingIsWritten) {
    SavingRig t;
    t.vm.format = 3;
    // The folder lookup gives its own folders write permission back, not the target of a link.
    const fs::path readOnly = t.dir / "ReadOnly";
    fs::create_directories(readOnly);
    // Only the parent is made. The last part of the path has to be free, because the link is
    // created under that name.
    fs::create_directories(t.nksFolder().parent_path());
    fs::create_directory_symlink(readOnly, t.nksFolder());
    // Readable and searchable but without write permission, so the directory can be found and
    // listed while creating a file in it is denied.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    ktest::LogCapture log;
    EXPECT_FALSE(t.list.savePreset("Pad", true, false, t.local()));
    // Given back right after the save and before the checks, so that the temporary folder can be
    // cleaned up whatever they find.
    fs::permissions(readOnly, fs::perms::owner_all);
    // The message names the directory behind the link, not the link itself.
    EXPECT_TRUE(
        log.contains("No permission to save in nks preset directory: '" + readOnly.string() + "' - "));
    EXPECT_EQ(t.vm.errorBoxes, std::vector<std::string>{"Error|Can't access NKS directory"});
    EXPECT_TRUE(fs::is_empty(t.nksFolder()));
    EXPECT_EQ(t.list.currentName(), "...");
}

// Two lists share one database but have a view manager each, so what otherVm records was caused by
// the other list's save reaching it through the database. Saving under a known name must keep the
// row's id, and a new name must get a row of its own.
TEST(PresetSaving, WithADatabaseTheRowIsReplacedOrAddedAndOtherListsAreTold) {
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm, otherVm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    ModulePresetList other{&otherVm, "Solo", "Presets", "main", 0};
    for (ModulePresetList* l : {&list, &other}) {
        auto* root = static_cast<PresetFolder*>(l->createRootFolder());
        root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
        l->setDatabase(lib.shared);
        // Each list registers with its own idle tasks. Without this a save through one list would
        // not reach the other.
        lib.db->addUpdatesDelegate(l, l->idleTasks());
    }
    // Looked up anew at each use, since a save may rebuild the folders and leave an older pointer
    // dangling.
    const auto bass = [&] { return list.rootFolder()->findByPath("\\User\\Bass", true); };
    ASSERT_NE(bass(), nullptr);
    list.selectFolder(bass(), false);
    // The id before the save. Finding the same one afterwards shows that the row was updated in
    // place, not deleted and added again.
    const std::int64_t favs = lib.presetIdOf("Favs");
    otherVm.recorder.seen.clear();

    ASSERT_TRUE(list.savePreset("Favs", true, false, bass()));
    EXPECT_EQ(lib.presetIdOf("Favs"), favs) << "the row was replaced";
    EXPECT_EQ(list.currentPresetID(), std::optional<std::int64_t>(favs));
    EXPECT_FALSE(otherVm.recorder.numbers({PresetListMessage::kListChanged}).empty());

    ASSERT_TRUE(list.savePreset("Fresh", true, false, bass()));
    const std::int64_t fresh = lib.presetIdOf("Fresh");
    EXPECT_NE(fresh, 0);
    EXPECT_EQ(list.currentPresetID(), std::optional<std::int64_t>(fresh));
    ASSERT_NE(list.findEntryByPresetID(fresh, true), nullptr);
    EXPECT_EQ(list.currentName(), "Fresh");

    // A failed write adds no row for a file that is not there.
    vm.stateEmpty = true;
    EXPECT_FALSE(list.savePreset("Ghost", true, false, bass()));
    EXPECT_EQ(ktest::intOf(lib.c(), "SELECT COUNT(*) FROM main.presets WHERE name='Ghost';"), 0);
    EXPECT_EQ(list.currentName(), "Fresh");
}

// A module's list has no fallback target: without a selected folder the save fails, and so it does
// with an empty state. A good save also writes the name into the parameter chosen for it.
TEST(PresetSaving, ModulePresetsGoIntoTheSelectedFolderAndNameTheModule) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
    {
        ktest::LogCapture log;
        EXPECT_FALSE(list.savePreset("Snap", true, false, nullptr));
        EXPECT_TRUE(log.contains("Error can't save module preset: no target folder selected."));
    }
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* env = root->adoptChild(std::make_unique<PresetFSFolder>("ENV", dir.path()));
    list.selectFolder(env, false);
    // Now a folder is selected, so only the state is missing, and the log has to say that instead
    // of the message about the folder.
    vm.stateEmpty = true;
    {
        ktest::LogCapture log;
        EXPECT_FALSE(list.savePreset("Snap", true, false, nullptr));
        EXPECT_TRUE(log.contains("Error can't save module preset: state empty."));
    }
    vm.stateEmpty = false;
    const std::int32_t label = vm.engine.getParameter("ENV1", "Label");
    ASSERT_GE(label, 0);
    // Names the engine parameter that receives the preset's name. After the save the module's
    // "Label" reads "Snap".
    list.setNameParameter(label);
    vm.recorder.seen.clear();
    ASSERT_TRUE(list.savePreset("Snap", true, false, nullptr));
    EXPECT_TRUE(fs::is_regular_file(dir / "Snap.vkp"));
    EXPECT_EQ(vm.text("ENV1", "Label"), "Snap");
    EXPECT_EQ(list.currentName(), "Snap");
    EXPECT_EQ(list.selection(), std::vector<fs::path>{dir / "Snap.vkp"});

    // A file the list does not show still tells the views of a loaded preset.
    vm.recorder.seen.clear();
    ASSERT_TRUE(list.savePreset("._Hidden", true, false, nullptr));
    EXPECT_TRUE(fs::is_regular_file(dir / "._Hidden.vkp"));
    // back() on an empty vector is undefined, so the test has to stop here if no message came.
    ASSERT_FALSE(vm.recorder.seen.empty());
    const ktest::BrowserMessage last = vm.recorder.seen.back();
    EXPECT_EQ(last.message, PresetListMessage::kListChanged);
    EXPECT_EQ(last.index, 1);

    // Over an existing module preset the question is always asked.
    vm.answers = {"Cancel"};
    // The second argument is true, which kept the main list from asking. Here the question comes
    // all the same, and "Cancel" makes the save return false.
    EXPECT_FALSE(list.savePreset("Snap", true, false, nullptr));
    EXPECT_EQ(vm.questions.size(), 1u);
}
