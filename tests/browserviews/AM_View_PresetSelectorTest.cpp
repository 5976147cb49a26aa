// The preset list view over a real list and database: the gate and the empty folder, row colours
// at pixels, the scroll geometry of both orientations, hit tests, clicks, keys, script properties,
// the rename input and the binding to a module parameter.
#include "BrowserViewsRig.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace presetselectortest {

using namespace kbv;

// One library for the whole program: 100 pads, 45 leads, 150 keys and a few more.
ViewsLibrary& library() {
    // Built at the first call and kept until the program ends, so a folder, mark or selection that
    // one test leaves behind is met by the next. Tests that depend on the folder select it
    // themselves, and the rename test, which changes file names, builds its own library.
    static ViewsLibrary lib(100, 45, 150);
    return lib;
}

// Takes the names from the selected paths, without their extension and in selection order, so the
// tests can check the direction in which a range was added.
std::vector<std::string> selectedNames(ModulePresetList& list) {
    std::vector<std::string> names;
    for (const fs::path& p : list.selection())
        names.push_back(p.stem().string());
    return names;
}

TEST(AM_View_PresetSelector, GateEmptyFolderAndClickInEmptyList) {
    ViewsLibrary& lib = library();
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector();
    ASSERT_EQ(s->getList(), &lib.list());
    lib.select("\\Local\\Pads");
    paintOf(*s);
    EXPECT_EQ(s->getPaintState(), "rows");
    // While the database rebuilds the view shows it and takes nothing; while it scans it works.
    lib.impl().setScanState(AM_Presets::Database::Impl::kRebuild);
    // The paint state is what the last paint found, so every change of the scan state needs a new
    // paint before it is read.
    paintOf(*s);
    EXPECT_EQ(s->getPaintState(), "updating database...");
    EXPECT_FALSE(s->mouseDown(20, 20, 0));
    EXPECT_FALSE(s->handleValueKey(AM_View_PresetSelector::kKeyDown, 0));
    lib.impl().setScanState(AM_Presets::Database::Impl::kScan);
    paintOf(*s);
    EXPECT_EQ(s->getPaintState(), "rows");
    // The library is shared, so the ready state is restored for the rest of this test and for
    // later ones.
    lib.impl().setScanState(AM_Presets::Database::Impl::kReady);

    lib.select("\\Local\\Pads\\Soft");
    // Something is selected before the empty folder is shown; without it, an empty selection after
    // the click would prove nothing.
    lib.list().addToSelection(&lib.list().entries().front(), false);
    // A folder with nothing in it ("Local" lists everything below it).
    fs::create_directories(lib.localDir / "Bass" / "Empty");
    // The folder was made on disk behind the tree's back. Bass has to read its children again
    // before the tree can find "Empty".
    static_cast<PresetDBFolder*>(lib.folder("\\Local\\Bass"))->rebuildChildren();
    ASSERT_NE(lib.folder("\\Local\\Bass\\Empty"), nullptr);
    lib.list().selectFolder(lib.folder("\\Local\\Bass\\Empty"), false);
    ASSERT_TRUE(lib.list().entries().empty());
    // Cleared after the setup, so the single selection message expected below stems from the paint
    // or the click and not from the folder change.
    lib.main->clearMessages();
    const std::string before = lib.list().currentName();
    paintOf(*s);
    EXPECT_EQ(s->getPaintState(), "folder empty");
    EXPECT_FALSE(s->mouseDown(20, 20, 0));
    EXPECT_TRUE(lib.list().selection().empty());
    EXPECT_EQ(lib.main->messages({PresetListMessage::kSelectionChanged}), std::vector<int>{126});
    // The click empties the selection but leaves the loaded preset as it was.
    EXPECT_EQ(lib.list().currentName(), before);
}

TEST(AM_View_PresetSelector, RowColoursFollowMarkSelectionAndSlots) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Leads");
    // Leads 0..2: unmarked, Junk, favourite 4; the same again for 3..5, which get selected.
    lib.list().setMarkOfPaths({lib.lead(1), lib.lead(4)}, 0);
    lib.list().setMarkOfPaths({lib.lead(2), lib.lead(5)}, 4);
    lib.list().refreshList(false);
    for (int i = 3; i < 6; ++i)
        lib.list().addToSelection(&lib.list().entries()[static_cast<std::size_t>(i)], false);
    // These two checks make sure that the marked leads are listed and that row n shows lead n,
    // which the table below relies on.
    ASSERT_EQ(lib.list().entries()[1].record().mark, 0);
    ASSERT_EQ(lib.list().entries()[5].record().mark, 4);
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 216, 160});
    // One row of the list with its fill in two situations. Without the four slots a mark no longer
    // shows in the fill: unselected rows turn white and selected ones take the plain highlight.
    struct Case {
        int row;
        std::uint32_t withSlots, withoutSlots; // rgba of the row's fill
    };
    // The table holds rgba and pixel() reads argb, hence argbOf around the expected values. White
    // is the same in both orders and can be compared directly.
    const std::uint32_t white = 0xFFFFFFFFu, hilite = 0x3060C0FFu;
    const Case cases[] = {
        {0, white, white},   {1, 0xD0D0D0FFu, white},  {2, 0xFFE0A0FFu, white},
        {3, hilite, hilite}, {4, 0x505050FFu, hilite}, {5, 0xC08000FFu, hilite},
    };
    auto c = paintOf(*s);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        // The fill starts 3 below the row's top (which the text offset puts 2 higher) and is 14 high.
        const int top = 16 * k.row - 2;
        EXPECT_EQ(pixel(*c, 8, top + 8), argbOf(k.withSlots));
        EXPECT_EQ(pixel(*c, 8, top + 2), 0xFFFFFFFFu);
        EXPECT_EQ(pixel(*c, 8, top + 3 + 13), argbOf(k.withSlots));
    }
    // A null colour empties a slot, after which the view falls back to the plain row colours.
    for (int slot : {AM_View_PresetSelector::kFavBack, AM_View_PresetSelector::kFavHiliteBack,
                     AM_View_PresetSelector::kJunkBack, AM_View_PresetSelector::kJunkHiliteBack})
        s->setColour(nullptr, slot);
    c = paintOf(*s);
    for (const Case& k : cases)
        EXPECT_EQ(pixel(*c, 8, 16 * k.row + 6), argbOf(k.withoutSlots)) << k.row;
    // The entry of an open menu gets a frame of width 2 in the highlight colour.
    s->setMenuEntry(&lib.list().entries()[0]);
    c = paintOf(*s);
    EXPECT_EQ(pixel(*c, 100, 1), argbOf(hilite));
    EXPECT_EQ(pixel(*c, 100, 6), 0xFFFFFFFFu);
    s->setMenuEntry(nullptr);
    // The marks are stored in the shared library, so they are removed here and the selection is
    // cleared.
    lib.list().setMarkOfPaths({lib.lead(1), lib.lead(2), lib.lead(4), lib.lead(5)}, -1);
    lib.list().clearSelection();
}

TEST(AM_View_PresetSelector, VerticalScrollBarPagingWheelAndClamp) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Pads");
    ASSERT_EQ(lib.list().entries().size(), 100u);
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 200, 160});
    paintOf(*s);
    // A view 160 high holds 10 rows of 16, so with 100 entries the highest scroll position is 100
    // - 10 = 90.
    EXPECT_EQ(s->getVisibleRows(), 10);
    EXPECT_EQ(s->getRowsTotal(), 100);
    const AM_Rect track = s->getTrack();
    EXPECT_FLOAT_EQ(track.x, 184.0f + 2.5f);
    EXPECT_FLOAT_EQ(track.height, 155.0f);
    // The thumb takes the visible share of the track: 10 of 100 rows of 154 gives 15.4. The
    // remaining 138.6 is divided among the 90 positions, about 1.54 for each.
    const float thumbHeight = 10.0f / 100.0f * (track.height - 1.0f);
    EXPECT_FLOAT_EQ(s->getThumb().height, thumbHeight);
    EXPECT_FLOAT_EQ(s->getScrollStep(), (track.height - 1.0f - thumbHeight) / 90.0f);
    // Below the thumb: one page of whole thumb heights.
    const int page = static_cast<int>(thumbHeight / s->getScrollStep());
    // Paging returns false, so no drag follows; a press on the thumb further down returns true.
    EXPECT_FALSE(s->mouseDown(track.x + 5, track.y + track.height - 2, 0));
    EXPECT_EQ(s->getScrollPos(), page);
    // A positive wheel delta scrolls towards the top.
    s->mouseWheel(0, 0, 0, 3.0f);
    EXPECT_EQ(s->getScrollPos(), page - 3);
    s->mouseWheel(0, 0, 0, 50.0f);
    EXPECT_EQ(s->getScrollPos(), 0);
    // The wheel stops at 0 at once but not at the far end: 500 is kept until the next paint, which
    // knows the rows and brings it down to 90.
    s->mouseWheel(0, 0, 0, -500.0f);
    EXPECT_EQ(s->getScrollPos(), 500);
    paintOf(*s);
    EXPECT_EQ(s->getScrollPos(), 90);
    // The thumb drags in whole steps and stops at the end.
    const AM_Rect thumb = s->getThumb();
    EXPECT_TRUE(s->mouseDown(thumb.x + 2, thumb.y + 2, 0));
    // The drag is measured from the point of the press. From 90, 3.5 steps up gives 87, so the
    // half step does not count. The drag below goes far past the end and is held at 90 without a
    // paint in between.
    s->mouseDrag(thumb.x + 2, thumb.y + 2 - 3.5f * s->getScrollStep(), 0);
    EXPECT_EQ(s->getScrollPos(), 87);
    s->mouseDrag(thumb.x + 2, thumb.y + 400, 0);
    EXPECT_EQ(s->getScrollPos(), 90);
}

TEST(AM_View_PresetSelector, HorizontalColumnsScrollAndAutoGivesUpARow) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Leads");
    ViewsRig r(&lib.list());
    // 11 rows fit; with 45 entries in 3 columns of 11 the horizontal type gives one up: 10 rows.
    AM_View_PresetSelector* s = r.selector({0, 0, 300, 176});
    s->setColumns(3);
    s->setScrollType(AM_View_PresetSelector::kHorizontal);
    ASSERT_TRUE(s->isHorizontal());
    // Deliberately out of range: the paint below brings it down to 2. With 10 rows, 45 entries
    // need 5 columns, and 5 - 3 = 2 is the last position.
    s->setScrollPos(7);
    paintOf(*s);
    EXPECT_EQ(s->getVisibleRows(), 10);
    EXPECT_EQ(s->getScrollPos(), 2); // 5 columns in all, 3 shown
    ktest::writePng("preset-selector-horizontal", *paintOf(*s));
    // The horizontal step is the width of one column's share of the track, 298 / 5 = 59.6.
    EXPECT_FLOAT_EQ(s->getScrollStep(), (299.0f - 1.0f) / 5.0f);
    const AM_Rect thumb = s->getThumb();
    // A click beside the thumb moves the view by one column here and starts no drag.
    EXPECT_FALSE(s->mouseDown(thumb.x - 3, thumb.y + 3, 0));
    EXPECT_EQ(s->getScrollPos(), 1);
    // The thumb moves with the scroll position, so the view is painted and the thumb read again
    // before the click on its other side.
    paintOf(*s);
    EXPECT_FALSE(s->mouseDown(s->getThumb().x + s->getThumb().width + 3, thumb.y + 3, 0));
    EXPECT_EQ(s->getScrollPos(), 2);
    // The wheel follows "Scroll Horizontal".
    s->mouseWheel(0, 0, 0, -1.0f);
    // Without the preference a negative delta lowers the horizontal position, while in the
    // vertical list it raises it. With "inverted" the same delta raises it here too.
    EXPECT_EQ(s->getScrollPos(), 1);
    r.rig.viewMan.prefs["All|Scroll Horizontal"] = "inverted";
    s->mouseWheel(0, 0, 0, -1.0f);
    EXPECT_EQ(s->getScrollPos(), 2);
    // "auto" always gives up the row, also when everything would fit.
    s->setScrollType(AM_View_PresetSelector::kAuto);
    lib.select("\\Local\\Bass");
    paintOf(*s);
    EXPECT_EQ(s->getVisibleRows(), 10);
    EXPECT_FLOAT_EQ(s->getScrollStep(), 0.0f);
}

TEST(AM_View_PresetSelector, HitTests) {
    ViewsLibrary& lib = library();
    ViewsRig r(&lib.list());
    // The view does not start at the origin, so the points in the table are in the parent's
    // coordinates and begin with 10 and 20.
    AM_View_PresetSelector* s = r.selector({10, 20, 200, 160});
    struct Case {
        const char* what;
        const char* folder;
        int columns;
        bool horizontal;
        int scrollPos;
        float x, y;
        int index;
    };
    // The text offset shifts the rows up by 2. In the second case y is 36 inside the view, (36 +
    // 2) / 16 gives row 2, and scroll position 5 makes it entry 7. Two columns of a vertical list
    // split the 100 pads into 50 and 50, so the top of the second is 50. In the horizontal list,
    // column 1 and row 3 give 9 + 3 = 12. The Bass cases need exactly two entries there.
    const Case cases[] = {
        {"first row", "\\Local\\Pads", 1, false, 0, 20, 25, 0},
        {"third row scrolled", "\\Local\\Pads", 1, false, 5, 20, 20 + 2 * 16 + 4, 7},
        {"scroll bar strip of a long list", "\\Local\\Pads", 1, false, 0, 10 + 190, 25, -1},
        {"right strip when all rows fit", "\\Local\\Bass", 1, false, 0, 10 + 195, 20 + 16 + 2, 1},
        {"below the last entry", "\\Local\\Bass", 1, false, 0, 20, 20 + 2 * 16 + 2, -1},
        {"second column", "\\Local\\Pads", 2, false, 0, 10 + 100, 25, 50},
        // 10 rows fit, one is given up for the scroll bar: 9 per column.
        {"horizontal second column", "\\Local\\Leads", 3, true, 0, 10 + 80, 20 + 16 * 3 + 2, 12},
        {"horizontal scrolled", "\\Local\\Leads", 3, true, 1, 10 + 5, 20 + 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lib.select(c.folder);
        s->setColumns(c.columns);
        s->setScrollType(c.horizontal ? AM_View_PresetSelector::kHorizontal
                                      : AM_View_PresetSelector::kVertical);
        s->setScrollPos(c.scrollPos);
        // The canvas has to be larger than the view's size, because the view reaches to 210 by
        // 180.
        paintOf(*s, 260, 200);
        // Set again so that the hit test uses the position named in the case, whatever the paint
        // did to it.
        s->setScrollPos(c.scrollPos);
        EXPECT_EQ(s->hitTest(c.x, c.y), c.index);
    }
}

TEST(AM_View_PresetSelector, ClicksLoadToggleAndSelectRanges) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Pads");
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 200, 160});
    paintOf(*s);
    ModulePresetList& list = lib.list();
    // A plain click loads the entry and "PFile" follows; it is selected, so a drag begins.
    EXPECT_TRUE(s->mouseDown(20, 2 * 16 + 5, 0));
    EXPECT_EQ(list.currentName(), "Pad 002");
    EXPECT_EQ(lib.main->vm.text("PCore", "PFile"), "Pad 002.vkp");
    EXPECT_EQ(s->getDragStarts(), 1);
    // Shift with the current preset at 2: a click on 5 gives 2, 3, 4, 5.
    list.clearSelection();
    // The range starts at the loaded preset and not at a selected entry, so it works although the
    // selection was just cleared. A shift click loads nothing, so the next one starts from Pad 002
    // again.
    s->mouseDown(20, 5 * 16 + 5, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selectedNames(list), (std::vector<std::string>{"Pad 002", "Pad 003", "Pad 004", "Pad 005"}));
    // ... and a click on 0 appends 2, 1, 0.
    list.clearSelection();
    s->mouseDown(20, 0 * 16 + 5, AM_View_PresetSelector::kShift);
    EXPECT_EQ(selectedNames(list), (std::vector<std::string>{"Pad 002", "Pad 001", "Pad 000"}));
    // Command toggles one entry.
    s->mouseDown(20, 7 * 16 + 5, AM_View_PresetSelector::kCommand);
    EXPECT_EQ(selectedNames(list).back(), "Pad 007");
    // The second click on the same entry takes it out again, which leaves the three of the last
    // range.
    s->mouseDown(20, 7 * 16 + 5, AM_View_PresetSelector::kCommand);
    EXPECT_EQ(selectedNames(list).size(), 3u);
    // A plain click on a multi-selection loads nothing and drags it.
    const int drags = s->getDragStarts();
    // Pad 001 is one of the three selected entries. Had the click loaded it, the current name
    // would no longer be Pad 002 and the selection to be dragged would be at risk.
    EXPECT_TRUE(s->mouseDown(20, 1 * 16 + 5, 0));
    EXPECT_EQ(list.currentName(), "Pad 002");
    EXPECT_EQ(s->getDragStarts(), drags + 1);
    list.clearSelection();
}

TEST(AM_View_PresetSelector, KeysStepLoadAndCopyPasteNeedExactModifiers) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Leads");
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 300, 176});
    s->setColumns(3);
    s->setScrollType(AM_View_PresetSelector::kHorizontal);
    // Left and right step by the visible rows, so the view has to be laid out first: 10 rows, one
    // of 11 being given up to the scroll bar.
    paintOf(*s);
    ModulePresetList& list = lib.list();
    list.loadPreset(list.entries()[12]);
    EXPECT_TRUE(s->handleValueKey(AM_View_PresetSelector::kKeyDown, 0));
    EXPECT_EQ(list.currentName(), "Lead 013");
    EXPECT_TRUE(s->handleValueKey(AM_View_PresetSelector::kKeyUp, 0));
    EXPECT_EQ(list.currentName(), "Lead 012");
    // With columns, left and right step by the visible rows.
    EXPECT_TRUE(s->handleValueKey(AM_View_PresetSelector::kKeyRight, 0));
    EXPECT_EQ(list.currentName(), "Lead 022");
    EXPECT_TRUE(s->handleValueKey(AM_View_PresetSelector::kKeyLeft, 0));
    EXPECT_TRUE(s->handleValueKey(AM_View_PresetSelector::kKeyLeft, 0));
    EXPECT_EQ(list.currentName(), "Lead 002");
    EXPECT_FALSE(s->handleValueKey(AM_View_PresetSelector::kKeyLeft, 0));
    struct Case {
        int key;
        uint32_t modifiers;
        bool withSelection;
        bool taken;
    };
    // Copy needs a selection and exactly one of command or control; an added shift spoils it.
    // Paste needs no selection, but shift alone is not enough. Upper and lower case letters count
    // the same.
    const Case cases[] = {
        {'C', AM_View_PresetSelector::kCommand, true, true},
        {'c', AM_View_PresetSelector::kControl, true, true},
        {'C', AM_View_PresetSelector::kCommand, false, false},
        {'C', AM_View_PresetSelector::kCommand | AM_View_PresetSelector::kShift, true, false},
        {'V', AM_View_PresetSelector::kControl, false, true},
        {'v', AM_View_PresetSelector::kShift, false, false},
    };
    for (const Case& c : cases) {
        // Emptied in each round, so a case does not inherit the selection of the one before.
        list.clearSelection();
        if (c.withSelection) list.addToSelection(&list.entries()[0], false);
        EXPECT_EQ(s->handleValueKey(c.key, c.modifiers), c.taken) << static_cast<char>(c.key) << c.modifiers;
    }
    list.clearSelection();
}

TEST(AM_View_PresetSelector, PropertiesRoundTripAndColumnCommands) {
    ViewsLibrary& lib = library();
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector();
    s->setName("Sel");
    // The second argument is the property's id: 0 for the label properties here, 1 for "Columns"
    // and "ScrollType". The same ids are written back out below.
    s->readProperty("labeltext", 0, "My List");
    s->readProperty("mLabelTextSize", 0, "13.5");
    s->readProperty("mLabelTextAlignment", 0, "2");
    s->readProperty("Columns", 1, "3");
    s->readProperty("ScrollType", 1, "auto");
    // "auto" is horizontal as soon as there is more than one column. That is why clamping the
    // columns to 1 below makes the view vertical although the scroll type stays the same.
    EXPECT_TRUE(s->isHorizontal());
    s->readProperty("ScrollType", 1, "sideways"); // unknown: kept
    EXPECT_EQ(s->getScrollType(), AM_View_PresetSelector::kAuto);
    s->readProperty("Columns", 1, "0"); // clamped
    EXPECT_EQ(s->getColumns(), 1);
    EXPECT_FALSE(s->isHorizontal());
    s->readProperty("Columns", 1, "2");
    ktest::TempDir dir;
    const fs::path file = dir / "props.txt";
    std::FILE* f = std::fopen(file.c_str(), "w");
    s->writeProperties(f);
    // Closing flushes the stream, so the file is complete when it is read back by name.
    std::fclose(f);
    const std::string text = ktest::readFile(file);
    EXPECT_NE(text.find("\nPROPERTY control='Sel' name='labeltext' id='0' value='My List'"),
              std::string::npos);
    // Sizes are written with two decimals, so "13.5" comes back as "13.50".
    EXPECT_NE(text.find("name='mLabelTextSize' id='0' value='13.50'"), std::string::npos);
    EXPECT_NE(text.find("name='mLabelTextAlignment' id='0' value='2'"), std::string::npos);
    EXPECT_NE(text.find("\nPROPERTY control='Sel' name='Columns' id='1' value='2'"), std::string::npos);
    EXPECT_NE(text.find("\nPROPERTY control='Sel' name='ScrollType' id='1' value='auto'"), std::string::npos);
    // The second search starts one character after the first hit. Finding nothing there means that
    // the property is written once.
    EXPECT_EQ(text.find("Columns", text.find("Columns") + 1), std::string::npos) << text;
    // The edit menu's column items carry 5 + 65536 n; with "auto" the orientation follows.
    s->buildEditMenu(0, 0, true);
    const kvc::MenuItem* three = r.rig.viewMan.item("3 Cols");
    ASSERT_NE(three, nullptr);
    // For three columns the id is 196613: the low 16 bits hold the command 5 and the bits above
    // them the number of columns. handleEditCommand splits it the same way, as the two calls below
    // show.
    EXPECT_EQ(three->id, 5u + 65536u * 3u);
    EXPECT_NE(r.rig.viewMan.item("2 Cols")->flags & AM_Menu::kChecked, 0u);
    s->handleEditCommand(0, 0, 0, true, 5 + 65536 * 1, nullptr);
    EXPECT_EQ(s->getColumns(), 1);
    EXPECT_FALSE(s->isHorizontal());
    s->handleEditCommand(0, 0, 0, true, 5 + 65536 * 2, nullptr);
    EXPECT_TRUE(s->isHorizontal());
}

TEST(AM_View_PresetSelector, RenameInputEndsInTheListOrIsDiscarded) {
    // The test renames a file on disk, so it uses a small library of its own and not the shared
    // one.
    ViewsLibrary lib(3);
    lib.select("\\Local\\Pads");
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector();
    paintOf(*s);
    // A command click notes the entry that was hit without loading it; the menus below are built
    // for that entry.
    s->mouseDown(20, 5, AM_View_PresetSelector::kCommand); // hit Pad 000
    ktest::LogCapture log;
    AM_Menu::Menu menu = s->buildContextMenu(20, 5, 0, s->getHitEntry());
    ASSERT_TRUE(choose(menu, "Rename..."));
    // The input starts with the entry's present name, without the extension.
    EXPECT_EQ(std::string(s->getRenameBuffer()), "Pad 000");
    // The text is logged as typed, with its three blanks, but counts as having zero length, so the
    // file keeps its name.
    r.rig.viewMan.endTextInput("   ");
    EXPECT_NE(log.joined().find("rename preset '   '"), std::string::npos);
    EXPECT_NE(log.joined().find("zero length or same name - preset rename discarted"), std::string::npos);
    EXPECT_TRUE(fs::exists(lib.pad(0)));
    menu = s->buildContextMenu(20, 5, 0, s->getHitEntry());
    ASSERT_TRUE(choose(menu, "Rename..."));
    // The new name is typed without an extension and the file keeps its own: "Pad 000.vkp" becomes
    // "Warm Pad.vkp" in the same folder.
    r.rig.viewMan.endTextInput("Warm Pad");
    EXPECT_TRUE(fs::exists(lib.localDir / "Pads" / "Warm Pad.vkp"));
    EXPECT_FALSE(fs::exists(lib.pad(0)));
}

TEST(AM_View_PresetSelector, BindingToAParameterMakesAModuleList) {
    // The rig starts without a list, so the one found below was made by connecting the parameter.
    ViewsRig r(nullptr);
    AM_View_PresetSelector* s = r.selector();
    ParameterInfo info("Osc 2", "Oscillator Two", AM_ParamKind::kInteger, 0, 12, 0, "");
    s->connectParameterPort(0, &info);
    // The list is named after the parameter's second string, not after the short "Osc 2".
    EXPECT_EQ(s->getListName(), "Oscillator Two");
    auto* made = static_cast<kgui::TestPresetList*>(r.rig.vi.findPresetList("Oscillator Two"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, 2);
}

TEST(AM_View_PresetSelectorScreenshot, VerticalListWithMarksAndSelection) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Keys");
    ModulePresetList& list = lib.list();
    list.setMarkOfPaths({lib.numbered("Keys", "Keys", 1)}, 0);
    list.setMarkOfPaths({lib.numbered("Keys", "Keys", 3), lib.numbered("Keys", "Keys", 30)}, 2);
    list.refreshList(false);
    // Entry 3 is both a favourite and selected, entry 4 just selected and entry 1 just marked, so
    // the three pixels tell the cases apart.
    list.addToSelection(&list.entries()[3], false);
    list.addToSelection(&list.entries()[4], false);
    ViewsRig r(&list);
    AM_View_PresetSelector* s = r.selector({0, 0, 400, 300});
    s->setColumns(2);
    auto c = paintOf(*s, 400, 300);
    EXPECT_EQ(pixel(*c, 8, 16 * 3 + 6), argbOf(0xC08000FFu)); // selected favourite
    EXPECT_EQ(pixel(*c, 8, 16 * 4 + 6), argbOf(0x3060C0FFu)); // selected
    EXPECT_EQ(pixel(*c, 8, 16 * 1 + 6), argbOf(0xD0D0D0FFu)); // Junk
    ktest::writePng("preset-selector-vertical", *c);
    list.clearSelection();
}

} // namespace presetselectortest

namespace presetselectortest {

TEST(AM_View_PresetSelector, MarkIconsFromTheirSlotsAndNoneWhenMissing) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Leads");
    lib.list().setMarkOfPaths({lib.lead(1)}, 0);
    lib.list().setMarkOfPaths({lib.lead(2)}, 7);
    lib.list().refreshList(false);
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 216, 160});
    // Painting must work while the icon slots are empty; marked rows then appear without icons.
    paintOf(*s); // no graphics at all: rows only
    // Declared after the rig, so the graphics are destroyed before the view that points to them.
    // That is why both slots are set back to null at the end.
    kvc::TestGraphic junk(&r.rig.viewMan, "JunkIcon", 14, 14), fav7(&r.rig.viewMan, "FavIcon7", 14, 14);
    s->setGraphic(&junk, AM_View_PresetSelector::kJunkIcon);
    // The favourite slots count from the first one, so favourite 7 is at offset 6.
    s->setGraphic(&fav7, AM_View_PresetSelector::kFirstFavIcon + 6);
    paintOf(*s);
    ASSERT_EQ(junk.drawn.size(), 1u);
    ASSERT_EQ(fav7.drawn.size(), 1u);
    // The icon starts on the same line as the row's fill: 16 - 2 + 3 = 17 for row 1, and 33 for
    // row 2.
    EXPECT_FLOAT_EQ(junk.drawn[0].y, 16.0f - 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(fav7.drawn[0].y, 32.0f - 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(fav7.drawn[0].width, 14.0f);
    s->setGraphic(nullptr, AM_View_PresetSelector::kJunkIcon);
    s->setGraphic(nullptr, AM_View_PresetSelector::kFirstFavIcon + 6);
    // Unmarks the two leads again, as the shared library keeps its marks between tests.
    lib.list().setMarkOfPaths({lib.lead(1), lib.lead(2)}, -1);
}

TEST(AM_View_PresetSelector, ListMessagesKeepTheScrollPositionInRange) {
    ViewsLibrary& lib = library();
    lib.select("\\Local\\Pads");
    ViewsRig r(&lib.list());
    AM_View_PresetSelector* s = r.selector({0, 0, 200, 160});
    paintOf(*s);
    s->setScrollPos(80);
    // The folder changed to one that fits: back to the top.
    lib.list().selectFolder(lib.folder("\\Local\\Bass"), false);
    std::string name = "Presets";
    // The message alone corrects the position, with no paint in between. It carries the name of
    // the list it is about, passed as a writable buffer, hence the std::string.
    s->receiveMessage(nullptr, PresetListMessage::kContentChanged, 0, name.data());
    EXPECT_EQ(s->getScrollPos(), 0);
    // A load scrolls the current preset into view.
    lib.select("\\Local\\Pads");
    lib.list().loadPreset(lib.list().entries()[57]);
    paintOf(*s);
    s->receiveMessage(nullptr, PresetListMessage::kListChanged, 1, name.data());
    // Entry 57 lies below the visible rows and is brought in as the last of them: with 10 rows the
    // view then shows 48 to 57.
    EXPECT_EQ(s->getScrollPos(), 57 - 10 + 1);
    // Another list's message is not the view's.
    std::string other = "Osc";
    // Position 3 leaves the loaded entry 57 out of view, so if the view took this message as its
    // own, it would scroll back to 48.
    s->setScrollPos(3);
    s->receiveMessage(nullptr, PresetListMessage::kListChanged, 1, other.data());
    EXPECT_EQ(s->getScrollPos(), 3);
}

} // namespace presetselectortest
