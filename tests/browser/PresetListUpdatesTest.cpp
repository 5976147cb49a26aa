// The list following its database and the disk: scan states and the ready update, two instances
// on one database file, the time-sliced folder counts, file-event batches and the posted preset.
#include "PresetListRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace PresetListMessage;

namespace {

// Counts as slowly as told; its count is stale until counted.
struct TimedCountFolder final : PresetFolderWithCountInName {
    TimedCountFolder(std::string name, int milliseconds)
        : PresetFolderWithCountInName(std::move(name)), cost(milliseconds) {}
    std::string typeName() const override { return "Timed"; }
    // The sleep comes before the increment, so counted rises once for each finished count. The
    // fixed result 3 is what a test later finds in the display name, as "Hidden (3)".
    std::uint32_t presetCount() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(cost));
        ++counted;
        return 3;
    }
    int cost;
    int counted = 0;
};

// Posts another preset while the list broadcasts the change of its current preset.
struct PostingDuringChange final : AM_Object {
    ModulePresetList* list = nullptr;
    bool posted = false;
    // Runs inside the list's own broadcast, so the new post arrives while the list is still
    // applying the previous one. The flag is raised before posting, which keeps a later
    // kListChanged from posting again and making an endless chain of ticks. The base class gets
    // every message afterwards.
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
        if (kind == kListChanged && list && !posted) {
            posted = true;
            list->postCurrentPreset("Air", ".vkp");
        }
        AM_Object::receiveMessage(sender, kind, index, data);
    }
};

struct CountingObserver final : AM_FilesystemObserver {
    int updates = 0;
    // Only compared with null. It points into a list that is being destroyed, so it must not be
    // followed.
    Listener* removed = nullptr;
    void update() override { ++updates; }
    void removeListener(Listener* listener) override { removed = listener; }
};

// Brings countState down to 0, the starting point for tests that watch it rise again. Folders must
// be marked as shown first, because a stale folder that is not shown keeps the state at 2. The
// limit of 20 steps turns a count that does not finish into a failed assertion in the caller
// instead of a hang.
void countEverythingShown(ModulePresetList& list) {
    PresetFolder::forEachFolder(list.rootFolder(), [](PresetFolder& f) { f.setShownInView(true); });
    for (int step = 0; step < 20 && list.countState() != 0; ++step)
        list.updateFolderCounts(true);
}

} // namespace

// Calls scanStateChanged directly, without a scan, so each state's effect on the messages and the
// dirty mark can be seen alone. A ready state sends kDatabaseReady if the folders are dirty or if
// its last argument is 1.
TEST(PresetListUpdates, ScanStatesSendTheirMessagesAndOnlyADirtyReadyRebuilds) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    EXPECT_FALSE(m.list.foldersDirty()) << "the first ready state ran the whole update";
    EXPECT_TRUE(m.vm.databaseReadyOnce);

    // States 2, 3 and 4 share kScanning and differ in the index, which is the state minus 2, so
    // state 4 gives index 2. State 5 has a message of its own with index 0.
    const struct {
        int state, message, index;
    } cases[] = {{2, kScanning, 0}, {3, kScanning, 1}, {4, kScanning, 2}, {5, kScanWriting, 0}};
    for (const auto& c : cases) {
        m.clearMessages();
        m.list.scanStateChanged(nullptr, c.state, 0);
        ASSERT_EQ(m.vm.recorder.seen.size(), 1u) << "state " << c.state;
        // The message carries a pointer to the list's own name as its data. The cast only drops
        // const, because message data is a plain void pointer.
        EXPECT_EQ(m.vm.recorder.seen[0],
                  (ktest::BrowserMessage{c.message, c.index, const_cast<char*>(m.list.listName().data())}));
        EXPECT_TRUE(m.list.foldersDirty());
    }
    m.clearMessages();
    // States 0 and 1 send nothing. The dirty mark left by the scanning states stays, and the ready
    // state below depends on it.
    for (int quiet : {0, 1})
        m.list.scanStateChanged(nullptr, quiet, 0);
    EXPECT_TRUE(m.vm.recorder.seen.empty());

    m.list.scanStateChanged(nullptr, 6, 0);
    EXPECT_FALSE(m.list.foldersDirty());
    EXPECT_EQ(m.messages({kDatabaseReady}), std::vector<int>{kDatabaseReady});

    // The counts must be finished here. Otherwise countState could already be 1, and the check
    // after the next ready state would prove nothing.
    countEverythingShown(m.list);
    ASSERT_EQ(m.list.countState(), 0);
    m.clearMessages();
    // With clean folders and a flag of 0 the ready message is left out, yet the folder counts
    // start over, since the number of presets may differ even when the folders do not.
    m.list.scanStateChanged(nullptr, 6, 0);
    EXPECT_TRUE(m.messages({kDatabaseReady}).empty()) << "nothing dirty, flag false";
    EXPECT_EQ(m.list.countState(), 1);
    // The flag of 1 brings the message although nothing is dirty.
    m.list.scanStateChanged(nullptr, 6, 1);
    EXPECT_EQ(m.messages({kDatabaseReady}), std::vector<int>{kDatabaseReady});
}

// Covers what the ready update restores after a real scan: the selected folder by its path, the
// expansion by the preference and not by what the user opened, and the current preset with its
// selection. If the selected folder no longer exists, "\Local" takes its place.
TEST(PresetListUpdates, AfterARescanExpansionAndSelectionComeBackAndAGoneFolderGivesLocal) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    m.vm.changePreference("PresetManager", "Folder Expansion Level", "top level only", 1);
    // Makes the update write its duration to the log. The same text must be missing further down,
    // once the preference is "NO".
    m.vm.changePreference("PresetBrowser", "Profile Preset Scan", "YES");
    m.list.selectFolder(m.folder("\\Local\\Pads\\Soft"), true);
    // Opened by hand below the top level, so the rebuild has something to close again.
    m.folder("\\Local\\Bass")->setExpanded(true);
    m.clearMessages();
    {
        ktest::LogCapture log;
        rig.rescan();
        EXPECT_TRUE(log.contains("database ready update in ")) << log.joined();
    }
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Pads\\Soft");
    EXPECT_FALSE(m.folder("\\Local\\Bass")->isExpanded()) << "the expansion level holds again";
    EXPECT_TRUE(m.folder("\\Local")->isExpanded());
    // Only the first and last of these messages are checked. What comes between depends on the
    // states the scan passes through.
    const std::vector<int> scan = m.messages({kScanning, kScanWriting, kDatabaseReady});
    ASSERT_FALSE(scan.empty());
    EXPECT_EQ(scan.front(), kScanning);
    EXPECT_EQ(scan.back(), kDatabaseReady);

    m.vm.changePreference("PresetBrowser", "Profile Preset Scan", "NO");
    // Removes the selected folder from the disk while the list still has it selected, so the next
    // scan drops it from both the database and the tree.
    fs::remove_all(rig.localDir / "Pads" / "Soft");
    ktest::LogCapture quiet;
    rig.rescan();
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local") << "the selected folder is gone";
    EXPECT_EQ(m.folder("\\Local\\Pads\\Soft"), nullptr);
    EXPECT_FALSE(quiet.contains("database ready update in "));

    // The current preset is looked up again and selected.
    m.list.selectFolder(m.folder("\\Local\\Pads"), true);
    ASSERT_TRUE(m.list.loadPreset(*m.entry("Warm")));
    m.list.clearSelection();
    // A scanning state marks the folders dirty, and so the ready state that follows runs the whole
    // update without a scan on disk. That update has to restore the selection cleared just above.
    m.list.scanStateChanged(nullptr, 3, 0);
    m.list.scanStateChanged(nullptr, 6, 0);
    EXPECT_EQ(m.list.currentPresetID(), rig.presetIdOf("Warm"));
    EXPECT_EQ(m.list.selection(), std::vector<fs::path>{rig.localDir / "Pads" / "Warm.vkp"});
}

// A preset the host names while the database rebuilds (a project reopened) is found once it is
// ready, though the list shows another folder: the inspector shows its info.
TEST(PresetListUpdates, APresetNamedWhileTheDatabaseRebuildsIsFoundInAnyFolderOnceReady) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    m.list.selectFolder(m.folder("\\Local\\Bass"), true);
    // The state is set in the database and also told to the list. The first decides whether the
    // database may be asked, the second is how the list learns of the change, and both are
    // repeated for the ready state below.
    rig.impl().setScanState(4);
    m.list.scanStateChanged(nullptr, 4, 0);
    // Only the name is taken over now. The list keeps it and resolves it to an ID when the
    // database is ready, even though "Warm" lies in Pads and the list shows Bass.
    m.list.setCurrentPreset("Warm", ".vkp");
    EXPECT_FALSE(m.list.currentPresetID()) << "no database to ask yet";
    rig.impl().setScanState(6);
    m.list.scanStateChanged(nullptr, 6, 0);
    EXPECT_EQ(m.list.currentPresetID(), rig.presetIdOf("Warm"));
    EXPECT_EQ(m.list.selectedFolderPath(), "\\Local\\Bass") << "the list stays where the user is";
}

// Two database objects share one file, each with its own list. The lock decides which of them may
// scan, and the other learns of changes only by polling. The order of the polls matters: whichever
// instance polls first while the lock is free takes it.
TEST(PresetListUpdates, TwoInstancesOnOneFileOnlyTheLockHolderRescansTheOtherFollowsTheCounter) {
    ktest::PresetListRig rig;
    ktest::RigList& first = *rig.main;
    std::shared_ptr<AM_Presets::Database> otherDb = rig.openDatabase();
    ktest::RigList second(rig.localDir, rig.userDir);
    second.attach(otherDb);
    // Neither holds the lock file, as after the holder let go of it.
    rig.impl().lock().unlock();
    ASSERT_FALSE(otherDb->impl().holdsLock());
    // Writes an unfinished scan state straight into the shared file while the lock is free, so the
    // first poll has both a reason and a chance to take over.
    ktest::execSql(rig.impl().connection(), "UPDATE main.globals SET scan=3;");

    first.clearMessages();
    second.clearMessages();
    first.list.pollDatabase();
    EXPECT_TRUE(rig.impl().holdsLock());
    EXPECT_EQ(first.messages({kScanning}), std::vector<int>{kScanning}) << "the holder restarts the scan";
    // Polls while the first instance holds the lock, so it must neither take the lock nor start a
    // scan thread, and it sends no scan messages.
    second.list.pollDatabase();
    EXPECT_FALSE(otherDb->impl().holdsLock());
    EXPECT_FALSE(otherDb->impl().hasScanThread());
    EXPECT_TRUE(second.messages({kScanning, kScanWriting}).empty());
    // The scan has to end before folders are created, or its own writes would mix with the change
    // that the second instance is meant to notice.
    ktest::waitForScan(rig.impl());

    // The first instance changes the folders; the other reloads once and never scans.
    PresetFolder* made = first.list.createFolder(first.fileFolder("\\Local"), "Keys");
    ASSERT_NE(made, nullptr);
    // Makes sure the second tree has not heard of the new folder yet, so that finding it after the
    // poll can only be the work of the poll.
    ASSERT_EQ(second.folder("\\Local\\Keys"), nullptr);
    second.clearMessages();
    second.list.pollDatabase();
    EXPECT_NE(second.folder("\\Local\\Keys"), nullptr) << "rebuilt from the reloaded directory caches";
    std::vector<int> reload =
        second.messages({kListChanged, kContentChanged, kFoldersChanged, kSearchesChanged});
    // Four messages are the least a reload sends. Further ones come from the search lists, which
    // is why the order is checked for the first four and only the kind for the rest.
    ASSERT_GE(reload.size(), 4u);
    EXPECT_EQ(std::vector<int>(reload.begin(), reload.begin() + 4),
              (std::vector<int>{kFoldersChanged, kContentChanged, kListChanged, kSearchesChanged}));
    // Each reloaded search list tells of itself too.
    EXPECT_TRUE(std::all_of(reload.begin() + 3, reload.end(), [](int n) { return n == kSearchesChanged; }));
    EXPECT_FALSE(otherDb->impl().hasScanThread());

    // The reload also brought the second instance up to the current counter, so polling again
    // without a change in between stays silent.
    second.clearMessages();
    second.list.pollDatabase();
    EXPECT_TRUE(second.vm.recorder.seen.empty()) << "the counter did not move";
    first.clearMessages();
    first.list.pollDatabase();
    EXPECT_TRUE(first.messages({kFoldersChanged, kSearchesChanged}).empty())
        << "its own changes reload nothing";
}

// Follows countState through a whole round: 1 after a change, 2 while stale folders remain, 0 when
// all are counted. updateFolderCounts returns true when the step counted something, and false when
// it was not allowed to or found no shown stale folder.
TEST(PresetListUpdates, FolderCountsRefreshShownStaleFoldersInStepsOfTenMilliseconds) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    EXPECT_FALSE(m.list.updateFolderCounts(false)) << "not allowed";
    countEverythingShown(m.list);
    ASSERT_EQ(m.list.countState(), 0);
    EXPECT_FALSE(m.list.updateFolderCounts(true)) << "nothing changed";

    // The tree owns the adopted folders. The casts only give the test access to the counted field.
    // This folder costs no time, so it is left out because it is not shown, not because the step
    // ran out of time.
    auto* hidden =
        static_cast<TimedCountFolder*>(m.root->adoptChild(std::make_unique<TimedCountFolder>("Hidden", 0)));
    auto* first =
        static_cast<TimedCountFolder*>(m.root->adoptChild(std::make_unique<TimedCountFolder>("First", 12)));
    auto* second =
        static_cast<TimedCountFolder*>(m.root->adoptChild(std::make_unique<TimedCountFolder>("Second", 12)));
    first->setShownInView(true);
    second->setShownInView(true);
    m.list.scanStateChanged(nullptr, 6, 0); // any change: countState 1

    // One count takes at least 12 ms and the step has 10 ms. The time is looked at after a count,
    // so the first folder is finished and the second waits for the next step.
    EXPECT_TRUE(m.list.updateFolderCounts(true));
    EXPECT_EQ(first->counted, 1);
    EXPECT_EQ(second->counted, 0) << "the step ended after the first count past 10 ms";
    EXPECT_EQ(m.list.countState(), 2);
    EXPECT_TRUE(m.list.updateFolderCounts(true));
    EXPECT_EQ(second->counted, 1);
    EXPECT_EQ(first->counted, 1) << "a fresh count is skipped";
    EXPECT_FALSE(m.list.updateFolderCounts(true)) << "only the unshown folder is left";
    EXPECT_EQ(m.list.countState(), 2) << "the unshown folder keeps the walk going";
    EXPECT_EQ(hidden->counted, 0);

    // Showing the folder is enough to have it counted at the next step. It was the last stale one,
    // so the round ends and countState goes from 2 to 0.
    hidden->setShownInView(true);
    EXPECT_TRUE(m.list.updateFolderCounts(true));
    EXPECT_EQ(hidden->counted, 1);
    EXPECT_EQ(m.list.countState(), 0);
    EXPECT_EQ(hidden->displayName(), "Hidden (3)");

    // Starts a new round, so there is a reason to count and the refusal below comes from the
    // database state alone.
    m.list.scanStateChanged(nullptr, 6, 0);
    rig.impl().setScanState(AM_Presets::Database::Impl::kScan);
    EXPECT_FALSE(m.list.updateFolderCounts(true)) << "the database is not ready";
    rig.impl().setScanState(AM_Presets::Database::Impl::kReady);

    ktest::EngineViewMan vm;
    // A list of kind 2 with no database set.
    ModulePresetList files(&vm, "Solo", "OSC1", "OSC1", 2);
    files.createRootFolder();
    EXPECT_FALSE(files.updateFolderCounts(true)) << "file-system lists never count here";
}

// File events only leave marks, and onFileEventsEnd turns them into messages once for each batch.
// An inconclusive batch counts as if everything had changed, and the file observer is updated only
// when folders changed.
TEST(PresetListUpdates, FileEventsMarkWhatChangedAndTheBatchEndRebuildsThenNotifies) {
    ktest::TempDir dir;
    ktest::EngineViewMan vm;
    CountingObserver observer; // outlives the list, which leaves it when it goes
    ModulePresetList list(&vm, "Solo", "OSC1", "OSC1", 2);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
    list.setFileObserver(&observer);
    // Neither path exists while the table runs, so the marks follow from the events alone and not
    // from what is on disk.
    const fs::path file = dir / "Osc.vkp";
    const fs::path folder = dir / "Sub";

    using Event = std::function<void()>;
    // The last argument of each event is 0 for a file and 1 for a folder. A modified file changes
    // only the list, whereas creating, removing or renaming one changes the content too. Any
    // folder event here gives kFoldersChanged alone.
    const struct {
        const char* what;
        Event events;
        bool inconclusive;
        std::vector<int> expected;
    } cases[] = {
        {"file created", [&] { list.onFileCreated(file, 0); }, false, {kContentChanged, kListChanged}},
        {"file removed", [&] { list.onFileRemoved(file, 0); }, false, {kContentChanged, kListChanged}},
        {"file renamed",
         [&] { list.onFileRenamed(file, dir / "B.vkp", 0); },
         false,
         {kContentChanged, kListChanged}},
        {"file modified", [&] { list.onFileModified(file, 0); }, false, {kListChanged}},
        {"folder created", [&] { list.onFileCreated(folder, 1); }, false, {kFoldersChanged}},
        {"folder moved", [&] { list.onFileMoved(folder, dir / "Moved", 1); }, false, {kFoldersChanged}},
        {"folder modified", [&] { list.onFileModified(folder, 1); }, false, {kFoldersChanged}},
        {"inconclusive", [] {}, true, {kFoldersChanged, kContentChanged, kListChanged}},
        {"nothing", [] {}, false, {}},
    };
    for (const auto& c : cases) {
        vm.recorder.seen.clear();
        const int updatesBefore = observer.updates;
        // Without this the marks of one case would add messages to the next.
        list.clearFileEvents();
        c.events();
        list.onFileEventsEnd(c.inconclusive);
        EXPECT_EQ(vm.recorder.numbers({kContentChanged, kListChanged, kFoldersChanged}), c.expected)
            << c.what;
        const bool folders =
            std::find(c.expected.begin(), c.expected.end(), kFoldersChanged) != c.expected.end();
        EXPECT_EQ(observer.updates - updatesBefore, folders ? 1 : 0) << c.what;
    }

    list.onFileCreated(file, 0);
    list.clearFileEvents();
    vm.recorder.seen.clear();
    list.onFileEventsEnd(false);
    EXPECT_TRUE(vm.recorder.seen.empty()) << "a new batch forgets the old marks";

    // Now the folder has to exist, because the rebuild reads the disk and not the path given in
    // the event.
    fs::create_directories(folder);
    list.clearFileEvents();
    list.onFileCreated(folder, 1);
    list.onFileEventsEnd(false);
    EXPECT_NE(root->findByPath("\\Local\\Sub", true), nullptr) << "the flush rebuilt the file folders";
}

// The folder is created behind the database's back. One folder event must bring it into the
// database's folder cache as well as into the list's tree, without a rescan.
TEST(PresetListUpdates, ADirectoryEventRebuildsTheDatabaseFolderCacheAndTheTree) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    fs::create_directories(rig.userDir / "Drums");
    m.list.clearFileEvents();
    m.list.onFileCreated(rig.userDir / "Drums", 1);
    m.list.onFileEventsEnd(false);
    EXPECT_NE(m.folder("\\User\\Drums"), nullptr);
    EXPECT_TRUE(rig.impl().folderCacheContains(rig.userDir / "Drums"));
}

// A post only stores the name, and onTimer makes it current. A post that arrives while a tick is
// being applied must be kept for the next tick, not lost or applied within the same one.
TEST(PresetListUpdates, APostedPresetBecomesCurrentAtTheNextTickAndOnePostedMeanwhileAtTheOneAfter) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    PostingDuringChange poster;
    // Sharing the view manager's host is how the poster comes to hear the list's broadcasts.
    poster.setHost(&m.vm.host);
    poster.list = &m.list;

    EXPECT_TRUE(m.list.showsStartName());
    // Accepted because the list still shows its start name "...". The path is split, so
    // "Pads/Warm.vkp" becomes the name "Warm" and the extension ".vkp".
    EXPECT_TRUE(m.list.postPresetFromStateName("Pads/Warm.vkp"));
    EXPECT_EQ(m.list.currentName(), "...") << "only the tick applies it";
    EXPECT_TRUE(m.list.onTimer());
    EXPECT_EQ(m.list.currentName(), "Warm");
    EXPECT_EQ(m.list.currentExtension(), ".vkp");
    EXPECT_EQ(m.list.currentPresetID(), rig.presetIdOf("Warm"));
    EXPECT_EQ(m.vm.controlsRefreshes, 1);
    EXPECT_FALSE(m.list.showsStartName());
    EXPECT_TRUE(poster.posted);

    EXPECT_TRUE(m.list.onTimer());
    EXPECT_EQ(m.list.currentName(), "Air") << "posted during the first tick's change";
    EXPECT_EQ(m.vm.controlsRefreshes, 2);
    // The return value is true even when nothing waits, so the refresh count is what shows whether
    // the tick applied a preset.
    EXPECT_TRUE(m.list.onTimer());
    EXPECT_EQ(m.vm.controlsRefreshes, 2) << "nothing pending";

    EXPECT_FALSE(m.list.postPresetFromStateName("Mine.vkp")) << "a real preset is shown";
    // Ticks once more to prove that the refused name was not stored either.
    m.list.onTimer();
    EXPECT_EQ(m.list.currentName(), "Air");
    // Leaves the host while both are still alive. The poster is declared after the rig and so is
    // destroyed before it.
    poster.setHost(nullptr);
}

// One thread posts while the other ticks, so posting, reading the start name and applying a post
// overlap. Posts may replace each other before a tick sees them, so only the last one is checked.
TEST(PresetListThreads, PresetsPostedFromAnotherThreadBecomeCurrentOnTheTicks) {
    ktest::EngineViewMan vm;
    ModulePresetList list(&vm, "Solo", "Presets", "main", 0);
    list.createRootFolder();
    std::atomic<bool> done{false};
    std::atomic<bool> ticking{false};
    // Needs no atomic, because it is read only after join, which orders the write before the read.
    bool firstPosted = false;
    std::thread poster([&] {
        // Post only once the timer runs, so the posts meet ticks however the threads are scheduled.
        while (!ticking)
            std::this_thread::yield();
        // Has to come before the loop, since a state name is refused once a real preset is shown.
        firstPosted = list.postPresetFromStateName("Lead.vkp");
        for (int i = 0; i < 200; ++i) {
            (void)list.showsStartName();
            list.postCurrentPreset("Lead " + std::to_string(i), ".vkp");
        }
        done = true;
    });
    int ticks = 0;
    while (!done) {
        list.onTimer();
        ++ticks;
        ticking = true;
        std::this_thread::yield();
    }
    poster.join();
    // The last post can land after the loop's final tick, so one more tick is needed before "Lead
    // 199" is sure to be current.
    list.onTimer();
    EXPECT_TRUE(firstPosted);
    EXPECT_EQ(list.currentName(), "Lead 199");
    EXPECT_EQ(list.currentExtension(), ".vkp");
    EXPECT_GT(ticks, 0);
}

// Takes rescanDatabase down both its ways: with a database it starts a scan that finds new files,
// without one it rebuilds the folders from the disk and selects "\Local".
TEST(PresetListUpdates, ARescanRebuildsTheFoldersAndAsksTheDatabaseOrSelectsLocal) {
    ktest::PresetListRig rig;
    ktest::RigList& m = *rig.main;
    // Written after the rig's first scan, so its row can only come from the rescan.
    ktest::writeFile(rig.userDir / "Late.vkp", m.vm.presetWith("VCC", "Porta", 25.0f));
    m.clearMessages();
    m.list.rescanDatabase();
    EXPECT_EQ(m.messages({kScanning}), std::vector<int>{kScanning});
    EXPECT_EQ(m.list.countState(), 1);
    ktest::waitForScan(rig.impl());
    EXPECT_EQ(rig.rowsNamed("Late"), 1);

    ktest::TempDir dir;
    ktest::EngineViewMan vm;
    CountingObserver observer;
    {
        ModulePresetList files(&vm, "Solo", "OSC1", "OSC1", 2);
        auto* root = static_cast<PresetFolder*>(files.createRootFolder());
        root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
        files.setFileObserver(&observer);
        // Created after the tree was built, so it appears only if the rescan reads the disk again.
        fs::create_directories(dir / "Sub");
        files.rescanDatabase();
        EXPECT_EQ(files.selectedFolderPath(), "\\Local");
        EXPECT_NE(root->findByPath("\\Local\\Sub", true), nullptr);
        EXPECT_FALSE(files.foldersNeedUpdate());
    }
    EXPECT_NE(observer.removed, nullptr) << "a list leaves its observer when it goes";
}
