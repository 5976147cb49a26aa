/*
 * Builds small folder trees in a temporary directory and checks where the data folder is found,
 * which path each folder type and create mode gives, and how the user is asked for a missing
 * folder. The lookups take the plug-in's path, the settings and the public folders from
 * process-wide overrides, which the fixture sets before each test and clears after it. Relocation
 * writes the same user setting that the search reads, so a successful choice shows up in the next
 * lookup.
 */
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_DataFolderRelocation.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// A temporary tree with a fake plug-in file at plug/Korvane.so, a settings store in memory and
// no public folder root outside the tree.
class DataFolderTree : public testing::Test {
public:
    // The per-user key that relocation writes and the search reads. Its DataPath value names the
    // data folder itself, not its parent.
    static constexpr const char* kUserKey = "Software\\TAVR\\Korvane";
    ktest::TempDir dir;
    win32::MemorySettingsStore store;
    // Must stay below dir: members are initialised in declaration order, and this one is built
    // from dir.
    fs::path plug = dir / "plug";

    void SetUp() override {
        ktest::writeFile(plug / "Korvane.so", "not really a library");
        win32::setModulePathOverride(plug / "Korvane.so");
        // Only the address is registered, so the store must outlive the registration; TearDown
        // takes it back before the fixture is destroyed.
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(dir / "public");
        AM_forgetDataFolderChoice();
    }
    // Also called by hand between the cases of the search table, so it has to work in the middle
    // of a test and be followed by a new SetUp.
    void TearDown() override {
        win32::setModulePathOverride(std::nullopt);
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    // The plug-in file inside a VST3 bundle instead.
    void inBundle() {
        // The library lies one level below Contents, which makes Contents/Resources a sibling of
        // its folder. The file under plug stays on disk, but the module path no longer points to
        // it.
        const fs::path file = dir / "K.vst3" / "Contents" / "x86_64-linux" / "Korvane.so";
        ktest::writeFile(file, "not really a library");
        win32::setModulePathOverride(file);
    }
    // A valid data folder (with its "Data" entry) at the given path.
    fs::path makeDataFolder(const fs::path& path) {
        // The name is not checked here, so tests can also make folders that the search must
        // refuse, such as korvane.data. The path comes back as given, without links resolved.
        fs::create_directories(path / "Data");
        return path;
    }
    void setUserPath(const fs::path& p) {
        store.writeString(win32::SettingsRoot::CurrentUser, kUserKey, "DataPath", p.string());
    }
    void setSharedPath(const fs::path& p) {
        // Unlike the user setting, this key does not name the product, and its value is the parent
        // folder: dir/common stands for dir/common/Korvane.data.
        store.writeString(win32::SettingsRoot::LocalMachine, "software\\tavr\\vst", "DataPath", p.string());
    }
    // Counts every entry below the tree, to show that a lookup left the disk alone.
    int entriesBelow(const fs::path& p) {
        int n = 0;
        // The iterator does not descend into linked directories by default, so a link counts as
        // one entry whatever its target holds.
        for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator(); ++it)
            ++n;
        return n;
    }
};

TEST_F(DataFolderTree, SearchOrderAndNameTests) {
    struct Case {
        const char* name;
        std::function<void(DataFolderTree&)> setup;
        const char* expected; // below the temporary folder; "" for absent
    };
    const Case cases[] = {
        {"next to the plug-in first",
         [](DataFolderTree& t) {
             // Both places hold a valid folder, so only the search order decides the result. The
             // same holds for the user and shared settings below.
             t.makeDataFolder(t.plug / "Korvane.data");
             t.setUserPath(t.makeDataFolder(t.dir / "user" / "Korvane.data"));
         },
         "plug/Korvane.data"},
        {"link Korvane.data.lnk next to the plug-in",
         [](DataFolderTree& t) {
             t.makeDataFolder(t.dir / "far" / "Korvane.data");
             fs::create_directory_symlink(t.dir / "far" / "Korvane.data", t.plug / "Korvane.data.lnk");
         },
         "far/Korvane.data"},
        {"a dangling link is skipped and the user setting read",
         [](DataFolderTree& t) {
             // The target is never created. The link must not end the search, or the valid user
             // setting would go unread.
             fs::create_directory_symlink(t.dir / "gone" / "Korvane.data", t.plug / "Korvane.data.lnk");
             t.setUserPath(t.makeDataFolder(t.dir / "user" / "Korvane.data"));
         },
         "user/Korvane.data"},
        {"user setting in other case is refused",
         [](DataFolderTree& t) { t.setUserPath(t.makeDataFolder(t.dir / "user" / "korvane.data")); }, ""},
        {"user setting without Data is refused",
         [](DataFolderTree& t) {
             // The name is right and the folder exists, but it has no Data entry, and that alone
             // rules it out.
             fs::create_directories(t.dir / "user" / "Korvane.data" / "Support");
             t.setUserPath(t.dir / "user" / "Korvane.data");
         },
         ""},
        {"user setting before shared setting",
         [](DataFolderTree& t) {
             t.setUserPath(t.makeDataFolder(t.dir / "user" / "Korvane.data"));
             t.makeDataFolder(t.dir / "common" / "Korvane.data");
             t.setSharedPath(t.dir / "common");
         },
         "user/Korvane.data"},
        {"shared setting names the folder that holds the data folder",
         [](DataFolderTree& t) {
             t.makeDataFolder(t.dir / "common" / "Korvane.data");
             t.setSharedPath(t.dir / "common");
         },
         "common/Korvane.data"},
        {"another product's data link makes its folder a place to look",
         [](DataFolderTree& t) {
             t.makeDataFolder(t.dir / "X" / "Other.data");
             t.makeDataFolder(t.dir / "X" / "Korvane.data");
             // The link leads to X/Other.data, and the search then looks beside that target, in X,
             // for Korvane.data.
             fs::create_directory_symlink(t.dir / "X" / "Other.data", t.plug / "Other.data.lnk");
         },
         "X/Korvane.data"},
        {"the link pattern is case-sensitive",
         [](DataFolderTree& t) {
             t.makeDataFolder(t.dir / "X" / "Other.data");
             t.makeDataFolder(t.dir / "X" / "Korvane.data");
             // The same tree as in the case before except for the spelling of the link, so the
             // empty result can only come from the pattern.
             fs::create_directory_symlink(t.dir / "X" / "Other.data", t.plug / "Other.DATA.lnk");
         },
         ""},
        {"a bundle's Contents/Resources, before the old place beside the library",
         [](DataFolderTree& t) {
             t.inBundle();
             t.makeDataFolder(t.dir / "K.vst3" / "Contents" / "Resources" / "Korvane.data");
             // Both folders are valid, which shows that Resources is tried first; the next case
             // leaves this one alone in place.
             t.makeDataFolder(t.dir / "K.vst3" / "Contents" / "x86_64-linux" / "Korvane.data");
         },
         "K.vst3/Contents/Resources/Korvane.data"},
        {"a bundle's old place beside the library is still found",
         [](DataFolderTree& t) {
             t.inBundle();
             t.makeDataFolder(t.dir / "K.vst3" / "Contents" / "x86_64-linux" / "Korvane.data");
         },
         "K.vst3/Contents/x86_64-linux/Korvane.data"},
        {"a bundle's link beside its library, as the install makes it",
         [](DataFolderTree& t) {
             t.inBundle();
             t.makeDataFolder(t.dir / "share" / "Korvane" / "Korvane.data");
             fs::create_directory_symlink(t.dir / "share" / "Korvane" / "Korvane.data",
                                          t.dir / "K.vst3" / "Contents" / "x86_64-linux" /
                                              "Korvane.data.lnk");
         },
         "share/Korvane/Korvane.data"},
        {"Resources outside a bundle's Contents is no place to look",
         [](DataFolderTree& t) { t.makeDataFolder(t.dir / "Resources" / "Korvane.data"); }, ""},
        {"nothing anywhere", [](DataFolderTree&) {}, ""},
    };
    for (const Case& c : cases) {
        // Each case needs an empty tree, since a folder left by an earlier one could satisfy a
        // later search. Removing the tree also deletes the fake plug-in file, so SetUp must come
        // after it to write the file again.
        TearDown();
        fs::remove_all(dir.path());
        SetUp();
        // SetUp does not empty the store, so paths set by earlier cases would survive without
        // this. Assigning keeps the object's address, and the registered pointer stays valid.
        store = win32::MemorySettingsStore();
        c.setup(*this);
        auto found = AM_findDataFolder("Korvane");
        if (*c.expected) {
            ASSERT_TRUE(found) << c.name;
            // Both sides are resolved, so a case reached through a link passes whether the search
            // answers the link or its target.
            EXPECT_EQ(fs::canonical(*found), fs::canonical(dir / c.expected)) << c.name;
        } else {
            EXPECT_FALSE(found) << c.name << ": " << found.value_or("");
        }
    }
}

TEST_F(DataFolderTree, FolderTypesAndDomains) {
    // The answers below are compared as they come, without resolving links, so the expected root
    // has to be in canonical form already.
    const fs::path root = fs::canonical(makeDataFolder(plug / "Korvane.data"));
    const fs::path home = ktest::testHome();
    struct Case {
        int type, domain;
        std::optional<fs::path> expected;
    };
    // The domain matters for some types only: type 1 gives UserPresets for 0 but Presets for 1 and
    // 2, and type 7 gives the home folder, the public one or nothing. Type 24 gives the same path
    // for 0 and 1. Numbers outside the known range, -1 and 25, answer nothing.
    const Case cases[] = {
        {0, 0, root / "Data"},
        {1, 0, root / "UserPresets" / "Poly"},
        {1, 1, root / "Presets" / "Poly"},
        {1, 2, root / "Presets" / "Poly"},
        {2, 0, root / "Modules"},
        {3, 0, root / "NKS" / "Poly"},
        {4, 0, root / "MetaAssignment"},
        {5, 0, root / "Tunefiles"},
        {6, 0, root / "CCMaps"},
        {7, 0, home / "Documents"},
        {7, 1, dir / "public" / "Documents"},
        {7, 2, std::nullopt},
        {8, 1, root / "Support"},
        {9, 0, std::nullopt},
        {10, 0, std::nullopt},
        {11, 0, home / "Desktop"},
        {12, 0, root / "Documentation"},
        {13, 0, home / "Downloads"},
        {14, 0, root / "PresetDatabase"},
        {15, 0, root / "Wavetables"},
        {16, 0, root / "NKS" / "Poly" / ".previews"},
        {17, 0, std::nullopt},
        {18, 0, std::nullopt},
        {19, 0, root / "Backups"},
        {20, 0, root / "Receipts"},
        {21, 0, fs::canonical(plug / "Korvane.so")},
        {22, 0, root / "Support" / "Themes"},
        {23, 0, root / "Locale"},
        {24, 0, root / "Presets" / "Poly" / "MIDI Programs"},
        {24, 1, root / "Presets" / "Poly" / "MIDI Programs"},
        {-1, 0, std::nullopt},
        {25, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one tree, so a folder created by one is already there for the next: type
        // 1 with domain 2 must accept the folder that domain 1 made.
        auto got = SFindDirectory(c.type, c.domain, "tavr", "Korvane", "Poly", kAM_CreateFolder);
        EXPECT_EQ(got, c.expected) << "type " << c.type << " domain " << c.domain;
        // Type 21 answers the plug-in file, which is no directory.
        if (got && c.type != 21) {
            EXPECT_TRUE(fs::is_directory(*got)) << "type " << c.type;
        }
    }

    // Without a product name the component names the product folders; NKS gets nothing appended.
    EXPECT_EQ(SFindDirectory(1, 0, "tavr", "Korvane", "", kAM_CreateFolder),
              root / "UserPresets" / "Korvane");
    EXPECT_EQ(SFindDirectory(3, 0, "tavr", "Korvane", "", kAM_CreateFolder), root / "NKS");
    // Without a component name only the known folders and the plug-in file answer.
    EXPECT_FALSE(SFindDirectory(8, 0, "tavr", "", "Poly", kAM_CreateFolder));
    EXPECT_EQ(SFindDirectory(11, 0, "tavr", "", "", kAM_CreateFolder), home / "Desktop");
}

TEST_F(DataFolderTree, CreateModes) {
    const fs::path root = fs::canonical(makeDataFolder(plug / "Korvane.data"));
    // Taken after the data folder is made, so any folder created by the next two modes changes the
    // count.
    const int before = entriesBelow(dir.path());

    // Mode 2 answers the path and leaves the disk alone, also for the derived types.
    EXPECT_EQ(SFindDirectory(12, 0, "tavr", "Korvane", "Poly", kAM_DoNotCreate), root / "Documentation");
    EXPECT_EQ(SFindDirectory(16, 0, "tavr", "Korvane", "Poly", kAM_DoNotCreate),
              root / "NKS" / "Poly" / ".previews");
    EXPECT_EQ(entriesBelow(dir.path()), before);
    // Mode 1 wants the folder to exist.
    EXPECT_FALSE(SFindDirectory(12, 0, "tavr", "Korvane", "Poly", kAM_FolderMustExist));
    EXPECT_FALSE(SFindDirectory(22, 0, "tavr", "Korvane", "Poly", kAM_FolderMustExist));
    EXPECT_EQ(entriesBelow(dir.path()), before);
    // Data is there from the setup, so the strict mode answers it; the two refusals above come
    // from missing folders, not from the mode as such.
    EXPECT_EQ(SFindDirectory(0, 0, "tavr", "Korvane", "Poly", kAM_FolderMustExist), root / "Data");
    // Mode 0 creates it.
    EXPECT_EQ(SFindDirectory(12, 0, "tavr", "Korvane", "Poly", kAM_CreateFolder), root / "Documentation");
    // From here on Documentation exists, which is why the checks that need it missing come first.
    EXPECT_TRUE(fs::is_directory(root / "Documentation"));

    // A record means create mode 0, whatever the caller passes; without one only the plug-in file and known
    // folders.
    const AM_ProductNames names{"tavr", "Korvane", "Poly"};
    EXPECT_EQ(AM_findProductDirectory(14, 0, &names, kAM_FolderMustExist), root / "PresetDatabase");
    EXPECT_TRUE(fs::is_directory(root / "PresetDatabase"));
    EXPECT_FALSE(AM_findProductDirectory(8, 1, nullptr, kAM_CreateFolder));
    EXPECT_TRUE(AM_findProductDirectory(21, 0, nullptr, kAM_CreateFolder));

    // A link in place of a folder answers its target; a plain file in its place answers nothing.
    makeDataFolder(dir / "elsewhere" / "Waves");
    // Wavetables has not been requested in this test, so the name is still free; creating the link
    // would throw if a folder were there.
    fs::create_directory_symlink(dir / "elsewhere" / "Waves", root / "Wavetables");
    EXPECT_EQ(SFindDirectory(15, 0, "tavr", "Korvane", "Poly", kAM_FolderMustExist),
              dir / "elsewhere" / "Waves");
    ktest::writeFile(root / "Receipts", "a file");
    EXPECT_FALSE(SFindDirectory(20, 0, "tavr", "Korvane", "Poly", kAM_CreateFolder));
}

TEST_F(DataFolderTree, ModuleFolders) {
    const fs::path root = fs::canonical(makeDataFolder(plug / "Korvane.data"));
    // Tuning is a special name that leads to Tunefiles; another name gets its own folder under
    // Modules, created on demand.
    EXPECT_EQ(SFindModuleDirectory(0, "tavr", "Korvane", "Poly", "Tuning"), root / "Tunefiles");
    EXPECT_EQ(SFindModuleDirectory(0, "tavr", "Korvane", "Poly", "Osc"), root / "Modules" / "Osc");
    EXPECT_TRUE(fs::is_directory(root / "Modules" / "Osc"));

    fs::create_directories(dir / "shared" / "Seq");
    fs::create_directory_symlink(dir / "shared" / "Seq", root / "Modules" / "Seq");
    EXPECT_EQ(SFindModuleDirectory(0, "tavr", "Korvane", "Poly", "Seq"), dir / "shared" / "Seq");

    // Capturing starts before the failing calls. The two failures give different messages: a plain
    // file stands where the module's folder should be, while Other has no data folder at all.
    ktest::LogCapture out;
    ktest::writeFile(root / "Modules" / "Bad", "file");
    EXPECT_FALSE(SFindModuleDirectory(0, "tavr", "Korvane", "Poly", "Bad"));
    EXPECT_TRUE(out.contains("could not resolve link or link is not a directory"));
    EXPECT_FALSE(SFindModuleDirectory(0, "tavr", "Other", "Poly", "Osc"));
    EXPECT_TRUE(out.contains("could not find module dir"));
}

TEST_F(DataFolderTree, RelocationDeclinedStoresNothing) {
    ktest::ScriptedDialogs dialogs;
    // Answers are used in order, one for each question. No to the first question must end the
    // dialog before a picker opens.
    dialogs.answers = {win32::DialogAnswer::No};
    EXPECT_FALSE(AM_askForDataFolder({"tavr", "Korvane", "Poly"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Korvane.data missing");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Couldn't find Korvane.data. Do you want to manually search for the folder?");
    EXPECT_TRUE(dialogs.pickers.empty());
    EXPECT_EQ(store.writes, 0);
}

TEST_F(DataFolderTree, RelocationToTheParentFolderStoresTheDataFolder) {
    const fs::path data = makeDataFolder(dir / "mine" / "Korvane.data");
    ktest::ScriptedDialogs dialogs;
    dialogs.answers = {win32::DialogAnswer::Yes};
    // The user picks the parent folder. That is accepted, but the path stored is the data folder
    // inside it, since the user setting has to name the folder itself.
    dialogs.folders = {dir / "mine"};
    EXPECT_TRUE(AM_askForDataFolder({"tavr", "Korvane", "Poly"}));
    ASSERT_EQ(dialogs.pickers.size(), 1u);
    EXPECT_EQ(dialogs.pickers[0].title, "Select Korvane.data");
    EXPECT_EQ(dialogs.pickers[0].start, fs::canonical(plug));
    EXPECT_EQ(store.readString(win32::SettingsRoot::CurrentUser, kUserKey, "DataPath"), data.string());
    // The question and the success message. Only the question has a scripted answer.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].caption, "Success");
    EXPECT_EQ(dialogs.boxes[1].text,
              "Successfully updated the path of Korvane.data to " + data.string() +
                  ". You might need to reload Korvane or reopen the DAW project in order for "
                  "the change to take effect.");
    // The search now finds it through the user setting.
    EXPECT_EQ(AM_findDataFolder("Korvane"), data);
}

TEST_F(DataFolderTree, RelocationInvalidChoiceReopensThePickerThere) {
    const fs::path wrongCase = makeDataFolder(dir / "a" / "korvane.data");
    fs::create_directories(dir / "b" / "Korvane.data" / "Support"); // no Data entry
    const fs::path good = makeDataFolder(dir / "c" / "Korvane.data");
    ktest::ScriptedDialogs dialogs;
    // The first Yes agrees to search; the other two each answer the retry question after a refused
    // folder.
    dialogs.answers = {win32::DialogAnswer::Yes, win32::DialogAnswer::Yes, win32::DialogAnswer::Yes};
    dialogs.folders = {wrongCase, dir / "b" / "Korvane.data", good};
    EXPECT_TRUE(AM_askForDataFolder({"tavr", "Korvane", "Poly"}));
    ASSERT_EQ(dialogs.pickers.size(), 3u);
    // The picker reopens at the refused path, not at the plug-in's folder where it first started.
    EXPECT_EQ(dialogs.pickers[1].start, wrongCase);
    EXPECT_EQ(dialogs.pickers[2].start, dir / "b" / "Korvane.data");
    EXPECT_EQ(dialogs.boxes[1].caption, "Korvane Error");
    EXPECT_EQ(dialogs.boxes[1].text,
              "Path " + wrongCase.string() +
                  " isn't a valid path. It doesn't contain Korvane.data. Do you want to "
                  "select a different path?");
    EXPECT_EQ(store.readString(win32::SettingsRoot::CurrentUser, kUserKey, "DataPath"), good.string());

    // No to the retry question ends it with nothing stored.
    win32::MemorySettingsStore fresh;
    win32::setSettingsStore(&fresh);
    ktest::ScriptedDialogs again;
    again.answers = {win32::DialogAnswer::Yes, win32::DialogAnswer::No};
    again.folders = {wrongCase};
    EXPECT_FALSE(AM_askForDataFolder({"tavr", "Korvane", "Poly"}));
    EXPECT_EQ(fresh.writes, 0);
    // fresh is local to this test, so its address must not stay registered after it ends.
    win32::setSettingsStore(&store);
}

TEST_F(DataFolderTree, RelocationReportsAStoreThatCannotWrite) {
    // Reads find nothing and writes fail, so a valid choice gets as far as the write and stops
    // there.
    struct ReadOnlyStore final : win32::SettingsStore {
        std::optional<std::string> readString(win32::SettingsRoot, std::string_view,
                                              std::string_view) override {
            return std::nullopt;
        }
        bool writeString(win32::SettingsRoot, std::string_view, std::string_view, std::string_view) override {
            return false;
        }
    } readOnly;
    win32::setSettingsStore(&readOnly);
    makeDataFolder(dir / "mine" / "Korvane.data");
    ktest::ScriptedDialogs dialogs;
    dialogs.answers = {win32::DialogAnswer::Yes};
    dialogs.folders = {dir / "mine"};
    ktest::LogCapture out;
    AM_ProductNames names{"tavr", "Korvane", "Poly"};
    names.supportAddress = "https://support.example";
    EXPECT_FALSE(AM_askForDataFolder(names));
    EXPECT_TRUE(out.contains("Could not update registry to change .data Path on Windows"));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].icon, win32::MessageIcon::Error);
    // The message names the folder as picked, here the parent, and takes the support address from
    // the names record.
    EXPECT_EQ(dialogs.boxes[1].text,
              "Path " + (dir / "mine").string() +
                  " seems to be valid but could not be set. Reinstall or check out the FAQ "
                  "section on https://support.example to solve this issue.");
    win32::setSettingsStore(&store);
    // The dialog accepts the parent folder, but this function wants the data folder itself. The
    // count is still zero because the failed write above went to the other store.
    EXPECT_FALSE(AM_setDataFolderPath(dir / "mine", "Korvane")); // not the data folder itself
    EXPECT_EQ(store.writes, 0);
}
