// Whether a database or its "-wal" file can have been written since the last look: by the kernel's
// watch where it reports every write, else by looking at both files.
#include "presetdb/AM_DatabaseFileStamp.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using AM_Presets::DatabaseFileStamp;

struct FileStamp : ::testing::Test {
    ktest::TempDir dir;
    fs::path folder = dir / "db";
    fs::path database = folder / "P.presetsdb";
    fs::path wal = folder / "P.presetsdb-wal";

    void SetUp() override {
        ktest::writeFile(database, "rows");
        ktest::writeFile(wal, "log");
    }
    // The first answers after the watch starts are "moved"; then it is quiet.
    static void settle(DatabaseFileStamp& stamp) {
        for (int i = 0; i < 3; ++i)
            stamp.mayHaveChanged();
        ASSERT_FALSE(stamp.mayHaveChanged());
    }
};

// Every change to either file is seen once by the next look, without a stat() of them; changes to
// the folder's other files are not.
TEST_F(FileStamp, TheWatchSeesEachChangeOnceAndNeverLooksAtTheFiles) {
    struct Case {
        const char* what;
        std::function<void(FileStamp&)> change;
        bool seen;
    };
    const Case cases[] = {
        {"a write to the database", [](FileStamp& t) { ktest::writeFile(t.database, "more rows"); }, true},
        {"a write to the log", [](FileStamp& t) { ktest::writeFile(t.wal, "more log"); }, true},
        {"the log removed", [](FileStamp& t) { fs::remove(t.wal); }, true},
        {"the log made again", [](FileStamp& t) { ktest::writeFile(t.wal, "log"); }, true},
        {"the database's time set",
         [](FileStamp& t) {
             fs::last_write_time(t.database, fs::last_write_time(t.database) - std::chrono::hours(1));
         },
         true},
        {"the database replaced by a rename",
         [](FileStamp& t) {
             ktest::writeFile(t.folder / "new", "other rows");
             fs::rename(t.folder / "new", t.database);
         },
         true},
        {"the shared-memory file written",
         [](FileStamp& t) { ktest::writeFile(t.folder / "P.presetsdb-shm", "x"); }, false},
        {"another file of the folder", [](FileStamp& t) { ktest::writeFile(t.folder / "x.tags", "tags"); },
         false},
    };
    DatabaseFileStamp stamp(database);
    for (int i = 0; i < 2; ++i)
        stamp.mayHaveChanged(); // the first look finds the file, the second starts the watch
    ASSERT_TRUE(stamp.watching()) << "the kernel refused a watch on the test folder's file system";
    settle(stamp);
    const std::uint64_t looks = stamp.fileLooks();
    for (const Case& c : cases) {
        c.change(*this);
        EXPECT_EQ(stamp.mayHaveChanged(), c.seen) << c.what;
        EXPECT_FALSE(stamp.mayHaveChanged()) << c.what << ", looked at again";
    }
    EXPECT_EQ(stamp.fileLooks(), looks) << "the files were looked at while the watch answered";
    stamp.invalidate();
    EXPECT_TRUE(stamp.mayHaveChanged());
    EXPECT_FALSE(stamp.mayHaveChanged());
}

// A folder moved away leaves the watch unable to tell: the stamp answers "moved" and looks at the
// files from then on, which finds the database at its name again.
TEST_F(FileStamp, ALostWatchFallsBackToLookingAtTheFiles) {
    DatabaseFileStamp stamp(database);
    for (int i = 0; i < 2; ++i)
        stamp.mayHaveChanged();
    ASSERT_TRUE(stamp.watching());
    settle(stamp);
    fs::rename(folder, dir / "moved");
    fs::create_directories(folder);
    ktest::writeFile(database, "rows elsewhere");
    EXPECT_TRUE(stamp.mayHaveChanged());
    EXPECT_FALSE(stamp.watching());
    const std::uint64_t looks = stamp.fileLooks();
    stamp.mayHaveChanged();
    EXPECT_GT(stamp.fileLooks(), looks);
}

// Without a watch every call looks at both files, and a fresh write keeps answering "moved".
TEST_F(FileStamp, WithoutTheWatchEveryCallLooksAtBothFiles) {
    DatabaseFileStamp stamp(database, false);
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t looks = stamp.fileLooks();
        EXPECT_TRUE(stamp.mayHaveChanged()) << "a file written less than a second ago";
        EXPECT_EQ(stamp.fileLooks(), looks + 2);
    }
    EXPECT_FALSE(stamp.watching());
}

} // namespace
