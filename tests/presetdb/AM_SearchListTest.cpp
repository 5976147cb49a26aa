// The search history and saved searches against a real database file.
#include "presetdb/AM_SearchList.h"

#include "PresetDbTestSupport.h"
#include "SearchTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

using AM_Presets::SearchItem;
using Ids = std::vector<std::int64_t>;

// Stands in for the object that owns the lists. It hands them the connection and the tag model and
// counts their notifications, so a test can tell whether a change was announced and how often.
struct RecordingOwner : AM_Presets::SearchListOwner {
    AM_Sqlite::Connection db;
    AM_Tags::Description model = ktest::searchTagModel();
    int searchesChanged = 0;
    int counterBumps = 0;
    int itemChanges = 0;
    const AM_Sqlite::Connection& connection() const override { return db; }
    const AM_Tags::Description& tagModel() const override { return model; }
    void notifySearchesChanged() override { ++searchesChanged; }
    void bumpChangeCounter() override { ++counterBumps; }
    void searchItemChanged() override { ++itemChanges; }
};

// Keeps message boxes and menu actions instead of showing them. The callbacks are stored too, so a
// test can run an action later, as if it had been picked from the menu.
struct RecordingGui : AM_Presets::ModalMessageQueue, AM_Presets::ActionMenu {
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::pair<std::string, std::function<void()>>> actions;
    void queueMessageBox(const std::string& title, const std::string& text) override {
        boxes.emplace_back(title, text);
    }
    void addAction(const std::string& title, std::function<void()> callback) override {
        actions.emplace_back(title, std::move(callback));
    }
};

// Member order matters: destruction runs backwards, so the lists go before the owner they refer
// to, and the connection before the directory that holds its file.
struct SearchLists : ::testing::Test {
    ktest::TempDir dir;
    RecordingOwner owner;
    AM_Presets::SearchHistory history{owner};
    AM_Presets::SavedSearches saved{owner};
    RecordingGui gui;

    void SetUp() override {
        // The lists already exist at this point, but they reach the database through the owner, so
        // it must be opened before either table is created.
        owner.db = AM_Sqlite::open((dir / "presets.db").string());
        history.createTable();
        saved.createTable();
    }
    // Adds a search with a chosen creation time, so tests fix the history's order without a clock.
    // The ID is taken from the list just before the add, because an add with an ID already in use
    // fails.
    std::shared_ptr<SearchItem> historic(const std::string& text, std::int64_t created) {
        auto item = SearchItem::makeShared();
        item->ID = history.nextFreeID();
        item->created = created;
        item->setSearch(text, {}, {}, owner.model);
        EXPECT_TRUE(history.add(item)) << text;
        return item;
    }
    // History items carry no name, so their typed text stands in for it.
    std::vector<std::string> names(const AM_Presets::SearchList& list) {
        std::vector<std::string> out;
        for (const auto& item : list.items)
            out.push_back(item->name.empty() ? item->userInput : item->name);
        return out;
    }
    // Counts in the database rather than in the list, which shows whether both were changed
    // together. The table name is pasted into the statement, so pass a plain literal.
    std::int64_t rows(const char* table) {
        return ktest::intOf(owner.db, std::string("SELECT count(*) FROM ") + table + ";");
    }
};

TEST_F(SearchLists, IdListsAreStoredAsTextAndEmptyAsNull) {
    const auto item = saved.createItem("#Sub #Character:any", {20001, 30001}, {}, std::string("Mine"));
    ASSERT_TRUE(item);
    // Set by hand, since typed text and createItem's arguments offer no excluded tags here;
    // update() then writes the changed item to its row.
    item->tagsExcluded = {10003, 10007};
    ASSERT_TRUE(saved.update(item));
    EXPECT_EQ(ktest::textOf(owner.db, "SELECT tagsExcluded FROM savedSearches;"), "10003,10007");
    // The two ids passed in come first, and the one for "#Sub" follows. The text holds nothing but
    // tags, so the search string is empty and is stored as NULL.
    EXPECT_EQ(ktest::textOf(owner.db, "SELECT tagsIncluded FROM savedSearches;"), "20001,30001,40002");
    EXPECT_EQ(
        ktest::intOf(owner.db, "SELECT searchString IS NULL AND searchPath IS NULL FROM savedSearches;"), 1);
    item->allInGroup = {};
    saved.update(item);
    EXPECT_EQ(ktest::intOf(owner.db, "SELECT allInGroup IS NULL FROM savedSearches;"), 1);
    // From here on the values come from the table, which proves the way back: "10003,10007" splits
    // into two ids and NULL becomes an empty list.
    saved.load();
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0]->tagsExcluded, (Ids{10003, 10007}));
    EXPECT_EQ(saved.items[0]->allInGroup, Ids{});
    EXPECT_EQ(saved.items[0]->userInput, "#Sub #Character:any");
    EXPECT_EQ(saved.items[0]->name, "Mine");
    // The total matches the two update() calls; a further notification from createItem or load
    // would push it higher.
    EXPECT_EQ(owner.itemChanges, 2);
}

// Looks for the first gap counting up from 0, whatever order the items are in: {3, 1, 0} gives 2.
// Negative ids are ignored, and neither 2^40 nor the largest 64-bit value may cause a matching
// amount of work or an overflow.
TEST_F(SearchLists, NextFreeIdIsTheSmallestUnusedWithoutCostForHugeIds) {
    struct Case {
        Ids ids;
        std::int64_t next;
    };
    const Case cases[] = {
        {{0, 1, 3}, 2},
        {{0, 1, 2}, 3},
        {{}, 0},
        {{3, 1, 0}, 2},
        {{1}, 0},
        {{0, std::int64_t{1} << 40}, 1},
        {{0, 1, std::numeric_limits<std::int64_t>::max()}, 2},
        {{-5, 0}, 1},
    };
    for (const Case& k : cases) {
        // The items go straight into the list without a row in the table, as the search for a free
        // ID depends on the list alone.
        history.items.clear();
        for (std::int64_t id : k.ids) {
            auto item = SearchItem::makeShared();
            item->ID = id;
            history.items.push_back(item);
        }
        EXPECT_EQ(history.nextFreeID(), k.next);
    }
}

TEST_F(SearchLists, HistoryKeepsTenAndDropsOtherEmptySearches) {
    for (int i = 0; i < 10; ++i)
        historic("search " + std::to_string(i), 1000 + i);
    ASSERT_EQ(history.items.size(), 10u);
    // An eleventh search pushes out the oldest one, "search 0" created at 1000, from the list and
    // from the table.
    historic("eleventh", 2000);
    EXPECT_EQ(history.items.size(), 10u);
    EXPECT_EQ(rows("searchHistory"), 10);
    EXPECT_EQ(history.items.front()->userInput, "eleventh");
    EXPECT_EQ(history.items.back()->userInput, "search 1");
    EXPECT_EQ(ktest::intOf(owner.db, "SELECT count(*) FROM searchHistory WHERE userInput='search 0';"), 0);

    history.removeAll();
    historic("", 1);
    historic("", 2);
    historic("kept", 3);
    // Each add removes the other empty searches, so neither of the first two is left once "kept"
    // arrives.
    EXPECT_EQ(names(history), std::vector<std::string>{"kept"});
    // The item being added is spared even when it is empty itself. With the latest creation time
    // it comes first.
    historic("", 4);
    EXPECT_EQ(names(history), (std::vector<std::string>{"", "kept"}));
    EXPECT_EQ(rows("searchHistory"), 2);
}

// A released item that searches for nothing leaves the list and its table; one that searches for
// something stays, and an item of another list is no concern of this one.
TEST_F(SearchLists, AReleasedItemLeavesOnlyWhenItSearchesForNothing) {
    const auto kept = historic("kept", 1);
    const auto empty = historic("", 2);
    ASSERT_EQ(history.items.size(), 2u);
    const int changes = owner.searchesChanged;
    history.release(kept);
    EXPECT_EQ(history.items.size(), 2u);
    auto stranger = SearchItem::makeShared();
    // Same ID and just as empty, but a different object: release() must go by the object, or it
    // would remove the wrong list's item.
    stranger->ID = empty->ID;
    history.release(stranger);
    EXPECT_EQ(history.items.size(), 2u);
    EXPECT_EQ(owner.searchesChanged, changes);
    history.release(empty);
    EXPECT_EQ(names(history), std::vector<std::string>{"kept"});
    EXPECT_EQ(rows("searchHistory"), 1);
    // Only the release that really removed something is announced.
    EXPECT_EQ(owner.searchesChanged, changes + 1);
    // A null item is accepted and ignored.
    history.release(nullptr);
}

TEST_F(SearchLists, LoadingDropsTheOlderCopyOfTheNewestSearch) {
    historic("warm #Sub", 10);
    historic("other", 20);
    // The two spaces make the typed text differ, yet both searches come down to "warm" plus the
    // same tag and so compare equal. Loading keeps the one created at 30 and deletes the row from
    // 10.
    historic("warm  #Sub", 30);
    history.load();
    EXPECT_EQ(names(history), (std::vector<std::string>{"warm  #Sub", "other"}));
    EXPECT_EQ(rows("searchHistory"), 2);
    const int notified = owner.searchesChanged;
    history.load();
    // With no duplicate left to remove, a load still notifies exactly once.
    EXPECT_EQ(owner.searchesChanged, notified + 1);
}

TEST_F(SearchLists, SavedSearchOrderFollowsTheCollationAfterLoadAndBytesOtherwise) {
    saved.createItem("a", {}, {}, std::string("pad"));
    saved.createItem("b", {}, {}, std::string("Pad"));
    saved.createItem("c", {}, {}, std::string("bass"));
    // Byte order puts capitals before small letters, so "Pad" precedes "bass".
    EXPECT_EQ(names(saved), (std::vector<std::string>{"Pad", "bass", "pad"}));
    saved.load();
    // The database's collation ignores case, which moves "bass" to the front.
    EXPECT_EQ(names(saved)[0], "bass");
    EXPECT_EQ(names(saved)[1], "pad");
    // The first item is now "bass". Renaming sorts the list by bytes again, so "Zed" lands between
    // "Pad" and "pad"; the row typed as "c" shows the new name was stored as well.
    saved.rename(gui, saved.items[0], "Zed");
    EXPECT_EQ(names(saved), (std::vector<std::string>{"Pad", "Zed", "pad"}));
    EXPECT_EQ(ktest::textOf(owner.db, "SELECT name FROM savedSearches WHERE userInput='c';"), "Zed");
}

TEST_F(SearchLists, RenamingToABadNameQueuesAMessageAndChangesNothing) {
    const auto item = saved.createItem("a", {}, {}, std::string("Old"));
    // The slash makes the name unusable. The refusal is reported through the message queue, while
    // item and row keep the old name.
    saved.rename(gui, item, "a/b");
    ASSERT_EQ(gui.boxes.size(), 1u);
    EXPECT_EQ(gui.boxes[0].first, "Renaming folder failed");
    EXPECT_EQ(gui.boxes[0].second, "The name 'a/b' can't be used.");
    EXPECT_EQ(item->name, "Old");
    EXPECT_EQ(ktest::textOf(owner.db, "SELECT name FROM savedSearches;"), "Old");
    // Names reach the row as bound text, quotes and all.
    saved.rename(gui, item, "it's'; DROP TABLE savedSearches; --");
    EXPECT_EQ(ktest::textOf(owner.db, "SELECT name FROM savedSearches;"),
              "it's'; DROP TABLE savedSearches; --");
}

TEST_F(SearchLists, AFailedAddIsLoggedAndLeavesTheList) {
    const auto first = saved.createItem("a", {}, {}, std::nullopt);
    ASSERT_TRUE(first);
    auto clash = SearchItem::makeShared();
    // Reusing the first item's ID makes the insert fail. The new item must then not stay in the
    // list, or the list would show a search the table does not hold.
    clash->ID = first->ID;
    // Capturing has to start before the add, otherwise the message is missed.
    ktest::LogCapture log;
    EXPECT_FALSE(saved.add(clash));
    EXPECT_NE(log.joined().find("Failed to add search item with ID:0"), std::string::npos);
    EXPECT_EQ(saved.items.size(), 1u);
}

TEST_F(SearchLists, TheHistoryMenuClearsIt) {
    historic("a", 1);
    historic("b", 2);
    EXPECT_TRUE(history.addMenuEntries(gui));
    // The return value tells whether the list added entries of its own; saved searches have none.
    EXPECT_FALSE(saved.addMenuEntries(gui));
    ASSERT_EQ(gui.actions.size(), 1u);
    EXPECT_EQ(gui.actions[0].first, "Clear");
    EXPECT_EQ(history.commandNames(), std::vector<std::string>{"Clear"});
    EXPECT_TRUE(saved.commandNames().empty());
    // Runs the stored callback after addMenuEntries has returned, as a real menu would; it empties
    // both list and table.
    gui.actions[0].second();
    EXPECT_TRUE(history.items.empty());
    EXPECT_EQ(rows("searchHistory"), 0);
    EXPECT_EQ(history.name(), "Search History");
    EXPECT_EQ(saved.name(), "Saved Searches");
}

// A row another process is writing may hold a damaged id list: the load keeps every search and
// every whole id, skips the rest and says so once per list.
TEST_F(SearchLists, AMalformedIdListKeepsTheSearchAndSkipsOnlyWhatIsNoId) {
    struct Case {
        const char* text;
        Ids ids;
        int logged;
    };
    // An entry counts whole or not at all: "12abc" is not read as 12, and a number too large for
    // 64 bits is dropped. Empty pieces, as in ",4,", are malformed too, while spaces and a minus
    // sign are fine. Three bad entries still give one message.
    const Case cases[] = {
        {"x,1", {1}, 1},     {"10003,10007", {10003, 10007}, 0},
        {"12abc,7", {7}, 1}, {"99999999999999999999,5", {5}, 1},
        {",4,", {4}, 1},     {" 6 ,-2", {6, -2}, 0},
        {"1,2", {1, 2}, 0},  {"a,b,c", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the table is emptied; the list keeps the previous round's items until load(). The
        // ID given to "a" is therefore 0 or 1 and cannot clash with the 5 inserted below.
        ktest::execSql(owner.db, "DELETE FROM searchHistory;");
        historic("a", 1);
        ktest::execSql(owner.db, std::string("INSERT INTO searchHistory VALUES(5, 9, NULL, NULL, NULL, '") +
                                     c.text + "', NULL, NULL, 'b');");
        // Started after the setup, so the counts cover the load alone.
        ktest::LogCapture log;
        history.load();
        EXPECT_EQ(names(history), (std::vector<std::string>{"b", "a"}));
        const auto loaded = std::find_if(history.items.begin(), history.items.end(),
                                         [](const auto& item) { return item->userInput == "b"; });
        // Stops the test before the iterator is dereferenced if "b" was not loaded.
        ASSERT_NE(loaded, history.items.end());
        EXPECT_EQ((*loaded)->tagsIncluded, c.ids);
        EXPECT_EQ(log.count("malformed id"), c.logged);
        // A damaged list is a matter of parsing and must not show up as a database error.
        EXPECT_EQ(log.count("sqlite error"), 0);
    }
}

} // namespace
