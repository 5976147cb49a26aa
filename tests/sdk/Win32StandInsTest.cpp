/*
 * Tests the lookup of user folders from environment variables and the user-dirs.dirs file, the
 * cutting of thread names to the system's limit, and the debug output hook. The environment and
 * the hook belong to the whole process, so each test has to put back what it changes: EnvGuard
 * does this for variables when it goes out of scope, and the hook is removed by hand.
 */
#include "sdk/win32/DebugOutput.h"
#include "sdk/win32/ThreadName.h"
#include "sdk/win32/UserFolders.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// Sets a variable, or unsets it when value is null, until the end of the scope. Whether it existed
// is kept apart from its old value, so an empty variable comes back empty and an unset one is
// removed again.
struct EnvGuard {
    std::string name;
    std::string old;
    bool had;
    EnvGuard(const char* n, const char* value) : name(n) {
        const char* o = std::getenv(n);
        had = o != nullptr;
        // Copied before the change below, because setenv and unsetenv may invalidate the pointer
        // from getenv.
        if (o) old = o;
        if (value)
            ::setenv(n, value, 1);
        else
            ::unsetenv(n);
    }
    ~EnvGuard() {
        if (had)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

} // namespace

TEST(UserFolders, DesktopComesFromUserDirsThenFallsBackToHomeDesktop) {
    ktest::TempDir dir;
    EnvGuard home("HOME", dir.path().c_str());
    EnvGuard cfg("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str());
    EnvGuard desk("XDG_DESKTOP_DIR", nullptr);

    EXPECT_EQ(win32::desktopFolder(), dir.path() / "Desktop");

    ktest::writeFile(dir.path() / "cfg" / "user-dirs.dirs",
                     "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // The file appeared after the first lookup, so the answer must not be kept from one call to
    // the next. The quotes are dropped and $HOME is expanded.
    EXPECT_EQ(win32::desktopFolder(), dir.path() / "Schreibtisch");

    // The variable wins over the file. Guards are destroyed in reverse order, so desk2 first
    // returns to the unset state made by desk, which then restores the state from before the test.
    EnvGuard desk2("XDG_DESKTOP_DIR", "/srv/desk");
    EXPECT_EQ(win32::desktopFolder(), std::filesystem::path("/srv/desk"));
}

TEST(UserFolders, NothingWithoutHome) {
    EnvGuard home("HOME", nullptr);
    EnvGuard cfg("XDG_CONFIG_HOME", nullptr);
    EnvGuard desk("XDG_DESKTOP_DIR", nullptr);
    EXPECT_FALSE(win32::desktopFolder().has_value());
    EXPECT_FALSE(win32::configFolder().has_value());
}

TEST(ThreadName, SystemNameIsCutAtFifteenBytesOnACharacterBoundary) {
    struct Case {
        std::string in, cut;
    };
    // Fifteen bytes pass unchanged. In the last case é takes bytes 15 and 16, so the cut moves
    // back to 14 instead of keeping half a character.
    const Case cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"com.tavr.Korvane.voice-renderer 3", "com.tavr.Korvan"},
        {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn"}, // é would straddle byte 15
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::systemThreadName(c.in), c.cut) << c.in;

    std::string seen;
    // Runs on its own thread so that the test runner's thread keeps its name.
    std::thread t([&] {
        win32::setCurrentThreadName("com.tavr.Korvane.image-loader");
        // Linux allows 15 bytes and a terminating null. The name is copied into seen because buf
        // ends with the lambda.
        char buf[16];
        seen = std::string(win32::currentThreadSystemName(buf));
    });
    t.join();
    EXPECT_EQ(seen, "com.tavr.Korvan");
}

TEST(DebugOutput, HookReceivesTextsUntilRemoved) {
    std::string got;
    // The lambda captures nothing and reaches the string through the user pointer, so the hook
    // must be removed before got goes away.
    win32::setDebugOutputHook([](const char* text, void* user) { *static_cast<std::string*>(user) += text; },
                              &got);
    win32::outputDebugString("one ");
    win32::outputDebugString("two\n");
    win32::setDebugOutputHook(nullptr, nullptr);
    win32::outputDebugString("");
    EXPECT_EQ(got, "one two\n");
}

TEST(UserFolders, DocumentsAndDownloadsFollowUserDirs) {
    ktest::TempDir dir;
    EnvGuard home("HOME", dir.path().c_str());
    EnvGuard cfg("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str());
    EnvGuard docs("XDG_DOCUMENTS_DIR", nullptr);
    EnvGuard down("XDG_DOWNLOAD_DIR", nullptr);
    EXPECT_EQ(win32::documentsFolder(), dir.path() / "Documents");
    EXPECT_EQ(win32::downloadsFolder(), dir.path() / "Downloads");
    ktest::writeFile(dir.path() / "cfg" / "user-dirs.dirs",
                     "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(win32::documentsFolder(), std::filesystem::path("/srv/docs"));
    EXPECT_EQ(win32::downloadsFolder(), dir.path() / "Herunterladen");
}
