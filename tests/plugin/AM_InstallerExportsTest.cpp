// The installer's exports: build number, plug-in names, the write-permission test on the nearest
// existing folder, shortcuts as symbolic links, and the two log hooks, null texts included.
#include "plugin/AM_InstallerExports.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Each byte becomes one wide character, which is right for ASCII only; a UTF-8 sequence would be
// split up. Going through unsigned char keeps bytes above 0x7F from turning negative.
std::wstring wideOf(const std::string& text) {
    std::wstring out;
    for (unsigned char c : text)
        out.push_back(static_cast<wchar_t>(c));
    return out;
}

// A folder on a read-only file system, or "" when the machine has none.
std::string readOnlyFolder() {
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, options;
    // Only the first four fields matter. The getline swallows the rest of the line, so the next
    // round starts at a new mount.
    while (mounts >> device >> point >> type >> options) {
        std::string rest;
        std::getline(mounts, rest);
        // "ro" has to be the first option, alone or before a comma. An entry such as
        // "rw,errors=remount-ro" therefore does not match.
        if ((options == "ro" || options.rfind("ro,", 0) == 0) && std::filesystem::is_directory(point)) {
            struct statvfs info {};
            if (statvfs(point.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0) return point;
        }
    }
    return "";
}

} // namespace

TEST(AM_InstallerExports, BuildNumberNamesAndHooks) {
    ktest::LogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getBuildNo(), 13510);
    EXPECT_STREQ(AM_Installer_getPlugName(0), "Korvane");
    EXPECT_TRUE(log.contains("getPlugName 0"));
    // Index 0 alone has a name. The others, negative and far too large ones included, give an
    // empty text rather than null, and a log line with the index asked for.
    for (std::int32_t n : {1, 5, 31, 32, 1000, -1}) {
        EXPECT_STREQ(AM_Installer_getPlugName(n), "") << n;
        EXPECT_TRUE(
            log.contains("getPlugName " + std::to_string(n) + ": the library holds 1 plug-in definitions"))
            << n;
    }
    postInstall();
    Function1();
    // The log is searched after both calls, so this does not tell which of the two wrote the line.
    EXPECT_TRUE(log.contains("HELLO WORLD!"));
    // The wide text must reach the log as UTF-8: U+00E9 becomes two bytes and U+1F3B9 four.
    Function2(L"caf\u00e9 \U0001F3B9 done");
    EXPECT_TRUE(log.contains("Log: caf\xC3\xA9 \xF0\x9F\x8E\xB9 done"));
    // A null text ends in a log line, not in the host.
    Function2(nullptr);
    EXPECT_TRUE(log.contains("Function2: Assert failed at "));
    EXPECT_TRUE(log.contains("parameter error"));
}

TEST(AM_InstallerExports, WritePermissionsOfTheNearestExistingFolder) {
    ktest::TempDir dir;
    const std::filesystem::path missing = dir.path() / "not" / "there";
    EXPECT_EQ(checkWritePermissions(wideOf(missing.string()).c_str()), 1);
    EXPECT_EQ(checkWritePermissions(wideOf(dir.path().string()).c_str()), 1);
    EXPECT_EQ(checkWritePermissions(nullptr), 0);
    // Permission bits do not stop the superuser, so this part would fail when run as root.
    if (geteuid() != 0) {
        const std::filesystem::path locked = dir.path() / "locked";
        std::filesystem::create_directories(locked);
        ::chmod(locked.c_str(), 0555);
        // Mode 0555 takes away writing. Neither "a" nor "b" exists, so the answer has to come from
        // "locked" itself.
        EXPECT_EQ(checkWritePermissions(wideOf((locked / "a" / "b").string()).c_str()), 0);
        ::chmod(locked.c_str(), 0755);
    }
    // The superuser may write anywhere but on a read-only file system.
    const std::string readOnly = readOnlyFolder();
    if (readOnly.empty()) GTEST_SKIP() << "no read-only file system mounted";
    EXPECT_EQ(checkWritePermissions(wideOf(readOnly + "/no/such/folder").c_str()), 0) << readOnly;
}

TEST(AM_InstallerExports, ShortcutsAreSymbolicLinks) {
    ktest::LogCapture log;
    ktest::TempDir dir;
    const std::filesystem::path target = dir.path() / "Korvane.data";
    std::filesystem::create_directories(target);
    std::filesystem::create_directory_symlink(target, dir.path() / "Korvane.data.lnk");
    // This link stores only a file name, yet the expected answer is the full path: it has to be
    // resolved against the link's own folder.
    std::filesystem::create_directory_symlink("Korvane.data", dir.path() / "relative.lnk");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the loop reads it.
    std::ofstream(dir.path() / "plain.lnk") << "not a link";
    const struct {
        std::filesystem::path link;
        std::string answer;
    } cases[] = {
        {dir.path() / "Korvane.data.lnk", target.string()},
        {dir.path() / "relative.lnk", target.string()},
        {dir.path() / "plain.lnk", ""},
        {dir.path() / "missing.lnk", ""},
    };
    for (const auto& c : cases) {
        // Clearing makes the lines found below come from this case's call. Where the answer is
        // empty, they show only that the lines were written.
        log.clear();
        const std::wstring wide = wideOf(c.link.string());
        EXPECT_EQ(std::string(resolveShortcut(wide.c_str())), c.answer) << c.link;
        EXPECT_TRUE(log.contains("Trying to resolve link called " + c.link.string())) << c.link;
        EXPECT_TRUE(log.contains("What we found was: " + c.answer)) << c.link;
        EXPECT_TRUE(log.contains("(equally): " + c.answer)) << c.link;
    }
    EXPECT_STREQ(resolveShortcut(nullptr), "");
    EXPECT_TRUE(log.contains("resolveShortcut: Assert failed at "));
}
