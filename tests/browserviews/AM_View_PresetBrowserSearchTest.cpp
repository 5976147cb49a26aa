// The browser's current search against the real database of the tagged library: typing in the
// folder mode, the display root as the folder restriction, saved searches taken over and left
// unchanged, the tag filter's choice, and the messages that give a search up.
#include "browserviews/AM_View_PresetBrowser.h"

#include "PresetBrowserRig.h"
#include "browser/PresetSearchFolder.h"
#include "layout/AM_LayoutLineFlow.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_SearchItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

namespace {

using PresetBrowserNames = std::vector<std::string>;

// Gives the selected folder as a search's result folder, or null if a folder of another kind, or
// none, is selected.
const PresetSearchItemFolder* presetBrowserSelectedSearch(kpb::PresetBrowserRig& t) {
    return dynamic_cast<const PresetSearchItemFolder*>(t.list().selectedFolder());
}

// Follows one search through its life: the first text creates it with the display root as its
// folder, further text edits the same item, and only after it is given up does a new display root
// count.
TEST(AM_View_PresetBrowserSearch, TypingInFolderModeSearchesBelowTheDisplayRootAndSelectsTheResult) {
    kpb::PresetBrowserRig t;
    // A sibling whose name starts with the display root's: a bare "*" after the name would take it in.
    ktest::writeFile(t.lib.localDir / "Bass2" / "Bass Two.vkp",
                     t.lib.model().presetWith("VCC", "Porta", 3.0f));
    // The file was written behind the library's back, so the database has to take it in first.
    // Without the wait the search could run before Bass Two is known, and its absence from the
    // results would prove nothing.
    t.list().rescanDatabase();
    ktest::waitForScan(t.impl());

    t.list().setDisplayRootFolder(t.lib.folder("\\Local\\Bass"));
    // The restriction is checked from three sides: it equals what the helper builds for this
    // folder, it is recognised as a folder restriction, and it is not the bare prefix that would
    // also match Bass2.
    EXPECT_EQ(t.browser->searchFolderPath(), AM_Presets::folderSearchPath("\\Local\\Bass"));
    EXPECT_TRUE(AM_Presets::isFolderSearchPath(t.browser->searchFolderPath()));
    EXPECT_NE(t.browser->searchFolderPath(), "\\Local\\Bass*");
    ASSERT_TRUE(t.browser->inDirectoryMode());
    t.type("Bass");
    const auto& item = t.browser->getSearchItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->searchString, "Bass");
    EXPECT_EQ(item->searchPath, t.browser->searchFolderPath());
    EXPECT_TRUE(item->tagsIncluded.empty()) << "no tags in the folder mode";
    const PresetSearchItemFolder* result = presetBrowserSelectedSearch(t);
    ASSERT_NE(result, nullptr) << "the search's result folder is selected";
    // The folder refers to the browser's own search item, not to an equal one, so later edits of
    // the item are edits of what the folder shows.
    EXPECT_EQ(result->searchItem(), item);
    EXPECT_EQ(t.shownNames(), (PresetBrowserNames{"Reese Bass", "Sub Bass"}))
        << "not Bass2's, not Full Keys (tagged Bass)";

    // The next letters change the same search, which keeps its folder.
    t.type("Sub");
    EXPECT_EQ(t.browser->getSearchItem(), item);
    EXPECT_EQ(item->searchPath, t.browser->searchFolderPath());
    EXPECT_EQ(t.shownNames(), (PresetBrowserNames{"Sub Bass"}));

    // At the top of the tree there is no restriction.
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgPastSearchResults, 0,
                              const_cast<char*>("main"));
    // The search was given up just before this, because an existing search keeps the folder it was
    // made with. Only a new one picks up the changed display root.
    t.list().setDisplayRootFolder(t.list().rootFolder());
    EXPECT_EQ(t.browser->searchFolderPath(), "");
    t.type("Bass");
    ASSERT_NE(t.browser->getSearchItem(), nullptr);
    EXPECT_EQ(t.browser->getSearchItem()->searchPath, "");
    // Only one name is looked for, as the unrestricted search may find more. Bass Two was kept out
    // by the folder before, so finding it now shows that the restriction is gone.
    const PresetBrowserNames all = t.shownNames();
    EXPECT_NE(std::find(all.begin(), all.end(), "Bass Two"), all.end());
}

// A search that comes from a folder is shown but never written to by typing. The test takes one
// over by selecting its folder, types, and then checks the new item, the old item in memory and
// the old item's database row.
TEST(AM_View_PresetBrowserSearch, ASavedSearchShowsItsTagsAndTheNextTextMakesANewSearch) {
    kpb::PresetBrowserRig t;
    AM_Presets::SearchList& saved = t.impl().searchLists()->saved;
    // The saved search has no text and the single tag Warm, so any text found in it later must
    // have come from the typing below.
    const AM_Presets::SearchItemPtr warm =
        saved.createItem("", {kbv::TagIds::kWarm}, {}, std::string("Warm Ones"));
    ASSERT_NE(warm, nullptr);
    // Walks the folder tree for the folder that holds this very item. The cast gives null for
    // folders of other kinds, and the test for null has to come before the item is compared.
    const PresetFolder* folder = t.list().rootFolder()->findDescendant([&](const PresetFolder& f) {
        const auto* s = dynamic_cast<const PresetSearchItemFolder*>(&f);
        return s && s->searchItem() == warm;
    });
    ASSERT_NE(folder, nullptr) << "the saved searches folder lists it";
    // The selection goes through the list, whose message makes the browser take the search over.
    // The cast is needed because the lookup hands out a const folder and selecting wants a mutable
    // one.
    t.list().selectFolder(const_cast<PresetFolder*>(folder), true); // 116
    EXPECT_EQ(t.browser->getSearchItem(), warm);
    // This marks the item as belonging to a folder. It is what separates the coming text, which
    // must make a new search, from the usual case where text edits the current one.
    EXPECT_TRUE(t.browser->isItemFromFolder());
    EXPECT_EQ(t.filter()->includedTags, (std::vector<std::int64_t>{kbv::TagIds::kWarm}));
    ASSERT_TRUE(t.filter()->focusedGroup.has_value()) << "196 names the sub-group to show";
    EXPECT_EQ(*t.filter()->focusedGroup, kbv::TagIds::kPadGroup);
    EXPECT_EQ(std::string(t.field()->getText()), warm->toDisplayString(t.lib.tagModel(), true));

    t.type("Glass");
    const auto& made = t.browser->getSearchItem();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, warm);
    EXPECT_FALSE(t.browser->isItemFromFolder());
    EXPECT_EQ(made->searchString, "Glass");
    const auto& history = t.history().items;
    EXPECT_NE(std::find(history.begin(), history.end(), made), history.end())
        << "a new search of the history";
    // Memory and database are checked separately, since a change could reach one without the
    // other.
    EXPECT_EQ(warm->searchString, "");
    EXPECT_EQ(warm->tagsIncluded, (std::vector<std::int64_t>{kbv::TagIds::kWarm}));
    AM_Sqlite::Statement row(
        t.impl().connection(),
        ("SELECT searchString, tagsIncluded FROM " + saved.tableName() + " WHERE ID=?;").c_str());
    // SQLite counts bound parameters from 1 but result columns from 0, so ID is parameter 1 while
    // searchString is column 0 and tagsIncluded is column 1.
    row.bindInt64(1, warm->ID);
    // The columns can be read only once the step has delivered a row, hence an assertion that
    // stops the test.
    ASSERT_EQ(row.step(), SQLITE_ROW);
    EXPECT_EQ(row.columnText(0), "");
    EXPECT_EQ(row.columnText(1), "30001") << "the saved search is unchanged in the database";
}

// Here the browser is told of the tags directly, without the filter control. The choice has to
// reach the search item, the shown list and the item's row in the history table.
TEST(AM_View_PresetBrowserSearch, TheTagFilterChangesTheSearchAndTheList) {
    kpb::PresetBrowserRig t;
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSearchMode, 0,
                              const_cast<char*>("Presets"));
    // A copy of the shared pointer, so that the comparison below can tell whether the browser
    // changed this item or replaced it.
    const auto item = t.browser->getSearchItem();
    ASSERT_NE(item, nullptr) << "the search mode starts an empty search";
    EXPECT_TRUE(t.browser->inSearchMode());
    t.browser->tagFilterChanged({kbv::TagIds::kWarm}, {});
    EXPECT_EQ(t.browser->getSearchItem(), item);
    EXPECT_EQ(item->tagsIncluded, (std::vector<std::int64_t>{kbv::TagIds::kWarm}));
    EXPECT_EQ(t.shownNames(), (PresetBrowserNames{"Full Keys", "Warm Pad"}));
    AM_Sqlite::Statement row(
        t.impl().connection(),
        ("SELECT tagsIncluded FROM " + t.history().tableName() + " WHERE ID=?;").c_str());
    row.bindInt64(1, item->ID);
    ASSERT_EQ(row.step(), SQLITE_ROW);
    // The column holds tag IDs as text, so the one tag Warm reads back as its ID alone, without a
    // separator.
    EXPECT_EQ(row.columnText(0), "30001");

    // In the search mode a typed text keeps the filter's tags.
    t.filter()->includedTags = {kbv::TagIds::kWarm};
    // The typed search takes its tags from the filter control, which is why the choice was put
    // there first. Text and tag then both apply: of Full Keys and Warm Pad, only Warm Pad also
    // matches "Pad".
    t.type("Pad");
    EXPECT_EQ(item->searchString, "Pad");
    EXPECT_EQ(item->tagsIncluded, (std::vector<std::int64_t>{kbv::TagIds::kWarm}));
    EXPECT_EQ(t.shownNames(), (PresetBrowserNames{"Warm Pad"}));
    EXPECT_EQ(std::string(t.field()->getText()), "Pad") << "no tags in the field while the filter shows them";
}

// Covers the whole path from the mouse to the list: the tag button changes the filter, the filter
// tells the browser, and the browser changes the search and with it the shown presets.
TEST(AM_View_PresetBrowserSearch, AClickOnATagOfTheFilterReachesTheSearch) {
    kpb::PresetBrowserRig t;
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSearchMode, 0,
                              const_cast<char*>("Presets"));
    // Painted first so that the tag buttons are laid out before their bounds are used for the
    // click.
    t.paint();
    AM_Layout::LineFlow* features = t.filter()->getFeaturesLine();
    ASSERT_NE(features, nullptr);
    // The first button of the line is taken by position, so its text is checked next to make sure
    // that it is the tag expected below.
    auto* arp = dynamic_cast<AM_StateButton::Control*>(features->getFirstChildControl());
    ASSERT_NE(arp, nullptr);
    EXPECT_STREQ(arp->getText(), "Arp");
    // The press alone makes the choice; no release is sent. The point lies one unit inside the
    // button's corner.
    arp->mouseDown(arp->getBounds().x + 1, arp->getBounds().y + 1, 0);
    ASSERT_NE(t.browser->getSearchItem(), nullptr);
    EXPECT_EQ(t.browser->getSearchItem()->tagsIncluded, (std::vector<std::int64_t>{kbv::TagIds::kArp}));
    EXPECT_EQ(t.shownNames(), (PresetBrowserNames{"Full Keys", "Mine One", "Sub Bass"}));
}

// Each case starts with a fresh search, performs one action and compares the browser's item with
// the one before. There are three outcomes: the search is kept, it is dropped with field and
// filter emptied, or it is replaced by another, which is the row with both flags false.
TEST(AM_View_PresetBrowserSearch, MessagesGiveTheSearchUpOrTakeAnotherOne) {
    kpb::PresetBrowserRig t;
    // Arrays rather than literals, because the message takes its name through a pointer that is
    // not const.
    char main[] = "main";
    char other[] = "OSC1";
    const struct {
        const char* what;
        std::function<void()> act;
        bool kept;    // the browser still holds the search it had
        bool cleared; // and otherwise holds none, with the field and the filter emptied
    } cases[] = {
        {"past search results give it up",
         [&] { t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgPastSearchResults, 0, main); },
         false, true},
        {"searches changed while the history holds it",
         [&] { t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSearchesChanged, 0, main); },
         true, false},
        // The list then selects an equal search of the history, which the browser takes (folder selected).
        {"searches changed after the history dropped it",
         [&] {
             // The ID is read from the browser's current item, so this action relies on the loop
             // having typed a search first. The item has to leave the history before the notice
             // goes out, or the browser would find it there and keep it.
             t.history().remove(t.browser->getSearchItem()->ID);
             t.impl().notifySearchesChanged(); // the list broadcasts kMsgSearchesChanged
         },
         false, false},
        {"a plain folder selected", [&] { t.list().selectFolder(t.lib.folder("\\Local\\Keys"), true); },
         false, true},
        {"a folder selected in another list",
         [&] { t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgFolderSelected, 0, other); },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the filter so that tags from the case before cannot get into the new search.
        t.filter()->includedTags = {};
        t.type("Pad");
        // Holding a copy keeps the old item alive. Otherwise a new item could be created at the
        // same address and be mistaken for the old one.
        const auto before = t.browser->getSearchItem();
        ASSERT_NE(before, nullptr);
        // Set after the search was made, so the filter has something to lose. Without it the check
        // for an emptied filter would pass whatever the action did.
        t.filter()->includedTags = {kbv::TagIds::kGlass};
        c.act();
        EXPECT_EQ(t.browser->getSearchItem() == before, c.kept);
        if (c.cleared) {
            EXPECT_EQ(t.browser->getSearchItem(), nullptr);
            EXPECT_STREQ(t.field()->getText(), "");
            EXPECT_TRUE(t.filter()->includedTags.empty());
        }
        // Some cases leave a search behind, and typing would then edit it. Giving it up lets the
        // next case begin with a new one.
        t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgPastSearchResults, 0, main);
    }
}

// Giving a search up tells the history: a search for something stays in it, one for nothing goes.
TEST(AM_View_PresetBrowserSearch, GivingUpASearchDropsItFromTheHistoryOnlyWhenItSearchesForNothing) {
    kpb::PresetBrowserRig t;
    char main[] = "main";
    // Looks for the item itself, not for one with equal content. The list is fetched anew at each
    // call, as the history changes between calls.
    const auto inHistory = [&](const std::shared_ptr<AM_Presets::SearchItem>& item) {
        const auto& items = t.history().items;
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    t.type("Pad");
    const auto something = t.browser->getSearchItem();
    ASSERT_NE(something, nullptr);
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgPastSearchResults, 0, main);
    EXPECT_TRUE(inHistory(something));
    // Made directly, with neither text nor tags nor a folder. The assertion that it enters the
    // history is needed, because its absence later would otherwise say nothing about giving it up.
    t.browser->createSearch("", {}, {}, "");
    const auto nothing = t.browser->getSearchItem();
    ASSERT_NE(nothing, nullptr);
    ASSERT_TRUE(inHistory(nothing));
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgPastSearchResults, 0, main);
    EXPECT_EQ(t.browser->getSearchItem(), nullptr);
    EXPECT_FALSE(inHistory(nothing));
    // Dropping the empty search must not take the earlier one with it.
    EXPECT_TRUE(inHistory(something));
}

// The field's text mixes what was typed with a token for the folder. When that text comes back
// from the edit box the token must be taken out again, or it would be searched for as a word.
TEST(AM_View_PresetBrowserSearch, TheFieldsFolderTokenIsNotSearchedForWhenTheTextIsEdited) {
    kpb::PresetBrowserRig t;
    t.list().setDisplayRootFolder(t.lib.folder("\\Local\\Pads"));
    t.type("Pad");
    const auto item = t.browser->getSearchItem();
    ASSERT_NE(item, nullptr);
    // A string copy, since typing changes the field's own text and the old one is needed to build
    // the new.
    const std::string shown = t.field()->getText();
    ASSERT_NE(shown.find("@" + item->searchPath), std::string::npos)
        << "the field shows the folder: " << shown;
    // The edit box starts with the shown text; the user adds a word.
    t.type(shown + " Warm");
    EXPECT_EQ(t.browser->getSearchItem(), item);
    // The shown text was "Pad" and the folder token, and " Warm" was added. With the token
    // removed, "Pad Warm" is left, and the folder stays in searchPath.
    EXPECT_EQ(item->searchString, "Pad Warm");
    EXPECT_EQ(item->searchPath, t.browser->searchFolderPath());
    EXPECT_EQ(t.shownNames(), (PresetBrowserNames{"Warm Pad"}));
}

// Both ways into a search, typing and the tag filter, have to do nothing while the database is
// being written. Neither may leave an item in the browser or in the history.
TEST(AM_View_PresetBrowserSearch, WithoutAUsableDatabaseNoSearchIsMade) {
    kpb::PresetBrowserRig t;
    t.impl().setScanState(AM_Presets::Database::Impl::kRebuild); // writing: not usable
    const std::size_t before = t.history().items.size();
    t.type("Pad");
    t.browser->tagFilterChanged({kbv::TagIds::kWarm}, {});
    EXPECT_EQ(t.browser->getSearchItem(), nullptr);
    EXPECT_EQ(t.history().items.size(), before);
    // The state is put back before the rig is taken down at the end of the test.
    t.impl().setScanState(AM_Presets::Database::Impl::kReady);
}

} // namespace
