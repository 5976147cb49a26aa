// The line flow as tables of line filling on a real tree (both modes, the alignments, hidden and
// oversized items), its margins, and the spacer's line on a real offscreen context.
#include "layout/AM_LayoutLineFlow.h"

#include "LayoutRig.h"
#include "graphics/AM_AGG_Context.h"
#include "layout/AM_LayoutSpacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layoutlineflowtest {

using AM_Layout::LineFlow;
using klayout::FlexBox;

// Most rows of the table leave hidden out and so get a visible item.
struct Item {
    float width, height;
    bool hidden = false;
};
struct Placed {
    float x, y;
};
// The codes as the table uses them: mode 0 places single items, mode 1 pairs. For alignLine 0, 1
// and 2 put the line at the start, in the middle or at the end of the width; alignItem does the
// same for an item's height within its line.
struct FlowCase {
    const char* name;
    int32_t mode, alignLine, alignItem;
    // Together with the item widths these decide where a line breaks: 30 + 4 + 30 + 4 + 30 = 98
    // fits into 100, a fourth item would need 132. The 2 left over give a start of 11 when centred
    // and 12 at the end. In pair mode the spacing stands only between pairs: 20 + 25 + 4 puts the
    // second pair at 10 + 49 = 59.
    float flowWidth, spacing;
    std::vector<Item> items;
    // Needs one entry for each item, as the test reads both lists with the same index.
    std::vector<Placed> expected; // per item; a hidden or unplaced item keeps (500, 500)
    // The number of lines times the line height of 16, whatever the items' own heights: a single
    // item 9 high still gives 16.
    float expectedHeight;
};

// The flow sits at (10, 20) with line height 16; every item starts at (500, 500).
const FlowCase kFlowCases[] = {
    {"five of 30 in 100 with spacing 4 take two lines",
     0,
     0,
     0,
     100,
     4,
     {{30, 16}, {30, 16}, {30, 16}, {30, 16}, {30, 16}},
     {{10, 20}, {44, 20}, {78, 20}, {10, 36}, {44, 36}},
     32},
    {"align line center starts 1 in",
     0,
     1,
     0,
     100,
     4,
     {{30, 16}, {30, 16}, {30, 16}},
     {{11, 20}, {45, 20}, {79, 20}},
     16},
    {"align line max starts 2 in",
     0,
     2,
     0,
     100,
     4,
     {{30, 16}, {30, 16}, {30, 16}},
     {{12, 20}, {46, 20}, {80, 20}},
     16},
    {"a child 9 high sits 4 below the line top", 0, 0, 1, 100, 0, {{30, 9}}, {{10, 24}}, 16},
    {"align item max sits at the line bottom", 0, 0, 2, 100, 0, {{30, 9}}, {{10, 27}}, 16},
    {"hidden children take no room and keep their bounds",
     0,
     0,
     0,
     100,
     4,
     {{30, 16}, {30, 16, true}, {30, 16}},
     {{10, 20}, {500, 500}, {44, 20}},
     16},
    {"an item wider than the flow gets a line of its own",
     0,
     0,
     0,
     100,
     4,
     {{30, 16}, {150, 16}, {30, 16}},
     {{10, 20}, {10, 36}, {10, 52}},
     48},
    {"pairs keep no spacing inside and leave an odd last child",
     1,
     0,
     0,
     100,
     4,
     {{20, 16}, {25, 16}, {20, 16}, {25, 16}, {20, 16}},
     {{10, 20}, {30, 20}, {59, 20}, {79, 20}, {500, 500}},
     16},
    {"pairs wrap as a whole",
     1,
     0,
     0,
     100,
     4,
     {{30, 16}, {30, 16}, {30, 16}, {30, 16}},
     {{10, 20}, {40, 20}, {10, 36}, {40, 36}},
     32},
    {"a pair wider than the flow gets a line of its own",
     1,
     0,
     0,
     100,
     4,
     {{80, 16}, {80, 16}, {20, 16}, {20, 16}},
     {{10, 20}, {90, 20}, {10, 36}, {30, 36}},
     32},
    {"a pair with a hidden first member is stepped over whole",
     1,
     0,
     0,
     100,
     4,
     {{20, 16, true}, {20, 16}, {20, 16}, {20, 16}},
     {{500, 500}, {500, 500}, {10, 20}, {30, 20}},
     16},
};

TEST(AM_LayoutLineFlow, FillsAndPlacesLinesAsTheTableSays) {
    for (const FlowCase& c : kFlowCases) {
        klayout::LayoutRig rig;
        // The height of 100 is only a start value; the layout replaces it with the height of its
        // lines.
        auto* flow = rig.add(rig.root, new LineFlow(&rig.rig.viewMan, {10, 20, c.flowWidth, 100}));
        flow->setMode(c.mode);
        flow->setAlignLine(c.alignLine);
        flow->setAlignItem(c.alignItem);
        flow->setItemSpacing(c.spacing);
        std::vector<FlexBox*> boxes;
        for (const Item& item : c.items) {
            // (500, 500) is far from any place the flow assigns, so an item still there was not
            // placed.
            FlexBox* b = rig.box(flow, {500, 500, item.width, item.height});
            if (item.hidden) b->setVisible(false, AM_ViewControl::kAllLayers, false);
            boxes.push_back(b);
        }
        flow->doLayout();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_FLOAT_EQ(boxes[i]->getBounds().x, c.expected[i].x) << c.name << ", item " << i;
            EXPECT_FLOAT_EQ(boxes[i]->getBounds().y, c.expected[i].y) << c.name << ", item " << i;
            // Holds for the items wider than the flow as well: they stick out and are not shrunk.
            EXPECT_FLOAT_EQ(boxes[i]->getBounds().width, c.items[i].width) << "widths are never changed";
        }
        EXPECT_FLOAT_EQ(flow->getBounds().height, c.expectedHeight) << c.name;
    }
}

// Each flow starts 50 high, so a height of 0 shows that the layout set it and did not just return
// early.
TEST(AM_LayoutLineFlow, ANarrowFlowOrOneWithoutVisibleChildrenGetsHeightZero) {
    klayout::LayoutRig rig;
    auto* empty = rig.add(rig.root, new LineFlow(&rig.rig.viewMan, {0, 0, 100, 50}));
    empty->doLayout();
    EXPECT_EQ(empty->getBounds().height, 0.0f);
    auto* hiddenOnly = rig.add(rig.root, new LineFlow(&rig.rig.viewMan, {0, 0, 100, 50}));
    rig.box(hiddenOnly, {1, 2, 3, 4})->setVisible(false, AM_ViewControl::kAllLayers, false);
    hiddenOnly->doLayout();
    EXPECT_EQ(hiddenOnly->getBounds().height, 0.0f);
    // Half a unit wide: too narrow to fill lines at all, so the child keeps its place, unlike an
    // oversized item in a flow of normal width.
    auto* narrow = rig.add(rig.root, new LineFlow(&rig.rig.viewMan, {0, 0, 0.5f, 50}));
    FlexBox* kept = rig.box(narrow, {7, 8, 3, 4});
    narrow->doLayout();
    EXPECT_EQ(narrow->getBounds().height, 0.0f);
    EXPECT_EQ(kept->getBounds().x, 7.0f) << "nothing is placed";
}

// Runs the layout first and then measure(), which moves the placed block to the margins. Positions
// from before are kept, so the shift is taken from the first child and compared with what the
// others did.
TEST(AM_LayoutLineFlow, ApplyMarginsShiftsTheWholeBlockAndMeasuresNestedLayouters) {
    klayout::LayoutRig rig;
    auto* flow = rig.add(rig.root, new LineFlow(&rig.rig.viewMan, {10, 20, 100, 100}));
    flow->setItemSpacing(4);
    flow->setMargins(5, 3);
    FlexBox* a = rig.box(flow, {0, 0, 30, 16});
    FlexBox* b = rig.box(flow, {0, 0, 30, 16});
    FlexBox* hidden = rig.box(flow, {200, 200, 30, 16});
    hidden->setVisible(false, AM_ViewControl::kAllLayers, false);
    // Counts its measure() calls, to show that the flow passes the call on to a child that is a
    // layouter, and does so once.
    auto* nested = rig.add(flow, new klayout::CountingLayout(&rig.rig.viewMan, {0, 0, 30, 16}));
    // Centring moves the line away from the flow's left edge. The expected 15 is still just 10 +
    // 5, so the margin sets the block's final place and is not added to the centring.
    flow->setAlignLine(1);
    flow->doLayout();
    const float aBefore = a->getBounds().x, bBefore = b->getBounds().x;
    flow->measure();
    const float dx = a->getBounds().x - aBefore;
    EXPECT_FLOAT_EQ(a->getBounds().x, 15);
    EXPECT_FLOAT_EQ(a->getBounds().y, 23);
    EXPECT_FLOAT_EQ(b->getBounds().x - a->getBounds().x, bBefore - aBefore)
        << "every child by the same offset";
    EXPECT_FLOAT_EQ(hidden->getBounds().x, 200 + dx) << "hidden children move too";
    EXPECT_EQ(nested->measures, 1);
}

// Steps by the context's row length, which is the distance between rows in memory.
uint32_t spacerPixel(const AM_AGG_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x];
}

// Checks the spacer's starting colours, the line at the lower edge and the hit test.
TEST(AM_LayoutSpacer, DrawsItsLineByLineAlignAndStartsWithoutBackground) {
    klayout::LayoutRig rig;
    // Both colours exist before the spacer is built, so the missing background is the spacer's
    // choice and not a failed lookup.
    rig.rig.viewMan.addNamedColour("defaultBackground", 0x00FF00FF);
    rig.rig.viewMan.addNamedColour("defaultLine", 0x0000FFFF);
    AM_Layout::Spacer spacer(&rig.rig.viewMan, {0, 0, 100, 10});
    EXPECT_EQ(spacer.getColour(0), nullptr) << "a new spacer draws no background";
    ASSERT_NE(spacer.getColour(1), nullptr);
    spacer.setLineSize(2);
    // Line align 2 puts the line at the bottom: 2 thick in a height of 10, it covers rows 8 and 9.
    spacer.setLineAlign(2);
    AM_AGG_Context context(100, 10);
    // Clearing sets the pixels to 0, which the loop relies on to recognise rows that were not
    // drawn.
    context.clear();
    spacer.paint(context);
    for (int y = 0; y < 10; ++y) {
        // One column in the middle is enough for a horizontal line. The line colour is opaque
        // blue, and blue is the low byte of a pixel, which is what the mask picks out.
        const uint32_t p = spacerPixel(context, 50, y);
        if (y >= 8)
            EXPECT_EQ(p & 0xFFu, 0xFFu) << "the line covers y + 8 to y + 10, centred on y + 9; row " << y;
        else
            EXPECT_EQ(p, 0u) << "nothing above the line, no background; row " << y;
    }
    EXPECT_EQ(spacer.getControlInPoint(5, 5, false, nullptr), nullptr) << "transparent outside edit mode";
}

} // namespace layoutlineflowtest
