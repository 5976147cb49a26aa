// Search list folders over a real database's search history and saved searches.
#include "browser/PresetSearchFolder.h"
#include "BrowserLibrary.h"
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A tag folder as the display root: the searches count its presets only.
struct TagRootFolder final : PresetFolder {
    TagRootFolder(std::string name, std::int64_t tag) : PresetFolder(std::move(name)), tag_(tag) {}
    std::string typeName() const override { return "Tag"; }
    // With this folder as the display root, a search counts only presets that carry this tag as
    // well.
    std::optional<std::int64_t> tagId() const override { return tag_; }
    bool canBeDisplayRoot() const override { return true; }
    std::int64_t tag_;
};

// The initialisers build the whole tree, each from members above it: the list needs vm, the root
// needs the list, and adopt() needs both the root and the library. Moving a member up would use
// others before they exist.
struct SearchTree {
    ktest::BrowserLibrary lib;
    ktest::TempDir localDir;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* root = static_cast<PresetFolder*>(list.createRootFolder());
    PresetFolder* local = root->adoptChild(std::make_unique<PresetDBFolder>("Local", localDir.path()));
    PresetFolder* user = root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
    // Kind 1 makes the search history, kind 0 the saved searches. The tree owns the folder and the
    // returned pointer only refers to it.
    PresetSearchFolder* adopt(int kind) {
        return static_cast<PresetSearchFolder*>(root->adoptChild(makeSearchFolder(lib.shared, kind)));
    }
    PresetSearchFolder* history = adopt(1);
    PresetSearchFolder* saved = adopt(0);
    // The database's own lists, not a copy: a search added here notifies the folders above, which
    // then rebuild their children.
    AM_Presets::DatabaseSearchLists& lists = *lib.impl().searchLists();
    // Empties both lists so that each test counts only the searches it creates itself. The list is
    // registered before that and hears of the emptying too.
    SearchTree() {
        list.setDatabase(lib.shared);
        lib.db->addUpdatesDelegate(&list, list.idleTasks());
        lists.history.removeAll();
        lists.saved.removeAll();
    }
    // at() throws for a missing child, so a wrong count ends the test instead of reading past the
    // end.
    PresetSearchItemFolder* item(PresetSearchFolder* parent, std::size_t index) {
        return static_cast<PresetSearchItemFolder*>(parent->children().at(index));
    }
};

} // namespace

TEST(PresetSearchFolders, TitlesAndCountsFollowTheSearchAndTheDisplayRoot) {
    SearchTree t;
    EXPECT_EQ(t.history->nameRef(), "Search History");
    EXPECT_EQ(t.saved->nameRef(), "Saved Searches");
    EXPECT_EQ(t.history->iconName(true), "BrowserIcon-SearchFolder");
    EXPECT_EQ(t.saved->iconName(true), "BrowserIcon-SavedSearch");
    ASSERT_TRUE(t.lists.history.createItem("warm", {}, {}, std::nullopt));
    ASSERT_TRUE(t.lists.history.createItem("*", {}, {}, std::nullopt));
    ASSERT_EQ(t.history->childCount(), 2u) << "the lists' notification rebuilt the folders";
    EXPECT_EQ(t.history->presetCount(), 2u);

    PresetSearchItemFolder* warm = nullptr;
    PresetSearchItemFolder* everything = nullptr;
    // The searches are told apart by their text, so the test does not depend on the order of the
    // folders.
    for (PresetFolder* f : t.history->children()) {
        auto* item = static_cast<PresetSearchItemFolder*>(f);
        item->refreshText();
        (item->searchItem()->searchString == "warm" ? warm : everything) = item;
    }
    ASSERT_TRUE(warm && everything);
    EXPECT_EQ(everything->title(), "all presets") << "nothing to show";
    EXPECT_EQ(warm->title(), "warm");
    // The name used in paths is the search's id, while the title is what is shown. Renaming a
    // search therefore changes its title and not its path.
    EXPECT_EQ(warm->nameRef(), std::to_string(warm->searchItem()->ID));
    EXPECT_EQ(warm->presetCount(), 1u);
    EXPECT_EQ(warm->presetList().front().key(), "Warm Pad");
    EXPECT_FALSE(warm->canRename()) << "history searches are not renamed";

    // "Warm Pad" lies under "\\User" but not under "\\User\\Bass", so the same search finds
    // nothing below this root.
    t.list.setDisplayRootFolder(t.root->findByPath("\\User\\Bass", true));
    EXPECT_EQ(warm->presetCount(), 0u) << "below the display root only";
    auto* narrow =
        static_cast<TagRootFolder*>(t.root->adoptChild(std::make_unique<TagRootFolder>("Narrow", 50003)));
    // Going back to "\\User" brings the count to 1 again, so the 0 that follows is due to the tag
    // and not left over from "Bass".
    t.list.setDisplayRootFolder(t.user);
    EXPECT_EQ(warm->presetCount(), 1u);
    t.list.setDisplayRootFolder(narrow);
    EXPECT_EQ(warm->presetCount(), 0u) << "with the display root's tag";

    ktest::LogCapture log;
    // Without its table each query fails. The count has to answer 0 and the list has to be empty,
    // with an error in the log and no exception reaching the caller.
    AM_Sqlite::exec(t.lib.c(), "ALTER TABLE main.presets RENAME TO gone;");
    EXPECT_EQ(warm->presetCount(), 0u);
    EXPECT_TRUE(log.contains("ERROR: preset database count failed:")); // the database answers none, said once
    EXPECT_TRUE(warm->presetList().empty());
    EXPECT_TRUE(log.contains("PresetSearch getPresets error:"));
    AM_Sqlite::exec(t.lib.c(), "ALTER TABLE main.gone RENAME TO presets;");
}

// Saving moves a search: it leaves the history, appears under the saved ones and the selection
// follows it there. Only then can it be renamed, and its command changes from "Save Search" to
// "Delete".
TEST(PresetSearchFolders, SavingTheOnlyHistorySearchSelectsItsSavedFolder) {
    SearchTree t;
    ASSERT_TRUE(t.lists.history.createItem("warm", {}, {}, std::nullopt));
    ASSERT_EQ(t.history->childCount(), 1u);
    PresetSearchItemFolder* search = t.item(t.history, 0);
    EXPECT_EQ(search->contextCommands(), std::vector<std::string>{"Save Search"});
    search->runCommand("Save Search", {});
    EXPECT_EQ(t.history->childCount(), 0u);
    EXPECT_TRUE(t.lists.history.items.empty());
    ASSERT_EQ(t.saved->childCount(), 1u);
    // Fetched from the other parent. The folder in "search" belonged to the history, which has no
    // children any more, so that pointer is not used again.
    PresetSearchItemFolder* kept = t.item(t.saved, 0);
    EXPECT_EQ(kept->searchItem()->searchString, "warm");
    EXPECT_EQ(t.list.selectedFolderPath(), kept->treePath());
    EXPECT_TRUE(kept->canRename());
    EXPECT_EQ(kept->contextCommands(), std::vector<std::string>{"Delete"});

    kept->rename("Warm ones");
    ASSERT_EQ(t.saved->childCount(), 1u);
    // Asked for again instead of through "kept", because a rename changes the saved list and may
    // rebuild its folders.
    EXPECT_EQ(t.item(t.saved, 0)->title(), "Warm ones");

    // A saved search that cannot be written stays in the history.
    ASSERT_TRUE(t.lists.history.createItem("deep", {}, {}, std::nullopt));
    // Without its table the saved list cannot take the new row, which makes the add fail. The
    // search must then still be in the history, or it would be lost from both lists.
    AM_Sqlite::exec(t.lib.c(), ("DROP TABLE " + t.lists.saved.tableName() + ";").c_str());
    t.item(t.history, 0)->saveSearch();
    EXPECT_EQ(t.lists.history.items.size(), 1u) << "a failed add loses nothing";
}

// "Clear" acts without asking, which the empty list of questions shows. Deleting one of two saved
// searches selects the parent folder, not the remaining sibling.
TEST(PresetSearchFolders, ClearEmptiesTheHistoryAtOnceAndDeleteSelectsTheParent) {
    SearchTree t;
    for (const char* text : {"a", "b"})
        ASSERT_TRUE(t.lists.history.createItem(text, {}, {}, std::nullopt));
    EXPECT_EQ(t.history->contextCommands(), std::vector<std::string>{"Clear"});
    t.history->runCommand("Clear", {});
    EXPECT_EQ(t.history->childCount(), 0u);
    EXPECT_TRUE(t.vm.questions.empty());

    for (const char* text : {"a", "b"})
        ASSERT_TRUE(t.lists.saved.createItem(text, {}, {}, std::string(text)));
    t.item(t.saved, 0)->runCommand("Delete", {});
    EXPECT_EQ(t.saved->childCount(), 1u);
    EXPECT_EQ(t.list.selectedFolderPath(), t.saved->treePath());
}

// When the searches change, the selection is looked for in three steps: the same search, then one
// with equal content, then "\\Local". The test takes away one step after the other.
TEST(PresetSearchFolders, ChangedSearchesReselectByIdThenByContentThenLocal) {
    SearchTree t;
    // "One" and "Two" differ in name and id but search for the same text. "Three" has no equal.
    const auto first = t.lists.saved.createItem("warm", {}, {}, std::string("One"));
    const auto twin = t.lists.saved.createItem("warm", {}, {}, std::string("Two"));
    const auto other = t.lists.saved.createItem("cold", {}, {}, std::string("Three"));
    ASSERT_TRUE(first && twin && other);
    // Compares the item pointers and not the text, as the twins could not be told apart by their
    // content.
    const auto folderOf = [&](const AM_Presets::SearchItemPtr& item) -> PresetFolder* {
        for (PresetFolder* f : t.saved->children())
            if (static_cast<PresetSearchItemFolder*>(f)->searchItem() == item) return f;
        return nullptr;
    };
    t.list.selectFolder(folderOf(first), false);
    const std::string path = t.list.selectedFolderPath();
    t.vm.recorder.seen.clear();
    t.list.searchesChanged(t.lib.db.get());
    EXPECT_EQ(t.vm.recorder.numbers({PresetListMessage::kSearchesChanged}), std::vector<int>{114});
    EXPECT_EQ(t.list.selectedFolderPath(), path) << "the same search";

    // With "One" gone its id is found nowhere, and "Two" is taken because it also searches for
    // "warm".
    t.lists.saved.remove(first->ID);
    t.list.searchesChanged(t.lib.db.get());
    EXPECT_EQ(t.list.selectedFolderPath(), folderOf(twin)->treePath()) << "an equal search";

    t.list.selectFolder(folderOf(other), false);
    // No other search is for "cold", so neither the id nor the content finds anything and only
    // "\\Local" is left.
    t.lists.saved.remove(other->ID);
    t.list.searchesChanged(t.lib.db.get());
    EXPECT_EQ(t.list.selectedFolderPath(), "\\Local");
}
