// Changes without a scan on a scanned library of real files: renaming and moving presets, meta
// fields, folder renames and removals with awkward folder names, mark removal, the rescan request,
// and the change counter seen from a second database object on the same file.
#include "MarkTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ktest::intOf;
using ktest::presetIdOf;
using Impl = AM_Presets::Database::Impl;

// One "path|name" string per preset, sorted, so that two snapshots can be compared directly.
std::vector<std::string> pathsOf(const AM_Sqlite::Connection& c) {
    std::vector<std::string> out;
    AM_Sqlite::Statement s(c, "SELECT path || '|' || name FROM main.presets ORDER BY path, name;");
    while (s.step() == SQLITE_ROW)
        out.push_back(s.columnText(0));
    return out;
}

// The scanned library is not opened by the fixture. Each test calls open() itself, which leaves
// room to add files that the scan should find.
struct DatabaseEdits : ::testing::Test, ktest::ScannedLibrary {};

TEST_F(DatabaseEdits, RenamingAndMovingAPresetChangeOnlyItsRowAndRaiseTheCounter) {
    open();
    const std::int64_t id = presetIdOf(c(), "User\\Pads", "Warm Pad");
    const auto tags = ktest::tagRows(c(), id);
    const std::int64_t counter = impl().readChangeCounter();
    impl().renamePreset(id, "Cold Pad");
    impl().setPresetPath(id, "User\\Bass");
    EXPECT_EQ(presetIdOf(c(), "User\\Bass", "Cold Pad"), id);
    // Tags hang on the preset's id, which neither edit changes, so they must be the same as
    // before.
    EXPECT_EQ(ktest::tagRows(c(), id), tags);
    EXPECT_EQ(ktest::presetRows(c()).size(), 5u);
    // Each edit raises the counter exactly once, and the local count keeps pace with it.
    EXPECT_EQ(impl().readChangeCounter(), counter + 2);
    EXPECT_EQ(impl().localChangeCount(), impl().readChangeCounter());
}

TEST_F(DatabaseEdits, ARenameThatCannotBeginItsTransactionRaises) {
    open();
    // SQLite does not nest BEGIN, so with this transaction open the rename cannot start its own.
    // It has to raise and must not slip its change into the caller's transaction.
    ktest::execSql(c(), "BEGIN TRANSACTION;");
    ktest::LogCapture log;
    EXPECT_THROW(impl().renamePreset(presetIdOf(c(), "User\\Pads", "Warm Pad"), "X"),
                 AM_Sqlite::sqlite_exception);
    EXPECT_TRUE(log.contains("SQLlite error in BEGIN TRANSACTION: #1-")) << log.joined();
    // Ends the transaction opened by the test, so the database can close normally.
    ktest::execSql(c(), "ROLLBACK;");
}

TEST_F(DatabaseEdits, EachMetaFieldKindWritesItsColumnAndOtherKindsNone) {
    open();
    const std::int64_t id = presetIdOf(c(), "User\\Pads", "Warm Pad");
    struct Case {
        int kind;
        const char* column;
    };
    // The kinds do not run in column order: 4 is the name and 7 the bank. Each value names its
    // column, so a write to the wrong one would show.
    for (const Case k :
         {Case{1, "author"}, Case{2, "desc"}, Case{3, "use"}, Case{7, "bank"}, Case{4, "name"}}) {
        const std::string value = std::string("new ") + k.column;
        impl().updatePresetField(id, k.kind, value);
        EXPECT_EQ(ktest::textOf(c(), std::string("SELECT ") + k.column +
                                         " FROM main.presets WHERE presetID=" + std::to_string(id)),
                  value);
    }
    const auto before = ktest::presetRows(c());
    const std::int64_t counter = impl().readChangeCounter();
    ktest::LogCapture log;
    // Kind 5 has no column. The column name in the message is therefore empty, which explains the
    // two spaces after "field", and the value is logged as given.
    impl().updatePresetField(id, 5, "x'y");
    EXPECT_EQ(log.count("could not change field  to 'x'y' for presetID " + std::to_string(id) + ", error: "),
              1)
        << log.joined();
    const auto after = ktest::presetRows(c());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].name + after[i].author, before[i].name + before[i].author);
    // Nothing was stored, so the counter must not tell other databases to reload.
    EXPECT_EQ(impl().readChangeCounter(), counter);
}

// Folders whose names are GLOB or SQL syntax, each beside a sibling an unescaped pattern would hit.
struct AwkwardFolders : DatabaseEdits {
    // The files have to exist before open(), because its scan is what turns them into rows. Read
    // as a GLOB pattern, X[1] matches X1 but not itself, and A* matches A, AB and everything else
    // starting with A. The quote in O'Brien would end an SQL string early.
    AwkwardFolders() {
        for (const char* folder : {"A", "A/Sub", "AB", "X[1]", "X[1]/Sub", "X1", "O'Brien", "O'Brien/Sub",
                                   "O'Briens", "A*", "A*/Sub", "AZ/Sub"})
            ktest::writeFile(library / folder / "p.vkp", ktest::kSmallPreset);
        open();
    }
};

TEST_F(AwkwardFolders, RenamingAFolderMovesItAndEverythingBelowAndNothingElse) {
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> moved; // the rows that must now read to..., in path order
    };
    // The cases run one after another on the same database, so each starts from the result of the
    // one before. By the time A* is renamed, A is already B.
    for (const Case& k :
         {Case{"A", "B", {"User\\B|p", "User\\B\\Sub|p"}}, Case{"X[1]", "Y", {"User\\Y|p", "User\\Y\\Sub|p"}},
          Case{"O'Brien", "O'Neill", {"User\\O'Neill|p", "User\\O'Neill\\Sub|p"}},
          Case{"A*", "C", {"User\\C|p", "User\\C\\Sub|p"}}}) {
        SCOPED_TRACE(k.from);
        const auto before = pathsOf(c());
        const std::string from = std::string("User\\") + k.from;
        const std::string to = std::string("User\\") + k.to;
        impl().renameFolderPaths(from, to, false);
        const auto after = pathsOf(c());
        ASSERT_EQ(after.size(), before.size());
        std::vector<std::string> moved, kept, keptBefore;
        // A row belongs to the renamed folder if the folder name is followed by "|", the folder
        // itself, or by a backslash, something below it. A bare prefix test would also catch
        // siblings such as O'Briens.
        for (const auto& row : after)
            (row.starts_with(to + "|") || row.starts_with(to + "\\") ? moved : kept).push_back(row);
        // The same split by the old name gives the rows that had to stay put.
        for (const auto& row : before)
            if (!row.starts_with(from + "|") && !row.starts_with(from + "\\")) keptBefore.push_back(row);
        EXPECT_EQ(moved, k.moved);
        // Both lists come from sorted snapshots, so the untouched rows must match in order as well
        // as in content.
        EXPECT_EQ(kept, keptBefore);
    }
}

TEST_F(AwkwardFolders, RemovingAFolderDeletesItsRowsTagsAndCachedFoldersOnly) {
    // A* comes before A on purpose of the check: if its removal were treated as a pattern, A would
    // be gone too, and the lookup in the last round would fail.
    for (const char* folder : {"X[1]", "O'Brien", "A*", "A"}) {
        SCOPED_TRACE(folder);
        const std::string path = std::string("User\\") + folder;
        // The id is fetched beforehand, because after the removal the row can no longer be found
        // and its tags could not be checked.
        const std::int64_t inside = presetIdOf(c(), path + "\\Sub", "p");
        ASSERT_GE(inside, 0);
        ASSERT_FALSE(ktest::tagRows(c(), inside).empty());
        const std::int64_t rows = intOf(c(), "SELECT count(*) FROM main.presets;");
        const std::int64_t folders = intOf(c(), "SELECT count(*) FROM main.dirCache;");
        impl().removeFolder(path);
        EXPECT_EQ(presetIdOf(c(), path, "p"), -1);
        EXPECT_EQ(presetIdOf(c(), path + "\\Sub", "p"), -1);
        EXPECT_TRUE(ktest::tagRows(c(), inside).empty());
        // Two presets go, the p in the folder and the p in its Sub, and likewise two cached
        // folders.
        EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets;"), rows - 2);
        EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.dirCache;"), folders - 2);
        // The trees were read back from the table.
        EXPECT_EQ(impl().storedDirectoryCache().children.empty(), false);
        // The folder still exists on disk, since only the database was changed. What must forget
        // it is the cached tree.
        EXPECT_FALSE(impl().folderCacheContains(library / folder));
    }
    // AB and AZ\Sub would fall to an unescaped A*, X1 to X[1], and O'Briens to a plain prefix
    // match on O'Brien.
    for (const char* sibling : {"AB", "X1", "O'Briens", "AZ\\Sub"})
        EXPECT_GE(presetIdOf(c(), std::string("User\\") + sibling, "p"), 0) << sibling;
}

TEST_F(AwkwardFolders, AFailedFolderRemovalKeepsEveryRow) {
    // Refusing the delete on dirCache makes one part of the removal fail, which must undo the
    // deletion of presets and tags as well.
    ktest::execSql(
        c(), "CREATE TRIGGER refuse BEFORE DELETE ON dirCache BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    const std::int64_t rows = intOf(c(), "SELECT count(*) FROM main.presets;");
    const std::int64_t tags = intOf(c(), "SELECT count(*) FROM main.tagMap;");
    ktest::LogCapture log;
    // The failure is logged and does not reach the caller as an exception.
    impl().removeFolder("User\\A");
    EXPECT_TRUE(log.contains("could not delete presets in dir 'User\\A', error: ")) << log.joined();
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets;"), rows);
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.tagMap;"), tags);
    // SQLite reports autocommit as off, 0, for as long as a transaction is open.
    EXPECT_FALSE(sqlite3_get_autocommit(c().get()) == 0) << "the transaction was left open";
}

TEST_F(AwkwardFolders, FoldersBelowAreListedOncePerPath) {
    auto folders = impl().presetFoldersBelow("User\\A");
    // Sorted here so that the comparison does not depend on the order in which the folders are
    // returned.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"User\\A", "User\\A\\Sub"}));
}

TEST_F(DatabaseEdits, RemovingMarksEverywhereKeepsJunkAndTheRealTags) {
    open();
    const std::int64_t warm = presetIdOf(c(), "User\\Pads", "Warm Pad");
    const std::int64_t strings = presetIdOf(c(), "User\\Other", "Strings");
    const std::int64_t legacy = presetIdOf(c(), "User\\Pads\\Deep", "Legacy");
    impl().setTagInRange(warm, 3);
    impl().setTagInRange(strings, 0);
    impl().setTagInRange(legacy, 1);
    // The marks lie below 10000. This count covers only the tags above them and has to stay the
    // same through both calls.
    const std::int64_t realTags = intOf(c(), "SELECT count(*) FROM main.tagMap WHERE tagID >= 10000;");
    // Without a list, marks 1 and 3 are removed and 0 is kept.
    db->removeTagEverywhere();
    EXPECT_EQ(ktest::marksOf(c(), warm), "");
    EXPECT_EQ(ktest::marksOf(c(), strings), "0");
    EXPECT_EQ(ktest::marksOf(c(), legacy), "");
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.tagMap WHERE tagID >= 10000;"), realTags);
    // Mark 0 goes only when it is named explicitly.
    db->removeTagEverywhere(std::vector<std::int64_t>{0});
    EXPECT_EQ(ktest::marksOf(c(), strings), "");
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.tagMap WHERE tagID >= 10000;"), realTags);
}

// The rescan request on a database whose scan body the test controls.
struct RescanRequest : ::testing::Test {
    // The shared steps object lets a test set the scan body and read the counts while the database
    // uses the same object.
    ktest::TempDir dir;
    std::shared_ptr<ktest::ScriptedSteps> steps = std::make_shared<ktest::ScriptedSteps>();
    std::unique_ptr<AM_Presets::Database> db;
    ktest::RecordingDelegate delegate;

    void SetUp() override {
        db = std::make_unique<AM_Presets::Database>(dir / "Presets.presetsdb", steps);
        ASSERT_TRUE(db->open(dir / "x.tags", dir / "x.nksmap", false, false, false));
        // The scan of the new tables must be over before the flag is reset, or it could still
        // change the flag afterwards.
        ktest::waitForScan(db->impl());
        // The scripted scan of the new tables leaves the flag set, as a crashed one would.
        ktest::execSql(c(), "UPDATE main.globals SET scan=0;");
        // Brings the state to ready before the delegate joins. The state it is told on
        // registration is then cleared, so each test starts with an empty list.
        db->impl().onTimer();
        db->addUpdatesDelegate(&delegate, nullptr);
        delegate.states.clear();
    }
    Impl& impl() { return db->impl(); }
    const AM_Sqlite::Connection& c() { return db->impl().connection(); }
};

TEST_F(RescanRequest, IsRefusedWhileAScanRunsHereOrElsewhere) {
    ASSERT_EQ(impl().scanState(), Impl::kReady);
    const int scans = steps->scans;
    struct Case {
        int state;
        int flag;
    };
    // Either side alone is enough to refuse: a state other than ready with a clear flag, or the
    // ready state with flag 1 or 2 in the table.
    for (const Case k : {Case{Impl::kRefresh, 0}, Case{Impl::kScan, 0}, Case{Impl::kWait, 0},
                         Case{Impl::kReady, 1}, Case{Impl::kReady, 2}, Case{Impl::kClosed, 0}}) {
        impl().setScanState(k.state);
        ktest::execSql(c(), "UPDATE main.globals SET scan=" + std::to_string(k.flag) + ";");
        EXPECT_FALSE(impl().requestRescan(false, false, 0)) << k.state << "/" << k.flag;
        // A refused request leaves the flag as it found it, so the mark of a scan running
        // elsewhere is not overwritten.
        EXPECT_EQ(intOf(c(), "SELECT scan FROM main.globals;"), k.flag);
    }
    EXPECT_EQ(steps->scans, scans);
    // Refusal also comes before any publishing, so the delegate hears nothing.
    EXPECT_TRUE(delegate.states.empty());
}

TEST_F(RescanRequest, FromReadyItMarksPublishesDumpsAndStartsTheScan) {
    struct Case {
        int flag;
        int mode;
        int dumps;
    };
    // Flag 3 does not block the request, unlike 1 and 2. Favourites are dumped in mode 0 but not
    // in mode 1.
    for (const Case k : {Case{0, 0, 1}, Case{3, 0, 1}, Case{0, 1, 0}}) {
        SCOPED_TRACE(k.mode);
        ktest::execSql(c(), "UPDATE main.globals SET scan=" + std::to_string(k.flag) + ";");
        impl().setScanState(Impl::kReady);
        impl().onTimer(); // publishes ready again after the previous round
        // -1 means the body never ran. Both values are atomic because the body sets them on the
        // scan thread.
        std::atomic<int> flagSeen{-1};
        std::atomic<int> modeSeen{-1};
        steps->scanBody = [&](Impl& d, const AM_Presets::ScanRequest& request) {
            flagSeen =
                static_cast<int>(AM_Sqlite::queryInt(d.connection(), "SELECT scan FROM main.globals;"));
            modeSeen = request.mode;
        };
        // The steps object keeps counting across the rounds, so each round compares against the
        // counts at its start.
        const int dumps = steps->favouriteDumps;
        const int scans = steps->scans;
        delegate.states.clear();
        ASSERT_TRUE(impl().requestRescan(false, false, k.mode));
        // Refresh is published before the request returns, without waiting for a tick.
        EXPECT_EQ(delegate.states, std::vector<int>{Impl::kRefresh});
        EXPECT_EQ(steps->favouriteDumps - dumps, k.dumps);
        impl().abortScan(); // waits for the body
        EXPECT_EQ(steps->scans, scans + 1);
        // The flag was already 2 in the table when the body ran, so other connections can see the
        // scan from its beginning.
        EXPECT_EQ(flagSeen, 2);
        EXPECT_EQ(modeSeen, k.mode);
        EXPECT_EQ(steps->lastTableCheck, 2);
    }
}

// Two database objects on one file: the first holds the lock, the second follows it like another
// process (its own connection, no lock).
TEST(DatabaseFollower, SeesTheHoldersChangesButNotItsOwnAndReloadsBothTrees) {
    ktest::TempDir dir;
    const fs::path file = dir / "Presets.presetsdb";
    AM_Presets::Database holder(file, std::make_shared<ktest::ScriptedSteps>());
    ASSERT_TRUE(holder.open(dir / "x.tags", dir / "x.nksmap", false, false, false));
    // The holder's first scan has to end before the follower opens, so that its writes do not
    // disturb the counts compared below.
    ktest::waitForScan(holder.impl());
    AM_Presets::Database follower(file, std::make_shared<ktest::ScriptedSteps>());
    // False here means that the lock was not obtained. The follower's connection still works, and
    // the rest of the test relies on it.
    ASSERT_FALSE(follower.open(dir / "x.tags", dir / "x.nksmap", false, false, false));
    Impl& h = holder.impl();
    Impl& f = follower.impl();
    // Opening takes over the stored count, so the follower starts with nothing to catch up on.
    EXPECT_EQ(f.readChangeCounter(), f.localChangeCount());

    const std::int64_t id = h.insertPreset(std::nullopt, "Pad", 1, "User", 0, "", "", "", "");
    ASSERT_GE(id, 0);
    h.renamePreset(id, "Pad 2");
    EXPECT_EQ(h.readChangeCounter(), h.localChangeCount()); // its own change
    // readChangeCounter() reads the shared table, while the local count belongs to one object. A
    // difference therefore means that somebody else changed the database.
    EXPECT_NE(f.readChangeCounter(), f.localChangeCount()); // the holder's change
    // Adopting the stored count marks the change as seen. Otherwise the follower would keep
    // finding the same difference.
    f.setLocalChangeCount(f.readChangeCounter());

    AM_Presets::Database::DirectoryCache tree;
    // Two levels, so that the reload has to rebuild the nesting and not only the top folders.
    tree.children.emplace_back("/lib", "User");
    tree.children.back().children.emplace_back("/lib/Pads", "User\\Pads");
    h.saveDirectoryCache(tree, h.connection(), false);
    // One call fills both the stored tree and the scan tree from the table the holder wrote, and
    // marks both as valid.
    f.restoreDirectoryCaches();
    for (AM_Presets::Database::DirectoryCache* cache : {&f.storedDirectoryCache(), &f.scanDirectoryCache()}) {
        ASSERT_EQ(cache->children.size(), 1u);
        ASSERT_EQ(cache->children.front().children.size(), 1u);
        EXPECT_EQ(cache->children.front().children.front().dbPath, fs::path("User\\Pads"));
    }
    EXPECT_TRUE(f.storedDirectoryCacheValid());
    EXPECT_TRUE(f.scanDirectoryCacheValid());

    // The follower's tick shows the holder's scan flag.
    ktest::execSql(h.connection(), "UPDATE main.globals SET scan=1;");
    f.onTimer();
    EXPECT_EQ(f.scanState(), Impl::kWait);
    ktest::execSql(h.connection(), "UPDATE main.globals SET scan=0;");
    f.onTimer();
    EXPECT_EQ(f.scanState(), Impl::kReady);
    EXPECT_EQ(f.publishedState(), Impl::kReady);
    // Only the lock holder scans.
    EXPECT_FALSE(f.requestRescan(false, false, 0));
    EXPECT_FALSE(f.hasScanThread());
}

} // namespace
