/*
 * Checks preset folders that mirror directories on disk, one kind reading them directly and one
 * working through a scanned preset database. A test lays out a temporary directory or takes the
 * library fixture, hangs a folder below the root of a ModulePresetList and looks up its
 * descendants by tree path, such as "\Local\Bass 10\Deep". The file-system folder has its children
 * right after adoption, while the database folder gets them from rebuildChildren or from the
 * list's rebuildFileFolders. The list owns the tree, so the raw folder pointers in the tests are
 * valid only while it keeps those folders.
 */
#include "browser/PresetFileFolder.h"
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the order of children(), so comparing the result checks the sorting as well as the names.
std::vector<std::string> childNames(const PresetFolder& f) {
    std::vector<std::string> names;
    for (const PresetFolder* c : f.children())
        names.push_back(c->nameRef());
    return names;
}

// A list of the given kind without a GUI side, its root holding one file folder "Local".
struct FileList {
    ModulePresetList list;
    // Points into the tree held by list: adoptChild takes the unique_ptr and hands back the raw
    // pointer.
    PresetFolder* local = nullptr;
    FileList(int kind, const fs::path& dir, bool database = false)
        : list(nullptr, "Solo", "Osc 2", "Osc", kind) {
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        std::unique_ptr<PresetFolder> folder;
        if (database)
            folder = std::make_unique<PresetDBFolder>("Local", dir);
        else
            folder = std::make_unique<PresetFSFolder>("Local", dir);
        local = root->adoptChild(std::move(folder));
    }
};

// Runs as an unprivileged user while it lives when the tests run as root, so that a folder
// without permissions cannot be read; the folders on the way stay searchable for that user.
struct WithoutPrivileges {
    // Stays false for an ordinary user, and then the destructor has nothing to undo because
    // changed is empty as well.
    bool dropped = false;
    std::vector<std::pair<fs::path, fs::perms>> changed;
    explicit WithoutPrivileges(const fs::path& inside) {
        if (geteuid() != 0) return;
        // Climbs from the folder towards the root, so /tmp/x widens /tmp/x and then /tmp. The
        // parent of the root path is the root path itself, so without that test the loop would not
        // end; a relative path ends by becoming empty.
        for (fs::path p = inside; !p.empty() && p != p.root_path(); p = p.parent_path()) {
            const fs::perms old = fs::status(p).permissions();
            changed.emplace_back(p, old);
            fs::permissions(p, old | fs::perms::others_exec | fs::perms::others_read);
        }
        // The group first: a root group would still match the folders' group permissions.
        dropped = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~WithoutPrivileges() {
        // Goes back in reverse, user before group, because setting the group needs root again. A
        // failure aborts, as every later test would otherwise run under the wrong identity.
        if (dropped && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
        for (const auto& [p, old] : changed)
            fs::permissions(p, old);
    }
};

} // namespace

// Natural order compares digit runs as numbers and ignores case: "arp" comes before "Bass 2", and
// 2 before 10, where a plain byte comparison would give "Bass 10", "Bass 2", "arp".
TEST(PresetFSFolder, BuildsItsDirectoryTreeSortedInNaturalOrder) {
    ktest::TempDir dir;
    for (const char* sub : {"Bass 10/Deep", "Bass 2", "arp", "Bass 2/B"})
        fs::create_directories(dir / sub);
    // A plain file next to "Deep" must not turn into a child folder.
    ktest::writeFile(dir / "Bass 10" / "not a folder.vkp", "x");
    FileList t(2, dir.path());
    EXPECT_EQ(childNames(*t.local), (std::vector<std::string>{"arp", "Bass 2", "Bass 10"}));
    const PresetFolder* deep = t.local->findByPath("\\Local\\Bass 10\\Deep", true);
    ASSERT_NE(deep, nullptr);
    // Depth counts path steps below the root: Local is 1, "Bass 10" is 2, Deep is 3.
    EXPECT_EQ(deep->depth(), 3);
    EXPECT_EQ(static_cast<const PresetFileFolder*>(deep)->fsPath(), dir / "Bass 10" / "Deep");
    EXPECT_EQ(deep->owner(), &t.list);
}

TEST(PresetFSFolder, AFolderLinkBackUpTheTreeIsNotEnteredAgain) {
    ktest::TempDir dir;
    fs::create_directories(dir / "Pads" / "Soft");
    // "Up" leads to the directory that holds Pads, so entering it would repeat Pads/Soft/Up
    // without end.
    fs::create_directory_symlink(dir.path(), dir / "Pads" / "Soft" / "Up");
    fs::create_directories(dir / "Other");
    fs::create_directory_symlink(dir / "Other", dir / "Pads" / "Side"); // a link elsewhere is followed
    FileList fsList(2, dir.path());
    EXPECT_EQ(childNames(*fsList.local->findByPath("\\Local\\Pads\\Soft", true)), std::vector<std::string>{});
    EXPECT_NE(fsList.local->findByPath("\\Local\\Pads\\Side", true), nullptr);

    // No database is set on this list, so the children of the database folder can only come from
    // the disk, and the same link rule has to hold there.
    FileList dbList(0, dir.path(), true);
    static_cast<PresetDBFolder*>(dbList.local)->rebuildChildren();
    EXPECT_EQ(childNames(*dbList.local->findByPath("\\Local\\Pads", true)),
              (std::vector<std::string>{"Side", "Soft"}));
    EXPECT_EQ(childNames(*dbList.local->findByPath("\\Local\\Pads\\Soft", true)), std::vector<std::string>{});
}

// Listing, counting and containsPresets are checked against the same expected keys, so the three
// answers must agree for each list kind.
TEST(PresetFSFolder, ListsAndCountsTheFilesOfItsListKindOnly) {
    ktest::TempDir dir;
    // "Lead.VKP" adds no entry of its own: the kinds that take .vkp list "Lead" once.
    for (const char* f :
         {"Lead.vkp", "Lead.VKP", "Scale.tun", "Lead.fxp", "Pad 10.vkp", "pad 2.vkp", "Notes.txt"})
        ktest::writeFile(dir / f, "x");
    // The directory and the dangling link below both carry a matching extension but are no regular
    // files, so neither may be listed or counted.
    fs::create_directories(dir / "Folder.vkp");
    fs::create_symlink(dir / "missing", dir / "Gone.vkp");
    struct Case {
        int kind;
        std::vector<std::string> keys;
    };
    // Kind 0 takes .vkp and .fxp files and tells the two "Lead" presets apart by the "(VST)"
    // suffix; kind 2 takes only the .vkp files, kind 4 the .tun file, and kind 3 finds nothing
    // here. "pad 2" precedes "Pad 10" by natural order again.
    const Case cases[] = {
        {0, {"Lead", "Lead (VST)", "pad 2", "Pad 10"}},
        {2, {"Lead", "pad 2", "Pad 10"}},
        {4, {"Scale"}},
        {3, {}},
    };
    for (const Case& c : cases) {
        FileList t(c.kind, dir.path());
        const std::vector<PresetListItem> entries = t.local->presetList();
        EXPECT_EQ(ktest::entryKeys(entries), c.keys) << "kind " << c.kind;
        EXPECT_EQ(t.local->presetCount(), c.keys.size()) << "kind " << c.kind;
        EXPECT_EQ(t.local->containsPresets(), !c.keys.empty()) << "kind " << c.kind;
        for (const auto& e : entries) {
            // The record holds the tree path of the folder, not its directory on disk.
            EXPECT_EQ(e.record().databaseFolder, "\\Local");
            EXPECT_EQ(e.folder(), t.local);
            EXPECT_TRUE(fs::is_regular_file(e.path())) << e.path();
        }
    }
}

TEST(PresetFileFolder, PermissionsByDepthAndAllFalseOnceTheDirectoryIsGone) {
    ktest::TempDir dir;
    fs::create_directories(dir / "d2" / "d3" / "d4" / "d5" / "d6");
    fs::create_directories(dir / "MIDI Programs");
    FileList t(2, dir.path());
    struct Case {
        const char* path;
        bool rename, move, create, remove;
    };
    // The top folder can only take subfolders, and "MIDI Programs" is fixed in name but may be
    // moved or deleted. Subfolders end at a depth limit: d5 is at depth 5 and may still get one,
    // d6 at depth 6 may not.
    const Case cases[] = {
        {"\\Local", false, false, true, false},
        {"\\Local\\MIDI Programs", false, true, true, true},
        {"\\Local\\d2", true, true, true, true},
        {"\\Local\\d2\\d3\\d4\\d5", true, true, true, true},
        {"\\Local\\d2\\d3\\d4\\d5\\d6", true, true, false, true},
    };
    for (const Case& c : cases) {
        // findByPath is used for the folders below Local; Local itself is recognised by its own
        // tree path.
        const PresetFolder* f = t.local->treePath() == c.path ? t.local : t.local->findByPath(c.path, true);
        ASSERT_NE(f, nullptr) << c.path;
        EXPECT_EQ(f->canRename(), c.rename) << c.path;
        EXPECT_EQ(f->canMove(), c.move) << c.path;
        EXPECT_EQ(f->canCreateSubfolder(), c.create) << c.path;
        EXPECT_EQ(f->canDelete(), c.remove) << c.path;
        EXPECT_EQ(f->supportedActions(0), 54);
        EXPECT_TRUE(f->canBeDisplayRoot());
    }
    // The tree is not rebuilt after the removal, so d3 is still found as an object. Its answers
    // turn false because they depend on the directory at the moment of the call.
    fs::remove_all(dir / "d2");
    const PresetFolder* gone = t.local->findByPath("\\Local\\d2\\d3", true);
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->canRename() || gone->canMove() || gone->canCreateSubfolder() || gone->canDelete());
}

TEST(PresetFileFolder, AVanishedDirectoryListsNothingAndTellsTheUserOnce) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    fs::create_directories(dir / "Gone");
    ktest::writeFile(dir / "Gone" / "A.vkp", "x");
    // Built by hand instead of through FileList, because the message box can only be recorded when
    // the list has a view manager.
    ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
    PresetFolder* gone = local->findByPath("\\Local\\Gone", true);
    ASSERT_NE(gone, nullptr);
    fs::remove_all(dir / "Gone");
    EXPECT_EQ(gone->presetCount(), 0u);
    EXPECT_TRUE(vm.boxes.empty()) << "counting does not check first";
    EXPECT_TRUE(gone->presetList().empty());
    ASSERT_EQ(vm.boxes.size(), 1u);
    EXPECT_EQ(vm.boxes[0].first, "Files/Folder Changed Error");
    EXPECT_EQ(vm.boxes[0].second,
              "File at " + (dir / "Gone").string() + " could not be found. Will refresh now.");
    // Listing marks the list as needing new folders, which matches the refresh the message
    // announces.
    EXPECT_TRUE(list.foldersNeedUpdate());
}

TEST(PresetDBFolder, AnUnreadableSubFolderIsLoggedAndTheOthersStay) {
    ktest::TempDir dir;
    for (const char* sub : {"A/A1", "Locked/Inner", "Z"})
        fs::create_directories(dir / sub);
    FileList t(0, dir.path(), true);
    auto* local = static_cast<PresetDBFolder*>(t.local);
    fs::permissions(dir / "Locked", fs::perms::none);
    ktest::LogCapture log;
    {
        // The scope covers the rebuild alone, so the real user and the old permissions of the
        // folders above are back before the checks and the cleanup.
        WithoutPrivileges user(dir.path());
        local->rebuildChildren();
    }
    // Opened again so that the directory can be entered and removed at the end.
    fs::permissions(dir / "Locked", fs::perms::owner_all);
    // The locked folder itself stays in the tree, only without "Inner", and its neighbours keep
    // their own children.
    EXPECT_EQ(childNames(*local), (std::vector<std::string>{"A", "Locked", "Z"}));
    EXPECT_EQ(childNames(*local->findByPath("\\Local\\A", true)), std::vector<std::string>{"A1"});
    EXPECT_EQ(childNames(*local->findByPath("\\Local\\Locked", true)), std::vector<std::string>{});
    EXPECT_TRUE(log.contains("Warning: Can't access directory: " + (dir / "Locked").string() +
                             " error: Permission denied"))
        << log.joined();
}

TEST(PresetDBFolder, TheConditionDoublesQuotes) {
    // A root without a list is enough here, as the condition is made from the tree path.
    PresetRootFolder root(nullptr);
    auto* f = static_cast<PresetDBFolder*>(
        root.adoptChild(std::make_unique<PresetDBFolder>("O'Brien", "/x/O'Brien/")));
    // The single quote is doubled as SQL string literals require, so "\O'Brien" stays one literal.
    EXPECT_EQ(f->sqlCondition(), "p.path = '\\O''Brien'");
    EXPECT_EQ(f->fsPath(), fs::path("/x/O'Brien"));
    // Never adopted into a tree, so it has no tree path to search by and the condition is empty.
    auto detached = std::make_unique<PresetDBFolder>("Solo", "/x");
    EXPECT_EQ(detached->sqlCondition(), "");
}

// The scanned test library as the domain folder "User" of a main list's tree.
struct ScannedUserFolder {
    // The body runs after all members below are built, in their declared order: lib, list, root,
    // user. The database is set before rebuildChildren so that the folders are built with it.
    ScannedUserFolder() {
        list.setDatabase(lib.shared);
        user->rebuildChildren();
    }
    // Declared before the list, so it is destroyed after the list that uses its database.
    ktest::BrowserLibrary lib;
    ModulePresetList list{nullptr, "Solo", "Presets", "main", 0};
    PresetFolder* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetDBFolder* user =
        static_cast<PresetDBFolder*>(root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library)));
};

TEST(PresetDBFolder, CountsAndListsThroughTheScannedDatabase) {
    ScannedUserFolder t;
    ktest::BrowserLibrary& lib = t.lib;
    PresetFolder* root = t.root;
    struct Case {
        const char* path;
        std::vector<std::string> keys;
    };
    // Each of these folders lists its own directory only: "Legacy" appears under Pads\Deep and not
    // under Pads.
    const Case cases[] = {
        {"\\User\\Bass", {"Favs", "No Author"}}, {"\\User\\Pads", {"Warm Pad"}},
        {"\\User\\Pads\\Deep", {"Legacy"}},      {"\\User\\Other", {"Strings (VST)"}},
        {"\\User\\O'Brien", {"Irish"}},
    };
    for (const Case& c : cases) {
        PresetFolder* f = root->findByPath(c.path, true);
        ASSERT_NE(f, nullptr) << c.path;
        const std::vector<PresetListItem> entries = f->presetList();
        EXPECT_EQ(ktest::entryKeys(entries), c.keys) << c.path;
        EXPECT_EQ(f->presetCount(), c.keys.size()) << c.path;
        for (const auto& e : entries) {
            EXPECT_EQ(e.record().databaseFolder, c.path);
            EXPECT_TRUE(fs::is_regular_file(e.path())) << e.path();
            EXPECT_EQ(e.folder(), f);
        }
    }
    lib.impl().setScanState(4); // another instance scans: nothing to read
    EXPECT_EQ(root->findByPath("\\User\\Bass", true)->presetCount(), 0u);
    EXPECT_TRUE(root->findByPath("\\User\\Bass", true)->presetList().empty());
}

// A domain folder right below the root lists and counts every preset below it, each entry with
// the folder it lies in; the folders below it keep to their own directory.
TEST(PresetDBFolder, ADomainFolderListsEveryPresetBelowIt) {
    ScannedUserFolder t;
    PresetDBFolder* user = t.user;
    PresetFolder* root = t.root;
    const std::vector<PresetListItem> entries = user->presetList();
    std::vector<std::string> keys = ktest::entryKeys(entries);
    // Sorted here, so the test fixes which presets are listed but not their order across folders.
    std::sort(keys.begin(), keys.end());
    // Six presets: two from Bass and one each from O'Brien, Pads, Pads\Deep and Other.
    EXPECT_EQ(keys, (std::vector<std::string>{"Favs", "Irish", "Legacy", "No Author", "Strings (VST)",
                                              "Warm Pad"}));
    EXPECT_EQ(user->presetCount(), entries.size());
    for (const auto& e : entries)
        EXPECT_TRUE(fs::is_regular_file(e.path())) << e.path();
    EXPECT_EQ(ktest::entryKeys(root->findByPath("\\User\\Pads", true)->presetList()),
              std::vector<std::string>{"Warm Pad"});
}

TEST(PresetDBFolder, RebuildsFromTheDirectoryCacheWithoutTheDisk) {
    ktest::BrowserLibrary lib;
    ModulePresetList list(nullptr, "Solo", "Presets", "main", 0);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
    list.setDatabase(lib.shared);
    // The disk now differs from the scan in both directions: this new folder must stay out of the
    // tree, and the removed "Skips" must still be in it.
    fs::create_directories(lib.library / "Made After The Scan");
    fs::remove_all(lib.library / "Skips");
    list.rebuildFileFolders();
    PresetFolder* user = root->findChildByName("User", true);
    EXPECT_EQ(childNames(*user), (std::vector<std::string>{"Bass", "O'Brien", "Other", "Pads", "Skips"}));
    EXPECT_EQ(childNames(*root->findByPath("\\User\\Pads", true)), std::vector<std::string>{"Deep"});
    EXPECT_EQ(list.countState(), 1);
}
