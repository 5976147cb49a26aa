/*
 * Tests a group of system services against the real file system and process: settings kept in text
 * files, known folders, the module path, symbolic links, dialogs and the clock. File tests work in
 * a temporary folder or the test home. The public folder root and the module path override are set
 * through free functions and outlast a test, so the tests that change them set them back to
 * nullopt before they end.
 */
#include "sdk/win32/Clock.h"
#include "sdk/win32/Dialogs.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "sdk/win32/ShellLinks.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using win32::SettingsRoot;

TEST(SettingsStore, FileStoreKeepsValuesPerRootAcrossInstances) {
    ktest::TempDir dir;
    const fs::path user = dir / "cfg" / "tavr" / "settings.txt", shared = dir / "etc" / "settings.txt";
    {
        // The inner scope destroys this store before a second one opens the same paths, so the
        // values checked further down must have come from the files.
        win32::FileSettingsStore store(user, shared);
        // Neither file has been written yet, and a read then answers nothing instead of failing.
        EXPECT_FALSE(store.readString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath"));
        ASSERT_TRUE(store.writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath",
                                      "/home/u/odd\\name\nwith lines/Korvane.data"));
        ASSERT_TRUE(
            store.writeString(SettingsRoot::LocalMachine, "Software\\TAVR\\VST", "DataPath", "/opt/tavr"));
        ASSERT_TRUE(store.writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\Other", "DataPath", "/x"));
        ASSERT_TRUE(
            store.writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "datapath", "/y"));
        // A key is kept as one bracketed line in the file, so a name with a line break cannot be
        // stored and the write answers false.
        EXPECT_FALSE(store.writeString(SettingsRoot::CurrentUser, "Bad\nKey", "DataPath", "/z"));
    }
    win32::FileSettingsStore again(user, shared);
    // Names compare without regard to case; the later write replaced the value.
    EXPECT_EQ(again.readString(SettingsRoot::CurrentUser, "software\\tavr\\KORVANE", "DataPath"), "/y");
    EXPECT_EQ(again.readString(SettingsRoot::CurrentUser, "Software\\TAVR\\Other", "DataPath"), "/x");
    EXPECT_EQ(again.readString(SettingsRoot::LocalMachine, "Software\\TAVR\\VST", "DataPath"), "/opt/tavr");
    // The roots do not fall back on each other: this key was written for the current user only, so
    // the machine-wide root must not find it.
    EXPECT_FALSE(again.readString(SettingsRoot::LocalMachine, "Software\\TAVR\\Korvane", "DataPath"));

    // The value mixes a backslash, a line feed and a carriage return. Each must come back as it
    // was, although the file gives every value a single line.
    ASSERT_TRUE(again.writeString(SettingsRoot::CurrentUser, "K", "V", "a\\b\nc\rd"));
    EXPECT_EQ(again.readString(SettingsRoot::CurrentUser, "K", "V"), "a\\b\nc\rd");
}

TEST(SettingsStore, AKeyHeldTwiceInAHandEditedFileReadsBackWhatWasWritten) {
    ktest::TempDir dir;
    const fs::path user = dir / "settings.txt";
    // Both sections name the same key, since case does not count, and each has its own DataPath.
    ktest::writeFile(user, "[Software\\TAVR\\Korvane]\nDataPath=/first\n[other]\nx=1\n"
                           "[software\\tavr\\korvane]\ndatapath=/second\nMore=m\n");
    win32::FileSettingsStore store(user, dir / "shared.txt");
    EXPECT_EQ(store.readString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath"), "/first");
    // Reading takes the first section's value, so the write has to change what that lookup finds.
    // Changing only the later section would leave /first in front of /new.
    ASSERT_TRUE(store.writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath", "/new"));
    EXPECT_EQ(store.readString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath"), "/new");
    // More stands only in the second section, so a lookup must not give up after the first section
    // with a matching name.
    EXPECT_EQ(store.readString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "More"), "m");
    EXPECT_EQ(store.readString(SettingsRoot::CurrentUser, "other", "x"), "1");
}

TEST(SettingsStore, AFailedWriteAnswersFalseAndKeepsTheOldFile) {
    ktest::TempDir dir;
    const fs::path user = dir / "cfg" / "settings.txt", shared = dir / "etc" / "settings.txt";
    win32::FileSettingsStore store(user, shared);
    ASSERT_TRUE(store.writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath", "/old"));
    const std::string before = ktest::readFile(user);
    // The store's temporary name is taken by a folder with something in it: the write cannot happen.
    const fs::path temporary = user.string() + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    // A folder that is not empty can neither be opened for writing nor be replaced by a file. The
    // name has to match the one the store builds, process id included, or the write would succeed.
    fs::create_directories(temporary / "occupied");
    EXPECT_FALSE(store.writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath", "/new"));
    EXPECT_EQ(ktest::readFile(user), before);
    // A new store shows what is on disk, apart from what the first one may hold in memory after
    // the failure.
    win32::FileSettingsStore again(user, shared);
    EXPECT_EQ(again.readString(SettingsRoot::CurrentUser, "Software\\TAVR\\Korvane", "DataPath"), "/old");
}

TEST(SettingsStore, DefaultStoreLivesInTheConfigFolder) {
    ASSERT_TRUE(
        win32::settingsStore().writeString(SettingsRoot::CurrentUser, "Software\\TAVR\\T", "DataPath", "/p"));
    EXPECT_TRUE(fs::exists(ktest::testHome() / ".config" / "tavr" / "settings.txt"));
    EXPECT_EQ(win32::settingsStore().readString(SettingsRoot::CurrentUser, "Software\\TAVR\\T", "DataPath"),
              "/p");
}

TEST(KnownFolders, AreCreatedUnderHomeAndThePublicRoot) {
    ktest::TempDir dir;
    win32::setPublicFoldersRoot(dir / "pub");
    // Asking for the folder also creates it, parents included: the test has made neither pub nor
    // Documents.
    EXPECT_EQ(win32::knownFolderPath(win32::KnownFolder::PublicDocuments), dir / "pub" / "Documents");
    EXPECT_TRUE(fs::is_directory(dir / "pub" / "Documents"));
    win32::setPublicFoldersRoot(std::nullopt);
    EXPECT_EQ(win32::knownFolderPath(win32::KnownFolder::Downloads), ktest::testHome() / "Downloads");
    EXPECT_EQ(win32::knownFolderPath(win32::KnownFolder::Documents), ktest::testHome() / "Documents");

    // A folder that cannot be made answers nothing.
    ktest::writeFile(dir / "file", "x");
    // The root is now a regular file, so no Documents folder can be made below it.
    win32::setPublicFoldersRoot(dir / "file");
    EXPECT_FALSE(win32::knownFolderPath(win32::KnownFolder::PublicDocuments));
    win32::setPublicFoldersRoot(std::nullopt);
}

TEST(ModulePath, NamesTheLoadedFileUnlessOverridden) {
    auto real = win32::modulePath();
    ASSERT_TRUE(real);
    EXPECT_TRUE(fs::exists(*real)) << *real; // this test program holds the code
    // The override is answered as given; the path does not have to exist.
    win32::setModulePathOverride(fs::path("/fake/Korvane.so"));
    EXPECT_EQ(win32::modulePath(), fs::path("/fake/Korvane.so"));
    win32::setModulePathOverride(std::nullopt);
    EXPECT_EQ(win32::modulePath(), real);
}

TEST(ShellLinks, RelativeTargetsAreTakenAgainstTheLinkFolder) {
    ktest::TempDir dir;
    fs::create_directories(dir / "a" / "b");
    // The link stores just "b". Taken against the link's own folder this gives a/b below dir;
    // taken against the working directory it would name something else.
    fs::create_symlink("b", dir / "a" / "l");
    EXPECT_TRUE(win32::isLink(dir / "a" / "l"));
    EXPECT_EQ(win32::readLink(dir / "a" / "l"), dir / "a" / "b");
    EXPECT_FALSE(win32::isLink(dir / "a" / "b"));
    // A path that is not a link answers nothing, not the path itself.
    EXPECT_FALSE(win32::readLink(dir / "a" / "b"));
}

TEST(Dialogs, HeadlessServiceDeclinesAndLogs) {
    ktest::LogCapture out;
    win32::DialogService& d = win32::dialogService();
    // With nobody there to answer, a yes/no question comes back as No, so a caller does not go
    // ahead unconfirmed. A box with only Ok comes back as Ok.
    EXPECT_EQ(d.messageBox("Korvane.data missing", "Couldn't find", win32::MessageButtons::YesNo,
                           win32::MessageIcon::None),
              win32::DialogAnswer::No);
    EXPECT_EQ(d.messageBox("Success", "done", win32::MessageButtons::Ok, win32::MessageIcon::None),
              win32::DialogAnswer::Ok);
    EXPECT_FALSE(d.chooseFolder("Select Korvane.data", std::nullopt));
    // Two message boxes and one folder choice make three log entries.
    EXPECT_EQ(out.count("[dialog]"), 3);
    EXPECT_TRUE(out.contains("Korvane.data missing"));
}

TEST(Clock, NeverGoesBack) {
    std::int64_t last = win32::highResolutionTicks();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t now = win32::highResolutionTicks();
        // Equal readings are allowed, as two calls may fall on the same tick; only a step back
        // fails.
        ASSERT_GE(now, last);
        last = now;
    }
    // One tick is a nanosecond, so 1,500,000 ticks are 1.5 ms.
    EXPECT_EQ(win32::kHighResolutionFrequency, 1'000'000'000);
}
