/*
 * Drives the browser's preset list against a test view manager that records messages, idle tasks
 * and parameter texts. Two set-ups recur: a list over a temporary directory with no database, and
 * one over a scanned library, registered for that database's updates. Where folders are needed,
 * the root is created first, others are adopted under it, and deeper ones are then looked up by
 * path. Where earlier steps may have sent messages, the recorder is cleared before the call under
 * test, so the compared sequence belongs to that call.
 */
#include "browser/ModulePresetList.h"
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/PresetFileFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using PresetListMessage::kContentChanged;
using PresetListMessage::kFoldersChanged;
using PresetListMessage::kListChanged;
using PresetListMessage::kNameChanged;
using PresetListMessage::kSelectionChanged;

namespace {

// A counting folder that counts the presets of the list's folder "\User\Bass".
struct BassCounter final : PresetFolderWithCountInName {
    using PresetFolderWithCountInName::PresetFolderWithCountInName;
    std::string typeName() const override { return "Counter"; }
    // The folder is found by path at each call instead of being kept as a pointer, so the count
    // follows whatever folder stands at that path now. A missing folder counts as 0.
    std::uint32_t presetCount() override {
        PresetFolder* bass = ancestorAtDepth(0)->findByPath("\\User\\Bass", true);
        return bass ? bass->presetCount() : 0;
    }
    // Marks the count stale whatever the argument is; the name then shows (*) until updateCount()
    // runs again.
    void onTagsChanged(bool) override { markCountStale(); }
};

// The main list over the scanned library, registered with its database.
struct MainList {
    // Declaration order matters: list takes the address of vm, root comes from list, and user
    // needs both root and lib. Destruction runs the other way, so the list goes before the view
    // manager and the library it refers to.
    ktest::BrowserLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* user = root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
    MainList() {
        // The database is set before the list registers, because registering already calls back
        // into the list.
        list.setDatabase(lib.shared);
        // Tells the list "ready" at once: the file folders come from the scan's directory cache.
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
    }
};

} // namespace

TEST(ModulePresetList, ANewListHasNoPresetAndWritesItsPlaceholderName) {
    ktest::EngineViewMan vm;
    ModulePresetList list(&vm, "Solo", "Presets", "main", 0);
    EXPECT_EQ(list.currentName(), "...");
    EXPECT_EQ(list.currentExtension(), "host");
    EXPECT_EQ(list.folderName(), "Presets");
    EXPECT_EQ(vm.idle.tasks, std::vector<AM_TimerClient*>{&list});
    list.sendPresetNameToAudioMan();
    // Three dots of the placeholder, one separating dot and the extension: "..." + "." + "host".
    EXPECT_EQ(vm.text("PCore", "PFile"), "....host");
    const std::string name = "Lead", vkp = "vkp", dotted = ".vkp", none;
    const struct {
        const std::string* extension;
        const char* expected;
    } cases[] = {{&dotted, "Lead.vkp"}, {&vkp, "Lead.vkp"}, {&none, "Lead."}};
    // A leading dot in the extension is not doubled, so "vkp" and ".vkp" give the same text, while
    // an extension without characters still leaves the separator, as in "Lead.".
    for (const auto& c : cases) {
        list.sendPresetNameToAudioMan(&name, c.extension);
        EXPECT_EQ(vm.text("PCore", "PFile"), c.expected);
    }
}

TEST(ModulePresetList, TheTwelvePreferencesAndTheNineOfThePage) {
    std::vector<const PreferenceDefinition*> all;
    ModulePresetList::appendPreferences(all);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ShowJunk", "NO"},
        {"ShowEmptyFolders", "NO"},
        {"ShowTagInspector", "YES"},
        {"ShowPresetInspector", "YES"},
        {"Always Save Into User Folder", "YES"},
        {"Generational Save", "YES"},
        {"Duplicate Names Folder", "NO"},
        {"Scan On Startup", "YES"},
        {"Profile Preset Scan", "NO"},
        {"Slow Preset Scan", "NO"},
        {"Show Folder Icons", "YES"},
        {"Consolidate Library", "NO"},
    };
    // Fatal on a mismatch, because the loop indexes expected with positions taken from the other
    // list.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_STREQ(all[i]->section, "PresetBrowser");
        EXPECT_EQ(all[i]->key, expected[i].first);
        EXPECT_EQ(all[i]->defaultValue, expected[i].second);
    }
    // The page leaves out three of the twelve: "Always Save Into User Folder", "Generational Save"
    // and "Scan On Startup".
    std::vector<std::string> page;
    for (const PreferenceDefinition* d : ModulePresetList::preferences())
        page.push_back(d->key);
    EXPECT_EQ(page, (std::vector<std::string>{"ShowJunk", "ShowEmptyFolders", "ShowTagInspector",
                                              "ShowPresetInspector", "Duplicate Names Folder",
                                              "Profile Preset Scan", "Slow Preset Scan", "Show Folder Icons",
                                              "Consolidate Library"}));

    ktest::EngineViewMan vm;
    vm.changePreference("PresetBrowser", "Generational Save", "NO");
    vm.changePreference("PresetBrowser", "Duplicate Names Folder", "YES");
    ModulePresetList list(&vm, "Solo", "Presets", "main", 0);
    EXPECT_FALSE(list.preference("Generational Save")) << "the stored text wins over the default";
    EXPECT_TRUE(list.preference("Duplicate Names Folder"));
    EXPECT_TRUE(list.preference("Scan On Startup"));
    EXPECT_FALSE(list.preference("No Such Preference"));
    // Setting through the list writes the text form back to the shared store, false becoming "NO".
    list.prefs()[PresetBrowserPrefs::kScanOnStartup].set(false);
    EXPECT_EQ(vm.readPreference("PresetBrowser", "Scan On Startup", 0), "NO");
}

TEST(ModulePresetList, ShowJunkChangedOnThePreferencesPageRefillsCountsAndList) {
    MainList t;
    auto* counter =
        static_cast<BassCounter*>(t.root->adoptChild(std::make_unique<BassCounter>("Bass Count")));
    PresetFolder* bass = t.root->findByPath("\\User\\Bass", true);
    ASSERT_NE(bass, nullptr);
    t.list.selectFolder(bass, false);
    // Tag 0 is what turns Favs into junk. The row goes straight into the table without telling the
    // list, so refreshList() is needed to see it.
    ktest::execSql(t.lib.c(), "INSERT INTO main.tagMap(presetID, tagID) VALUES(" +
                                  std::to_string(t.lib.presetIdOf("Favs")) + ", 0);");
    t.list.refreshList(false);
    EXPECT_EQ(ktest::entryKeys(t.list.entries()), std::vector<std::string>{"No Author"}) << "Junk is hidden";
    counter->updateCount();
    EXPECT_EQ(counter->displayName(), "Bass Count (1)");

    t.vm.recorder.seen.clear();
    // One changed preference has to reach two places: the list refills itself, and the counter's
    // number goes stale because junk presets now count, 1 before and 2 after.
    t.vm.changePreference("PresetBrowser", "ShowJunk", "YES");
    EXPECT_TRUE(t.list.showJunk());
    EXPECT_EQ(ktest::entryKeys(t.list.entries()), (std::vector<std::string>{"Favs", "No Author"}));
    EXPECT_EQ(counter->displayName(), "Bass Count (*)");
    counter->updateCount();
    EXPECT_EQ(counter->displayName(), "Bass Count (2)");
    EXPECT_EQ(t.list.countState(), 1);
    EXPECT_EQ(t.vm.recorder.numbers({kListChanged, kContentChanged, kSelectionChanged}),
              (std::vector<int>{kListChanged, kContentChanged, kListChanged, kSelectionChanged}));
}

TEST(ModulePresetList, FolderExpansionLevelByDepth) {
    struct Case {
        const char* stored; // null: nothing stored
        int level;
        std::vector<bool> expandedByDepth; // depths 1..4
    };
    // Level n opens the folders at depths 1 to n, so "two down" gives 3 and leaves depth 4 closed.
    // The number 2 is taken as it is, but 7 becomes 999, and "3x" gives -1, which opens nothing
    // below the root. The row without a stored text must stay first, since the preferences outlive
    // each round and keep the last value.
    const Case cases[] = {
        {nullptr, 1, {true, false, false, false}},  {"none", 0, {false, false, false, false}},
        {"two down", 3, {true, true, true, false}}, {"all levels", 999, {true, true, true, true}},
        {"7", 999, {true, true, true, true}},       {"2", 2, {true, true, false, false}},
        {"3x", -1, {false, false, false, false}},
    };
    ktest::TempDir dir;
    fs::create_directories(dir / "d2" / "d3" / "d4");
    ktest::EngineViewMan vm; // nothing stored until the second case
    for (const Case& c : cases) {
        if (c.stored)
            vm.prefs.setPreference("PresetManager", "Folder Expansion Level", c.stored, 1, 0, vm.product,
                                   false, false);
        ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        PresetFolder* local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
        EXPECT_EQ(list.folderExpansionLevel(), c.level) << (c.stored ? c.stored : "none stored");
        list.applyFolderExpansionLevel();
        const PresetFolder* chain[] = {local, root->findByPath("\\Local\\d2", true),
                                       root->findByPath("\\Local\\d2\\d3", true),
                                       root->findByPath("\\Local\\d2\\d3\\d4", true)};
        for (int d = 0; d < 4; ++d) {
            ASSERT_NE(chain[d], nullptr);
            EXPECT_EQ(chain[d]->isExpanded(), c.expandedByDepth[static_cast<std::size_t>(d)])
                << (c.stored ? c.stored : "none stored") << " depth " << d + 1;
        }
        // The root stays open even for levels 0 and -1.
        EXPECT_TRUE(root->isExpanded());
    }
}

TEST(ModulePresetList, FolderRowsDropJunkUnlessShown) {
    ktest::TempDir dir;
    fs::create_directories(dir / "Pads");
    for (bool junk : {false, true}) {
        ktest::EngineViewMan vm;
        if (junk) vm.changePreference("PresetBrowser", "ShowJunk", "YES");
        ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        PresetFolder* local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
        PresetFolder* junkFolder =
            root->adoptChild(std::make_unique<PresetVirtualFolder>("Junk", std::nullopt));
        junkFolder->adoptChild(std::make_unique<PresetVirtualFolder>("Old", std::nullopt));
        junkFolder->setExpanded(true);
        PresetFolder* tags = root->adoptChild(std::make_unique<PresetVirtualFolder>("Tags", std::nullopt));
        tags->adoptChild(std::make_unique<PresetVirtualFolder>("Hidden", std::nullopt)); // Tags collapsed
        local->setExpanded(true);

        const auto describe = [](const std::vector<ModulePresetList::FolderRow>& rows) {
            std::vector<std::string> out;
            for (const auto& r : rows)
                out.push_back(std::to_string(r.level) + " " + r.folder->nameRef());
            return out;
        };
        std::vector<std::string> all = {"1 Local", "2 Pads", "1 Junk", "2 Old", "1 Tags"};
        // In the full listing a hidden Junk loses just its own row: "2 Old" stays, still at level
        // 2, directly after "2 Pads".
        if (!junk) all.erase(all.begin() + 2);
        EXPECT_EQ(describe(list.folderRows(false)), all) << "ShowJunk " << junk;

        // Levels are now counted from the display root, so Pads moves from 2 to 1 and Local has no
        // row of its own. Setting the root also writes its path to DFold.
        list.setDisplayRootFolder(local);
        // Outside the display root a hidden "Junk" takes its subtree with it.
        std::vector<std::string> below = {"1 Pads", "1 Junk", "2 Old", "1 Tags"};
        if (!junk) below = {"1 Pads", "1 Tags"};
        EXPECT_EQ(describe(list.folderRows(true)), below) << "ShowJunk " << junk;
        EXPECT_EQ(vm.text("PCore", "DFold"), "\\Local");
    }
}

TEST(ModulePresetList, SaveNamesAndBackups) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    ktest::writeFile(dir / "Pad.vkp", "x");
    ktest::writeFile(dir / "Lead 9.vkp", "x");
    ModulePresetList list(&vm, "Solo", "Osc 2", "Osc1", 2);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
    list.selectFolder(local, false);
    // The names are checked against the files in the selected folder. Pad.vkp exists, so 2 is
    // appended; for "Lead 9" the trailing number is raised as a number, 9 to 10; "Bass" is free
    // and comes back unchanged.
    EXPECT_EQ(list.makeSavePath("Pad"), "Pad 2");
    EXPECT_EQ(list.makeSavePath("Lead 9"), "Lead 10");
    EXPECT_EQ(list.makeSavePath("Bass"), "Bass");
    // An empty name falls back on the list's own names, without their number; with those empty
    // too, the placeholder is used.
    EXPECT_EQ(list.makeSavePath(""), "Osc");
    // Suppressed, the search for a free name is skipped, so the name of an existing file comes
    // back.
    list.setGenerationalSaveSuppressed(true);
    EXPECT_EQ(list.makeSavePath("Pad"), "Pad");
    ModulePresetList unnamed(&vm, "Solo", "", "", 2);
    EXPECT_EQ(unnamed.makeSavePath(""), "...");

    const fs::path file = dir / "Pad.vkp";
    // The file is written again before each backup, because moveToBackup() moves it away and
    // throws when there is nothing to move.
    const auto backupOnce = [&](const char* text) {
        ktest::writeFile(file, text);
        return ModulePresetList::moveToBackup(file).filename().string();
    };
    EXPECT_EQ(backupOnce("one"), "Pad.vkp.bak");
    EXPECT_EQ(backupOnce("two"), "Pad.vkp.bak1");
    // With .bak and .bak1 left by the calls above and .bak2 added here, three backups exist. The
    // next one starts over at .bak with the new content, and the two numbered files are gone.
    ktest::writeFile(dir / "Pad.vkp.bak2", "stale");
    EXPECT_EQ(backupOnce("three"), "Pad.vkp.bak");
    EXPECT_EQ(ktest::readFile(dir / "Pad.vkp.bak"), "three");
    EXPECT_FALSE(fs::exists(dir / "Pad.vkp.bak1"));
    EXPECT_FALSE(fs::exists(dir / "Pad.vkp.bak2"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THROW(ModulePresetList::moveToBackup(dir / "Missing.vkp"), fs::filesystem_error);
}

TEST(ModulePresetList, PresetChangedSendsTheNameOnlyForTheMainList) {
    ktest::EngineViewMan vm;
    ModulePresetList main(&vm, "Solo", "Presets", "main", 0);
    ModulePresetList module(&vm, "Solo", "ENV1", "ENV1", 2);
    main.notifyPresetChanged(true);
    module.notifyPresetChanged(false);
    // The number carries the argument, 1 for true and 0 for false, and the pointer leads to the
    // list's own name text. The module list, of kind 2, sends no kNameChanged.
    const std::vector<ktest::BrowserMessage> expected = {
        {kListChanged, 1, const_cast<char*>(main.listName().data())},
        {kNameChanged, 0, const_cast<char*>(main.currentName().data())},
        {kListChanged, 0, const_cast<char*>(module.listName().data())},
    };
    EXPECT_EQ(vm.recorder.seen, expected);
    EXPECT_STREQ(static_cast<const char*>(vm.recorder.seen[1].pointer), "...");

    vm.withRoot = false;
    vm.recorder.seen.clear();
    main.notifyPresetChanged(true);
    EXPECT_TRUE(vm.recorder.seen.empty()) << "without a root control nothing is sent";
}

TEST(ModulePresetList, DatabaseUpdatesReachTheFoldersAndTheViews) {
    MainList t;
    auto* counter =
        static_cast<BassCounter*>(t.root->adoptChild(std::make_unique<BassCounter>("Bass Count")));
    t.list.selectFolder(t.root->findByPath("\\User\\Bass", true), false);
    struct Step {
        const char* what;
        std::function<void()> call;
        std::vector<int> messages;
    };
    AM_Presets::Database* db = t.lib.db.get();
    // Changed meta data sends a folder and a content message followed by the same four messages as
    // changed tags; a changed search item sends none of these kinds.
    const Step steps[] = {
        {"preset list", [&] { t.list.presetListChanged(db); }, {kListChanged}},
        {"folder content", [&] { t.list.folderContentChanged(db); }, {kContentChanged}},
        {"folders", [&] { t.list.foldersChanged(db, true); }, {kFoldersChanged}},
        {"tags",
         [&] { t.list.tagsChanged(db); },
         {kListChanged, kContentChanged, kListChanged, kSelectionChanged}},
        {"meta",
         [&] { t.list.metaChanged(db, 1); },
         {kFoldersChanged, kContentChanged, kListChanged, kContentChanged, kListChanged, kSelectionChanged}},
        {"search item", [&] { t.list.searchItemChanged(db); }, {}},
    };
    for (const Step& s : steps) {
        // Updated before the recorder is cleared, so the step starts from a fresh number and a
        // message from the update is not taken for one of its own.
        counter->updateCount();
        t.vm.recorder.seen.clear();
        s.call();
        EXPECT_EQ(t.vm.recorder.numbers({kListChanged, kContentChanged, kFoldersChanged, kSelectionChanged}),
                  s.messages)
            << s.what;
        EXPECT_EQ(t.list.countState(), 1) << s.what;
        EXPECT_EQ(ktest::entryKeys(t.list.entries()), (std::vector<std::string>{"Favs", "No Author"}))
            << s.what;
    }
    // Fresh again, so the (*) can come from this tagsChanged() alone.
    counter->updateCount();
    t.list.tagsChanged(db);
    EXPECT_EQ(counter->displayName(), "Bass Count (*)") << "the folders hear of changed tags";

    t.list.installFinished(db);
    EXPECT_EQ(t.vm.installBroadcasts, 1);
    // On closing, the list drops its database and is no longer among the delegates, so later
    // updates do not reach it.
    t.list.databaseClosing(db);
    EXPECT_EQ(t.list.database(0), nullptr);
    EXPECT_TRUE(t.lib.impl().delegates().empty());
}

TEST(ModulePresetList, TheDatabaseUsableByScanState) {
    MainList t;
    struct Case {
        int state;
        bool read, change;
    };
    // The argument 0 asks for reading and 1 for changing. States 2 and 3 allow reading alone and 6
    // allows both, but the numbers are no ranking: 4 and 5 allow neither.
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, false},
                          {4, false, false}, {5, false, false}, {6, true, true}};
    for (const Case& c : cases) {
        t.lib.impl().setScanState(c.state);
        EXPECT_EQ(t.list.database(0) != nullptr, c.read) << c.state;
        EXPECT_EQ(t.list.database(1) != nullptr, c.change) << c.state;
    }
}

TEST(ModulePresetList, RebuildingTheFileFoldersKeepsThemExpanded) {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    fs::create_directories(dir / "A" / "A1");
    ModulePresetList list(&vm, "Solo", "ENV1", "ENV1", 2);
    auto* root = static_cast<PresetFolder*>(list.createRootFolder());
    root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
    root->findByPath("\\Local\\A", true)->setExpanded(true);
    // Made after Local was read, so it can show up only through the rebuild, and it starts out
    // collapsed.
    fs::create_directories(dir / "B");
    list.rebuildFileFolders();
    ASSERT_NE(root->findByPath("\\Local\\B", true), nullptr) << "without a database the disk is read again";
    EXPECT_TRUE(root->findByPath("\\Local\\A", true)->isExpanded());
    EXPECT_FALSE(root->findByPath("\\Local\\B", true)->isExpanded());

    fs::remove_all(dir.path());
    list.rebuildFileFolders();
    EXPECT_TRUE(fs::is_directory(dir.path())) << "the domain folder is made again";

    // The same with a database, where foldersChanged() takes the place of the direct call: Pads
    // keeps its open state and Bass, which was not opened, stays closed.
    MainList t;
    t.root->findByPath("\\User\\Pads", true)->setExpanded(true);
    t.list.foldersChanged(t.lib.db.get(), true);
    EXPECT_TRUE(t.root->findByPath("\\User\\Pads", true)->isExpanded());
    EXPECT_FALSE(t.root->findByPath("\\User\\Bass", true)->isExpanded());
}
