// Deleting folders and files into the freedesktop Trash of the test's data folder, forgetting
// files that left the disk, and duplicating presets under numbered names, on a real database.
#include "PresetListRig.h"
#include "presetdb/AM_SearchList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using PresetListMessage::kContentChanged;
using PresetListMessage::kFoldersChanged;

namespace {

fs::path trashFolder() {
    // Read again on each call, so the result follows a test that changes the variable.
    const char* data = std::getenv("XDG_DATA_HOME");
    return fs::path(data ? data : "") / "Trash";
}

// The name under which the item lies in the Trash, found by its info file; empty when absent.
std::string trashedNameOf(const fs::path& original) {
    // With an error code a missing "info" folder gives an end iterator instead of an exception, so
    // the loop is skipped and the name comes back empty.
    std::error_code ec;
    for (const auto& info : fs::directory_iterator(trashFolder() / "info", ec)) {
        const std::string text = ktest::readFile(info.path());
        // The newlines on both sides make this match a whole line: a search for ".../Soft" does
        // not find ".../Soft 2". The info file is named after the trashed item plus one extension,
        // so its stem is the name under "files".
        if (text.find("\nPath=" + original.string() + "\n") != std::string::npos)
            return info.path().stem().string();
    }
    return {};
}

// Points the data folder at one whose "Trash" is a plain file, so every move there fails.
struct BrokenTrash {
    ktest::TempDir dir;
    // Initialised before the constructor's body runs, so it holds the value from before the
    // change.
    std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    BrokenTrash() {
        ktest::writeFile(dir / "Trash", "not a folder");
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    }
    // Runs before dir is destroyed, so the variable no longer points at the folder when that goes
    // away.
    ~BrokenTrash() { ::setenv("XDG_DATA_HOME", saved.c_str(), 1); }
};

// The entries a folder adds to its context menu, with their state.
struct DeletingMenuEntries final : AM_Presets::ActionMenu {
    struct Entry {
        std::string title;
        std::function<void()> callback;
        bool enabled;
    };
    std::vector<Entry> entries;
    void addAction(const std::string& title, std::function<void()> callback) override {
        // Plain actions have no state of their own and are kept as enabled, so both kinds of entry
        // end up in one list.
        addEntry(title, std::move(callback), true);
    }
    void addEntry(const std::string& title, std::function<void()> callback, bool enabled) override {
        entries.push_back({title, std::move(callback), enabled});
    }
};

// Returns the menu by value with its callbacks, so a test can still run one after the folder that
// made it has left the tree.
DeletingMenuEntries deleteEntriesOf(PresetFolder& folder) {
    DeletingMenuEntries menu;
    folder.addDeleteMenuItem(&menu);
    return menu;
}

std::int64_t countOf(ktest::PresetListRig& rig, const std::string& sql) {
    return ktest::intOf(rig.impl().connection(), sql);
}

} // namespace

TEST(PresetListDeleting, TheSelectedFolderGivesWayToThePreviousElseTheNextElseIsKept) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    // Looked up before the deletion, since the row that gives the id will be gone when the tag
    // rows are counted.
    const std::int64_t air = rig.presetIdOf("Air");
    // Gives the preset a tag row by hand, so the test can see that rows which refer to a deleted
    // preset go with it.
    ktest::execSql(rig.impl().connection(),
                   "INSERT INTO main.tagMap(presetID, tagID) VALUES(" + std::to_string(air) + ", 2);");
    const fs::path soft = rig.localDir / "Pads" / "Soft";

    m.list.selectFolder(m.folder("\\Local\\Pads\\Soft"), true);
    ASSERT_TRUE(m.list.deleteFolder(m.fileFolder("\\Local\\Pads\\Soft"), false));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Pads") << "the folder before it";
    EXPECT_FALSE(fs::exists(soft));
    // The name in the Trash need not be the folder's own, as a Trash renames on a clash, so it is
    // taken from the info file.
    const std::string trashed = trashedNameOf(soft);
    ASSERT_FALSE(trashed.empty());
    EXPECT_TRUE(fs::exists(trashFolder() / "files" / trashed / "Air.vkp"));
    EXPECT_EQ(m.folder("\\Local\\Pads\\Soft"), nullptr);
    EXPECT_EQ(rig.rowsNamed("Air"), 0);
    EXPECT_EQ(countOf(rig, "SELECT COUNT(*) FROM main.tagMap WHERE presetID=" + std::to_string(air) + ";"),
              0);
    // The wildcards catch the deleted folder and whatever was cached beneath it.
    EXPECT_EQ(countOf(rig, "SELECT COUNT(*) FROM main.dirCache WHERE dbPath LIKE '%Soft%';"), 0);
    // "Warm" lies in the parent folder, so the deletion must not reach upwards.
    EXPECT_EQ(rig.rowsNamed("Warm"), 1);

    // The first folder has none before it: the next one outside it.
    m.list.selectFolder(m.folder("\\Local"), true);
    // A top folder goes through here although canDelete() answers false for it: that answer greys
    // the menu entry and does not stop a direct call.
    ASSERT_TRUE(m.list.deleteFolder(m.fileFolder("\\Local"), false));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\User");
    EXPECT_EQ(rig.rowsNamed("Sub"), 0);
    EXPECT_FALSE(trashedNameOf(rig.localDir).empty());

    // Alone in the tree and selected: kept.
    ASSERT_EQ(m.root->childCount(), 1u);
    EXPECT_FALSE(m.list.deleteFolder(m.fileFolder("\\User"), false));
    EXPECT_TRUE(fs::exists(rig.userDir / "Mine.vkp"));
    EXPECT_EQ(rig.rowsNamed("Mine"), 1);
}

TEST(PresetListDeleting, AFailedMoveToTheBinRemovesNothingAndAnswersFalse) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    const fs::path warm = rig.localDir / "Pads" / "Warm.vkp";
    {
        // The Trash is unusable within this block. The three calls cover a folder node, a file
        // path and a directory path, and rows and tree nodes have to wait for the move: dropped
        // earlier, they would be lost while the files stay on disk.
        BrokenTrash broken;
        EXPECT_FALSE(m.list.deleteFolder(m.fileFolder("\\Local\\Bass"), false));
        EXPECT_FALSE(m.list.deletePath(warm));
        EXPECT_FALSE(m.list.deletePath(rig.localDir / "Pads" / "Soft"));
    }
    EXPECT_NE(m.folder("\\Local\\Bass"), nullptr);
    EXPECT_NE(m.folder("\\Local\\Pads\\Soft"), nullptr);
    EXPECT_EQ(rig.rowsNamed("Sub"), 1);
    EXPECT_EQ(rig.rowsNamed("Warm"), 1);
    EXPECT_EQ(rig.rowsNamed("Air"), 1);
    EXPECT_TRUE(fs::exists(warm));
}

TEST(PresetListDeleting, DeletingTheCurrentPresetsFileForgetsItsIdButTheEngineKeepsTheSound) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    m.list.selectFolder(m.folder("\\Local\\Pads"), true);
    ASSERT_TRUE(m.list.loadPreset(*m.entry("Warm")));
    ASSERT_TRUE(m.list.currentPresetID().has_value());
    const fs::path warm = rig.localDir / "Pads" / "Warm.vkp";

    // Deleting needs the database in its ready state. During a scan the call answers false and the
    // file stays, and the same call succeeds once the state is back.
    rig.impl().setScanState(AM_Presets::Database::Impl::kScan);
    EXPECT_FALSE(m.list.deletePath(warm)) << "not while the database scans";
    rig.impl().setScanState(AM_Presets::Database::Impl::kReady);
    EXPECT_TRUE(fs::exists(warm));

    // Drops the messages from selecting and loading, so those checked below come from the
    // deletion.
    m.clearMessages();
    ASSERT_TRUE(m.list.deletePath(warm));
    EXPECT_FALSE(m.list.currentPresetID().has_value());
    // Losing the file clears the preset's id but not the sound or its name: both stay as they were
    // loaded.
    EXPECT_FLOAT_EQ(m.vm.engine.value("VCC", "Porta"), 17.0f);
    EXPECT_EQ(m.list.currentName(), "Warm");
    EXPECT_EQ(rig.rowsNamed("Warm"), 0);
    EXPECT_FALSE(trashedNameOf(warm).empty());
    EXPECT_EQ(m.entry("Warm"), nullptr);
    EXPECT_FALSE(m.messages({kContentChanged}).empty());
    EXPECT_FALSE(m.messages({kFoldersChanged}).empty());

    // True means that the path is gone, not that something was moved, so repeating a deletion
    // succeeds.
    EXPECT_TRUE(m.list.deletePath(warm)) << "nothing there any more";

    // The same call takes a directory and removes its node and its rows. The selection stays on
    // "Pads", as another folder was deleted.
    ASSERT_TRUE(m.list.deletePath(rig.localDir / "Bass"));
    EXPECT_EQ(m.folder("\\Local\\Bass"), nullptr);
    EXPECT_EQ(rig.rowsNamed("Sub"), 0);
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Pads");
}

TEST(PresetListDeleting, FilesAndFoldersThatLeftTheDiskAreForgotten) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    const fs::path warm = rig.localDir / "Pads" / "Warm.vkp";
    const fs::path sub = rig.localDir / "Bass" / "Sub.vkp";

    m.clearMessages();
    // The answer tells whether anything was forgotten. In this test the second argument is 0 with
    // files and 1 with folders. When all the paths exist, or none are given, the answer is false,
    // and the first call also sends no message.
    EXPECT_FALSE(m.list.updateDatabaseForFiles({warm, sub}, 0)) << "all still there";
    EXPECT_TRUE(m.vm.recorder.seen.empty());
    EXPECT_FALSE(m.list.updateDatabaseForFiles({}, 0));

    fs::remove(sub);
    // A mixed list is sorted out path by path: the missing "Sub" loses its row while "Warm", still
    // on disk, keeps its own.
    EXPECT_TRUE(m.list.updateDatabaseForFiles({warm, sub}, 0));
    EXPECT_EQ(rig.rowsNamed("Sub"), 0);
    EXPECT_EQ(rig.rowsNamed("Warm"), 1);
    EXPECT_FALSE(m.messages({kContentChanged}).empty());

    fs::remove_all(rig.localDir / "Pads");
    rig.impl().setScanState(AM_Presets::Database::Impl::kScan);
    m.clearMessages();
    // During a scan nothing is forgotten even though the directory is gone. The call answers false
    // but still sends one kFoldersChanged, and the node stays until the call is repeated in the
    // ready state.
    EXPECT_FALSE(m.list.updateDatabaseForFiles({rig.localDir / "Pads"}, 1));
    EXPECT_EQ(m.messages({kFoldersChanged}), std::vector<int>{kFoldersChanged});
    EXPECT_NE(m.folder("\\Local\\Pads"), nullptr);
    rig.impl().setScanState(AM_Presets::Database::Impl::kReady);

    // "Bass" lost its one preset above but its directory still exists, so the folder stays: the
    // disk decides, not the number of presets.
    EXPECT_TRUE(m.list.updateDatabaseForFiles({rig.localDir / "Pads", rig.localDir / "Bass"}, 1));
    EXPECT_EQ(m.folder("\\Local\\Pads"), nullptr);
    EXPECT_NE(m.folder("\\Local\\Bass"), nullptr) << "still on disk";
    EXPECT_EQ(rig.rowsNamed("Warm"), 0);
    EXPECT_EQ(rig.rowsNamed("Air"), 0);
}

TEST(PresetListDuplicating, CopiesTakeTheNextFreeNumberKeepTheMarkAndTheFirstIsLoaded) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    const fs::path pads = rig.localDir / "Pads";
    // Takes the number 2, so the copy of "Warm" has to become "Warm 3". "Pad 9" already ends in a
    // number, which is counted on to "Pad 10" and not extended to "Pad 9 2".
    rig.writePreset(pads / "Warm 2.vkp", 21.0f);
    rig.writePreset(pads / "Pad 9.vkp", 22.0f);
    // The files were written behind the database's back; the scan makes them known, so that they
    // have ids and entries.
    rig.rescan();
    rig.impl().setTagInRange(rig.presetIdOf("Warm"), 2);
    // With the preference off, copies stay beside their sources.
    m.vm.changePreference("PresetBrowser", "Always Save Into User Folder", "NO");
    m.list.selectFolder(m.folder("\\Local\\Pads"), true);

    ASSERT_TRUE(m.list.duplicatePresets({m.entry("Warm"), m.entry("Pad 9")}));
    EXPECT_TRUE(fs::exists(pads / "Warm 3.vkp"));
    EXPECT_TRUE(fs::exists(pads / "Pad 10.vkp"));
    EXPECT_EQ(m.list.currentName(), "Warm 3");
    EXPECT_FLOAT_EQ(m.vm.engine.value("VCC", "Porta"), 17.0f) << "the first copy was loaded";
    // The copies are selected in the order in which their sources were given.
    EXPECT_EQ(m.list.selection(), (std::vector<fs::path>{pads / "Warm 3.vkp", pads / "Pad 10.vkp"}));
    EXPECT_EQ(rig.impl().tagInRange(rig.presetIdOf("Warm 3")), 2) << "the copy keeps the mark";
    EXPECT_FALSE(rig.impl().tagInRange(rig.presetIdOf("Pad 10")).has_value());
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Pads");

    // Entries of two folders: each copy beside its source, the list refreshed in place.
    std::vector<PresetListItem> bass = m.folder("\\Local\\Bass")->presetList();
    // The second source is passed as a pointer into this vector, so the vector has to live until
    // the call returns.
    ASSERT_EQ(bass.size(), 1u);
    // "Warm 2" and "Warm 3" are taken, which gives "Warm 4"; "Sub" has no numbered copy yet and
    // starts at 2.
    ASSERT_TRUE(m.list.duplicatePresets({m.entry("Warm"), &bass[0]}));
    EXPECT_TRUE(fs::exists(pads / "Warm 4.vkp"));
    EXPECT_TRUE(fs::exists(rig.localDir / "Bass" / "Sub 2.vkp"));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Pads");
    EXPECT_EQ(m.list.currentName(), "Warm 4");

    // A source gone from the disk is skipped; the others are still copied and the first made is loaded.
    rig.writePreset(rig.localDir / "Bass" / "Gone.vkp", 24.0f);
    rig.rescan();
    m.list.selectFolder(m.folder("\\Local\\Bass"), true);
    const PresetListItem* gone = m.entry("Gone");
    const PresetListItem* sub2 = m.entry("Sub 2");
    ASSERT_TRUE(gone && sub2);
    // Removed after the entries were fetched and without a new scan, so the list still offers a
    // file that no longer exists.
    fs::remove(rig.localDir / "Bass" / "Gone.vkp");
    m.vm.boxes.clear();
    ASSERT_TRUE(m.list.duplicatePresets({gone, sub2}));
    EXPECT_FALSE(fs::exists(rig.localDir / "Bass" / "Gone 2.vkp"));
    EXPECT_EQ(m.vm.boxes.size(), 1u) << "the user is told that the file went";
    EXPECT_TRUE(fs::exists(rig.localDir / "Bass" / "Sub 3.vkp"));
    EXPECT_EQ(m.list.currentName(), "Sub 3");
    EXPECT_EQ(m.list.selection(), std::vector<fs::path>{rig.localDir / "Bass" / "Sub 3.vkp"});

    // A factory preset goes into "User" while the preference holds.
    m.vm.changePreference("PresetBrowser", "Always Save Into User Folder", "YES");
    m.list.selectFolder(m.folder("\\Local\\Pads"), true);
    // "User" holds no "Pad 10", yet the copy becomes "Pad 11": the number must be free in the
    // source's folder too. The selection then follows the copy into "\User".
    ASSERT_TRUE(m.list.duplicatePresets({m.entry("Pad 9")}));
    EXPECT_TRUE(fs::exists(rig.userDir / "Pad 11.vkp")) << "numbered past the copy beside it";
    EXPECT_FALSE(fs::exists(pads / "Pad 11.vkp"));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\User");
    EXPECT_EQ(rig.rowsNamed("Pad 11"), 1);
}

TEST(PresetListDuplicating, NumberedNamesStayWithinTheNameLimit) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    rig.writePreset(rig.userDir / "Strings.vkp", 23.0f);
    rig.rescan();
    // "Strings" fills the 7 bytes that a limit of 8 leaves, so adding " 2" would make 9. The name
    // has to be shortened to make room and the number must survive the cut.
    m.list.setNameLimit(8);
    m.list.selectFolder(m.folder("\\User"), true);
    ASSERT_TRUE(m.list.duplicatePresets({m.entry("Strings")}));
    const std::string made = m.list.currentName();
    EXPECT_NE(made, "Strings");
    EXPECT_LE(made.size(), 7u);
    EXPECT_TRUE(fs::exists(rig.userDir / (made + ".vkp")));
    EXPECT_EQ(made.back(), '2');
}

// A file folder's delete entry moves its directory to the Trash through the list; it is greyed
// without an owner or when the folder cannot be deleted. Other folders show a greyed
// "Move to Trash" that does nothing.
TEST(PresetListDeleting, FolderMenusOfferTheirOwnDeleteEntry) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    // A null menu is accepted and nothing is added.
    m.root->addDeleteMenuItem(nullptr);
    const DeletingMenuEntries base = deleteEntriesOf(*m.root);
    ASSERT_EQ(base.entries.size(), 1u);
    EXPECT_EQ(base.entries[0].title, "Move to Trash");
    EXPECT_FALSE(base.entries[0].enabled);
    // Calls the callback in spite of the greyed state, to show that it has no effect of its own.
    base.entries[0].callback();
    EXPECT_TRUE(fs::exists(rig.localDir / "Pads" / "Soft"));

    // The directory exists and the folder belongs to no list, so the missing owner is what greys
    // the entry.
    PresetDBFolder alone("Soft", rig.localDir / "Pads" / "Soft");
    const DeletingMenuEntries orphan = deleteEntriesOf(alone);
    ASSERT_EQ(orphan.entries.size(), 1u);
    EXPECT_EQ(orphan.entries[0].title, "Move to Recycle Bin");
    EXPECT_FALSE(orphan.entries[0].enabled) << "no owner";

    PresetFileFolder* top = m.fileFolder("\\Local");
    ASSERT_NE(top, nullptr);
    ASSERT_FALSE(top->canDelete());
    EXPECT_FALSE(deleteEntriesOf(*top).entries.at(0).enabled) << "a top folder cannot be deleted";

    PresetFileFolder* soft = m.fileFolder("\\Local\\Pads\\Soft");
    ASSERT_NE(soft, nullptr);
    ASSERT_TRUE(soft->canDelete());
    const DeletingMenuEntries own = deleteEntriesOf(*soft);
    ASSERT_EQ(own.entries.size(), 1u);
    EXPECT_EQ(own.entries[0].title, "Move to Recycle Bin");
    ASSERT_TRUE(own.entries[0].enabled);
    own.entries[0].callback();
    EXPECT_FALSE(fs::exists(rig.localDir / "Pads" / "Soft"));
    EXPECT_FALSE(trashedNameOf(rig.localDir / "Pads" / "Soft").empty());
    EXPECT_EQ(m.folder("\\Local\\Pads\\Soft"), nullptr);
    // Chosen again after the folder went: nothing left to act on.
    own.entries[0].callback();
    // The second call finds its folder gone and must leave the parent directory alone.
    EXPECT_TRUE(fs::exists(rig.localDir / "Pads"));
}
