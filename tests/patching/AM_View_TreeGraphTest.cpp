// The tree graph over a control tree read from a GUI script: which children it lists, the eye
// column, selecting and deselecting by dragging, moving a control before or after another, walking
// up, scrolling back from past the end, and the rows on pixels.
#include "patching/AM_View_TreeGraph.h"

#include "controls/LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/PngWriter.h"
#include "gui/OverlayRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treegraphtest {

constexpr const char* kTreeGraphGui =
    "CONTROL type='Pane' name='Group' bounds='10 10 200 150' parent='root'\n"
    "CONTROL type='Slider' name='S1' bounds='20 20 24 100' parent='Group'\n"
    "PARAMETER control='S1' port='Slider Value' module='PCore' parameter='A'\n"
    "CONTROL type='Slider' name='S2' bounds='50 20 24 100' parent='Group'\n"
    "CONTROL type='Slider' name='S3' bounds='80 20 24 100' parent='Group'\n"
    "CONTROL type='Slider' name='S4' bounds='110 20 24 100' parent='Group'\n"
    "CONTROL type='Slider' name='S5' bounds='140 20 24 100' parent='Group'\n"
    "CONTROL type='Slider' name='S6' bounds='170 20 24 100' parent='Group'\n"
    "CONTROL type='Pane' name='Side' bounds='250 10 100 100' parent='root'\n"
    "CONTROL type='TreeGraph' name='Tree' bounds='400 0 260 225' parent='root'\n";

// Five rows of 40 below the 24-unit header.
struct TreeRig : koverlay::OverlayEditor {
    TreeRig() : koverlay::OverlayEditor(700.0f, 300.0f) {
        script(kTreeGraphGui);
        tree = find<AM_View_TreeGraph>("Tree");
        find("Side")->setVisible(true, AM_ViewControl::kAllLayers, false);
        // Controls read from a script are kept from the edit selection; the tool edits these.
        AM_ViewControl* group = find("Group");
        group->setMarks((group->getStateWord() & AM_GuiObject::kMarkA) != 0, false, false);
    }
    // A point in the row (0 = first shown) at x units from the tree's left.
    AM_Point at(int row, float x, float within = 20.0f) const {
        const AM_Rect& b = tree->getBounds();
        return {b.x + x, b.y + 24.0f + 40.0f * static_cast<float>(row) + within};
    }
    void down(int row, float x, uint32_t flags = 0) {
        const AM_Point p = at(row, x);
        tree->mouseDown(p.x, p.y, flags);
    }
    void drag(int row, float x, float within = 20.0f) {
        const AM_Point p = at(row, x, within);
        tree->mouseDrag(p.x, p.y, 0);
    }
    void up(int row, float x, float within = 20.0f) {
        const AM_Point p = at(row, x, within);
        tree->mouseUp(p.x, p.y, 0);
    }
    // Walks into Group by its "> n" square.
    void openGroup() {
        ASSERT_EQ(tree->nodeAtY(0), find("Group"));
        down(0, 250.0f);
        ASSERT_EQ(tree->getRoot(), find("Group"));
    }
    std::vector<std::string> groupOrder() {
        std::vector<std::string> out;
        for (AM_ViewControl* c = find("Group")->getFirstChildControl(); c; c = c->getNextSiblingControl())
            out.emplace_back(c->getName());
        return out;
    }
    bool hidden(const char* name) {
        return (find(name)->getControlFlags() & AM_ViewControl::kHiddenWhileEditing) != 0;
    }
    AM_View_TreeGraph* tree = nullptr;
};

using Names = std::vector<std::string>;

} // namespace treegraphtest

using treegraphtest::Names;
using treegraphtest::TreeRig;

TEST(AM_View_TreeGraph, ListsTheEditRootsChildrenOrTheSelectedControlsSiblings) {
    {
        TreeRig r;
        ASSERT_NE(r.tree, nullptr);
        EXPECT_EQ(r.tree->nodeAtY(0), r.find("Group"));
        EXPECT_EQ(r.tree->nodeAtY(45), r.find("Side"));
        EXPECT_EQ(r.tree->nodeAtY(125), nullptr);
        EXPECT_EQ(r.tree->nodeAtY(205), nullptr); // past the five rows
    }
    TreeRig r;
    r.manager->selectControl(r.find("S3"), true);
    ASSERT_EQ(r.manager->getSelectionHead(), r.find("S3"));
    EXPECT_EQ(r.tree->nodeAtY(0), r.find("S1"));
    EXPECT_EQ(r.tree->getRoot(), r.find("Group"));
}

TEST(AM_View_TreeGraph, TheEyeColumnHidesOrShowsEveryRowADragCrosses) {
    TreeRig r;
    r.openGroup();
    r.down(0, 10.0f);
    EXPECT_EQ(r.tree->getMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Hide);
    for (int row = 1; row < 5; ++row)
        r.drag(row, 10.0f);
    r.up(4, 10.0f);
    for (const char* n : {"S1", "S2", "S3", "S4", "S5"})
        EXPECT_TRUE(r.hidden(n)) << n;
    EXPECT_FALSE(r.hidden("S6"));
    // Starting on a hidden row shows them again.
    r.down(0, 10.0f);
    EXPECT_EQ(r.tree->getMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Show);
    for (int row = 1; row < 5; ++row)
        r.drag(row, 10.0f);
    for (const char* n : {"S1", "S2", "S3", "S4", "S5"})
        EXPECT_FALSE(r.hidden(n)) << n;
}

TEST(AM_View_TreeGraph, ShiftPressesSelectOrDeselectAndDraggingCarriesOn) {
    TreeRig r;
    r.openGroup();
    r.down(0, 120.0f, AM_View_TreeGraph::kShiftFlag);
    EXPECT_EQ(r.tree->getMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Select);
    for (int row = 1; row < 4; ++row)
        r.drag(row, 120.0f);
    r.up(3, 120.0f);
    for (const char* n : {"S1", "S2", "S3", "S4"})
        EXPECT_TRUE(r.find(n)->isSelected()) << n;
    EXPECT_FALSE(r.find("S5")->isSelected());

    r.down(0, 120.0f, AM_View_TreeGraph::kShiftFlag);
    EXPECT_EQ(r.tree->getMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Deselect);
    for (int row = 1; row < 3; ++row)
        r.drag(row, 120.0f);
    r.up(2, 120.0f);
    for (const char* n : {"S1", "S2", "S3"})
        EXPECT_FALSE(r.find(n)->isSelected()) << n;
    EXPECT_TRUE(r.find("S4")->isSelected());

    // A press without shift starts afresh with only that row selected.
    r.down(4, 120.0f);
    EXPECT_EQ(r.tree->getMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Move);
    EXPECT_TRUE(r.find("S5")->isSelected());
    EXPECT_FALSE(r.find("S4")->isSelected());
}

TEST(AM_View_TreeGraph, AMoveGoesAfterTheLowerHalfAndBeforeTheUpperHalf) {
    TreeRig r;
    ktest::LogCapture log;
    r.openGroup();
    r.down(0, 120.0f);
    ASSERT_EQ(r.tree->getDragNode(), r.find("S1"));
    r.drag(1, 120.0f, 30.0f);
    r.drag(2, 120.0f, 30.0f);
    r.up(2, 120.0f, 30.0f);
    EXPECT_TRUE(log.contains("inserting after S3"));
    EXPECT_EQ(r.groupOrder(), (Names{"S2", "S3", "S1", "S4", "S5", "S6"}));

    r.down(0, 120.0f);
    r.drag(3, 120.0f, 10.0f);
    r.up(3, 120.0f, 10.0f);
    EXPECT_TRUE(log.contains("inserting before S4"));
    EXPECT_EQ(r.groupOrder(), (Names{"S3", "S1", "S2", "S4", "S5", "S6"}));

    r.down(4, 120.0f); // S5 onto the last row's lower half: after S5 is itself
    r.drag(4, 120.0f, 35.0f);
    r.up(4, 120.0f, 35.0f);
    EXPECT_TRUE(log.contains("on same!"));
    EXPECT_EQ(r.groupOrder(), (Names{"S3", "S1", "S2", "S4", "S5", "S6"}));
    EXPECT_EQ(r.tree->getMode(), AM_View_TreeGraph::k_TreeViewPaintMode_Hide);
    EXPECT_EQ(r.tree->getDragNode(), nullptr);
}

TEST(AM_View_TreeGraph, TheHeaderWalksUpAndScrollingPastTheEndSnapsBack) {
    TreeRig r;
    r.openGroup();
    r.tree->mouseWheel(0, 0, 0, -1.0f);
    EXPECT_EQ(r.tree->getScroll(), 1);
    EXPECT_EQ(r.tree->nodeAtY(0), r.find("S2"));
    r.tree->mouseWheel(0, 0, 0, -1.0f); // six children in five rows: one row of scroll at most
    EXPECT_EQ(r.tree->getScroll(), 1);
    r.tree->mouseWheel(0, 0, 0, 3.0f);
    EXPECT_EQ(r.tree->getScroll(), 0);

    const AM_Rect& b = r.tree->getBounds();
    r.tree->mouseDown(b.x + 50.0f, b.y + 10.0f, 0);
    EXPECT_EQ(r.tree->getRoot(), r.find("root"));
    r.tree->mouseDown(b.x + 50.0f, b.y + 10.0f, 0); // the top of the tree
    EXPECT_EQ(r.tree->getRoot(), r.find("root"));
}

TEST(AM_View_TreeGraph, MissingGraphicsAreLoggedAndTheRowsStillDraw) {
    koverlay::OverlayEditor editor(700.0f, 300.0f);
    editor.script("CONTROL type='Pane' name='Only' bounds='10 10 50 50' parent='root'\n");
    auto* tree = new AM_View_TreeGraph(editor.manager.get(), {400, 0, 260, 225});
    editor.top->addChild(tree, AM_ViewControl::kAllLayers, false);
    ktest::LogCapture log;
    AM_AGG_Context context(700, 300);
    tree->paint(context);
    EXPECT_TRUE(log.contains("no eye"));
    EXPECT_TRUE(log.contains("no icon"));
}

TEST(AM_View_TreeGraph, RowsOnPixels) {
    klabel::FallbackFont font;
    TreeRig r;
    AM_Colour back(nullptr, "back", 0x303840ffu), cell(nullptr, "cell", 0x506070ffu);
    AM_Colour chosen(nullptr, "chosen", 0x7090b0ffu), text(nullptr, "text", 0xf0f0f0ffu),
        border(nullptr, "b", 0xa0a0a0ffu);
    r.tree->setColour(&back, AM_View_TreeGraph::kBackGround);
    r.tree->setColour(&border, AM_View_TreeGraph::kBorder);
    r.tree->setColour(&text, AM_View_TreeGraph::kText);
    r.tree->setColour(&cell, AM_View_TreeGraph::kCellBack);
    r.tree->setColour(&chosen, AM_View_TreeGraph::kCellSelected);
    r.openGroup();
    r.manager->selectControl(r.find("S2"), true);
    AM_AGG_Context context(700, 300);
    context.clear();
    r.tree->paint(context);
    ktest::writePng("tree-graph", context);
    const auto px = [&](int x, int y) {
        return context.getPixels()[y * context.getRowLength() + x] & 0xffffffu;
    };
    const int x0 = 400, y0 = 24;
    EXPECT_EQ(px(x0 + 100, 10), 0x303840u);           // the header band: background only
    EXPECT_EQ(px(x0 + 200, y0 + 20), 0x506070u);      // a row
    EXPECT_EQ(px(x0 + 200, y0 + 40 + 20), 0x7090b0u); // the selected row
    EXPECT_EQ(px(x0 + 100, y0 + 40 * 5), 0x303840u);  // below the five rows
    EXPECT_EQ(px(x0 + 200, y0), 0xa0a0a0u);           // a row's top line in the border colour
    EXPECT_EQ(px(x0 + 200, y0 + 39), 0x000000u);      // its bottom line in black
    // The eye's pupil, 16 x 16 inset by 11 in the 38-unit content height.
    EXPECT_EQ(px(x0 + 2 + 11 + 8, y0 + 1 + 11 + 8), 0x202020u);
    // The miniature: the parent's outline in black somewhere after the eye and item icon.
    bool black = false, white = false, textPixels = false;
    for (int x = x0 + 2 + 38 + 16; x < x0 + 2 + 38 + 16 + 12 + 100; ++x)
        for (int y = y0 + 2; y < y0 + 38; ++y) {
            black = black || px(x, y) == 0x000000u;
            white = white || px(x, y) == 0xffffffu;
        }
    // The label ("A", the parameter behind the slider) right of the miniature, in the text colour.
    for (int x = x0 + 124; x < x0 + 220; ++x)
        for (int y = y0 + 2; y < y0 + 20; ++y)
            textPixels = textPixels || (px(x, y) >> 16) > 0xc0u;
    EXPECT_TRUE(black);
    EXPECT_TRUE(white);
    EXPECT_TRUE(textPixels);
}
