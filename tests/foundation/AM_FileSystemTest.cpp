/*
 * Runs the file operations on real files in temporary folders and checks both the answer and what
 * is left on disk. Refused copies and moves must leave source and destination as they were, so the
 * tests look at the files again after a false result. Several failures are also expected to log
 * exactly one message, which is why a log capture often starts just before the failing call.
 * Moving to another device and opening a file manager depend on the machine, so the first is
 * skipped where impossible and the second goes to a recording launcher.
 */
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_FileView.h"
#include "sdk/win32/FileManager.h"
#include "sdk/win32/RecycleBin.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace AM_FilesystemSupport;

// The messages of these operations are {}-style texts logged through "%s"; the tests count
// messages rather than read their words.

namespace {

// src/a.txt, src/sub/b.txt, src/sub/deeper/c.txt, src/sub/empty/, src/emptyTop/
void makeTree(const fs::path& root) {
    // The contents differ in text and length, so a copy that mixes up two files is noticed. The
    // two empty folders catch a copy that creates folders only on the way to a file.
    ktest::writeFile(root / "a.txt", "A");
    ktest::writeFile(root / "sub" / "b.txt", "BB");
    ktest::writeFile(root / "sub" / "deeper" / "c.txt", "CCC");
    fs::create_directories(root / "sub" / "empty");
    fs::create_directories(root / "emptyTop");
}

// Checks that the entries of makeTree are there with their contents; extra entries go unnoticed.
void expectTree(const fs::path& root) {
    EXPECT_EQ(ktest::readFile(root / "a.txt"), "A");
    EXPECT_EQ(ktest::readFile(root / "sub" / "b.txt"), "BB");
    EXPECT_EQ(ktest::readFile(root / "sub" / "deeper" / "c.txt"), "CCC");
    EXPECT_TRUE(fs::is_directory(root / "sub" / "empty"));
    EXPECT_TRUE(fs::is_directory(root / "emptyTop"));
}

// A writable folder on another file system than the temporary folder, when the machine has one.
std::optional<fs::path> otherDeviceFolder(const fs::path& here) {
    struct stat a {
    }, b{};
    // Different st_dev values mean different file systems, across which a plain rename cannot
    // work. A failed stat counts as having no second device.
    if (::stat(here.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        return std::nullopt;
    if (::access("/dev/shm", W_OK) != 0) return std::nullopt;
    // The process id keeps parallel test runs apart. The folder is only named, not created,
    // because the move needs a destination that does not exist yet.
    fs::path p = fs::path("/dev/shm") / ("korvane-move-" + std::to_string(::getpid()));
    return p;
}

} // namespace

TEST(AM_FilesystemSupport, CopyDirectoryCopiesNestedTreeWithEmptyFolders) {
    ktest::TempDir dir;
    makeTree(dir / "src");
    // The link text is relative, so the copy must hold "sub" itself and not a path back into the
    // source.
    fs::create_symlink("sub", dir / "src" / "link");
    ASSERT_TRUE(copyDirectory(dir / "src", dir / "dst"));
    expectTree(dir / "dst");
    EXPECT_TRUE(fs::is_symlink(dir / "dst" / "link")); // copied as a link, not walked
    EXPECT_EQ(fs::read_symlink(dir / "dst" / "link"), "sub");

    ktest::writeFile(dir / "one.txt", "1");
    // A single file is a valid source too, despite the function's name.
    EXPECT_TRUE(copyDirectory(dir / "one.txt", dir / "two.txt"));
    EXPECT_EQ(ktest::readFile(dir / "two.txt"), "1");
}

TEST(AM_FilesystemSupport, CopyDirectoryRefusesExistingDestinationOrMissingSource) {
    ktest::TempDir dir;
    makeTree(dir / "src");
    fs::create_directories(dir / "dst");
    EXPECT_FALSE(copyDirectory(dir / "src", dir / "dst"));
    // Still empty: the refusal has to come before the first entry is copied, or the two trees
    // would be mixed.
    EXPECT_TRUE(fs::is_empty(dir / "dst"));
    ktest::writeFile(dir / "f", "keep");
    EXPECT_FALSE(copyDirectory(dir / "src", dir / "f"));
    EXPECT_EQ(ktest::readFile(dir / "f"), "keep");
    EXPECT_FALSE(copyDirectory(dir / "missing", dir / "new"));
    // A missing source must not leave an empty destination behind, which would make a later retry
    // fail as already existing.
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(AM_FilesystemSupport, MoveRenamesAndLeavesBothPlacesOnFailure) {
    ktest::TempDir dir;
    makeTree(dir / "src");
    ASSERT_TRUE(move(dir / "src", dir / "moved"));
    EXPECT_FALSE(fs::exists(dir / "src"));
    expectTree(dir / "moved");

    // Onto a non-empty folder: the rename fails for another reason than a device change.
    ktest::writeFile(dir / "busy" / "x", "x");
    // The copy-and-remove way is meant for a device change only. Used here, it could merge the
    // tree into the busy folder.
    EXPECT_FALSE(move(dir / "moved", dir / "busy"));
    expectTree(dir / "moved");
    EXPECT_EQ(ktest::readFile(dir / "busy" / "x"), "x");
    EXPECT_FALSE(move(dir / "missing", dir / "elsewhere"));
}

TEST(AM_FilesystemSupport, MoveAcrossDevicesCopiesThenRemovesTheSource) {
    ktest::TempDir dir;
    auto other = otherDeviceFolder(dir.path());
    if (!other) GTEST_SKIP() << "no second writable file system";
    makeTree(dir / "src");
    // The result is kept and checked after the cleanup, because an ASSERT failing here would leave
    // the function and the copied tree in shared memory.
    const bool moved = move(dir / "src", *other);
    expectTree(*other);
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a failed cleanup cannot hide
    // the checks below.
    fs::remove_all(*other, ec);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(fs::exists(dir / "src"));
}

TEST(AM_FilesystemSupport, PermissionsToString) {
    struct Case {
        unsigned bits;
        const char* text;
    };
    // 0 and 0xFFFF are matched as whole values and have no space at the end; the other texts put
    // one after each name. A full group of three bits shortens to "_all": 0x1C0 is owner_all,
    // while 0x1A4 (octal 644) is spelled out. The last case fixes the order of the names, which is
    // not the order of the bits.
    const Case cases[] = {
        {0, "no_perms"},
        {0xFFFF, "perms_not_known"},
        {0x1FF, "owner_all group_all others_all "},
        {0x124, "owner_read group_read others_read "},
        {0x1A4, "owner_read owner_write group_read others_read "},
        {0x1C0 | 0x8 | 0x200, "owner_all group_exe sticky_bit "},
        {0x4000 | 0x800 | 0x400 | 0x1000 | 0x2000,
         "symlink_perms set_uid_on_exe set_gid_on_exe add_perms remove_perms "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(permissionsToString(c.bits), c.text) << std::hex << c.bits;
}

TEST(AM_FilesystemSupport, MakeWritableGivesTheOwnerWriteAndRefusesFilesAsFolders) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "ro.txt", "x");
    fs::permissions(dir / "ro.txt", fs::perms::owner_read);
    EXPECT_TRUE(makeWritable(dir / "ro.txt"));
    EXPECT_NE(fs::status(dir / "ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);

    // Both levels are missing and get created. An existing file in the folder's place is refused,
    // not replaced.
    EXPECT_TRUE(makeWritableDirectory(dir / "new" / "deep"));
    EXPECT_TRUE(fs::is_directory(dir / "new" / "deep"));
    EXPECT_FALSE(makeWritableDirectory(dir / "ro.txt"));

    ktest::LogCapture out;
    EXPECT_FALSE(makeWritable(dir / "missing"));
    EXPECT_EQ(out.count("\n"), 1);
}

TEST(AM_FilesystemSupport, ListSkipsHiddenAndMacFoldersAndSortsByBytes) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "f" / ".DS_Store", "");
    // This name has no leading dot, so a rule for hidden files alone would let it through.
    fs::create_directories(dir / "f" / "__MACOSX");
    ktest::writeFile(dir / "f" / "b.vkp", "");
    ktest::writeFile(dir / "f" / "a.vkp", "");
    ktest::writeFile(dir / "f" / "B.vkp", "");
    // Byte order puts 'B' (0x42) before 'a' (0x61); a sort that ignores case would place it next
    // to 'b'.
    const std::vector<fs::path> want = {dir / "f" / "B.vkp", dir / "f" / "a.vkp", dir / "f" / "b.vkp"};
    EXPECT_EQ(list(dir / "f", 1), want);
    // With 0 only the number of entries is checked, so nothing here promises their order.
    EXPECT_EQ(list(dir / "f", 0).size(), 3u);
    EXPECT_TRUE(list(dir / "missing", 1).empty());
    EXPECT_TRUE(list(dir / "f" / "a.vkp", 1).empty());
}

TEST(AM_FilesystemSupport, CountFilesCountsVisibleRegularFilesOnly) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "f" / "one", "");
    ktest::writeFile(dir / "f" / "two", "");
    ktest::writeFile(dir / "f" / ".hidden", "");
    ktest::writeFile(dir / "f" / "sub" / "inner", "");
    // Only "one" and "two" count: the hidden file, the folder and the file inside it do not.
    EXPECT_EQ(countFiles(dir / "f"), 2);
    EXPECT_EQ(countFiles(dir / "missing"), 0);
    EXPECT_EQ(countFiles(dir / "f" / "one"), 0);
}

TEST(AM_FilesystemSupport, ResolveLinkFollowsSymbolicLinks) {
    ktest::TempDir dir;
    fs::create_directories(dir / "target");
    fs::create_directory_symlink(dir / "target", dir / "shortcut");
    AM_LinkResolution r = resolveLink(dir / "shortcut");
    EXPECT_EQ(r.target, dir / "target");
    EXPECT_TRUE(r.resolved);
    EXPECT_TRUE(r.isFolder);

    ktest::LogCapture out;
    ktest::writeFile(dir / "plain.txt", "no link");
    // An ordinary file gives no target and one log line, so callers must check the target before
    // using it.
    r = resolveLink(dir / "plain.txt");
    EXPECT_FALSE(r.target);
    EXPECT_FALSE(r.resolved);
    EXPECT_FALSE(r.isFolder);
    EXPECT_EQ(out.count("\n"), 1);

    // isFolder describes the path even when nothing was resolved, so it cannot stand in for the
    // resolved flag.
    r = resolveLink(dir / "target"); // a folder that is no link
    EXPECT_FALSE(r.resolved);
    EXPECT_TRUE(r.isFolder);

    out.clear();
    // The link exists but its target does not. That counts as unresolved, with no target handed
    // out.
    fs::create_symlink(dir / "gone", dir / "dangling");
    r = resolveLink(dir / "dangling");
    EXPECT_FALSE(r.target);
    EXPECT_FALSE(r.resolved);
    EXPECT_EQ(out.count("\n"), 1);
}

TEST(AM_FilesystemSupport, PathsOnSameVolume) {
    ktest::TempDir dir;
    // Neither path exists, and the second lacks its parent folders too, yet the answer must be
    // valid. That lets a caller ask before creating a destination.
    AM_VolumeAnswer a = pathsOnSameVolume(dir / "x", dir / "not" / "yet" / "there");
    EXPECT_TRUE(a.valid);
    EXPECT_TRUE(a.sameVolume);
    if (otherDeviceFolder(dir.path())) {
        a = pathsOnSameVolume(dir.path(), "/dev/shm");
        EXPECT_TRUE(a.valid);
        EXPECT_FALSE(a.sameVolume);
    }
}

TEST(AM_FilesystemSupport, MoveToRecycleBinFillsTheTrash) {
    // The trash lives as long as the test process: each run takes a name of its own.
    static int run = 0;
    // With a fixed name, repeating the test in one process would find the earlier files in the
    // trash, and "first" would land under a numbered name.
    const std::string name = "old" + std::to_string(++run) + ".vkp";
    ktest::TempDir dir;
    ktest::writeFile(dir / name, "first");
    ASSERT_TRUE(moveToRecycleBin(dir / name));
    ktest::writeFile(dir / name, "second");
    ASSERT_TRUE(moveToRecycleBin(dir / name));
    EXPECT_FALSE(fs::exists(dir / name));
    const fs::path trash = *win32::trashFolder();
    EXPECT_EQ(ktest::readFile(trash / "files" / name), "first");
    // A second file of the same name must not overwrite the first, so it is stored with ".2"
    // added.
    EXPECT_EQ(ktest::readFile(trash / "files" / (name + ".2")), "second");
    const std::string info = ktest::readFile(trash / "info" / (name + ".trashinfo"));
    // The record keeps the full original path, which a restore needs. The match stops at the date
    // because its value changes with each run.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + (dir / name).string() + "\nDeletionDate="), std::string::npos)
        << info;

    ktest::LogCapture out;
    EXPECT_FALSE(moveToRecycleBin(dir / "missing"));
    EXPECT_EQ(out.count("\n"), 1);
}

TEST(AM_FilesystemSupport, RevealOpensTheHoldingFolderWithoutAShell) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "sub" / "p.vkp", "");
    std::vector<std::vector<std::string>> calls;
    // The lambda captures nothing so that it can be passed as a plain function pointer; the list
    // of calls travels through the user pointer instead. Returning 0 reports a successful start.
    win32::setProgramLauncher(
        [](const std::vector<std::string>& argv, void* user) {
            static_cast<std::vector<std::vector<std::string>>*>(user)->push_back(argv);
            return 0;
        },
        &calls);
    ktest::LogCapture out;
    EXPECT_TRUE(revealInExplorer(dir / "sub" / "p.vkp"));
    // The path does not exist, so it must be refused before a program starts; the single recorded
    // call below proves it.
    EXPECT_FALSE(revealInExplorer(dir / "nothing; rm -rf x"));
    // Must happen before the test ends, since the launcher holds a pointer to the local list.
    win32::setProgramLauncher(nullptr, nullptr);
    ASSERT_EQ(calls.size(), 1u);
    // The folder is an argument of its own, not part of a command line, so spaces or semicolons in
    // a path have no special meaning.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", (dir / "sub").string()}));
    EXPECT_EQ(out.count("\n"), 1);
}

TEST(AM_FileView, MapsWholeFilesAndRefusesMissingOrEmptyOnes) {
    ktest::TempDir dir;
    // The length is given because the text holds a zero byte; without it the string would end
    // after "ab".
    ktest::writeFile(dir / "data.bin", std::string("ab\0cd", 5));
    AM_FileView::View v = AM_FileView::open(dir / "data.bin");
    ASSERT_TRUE(v);
    ASSERT_EQ(AM_FileView::getSize(v), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(AM_FileView::getData(v)), 5),
              std::string("ab\0cd", 5));

    ktest::writeFile(dir / "empty.bin", "");
    for (const fs::path& p : {dir / "missing.bin", dir / "empty.bin"}) {
        // A new capture for each path keeps the count at one message per failed open.
        ktest::LogCapture out;
        AM_FileView::View none = AM_FileView::open(p);
        EXPECT_FALSE(none) << p;
        EXPECT_EQ(AM_FileView::getSize(none), 0u);
        EXPECT_EQ(AM_FileView::getData(none), nullptr);
        EXPECT_EQ(out.messages(), 1) << p;
        // One of the view's two load messages (the mapping reports an empty file as an exception or
        // as not open, depending on the library).
        const std::string prefix = "ERROR: FileMap::Impl::load " + p.string() + " failed - ";
        EXPECT_EQ(out.joined().rfind(prefix, 0), 0u) << out.joined();
        EXPECT_TRUE(out.joined().ends_with(".\n")) << out.joined();
    }

    AM_FileView::Buffered::Impl buffered;
    buffered.bytes = {1, 2, 3};
    EXPECT_EQ(buffered.size(), 3u);
    EXPECT_EQ(buffered.data()[2], 3);

    // An owning view of no bytes is still a view (an empty archive entry), unlike an empty file.
    AM_FileView::View owned = AM_FileView::fromBytes({7, 8});
    ASSERT_TRUE(owned);
    EXPECT_EQ(AM_FileView::getSize(owned), 2u);
    EXPECT_EQ(AM_FileView::getData(owned)[1], 8);
    // The data pointer is null here although the view is valid, so test the view itself, not its
    // pointer, to see whether opening worked.
    AM_FileView::View nothing = AM_FileView::fromBytes({});
    ASSERT_TRUE(nothing);
    EXPECT_EQ(AM_FileView::getSize(nothing), 0u);
    EXPECT_EQ(AM_FileView::getData(nothing), nullptr);
}
