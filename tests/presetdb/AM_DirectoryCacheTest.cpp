// The directory cache: its rows in main.dirCache, saving, loading and the validity test.
#include "presetdb/AM_DirectoryCache.h"

#include "PresetDbTestSupport.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using AM_Presets::Database;
using Node = AM_Presets::Database::DirectoryCache;

struct DirectoryCacheTable : ::testing::Test {
    // Declared before the database so that it is destroyed after it: the folder must still be
    // there while the connection closes.
    ktest::TempDir dir;
    Database db{dir / "Presets.presetsdb"};
    Database::Impl& impl = db.impl();
    const AM_Sqlite::Connection& c = impl.connection();

    // root, Factory with Bass below it, User.
    static Node fourNodeTree() {
        Node root;
        root.children.emplace_back("/data/Factory", "tavr.com\\Factory");
        // back() is Factory only until the next child is added, so Bass has to go in before User.
        root.children.back().children.emplace_back("/data/Factory/Bass", "tavr.com\\Factory\\Bass");
        root.children.emplace_back("/home/u/User", "user");
        return root;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // There is no ORDER BY: the rows come as SQLite scans the table, here in the order of
        // insertion, which the preorder test depends on.
        AM_Sqlite::Statement s(c, "SELECT level, fsPath, dbPath FROM main.dirCache;");
        while (s.step() == 100)
            out.push_back(std::to_string(s.columnInt64(0)) + "|" + s.columnText(1) + "|" + s.columnText(2));
        return out;
    }
    void writeRows(const std::vector<std::tuple<int, std::string, std::string>>& table) {
        // Dropping the table first makes this work whether or not one exists. The rows go in
        // unchecked, so tests can store levels that no saved tree would have.
        ktest::execSql(
            c, "DROP TABLE IF EXISTS dirCache; CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath "
               "TEXT NOT NULL,dbPath TEXT NOT NULL);");
        AM_Sqlite::Statement insert(c, "INSERT INTO main.dirCache VALUES(?, ?, ?);");
        for (const auto& [level, fsPath, dbPath] : table) {
            insert.bindInt64(1, level);
            insert.bindText(2, fsPath);
            insert.bindText(3, dbPath);
            insert.run();
            // SQLite takes new bindings only after a reset, so without it the second row could not
            // be bound.
            insert.reset();
        }
    }
};

TEST_F(DirectoryCacheTable, ATreeIsSavedInPreorderAndLoadsBackTheSame) {
    impl.saveDirectoryCache(fourNodeTree(), c, false);
    // The level is the depth, and with preorder that is enough to rebuild the tree: Bass at 2
    // follows Factory at 1 and so belongs to it, and the next 1 leads back to the root for User.
    EXPECT_EQ(rows(), (std::vector<std::string>{"0|\\|\\", "1|/data/Factory|tavr.com\\Factory",
                                                "2|/data/Factory/Bass|tavr.com\\Factory\\Bass",
                                                "1|/home/u/User|user"}));
    // Saving again replaces the rows.
    impl.saveDirectoryCache(fourNodeTree(), c, false);
    EXPECT_EQ(rows().size(), 4u);

    Node loaded;
    // A child that is not in the table: finding two children after the load, not three, shows that
    // loading replaces the content of the node it is given.
    loaded.children.emplace_back("stale", "stale");
    ASSERT_TRUE(impl.loadDirectoryCache(loaded, c, false));
    ASSERT_EQ(loaded.children.size(), 2u);
    const Node& factory = loaded.children.front();
    EXPECT_EQ(factory.fsPath, "/data/Factory");
    EXPECT_EQ(factory.dbPath, "tavr.com\\Factory");
    // The table has no column for the resolved path, so it is empty after a load.
    EXPECT_TRUE(factory.resolvedPath.empty());
    ASSERT_EQ(factory.children.size(), 1u);
    EXPECT_EQ(factory.children.front().dbPath, "tavr.com\\Factory\\Bass");
    EXPECT_EQ(loaded.children.back().dbPath, "user");
    EXPECT_TRUE(loaded.children.back().children.empty());
    EXPECT_EQ(loaded.fsPath, "\\");
}

TEST_F(DirectoryCacheTable, AFailedSaveKeepsThePreviousRows) {
    impl.saveDirectoryCache(fourNodeTree(), c, false);
    // The new tree has the levels 0, 1 and 2, so the failure comes only at its last row.
    // RAISE(ABORT) undoes just the failing statement; the old rows survive only if the save as a
    // whole is rolled back.
    ktest::execSql(c, "CREATE TRIGGER refuse BEFORE INSERT ON dirCache WHEN NEW.level = 2 BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END;");
    Node other;
    other.children.emplace_back("/x", "x");
    other.children.back().children.emplace_back("/x/y", "x\\y");
    EXPECT_THROW(impl.saveDirectoryCache(other, c, false), AM_Sqlite::sqlite_exception);
    EXPECT_EQ(rows().size(), 4u) << "a cut-off tree replaced the saved one";
    EXPECT_EQ(rows()[1], "1|/data/Factory|tavr.com\\Factory");
}

TEST_F(DirectoryCacheTable, RowsOfOddLevelsNeverBreakTheTree) {
    writeRows({{0, "\\", "\\"},
               {1, "/a", "a"},
               {3, "/a/b/c", "a\\b\\c"},
               {-4, "/neg", "neg"},
               {0, "\\", "\\"},
               {1, "/d", "d"},
               {2, "/d/e", "d\\e"},
               {1, "/f", "f"}});
    Node root;
    ASSERT_TRUE(impl.loadDirectoryCache(root, c, false));
    // The three are a, d and f. The rows of level 0 stand for the root itself, and the one of
    // level -4 adds no child to it.
    ASSERT_EQ(root.children.size(), 3u);
    auto it = root.children.begin();
    ASSERT_EQ(it->children.size(), 1u) << "level 3 after level 1 becomes that node's child";
    EXPECT_EQ(it->children.front().dbPath, "a\\b\\c");
    ++it;
    EXPECT_EQ(it->dbPath, "d");
    ASSERT_EQ(it->children.size(), 1u);
    EXPECT_EQ((++it)->dbPath, "f");

    // A first row deeper than 1 and levels going down past the root.
    writeRows({{5, "/deep", "deep"}, {1, "/top", "top"}, {-1, "/x", "x"}});
    Node other;
    ASSERT_TRUE(impl.loadDirectoryCache(other, c, false));
    // With no level 1 before it, the row of level 5 becomes a child of the root, top is the
    // second, and the row of level -1 adds none.
    ASSERT_EQ(other.children.size(), 2u);
    EXPECT_EQ(other.children.back().dbPath, "top");
}

TEST_F(DirectoryCacheTable, ATableOfAnotherFormIsEmptiedAndTheStoredTreeKept) {
    ASSERT_TRUE(impl.lock().lock());
    impl.storedDirectoryCache().children.emplace_back("/kept", "kept");
    writeRows({{0, "C:\\", "C:\\"}, {1, "/a", "a"}});
    EXPECT_FALSE(impl.loadCacheFromTable(false));
    EXPECT_TRUE(rows().empty());
    // The refused load must not touch the tree in memory, so the child added before it is still
    // the only one.
    ASSERT_EQ(impl.storedDirectoryCache().children.size(), 1u);
    EXPECT_EQ(impl.storedDirectoryCache().children.front().dbPath, "kept");
}

TEST_F(DirectoryCacheTable, AnEmptyTableLoadsAsAnEmptyTreeAndAMissingOneDoesNot) {
    impl.storedDirectoryCache().children.emplace_back("/old", "old");
    // No table has been made yet. This must differ from the table without rows below, which is a
    // valid cache of an empty tree and replaces the old child.
    EXPECT_FALSE(impl.loadCacheFromTable(false));
    writeRows({});
    EXPECT_TRUE(impl.loadCacheFromTable(false));
    EXPECT_TRUE(impl.storedDirectoryCache().children.empty());
    EXPECT_TRUE(impl.storedDirectoryCacheValid());
}

TEST_F(DirectoryCacheTable, RestoreReloadsBothTrees) {
    impl.saveDirectoryCache(fourNodeTree(), c, false);
    impl.restoreDirectoryCaches();
    // The two children are Factory and User; Bass is one level further down and not counted here.
    EXPECT_EQ(impl.storedDirectoryCache().children.size(), 2u);
    EXPECT_EQ(impl.scanDirectoryCache().children.size(), 2u);
    EXPECT_TRUE(impl.scanDirectoryCacheValid());
}

TEST_F(DirectoryCacheTable, ProfilingLogsTheTimingLines) {
    // Made before the calls, since it has to be listening when they log. The last argument of both
    // calls, false in the other tests, turns the timing lines on.
    ktest::LogCapture log;
    impl.saveDirectoryCache(fourNodeTree(), c, true);
    Node root;
    impl.loadDirectoryCache(root, c, true);
    EXPECT_TRUE(log.contains(":update directory cache in ")) << log.joined();
    EXPECT_TRUE(log.contains(":restore directory cache in ")) << log.joined();
}

TEST(AM_DirectoryCache, FindComparesTheLastElementOfTheDatabasePath) {
    Node root;
    root.children.emplace_back("/a/Bass", "tavr.com\\Pads\\Bass");
    root.children.emplace_back("/b", "Bass");
    root.children.emplace_back("/c", "tavr.com\\Leads");
    // Both of the first two children end in Bass, and the earlier one is returned. An element at
    // the start or in the middle of a path, such as tavr.com or Pads, does not match.
    EXPECT_EQ(root.find("Bass"), &root.children.front());
    EXPECT_EQ(root.find("Leads"), &root.children.back());
    EXPECT_EQ(root.find("Pads"), nullptr);
    EXPECT_EQ(root.find("tavr.com"), nullptr);
}

TEST(AM_DirectoryCache, ContainsResolvedPathSearchesTheWholeTree) {
    Node root;
    // The third argument is the resolved path, which is compared here in place of the other two.
    root.children.emplace_back("/a", "a", "/real/a");
    root.children.front().children.emplace_back("/a/b", "a\\b", "/real/b");
    EXPECT_TRUE(root.containsResolvedPath("/real/b"));
    // A default root has a single backslash as its resolved path, so the search includes the node
    // it starts from.
    EXPECT_TRUE(root.containsResolvedPath("\\"));
    EXPECT_FALSE(root.containsResolvedPath("/real/c"));
}

} // namespace
