// The shared font list: which files the folder scan lists, how deep it looks, and its lifetime
// across several font controls.
#include "gui/AM_FontControl.h"

#include "graphics/AM_Font.h"
#include "graphics/AM_WidePath.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fontcontroltest {

namespace fs = std::filesystem;

// Follows the sibling chain from the head of the shared list. A set ignores the order in which the
// folder scan met the files, which the file system does not fix; it also folds equal stems into
// one.
std::set<std::string> listedNames() {
    std::set<std::string> names;
    for (AM_Tree* f = AM_FontControl::getFontList(); f; f = f->getNextSibling())
        names.insert(f->getName());
    return names;
}

// One font control's share of the list for the length of a scope.
struct FontUser {
    // Tying acquire and release to a scope keeps the use count balanced even when an ASSERT leaves
    // a test early; a leaked use would keep the old list alive for the tests that follow.
    explicit FontUser(const std::optional<fs::path>& folder) { AM_FontControl::acquireFontList(folder); }
    ~FontUser() { AM_FontControl::releaseFontList(); }
};

TEST(AM_FontControl, ScanListsLowerCaseTtfFilesByStemEightLevelsDeep) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "Plain.ttf", "x");
    ktest::writeFile(dir / "Capitals.TTF", "x");
    ktest::writeFile(dir / "Open.otf", "x");
    ktest::writeFile(dir / "notes.txt", "x");
    ktest::writeFile(dir / "a.ttf.bak", "x");
    fs::create_directories(dir / "folder.ttf"); // a folder is not a font
    fs::path deep = dir.path();
    // Builds d1/d2/.../d9 with one font in each. Level8.ttf lies in the eighth folder below the
    // root and is the last one found; Level9.ttf lies one deeper and is left out.
    for (int level = 1; level <= 9; ++level) {
        deep /= "d" + std::to_string(level);
        ktest::writeFile(deep / ("Level" + std::to_string(level) + ".ttf"), "x");
    }
    // Names are held to 31 bytes, so this 40-letter stem must be listed as 31 letters.
    const std::string longStem(40, 'n');
    ktest::writeFile(dir / (longStem + ".ttf"), "x");

    FontUser user(dir.path());
    std::set<std::string> expected = {"Plain", std::string(31, 'n')};
    for (int level = 1; level <= 8; ++level)
        expected.insert("Level" + std::to_string(level));
    EXPECT_EQ(listedNames(), expected) << "not .TTF, .otf, folders, nor nine levels down";
    AM_Font* plain = AM_FontControl::findFont("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getFilePath(), dir / "Plain.ttf");
    // The same state word that a new AM_GuiObject starts with: being listed adds no flags.
    EXPECT_EQ(plain->getStateWord(), 0x100400u);
    EXPECT_EQ(AM_FontControl::findFont("Level9"), nullptr);
}

TEST(AM_FontControl, TheListIsBuiltOnceForSeveralUsersAndDeletedWithTheLast) {
    ktest::TempDir dir;
    ktest::writeFile(dir / "One.ttf", "x");
    {
        FontUser first(dir.path());
        EXPECT_EQ(listedNames(), std::set<std::string>{"One"});
        // Written while the list exists, so only a new scan could find it. That tells a shared
        // list from a rebuilt one.
        ktest::writeFile(dir / "Two.ttf", "x");
        {
            FontUser second(dir.path());
            EXPECT_EQ(AM_FontControl::getInstanceCount(), 2);
            EXPECT_EQ(listedNames(), std::set<std::string>{"One"}) << "the second user does not rescan";
        }
        EXPECT_NE(AM_FontControl::getFontList(), nullptr) << "one user left keeps the list";
    }
    EXPECT_EQ(AM_FontControl::getFontList(), nullptr);
    EXPECT_EQ(AM_FontControl::getInstanceCount(), 0);
    // The use count went back to zero, so this acquire counts as a first one and scans the folder
    // again.
    FontUser again(dir.path());
    EXPECT_EQ(listedNames(), (std::set<std::string>{"One", "Two"})) << "a new first user sees new files";
}

TEST(AM_FontControl, WithoutAFolderTheListStaysEmptyAndTheErrorIsLogged) {
    ktest::LogCapture log;
    FontUser user(std::nullopt);
    EXPECT_EQ(AM_FontControl::getFontList(), nullptr);
    EXPECT_TRUE(
        log.contains("ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set."));
    // The user is counted although no list could be built, so the release in the destructor still
    // has its match.
    EXPECT_EQ(AM_FontControl::getInstanceCount(), 1);
}

// A scan that meets a folder it may not read. Run by an unprivileged user, since root reads every
// folder: as root the scan runs in a child process that gives up its rights first.
void scanAsUnprivilegedUser(const fs::path& root) {
    // The group is given up first, because after setuid() the process no longer has the right to
    // change it. Exit code 2 tells a failed change of rights from a wrong list, which gives 1.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    FontUser user(root);
    const bool listed = listedNames() == std::set<std::string>{"Open", "Top"};
    // _exit() leaves the child without running destructors or exit handlers, which belong to the
    // test process it was forked from.
    _exit(listed ? 0 : 1);
}

TEST(AM_FontControl, AFolderThatCannotBeReadIsSkippedAndTheScanGoesOn) {
    // Outside the test home, which other users may not enter.
    std::string pattern = (fs::temp_directory_path() / "korvane-fonts-XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so pattern holds the real folder name
    // afterwards and has to be a writable string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // mkdtemp() opens the folder to its owner only. Others need to read and enter it, or the scan
    // in the child would fail at the root and prove nothing about "a".
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : {"a/Locked.ttf", "b/Open.ttf", "Top.ttf"})
        ktest::writeFile(root / name, "x");
    fs::permissions(root / "b", fs::perms::all);
    // Locked last, after the font has been written into it.
    fs::permissions(root / "a", fs::perms::none);
    // The scan runs in a child process, so the rights it gives up are not lost to the tests that
    // follow.
    EXPECT_EXIT(scanAsUnprivilegedUser(root), testing::ExitedWithCode(0), "");
    // Without its rights back, the folder could not be emptied by remove_all() when the tests run
    // as an ordinary user.
    fs::permissions(root / "a", fs::perms::owner_all);
    fs::remove_all(root);
}

TEST(AM_FontControl, AMissingFolderListsNothingAndSaysWhy) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    FontUser user(dir / "absent");
    EXPECT_EQ(AM_FontControl::getFontList(), nullptr);
    EXPECT_TRUE(log.contains("cannot read"));
}

TEST(AM_Font, ANarrowPathThatDoesNotFitIsRefusedNotCut) {
    ktest::LogCapture log;
    AM_Font fits(fs::path("/fonts/\xC3\xA9t\xC3\xA9.ttf"));
    ASSERT_TRUE(fits.prepareNarrowPath());
    EXPECT_STREQ(fits.getNarrowPath(), "/fonts/\xC3\xA9t\xC3\xA9.ttf");
    EXPECT_STREQ(fits.getName(), "\xC3\xA9t\xC3\xA9");

    // One slash, 506 letters and ".ttf" make 511 bytes, which with the closing zero exactly fill
    // the 512-byte buffer.
    const std::string longest = "/" + std::string(AM_Font::kNarrowPathSize - 6, 'p') + ".ttf"; // 511 bytes
    AM_Font edge{fs::path(longest)};
    EXPECT_TRUE(edge.prepareNarrowPath());
    EXPECT_EQ(std::string(edge.getNarrowPath()), longest);

    // One byte more leaves no room for the closing zero. The path is refused and stays null, since
    // a cut path would name another file.
    AM_Font tooLong{fs::path(longest + "x")};
    EXPECT_FALSE(tooLong.prepareNarrowPath());
    EXPECT_EQ(tooLong.getNarrowPath(), nullptr);
    EXPECT_TRUE(log.contains("too long (512 bytes)"));
}

TEST(AM_WidePath, NarrowUtf8BecomesTheSameCharactersWide) {
    EXPECT_EQ(AM_toWidePath("/presets/Caf\xC3\xA9 \xF0\x9F\x8E\xB9.kor"),
              L"/presets/Caf\u00E9 \U0001F3B9.kor");
    EXPECT_EQ(AM_toWidePath(""), L"");
    ktest::LogCapture log;
    // The literal is split because a hex escape takes in as many hex digits as follow, so "\xFFb"
    // would be read as one number. The checks fix only the two ends and leave open what the bad
    // byte turns into.
    const std::wstring broken = AM_toWidePath("a\xFF"
                                              "b");
    EXPECT_EQ(broken.front(), L'a');
    EXPECT_EQ(broken.back(), L'b');
}

} // namespace fontcontroltest
