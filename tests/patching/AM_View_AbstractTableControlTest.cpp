// The table base over a list of plain rows: layout, scrolling, chains and paging, the mouse
// dispatch to columns and buttons, and the script lines.
#include "patching/AM_View_AbstractTableControl.h"

#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "gui/OverlayRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tabletest {

// The enum columns are told that there are four texts, so the r % 4 returned by Recorder names one
// of them.
const char kLetters[][32] = {"A", "B", "C", "D"};

// What a press reached.
struct Presses {
    std::vector<std::pair<std::string, int32_t>> log;
};

// Notes its tag and the row of a press and ignores drags and new values, so a test sees which
// column the table chose. The tag tells columns apart, as they share one log.
class Recorder : public IntValueInteraction {
public:
    Recorder(Presses& presses, const char* tag) : presses(presses), tag(tag) {}
    bool onMouseDown(const AM_Point&, uint32_t, int32_t r) override {
        presses.log.emplace_back(tag, r);
        return false;
    }
    bool onMouseDrag(const AM_Point&, const AM_Point&) override { return false; }
    int32_t getValue(int32_t r) override { return r % 4; }
    void setValue(int32_t, int32_t) override {}
    Presses& presses;
    std::string tag;
};

// Does the same for trigger columns and toolbar buttons, which take a different base of
// interaction.
class TriggerRecorder : public AbstractTriggerColumnInteraction {
public:
    TriggerRecorder(Presses& presses, const char* tag) : presses(presses), tag(tag) {}
    bool onMouseDown(const AM_Point&, uint32_t, int32_t r) override {
        presses.log.emplace_back(tag, r);
        return false;
    }
    Presses& presses;
    std::string tag;
};

// The ids matter here: columns with 3 and 4 pass presses on to their interaction, -1 swallows
// them, and -2 scrolls the table instead. Rows are just a count held by the rig.
class TestTable : public AM_View_AbstractTableControl {
public:
    TestTable(AM_IViewMan* manager, Presses& presses, int* rows)
        : AM_View_AbstractTableControl(
              manager, {0, 0, 10, 10},
              {new GenericTableColumn_Enum("Parameter", 3, new Recorder(presses, "Parameter"), kLetters, 4),
               new GenericTableColumn_Enum("Ignored", -1, new Recorder(presses, "Ignored"), kLetters, 4),
               new GenericTableColumn_Enum("Scroll", -2, new Recorder(presses, "Scroll"), kLetters, 4),
               new GenericTableColumn_NoHeaderTrigger("Delete", 4, new TriggerRecorder(presses, "Delete"),
                                                      "Delete")},
              {new TableToolbarAddRowButton("Add", 0, new TriggerRecorder(presses, "Add"))}),
          rows(rows) {
        setFontSize(10.0f);
        layoutTable();
    }
    const char* getTypeName() const override { return "TestTable"; }
    int getRowCount() override { return *rows; }
    void refreshRows() override {}
    // Points into the rig, so a test can change the count at once for its tables; it has to call
    // layoutTable afterwards where the layout depends on it.
    int* rows;
};

struct Rig : koverlay::OverlayEditor {
    Rig() : OverlayEditor(600, 500) {}
    TestTable* table(const char* tableName) {
        auto* t = new TestTable(manager.get(), presses, &rows);
        t->setName(tableName);
        top->addChild(t, AM_ViewControl::kAllLayers, false);
        t->setVisible(true, AM_ViewControl::kAllLayers, false);
        return t;
    }
    // Two tables of 8 rows, "Slave" following "Head".
    std::pair<TestTable*, TestTable*> chainOfEight() {
        TestTable* h = table("Head");
        TestTable* s = table("Slave");
        h->readProperty("maxDisplayedRows", 0, "8");
        s->readProperty("maxDisplayedRows", 0, "8");
        // Both tables must exist under their names by now, because the master is looked up by
        // name.
        s->readProperty("masterTable", 1, "Head");
        return {h, s};
    }
    int rows = 40;
    Presses presses;
};

// The centre of a cell of visible row v in the column (table at the origin).
AM_Point cellCentre(TestTable& t, int column, int v) {
    const AbstractTableColumn* c = t.getColumns()[static_cast<std::size_t>(column)];
    // The pitch is the row height plus the gap, so row 4 with a pitch of 22 and a height of 12 has
    // its centre 94 below the header offset.
    return {c->getX() + c->getWidth() * 0.5f,
            t.getHeaderOffsetY() + v * t.getRowPitch() + t.getRowHeight() * 0.5f};
}

} // namespace tabletest

using namespace tabletest;

// Fifteen rows are shown. With a gap of 10 the pitch is 12 + 10 = 22 and the table 15 * 22 - 10 =
// 320 high; with 5 it is 17 and 250. The button's y and the total height are 20 and 47 more than
// the table height.
TEST(AM_View_AbstractTableControl, LayoutFollowsTheProperties) {
    struct Case {
        float gapYRow;
        float tableHeight, rowPitch, width, height, buttonY;
    };
    // Row height 12; columns at 10, 120, 230 (100 wide) and the trigger at 340 (12 wide).
    for (const Case c : {Case{10, 320, 22, 377, 367, 340}, Case{5, 250, 17, 377, 297, 270}}) {
        Rig r;
        TestTable* t = r.table("T");
        t->readProperty("gapYRow", 0, std::to_string(c.gapYRow).c_str());
        EXPECT_FLOAT_EQ(t->getTableHeight(), c.tableHeight);
        EXPECT_FLOAT_EQ(t->getRowPitch(), c.rowPitch);
        EXPECT_FLOAT_EQ(t->getColumns()[3]->getX(), 340.0f);
        EXPECT_FLOAT_EQ(t->getColumns()[3]->getWidth(), 12.0f);
        EXPECT_FLOAT_EQ(t->getScrollbarX(), 362.0f);
        EXPECT_FLOAT_EQ(t->getBounds().width, c.width);
        EXPECT_FLOAT_EQ(t->getBounds().height, c.height);
        EXPECT_FLOAT_EQ(t->getButtons()[0]->getY(), c.buttonY);
        EXPECT_FLOAT_EQ(t->getButtons()[0]->getX(), 10.0f);
    }
}

// With 40 rows and 15 shown, the last useful first row is 25. Scrolling may reach 26, and the next
// paint brings it back.
TEST(AM_View_AbstractTableControl, ScrollingStopsOneRowPastTheEndUntilThePaint) {
    Rig r;
    TestTable* t = r.table("T");
    for (int i = 0; i < 40; ++i)
        t->mouseWheel(0, 0, 0, -1.0f);
    EXPECT_EQ(t->getFirstRow(), 26);
    t->paint(r.context());
    EXPECT_EQ(t->getFirstRow(), 25);
    for (int i = 0; i < 40; ++i)
        t->mouseWheel(0, 0, 0, 1.0f);
    EXPECT_EQ(t->getFirstRow(), 0);

    // The scroll bar's down button.
    const float x = t->getScrollbarX() + 5.0f, y = t->getHeaderOffsetY() + t->getTableHeight() - 5.0f;
    for (int i = 0; i < 40; ++i) {
        t->mouseDown(x, y, 0);
        t->mouseUp(x, y, 0);
    }
    EXPECT_EQ(t->getFirstRow(), 26);
    t->paint(r.context());
    EXPECT_EQ(t->getFirstRow(), 25);

    r.rows = 15;
    // The count changed behind the table's back, so the layout is redone; with 15 rows in 15
    // places the handle fills its area.
    t->layoutTable();
    EXPECT_FLOAT_EQ(t->getHandleLength(), t->getHandleAreaLength());
}

TEST(AM_View_AbstractTableControl, ChainsShowConsecutiveRowsPageByPage) {
    Rig r;
    r.rows = 20;
    auto [h, s] = r.chainOfEight();
    ASSERT_EQ(s->getMaster(), h);
    ASSERT_EQ(h->getSlave(), s);
    // pageCount gives the number of the last page, not how many there are: 16 of 20 rows fit at
    // once, so pages 0 and 1 exist.
    EXPECT_EQ(h->pageCount(), 1);
    EXPECT_EQ(s->absoluteRow(0), 8);

    h->setPage(5);
    EXPECT_EQ(h->getPage(), 1);
    EXPECT_EQ(s->getPage(), 1);
    h->clampFirstRow();
    s->clampFirstRow();
    EXPECT_EQ(h->absoluteRow(0), 8);
    EXPECT_EQ(h->absoluteRow(h->visibleRowCount() - 1), 15);
    // A page moves the chain by one table, not by two: Head now shows rows 8 to 15 and Slave the
    // remaining 16 to 19, which is why Slave has four.
    EXPECT_EQ(s->absoluteRow(0), 16);
    EXPECT_EQ(s->visibleRowCount(), 4);

    // Selection moves with its row across the chain.
    h->setPage(0);
    s->selectRow(2, true, true);
    h->selectRow(1, false, false);
    s->selectRow(2, true, true);
    EXPECT_EQ(h->getSelectedVisibleRow(), -1);
    // Visible row 2 of Slave on page 0 is row 8 + 2 = 10. After the page turns, row 10 is visible
    // row 2 of Head, so the mark changes tables while the row stays the same.
    EXPECT_EQ(s->getSelectedRow(), 10);
    h->setPage(1);
    EXPECT_EQ(s->getSelectedVisibleRow(), -1);
    EXPECT_EQ(h->getSelectedVisibleRow(), 2);
    EXPECT_EQ(h->getSelectedRow(), 10);
    h->setPage(0);
    // Deselecting through Head clears the row for the chain, so turning the page must not bring it
    // back on either table.
    h->selectRow(3, false, true);
    h->setPage(1);
    EXPECT_EQ(h->getSelectedVisibleRow(), -1);
    EXPECT_EQ(s->getSelectedVisibleRow(), -1);
}

TEST(AM_View_AbstractTableControl, PageActionsPageTheChain) {
    Rig r;
    r.rows = 20;
    auto [h, s] = r.chainOfEight();
    // The actions are made on the follower, yet they must page the whole chain from its head.
    s->createPageActions();
    std::vector<View_ButtonAction*> actions;
    s->collectActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getName(), "next Page");
    actions[0]->perform();
    EXPECT_EQ(h->getPage(), 1);
    actions[0]->perform();
    EXPECT_EQ(h->getPage(), 1);
    actions[1]->perform();
    EXPECT_EQ(h->getPage(), 0);
}

TEST(AM_View_AbstractTableControl, PressesReachTheColumnOrButtonUnderThePoint) {
    Rig r;
    r.rows = 5;
    TestTable* t = r.table("T");
    struct Case {
        const char* what;
        AM_Point point;
        std::vector<std::pair<std::string, int32_t>> expected;
        int firstRow;
    };
    const float toolbarY = t->getHeaderOffsetY() + t->getButtons()[0]->getY() + 5.0f;
    const Case cases[] = {
        {"header band", {60, 5}, {}, 0},
        {"first row", cellCentre(*t, 0, 0), {{"Parameter", 0}}, 0},
        {"trigger of row 4", cellCentre(*t, 3, 4), {{"Delete", 4}}, 0},
        {"below the last row", cellCentre(*t, 0, 5), {}, 0},
        {"id -1", cellCentre(*t, 1, 1), {}, 0},
        {"toolbar button gets the selected visible row", {50, toolbarY}, {{"Add", 2}}, 0},
    };
    // Row 2 is selected beforehand because the toolbar button passes on the selected visible row.
    t->selectRow(2, true, true);
    for (const Case& c : cases) {
        r.presses.log.clear();
        t->mouseDown(c.point.x, c.point.y, 0);
        t->mouseUp(c.point.x, c.point.y, 0);
        // These two presses land on a live row and may move the selection, so row 2 is selected
        // again for the toolbar case. The cell with id -1 is left out, so its press has to leave
        // the selection alone.
        if (std::string(c.what) == "first row" || std::string(c.what) == "trigger of row 4")
            t->selectRow(2, true, true);
        EXPECT_EQ(r.presses.log, c.expected) << c.what;
    }
    // Id -2 scrolls: press its cell at the bottom of the rows with more rows than shown.
    r.rows = 40;
    t->layoutTable();
    // Row 14 is the last of the 15 places and spans 308 to 320 below the header offset, so two
    // units above the table's end still lies inside it.
    const AM_Point bottom{cellCentre(*t, 2, 14).x, t->getHeaderOffsetY() + t->getTableHeight() - 2.0f};
    t->mouseDown(bottom.x, bottom.y, 0);
    t->mouseUp(bottom.x, bottom.y, 0);
    EXPECT_EQ(t->getFirstRow(), 1);
}

TEST(AM_View_AbstractTableControl, ScriptLinesChainAndAcceptOldNames) {
    Rig r;
    TestTable* h = r.table("Head");
    TestTable* s = r.table("Slave");
    TestTable* pane = r.table("Pane");
    {
        ktest::LogCapture log;
        s->readProperty("masterTable", 1, "Nobody");
        EXPECT_TRUE(log.contains("WOOOPS... Slave wants masterTable Nobody, but it doesn't exist...\n"));
        EXPECT_EQ(s->getMaster(), nullptr);
    }
    s->readProperty("displayTextSize", 0, "33");
    // The size 33 is not taken over and the 10 set by the constructor remains.
    EXPECT_FLOAT_EQ(s->getFontSize(), 10.0f);
    s->readProperty("displayTextVOffset", 0, "3.5");
    EXPECT_FLOAT_EQ(s->getVerticalOffset(), 3.5f);
    s->readProperty("masterTable", 1, "Head");
    s->readProperty("deleteAllPane", 1, "Pane");
    EXPECT_EQ(s->getDeleteAllPane(), pane);

    char buffer[4096] = {};
    std::FILE* f = fmemopen(buffer, sizeof buffer, "w");
    s->writeProperties(f);
    // Closing flushes the stream into the buffer. It has to come before the text is read.
    std::fclose(f);
    const std::string text(buffer);
    EXPECT_NE(text.find("\nPROPERTY control='Slave' name='deleteAllPane' id='1' value='Pane'"),
              std::string::npos);
    EXPECT_NE(text.find("\nPROPERTY control='Slave' name='masterTable' id='1' value='Head'"),
              std::string::npos);
    EXPECT_EQ(h->getSlave(), s);
}

TEST(AM_View_AbstractTableControl, PaintsRowsHeaderAndScrollbar) {
    klabel::FallbackFont font;
    Rig r;
    r.rows = 12;
    TestTable* t = r.table("T");
    AM_Colour bg(nullptr, "bg", 0x202830ffu), text(nullptr, "text", 0xe0e0e0ffu),
        border(nullptr, "b", 0x8090a0ffu);
    AM_Colour current(nullptr, "cur", 0x3050a0ffu);
    // Slot 0 fills plain rows, 1 is the border, 2 the text and 10 the selected row.
    t->setColour(&bg, 0);
    t->setColour(&border, 1);
    t->setColour(&text, 2);
    t->setColour(&current, 10);
    t->readProperty("maxDisplayedRows", 0, "8");
    t->readProperty("offsetXRowIndex", 0, "45");
    t->readProperty("headerOffsetY", 0, "16");
    t->selectRow(1, true, true);
    AM_AGG_Context context(static_cast<int>(t->getBounds().width), static_cast<int>(t->getBounds().height));
    context.clear();
    t->paint(context);
    ktest::writePng("abstract-table", context);
    auto px = [&](float x, float y) {
        return context.getPixels()[static_cast<int>(y) * context.getRowLength() + static_cast<int>(x)];
    };
    // A plain row and the selected row are filled with their backgrounds.
    const AM_Point plain = cellCentre(*t, 0, 0), selected = cellCentre(*t, 0, 1);
    // Forty left of the centre is ten units inside the left edge of a column 100 wide. The mask
    // drops the alpha byte.
    EXPECT_EQ(px(plain.x - 40, plain.y) & 0xffffffu, 0x202830u);
    EXPECT_EQ(px(selected.x - 40, selected.y) & 0xffffffu, 0x3050a0u);
    // The trigger cell is a square stroked in the border colour.
    const AM_Point trigger = cellCentre(*t, 3, 0);
    // The column's x is the square's left edge, so the probe hits the stroke and not the inside.
    EXPECT_EQ(px(t->getColumns()[3]->getX(), trigger.y) & 0xffffffu, 0x8090a0u);
    // The scroll handle is filled with the border colour.
    EXPECT_EQ(px(t->getScrollbarX() + 5, t->getHeaderOffsetY() + 20) & 0xffffffu, 0x8090a0u);
}

TEST(AM_View_AbstractTableControl, EditMenuAttachesAPaneAndChoosesAMaster) {
    Rig r;
    TestTable* h = r.table("Head");
    TestTable* s = r.table("Slave");
    r.table("Pane");
    s->buildEditMenu(0, 0, true);
    const std::vector<std::string> texts = r.menuTexts();
    for (const char* t : {"Attach Pane", "Master Table", "Head", "Pane"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    const AM_ViewMenuItem* head = r.menuItem("Head");
    ASSERT_NE(head, nullptr);
    // The data of the menu entry is passed back with the command and tells which table was chosen.
    void* headData = head->data;
    s->handleEditCommand(0, 0, AM_View_AbstractTableControl::kTableMenuContext, true,
                         AM_View_AbstractTableControl::kMasterCommand, headData);
    EXPECT_EQ(s->getMaster(), h);
    EXPECT_EQ(h->getSlave(), s);
    // A table never leads itself through its chain.
    h->handleEditCommand(0, 0, AM_View_AbstractTableControl::kTableMenuContext, true,
                         AM_View_AbstractTableControl::kMasterCommand, s);
    // Head already leads Slave, so accepting Slave as its master would close a ring.
    EXPECT_EQ(h->getMaster(), nullptr);
}
