// The change counter, the timer tick that follows the scan state, its broadcast and the
// notifications of the update delegates.
#include "PresetDbTestSupport.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using AM_Presets::Database;
using Impl = AM_Presets::Database::Impl;
using ktest::intOf;

// Runs the database on scripted steps, with the scan started by opening already aborted, so the
// tests alone drive the ticks and the scan flag. Members are destroyed in reverse order, which
// closes db before dir goes away.
struct DatabaseChanges : ::testing::Test {
    ktest::TempDir dir;
    fs::path dbPath = dir / "Presets.presetsdb";
    std::shared_ptr<ktest::ScriptedSteps> steps = std::make_shared<ktest::ScriptedSteps>();
    std::unique_ptr<Database> db;

    void SetUp() override {
        db = std::make_unique<Database>(dbPath, steps);
        ASSERT_TRUE(db->open(dir / "x.tags", dir / "x.nksmap", false, false, false));
        db->impl().abortScan();
    }
    Impl& impl() { return db->impl(); }
    const AM_Sqlite::Connection& c() { return db->impl().connection(); }
};

// The count in the table and the one in memory rise together, so that a database does not take its
// own change for somebody else's.
TEST_F(DatabaseChanges, BumpRaisesTheStoredAndTheLocalCount) {
    EXPECT_EQ(impl().readChangeCounter(), 0);
    impl().bumpChangeCounter();
    impl().bumpChangeCounter();
    EXPECT_EQ(impl().readChangeCounter(), 2);
    EXPECT_EQ(impl().localChangeCount(), 2);
}

int gRefusedTries = 0;
// Callable from SQL as countTry(). The count lives outside the database, so it survives the
// rollback of the statement that raised it.
void countTry(sqlite3_context* context, int, sqlite3_value**) {
    ++gRefusedTries;
    sqlite3_result_null(context);
}

TEST_F(DatabaseChanges, ARefusedBumpIsTriedTenTimesThenGivenUp) {
    gRefusedTries = 0;
    ASSERT_EQ(
        sqlite3_create_function(c().get(), "countTry", 0, SQLITE_UTF8, nullptr, &countTry, nullptr, nullptr),
        SQLITE_OK);
    // The trigger counts first and aborts afterwards, so each refused UPDATE is counted once.
    ktest::execSql(c(), "CREATE TRIGGER refuse BEFORE UPDATE ON globals BEGIN SELECT countTry(); "
                        "SELECT RAISE(ABORT, 'refused'); END;");
    ktest::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(impl().bumpChangeCounter());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(gRefusedTries, 10);
    // Ten tries have nine pauses between them: 9 x 10 ms = 90 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(90)) << "the tries were not 10 ms apart";
    // The local count follows only a stored bump. Raising it after a failure would put it ahead of
    // the table.
    EXPECT_EQ(impl().localChangeCount(), 0);
    EXPECT_TRUE(log.contains("could not raise the preset database change counter")) << log.joined();
    ktest::execSql(c(), "DROP TRIGGER refuse;");
    impl().bumpChangeCounter();
    // The result is 1 and not 11, so none of the refused tries left anything behind.
    EXPECT_EQ(impl().readChangeCounter(), 1);
}

// A missing row is an error here and is not read as a count of 0. The timer tick is more lenient:
// it answers an emptied table with the wait state.
TEST_F(DatabaseChanges, ReadingTheCounterWithoutARowRaises) {
    ktest::execSql(c(), "DELETE FROM main.globals;");
    EXPECT_THROW(impl().readChangeCounter(), AM_Sqlite::sqlite_exception);
}

TEST_F(DatabaseChanges, ARegisteredDelegateLearnsThePublishedStateAndTheTimerJoinsTheList) {
    ktest::RecordingDelegate one;
    ktest::RecordingIdleList idle;
    db->addUpdatesDelegate(&one, &idle);
    // Registering calls the delegate at once with the state last published, so a late arrival need
    // not wait for the next change.
    EXPECT_EQ(one.states, std::vector<int>{Impl::kRebuild});
    ASSERT_EQ(idle.tasks.size(), 1u);
    EXPECT_EQ(idle.tasks[0], static_cast<AM_TimerClient*>(&impl()));
    db->removeUpdatesDelegate(&one, &idle);
    EXPECT_TRUE(idle.tasks.empty());
    EXPECT_TRUE(impl().delegates().empty());
}

TEST_F(DatabaseChanges, TheTickFollowsTheScanFlagAndPublishesEachChangeOnce) {
    ktest::RecordingDelegate one;
    db->addUpdatesDelegate(&one, nullptr);
    // Drops the state reported on registration, leaving only what the ticks publish.
    one.states.clear();
    struct Step {
        int flag;
        int state;
    };
    for (const Step s : {Step{1, Impl::kWait}, Step{2, Impl::kWait}, Step{3, Impl::kWait},
                         Step{0, Impl::kReady}, Step{0, Impl::kReady}}) {
        ktest::execSql(c(), "UPDATE main.globals SET scan=" + std::to_string(s.flag) + ";");
        EXPECT_TRUE(impl().onTimer());
        EXPECT_EQ(impl().scanState(), s.state) << s.flag;
    }
    // Five ticks give two broadcasts: the state stays at wait over the first three and at ready
    // over the last two, and a repeated state is not published again.
    EXPECT_EQ(one.states, (std::vector<int>{Impl::kWait, Impl::kReady}));
    EXPECT_EQ(impl().publishedState(), Impl::kReady);
}

// Another process's connection: its writes, a schema change and an emptied table each reach the
// next tick, and the tick's reading leaves no snapshot behind that would hold up a checkpoint.
TEST_F(DatabaseChanges, TheTickFollowsAnotherConnectionsScanFlag) {
    const AM_Sqlite::Connection other = AM_Sqlite::open(dbPath.string());
    struct Step {
        const char* sql;
        int state;
    };
    // The ALTER TABLE step changes the schema under whatever statement the tick has prepared, and
    // the tick must still read the new flag. The last step leaves no row to read, which counts as
    // wait and not as ready.
    for (const Step s :
         {Step{"UPDATE main.globals SET scan=2;", Impl::kWait},
          Step{"UPDATE main.globals SET scan=0;", Impl::kReady},
          Step{"ALTER TABLE main.globals ADD COLUMN later INT; UPDATE main.globals SET scan=1;", Impl::kWait},
          Step{"UPDATE main.globals SET scan=0;", Impl::kReady},
          Step{"DELETE FROM main.globals;", Impl::kWait}}) {
        ktest::execSql(other, s.sql);
        ktest::LogCapture log;
        EXPECT_TRUE(impl().onTimer());
        EXPECT_EQ(impl().scanState(), s.state) << s.sql;
    }
    // The first column of the result is SQLite's busy flag. It would be 1 if a read transaction
    // left open by the tick kept the checkpoint from finishing.
    AM_Sqlite::Statement checkpoint(other, "PRAGMA main.wal_checkpoint(TRUNCATE);");
    ASSERT_EQ(checkpoint.step(), SQLITE_ROW);
    EXPECT_EQ(checkpoint.columnInt64(0), 0) << "the checkpoint was held up by a reader";
    // Finished before the DROP, because SQLite can refuse to drop a table while the same
    // connection has a statement running.
    checkpoint.release();
    EXPECT_NO_THROW(ktest::execSql(other, "DROP TABLE main.globals;"));
}

// Trace callback: SQLite hands back the pointer given to sqlite3_trace_v2 as the second argument,
// here the int to raise.
int countStatement(unsigned, void* count, void*, void*) {
    ++*static_cast<int*>(count);
    return 0;
}

TEST_F(DatabaseChanges, AQuietDatabaseIsNotReadUntilAnotherConnectionWrites) {
    const AM_Sqlite::Connection other = AM_Sqlite::open(dbPath.string());
    for (int i = 0; i < 2; ++i)
        impl().onTimer(); // publishes the opened state
    // Files last written a while ago: the time granule of a fresh write no longer applies.
    const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    // Both files are set back, because in WAL mode a write lands in the -wal file first and the
    // main file alone would not tell the whole story.
    for (const fs::path& file : {dbPath, fs::path(dbPath.string() + "-wal")})
        fs::last_write_time(file, past);
    impl().onTimer(); // the files moved since the last look
    int statements = 0;
    // Tracing starts only after the settling tick above, whose own reading must not be counted.
    sqlite3_trace_v2(c().get(), SQLITE_TRACE_STMT, &countStatement, &statements);
    for (int i = 0; i < 3; ++i)
        impl().onTimer();
    EXPECT_EQ(statements, 0) << "a quiet tick ran SQL";
    // This write runs on the other connection, which is not traced, so the statements counted
    // afterwards come from the tick.
    ktest::execSql(other, "UPDATE main.globals SET scan=2;");
    impl().onTimer();
    // The trace holds a pointer to a local variable, while the connection lives on in the fixture.
    // It has to be switched off before the test body ends.
    sqlite3_trace_v2(c().get(), 0, nullptr, nullptr);
    EXPECT_GE(statements, 1);
    EXPECT_EQ(impl().scanState(), Impl::kWait);
}

// A quiet tick neither runs SQL nor looks at the database's files; another connection's write is
// still seen by the next tick.
TEST_F(DatabaseChanges, AQuietTickLooksAtNoDatabaseFileAndTheNextTickSeesAWrite) {
    const AM_Sqlite::Connection other = AM_Sqlite::open(dbPath.string());
    for (int i = 0; i < 3; ++i)
        impl().onTimer(); // publishes the opened state, starts the watch
    // Without a running watch the look count below would prove nothing, so the test stops here.
    ASSERT_TRUE(impl().fileStamp().watching());
    // Taken after the first ticks, since only the looks made during the quiet ticks matter.
    const std::uint64_t looks = impl().fileStamp().fileLooks();
    int statements = 0;
    sqlite3_trace_v2(c().get(), SQLITE_TRACE_STMT, &countStatement, &statements);
    for (int i = 0; i < 5; ++i)
        impl().onTimer();
    EXPECT_EQ(statements, 0) << "a quiet tick ran SQL";
    EXPECT_EQ(impl().fileStamp().fileLooks(), looks) << "a quiet tick looked at the database files";
    ktest::execSql(other, "UPDATE main.globals SET scan=2;");
    // No pause separates the write from this tick: the change must already be noticeable when the
    // write returns.
    impl().onTimer();
    sqlite3_trace_v2(c().get(), 0, nullptr, nullptr);
    EXPECT_GE(statements, 1);
    EXPECT_EQ(impl().scanState(), Impl::kWait);
}

TEST_F(DatabaseChanges, PublishingReadyReloadsTheStoredDirectoryCache) {
    Database::DirectoryCache tree;
    tree.children.emplace_back("/presets/Factory", "tavr.com\\Factory");
    impl().saveDirectoryCache(tree, c(), false);
    // Clearing the flag moves the next tick to ready, and publishing that state is what reads the
    // tree back from the table.
    ktest::execSql(c(), "UPDATE main.globals SET scan=0;");
    impl().onTimer();
    ASSERT_EQ(impl().storedDirectoryCache().children.size(), 1u);
    EXPECT_TRUE(impl().storedDirectoryCacheValid());
}

TEST_F(DatabaseChanges, DuringABroadcastListNotificationsReachOnlyTheRequester) {
    ktest::RecordingDelegate one, two;
    db->addUpdatesDelegate(&one, nullptr);
    db->addUpdatesDelegate(&two, nullptr);
    // Runs in the middle of the broadcast, so both notifications are sent while the states are
    // still being handed out.
    one.onState = [&](int) {
        impl().notifyPresetListChanged(&one);
        impl().notifyFolderContentChanged(&one);
    };
    impl().setScanState(Impl::kRefresh);
    // Both delegates learn the new state, but the list notifications sent from within reach only
    // the one that asked.
    impl().publishScanState();
    EXPECT_EQ(one.presetLists, 1);
    EXPECT_EQ(one.folderContents, 1);
    EXPECT_EQ(two.presetLists, 0);
    EXPECT_EQ(two.folderContents, 0);
    EXPECT_EQ(two.states.back(), Impl::kRefresh);

    // Outside a broadcast the argument no longer narrows the audience: naming one reaches both
    // delegates, as does passing null.
    impl().notifyPresetListChanged(&one);
    impl().notifyFolderContentChanged(nullptr);
    impl().notifySearchesChanged();
    EXPECT_EQ(one.presetLists, 2);
    EXPECT_EQ(two.presetLists, 1);
    EXPECT_EQ(two.folderContents, 1);
    EXPECT_EQ(one.searches, 1);
    EXPECT_EQ(two.searches, 1);
}

TEST_F(DatabaseChanges, TheLastDelegateLeavingStopsARunningScan) {
    std::atomic<bool> stopped{false};
    // The body ends only when an abort is requested. It runs on the scan thread, hence the atomic
    // flag.
    steps->scanBody = [&](Impl& db, const AM_Presets::ScanRequest&) {
        while (!db.abortRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
    };
    ktest::RecordingDelegate one, two;
    db->addUpdatesDelegate(&one, nullptr);
    db->addUpdatesDelegate(&two, nullptr);
    impl().startScan(2, false, false, 0);
    db->removeUpdatesDelegate(&one, nullptr);
    // One delegate is still registered, so the scan must go on.
    EXPECT_FALSE(stopped);
    ktest::LogCapture log;
    db->removeUpdatesDelegate(&two, nullptr);
    // Already true when the call returns: removing the last delegate waits for the scan body to
    // finish and does not merely ask it to stop.
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(log.contains("waiting for preset scan to abort..."));
}

} // namespace
