// The folder tree view over a real list and database: rows at pixels, the folders it marks as
// shown, clicks in the expander and name zones, the display root, scrolling, the timer, the
// context menu read from the model, the text inputs and the drags in and out.
#include "BrowserViewsRig.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetMetaDataFolder.h"
#include "sdk/win32/FileManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace presetmanagertest {

using namespace kbv;

struct TreeRig {
    ViewsLibrary lib{4, 3, 3};
    ViewsRig views{&lib.list()};
    AM_View_PresetManager* m = nullptr;
    std::chrono::steady_clock::time_point clock{};

    explicit TreeRig(const AM_Rect& rect = {0, 0, 216, 160}) {
        // Local open (Bass, Keys, Leads, Pads), Pads closed, User closed.
        lib.folder("\\Local")->setExpanded(true);
        lib.folder("\\Local\\Pads")->setExpanded(false);
        lib.folder("\\User")->setExpanded(false);
        lib.select("\\Local\\Leads");
        m = views.manager(rect);
        m->setClock([this] { return clock; });
    }
    std::vector<ModulePresetList::FolderRow> rows() { return lib.list().folderRows(false); }
    int rowOf(const std::string& treePath) { return rowOf(lib.folder(treePath)); }
    int rowOf(const PresetFolder* folder) {
        const auto all = rows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].folder == folder) return static_cast<int>(i);
        return -1;
    }
    // The top of a row as drawn (the text offset moves every row 2 up).
    float top(int row) const { return -2.0f + 16.0f * static_cast<float>(row - m->getFirstRow()); }
};

TEST(AM_View_PresetManager, RowsAtPixels) {
    TreeRig r;
    ASSERT_EQ(r.rows().size(), 6u);
    auto c = paintOf(*r.m);
    const int leads = r.rowOf("\\Local\\Leads"), pads = r.rowOf("\\Local\\Pads"), local = r.rowOf("\\Local");
    // The selected row: (x, y + 3, W - 16, 15) in the highlight colour, also when no scroll bar is drawn.
    const int y = static_cast<int>(r.top(leads));
    EXPECT_EQ(pixel(*c, 2, y + 4), argbOf(0x3060C0FFu));
    EXPECT_EQ(pixel(*c, 199, y + 16), argbOf(0x3060C0FFu));
    EXPECT_EQ(pixel(*c, 201, y + 8), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(*c, 100, y + 2), 0xFFFFFFFFu);
    // Triangles at (x + I + 2, y + 5), size 8: Pads (level 2, closed) points right, Local (open) down.
    const float x0 = 16.0f + 2.0f, y0 = r.top(pads) + 5.0f;
    EXPECT_EQ(pixel(*c, static_cast<int>(x0) + 2, static_cast<int>(y0) + 4), argbOf(0x202020FFu));
    EXPECT_EQ(pixel(*c, static_cast<int>(x0) + 6, static_cast<int>(y0) + 1), 0xFFFFFFFFu);
    const float lx = 2.0f, ly = r.top(local) + 5.0f;
    EXPECT_EQ(pixel(*c, static_cast<int>(lx) + 4, static_cast<int>(ly) + 2), argbOf(0x202020FFu));
    EXPECT_EQ(pixel(*c, static_cast<int>(lx) + 1, static_cast<int>(ly) + 6), 0xFFFFFFFFu);
    // Bass has no sub-folders: no triangle.
    const float by = r.top(r.rowOf("\\Local\\Bass")) + 5.0f;
    EXPECT_EQ(pixel(*c, static_cast<int>(x0) + 2, static_cast<int>(by) + 4), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(r.m->getScrollStep(), 0.0f);
}

TEST(AM_View_PresetManager, OnlyDrawnFoldersAreMarkedShownAndTheScrollBarFollowsTheRows) {
    TreeRig r({0, 0, 216, 48}); // three rows
    r.m->setFirstRow(0);
    paintOf(*r.m);
    EXPECT_EQ(r.m->getVisibleRows(), 3);
    EXPECT_EQ(r.m->getRowCount(), 6);
    const auto rows = r.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].folder->shownInView(), i < 3) << i;
    EXPECT_GT(r.m->getScrollStep(), 0.0f);
    EXPECT_FLOAT_EQ(r.m->getThumb().height, (48.0f - 5.0f - 1.0f) * 3.0f / 6.0f);
    // Wheel: never above the first row nor past the last one.
    r.m->mouseWheel(0, 0, 0, 2.0f);
    EXPECT_EQ(r.m->getFirstRow(), 0);
    r.m->mouseWheel(0, 0, 0, -10.0f);
    EXPECT_EQ(r.m->getFirstRow(), 3);
    paintOf(*r.m);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].folder->shownInView(), i >= 3) << i;
    // Collapsing leaves fewer rows: the next paint pulls the first row back.
    r.lib.folder("\\Local")->setExpanded(false);
    paintOf(*r.m);
    EXPECT_EQ(r.m->getFirstRow(), 0);
    // A right click in the scroll bar column with all rows fitting does nothing.
    EXPECT_FALSE(r.m->mouseDown(210, 5, AM_View_PresetManager::kContext));
}

TEST(AM_View_PresetManager, ClicksInTheIndentExpanderAndNameZones) {
    TreeRig r;
    ModulePresetList& list = r.lib.list();
    paintOf(*r.m);
    const float padsY = r.top(r.rowOf("\\Local\\Pads")) + 2.0f + 8.0f;
    // Level 2: the indentation is 16 wide, the expander zone the next 12.
    EXPECT_FALSE(r.m->mouseDown(8, padsY, 0));
    EXPECT_EQ(list.selectedFolder(), r.lib.folder("\\Local\\Leads"));
    EXPECT_FALSE(r.m->mouseDown(20, padsY, 0));
    EXPECT_TRUE(r.lib.folder("\\Local\\Pads")->isExpanded());
    EXPECT_EQ(r.rows().size(), 7u);
    // A click on the name selects; the folder may be dragged, so a drag session begins.
    EXPECT_TRUE(
        r.m->mouseDown(60, r.top(r.rowOf("\\Local\\Pads\\Soft")) + 10, AM_View_PresetManager::kShift));
    EXPECT_EQ(list.selectedFolder(), r.lib.folder("\\Local\\Pads\\Soft"));
    EXPECT_EQ(r.m->getPressedFolder(), r.lib.folder("\\Local\\Pads\\Soft"));
    EXPECT_EQ(r.m->getDragMode(), 1);
    // Collapsing an ancestor of the selection selects the ancestor.
    r.m->mouseDown(4, r.top(r.rowOf("\\Local")) + 10, 0);
    EXPECT_FALSE(r.lib.folder("\\Local")->isExpanded());
    EXPECT_EQ(list.selectedFolder(), r.lib.folder("\\Local"));
    // The double-click needs navigation and one indentation more than a click on the name.
    r.lib.folder("\\Local")->setExpanded(true);
    paintOf(*r.m);
    const float leadsY = r.top(r.rowOf("\\Local\\Leads")) + 10;
    r.m->onDoubleClick(40, leadsY, 0);
    EXPECT_EQ(list.displayRootFolder(), list.rootFolder());
    r.m->setNavigable(true);
    r.m->onDoubleClick(16 + 12 + 5, leadsY, 0); // past (n - 1) indentations, short of n
    EXPECT_EQ(list.displayRootFolder(), list.rootFolder());
    r.m->onDoubleClick(2 * 16 + 12 + 1, leadsY, 0);
    EXPECT_EQ(list.displayRootFolder(), r.lib.folder("\\Local\\Leads"));
    std::string name = list.listName();
    r.m->receiveMessage(nullptr, 112, 0, name.data());
    EXPECT_EQ(list.displayRootFolder(), list.rootFolder());
}

TEST(AM_View_PresetManager, TimerScrollsDuringDragsAndRefreshesOnceTheDatabaseIsUsable) {
    TreeRig r({0, 0, 216, 48});
    EXPECT_EQ(r.m->getFirstRow(), 1); // the selected Leads (row 3) was brought into view
    r.m->setFirstRow(0);
    paintOf(*r.m);
    // A drag near the bottom edge is refused and scrolls one row per 0.1 s.
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session(core);
    PresetViewDrag drag(AM_Clipboard::Content{}, &session, nullptr);
    PresetDropInfo info;
    EXPECT_FALSE(r.m->getDropFeedback(info, drag, {50, 48 - 3}));
    EXPECT_EQ(r.m->getAutoScroll(), 2);
    EXPECT_EQ(info.text, "Not Allowed");
    r.clock += std::chrono::milliseconds(50);
    r.m->timer();
    EXPECT_EQ(r.m->getFirstRow(), 0);
    r.clock += std::chrono::milliseconds(101);
    r.m->timer();
    EXPECT_EQ(r.m->getFirstRow(), 1);
    for (int i = 0; i < 5; ++i) {
        r.clock += std::chrono::milliseconds(101);
        r.m->timer();
    }
    EXPECT_EQ(r.m->getFirstRow(), 3);
    // At the top edge it scrolls back.
    EXPECT_FALSE(r.m->getDropFeedback(info, drag, {50, 2}));
    EXPECT_EQ(r.m->getAutoScroll(), 1);
    r.clock += std::chrono::milliseconds(101);
    r.m->timer();
    EXPECT_EQ(r.m->getFirstRow(), 2);
    r.m->dragLeave(session);
    EXPECT_EQ(r.m->getAutoScroll(), 0);

    // Bound while the database rebuilds: blank, then once usable every view hears 72, 71, 70.
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kRebuild);
    r.m->bindList();
    EXPECT_TRUE(r.m->isDatabaseWasBusy());
    auto c = paintOf(*r.m);
    EXPECT_EQ(pixel(*c, 100, 10), 0u);
    r.lib.main->clearMessages();
    r.m->timer();
    EXPECT_TRUE(r.lib.main->messages({70, 71, 72}).empty());
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kReady);
    r.m->timer();
    EXPECT_EQ(r.lib.main->messages({70, 71, 72}), (std::vector<int>{72, 71, 70}));
    EXPECT_FALSE(r.m->isDatabaseWasBusy());
}

// The database's mark that an update failed is reported by one "Refresh failed" box, and only
// while the database can be read.
TEST(AM_View_PresetManager, AFailedRefreshIsReportedOnceWhenTheDatabaseIsUsable) {
    TreeRig r;
    auto& boxes = r.lib.main->vm.boxes;
    boxes.clear();
    r.lib.impl().markUpdateFailure();
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kRebuild);
    r.m->timer();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(r.lib.impl().hasUpdateFailure());
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kReady);
    r.m->timer();
    r.m->timer();
    using Box = std::pair<std::string, std::string>;
    EXPECT_EQ(boxes, (std::vector<Box>{{"Refresh failed", "Preset database was not updated."}}));
    EXPECT_FALSE(r.lib.impl().hasUpdateFailure());
}

TEST(AM_View_PresetManager, DatabaseReadyScrollsToTheSelectionUnlessScriptPersistent) {
    TreeRig r({0, 0, 216, 48});
    for (const bool persistent : {false, true}) {
        r.m->setScriptPersistent(persistent);
        r.m->setFirstRow(0);
        r.m->receiveMessage(nullptr, 120, 0, nullptr);
        EXPECT_EQ(r.m->getFirstRow(), persistent ? 0 : 1) << "persistent " << persistent;
    }
}

TEST(AM_View_PresetManager, FolderCountsWaitWhileTheButtonIsDown) {
    TreeRig r;
    ModulePresetList& list = r.lib.list();
    paintOf(*r.m);
    list.setCountState(1);
    r.m->mouseDrag(50, 50, 0);
    r.m->timer();
    r.m->timer();
    EXPECT_EQ(list.countState(), 1) << "held back during the drag";
    r.m->mouseUp(50, 50, 0);
    r.m->timer();
    EXPECT_NE(list.countState(), 1) << "counted once the button is up";
}

TEST(AM_View_PresetManager, ScriptPropertiesAndASecondConnection) {
    TreeRig r;
    r.m->setName("Tree");
    const std::string longText(80, 'x');
    r.m->readProperty("labeltext", 0, longText.c_str());
    EXPECT_EQ(r.m->getLabeltext(), std::string(62, 'x'));
    r.m->readProperty("labelTextSize", 0, "12.5");
    ktest::TempDir dir;
    std::FILE* f = std::fopen((dir / "p.txt").c_str(), "w");
    r.m->writeProperties(f);
    std::fclose(f);
    const std::string text = ktest::readFile(dir / "p.txt");
    EXPECT_NE(text.find("\nPROPERTY control='Tree' name='labelTextSize' id='0' value='12.50'"),
              std::string::npos);
    EXPECT_EQ(text.find("row intend per level"), std::string::npos);
    ktest::LogCapture log;
    ParameterInfo again("Pres 1", "Presets", AM_ParamKind::kInteger, 0, 3, 0, "");
    r.m->connectParameterPort(0, &again);
    EXPECT_NE(log.joined().find(
                  "ERROR: Module 'Presets' got connected again with ModulePresetList in PresetManager"),
              std::string::npos);
    EXPECT_EQ(r.m->getList(), &r.lib.list());
}

// The sub-menu entry's action, built into a table first as a showing would.
bool chooseInSubMenu(AM_Menu::Menu& menu, const std::string& sub, const std::string& title) {
    AM_ViewMenuTable table;
    menu.buildTopLevelInto(table);
    for (std::size_t i = 0; i < menu.getCount(); ++i)
        if (auto* m = dynamic_cast<AM_Menu::Menu*>(menu.getItem(i)); m && m->getTitle() == sub)
            if (AM_Menu::Action* a = actionNamed(*m, title)) return menu.invoke(a->getCommandId());
    return false;
}

std::vector<std::string> subMenuTitles(AM_Menu::Menu& menu, const std::string& sub) {
    for (std::size_t i = 0; i < menu.getCount(); ++i)
        if (auto* m = dynamic_cast<AM_Menu::Menu*>(menu.getItem(i)); m && m->getTitle() == sub)
            return menuTitles(*m);
    return {};
}

TEST(AM_View_PresetManager, ContextMenuEntriesAlternatesAndExpansionLevel) {
    TreeRig r;
    ModulePresetList& list = r.lib.list();
    AM_Menu::Menu none = r.m->buildContextMenu(10, 150, 0, nullptr);
    EXPECT_EQ(menuTitles(none),
              (std::vector<std::string>{"Refresh", "Create New...(off)", "Rename...(off)",
                                        "Open in Explorer(off)", "---", "---", "On Open Expand to"}));
    AM_Menu::Menu pads = r.m->buildContextMenu(10, 50, 0, r.lib.folder("\\Local\\Pads"));
    EXPECT_EQ(r.m->getMenuFolder(), r.lib.folder("\\Local\\Pads"));
    const std::vector<std::string> titles = menuTitles(pads);
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
              (std::vector<std::string>{"Refresh", "Create New...", "Rename...", "Open in Explorer"}));
    AM_Menu::Action* open = actionNamed(pads, "Open in Explorer");
    ASSERT_NE(open->getAlternate(), nullptr);
    EXPECT_EQ(open->getAlternate()->getTitle(), "Show in Explorer");
    // "Consolidate Presets" stands behind "Refresh" only with Consolidate Library on.
    list.prefs()[PresetBrowserPrefs::kConsolidateLibrary].set(false);
    EXPECT_EQ(
        actionNamed(*std::make_unique<AM_Menu::Menu>(r.m->buildContextMenu(0, 0, 0, nullptr)), "Refresh")
            ->getAlternate(),
        nullptr);
    list.prefs()[PresetBrowserPrefs::kConsolidateLibrary].set(true);
    AM_Menu::Menu withAlternate = r.m->buildContextMenu(0, 0, 0, nullptr);
    ASSERT_NE(actionNamed(withAlternate, "Refresh")->getAlternate(), nullptr);
    EXPECT_EQ(actionNamed(withAlternate, "Refresh")->getAlternate()->getTitle(), "Consolidate Presets");
    // The expansion level is stored and checked.
    ASSERT_TRUE(chooseInSubMenu(pads, "On Open Expand to", "two down"));
    EXPECT_EQ(list.folderExpansionLevel(), 3); // "none" is level 0
    AM_Menu::Menu again = r.m->buildContextMenu(0, 0, 0, nullptr);
    EXPECT_EQ(subMenuTitles(again, "On Open Expand to"),
              (std::vector<std::string>{"none", "top level only", "one down", "[x]two down", "three down",
                                        "all levels"}));
    // While the database scans the work entries wait.
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kScan);
    AM_Menu::Menu busy = r.m->buildContextMenu(0, 0, 0, r.lib.folder("\\Local\\Pads"));
    const std::vector<std::string> busyTitles = menuTitles(busy);
    EXPECT_EQ(std::vector<std::string>(busyTitles.begin(), busyTitles.begin() + 4),
              (std::vector<std::string>{"Refresh(off)", "Create New...(off)", "Rename...(off)",
                                        "Open in Explorer(off)"}));
    r.lib.impl().setScanState(AM_Presets::Database::Impl::kReady);
    // "Show Folder Icons" only with its graphic.
    for (const std::string& t : menuTitles(again))
        EXPECT_EQ(t.find("Show Folder Icons"), std::string::npos);
    r.views.rig.viewMan.addNamedGraphic("BrowserIcon-FileFolder");
    AM_Menu::Menu icons = r.m->buildContextMenu(0, 0, 0, nullptr);
    EXPECT_EQ(menuTitles(icons).back(), list.prefs()[PresetBrowserPrefs::kShowFolderIcons].value()
                                            ? "[x]Show Folder Icons"
                                            : "Show Folder Icons");
}

TEST(AM_View_PresetManager, TextInputsCreateAndRenameFoldersOrLogWhy) {
    TreeRig r;
    ktest::LogCapture log;
    AM_Menu::Menu menu = r.m->buildContextMenu(10, 50, 0, r.lib.folder("\\Local\\Pads"));
    ASSERT_TRUE(choose(menu, "Create New..."));
    EXPECT_EQ(std::string(r.m->inputBuffer()), "new");
    r.views.rig.viewMan.endTextInput("  Warm  ");
    EXPECT_TRUE(fs::is_directory(r.lib.localDir / "Pads" / "Warm"));
    EXPECT_NE(log.joined().find("New folder '  Warm  '"), std::string::npos);
    menu = r.m->buildContextMenu(10, 50, 0, r.lib.folder("\\Local\\Pads"));
    ASSERT_TRUE(choose(menu, "Create New..."));
    r.views.rig.viewMan.endTextInput("   ");
    EXPECT_NE(log.joined().find("zero length - preset folder creation discarted"), std::string::npos);
    menu = r.m->buildContextMenu(10, 50, 0, r.lib.folder("\\Local\\Bass"));
    ASSERT_TRUE(choose(menu, "Rename..."));
    EXPECT_EQ(std::string(r.m->inputBuffer()), "Bass");
    r.views.rig.viewMan.endTextInput("Bass");
    EXPECT_NE(log.joined().find("zero length - preset folder rename discarted"), std::string::npos);
    menu = r.m->buildContextMenu(10, 50, 0, r.lib.folder("\\Local\\Bass"));
    ASSERT_TRUE(choose(menu, "Rename..."));
    r.views.rig.viewMan.endTextInput("Low End");
    EXPECT_TRUE(fs::is_directory(r.lib.localDir / "Low End"));
    EXPECT_FALSE(fs::exists(r.lib.localDir / "Bass"));
    // The folder went away while the name was asked for.
    PresetDBFolder gone("Gone", r.lib.dir / "Gone");
    r.m->openTextInput(AM_View_PresetManager::kCreateFolder, &gone);
    r.views.rig.viewMan.endTextInput("Late");
    EXPECT_NE(log.joined().find("ERORR: Could not find folder '"), std::string::npos);
    EXPECT_FALSE(fs::exists(r.lib.dir / "Gone" / "Late"));
}

TEST(AM_View_PresetManager, DropsOntoARowAndFoldersDraggedOut) {
    TreeRig r;
    ModulePresetList& list = r.lib.list();
    paintOf(*r.m);
    ktest::TempDir outside;
    ktest::writeFile(outside / "Brought.vkp", r.lib.state);
    AM_DragDrop::SessionCore core;
    core.allowedEffects = 1 | 2 | 4;
    AM_DragDrop::Session session(core);
    AM_Clipboard::Content content;
    list.toClipboardItems({outside / "Brought.vkp"}, content);
    PresetViewDrag drag(std::move(content), &session, nullptr);
    const AM_Point overLeads{60, r.top(r.rowOf("\\Local\\Leads")) + 10};
    PresetDropInfo info;
    ASSERT_TRUE(r.m->getDropFeedback(info, drag, overLeads));
    EXPECT_EQ(r.m->getDropTarget(), r.lib.folder("\\Local\\Leads"));
    EXPECT_NE(info.effect, 0);
    auto c = paintOf(*r.m);
    ktest::writePng("preset-manager-tree", *c);
    ASSERT_TRUE(r.m->dropItems(drag, overLeads));
    EXPECT_TRUE(fs::exists(r.lib.localDir / "Leads" / "Brought.vkp"));
    // From a view of another list: refused.
    struct Other final : PresetListDragSource {
        std::string sourceName() const override { return "Elsewhere"; }
    } other;
    PresetViewDrag foreign(AM_Clipboard::Content{}, &session, &other);
    EXPECT_FALSE(r.m->getDropFeedback(info, foreign, overLeads));

    // Dragged out: Shift and Alt pack, the item names where it was picked up.
    EXPECT_TRUE(r.m->mouseDown(60, r.top(r.rowOf("\\Local\\Bass")) + 10,
                               AM_View_PresetManager::kShift | AM_View_PresetManager::kAlt));
    EXPECT_EQ(r.m->getDragMode(), 2);
    AM_Clipboard::Content out;
    r.m->fillDragContent(out);
    ASSERT_EQ(out.items.size(), 1u);
    const auto at = out.items[0].getUserData<std::pair<float, float>>("PathItemPosition");
    EXPECT_FLOAT_EQ(at.first, 2 * 16.0f + 12.0f);
    EXPECT_FLOAT_EQ(at.second, static_cast<float>(r.rowOf("\\Local\\Bass")) * 16.0f + 8.0f);
    EXPECT_EQ(r.m->getAllowedActions(),
              static_cast<uint32_t>(r.lib.folder("\\Local\\Bass")->supportedActions(2)));
    EXPECT_TRUE(r.m->mouseDown(60, r.top(r.rowOf("\\Local\\Bass")) + 10, 0));
    EXPECT_EQ(r.m->getDragMode(), 0);
}

} // namespace presetmanagertest

namespace presetmanagertest {

TEST(AM_View_PresetManager, FolderIconsWhenWantedAndPresentShiftTheText) {
    TreeRig r;
    ModulePresetList& list = r.lib.list();
    list.prefs()[PresetBrowserPrefs::kShowFolderIcons].set(true);
    // Without the graphic the rows draw as before.
    paintOf(*r.m);
    kvc::TestGraphic* icon = r.views.rig.viewMan.addNamedGraphic("BrowserIcon-FileFolder", 14, 14);
    paintOf(*r.m);
    ASSERT_EQ(icon->drawn.size(), 6u);
    // Pads (level 2): the square at (x + I + iconOffset, y + 2.5).
    const AM_Rect& pads = icon->drawn[static_cast<std::size_t>(r.rowOf("\\Local\\Pads"))];
    EXPECT_FLOAT_EQ(pads.x, 16.0f + 12.0f);
    EXPECT_FLOAT_EQ(pads.y, r.top(r.rowOf("\\Local\\Pads")) + 2.5f);
    EXPECT_FLOAT_EQ(pads.width, 14.0f);
    list.prefs()[PresetBrowserPrefs::kShowFolderIcons].set(false);
    icon->drawn.clear();
    paintOf(*r.m);
    EXPECT_TRUE(icon->drawn.empty());
}

} // namespace presetmanagertest

namespace presetmanagertest {

// A folder that wants a name for what was dropped on it, as the author and bank parents do.
struct AskingFolder final : PresetFolder {
    using PresetFolder::PresetFolder;
    std::string typeName() const override { return "Asking"; }
    PresetDropInfo dropMenu(PresetDrag&) override { return {1, "Add to %1", "Authors", 1}; }
    std::vector<std::string> drop(PresetDrag&) override { return {"dropped"}; }
    std::optional<std::string> nameRequest() const override { return "Create Author"; }
    void runCommand(const std::string& label, const std::vector<std::string>& arguments) override {
        ran.push_back(label + ":" + (arguments.empty() ? std::string() : arguments.front()));
    }
    std::vector<std::string> ran;
};

TEST(AM_View_PresetManager, ADropThatNeedsANameAsksForItAndRunsTheFolderCommand) {
    TreeRig r;
    auto* asking = static_cast<AskingFolder*>(
        r.lib.list().rootFolder()->adoptChild(std::make_unique<AskingFolder>("Authors")));
    paintOf(*r.m);
    const int row = r.rowOf(asking);
    ASSERT_GE(row, 0);
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session(core);
    PresetViewDrag drag(AM_Clipboard::Content{}, &session, nullptr);
    const AM_Point at{60, r.top(row) + 10};
    PresetDropInfo info;
    ASSERT_TRUE(r.m->getDropFeedback(info, drag, at));
    ASSERT_TRUE(r.m->dropItems(drag, at));
    EXPECT_EQ(r.m->getPendingInput(), AM_View_PresetManager::kNameAfterDrop);
    EXPECT_EQ(std::string(r.m->inputBuffer()), "new");
    // Cancelled: nothing runs and the folder stays pending.
    r.m->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 1, r.m->inputBuffer());
    EXPECT_TRUE(asking->ran.empty());
    ASSERT_TRUE(r.m->dropItems(drag, at));
    r.views.rig.viewMan.endTextInput("Kim");
    EXPECT_EQ(asking->ran, std::vector<std::string>{"Create Author:Kim"});
    EXPECT_TRUE(r.m->getPendingFolderPath().empty());
}

} // namespace presetmanagertest

namespace presetmanagertest {

TEST(AM_View_PresetManager, ExplorerEntriesHandTheFolderToTheLauncher) {
    TreeRig r;
    std::vector<std::string> launched;
    win32::setProgramLauncher(&kbv::recordLaunch, &launched);
    AM_Menu::Menu menu = r.m->buildContextMenu(10, 50, 0, r.lib.folder("\\Local\\Pads"));
    EXPECT_TRUE(choose(menu, "Open in Explorer"));
    // The alternate of a Control click.
    menu = r.m->buildContextMenu(10, 50, AM_View_PresetManager::kControl, r.lib.folder("\\Local\\Pads"));
    AM_ViewMenuTable table;
    menu.buildTopLevelInto(table);
    auto* reveal = dynamic_cast<AM_Menu::Action*>(actionNamed(menu, "Open in Explorer")->getAlternate());
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(menu.invoke(reveal->getCommandId()));
    win32::setProgramLauncher(nullptr, nullptr);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(fs::path(launched[0]), r.lib.localDir / "Pads");
    EXPECT_EQ(fs::path(launched[1]), r.lib.localDir); // the folder that holds Pads
}

} // namespace presetmanagertest

namespace presetmanagertest {

TEST(AM_View_PresetManager, ShownWithoutAListNameItBindsThePresets) {
    TreeRig r;
    // Added under a shown parent, the view becomes visible and takes "Presets".
    auto* fresh = r.views.add<AM_View_PresetManager>({0, 0, 216, 160});
    EXPECT_EQ(fresh->getListName(), "Presets");
    EXPECT_EQ(fresh->getList(), &r.lib.list());
    // Without a list nothing is drawn and clicks do nothing.
    AM_View_PresetManager unbound(&r.views.rig.viewMan, {0, 0, 216, 160});
    EXPECT_EQ(unbound.getList(), nullptr);
    auto c = paintOf(unbound);
    EXPECT_EQ(pixel(*c, 100, 10), 0u);
    EXPECT_FALSE(unbound.mouseDown(50, 10, 0));
    EXPECT_EQ(r.lib.list().selectedFolder(), r.lib.folder("\\Local\\Leads"));
}

} // namespace presetmanagertest

namespace presetmanagertest {

TEST(AM_View_PresetManager, PresetsDroppedOnTheAuthorsGetTheNameTypedAfterTheDrop) {
    TreeRig r;
    ModulePresetList& list = r.lib.list();
    PresetFolder* authors =
        list.rootFolder()->adoptChild(std::make_unique<PresetAuthorParentFolder>("Authors"));
    paintOf(*r.m);
    const int row = r.rowOf(authors);
    ASSERT_GE(row, 0);
    AM_DragDrop::SessionCore core;
    core.allowedEffects = 1 | 2 | 4 | 16 | 32;
    AM_DragDrop::Session session(core);
    AM_Clipboard::Content content;
    list.toClipboardItems({r.lib.pad(1)}, content);
    PresetViewDrag drag(std::move(content), &session, nullptr);
    const AM_Point at{60, r.top(row) + 10};
    PresetDropInfo info;
    ASSERT_TRUE(r.m->getDropFeedback(info, drag, at)) << info.text;
    EXPECT_EQ(info.text, "Assign New Author to Presets");
    ASSERT_TRUE(r.m->dropItems(drag, at));
    ASSERT_EQ(r.m->getPendingInput(), AM_View_PresetManager::kNameAfterDrop);
    r.views.rig.viewMan.endTextInput("Kim");
    EXPECT_EQ(
        ktest::textOf(r.lib.impl().connection(), "SELECT author FROM main.presets WHERE name='Pad 001';"),
        "Kim");
}

// The drag picture: the pressed folder for a promised entry, the folder holding a plain path
// otherwise, as one tree row (icon square, name at the view's text size and offset); no icon
// for a packed folder, nothing for a text entry or a path outside the tree.
TEST(AM_View_PresetManager, TheDragPictureShowsTheDraggedFoldersIconAndName) {
    TreeRig r;
    kvc::TestGraphic* icon = r.views.rig.viewMan.addNamedGraphic("BrowserIcon-FileFolder", 14, 14);
    paintOf(*r.m);
    EXPECT_TRUE(r.m->mouseDown(60, r.top(r.rowOf("\\Local\\Bass")) + 10, 0));
    ASSERT_EQ(r.m->getPressedFolder(), r.lib.folder("\\Local\\Bass"));
    AM_GuiClipboard::Entry promised;
    promised.provided = true;
    const AM_Clipboard::DragImage bass = r.m->dragImage(promised);
    EXPECT_FLOAT_EQ(bass.width, 216.0f - 16.0f);
    EXPECT_FLOAT_EQ(bass.height, 16.0f);
    EXPECT_FLOAT_EQ(bass.iconSquare.y, 2.5f);
    EXPECT_FLOAT_EQ(bass.iconSquare.width, 14.0f);
    EXPECT_EQ(bass.icon, icon);
    EXPECT_EQ(bass.text, "Bass");
    EXPECT_FLOAT_EQ(bass.textRect.x, 16.0f);
    EXPECT_FLOAT_EQ(bass.textRect.height, 15.0f);
    EXPECT_FLOAT_EQ(bass.fontSize, 11.0f);
    EXPECT_FLOAT_EQ(bass.textOffset, -2.0f);
    EXPECT_FLOAT_EQ(bass.textRect.y, bass.textOffset);

    const std::u8string pads = (r.lib.localDir / "Pads").u8string();
    AM_GuiClipboard::Entry path;
    path.value.assign(pads.begin(), pads.end());
    path.kind = 3; // a packed folder shows no icon
    const AM_Clipboard::DragImage packed = r.m->dragImage(path);
    EXPECT_EQ(packed.text, "Pads");
    EXPECT_EQ(packed.icon, nullptr);

    AM_GuiClipboard::Entry text;
    text.source = AM_GuiClipboard::kSourceText;
    EXPECT_TRUE(r.m->dragImage(text).empty());
    const std::u8string elsewhere = (r.lib.dir / "nowhere").u8string();
    path.value.assign(elsewhere.begin(), elsewhere.end());
    EXPECT_TRUE(r.m->dragImage(path).empty());
    EXPECT_TRUE(r.m->dragImage(path).text.empty());
}

} // namespace presetmanagertest
