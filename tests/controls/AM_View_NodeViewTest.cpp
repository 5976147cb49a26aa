// The node tree view over a stack built here: rows and folding, the eye and painted visibility,
// selection by click, Shift and drags, moving nodes before, after and into others, walking into a
// node and back, scrolling, renaming through a text input, and a stack deleted under the view.
#include "controls/DesignerRig.h"

#include "controls/AM_View_NodeView.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_View_StackElement.h"
#include "graphics/AM_View_StackGraphic.h"
#include "gui/ScriptedNativeDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kdesign::Editor;

namespace {

// Root R: folder F1 (images i1, i2), image i3, empty folder F2. The view (0, 0, 240, 240) shows
// five rows of 40 below a header of 24: F1 24..64, i1 64..104, i2 104..144, i3 144..184, F2 184..224.
struct TreeRig {
    TreeRig() {
        red = e.solid("red", 0xff0000ffu, 10, 10);
        stack = new AM_View_StackGraphic(e.manager.get(), 0);
        e.manager->addGraphic(stack);
        e.solid("after", 0x00ff00ffu, 4, 4); // the stack is never the list's tail
        root = folder("R");
        stack->addElement(root);
        f1 = folder("F1", root);
        i1 = image("i1", f1);
        i2 = image("i2", f1);
        i3 = image("i3", root);
        f2 = folder("F2", root);
        view = e.add<AM_View_NodeView>({0, 0, 240, 240});
        view->setRoot(root);
        e.show();
    }
    AM_View_StackFolder* folder(const char* n, AM_ViewNode* parent = nullptr) {
        auto* f = new AM_View_StackFolder;
        f->setName(n);
        if (parent) parent->addChild(f);
        return f;
    }
    AM_View_StackImage* image(const char* n, AM_ViewNode* parent) {
        auto* i = new AM_View_StackImage;
        i->setGraphic(red, nullptr);
        i->setName(n);
        parent->addChild(i);
        return i;
    }
    std::string rows() const {
        std::string out;
        for (const auto& r : view->listRows())
            out += std::string(out.empty() ? "" : " ") + std::to_string(r.depth) + r.node->getName();
        return out;
    }
    static std::string names(AM_Tree* first) {
        std::string out;
        for (AM_Tree* n = first; n; n = n->getNextSibling())
            out += std::string(out.empty() ? "" : " ") + n->getName();
        return out;
    }
    // A move: press on the row at pressY, drag and release at dropY.
    void move(float pressY, float dropY) {
        e.press(120, pressY);
        e.drag(120, dropY);
        e.release(120, dropY);
    }
    Editor e;
    kdesign::SolidGraphic* red = nullptr;
    AM_View_StackGraphic* stack = nullptr;
    AM_View_StackFolder *root = nullptr, *f1 = nullptr, *f2 = nullptr;
    AM_View_StackImage *i1 = nullptr, *i2 = nullptr, *i3 = nullptr;
    AM_View_NodeView* view = nullptr;
};

} // namespace

TEST(NodeView, ListsRowsDepthFirstAndTheTriangleFoldsAFolder) {
    TreeRig r;
    EXPECT_EQ(r.rows(), "0F1 1i1 1i2 0i3 0F2");
    // F1 at depth 0: its triangle ends before 0 x 32 + 40 + 10; the eye square is the first 40.
    EXPECT_FALSE(r.e.press(45, 44));
    r.e.release(45, 44);
    EXPECT_TRUE(r.f1->isCollapsed());
    EXPECT_EQ(r.rows(), "0F1 0i3 0F2");
    r.e.press(60, 64 + 20); // i3 moved up into the second row
    r.e.release(60, 84);
    EXPECT_TRUE(r.i3->isSelected());
    // An empty folder has no triangle: the same place selects it.
    r.e.press(45, 104 + 20);
    r.e.release(45, 124);
    EXPECT_FALSE(r.f2->isCollapsed());
    EXPECT_TRUE(r.f2->isSelected());
}

TEST(NodeView, FoldersShowATrianglePointingDownOrRightAfterTheEyeSquare) {
    TreeRig r;
    auto* white = new AM_Colour(r.e.manager.get(), "cells", 0xffffffffu);
    r.e.manager->addColour(white);
    r.view->setColour(white, AM_View_NodeView::kCellBack);
    r.view->setColour(white, AM_View_NodeView::kCellSelected);
    r.view->invalidate();
    r.e.paint();
    // F1's row: the rest starts after the 38-unit eye square at x 40, the triangle 16 units down.
    EXPECT_EQ(r.e.pixel(45, 45), 0xff000000u);
    EXPECT_EQ(r.e.pixel(45, 52), 0xffffffffu);
    EXPECT_EQ(r.e.pixel(45, 85), 0xffffffffu) << "an image has no triangle";
    r.f1->setCollapsed(true);
    r.view->invalidate();
    r.e.paint();
    EXPECT_EQ(r.e.pixel(43, 46), 0xff000000u);
    EXPECT_EQ(r.e.pixel(48, 42), 0xffffffffu);
}

TEST(NodeView, TheEyeHidesAndADragAcrossRowsPaintsTheSameState) {
    TreeRig r;
    ktest::LogCapture log;
    EXPECT_TRUE(r.e.press(10, 164));
    EXPECT_TRUE(r.i3->isHidden());
    EXPECT_EQ(r.view->getPaintMode(), AM_View_NodeView::kPaintHide);
    r.e.drag(10, 204);
    r.e.release(10, 204);
    EXPECT_TRUE(r.f2->isHidden());
    EXPECT_FALSE(r.i2->isHidden());
    EXPECT_TRUE(log.contains("TOUCH i3"));
    // Pressing the eye of a hidden row shows it and paints "show".
    r.e.press(10, 204);
    EXPECT_FALSE(r.f2->isHidden());
    r.e.drag(10, 164);
    r.e.release(10, 164);
    EXPECT_FALSE(r.i3->isHidden());
}

TEST(NodeView, ShiftClickDeselectsASelectedNodeAndTheDragDeselectsThoseItPasses) {
    TreeRig r;
    r.e.press(120, 84);
    r.e.release(120, 84);
    r.e.press(120, 164, 1); // Shift adds i3
    r.e.release(120, 164);
    r.e.press(120, 204, 1);
    r.e.release(120, 204);
    ASSERT_TRUE(r.i1->isSelected() && r.i3->isSelected() && r.f2->isSelected());
    EXPECT_TRUE(r.e.press(120, 164, 1));
    EXPECT_FALSE(r.i3->isSelected());
    EXPECT_EQ(r.view->getPaintMode(), AM_View_NodeView::kPaintDeselect);
    r.e.drag(120, 204);
    r.e.release(120, 204);
    EXPECT_FALSE(r.f2->isSelected());
    EXPECT_TRUE(r.i1->isSelected());
    // A plain click on an unselected row selects it alone.
    r.e.press(120, 124);
    r.e.release(120, 124);
    EXPECT_TRUE(r.i2->isSelected());
    EXPECT_FALSE(r.i1->isSelected());
}

TEST(NodeView, DropsGoBeforeAfterOrIntoTheRowByTheHalfTheyLandOn) {
    struct Case {
        const char* what;
        float pressY, dropY;
        const char* logLine;
        const char* rootChildren;
        const char* f1Children;
        const char* f2Children;
    };
    const Case cases[] = {
        {"into an empty folder", 164, 214, "inserting into folder F2", "F1 F2", "i1 i2", "i3"},
        {"before a row, upper half", 204, 70, "inserting before i1", "F1 i3", "F2 i1 i2", ""},
        {"after a plain row", 84, 174, "inserting after i3", "F1 i3 i1 F2", "i2", ""},
        {"into a folder with children", 164, 54, "inserting into folder before i1", "F1 F2", "i3 i1 i2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeRig r;
        ktest::LogCapture log;
        r.move(c.pressY, c.dropY);
        EXPECT_TRUE(log.contains(c.logLine));
        EXPECT_EQ(TreeRig::names(r.root->getFirstChild()), c.rootChildren);
        EXPECT_EQ(TreeRig::names(r.f1->getFirstChild()), c.f1Children);
        EXPECT_EQ(TreeRig::names(r.f2->getFirstChild()), c.f2Children);
        EXPECT_EQ(r.view->getActiveNode(), nullptr);
        EXPECT_EQ(r.view->getPaintMode(), AM_View_NodeView::kPaintHide);
    }
}

TEST(NodeView, AFolderDroppedOnItsOwnDescendantCollidesAndStays) {
    TreeRig r;
    ktest::LogCapture log;
    r.move(44, 134); // F1 onto the lower half of i2
    EXPECT_TRUE(log.contains("Collision: on same!"));
    EXPECT_FALSE(log.contains("inserting"));
    EXPECT_EQ(r.rows(), "0F1 1i1 1i2 0i3 0F2");
    EXPECT_FALSE(r.view->canDropOn(r.f1, r.f1));
    EXPECT_TRUE(r.view->canDropOn(r.i3, r.f1));
}

TEST(NodeView, TheLastSquareWalksIntoANodeAndUpWalksBack) {
    TreeRig r;
    EXPECT_FALSE(r.e.press(230, 44));
    r.e.release(230, 44);
    EXPECT_EQ(r.view->getRoot(), r.f1);
    EXPECT_EQ(r.rows(), "0i1 0i2");
    // The last square of a row without children selects it instead.
    r.e.press(230, 44);
    r.e.release(230, 44);
    EXPECT_EQ(r.view->getRoot(), r.f1);
    EXPECT_TRUE(r.i1->isSelected());
    EXPECT_FALSE(r.e.press(10, 10)); // "up"
    EXPECT_EQ(r.view->getRoot(), r.root);
    // At the top there is nothing further up; a press elsewhere in the header deselects.
    r.e.press(10, 10);
    EXPECT_EQ(r.view->getRoot(), r.root);
    r.e.press(120, 10);
    EXPECT_FALSE(r.i1->isSelected());
}

TEST(NodeView, ScrollingPastTheEndClampsAndRowsPastTheListLog) {
    TreeRig r;
    for (int i = 0; i < 4; ++i)
        r.image(("x" + std::to_string(i)).c_str(), r.root);
    ASSERT_EQ(r.view->listRows().size(), 9u);
    r.e.wheel(120, 100, -10);
    EXPECT_EQ(r.view->getScroll(), 4); // 9 rows, 5 visible: the last row at the bottom
    r.e.wheel(120, 100, 2);
    EXPECT_EQ(r.view->getScroll(), 2);
    r.e.wheel(120, 100, 5);
    EXPECT_EQ(r.view->getScroll(), 0);

    TreeRig small;
    small.f1->setCollapsed(true);
    small.root->getFirstChild()->getNextSibling()->unlink(); // i3 out: F1 and F2 remain
    delete small.i3;
    ktest::LogCapture log;
    EXPECT_EQ(small.view->nodeAt(4 * 40 + 5), nullptr);
    EXPECT_TRUE(log.contains("nthObject > numNodes 4 - 2"));
    EXPECT_EQ(small.view->nodeAt(1 * 40 + 5), small.f2);
}

TEST(NodeView, ADoubleClickRenamesThroughATextInputAndACancelKeepsTheName) {
    ktest::ScriptedNativeDialogs dialogs; // outlives the editor
    TreeRig r;
    r.e.manager->setNativeDialogs(&dialogs);
    r.e.doubleClick(120, 164);
    ASSERT_TRUE(r.view->isRenamePending());
    EXPECT_EQ(r.e.manager->getTextInputControl(), r.view);
    EXPECT_EQ(r.e.manager->getTextInputMaxLength(), 32);
    ASSERT_NE(dialogs.open, nullptr);
    EXPECT_EQ(dialogs.open->items[1003], "i3");
    dialogs.open->items[1003] = "glow layer";
    dialogs.open->press(1);
    EXPECT_STREQ(r.i3->getName(), "glow layer");
    EXPECT_FALSE(r.view->isRenamePending());

    r.e.doubleClick(120, 204);
    ASSERT_NE(dialogs.open, nullptr);
    dialogs.open->items[1003] = "dropped";
    dialogs.open->press(2);
    EXPECT_STREQ(r.f2->getName(), "F2");
    EXPECT_FALSE(r.view->isRenamePending());
    r.e.manager->setNativeDialogs(nullptr);
}

TEST(NodeView, AStackDeletedUnderTheViewLeavesItEmpty) {
    TreeRig r;
    r.e.press(120, 84); // i1 becomes the active node of a move
    ASSERT_EQ(r.view->getActiveNode(), r.i1);
    r.stack->unlink();
    delete r.stack;
    EXPECT_EQ(r.view->getRoot(), nullptr);
    EXPECT_EQ(r.view->getActiveNode(), nullptr);
    r.e.drag(120, 164);
    r.e.release(120, 164);
    r.view->invalidate();
    r.e.paint();
    EXPECT_TRUE(r.view->listRows().empty());
}
