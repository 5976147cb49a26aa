// The preset browser container built by a layout script over the tagged library: its children by
// name and type, the three action buttons, the pane layout, the database indicator, the view menu,
// the display path and the restore snapshot.
#include "browserviews/AM_View_PresetBrowser.h"

#include "PresetBrowserRig.h"
#include "browser/PresetBrowserPrefs.h"
#include "browserviews/AM_View_PresetManager.h"
#include "browserviews/AM_View_PresetSelector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using PresetBrowserT = AM_View_PresetBrowser;

// Binding looks each child up by its fixed name and expected type, then equips some of them. The
// test reads the results back: action codes and captions on the buttons, the list on the tree, and
// the scan state on the field and the indicator.
TEST(AM_View_PresetBrowser, EveryChildIsFoundByNameAndTypeAndTheButtonsGetTheirActions) {
    kpb::PresetBrowserRig t;
    ASSERT_NE(t.browser, nullptr);
    for (int i = 0; i < PresetBrowserT::kChildCount; ++i) {
        SCOPED_TRACE(PresetBrowserT::childName(i));
        ASSERT_NE(t.browser->child(i), nullptr);
        if (i != PresetBrowserT::kTagFilterView) {
            EXPECT_STREQ(t.browser->child(i)->getName(), PresetBrowserT::childName(i));
        }
    }
    EXPECT_EQ(t.browser->child(PresetBrowserT::kTagFilterView), t.filter())
        << "the tag filter is found by its name's prefix";
    const struct {
        int child;
        std::uint32_t action;
        const char* text;
    } actions[] = {{PresetBrowserT::kDirectoryButton, 0x70625344u, "DIRECTORY"},
                   {PresetBrowserT::kSearchButton, 0x70625353u, "SEARCH"},
                   {PresetBrowserT::kRestoreButton, 0x72657350u, "RESTORE"}};
    // The typed lookup gives null when the child has another type, so the assertion covers both a
    // missing and a mistyped button.
    for (const auto& a : actions) {
        auto* button = t.browser->childAs<AM_View_Button>(a.child);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getCommand(), a.action);
        EXPECT_STREQ(button->getOnText(), a.text);
        EXPECT_FALSE(button->isPushOnly());
    }
    auto* tree = t.browser->childAs<AM_View_PresetManager>(PresetBrowserT::kManagerView);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getListName(), "Presets");
    EXPECT_EQ(tree->getList(), &t.list());
    EXPECT_EQ(tree->getResizeTypeV(), 1);
    EXPECT_TRUE(t.field()->isEnabled()) << "the database is ready";
    // State 0 stands for a ready database and state 1 for a busy one, as the indicator test
    // further down shows.
    EXPECT_EQ(t.indicator()->getStateCount(), 2u);
    EXPECT_STREQ(t.indicator()->getText(), "ready") << "binding broadcasts the current scan state";
}

// Builds a second, nearly empty browser beside the complete one. This shows that binding stays
// within a browser's own children and that the messages, the timer, the mouse and the layout cope
// with null children.
TEST(AM_View_PresetBrowser, AChildOfTheWrongTypeIsSkippedAndMissingChildrenAreLeftAlone) {
    kpb::PresetBrowserRig t;
    // Two children carry expected names on the wrong type of control, a label as search button and
    // a button as path label. Only the selector stack fits in both name and type.
    const std::string other =
        "CONTROL type='PresetBrowser' name='Other' bounds='0 0 200 100' parent='root'\n"
        "CONTROL type='Label' name='_SearchButton' bounds='0 0 20 10' parent='Other'\n"
        "CONTROL type='Button On-Off' name='_DisplayPathLabel' bounds='0 0 20 10' parent='Other'\n"
        "CONTROL type='Layout-Stack' name='_PresetSelectorStack' bounds='0 0 20 10' parent='Other'\n";
    t.manager->interpretScriptLine(other.c_str(), static_cast<std::int32_t>(other.size()), false);
    auto* browser = t.find<AM_View_PresetBrowser>("Other");
    ASSERT_NE(browser, nullptr);
    browser->setColumns(3);
    // Binding finds only children that exist already, so it comes after the script lines have run.
    browser->bindChildren();
    EXPECT_EQ(browser->child(PresetBrowserT::kSearchButton), nullptr) << "a label is no button";
    EXPECT_EQ(browser->child(PresetBrowserT::kDisplayPathLabel), nullptr) << "a button is no label";
    ASSERT_NE(browser->child(PresetBrowserT::kSelectorStack), nullptr);
    EXPECT_NE(browser->child(PresetBrowserT::kSelectorStack),
              t.browser->child(PresetBrowserT::kSelectorStack))
        << "only its own children";
    // Every operation skips what is missing.
    for (int message : {120, 121, 122, 123, 124, 45, 70, 71, 113, 115, 116, 118})
        browser->receiveMessage(nullptr, message, 0, const_cast<char*>("main"));
    // There is no result to compare for the messages and the timer; running through without a
    // child to work on is the check.
    browser->timer();
    EXPECT_FALSE(browser->mouseDown(1, 1, 2));
    t.paint();
    // Only the list's stack was found, so there is one pane. Its width still counts the columns of
    // the absent tree and inspector: 3 - 1 - 1 = 1.
    ASSERT_EQ(browser->getPaneColumns().size(), 1u);
    EXPECT_EQ(browser->getPaneColumns()[0].columns, 1) << "the list pane of 3 columns with the inspector on";
}

// The browser holds plain pointers to its children, so it must drop them when a child goes. The
// message and the timer afterwards would otherwise reach a deleted indicator, and the layout a
// deleted stack.
TEST(AM_View_PresetBrowser, AChildDeletedInEditModeIsForgotten) {
    kpb::PresetBrowserRig t;
    for (const char* name : {"_DatabaseUpdateIndicator", "_PresetInspectorStack"}) {
        auto* gone = t.find<AM_ViewControl>(name);
        ASSERT_NE(gone, nullptr);
        // The order matters: the control is disposed of, then taken out of its parent, and only
        // then deleted, so that the parent is not left with a pointer to freed memory.
        gone->dispose(true, false);
        gone->unlink();
        delete gone;
    }
    EXPECT_EQ(t.browser->child(PresetBrowserT::kDatabaseUpdateIndicator), nullptr);
    EXPECT_EQ(t.browser->child(PresetBrowserT::kInspectorStack), nullptr);
    t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgScanning, 0, const_cast<char*>("Presets"));
    t.browser->timer();
    t.paint();
    // The tree and the list remain as panes; the deleted inspector stack no longer counts.
    EXPECT_EQ(t.browser->getPaneColumns().size(), 2u);
}

// The buttons are pressed by mouse, so their action codes have to come back to the browser and
// pick the mode or the restore. The two modes exclude each other: the tree's frame and the
// filter's frame are never shown together here, and the buttons' on states follow.
TEST(AM_View_PresetBrowser, TheThreeButtonsReachTheFolderModeTheSearchModeAndTheRestore) {
    kpb::PresetBrowserRig t;
    // An assertion inside the lambda leaves only the lambda. A missing button is therefore
    // reported as a failure, but the test goes on.
    auto press = [&](const char* name) {
        auto* button = t.find<AM_View_Button>(name);
        ASSERT_NE(button, nullptr);
        const AM_Rect& r = button->getBounds();
        button->mouseDown(r.x + 2, r.y + 2, 0);
        button->mouseUp(r.x + 2, r.y + 2, 0);
    };
    // The frames are looked up once, since changing the mode only shows and hides them.
    auto* treeFrame = t.find<AM_Layout::Stack>("_PresetManagerFrameStack");
    auto* filterFrame = t.find<AM_Layout::Stack>("_TagFilterFrameStack");
    EXPECT_TRUE(t.browser->inDirectoryMode());
    EXPECT_TRUE(treeFrame->isVisible(false));
    EXPECT_FALSE(filterFrame->isVisible(false));

    press("_SearchButton"); // 124
    EXPECT_TRUE(t.browser->inSearchMode());
    EXPECT_FALSE(t.browser->inDirectoryMode());
    EXPECT_FALSE(treeFrame->isVisible(false));
    EXPECT_TRUE(filterFrame->isVisible(false));
    EXPECT_TRUE(t.find<AM_View_Button>("_SearchButton")->isOn());
    EXPECT_FALSE(t.find<AM_View_Button>("_DirectoryButton")->isOn());
    ASSERT_NE(t.browser->getSearchItem(), nullptr) << "search mode starts an empty search";

    press("_DirectoryButton"); // 123
    EXPECT_TRUE(t.browser->inDirectoryMode());
    EXPECT_TRUE(treeFrame->isVisible(false));
    EXPECT_FALSE(filterFrame->isVisible(false));
    EXPECT_TRUE(t.find<AM_View_Button>("_DirectoryButton")->isOn());

    // Showing the browser keeps the current preset; "RESTORE" (113) puts it back.
    t.list().setCurrentPreset("Sub Bass", ".vkp", t.lib.presetId("Sub Bass"));
    // The browser is hidden first, because the snapshot is taken when it comes into view again.
    t.browser->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(t.list().snapshot(), nullptr) << "hiding discards the snapshot";
    t.browser->setVisible(true, AM_ViewControl::kAllLayers, false);
    ASSERT_NE(t.list().snapshot(), nullptr);
    EXPECT_STREQ(t.find<AM_View_Label>("_RestoreLabel")->getText(), "Sub Bass");
    // Another preset has to become current, or the restore would have nothing visible to undo.
    t.list().setCurrentPreset("Warm Pad", ".vkp", t.lib.presetId("Warm Pad"));
    press("_RestoreButton"); // 113
    EXPECT_EQ(t.list().currentName(), "Sub Bass");
    EXPECT_EQ(t.list().currentPresetID(), t.lib.presetId("Sub Bass"));
}

// Pane rectangles for (columns per pane, width, height, spacing, margins).
TEST(AM_View_PresetBrowser, PanesShareTheWidthInColumnUnitsAndWholeRows) {
    // A pane of 0 columns gets no rectangle but keeps its place in the result, while all panes at
    // 0 give an empty result. Spacing is counted between column units, so a pane of 3 units also
    // covers 2 gaps: 3 x 90 + 2 x 10 = 290. In the single-pane row the unit is (50 - (4 + 2 x 2))
    // / 2 = 21, and the pane 2 x 21 + 4 = 46 wide. A row is 16 high, and rounding to the nearest
    // whole row can reach into the lower margin: 288 where 280 are free.
    const struct {
        std::vector<std::int32_t> columns;
        AM_Rect bounds;
        float spacing, marginH, marginV;
        std::vector<std::optional<AM_Rect>> panes;
    } cases[] = {
        // unit (400 - (3 x 10 + 10)) / 4 = 90; a 2-unit pane 2 x 90 + 10
        {{1, 2, 1},
         {0, 0, 400, 300},
         10,
         5,
         6,
         {AM_Rect{5, 6, 90, 288}, AM_Rect{105, 6, 190, 288}, AM_Rect{305, 6, 90, 288}}},
        {{1, 3, 0},
         {0, 0, 400, 300},
         10,
         5,
         6,
         {AM_Rect{5, 6, 90, 288}, AM_Rect{105, 6, 290, 288}, std::nullopt}},
        // 300 - 2 x 10 = 280 = 17.5 rows: the nearest whole number, 18
        {{1, 1}, {20, 10, 201, 300}, 1, 0, 10, {AM_Rect{20, 20, 100, 288}, AM_Rect{121, 20, 100, 288}}},
        // 100 - 0 = 6.25 rows: 6
        {{2}, {0, 0, 50, 100}, 4, 2, 0, {AM_Rect{2, 0, 46, 96}}},
        {{0, 0}, {0, 0, 400, 300}, 10, 5, 5, {}},
    };
    for (const auto& c : cases) {
        const auto panes = PresetBrowserT::paneRects(c.columns, c.bounds, c.spacing, c.marginH, c.marginV);
        ASSERT_EQ(panes.size(), c.panes.size());
        for (std::size_t i = 0; i < panes.size(); ++i) {
            SCOPED_TRACE(i);
            // Both sides must agree on whether there is a pane before either is dereferenced;
            // where neither has one, nothing is left to compare.
            ASSERT_EQ(panes[i].has_value(), c.panes[i].has_value());
            if (!panes[i]) continue;
            EXPECT_FLOAT_EQ(panes[i]->x, c.panes[i]->x);
            EXPECT_FLOAT_EQ(panes[i]->y, c.panes[i]->y);
            EXPECT_FLOAT_EQ(panes[i]->width, c.panes[i]->width);
            EXPECT_FLOAT_EQ(panes[i]->height, c.panes[i]->height);
        }
    }
}

// The list gets what the tree's one column and the shown inspector's one column leave, but at
// least 1. With 4 columns that is 4 - 1 - 1 = 2, or 4 - 1 = 3 without the inspector.
TEST(AM_View_PresetBrowser, TheInspectorTakesAColumnFromTheListWhileItIsShown) {
    // Widths follow from the 400 wide browser with gaps of 10 and margins of 5. At 4 units the
    // unit is 90, so 2 columns are 190 and 3 are 290. At 3 units the width 123.3 is cut to 123.
    // The last row has one unit each for tree and list: (400 - 20) / 2 = 190. The list scrolls
    // horizontally from 2 columns on and vertically with a single one.
    const struct {
        int columns;
        bool inspector;
        std::int32_t selectorColumns;
        float listWidth;
        bool inspectorShown;
        bool horizontal;
    } cases[] = {
        {4, true, 2, 190, true, true},    {4, false, 3, 290, false, true},
        {3, true, 1, 123, true, false},   // unit (400 - 30) / 3 = 123.3
        {2, true, 1, 190, true, false},   // the list would get no column: clamped to 1
        {1, false, 1, 190, false, false}, // the same without the inspector
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + (c.inspector ? " with" : " without") + " the inspector");
        // A new rig for each row, as the number of columns and the inspector setting are given
        // when it is built.
        kpb::PresetBrowserRig t(c.columns, c.inspector);
        // Painting brings the layout up to date; the bounds are read after it.
        t.paint();
        auto* list = t.find<AM_Layout::Stack>("_PresetSelectorStack");
        auto* tree = t.find<AM_Layout::Stack>("_PresetManagerStack");
        auto* inspector = t.find<AM_Layout::Stack>("_PresetInspectorStack");
        EXPECT_EQ(t.selector()->getColumns(), c.selectorColumns);
        EXPECT_EQ(t.selector()->isHorizontal(), c.horizontal) << "the selector's scroll type is \"auto\"";
        EXPECT_FLOAT_EQ(tree->getBounds().x, 5.0f);
        // The list's position is derived from the tree's actual width plus the gap, so it holds
        // for each row of the table.
        EXPECT_FLOAT_EQ(list->getBounds().x, tree->getBounds().x + tree->getBounds().width + 10.0f);
        if (c.columns > 2 || !c.inspector) {
            EXPECT_FLOAT_EQ(list->getBounds().width, c.listWidth);
        }
        EXPECT_FLOAT_EQ(list->getBounds().height, 288.0f) << "(300 - 2 x 4) / 16 = 18.25 rows: 18";
        EXPECT_EQ(inspector->isVisible(false), c.inspectorShown);
        // There are two view menu buttons, and just one is shown: the inspector pane's while the
        // preset info is on, the list pane's while it is off. The menu thus stays reachable either
        // way.
        EXPECT_EQ(t.find<AM_View_Button>("_ViewMenuButtonPI")->isVisible(false), c.inspector);
        EXPECT_EQ(t.find<AM_View_Button>("_ViewMenuButtonPS")->isVisible(false), !c.inspector);
    }
}

// The first half sends scan messages by number and checks text, state and field together. The
// second half sets the real progress and counts redraws made by the timer.
TEST(AM_View_PresetBrowser, TheIndicatorShowsTheScanStateAndRedrawsOnlyForAWholeUnitOfProgress) {
    kpb::PresetBrowserRig t;
    // The search field is enabled only in the ready state, so the last row also shows that it
    // comes back after the busy ones.
    const struct {
        int message, index;
        const char* text;
        std::size_t state;
        bool fieldEnabled;
    } cases[] = {
        {121, 0, "scan", 1, false},    {121, 1, "scan", 1, false}, {121, 2, "wait", 1, false},
        {122, 0, "refresh", 1, false}, {120, 0, "ready", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + "/" + std::to_string(c.index));
        t.browser->receiveMessage(nullptr, c.message, c.index, const_cast<char*>("Presets"));
        EXPECT_STREQ(t.indicator()->getText(), c.text);
        EXPECT_EQ(t.indicator()->getCurrentState(), c.state);
        EXPECT_EQ(t.field()->isEnabled(), c.fieldEnabled);
    }
    const float width = t.indicator()->getBounds().width;
    // A width above 10 keeps the progress values below well under 1, the largest being 6.1 / 10 =
    // 0.61.
    ASSERT_GT(width, 10.0f);
    // Progress is a fraction of the whole. Dividing by the width makes 5.0 mean 5 units of the
    // indicator, whatever width the layout gave it.
    t.impl().setProgress(5.0f / width);
    t.browser->timer();
    // The count is taken after this first tick, whose own redraw is not of interest.
    const int first = t.browser->getIndicatorRedraws();
    EXPECT_FLOAT_EQ(t.browser->getLastProgress(), 5.0f);
    // 5.6 units are cut to 5, not rounded to 6, so they equal the last drawn value. The second
    // tick shows that the fractions do not add up over time.
    t.impl().setProgress(5.6f / width);
    t.browser->timer();
    t.browser->timer();
    EXPECT_EQ(t.browser->getIndicatorRedraws(), first) << "less than a unit of the width: no redraw";
    t.impl().setProgress(6.1f / width);
    t.browser->timer();
    // 6.1 is cut to 6, which differs from 5, so a single tick gives exactly one redraw and 6
    // becomes the value to compare with next.
    EXPECT_EQ(t.browser->getIndicatorRedraws(), first + 1);
    EXPECT_FLOAT_EQ(t.browser->getLastProgress(), 6.0f);
    // The cut value only decides about redrawing; the drawing itself gets the exact fraction.
    EXPECT_FLOAT_EQ(t.browser->progress(*t.indicator()), 6.1f / width)
        << "the indicator draws the scan progress";
}

// Choosing an item changes the list's settings at once and the panes with them. The second part
// opens the same menu through its button, to show that the button is wired to it.
TEST(AM_View_PresetBrowser, TheViewMenuSwitchesThePresetInfoAndItsTags) {
    kpb::PresetBrowserRig t(4, true);
    auto menu = t.browser->buildViewMenu();
    ASSERT_TRUE(menu);
    const bool tagsOn = t.list().showTagInspector();
    // The expected title is built from the current setting, so the test does not depend on its
    // default. "[x]" marks a ticked item.
    const std::string tagsItem = std::string(tagsOn ? "[x]" : "") + "Show Tags In Preset Info";
    EXPECT_EQ(kbv::menuTitles(*menu), (std::vector<std::string>{"[x]Show Preset Info", tagsItem}));
    ASSERT_TRUE(kbv::choose(*menu, "Show Tags In Preset Info"));
    // Compared with the value read at the start, since the item toggles the setting instead of
    // switching it to a fixed state.
    EXPECT_NE(t.list().showTagInspector(), tagsOn);
    ASSERT_TRUE(kbv::choose(*menu, "Show Preset Info"));
    EXPECT_FALSE(t.list().prefs()[PresetBrowserPrefs::kShowPresetInspector].value());
    // The inspector's column goes to the list: 4 - 1 for the tree leaves 3.
    EXPECT_EQ(t.selector()->getColumns(), 3) << "the panes follow at once";
    // Built again, because the titles and the disabled state are those of the moment a menu is
    // made.
    menu = t.browser->buildViewMenu();
    const std::vector<std::string> off = kbv::menuTitles(*menu);
    // Stops the test before the two titles are read by index.
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0], "Show Preset Info");
    EXPECT_NE(off[1].find("(off)"), std::string::npos)
        << "tags in the info are disabled while the info is off";

    // The list pane's button (shown now) opens the menu through the view manager.
    auto* button = t.find<AM_View_Button>("_ViewMenuButtonPS");
    ASSERT_TRUE(button->isVisible(false));
    // The manager counts the menus it shows, so the click is judged by the difference and earlier
    // menus do not matter.
    const int shown = t.manager->menusShown;
    button->mouseDown(button->getBounds().x + 2, button->getBounds().y + 2, 0);
    EXPECT_EQ(t.manager->menusShown, shown + 1);
    ASSERT_NE(t.openMenu(), nullptr);
    EXPECT_EQ(kbv::menuTitles(*t.openMenu()).front(), "Show Preset Info");
}

// The rig's third argument describes a tag model with one group only. The item for the tags is
// then left out altogether, unlike with the info switched off, where it stays in the menu as
// disabled.
TEST(AM_View_PresetBrowser, WithASingleTagGroupTheViewMenuHasNoTagItem) {
    kpb::PresetBrowserRig t(4, true, "Favourites: 9\n");
    auto menu = t.browser->buildViewMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(kbv::menuTitles(*menu), (std::vector<std::string>{"[x]Show Preset Info"}));
}

// The path label answers two kinds of click: a plain one selects the display root in the list, and
// a context click opens a menu of the path's parents, where a choice changes the display root
// itself.
TEST(AM_View_PresetBrowser, TheDisplayPathListsItsParentsAndAPlainClickSelectsIt) {
    kpb::PresetBrowserRig t;
    t.list().setDisplayRootFolder(t.lib.folder("\\Local\\Pads"));
    auto* pathLabel = t.find<AM_View_Label>("_DisplayPathLabel");
    auto* bar = t.find<AM_Layout::Stack>("_DisplayRootStack");
    EXPECT_STREQ(pathLabel->getText(), "\\Local\\Pads") << "72 updates the display path";
    EXPECT_TRUE(bar->isVisible(false));
    // The clicks below aim at the label's bounds, so it has to be laid out first. The check of the
    // width catches a label without any area.
    t.paint();
    const AM_Rect r = pathLabel->getBounds();
    ASSERT_GT(r.width, 0.0f);

    // Another folder is selected first, so that the plain click has something to change.
    t.lib.select("\\Local\\Bass");
    t.browser->mouseDown(r.x + 2, r.y + 2, 0);
    EXPECT_EQ(t.list().selectedFolder(), t.lib.folder("\\Local\\Pads"))
        << "a plain click selects the display root";

    // The context click returns false although it does open the menu, so the return value cannot
    // be used to tell whether one was shown.
    EXPECT_FALSE(t.browser->mouseDown(r.x + 2, r.y + 2, PresetBrowserT::kContextClick));
    AM_Menu::Menu* menu = t.openMenu();
    ASSERT_NE(menu, nullptr);
    // The menu starts with the display root itself and climbs one level at a time to the top.
    EXPECT_EQ(kbv::menuTitles(*menu), (std::vector<std::string>{"\\Local\\Pads", "\\Local", "\\"}));
    ASSERT_TRUE(kbv::choose(*menu, "\\Local"));
    EXPECT_EQ(t.list().displayRootPath(), "\\Local");
    menu = t.openMenu();
    t.browser->mouseDown(r.x + 2, r.y + 2, PresetBrowserT::kContextClick);
    // The second click opens a new menu, so the pointer is fetched again instead of using the one
    // from before.
    menu = t.openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(kbv::choose(*menu, "\\"));
    EXPECT_EQ(t.list().displayRootFolder(), t.list().rootFolder()) << "the top shows the whole tree";
    EXPECT_FALSE(bar->isVisible(false)) << "the bar hides while the display root is the tree's root";
    // The root has no parent, and its own path is listed once, not a second time as the top.
    EXPECT_EQ(PresetBrowserT::displayPathAncestors("\\"), (std::vector<std::string>{"\\"}));
}

} // namespace
