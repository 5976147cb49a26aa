// The preset database object: construction, lock, open and upgrade, and the scan thread, on real
// database files in a temporary folder.
#include "presetdb/AM_PresetDatabase.h"

#include "PresetDbTestSupport.h"
#include "foundation/AM_ThreadName.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using AM_Presets::Database;
using Impl = AM_Presets::Database::Impl;
using ktest::intOf;
using ktest::textOf;

// Members are set up in order, so dir must come before the paths built from it. Each test gets its
// own folder, and databases made in a test body are gone before the folder is.
struct PresetDatabase : ::testing::Test {
    ktest::TempDir dir;
    fs::path dbPath = dir / "Presets.presetsdb";
    fs::path tagDefinition = dir / "Korvane_Presets.tags";
    fs::path tagsDatabase = dir / "Korvane_Presets.tagsdb";
    fs::path nksMap = dir / "Korvane.nksmap";
    // make() hands over whatever steps points to at that moment. A test that assigns a new object
    // before make() counts from zero for the next database.
    std::shared_ptr<ktest::ScriptedSteps> steps = std::make_shared<ktest::ScriptedSteps>();

    std::unique_ptr<Database> make() { return std::make_unique<Database>(dbPath, steps); }
    bool openDb(Database& db, bool scanOnStartup = false) {
        return db.open(tagDefinition, nksMap, false, scanOnStartup, false);
    }
    AM_Sqlite::Connection raw() { return AM_Sqlite::open(dbPath.string()); }

    // A current file whose scan has finished with the tags stamp of the tags database.
    void prepareCurrentFile(std::int64_t stamp = 777) {
        // The tags database must carry the same stamp as tagCreate below; a difference makes the
        // next open rescan, as AChangedTagStampMarksTheRowsStaleAndRescans shows.
        ktest::makeTagsDatabase(tagsDatabase, stamp);
        {
            // The block destroys the database, which releases the lock for the test's own object.
            // This open also leaves count at 1.
            auto db = make();
            ASSERT_TRUE(openDb(*db));
            db->impl().abortScan();
        }
        const auto c = raw();
        // The aborted scan leaves flag 1, which the next open would treat as a crash. Setting it
        // to 0 makes the scan look finished.
        ktest::execSql(c,
                       "UPDATE main.globals SET scan=0, tagCreate=" + std::to_string(stamp) + ", lastUp=0;");
        // Fresh steps, so the scan and dumps of this preparation do not enter the test's counts.
        steps = std::make_shared<ktest::ScriptedSteps>();
    }
};

TEST_F(PresetDatabase, ConstructionSetsUpTheConnectionAndTheSlots) {
    auto db = make();
    Impl& impl = db->impl();
    const auto& c = impl.connection();
    EXPECT_EQ(intOf(c, "PRAGMA foreign_keys;"), 0);
    EXPECT_EQ(intOf(c, "PRAGMA synchronous;"), 3);
    EXPECT_EQ(AM_Sqlite::journalMode(c), AM_Sqlite::Wal);
    EXPECT_EQ(impl.scanState(), Impl::kClosed);
    EXPECT_EQ(impl.publishedState(), Impl::kRebuild);
    EXPECT_STREQ(impl.insertStatement().sql(),
                 "INSERT INTO main.presets (presetID, name, format, path, last, author, "
                 "desc, use, bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);");
    // The tagID limit stands in the ON clause, so a preset without such a tag still gives one row,
    // with a NULL tagID. In the WHERE clause it would drop that preset.
    EXPECT_STREQ(
        impl.listEntryStatement().sql(),
        "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN tagMap m ON "
        "m.presetID = p.presetID AND m.tagID < 10000 WHERE p.presetID=?;");
    EXPECT_STREQ(impl.metaStatement().sql(),
                 "SELECT author, desc, use, bank FROM main.presets WHERE presetID=?;");
    EXPECT_STREQ(impl.tagsStatement().sql(),
                 "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;");
    // The text is set at construction but preparing waits, since main.presets does not exist in
    // this new file yet.
    EXPECT_FALSE(impl.insertStatement().prepared());
    // A true zero, a NULL and a query without rows all come back as 0.
    EXPECT_EQ(db->count("SELECT count(*) FROM sqlite_master WHERE name='none';"), 0);
    EXPECT_EQ(db->count("SELECT NULL;"), 0);
    EXPECT_EQ(db->count("SELECT 1 WHERE 0;"), 0);
}

// The stand-ins for databases that cannot be opened: each holds its own tables whatever else is
// open, leaves no lock file in the current folder (which may not be writable), and a count that
// cannot be answered is none, said in the log, not an exception.
TEST_F(PresetDatabase, InMemoryStandInsNeedNoLockFileAndEachHoldsItsTables) {
    // The lock file is the database path plus .lock, so this is the name that :memory: would
    // produce. It must be absent beforehand for the later check to mean anything.
    const fs::path lockInCurrentFolder = fs::current_path() / ":memory:.lock";
    ASSERT_FALSE(fs::exists(lockInCurrentFolder));
    Database first(":memory:", steps), second(":memory:", steps);
    EXPECT_TRUE(first.open(tagDefinition, nksMap, false, false, false));
    EXPECT_TRUE(second.open(tagDefinition, nksMap, false, false, false));
    EXPECT_FALSE(fs::exists(lockInCurrentFolder));
    for (Database* db : {&first, &second}) {
        EXPECT_EQ(db->count("SELECT count(*) FROM main.presets;"), 0);
        EXPECT_EQ(db->count("SELECT count(*) FROM main.globals;"), 1);
        ktest::LogCapture log;
        EXPECT_EQ(db->count("SELECT count(*) FROM main.noSuchTable;"), 0);
        EXPECT_TRUE(log.contains("ERROR: preset database count failed:"));
    }
}

TEST_F(PresetDatabase, AFileThatIsNoDatabaseRaisesAndIsKept) {
    // A fixed pattern. Byte 0 is 13 and byte 1 is 151 (7932 % 251), so the file cannot begin with
    // the SQLite header text.
    std::string garbage(3000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    ktest::writeFile(dbPath, garbage);
    EXPECT_THROW(make(), AM_Sqlite::exceptions::notadb);
    EXPECT_EQ(ktest::readFile(dbPath), garbage);

    // A real database cut short inside its first page.
    const fs::path whole = dir / "whole.presetsdb";
    {
        const auto c = AM_Sqlite::open(whole.string());
        ktest::execSql(c, "CREATE TABLE t(x TEXT); INSERT INTO t VALUES(printf('%.2000c', 'x'));");
    }
    // The first 2000 bytes still hold the SQLite header, so the error is corrupt, not notadb.
    const std::string truncated = ktest::readFile(whole).substr(0, 2000);
    ktest::writeFile(dbPath, truncated);
    EXPECT_THROW(make(), AM_Sqlite::exceptions::corrupt);
    EXPECT_EQ(ktest::readFile(dbPath), truncated);
}

TEST_F(PresetDatabase, ANewFileGetsGlobalsAndPresetTablesAndAFullScan) {
    std::string scanThread;
    bool ownConnection = false;
    // Runs on the scan thread and writes locals of the test by reference. They may be read only
    // after abortScan has returned.
    steps->scanBody = [&](Impl& impl, const AM_Presets::ScanRequest& request) {
        scanThread = AM_STD::threadName();
        ownConnection = request.connection && request.connection != impl.connection();
    };
    const std::int64_t before = std::time(nullptr);
    ktest::LogCapture log;
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    EXPECT_FALSE(log.contains("Recovering")) << "a new file recovers from nothing: " << log.joined();
    Impl& impl = db->impl();
    EXPECT_EQ(impl.scanState(), Impl::kRebuild);
    EXPECT_EQ(impl.publishedState(), Impl::kRebuild);
    EXPECT_TRUE(impl.holdsLock());
    impl.abortScan();
    EXPECT_EQ(steps->scans, 1);
    // Across these tests the table check seen by the scan is 0 for a new file, 1 after an old
    // version and 2 for a current file.
    EXPECT_EQ(steps->lastTableCheck, 0);
    EXPECT_EQ(scanThread, "tavr preset scan");
    EXPECT_TRUE(ownConnection);
    EXPECT_EQ(steps->favouriteDumps, 0);
    EXPECT_EQ(steps->tagBuilds, 1);

    const auto& c = impl.connection();
    AM_Sqlite::Statement row(
        c, "SELECT version, product, creation, lastUp, count, dbcc, scan, tagCreate FROM main.globals;");
    ASSERT_EQ(row.step(), SQLITE_ROW);
    EXPECT_EQ(row.columnInt64(0), 9);
    // The product column holds the canonical path of the file. Comparing with canonical() keeps
    // the test right when the temporary folder is reached through a symbolic link.
    EXPECT_EQ(row.columnText(1), fs::canonical(dbPath).string());
    EXPECT_GE(row.columnInt64(2), before);
    EXPECT_EQ(row.columnInt64(3), row.columnInt64(2));
    EXPECT_EQ(row.columnInt64(4), 1);
    EXPECT_EQ(row.columnInt64(5), 0);
    // The flag is still 1 after abortScan, so a later open can tell that the first scan never
    // finished.
    EXPECT_EQ(row.columnInt64(6), 1);
    EXPECT_EQ(row.columnInt64(7), 0);
    EXPECT_EQ(row.step(), SQLITE_DONE);
    EXPECT_TRUE(AM_Sqlite::tableExists(c, "main.presets"));
    EXPECT_TRUE(AM_Sqlite::tableExists(c, "main.tagMap"));
    for (const char* index : {"idi", "idb", "idx", "idp", "idt"})
        EXPECT_TRUE(AM_Sqlite::objectExists(c, index, "index")) << index;
}

TEST_F(PresetDatabase, ReopeningACurrentReadyFileCountsTheOpenAndNeedsNoScan) {
    prepareCurrentFile();
    const std::int64_t before = std::time(nullptr);
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    Impl& impl = db->impl();
    EXPECT_EQ(impl.scanState(), Impl::kReady);
    EXPECT_FALSE(impl.hasScanThread());
    EXPECT_EQ(steps->favouriteDumps, 1);
    EXPECT_TRUE(impl.tagsAttached());
    const auto& c = impl.connection();
    // One open came from prepareCurrentFile and one from this test.
    EXPECT_EQ(intOf(c, "SELECT count FROM main.globals;"), 2);
    EXPECT_GE(intOf(c, "SELECT lastUp FROM main.globals;"), before);
    EXPECT_EQ(intOf(c, "SELECT scan FROM main.globals;"), 0);
}

TEST_F(PresetDatabase, ScanOnStartupRescansACurrentFileInRefreshState) {
    prepareCurrentFile();
    auto db = make();
    ASSERT_TRUE(openDb(*db, true));
    Impl& impl = db->impl();
    EXPECT_EQ(impl.scanState(), Impl::kRefresh);
    EXPECT_EQ(impl.publishedState(), Impl::kRefresh);
    // A rescan of a current file writes flag 2, where the first scan of a new file writes 1.
    EXPECT_EQ(intOf(impl.connection(), "SELECT scan FROM main.globals;"), 2);
    impl.abortScan();
    EXPECT_EQ(steps->scans, 1);
    EXPECT_EQ(steps->lastTableCheck, 2);
}

TEST_F(PresetDatabase, OldVersionsAreRebuiltAndVeryOldOnesLoseTheirTagTables) {
    for (const int version : {8, 2}) {
        SCOPED_TRACE(version);
        fs::remove(dbPath);
        {
            const auto c = raw();
            // The count of 40 and the preset Old are markers: after the rebuild count is 1, not
            // 41, and no preset is left.
            ktest::execSql(
                c, "CREATE TABLE main.globals(version INT NOT NULL, count INT); INSERT INTO globals VALUES(" +
                       std::to_string(version) +
                       ", 40);"
                       "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY, name TEXT);"
                       "INSERT INTO presets VALUES(1, 'Old');"
                       "CREATE TABLE main.tags(x); CREATE TABLE main.tagGroups(x); CREATE TABLE "
                       "main.search(x);");
        }
        steps = std::make_shared<ktest::ScriptedSteps>();
        auto db = make();
        ASSERT_TRUE(openDb(*db));
        Impl& impl = db->impl();
        impl.abortScan();
        const auto& c = impl.connection();
        EXPECT_EQ(steps->lastTableCheck, 1);
        EXPECT_EQ(steps->favouriteDumps, 1);
        EXPECT_EQ(impl.scanState(), Impl::kRebuild);
        EXPECT_EQ(intOf(c, "SELECT version FROM main.globals;"), 9);
        EXPECT_EQ(intOf(c, "SELECT count FROM main.globals;"), 1);
        EXPECT_EQ(intOf(c, "SELECT scan FROM main.globals;"), 1);
        EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.presets;"), 0);
        EXPECT_FALSE(AM_Sqlite::tableExists(c, "main.search"));
        // The comparison is true for 8 and false for 2, so the newer file keeps tags and tagGroups
        // and the older one loses them, while search is dropped in both.
        EXPECT_EQ(AM_Sqlite::tableExists(c, "main.tags"), version >= 3);
        EXPECT_EQ(AM_Sqlite::tableExists(c, "main.tagGroups"), version >= 3);
    }
}

TEST_F(PresetDatabase, AMissingIndexIsRepairedExceptIdb) {
    prepareCurrentFile();
    {
        const auto c = raw();
        // Both are dropped, but just one warning may appear, since open repairs idp and passes
        // over idb.
        ktest::execSql(c, "DROP INDEX idp; DROP INDEX idb;");
    }
    ktest::LogCapture log;
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    const auto& c = db->impl().connection();
    EXPECT_TRUE(log.contains("WARNING: index idp didn't exist. Trying to create.")) << log.joined();
    EXPECT_EQ(log.count("didn't exist"), 1);
    EXPECT_TRUE(AM_Sqlite::objectExists(c, "idp", "index"));
    EXPECT_FALSE(AM_Sqlite::objectExists(c, "idb", "index"));
}

TEST_F(PresetDatabase, TheScanFlagFoundAtOpenDecidesTheRecovery) {
    struct Case {
        int flag;
        const char* line;
        int state;
        bool scans;
    };
    // Flags 1, 2 and 3 lead to a rescan in kRefresh, 1 and 2 with the crash message and 3 with the
    // milder one. The value 7 behaves like 0: no message, no scan.
    const Case cases[] = {
        {1, "ALERT! Recovering database from crash or misbehaving host...", Impl::kRefresh, true},
        {2, "ALERT! Recovering database from crash or misbehaving host...", Impl::kRefresh, true},
        {3, "Recovering database from quitting while scanning...", Impl::kRefresh, true},
        {7, nullptr, Impl::kReady, false},
        {0, nullptr, Impl::kReady, false},
    };
    prepareCurrentFile();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.flag);
        ktest::execSql(raw(), "UPDATE main.globals SET scan=" + std::to_string(k.flag) + ";");
        steps = std::make_shared<ktest::ScriptedSteps>();
        ktest::LogCapture log;
        auto db = make();
        ASSERT_TRUE(openDb(*db));
        Impl& impl = db->impl();
        EXPECT_EQ(impl.scanState(), k.state);
        EXPECT_EQ(impl.hasScanThread(), k.scans);
        if (k.line) {
            EXPECT_TRUE(log.contains(k.line)) << log.joined();
        } else {
            EXPECT_FALSE(log.contains("Recovering database")) << log.joined();
        }
        impl.abortScan();
        EXPECT_EQ(steps->scans, k.scans ? 1 : 0);
        ktest::execSql(impl.connection(), "UPDATE main.globals SET scan=0;");
    }
}

TEST_F(PresetDatabase, AChangedTagStampMarksTheRowsStaleAndRescans) {
    prepareCurrentFile(777);
    ktest::makeTagsDatabase(tagsDatabase, 778);
    ktest::LogCapture log;
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    Impl& impl = db->impl();
    EXPECT_TRUE(log.contains("TagsDB and PresetDB out of sync (tag creation changed). Requires scanning..."));
    EXPECT_EQ(impl.scanState(), Impl::kRebuild);
    // The state is kRebuild because the old rows are stale against the new tags, yet the flag in
    // the file is 2, not 1.
    EXPECT_EQ(intOf(impl.connection(), "SELECT scan FROM main.globals;"), 2);
    impl.abortScan();
    EXPECT_EQ(steps->scans, 1);
}

TEST_F(PresetDatabase, AMissingTagsDatabaseIsNotCreatedByAttaching) {
    ktest::LogCapture log;
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    db->impl().abortScan();
    EXPECT_FALSE(db->impl().tagsAttached());
    // By default SQLite creates a missing file when it is attached by name, so the absence has to
    // be checked.
    EXPECT_FALSE(fs::exists(tagsDatabase));
    EXPECT_TRUE(log.contains("not found")) << log.joined();
    // Without tags the tag rows cannot be current.
    EXPECT_FALSE(db->impl().tagDatabaseUnchanged());
}

TEST_F(PresetDatabase, ASecondOpenOnlyReloadsTheSearchLists) {
    prepareCurrentFile();
    auto db = make();
    ktest::RecordingDelegate one, two;
    ASSERT_TRUE(openDb(*db));
    // The delegates join after the first open, so they count just the reload of the second.
    db->addUpdatesDelegate(&one, nullptr);
    db->addUpdatesDelegate(&two, nullptr);
    // The request to scan on startup is ignored on an open database: the call returns false and
    // starts no thread, and count stays at 2.
    EXPECT_FALSE(openDb(*db, true));
    EXPECT_EQ(steps->reloads, 1);
    EXPECT_EQ(one.searches, 1);
    EXPECT_EQ(two.searches, 1);
    EXPECT_FALSE(db->impl().hasScanThread());
    EXPECT_EQ(intOf(db->impl().connection(), "SELECT count FROM main.globals;"), 2);
}

TEST_F(PresetDatabase, ASecondDatabaseObjectFollowsTheHolderAndWritesOnlyTheOpenCount) {
    prepareCurrentFile();
    auto holder = make();
    ASSERT_TRUE(openDb(*holder));
    ktest::execSql(holder->impl().connection(), "UPDATE main.globals SET dbcc=42, lastUp=0;");
    for (const int flag : {0, 2, 1, 3}) {
        SCOPED_TRACE(flag);
        ktest::execSql(holder->impl().connection(),
                       "UPDATE main.globals SET scan=" + std::to_string(flag) + ";");
        const std::int64_t count = intOf(holder->impl().connection(), "SELECT count FROM main.globals;");
        auto otherSteps = std::make_shared<ktest::ScriptedSteps>();
        // The lock also keeps apart two objects in one process. The follower is destroyed at the
        // end of each round, while holder keeps the lock throughout.
        Database other(dbPath, otherSteps);
        // False here marks a follower, not a failure: count still goes up and the search lists are
        // loaded once. The scan on startup it asks for does not run.
        EXPECT_FALSE(other.open(tagDefinition, nksMap, false, true, false));
        Impl& impl = other.impl();
        EXPECT_FALSE(impl.holdsLock());
        // With flag 1 or 3 the rows are not usable and the follower reports kRebuild; with 0 or 2
        // it reports kWait.
        EXPECT_EQ(impl.scanState(), (flag == 1 || flag == 3) ? Impl::kRebuild : Impl::kWait);
        EXPECT_FALSE(impl.hasScanThread());
        EXPECT_EQ(otherSteps->favouriteDumps, 0);
        EXPECT_EQ(otherSteps->tagBuilds, 0);
        EXPECT_EQ(otherSteps->searchListLoads, std::vector<bool>{false});
        const auto& c = holder->impl().connection();
        EXPECT_EQ(intOf(c, "SELECT count FROM main.globals;"), count + 1);
        EXPECT_GT(intOf(c, "SELECT lastUp FROM main.globals;"), 0);
        EXPECT_EQ(intOf(c, "SELECT dbcc FROM main.globals;"), 42);
        EXPECT_EQ(intOf(c, "SELECT scan FROM main.globals;"), flag);
    }
}

TEST_F(PresetDatabase, ANonHolderCreatesNoTablesInAFileTheHolderIsBuilding) {
    // Taking the lock file directly plays the other process, one that has not created its tables
    // yet.
    AM_FileLock otherProcess(fs::path(dbPath.string() + ".lock"));
    ASSERT_TRUE(otherProcess.lock());
    auto db = make();
    ktest::LogCapture log;
    EXPECT_FALSE(openDb(*db));
    const auto& c = db->impl().connection();
    EXPECT_FALSE(AM_Sqlite::tableExists(c, "main.globals"));
    EXPECT_FALSE(AM_Sqlite::tableExists(c, "main.presets"));
    // The holder's scan of new tables is running (or about to): the rows are not usable.
    EXPECT_EQ(db->impl().scanState(), Impl::kRebuild);
}

TEST_F(PresetDatabase, TheLastHolderDeletesTheLockFile) {
    const fs::path lockFile = dbPath.string() + ".lock";
    {
        auto db = make();
        ASSERT_TRUE(openDb(*db));
        EXPECT_TRUE(fs::exists(lockFile));
        // Asking again for a lock already held gives false but does not release it.
        EXPECT_FALSE(db->impl().lock().lock());
        EXPECT_TRUE(db->impl().holdsLock());
    }
    EXPECT_FALSE(fs::exists(lockFile));
    // A lock file left by a crashed process is taken by the next one.
    ktest::writeFile(lockFile, "");
    auto db = make();
    EXPECT_TRUE(openDb(*db));
}

TEST_F(PresetDatabase, AbortLogsAndWaitsForTheScan) {
    std::atomic<bool> finished{false};
    // The body ends only when an abort is requested, so the scan cannot have finished by the check
    // of scanning() or before db is destroyed.
    steps->scanBody = [&](Impl& impl, const AM_Presets::ScanRequest&) {
        while (!impl.abortRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    };
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    EXPECT_TRUE(db->impl().scanning());
    ktest::LogCapture log;
    // The destructor requests the abort and waits for the thread; without the wait, finished could
    // still be false on the next line.
    db.reset();
    EXPECT_TRUE(finished);
    EXPECT_EQ(log.count("waiting for preset scan to abort..."), 1);
}

// The scan writes inside one long transaction; a write of the GUI thread meanwhile must neither
// land inside it nor fail because a transaction is already open.
TEST_F(PresetDatabase, TheScanWritesThroughItsOwnConnection) {
    std::mutex m;
    std::condition_variable cv;
    bool inTransaction = false;
    steps->scanBody = [&](Impl&, const AM_Presets::ScanRequest& request) {
        AM_Sqlite::endTransaction transaction(request.connection);
        ktest::execSql(request.connection, "INSERT INTO main.presets (presetID, name, format, path, last) "
                                           "VALUES(1, 'Scanned', 1, 'x', 0);");
        {
            std::lock_guard<std::mutex> lock(m);
            inTransaction = true;
        }
        cv.notify_all();
        // The transaction stays open for 150 ms so that the GUI write starts while it is running.
        // SQLite allows one writer at a time, so that write has to wait for the rollback.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        transaction.rollback(); // the scan gives up its own work only
    };
    auto db = make();
    ASSERT_TRUE(openDb(*db));
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return inTransaction; });
    }
    const auto& c = db->impl().connection();
    AM_Sqlite::endTransaction gui(c);
    ktest::execSql(c, "INSERT INTO main.tagMap (presetID, tagID) VALUES(9, 1);");
    gui.commit();
    db->impl().abortScan();
    // The tag row survives and the scanned preset is gone. On a shared connection the scan's
    // rollback could have taken the tag row with it.
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.tagMap;"), 1);
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.presets;"), 0);
}

TEST_F(PresetDatabase, ScanRootsAreKeptOncePerDatabaseRoot) {
    auto db = make();
    db->addScanRoot("tavr.com", dir.path() / "a");
    db->addScanRoot("user", dir.path() / "b");
    db->addScanRoot("tavr.com", dir.path() / "c");
    // Three calls leave two entries: the third repeats the first name, and its path c is ignored
    // in favour of a.
    ASSERT_EQ(db->impl().scanRoots().size(), 2u);
    EXPECT_EQ(db->impl().scanRoots()[0].second, dir.path() / "a");
}

} // namespace
