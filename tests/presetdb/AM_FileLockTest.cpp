// The database lock file: one holder across lock objects and processes, deleted by the last holder.
#include "presetdb/AM_FileLock.h"

#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(AM_FileLock, OnlyOneLockObjectHoldsTheFile) {
    ktest::TempDir dir;
    const fs::path path = dir / "Presets.presetsdb.lock";
    AM_FileLock first(path), second(path);
    EXPECT_TRUE(first.lock());
    EXPECT_TRUE(fs::exists(path));
    // False here means that this call took nothing, not that the lock is lost; held() is what
    // tells the two apart.
    EXPECT_FALSE(first.lock()) << "a second lock call took it again";
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.lock()) << "a second object in this process took a held lock";
    EXPECT_FALSE(second.held());
    first.unlock();
    EXPECT_FALSE(fs::exists(path)) << "the last holder left the lock file";
    // The file was just deleted, so the second object has to create it anew.
    EXPECT_TRUE(second.lock());
}

TEST(AM_FileLock, DestroyingTheHolderDeletesTheFile) {
    ktest::TempDir dir;
    const fs::path path = dir / "x.lock";
    {
        AM_FileLock lock(path);
        ASSERT_TRUE(lock.lock());
    }
    EXPECT_FALSE(fs::exists(path));
    AM_FileLock never(path);
    never.unlock(); // not held: deletes nothing, fails nothing
}

TEST(AM_FileLock, ALockFileLeftByACrashedProcessIsTaken) {
    ktest::TempDir dir;
    const fs::path path = dir / "x.lock";
    // The file's existence alone must not count as a held lock, or a crash would shut out later
    // starts.
    ktest::writeFile(path, "left behind");
    AM_FileLock lock(path);
    EXPECT_TRUE(lock.lock());
}

TEST(AM_FileLock, AFileThatCannotBeCreatedMakesANonHolder) {
    ktest::TempDir dir;
    // The parent folders do not exist. The failure comes back as a return value, not as an
    // exception.
    AM_FileLock lock(dir / "no" / "such" / "folder.lock");
    EXPECT_FALSE(lock.lock());
    EXPECT_FALSE(lock.held());
}

} // namespace
