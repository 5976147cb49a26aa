// The database following the disk through file-system events, driven in the observer's calling
// order (clearFileEvents, events, onFileEventsEnd) on a scanned library of real files; and the
// files of an installation applied in one transaction.
#include "MarkTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ktest::intOf;
using ktest::marksOf;
using ktest::presetIdOf;
using Impl = AM_Presets::Database::Impl;

// The two kinds of call go into one counter with different weights: a rebuild adds 1, anything
// else adds 100. A test that expects folders == 1 therefore proves exactly one rebuild and no
// other folder notice, since one of each would give 101.
struct CountingDelegate : ktest::RecordingDelegate {
    int folders = 0;
    void foldersChanged(AM_Presets::Database*, bool rebuild) override { folders += rebuild ? 1 : 100; }
};

// Counts through pointers into the test's own variables, because the database takes ownership of
// the observer. The removal count can then still be read after the database, and the observer with
// it, has been destroyed.
struct RecordingObserver : AM_FilesystemObserver {
    int* updates;
    int* removals;
    RecordingObserver(int* u, int* r) : updates(u), removals(r) {}
    void update() override { ++*updates; }
    void removeListener(Listener*) override { ++*removals; }
};

struct FileEvents : ::testing::Test, ktest::ScannedLibrary {
    CountingDelegate delegate;

    // The delegate is registered only after open(), so whatever opening reports stays out of the
    // counters and the tests can compare them with exact numbers.
    FileEvents() {
        open();
        // New tables leave the favourites table missing; the rescans below need no more than that.
        db->addUpdatesDelegate(&delegate, nullptr);
    }
    // Members are destroyed before base classes, so the delegate dies before the db inherited from
    // the library fixture. Without this call the database would keep a pointer to a dead delegate.
    // The check on db is needed because one test resets it itself.
    ~FileEvents() override {
        if (db) db->removeUpdatesDelegate(&delegate, nullptr);
    }
    // One batch with the given events.
    template <typename Events> void batch(Events events, bool inconclusive = false) {
        // The order is part of the contract under test: clearing first, then the events, then the
        // end call, which is where work collected during the batch is started.
        impl().clearFileEvents();
        events(impl());
        impl().onFileEventsEnd(inconclusive);
    }
    // The scan state a running scan publishes, without a scan.
    void pretendScan() {
        impl().setScanState(Impl::kRefresh);
        impl().publishScanState();
    }
    // The scanned library starts with five presets, the number the tests below count up or down
    // from.
    std::int64_t rows() { return intOf(c(), "SELECT count(*) FROM main.presets;"); }
};

TEST_F(FileEvents, AProcessWithoutTheLockIgnoresThem) {
    // A second database on the same file, opened while the fixture's one still has it open. It is
    // expected to get false from open(), which here means that it runs without the lock.
    AM_Presets::Database follower(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
    follower.addScanRoot("User", library);
    ASSERT_FALSE(follower.open(definition, nksMap, false, false, false));
    Impl& f = follower.impl();
    // The capture starts after open(), so the zero messages expected below concern the events
    // alone.
    ktest::LogCapture log;
    f.clearFileEvents();
    f.onFileRemoved(library / "Pads" / "Warm Pad.vkp", 0);
    f.onFileRemoved(library / "Pads", 1);
    f.onFileRenamed(library / "Bass", library / "Bass 2", 1);
    f.onFileEventsEnd(true);
    // A removed file, a removed folder, a renamed folder and an inconclusive end were all
    // reported, yet the five rows stay and nothing is logged.
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(log.messages(), 0) << log.joined();
    // Ignored is not the same as blocked: a blocked change would leave a rescan owed, and a
    // process without the lock must not owe one.
    EXPECT_FALSE(f.changesBlocked());
}

TEST_F(FileEvents, DuringAScanEveryEventIsRefusedAndAnsweredByOneRescanAfterIt) {
    pretendScan();
    const auto before = ktest::presetRows(c());
    const fs::path warm = library / "Pads" / "Warm Pad.vkp";
    ktest::LogCapture log;
    // One event of each kind, with both files and a folder among them, so that each handler has to
    // make its own check for a running scan.
    batch([&](Impl& i) {
        i.onFileCreated(library / "Pads" / "New.vkp", 0);
        i.onFileRemoved(warm, 0);
        i.onFileModified(warm, 0);
        i.onFileRenamed(warm, library / "Pads" / "Cold.vkp", 0);
        i.onFileMoved(library / "Pads", library / "Bass" / "Pads", 1);
    });
    // The last entry is wrapped in std::string because a range-for over a braced list needs one
    // element type, and the other entries are already strings through concatenation. Each line
    // must appear once, the closing note included, although five events were refused.
    for (const std::string& line :
         {"-creation of '" + (library / "Pads" / "New.vkp").string() + "' blocked.",
          "-removal of '" + warm.string() + "' blocked.", "-modification of '" + warm.string() + "' blocked.",
          "-renaming of '" + warm.string() + "' to '" + (library / "Pads" / "Cold.vkp").string() +
              "' blocked.",
          "-moving of '" + (library / "Pads").string() + "' to '" + (library / "Bass" / "Pads").string() +
              "' blocked.",
          std::string("NOTE: file system changes blocked by database scan.")})
        EXPECT_EQ(log.count(line), 1) << line << "\n" << log.joined();
    EXPECT_TRUE(impl().changesBlocked());
    EXPECT_EQ(ktest::presetRows(c()).size(), before.size());
    // None of the counters can go below zero, so a sum of zero shows that each of them is zero.
    EXPECT_EQ(delegate.presetLists + delegate.folderContents + delegate.folders, 0);

    // A second batch while still scanning: refused again, still one rescan owed.
    batch([&](Impl& i) { i.onFileRemoved(warm, 0); });
    // The note is written once per batch, so the second batch brings it to two. The rescan owed is
    // a flag and not a count, as the single scan further down shows.
    EXPECT_EQ(log.count("NOTE: file system changes blocked by database scan."), 2);

    // The scan ends: the tick rebuilds the folders once and rescans once.
    ktest::writeFile(library / "Pads" / "New.vkp", ktest::mainPreset("Nu"));
    // The file was written just before this tick, because its creation event was refused earlier.
    // Only a scan that reads the disk can give it a row.
    impl().onTimer();
    EXPECT_FALSE(impl().changesBlocked());
    // Two refused batches still lead to a single rebuild of the folders.
    EXPECT_EQ(delegate.folders, 1);
    ktest::waitForScan(impl());
    EXPECT_EQ(log.count("preset scan completed in "), 1) << log.joined();
    EXPECT_GE(presetIdOf(c(), "User\\Pads", "New"), 0);
    // A further tick must find nothing owed. If the flag survived the first tick, each later one
    // would start another scan.
    impl().onTimer();
    EXPECT_EQ(log.count("preset scan completed in "), 1);
}

TEST_F(FileEvents, ABlockedChangeFoundAtTheEndOfALaterBatchRescansThere) {
    pretendScan();
    // Sent outside a batch on purpose: the refusal is recorded by the event itself and does not
    // depend on the end call.
    impl().onFileCreated(library / "Pads" / "New.vkp", 0);
    ASSERT_TRUE(impl().changesBlocked());
    // The scan is over before the tick ran.
    impl().setScanState(Impl::kReady);
    ktest::LogCapture log;
    // An empty batch is enough. It begins with clearFileEvents(), so this also shows that clearing
    // the events does not drop the rescan owed from before; the end call finds it and starts the
    // scan without a tick.
    batch([](Impl&) {});
    EXPECT_FALSE(impl().changesBlocked());
    ktest::waitForScan(impl());
    EXPECT_EQ(log.count("preset scan completed in "), 1) << log.joined();
}

TEST_F(FileEvents, AnInconclusiveBatchRebuildsTheFolderCache) {
    int updates = 0, removals = 0;
    impl().setObserver(std::make_unique<RecordingObserver>(&updates, &removals));
    // The folder appears on disk without any event for it, so only a rebuild that reads the disk
    // can find it.
    fs::create_directories(library / "Fresh");
    ktest::LogCapture log;
    batch([](Impl&) {}, true);
    EXPECT_EQ(log.count("NOTE: Encountered inconclusive filesystem event, rescan is required."), 1);
    // The folder is looked up twice, in the cache held by the object and, on the next line, in the
    // dirCache table, because the rebuild has to bring both up to date.
    EXPECT_TRUE(impl().folderCacheContains(library / "Fresh"));
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.dirCache WHERE dbPath = 'User\\Fresh';"), 1);
    EXPECT_EQ(updates, 1);
    // No preset row changed, so listeners must not be told to reload their preset lists.
    EXPECT_EQ(delegate.presetLists, 0);
    // Destroying the database has to take its listener off the observer, exactly once. The
    // fixture's destructor then finds db empty and skips its own call.
    db.reset();
    EXPECT_EQ(removals, 1);
}

TEST_F(FileEvents, ACreatedFileIsAddedOnlyWhenItIsAPresetWithoutARow) {
    struct Case {
        const char* name;
        std::string bytes;
        bool added;
    };
    // The two .fxp cases differ only in the value after #AM=, so the content decides and not the
    // extension. The last case holds a valid preset and is refused for the prefix of its name.
    const Case cases[] = {
        {"Fresh.vkp", ktest::mainPreset("Nu"), true},
        {"Embedded.fxp", "CcnK....#AM=Korvane\n#cm=main\nX=1\n", true},
        {"Foreign.fxp", "CcnK....#AM=Other\n#cm=main\nX=1\n", false},
        {"Notes.txt", "text", false},
        {"._Fresh.vkp", ktest::mainPreset("Side"), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = library / "Pads" / k.name;
        ktest::writeFile(file, k.bytes);
        // Files and rows from earlier cases stay in place, so each case compares with counts taken
        // just before its own batch.
        const std::int64_t before = rows();
        const int lists = delegate.presetLists;
        batch([&](Impl& i) { i.onFileCreated(file, 0); });
        EXPECT_EQ(rows(), before + (k.added ? 1 : 0));
        EXPECT_EQ(delegate.presetLists - lists, k.added ? 1 : 0);
    }
    // A file added by an event must get its tags as well as its row; the exact comparison also
    // rules out extra ones.
    const std::int64_t fresh = presetIdOf(c(), "User\\Pads", "Fresh");
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(ktest::tagRows(c(), fresh),
              std::vector<std::int64_t>{ktest::tagIdOf(impl().tagModel(), "Features", "Arp")});
    // Told twice (an editor writes a file, then writes it again): one row.
    batch([&](Impl& i) { i.onFileCreated(library / "Pads" / "Fresh.vkp", 0); });
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE name='Fresh';"), 1);
}

TEST_F(FileEvents, ARemovedFileOrFolderTakesItsRowsAndTags) {
    const std::int64_t warm = presetIdOf(c(), "User\\Pads", "Warm Pad");
    const std::int64_t legacy = presetIdOf(c(), "User\\Pads\\Deep", "Legacy");
    // The mark gives this preset a tag row of its own, so the empty result below is a real removal
    // and not a preset that had none.
    impl().setTagInRange(legacy, 2);
    // Nothing is deleted from the disk in this test. The rows go on the word of the event alone.
    batch([&](Impl& i) { i.onFileRemoved(library / "Bass" / "Favs.vkp", 0); });
    EXPECT_EQ(presetIdOf(c(), "User\\Bass", "Favs"), -1);
    EXPECT_EQ(delegate.presetLists, 1);
    EXPECT_EQ(delegate.folderContents, 1);
    // The folder arrives with a trailing separator.
    batch([&](Impl& i) { i.onFileRemoved(library.string() + "/Pads/", 1); });
    // The trailing separator must not keep the path from matching, and the folder below it has to
    // go too, as the preset in Deep shows.
    EXPECT_EQ(presetIdOf(c(), "User\\Pads", "Warm Pad"), -1);
    EXPECT_EQ(presetIdOf(c(), "User\\Pads\\Deep", "Legacy"), -1);
    EXPECT_TRUE(ktest::tagRows(c(), warm).empty());
    EXPECT_TRUE(ktest::tagRows(c(), legacy).empty());
    // Five rows, less Favs from the first batch and the two presets under Pads from the second,
    // leave two.
    EXPECT_EQ(rows(), 2);
    // Only the folder removal causes a rebuild; the file removal before it reported changed
    // contents and no folder change.
    EXPECT_EQ(delegate.folders, 1);
}

TEST_F(FileEvents, ARenamedFileKeepsItsIdTagsAndMark) {
    const std::int64_t warm = presetIdOf(c(), "User\\Pads", "Warm Pad");
    impl().setTagInRange(warm, 3);
    const auto tags = ktest::tagRows(c(), warm);
    // The disk is changed first and the event follows, the order in which a real observer reports
    // a rename.
    fs::rename(library / "Pads" / "Warm Pad.vkp", library / "Pads" / "Cold Pad.vkp");
    batch([&](Impl& i) {
        i.onFileRenamed(library / "Pads" / "Warm Pad.vkp", library / "Pads" / "Cold Pad.vkp", 0);
    });
    EXPECT_EQ(presetIdOf(c(), "User\\Pads", "Cold Pad"), warm);
    EXPECT_EQ(ktest::tagRows(c(), warm), tags);
    EXPECT_EQ(marksOf(c(), warm), "3");
    // Still five rows: the old row was changed in place, and no second one was added beside it.
    EXPECT_EQ(rows(), 5);
}

TEST_F(FileEvents, AFileRenamedToAnotherKindOrMovedOutOfTheRootsLeavesTheList) {
    const std::int64_t warm = presetIdOf(c(), "User\\Pads", "Warm Pad");
    impl().setTagInRange(warm, 1);
    fs::rename(library / "Pads" / "Warm Pad.vkp", library / "Pads" / "Warm Pad.txt");
    batch([&](Impl& i) {
        i.onFileRenamed(library / "Pads" / "Warm Pad.vkp", library / "Pads" / "Warm Pad.txt", 0);
    });
    EXPECT_EQ(presetIdOf(c(), "User\\Pads", "Warm Pad"), -1);
    EXPECT_TRUE(ktest::tagRows(c(), warm).empty());

    // Renamed to another preset format: listed as the file it is now.
    ktest::writeFile(library / "Pads" / "Twin.fxp", "CcnK....#AM=Korvane\n#cm=main\nX=1\n");
    const std::int64_t legacy = presetIdOf(c(), "User\\Pads\\Deep", "Legacy");
    fs::rename(library / "Pads" / "Deep" / "Legacy.vkp", library / "Pads" / "Deep" / "Legacy.fxp");
    // The renamed file still holds .vkp text, so it is overwritten with the embedded form that an
    // .fxp is read from. Otherwise it would not count as a preset under its new name.
    ktest::writeFile(library / "Pads" / "Deep" / "Legacy.fxp", "CcnK....#AM=Korvane\n#cm=main\nX=1\n");
    batch([&](Impl& i) {
        i.onFileRenamed(library / "Pads" / "Deep" / "Legacy.vkp", library / "Pads" / "Deep" / "Legacy.fxp",
                        0);
    });
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE name='Legacy';"), 1);
    // In this column 4 stands for the .fxp file and 1 for the .vkp file it was before.
    EXPECT_EQ(intOf(c(), "SELECT format FROM main.presets WHERE name='Legacy';"), 4);
    // The condition names both the id and the old format, so it allows the new row to reuse the id
    // but not the old row to survive.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE presetID=" + std::to_string(legacy) +
                             " AND format=1;"),
              0);

    // Moved within the roots: the folder follows; out of them: gone.
    const std::int64_t strings = presetIdOf(c(), "User\\Other", "Strings");
    // No file is moved on disk here: the row takes its new folder from the two paths of the event
    // and keeps its id.
    batch([&](Impl& i) {
        i.onFileMoved(library / "Other" / "Strings.fxp", library / "Bass" / "Strings.fxp", 0);
    });
    EXPECT_EQ(presetIdOf(c(), "User\\Bass", "Strings"), strings);
    batch([&](Impl& i) {
        i.onFileMoved(library / "Bass" / "Strings.fxp", dir / "Elsewhere" / "Strings.fxp", 0);
    });
    // Searched by name alone, so a row left under any folder would be found.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE name='Strings';"), 0);
}

TEST_F(FileEvents, AModifiedFileIsReadAgainUnderItsIdWithItsMark) {
    const std::int64_t warm = presetIdOf(c(), "User\\Pads", "Warm Pad");
    impl().setTagInRange(warm, 2);
    ktest::writeFile(library / "Pads" / "Warm Pad.vkp", ktest::mainPreset("Changed"));
    batch([&](Impl& i) { i.onFileModified(library / "Pads" / "Warm Pad.vkp", 0); });
    EXPECT_EQ(ktest::textOf(c(), "SELECT author FROM main.presets WHERE presetID=" + std::to_string(warm)),
              "Changed");
    EXPECT_EQ(marksOf(c(), warm), "2");
    // Only a lower bound: the test requires that listeners are told, and leaves open how often.
    EXPECT_GE(delegate.presetLists, 1);
}

TEST_F(FileEvents, RenamedOrMovedFoldersCarryTheirRowsAndANewFolderIsScannedForNewFiles) {
    const std::int64_t legacy = presetIdOf(c(), "User\\Pads\\Deep", "Legacy");
    fs::rename(library / "Pads", library / "Sounds");
    // The old path comes without a trailing separator and the new one with it. Both forms have to
    // lead to the same folder, or the rows would get a wrong path.
    batch([&](Impl& i) { i.onFileRenamed(library / "Pads", library.string() + "/Sounds/", 1); });
    EXPECT_EQ(presetIdOf(c(), "User\\Sounds\\Deep", "Legacy"), legacy);
    EXPECT_GE(presetIdOf(c(), "User\\Sounds", "Warm Pad"), 0);
    // The cache must know the subfolder under its new parent, although the event named only the
    // parent.
    EXPECT_TRUE(impl().folderCacheContains(library / "Sounds" / "Deep"));
    EXPECT_EQ(delegate.folders, 1);

    fs::rename(library / "Sounds", library / "Bass" / "Sounds");
    // This time the folder changes its parent and not its name, so the stored path gains a level:
    // User\Sounds\Deep becomes User\Bass\Sounds\Deep.
    batch([&](Impl& i) { i.onFileMoved(library / "Sounds", library / "Bass" / "Sounds", 1); });
    EXPECT_EQ(presetIdOf(c(), "User\\Bass\\Sounds\\Deep", "Legacy"), legacy);

    // A folder from outside the roots is new to the list: scanned for new files only.
    ktest::writeFile(dir / "Outside" / "Far.vkp", ktest::mainPreset("Far"));
    fs::rename(dir / "Outside", library / "Far");
    const auto before = ktest::presetRows(c());
    batch([&](Impl& i) { i.onFileMoved(dir / "Outside", library / "Far", 1); });
    ktest::waitForScan(impl());
    EXPECT_GE(presetIdOf(c(), "User\\Far", "Far"), 0);
    EXPECT_EQ(presetIdOf(c(), "User\\Bass\\Sounds\\Deep", "Legacy"), legacy);
    // Exactly one row more: the scan added Far and neither dropped nor doubled a preset that was
    // already listed.
    EXPECT_EQ(ktest::presetRows(c()).size(), before.size() + 1);
}

TEST_F(FileEvents, ACreatedFolderEndsTheBatchWithAnAddOnlyRescan) {
    const auto before = ktest::presetRows(c());
    impl().setTagInRange(before.front().id, 1);
    ktest::writeFile(library / "Leads" / "Lead.vkp", ktest::mainPreset("Lee"));
    ktest::LogCapture log;
    // Only the folder is reported and not the file inside it. The preset can therefore come in
    // only through the scan started at the end of the batch.
    batch([&](Impl& i) { i.onFileCreated(library / "Leads", 1); });
    EXPECT_EQ(delegate.folders, 1);
    ktest::waitForScan(impl());
    EXPECT_EQ(log.count("preset scan completed in "), 1);
    EXPECT_GE(presetIdOf(c(), "User\\Leads", "Lead"), 0);
    // Add only: the old rows keep their ids and marks, and there was no dump.
    EXPECT_EQ(presetIdOf(c(), before.front().path, before.front().name), before.front().id);
    EXPECT_EQ(marksOf(c(), before.front().id), "1");
    EXPECT_FALSE(AM_Sqlite::tableExists(c(), "main.favDump"));
}

TEST_F(FileEvents, AnInstallationIsAppliedInOneTransactionUnderTheMutex) {
    const std::int64_t warm = presetIdOf(c(), "User\\Pads", "Warm Pad");
    impl().setTagInRange(warm, 3);
    ktest::writeFile(library / "Pads" / "Warm Pad.vkp", ktest::mainPreset("Installed"));
    ktest::writeFile(library / "Pads" / "Added.vkp", ktest::mainPreset("New"));
    std::vector<std::pair<int, int>> steps;
    std::vector<bool> locked;
    // The first list holds files that are replaced, the second files that are added. The first
    // deliberately names one that has neither a file nor a row, which must not stop the rest.
    impl().applyInTransaction({library / "Pads" / "Warm Pad.vkp", library / "Pads" / "No Row.vkp"},
                              {library / "Pads" / "Added.vkp"}, [&](int last, int index) {
                                  steps.emplace_back(last, index);
                                  bool held = false;
                                  // The probe runs on a thread of its own because a try_lock from
                                  // the thread that already holds the mutex proves nothing: it is
                                  // undefined for a plain mutex and succeeds for a recursive one.
                                  // A lock it does get is given back on the same thread.
                                  std::thread probe([&] {
                                      held = !impl().mutex().try_lock();
                                      if (!held) impl().mutex().unlock();
                                  });
                                  probe.join();
                                  locked.push_back(held);
                              });
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}}));
    EXPECT_EQ(locked, (std::vector<bool>{true, true}));
    EXPECT_EQ(presetIdOf(c(), "User\\Pads", "Warm Pad"), warm);
    EXPECT_EQ(ktest::textOf(c(), "SELECT author FROM main.presets WHERE presetID=" + std::to_string(warm)),
              "Installed");
    EXPECT_EQ(marksOf(c(), warm), "3");
    EXPECT_GE(presetIdOf(c(), "User\\Pads", "Added"), 0);
    // SQLite returns nonzero here when no transaction is open, so the one used for the
    // installation has been ended.
    EXPECT_NE(sqlite3_get_autocommit(c().get()), 0);
}

TEST_F(FileEvents, AReplacedFileThatDoesNotComeBackTakesItsMarksWithIt) {
    // The newest row, whose id the next added preset would be given again.
    const std::int64_t last = intOf(c(), "SELECT MAX(presetID) FROM main.presets;");
    const std::string name =
        ktest::textOf(c(), "SELECT name FROM main.presets WHERE presetID=" + std::to_string(last));
    const std::string folder =
        ktest::textOf(c(), "SELECT path FROM main.presets WHERE presetID=" + std::to_string(last));
    impl().setTagInRange(last, 2);
    const fs::path file = impl().toFileSystemPath(folder) / (name + (name == "Strings" ? ".fxp" : ".vkp"));
    // The path was put together from the row with a chosen extension. If that were wrong, the
    // write below would create a new file instead of emptying the listed one, so the test stops
    // here.
    ASSERT_TRUE(fs::exists(file)) << file;
    ktest::writeFile(file, ""); // an empty file is left out of the list
    ktest::writeFile(library / "Pads" / "Later.vkp", ktest::mainPreset("Later"));
    // The third argument is an empty callback, which the call has to accept. Later.vkp is already
    // on disk but in neither list, so it gets no row yet.
    impl().applyInTransaction({file}, {}, {});
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE presetID=" + std::to_string(last)), 0);
    EXPECT_TRUE(ktest::tagRows(c(), last).empty());
    batch([&](Impl& i) { i.onFileCreated(library / "Pads" / "Later.vkp", 0); });
    const std::int64_t later = presetIdOf(c(), "User\\Pads", "Later");
    // Without the reused id the last check would prove nothing, so this is an ASSERT. If the
    // highest id was 5 and its row is gone, the next insert gets 5 again and would inherit any
    // mark left behind.
    ASSERT_EQ(later, last);
    EXPECT_EQ(marksOf(c(), later), "");
}

TEST_F(FileEvents, FilesNamedLikeSideFilesNeverEnter) {
    ktest::writeFile(library / "Pads" / "._Side.vkp", ktest::mainPreset("Side"));
    // The same rule is checked on three ways in: reading a file directly, adding it with an
    // installation, and renaming a listed preset to such a name.
    EXPECT_FALSE(impl().readPresetFile(library / "Pads", "._Side", ".vkp"));
    impl().applyInTransaction({}, {library / "Pads" / "._Side.vkp"}, {});
    fs::rename(library / "Pads" / "Warm Pad.vkp", library / "Pads" / "._Warm Pad.vkp");
    batch([&](Impl& i) {
        i.onFileRenamed(library / "Pads" / "Warm Pad.vkp", library / "Pads" / "._Warm Pad.vkp", 0);
    });
    // An underscore matches any character in LIKE, so it is escaped to mean itself; otherwise
    // every name that starts with a dot would count.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE name LIKE '.\\_%' ESCAPE '\\';"), 0);
    // The old name must be gone as well: the rename takes the preset off the list instead of
    // leaving its row as it was.
    EXPECT_EQ(presetIdOf(c(), "User\\Pads", "Warm Pad"), -1);
}

} // namespace
