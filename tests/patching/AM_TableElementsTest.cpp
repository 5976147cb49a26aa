/*
 * Drives table columns, value drags and toolbar buttons on their own, without a real table.
 * FakeTable answers the questions a host is asked with fixed numbers and gathers the texts drawn,
 * while FloatValue and IntValue hold the number that a drag reads and writes back. A drag test
 * calls beginPress first, since later movement is measured from that point. The drawing test
 * numbers the column's colour requests, attaches the host and sets position and width before it
 * draws, then checks single pixels.
 */
#include "patching/AM_TableElements.h"
#include "patching/AM_TableHost.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A table of fixed geometry that records the cell texts drawn.
class FakeTable : public AM_TableHost {
public:
    float getTableX() const override { return 0.0f; }
    float getTableY() const override { return 0.0f; }
    float getRowHeight() const override { return 12.0f; }
    float getHeaderOffsetY() const override { return 10.0f; }
    float getTableFontSize() const override { return 10.0f; }
    AM_Colour* getTableColour(Colour which) override { return which == kBorder ? &border : nullptr; }
    // A slot without an entry yields nullptr, which lets a test leave a colour out and see the
    // column fall back.
    AM_Colour* getSlotColour(int slot) override {
        auto it = colours.find(slot);
        return it == colours.end() ? nullptr : it->second;
    }
    AM_Graphic* getSlotGraphic(int) override { return nullptr; }
    void drawCellText(AM_Context&, const char* text, float, float, float, AM_Colour*, AM_Colour*, AM_Colour*,
                      int32_t) override {
        texts.emplace_back(text);
    }
    void drawButtonLabel(AM_Context&, const char* text, float, float, float, AM_Colour*, AM_Colour*,
                         AM_Colour*) override {
        texts.emplace_back(text);
    }
    bool isAddingRow() const override { return adding; }
    int getRowCount() override { return rows; }
    bool hasHiddenDeleteAllPane() override { return paneHidden; }

    AM_Colour border{nullptr, "border", 0x000000ffu};
    std::map<int, AM_Colour*> colours;
    std::vector<std::string> texts;
    bool adding = false, paneHidden = false;
    int rows = 0;
};

class FloatValue : public DragFloatValueInteraction {
public:
    FloatValue(int32_t axis, float lo, float hi, float v)
        : DragFloatValueInteraction(axis), lo(lo), hi(hi), value(v) {}
    float getValue(int32_t) override { return value; }
    // The value is stored without clamping and each call is counted, so a result outside the range
    // or a needless write would show.
    void setValue(int32_t, float v) override {
        value = v;
        ++sets;
    }
    float getMin(int32_t) override { return lo; }
    float getMax(int32_t) override { return hi; }
    float getDefault(int32_t) override { return 0.0f; }
    bool isEmpty(int32_t) override { return empty; }
    float lo, hi, value;
    int sets = 0;
    bool empty = false;
};

class IntValue : public DragIntValueInteraction {
public:
    IntValue(float sensitivity, int32_t v) : DragIntValueInteraction(sensitivity, 0, 15), value(v) {}
    int32_t getValue(int32_t) override { return value; }
    void setValue(int32_t, int32_t v) override { value = v; }
    int32_t value;
};

class NoAction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const AM_Point&, uint32_t, int32_t) override { return false; }
};

std::string widthName(AbstractTableColumn& column) {
    AM_ViewProperty records[4];
    const int n = column.listProperties(records, 4);
    EXPECT_GE(n, 1);
    EXPECT_FLOAT_EQ(records[0].defaultValue, 100.0f);
    return records[0].name;
}

int tableRedAt(const AM_Context& c, int x, int y) {
    // Red sits in bits 16 to 23 of a pixel, and rows are stepped by the buffer's row length, not
    // the visible width.
    return static_cast<int>((c.getPixels()[y * c.getRowLength() + x] >> 16) & 0xff);
}

} // namespace

TEST(TableColumns, WidthPropertyIsNamedAfterTheColumnAndCut) {
    GenericTableColumn_NoHeaderTrigger parameter("Parameter", 3, new NoAction, "Delete");
    EXPECT_EQ(widthName(parameter), "widthParameter");
    EXPECT_EQ(parameter.getHeaderText(), "");
    GenericTableColumn_Trigger longName(std::string(40, 'n'), 3, new NoAction, "Delete");
    // "width" and forty letters make 45 characters, which are cut to 30.
    EXPECT_EQ(widthName(longName).size(), 30u);
    ktest::LogCapture log;
    GenericTableColumn_Trigger unnamed("", 3, new NoAction, "Delete");
    EXPECT_TRUE(log.contains("you should override getWidthPropertyName"));
    EXPECT_EQ(widthName(unnamed), "width");
}

TEST(TableColumns, FloatDragAddsUpSmallMovesAndStopsAtTheMaximum) {
    FloatValue v(DragFloatValueInteraction::kVertical, 0.0f, 1.0f, 0.5f);
    v.beginPress({0, 0}, 0, 0);
    // The table keeps the point of the last change, so the delta grows until it takes effect.
    EXPECT_FALSE(v.onMouseDrag({0, 0.1f}, {0, 0.1f}));
    // The movement of 0.1 was too small to count. The reference point has not moved since the
    // press, so this call offers the full 0.3.
    EXPECT_TRUE(v.onMouseDrag({0, 0.3f}, {0, 0.3f}));
    EXPECT_EQ(v.sets, 1);
    EXPECT_LT(v.value, 0.5f); // dragging down lowers

    FloatValue top(DragFloatValueInteraction::kHorizontal, 0.0f, 1.0f, 1.0f);
    top.beginPress({0, 0}, 0, 0);
    EXPECT_FALSE(top.onMouseDrag({5, 0}, {5, 0})); // right raises, already at the top
    // The clamped result equals the present value 1, so no write is made and the drag reports no
    // change.
    EXPECT_EQ(top.sets, 0);
    EXPECT_TRUE(top.onMouseDrag({-5, 0}, {-5, 0}));
}

TEST(TableColumns, IntegerDragNeedsOneStepOfMovement) {
    struct Case {
        float dy;
        int32_t expected;
    };
    for (const Case c : {Case{-8.0f, 7}, Case{-8.5f, 8}, Case{-17.0f, 9}, Case{8.5f, 6}, Case{-200.0f, 15}}) {
        // A sensitivity of 2/17 makes one step 8.5 units: 8 up gives 0.94 of a step and stays at
        // 7, 17 up gives two and reaches 9, and 200 up would reach 30 but stops at 15.
        IntValue v(2.0f / 17.0f, 7);
        v.beginPress({0, 0}, 0, 0);
        v.onMouseDrag({0, c.dy}, {0, c.dy});
        EXPECT_EQ(v.value, c.expected) << c.dy;
    }
}

TEST(TableColumns, SliderPositionStaysInsideTheCell) {
    struct Case {
        float v, lo, hi, p;
    };
    // -0.5 lies a quarter of the way from -1 to 1. Zero in the range -1 to 0 gives 0.5 rather than
    // the proportional 1, and an empty range gives 0 instead of a division by zero.
    for (const Case c : {Case{-0.5f, -1, 1, 0.25f}, Case{1, -1, 1, 1}, Case{0, -1, 0, 0.5f},
                         Case{-100, -100, 50, 0}, Case{0.25f, 0, 1, 0.25f}, Case{3, 2, 2, 0}})
        EXPECT_FLOAT_EQ(AM_tableSliderPosition(c.v, c.lo, c.hi), c.p) << c.v << " " << c.lo << ".." << c.hi;
}

TEST(TableColumns, BipolarSliderBarRunsFromAQuarterToTheMiddle) {
    FakeTable table;
    AM_Colour meter(nullptr, "meter", 0xff0000ffu);
    auto* value = new FloatValue(DragFloatValueInteraction::kHorizontal, -1.0f, 1.0f, -0.5f);
    GenericTableColumn_FloatValueSlider slider("Mod Depth", value);
    // Slot indices as a table would write them.
    int slot = 0;
    // Each request holds the address of the column's own slot index. Numbering them in order makes
    // the third request slot 2.
    for (int i = 0; i < slider.getNumColourRequests(); ++i)
        *slider.getColourRequest(i)->target = slot++;
    table.colours[2] = &meter; // "ValueMeter"; no "SliderHandle": the full width is used
    slider.attachTable(&table);
    slider.setX(0.0f);
    slider.setWidth(101.0f);

    AM_AGG_Context context(120, 30);
    // Cleared pixels have no red, so the probes at 20 and 55 can tell that the bar stops short of
    // them.
    context.clear();
    slider.drawCell(context, 0, 0.0f, 20.0f, table.getTableColour(AM_TableHost::kBorder), nullptr, nullptr);
    // r = {0.5, .., 100}: bar from 25.5 to 50.5
    EXPECT_GT(tableRedAt(context, 30, 10), 200);
    EXPECT_GT(tableRedAt(context, 49, 10), 200);
    EXPECT_EQ(tableRedAt(context, 20, 10), 0);
    EXPECT_EQ(tableRedAt(context, 55, 10), 0);

    value->empty = true;
    slider.drawCell(context, 0, 0.0f, 20.0f, nullptr, nullptr, nullptr);
    // Exactly one text proves that the first draw, with a value present, wrote none.
    ASSERT_EQ(table.texts.size(), 1u);
    EXPECT_EQ(table.texts[0], "-");
}

TEST(TableColumns, ToolbarButtonsAreInactiveAsTheTableStands) {
    FakeTable table;
    TableToolbarAddRowButton add("Add", 0, new NoAction);
    TableToolbarDeleteAllButton all("Delete All", 1, new NoAction);
    add.attachTable(&table);
    all.attachTable(&table);
    struct Case {
        bool adding, paneHidden;
        int rows;
        bool addInactive, allInactive;
    };
    // Add is inactive only while a row is being added. Delete All needs both a hidden pane and at
    // least one row, so either one missing makes it inactive.
    for (const Case c : {Case{false, true, 3, false, false}, Case{true, true, 3, true, false},
                         Case{false, false, 3, false, true}, Case{false, true, 0, false, true}}) {
        table.adding = c.adding;
        table.paneHidden = c.paneHidden;
        table.rows = c.rows;
        EXPECT_EQ(add.isInactive(), c.addInactive);
        EXPECT_EQ(all.isInactive(), c.allInactive);
    }
    AM_ViewProperty records[2];
    ASSERT_EQ(all.listProperties(records, 2), 2);
    EXPECT_STREQ(records[1].name, "offsetXDelete All");
    EXPECT_FLOAT_EQ(records[1].defaultValue, 50.0f);
}
