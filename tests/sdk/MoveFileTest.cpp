/*
 * Exercises two ways of moving a file inside a temporary folder: one takes over the destination's
 * name, the other refuses a name that is in use. Both answer an errno value, with 0 for success.
 * The tests check the files on disk as well as the answer, so a failed move must also leave both
 * names as they were.
 */
#include "sdk/win32/MoveFile.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(MoveFile, ReplacingMoveTakesTheDestinationsPlace) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "new.vkp", "new");
    ktest::writeFile(dir / "old.vkp", "old");
    EXPECT_EQ(win32::moveFileReplacing(dir / "new.vkp", dir / "old.vkp"), 0);
    EXPECT_EQ(ktest::readFile(dir / "old.vkp"), "new");
    EXPECT_FALSE(fs::exists(dir / "new.vkp"));
    // A missing source answers ENOENT, and the failure must come before the destination is
    // touched.
    EXPECT_EQ(win32::moveFileReplacing(dir / "missing", dir / "old.vkp"), ENOENT);
    EXPECT_EQ(ktest::readFile(dir / "old.vkp"), "new");
}

TEST(MoveFile, NonReplacingMoveRefusesATakenName) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "copy", "complete");
    ktest::writeFile(dir / "taken", "user edit");
    EXPECT_EQ(win32::moveFileNoReplace(dir / "copy", dir / "taken"), EEXIST);
    EXPECT_EQ(ktest::readFile(dir / "taken"), "user edit");
    EXPECT_TRUE(fs::exists(dir / "copy"));
    EXPECT_EQ(win32::moveFileNoReplace(dir / "copy", dir / "free"), 0);
    EXPECT_EQ(ktest::readFile(dir / "free"), "complete");
    EXPECT_FALSE(fs::exists(dir / "copy"));
}

TEST(MoveFile, AcrossFileSystemsCopiesThenRemovesTheSource) {
    ktest::TempDir dir;
    const fs::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    // A rename cannot cross file systems, so with equal st_dev values the copying case would go
    // unexercised.
    if (::stat(dir.path().c_str(), &a) != 0 || ::stat(shm.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system here";
    // This file lies outside dir, so the move itself has to remove it.
    const fs::path other = shm / ("korvane-move-" + dir.path().filename().string());
    ktest::writeFile(other, "from another volume");
    ktest::writeFile(dir / "target", "old");
    EXPECT_EQ(win32::moveFileReplacing(other, dir / "target"), 0);
    EXPECT_EQ(ktest::readFile(dir / "target"), "from another volume");
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              1); // no copy left over
}
