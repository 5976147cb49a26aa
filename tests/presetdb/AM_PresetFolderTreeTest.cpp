// The preset manager builds each list's folder tree through the browser model's interface: the
// main list's roots and shared database, a module list's one file-system root, and the folders of
// the domains, marks and tags. A recording model shows order, names, icons, collapsed and selected.
#include "PresetScanSupport.h"
#include "RecordingPresetTree.h"
#include "foundation/AM_DataFolderRelocation.h"
#include "presetdb/AM_PresetManager.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ktest::RecordingPresetList;

// Checks how the preset manager fills a browser list, from the order of the folders to the one it
// selects. The tests lay out preset folders, tag files or a host setting in a temporary directory,
// then call create(), which has the manager scan them and drive a recording list. Afterwards they
// read the recorded tree, the selection and the sequence of calls. The manager is one object for
// the whole process, so each fixture test starts and ends by closing its databases. Rows of a
// database are read only after settle(), because the scan goes on after create() returns.
const char* const kTreeIcon = " icon=BrowserIcon-TagsFolder";

// A plug-in file with its data folder next to it, the editor's data folder with the tag files of
// the sub-product "Solo", and a host that hands out recording lists.
struct PresetListTrees : ::testing::Test {
    // Declared first: the paths below are initialised from it in declaration order, so moving it
    // down would build them from an unconstructed directory.
    ktest::TempDir dir;
    win32::MemorySettingsStore store;
    fs::path plug = dir / "plug";
    fs::path dataRoot = plug / "Korvane.data";
    fs::path editorData = dir / "Editor";
    ktest::RecordingListHost host;
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();

    void SetUp() override {
        // Only the place of this file counts: the override below names it as the module, and the
        // data folder is expected beside it as Korvane.data. The call also relies on writeFile
        // making the missing plug folder.
        ktest::writeFile(plug / "Korvane.so", "not really a library");
        win32::setModulePathOverride(plug / "Korvane.so");
        win32::setSettingsStore(&store);
        win32::setPublicFoldersRoot(dir / "public");
        AM_forgetDataFolderChoice();
        fs::create_directories(dataRoot / "Data");
        // The manager outlives each test, so a database left open elsewhere in the process would
        // otherwise show up in openDatabases() here.
        manager.closeAll();
        host.data = editorData;
        ktest::writeFile(editorData / "Solo_Presets.tags", ktest::kTagDefinition);
        ktest::writeFile(editorData / "Solo.nksmap", "Synth\nNKSVersion=1.5\n");
    }
    // The databases are closed first, while their directory still exists. The settings store is a
    // member of the fixture, so its pointer has to be withdrawn before the fixture is destroyed.
    void TearDown() override {
        manager.closeAll();
        win32::setModulePathOverride(std::nullopt);
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    fs::path local() const { return dataRoot / "Presets" / "Solo"; }
    fs::path user() const { return dataRoot / "UserPresets" / "Solo"; }
    // The file name joins the sub-product and the list name with an underscore: "Solo" and
    // "Presets" give Solo_Presets.presetsdb.
    fs::path databaseFile() const { return dataRoot / "PresetDatabase" / "Solo_Presets.presetsdb"; }
    // The author is put between single quotes without escaping, so pass names that contain no
    // quote.
    static void writePreset(const fs::path& file, const std::string& author) {
        ktest::writeFile(file, "/*@Meta\n\nAuthor:\n'" + author + "'\n\n*/\n#AM=Korvane\n");
    }
    std::unique_ptr<RecordingPresetList> create(const std::string& listName,
                                                const std::string& moduleName = "", int kind = 1,
                                                std::uint64_t nameLimit = 64) {
        auto list = manager.createPresetList(host, listName, moduleName, kind, nameLimit);
        // The host hands out recording lists only, which is what makes this unchecked cast valid.
        // release() gives up the interface pointer and the new unique_ptr takes over ownership, so
        // the list still has one owner.
        return std::unique_ptr<RecordingPresetList>(static_cast<RecordingPresetList*>(list.release()));
    }
    // Lets the scan finish and the list's idle task publish the result.
    static void settle(RecordingPresetList& list) {
        // A failed ASSERT leaves only this helper, not the calling test; it keeps the next line
        // from using a null database.
        ASSERT_TRUE(list.database);
        ktest::waitForScan(list.database->impl());
    }
};

TEST_F(PresetListTrees, TheMainListGetsItsRootsInOrderAndTheDatabaseOfItsFiles) {
    writePreset(local() / "Pads" / "Warm.vkp", "Ann");
    writePreset(user() / "Mine.vkp", "Me");
    host.preferences["Duplicate Names Folder"] = true;
    ktest::LogCapture log;
    // The limit of 40 differs from the helper's default of 64, so the check of nameLimit below
    // proves that the argument reaches the list.
    const auto list = create("Presets", "", 1, 40);

    // The fields are product, list name, module name and kind; the empty module name leaves two
    // bars side by side.
    EXPECT_EQ(list->description, "Solo|Presets||1");
    // '#' stands for the tag folders' icon.
    std::string expected = R"(Root ''
  DB 'Local' fixed
  DB 'User' fixed
  Search 'Search History' collapsed fixed
  Search 'Saved Searches' collapsed fixed
  Banks 'Bank' collapsed fixed
  Favourites 'Favourites' fixed
    Mark 'Favourite 1'
    Mark 'Favourite 2'
    Mark 'Favourite 3'
  Mark 'Junk' collapsed
  Virtual 'Tags'# collapsed fixed
    Virtual 'Categories'# collapsed fixed
      Virtual 'Bass'#
        Tag 'Bass'
        Tag 'Sub'
        Tag 'Synth Bass'
      Virtual 'Lead'#
        Tag 'Lead'
        Tag 'Mono Lead'
        Tag 'Poly Lead'
    Virtual 'Features'# collapsed fixed
      Tag 'Arp'
      Tag 'Sequence'
    Virtual 'Character'# collapsed
      Tag 'Bright'
      Tag 'Dark'
      Tag 'Wide'
      Tag 'Narrow'
    Untagged '[no Tags]' fixed
  Authors 'Author' collapsed fixed
  Doubles 'Duplicate Names' fixed
)";
    // The loop ends because the icon text contains no '#' itself. "Virtual 'Bass'#" becomes
    // "Virtual 'Bass' icon=BrowserIcon-TagsFolder".
    for (std::size_t at; (at = expected.find('#')) != std::string::npos;)
        expected.replace(at, 1, kTreeIcon);
    EXPECT_EQ(list->tree(), expected);
    EXPECT_EQ(list->root->find("Local")->folder, local());
    EXPECT_EQ(list->root->find("Junk")->id, 0);
    // With both roots present the first one, Local, is selected; a test below covers a user folder
    // alone.
    EXPECT_EQ(list->selected, list->root->find("Local"));
    EXPECT_EQ(list->nameLimit, 40u);

    // A new file: nothing to rebuild from a directory cache yet; the state is told at once.
    ASSERT_GE(list->calls.size(), 6u);
    EXPECT_EQ(list->calls[0], "createRootFolder");
    EXPECT_EQ(list->calls[1], "setDatabase");
    // rfind with position 0 tests for a prefix, which leaves the state number after it open.
    EXPECT_EQ(list->calls[2].rfind("scanStateChanged ", 0), 0u);
    // The size check above keeps both the first three and the last three entries in range and
    // apart from each other.
    const std::vector<std::string> last(list->calls.end() - 3, list->calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"selectFolder Local 1", "applyFolderExpansionLevel",
                                              "setNameLimit"}));
    EXPECT_EQ(std::count(list->calls.begin(), list->calls.end(), "rebuildFileFolders"), 0);

    // The database of S_L.presetsdb with the tags of S_L.tags; its timer runs as the list's idle task.
    ASSERT_TRUE(list->database);
    auto& impl = list->database->impl();
    EXPECT_EQ(impl.path(), databaseFile());
    EXPECT_TRUE(fs::exists(editorData / "Solo_Presets.tagsdb"));
    EXPECT_EQ(list->idle.tasks, std::vector<AM_TimerClient*>{&impl});
    ASSERT_EQ(impl.scanRoots().size(), 2u);
    // Each scan root pairs the name shown in the tree with its directory, in the same order as the
    // tree's first two folders.
    EXPECT_EQ(impl.scanRoots()[0], std::make_pair(fs::path("Local"), local()));
    EXPECT_EQ(impl.scanRoots()[1], std::make_pair(fs::path("User"), user()));
    EXPECT_TRUE(log.contains("added folders for 'Local' in ")) << log.joined();
    // Rows are complete only once the scan has finished, so this has to come before the query.
    settle(*list);
    std::vector<std::string> rows;
    for (const auto& row : ktest::presetRows(impl.connection()))
        rows.push_back(row.name + "@" + row.path + ":" + row.author);
    // A row's path begins with the root's name, not with the directory on disk, and is joined by a
    // backslash: Pads below Local gives Local\Pads, while a file directly in the user folder gives
    // just User.
    EXPECT_EQ(rows, (std::vector<std::string>{"Warm@Local\\Pads:Ann", "Mine@User:Me"}));
}

TEST_F(PresetListTrees, TwoInstancesShareOneDatabaseAndTheSecondRebuildsFromItsCache) {
    writePreset(local() / "Pads" / "Warm.vkp", "Ann");
    const auto first = create("Presets");
    // The first scan must be over before the second list is made; otherwise there would be no
    // loaded cache for it to rebuild from.
    settle(*first);
    const auto second = create("Presets");
    ASSERT_TRUE(second->database);
    EXPECT_EQ(second->database, first->database);
    EXPECT_EQ(manager.openDatabases().size(), 1u);
    // One delegate per list: both lists hear of changes in the shared database.
    EXPECT_EQ(first->database->impl().delegates().size(), 2u);
    // The cache is loaded by now: the second list rebuilds its file folders and hears of the searches.
    const auto& calls = second->calls;
    // A call that was never made gets the index calls.size(), so a missing rebuildFileFolders or
    // searchesChanged fails the comparison in which it stands on the left.
    const auto at = [&](const char* call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(at("rebuildFileFolders"), at("searchesChanged"));
    EXPECT_LT(at("searchesChanged"), at("selectFolder Local 1"));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "scanStateChanged 6"), 1);
    // Going away at exit, the manager tells every list of the database.
    manager.closeAll();
    EXPECT_EQ(first->calls.back(), "databaseClosing");
    EXPECT_EQ(second->calls.back(), "databaseClosing");
}

TEST_F(PresetListTrees, TheOlderDatabaseFileIsMovedBeforeOpening) {
    writePreset(user() / "Mine.vkp", "Me");
    const fs::path older = dataRoot / "PresetDatabase" / "Solo_Presets.db";
    {
        // SQLite creates a database file but not the folders above it.
        fs::create_directories(older.parent_path());
        const auto c = AM_Sqlite::open(older.string());
        // The table serves as a marker. Reading 42 back below shows that the old file's content
        // was carried over, not that a fresh database was created under the new name.
        ktest::execSql(c, "CREATE TABLE keep(x); INSERT INTO keep VALUES(42);");
    }
    const auto list = create("Presets");
    EXPECT_FALSE(fs::exists(older));
    ASSERT_TRUE(list->database);
    EXPECT_EQ(ktest::intOf(list->database->impl().connection(), "SELECT x FROM keep;"), 42);
    // Only a user folder: it is the one selected.
    EXPECT_EQ(list->selected, list->root->find("User"));
    settle(*list);
}

TEST_F(PresetListTrees, WithoutDomainFoldersOrDataFolderTheListHasNoDatabase) {
    {
        ktest::LogCapture log;
        const auto list = create("Presets");
        EXPECT_EQ(list->tree(), "Root ''\n");
        EXPECT_FALSE(list->database);
        // SetUp creates neither domain folder, so the message comes twice, once for Local and once
        // for User.
        EXPECT_EQ(log.count("AM_View_Interface::scanPresetFolders createDomainFolder failed"), 2);
        EXPECT_EQ(list->calls, (std::vector<std::string>{"createRootFolder", "setNameLimit"}));
    }
    // Without the editor's data folder not even a root is made, although a Local folder now
    // exists; the name limit is still set.
    host.data.reset();
    fs::create_directories(local());
    const auto list = create("Presets");
    EXPECT_FALSE(list->root);
    EXPECT_FALSE(list->database);
    EXPECT_EQ(list->calls, std::vector<std::string>{"setNameLimit"});
}

TEST_F(PresetListTrees, AModelOfMarksOnlyHasNoTagsRootAndHiddenCategoriesListTheirTags) {
    struct Case {
        const char* definition;
        const char* tagsPart; // the lines from "Tags" to "Author", without the icon
    };
    // The first definition has marks but no tag groups, so nothing may stand between Junk and
    // Author. In the second the hidden Bass group gets no folder: its tags hang directly under
    // Categories, and the entry written Reese/RS appears as RS.
    const Case cases[] = {
        {"Favourites: 3\n", ""},
        {"Favourites: 2\nCategoriesHidden:\n'Bass: Sub, Reese/RS'\n",
         "  Virtual 'Tags' collapsed fixed\n"
         "    Virtual 'Categories' collapsed fixed\n"
         "      Tag 'Sub'\n"
         "      Tag 'RS'\n"
         "    Untagged '[no Tags]' fixed\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.definition);
        // Closing comes before the files are removed. A database still open would be shared with
        // the next list and bring along the tags of the previous case.
        manager.closeAll();
        std::error_code ec;
        fs::remove_all(dataRoot / "PresetDatabase", ec);
        fs::remove(editorData / "Solo_Presets.tagsdb", ec);
        ktest::writeFile(editorData / "Solo_Presets.tags", k.definition);
        // One domain folder has to exist, or the list would get no database and no tag folders.
        fs::create_directories(user());
        const auto list = create("Presets");
        std::string tree = list->tree();
        for (std::size_t at; (at = tree.find(kTreeIcon)) != std::string::npos;)
            tree.erase(at, std::string(kTreeIcon).size());
        const std::size_t from = tree.find("  Mark 'Junk' collapsed\n");
        const std::size_t to = tree.find("  Authors 'Author'");
        ASSERT_NE(from, std::string::npos) << tree;
        ASSERT_NE(to, std::string::npos) << tree;
        // Cuts out the text between the Junk line and the Authors line, which is empty when the
        // two are neighbours.
        const std::size_t afterJunk = from + std::string("  Mark 'Junk' collapsed\n").size();
        EXPECT_EQ(tree.substr(afterJunk, to - afterJunk), k.tagsPart) << tree;
        settle(*list);
    }
}

TEST_F(PresetListTrees, AModuleListSelectsTheFolderThatHoldsItsPresets) {
    const fs::path modules = dataRoot / "Modules" / "Osc";
    struct Case {
        const char* name;
        std::vector<const char*> presets; // below the module folder
        std::vector<const char*> folders;
        const char* selected;
    };
    // Presets directly in the module folder win and select Local. Failing that, a Factory folder
    // holding presets is preferred, so Factory Sounds beats Basics, while Factory Empty with its
    // text file does not count. Next comes another folder with presets, as Basics in the fourth
    // case. If no folder has presets, the selection stays on Local.
    const Case cases[] = {
        {"factory first",
         {"Basics/A.vkp", "Factory Sounds/B.vkp", "Factory Empty/x.txt"},
         {},
         "Factory Sounds"},
        {"presets of its own", {"Own.vkp", "Factory Sounds/B.vkp"}, {}, "Local"},
        {"no children", {}, {}, "Local"},
        {"any with presets", {"Basics/A.vkp", "More/B.vkp"}, {"Empty"}, "Basics"},
        {"none with presets", {}, {"Empty", "Factory"}, "Local"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::error_code ec;
        // Folders left from the previous case would change which one is selected.
        fs::remove_all(modules, ec);
        fs::create_directories(modules);
        for (const char* p : k.presets)
            ktest::writeFile(modules / p, "#AM=Korvane\n");
        for (const char* f : k.folders)
            fs::create_directories(modules / f);
        // The module "Osc 1" must lead to the folder Osc, so the trailing number is dropped on the
        // way.
        const auto list = create("Osc 1/Shape", "Osc 1", 2);
        EXPECT_EQ(list->description, "Solo|Osc 1/Shape|Osc 1|2");
        // Asserted, not just expected, because front() on an empty list of children is undefined.
        ASSERT_EQ(list->root->childCount(), 1u);
        const auto* localFolder = list->root->children.front().get();
        EXPECT_EQ(localFolder->kind + " " + localFolder->folderName +
                      (localFolder->draggable ? "" : " fixed"),
                  "FS Local fixed");
        EXPECT_EQ(localFolder->folder, modules);
        ASSERT_NE(list->selected, nullptr);
        EXPECT_EQ(list->selected->name(), k.selected);
        EXPECT_EQ(list->calls.back(), "setNameLimit");
        EXPECT_FALSE(list->database);
    }
    EXPECT_EQ(manager.moduleFolders().at("Osc"), "Osc");
    // Module lists read the file system only, so none of the cases above may leave a database
    // behind.
    EXPECT_TRUE(manager.openDatabases().empty());
}

TEST_F(PresetListTrees, TheTuningListShowsTheTuningFilesFolder) {
    fs::create_directories(dataRoot / "Tunefiles" / "Scales");
    // Kind 4 leads to Tunefiles directly below the data folder, not to a folder under Modules.
    const auto list = create("Tuning", "Tuning", 4);
    ASSERT_EQ(list->root->childCount(), 1u);
    EXPECT_EQ(list->root->children.front()->folder, dataRoot / "Tunefiles");
    EXPECT_EQ(list->selected, list->root->children.front().get());
    EXPECT_EQ(list->calls.back(), "setNameLimit");
}

TEST_F(PresetListTrees, DomainFoldersAreTheInstalledAndUserPresetFoldersWhenTheyExist) {
    fs::create_directories(local());
    // Calls the scan directly, without a list, to check the folder it returns for an existing
    // domain.
    const auto folder = AM_Presets::scanPresetFolders(host, 1, 1, "Local", host.product, "Presets");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name(), "Local");
    EXPECT_EQ(folder->fileSystemPath(), local());
    // The user folder is not created by asking for it.
    ktest::LogCapture log;
    // A missing folder gives an empty result and a log line; the check below shows that the
    // request leaves the disk as it was.
    EXPECT_FALSE(AM_Presets::scanPresetFolders(host, 1, 0, "User", host.product, "Presets"));
    EXPECT_TRUE(log.contains("AM_View_Interface::scanPresetFolders createDomainFolder failed"));
    EXPECT_FALSE(fs::exists(user()));
}

TEST(AM_PresetTreeNames, MarkNamesAndListDomains) {
    struct Case {
        std::int32_t mark;
        const char* name;
    };
    // The cases sit on the edges of the range: 0 and -1 have names of their own, 98 still gets a
    // number, and 99 and -2 fall outside and give "?".
    for (const Case k : {Case{0, "Junk"}, Case{-1, "None"}, Case{1, "Favourite 1"}, Case{98, "Favourite 98"},
                         Case{99, "?"}, Case{-2, "?"}})
        EXPECT_EQ(AM_Presets::markName(k.mark), k.name) << k.mark;
    EXPECT_EQ(AM_Presets::domainOfListKind(4), 5);
    EXPECT_EQ(AM_Presets::domainOfListKind(2), 2);
    // Only kinds 2 and 4 have a domain of their own. The others tried here, including 0 and 5,
    // fall back to domain 1.
    for (const int kind : {0, 1, 3, 5})
        EXPECT_EQ(AM_Presets::domainOfListKind(kind), 1) << kind;
}

} // namespace
