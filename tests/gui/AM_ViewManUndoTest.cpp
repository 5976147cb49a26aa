/*
 * Runs edits of a single float through the view manager's undo history and checks what undo and
 * redo make of it. An edit opens a record, changes the value and commits with addUndo(), in that
 * order, since a record that finds no change is thrown away. Committed records form a chain of
 * siblings in which undo() and redo() move back and forth, and a new edit cuts off whatever was
 * undone. Counters of destroyed records and controls show who owns what, and slot 0 of the two
 * buttons shows whether undo or redo is on offer.
 */
#include "gui/AM_ViewMan.h"

#include "ViewManRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace viewmanundotest {

using kviewman::closeEditor;
using kviewman::TestControl;
using kviewman::TestViewMan;
using kviewman::ValueUndo;

// The fixture never tells the manager which control is which button or which graphic is which
// highlight. They are only put into the control tree and the graphics list, so the names given in
// SetUp() have to tell them apart.
class AM_ViewManUndo : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new TestViewMan(&vi, "Undo");
        top = new TestControl(manager, "top");
        undoButton = new TestControl(manager, "UndoButton");
        redoButton = new TestControl(manager, "RedoButton");
        manager->registerControlObject(top, nullptr);
        top->addChild(undoButton);
        top->addChild(redoButton);
        undoHighlight = new kviewman::PlainGraphic(manager, "UndoHighlight", 0);
        redoHighlight = new kviewman::PlainGraphic(manager, "RedoHighlight", 0);
        manager->addGraphic(undoHighlight);
        manager->addGraphic(redoHighlight);
    }
    void TearDown() override { closeEditor(manager); }

    // One committed edit of value to v.
    void edit(float v) {
        // The record is created while the old value is still in place, so that undo has something
        // to return to. Assigning first would make the record see no change.
        manager->openUndo(new ValueUndo("Change Parameter", &value));
        value = v;
        manager->addUndo();
    }
    // Counts applied and undone records alike, because undone ones stay in the chain until a new
    // edit cuts them.
    int historyLength() const {
        int n = 0;
        for (AM_Tree* r = manager->getUndoHistory(); r; r = r->getNextSibling())
            ++n;
        return n;
    }

    AM_View_Interface vi;
    TestViewMan* manager = nullptr;
    TestControl *top = nullptr, *undoButton = nullptr, *redoButton = nullptr;
    AM_Graphic *undoHighlight = nullptr, *redoHighlight = nullptr;
    float value = 0.0f;
};

TEST_F(AM_ViewManUndo, ThirtyOneEditsKeepTheLastThirty) {
    for (int i = 1; i <= 31; ++i)
        edit(static_cast<float>(i));
    EXPECT_EQ(historyLength(), 30);
    // Forty steps are more than the thirty kept records, so the extra ten must do nothing. The
    // oldest record left is the edit from 1 to 2, which is why the value ends at 1.
    for (int i = 0; i < 40; ++i)
        manager->undo();
    // The oldest edit (0 to 1) is gone: undoing everything stops at 1.
    EXPECT_EQ(value, 1.0f);
    EXPECT_FALSE(manager->canUndo());
    EXPECT_TRUE(manager->canRedo());
    for (int i = 0; i < 40; ++i)
        manager->redo();
    EXPECT_EQ(value, 31.0f);
}

TEST_F(AM_ViewManUndo, ANewEditCutsTheRedoPart) {
    // The counter is shared by the whole test program, so only the difference from this starting
    // point means anything.
    const int destroyedBefore = ValueUndo::destroyed();
    edit(1);
    edit(2);
    edit(3);
    manager->undo();
    manager->undo();
    EXPECT_EQ(value, 1.0f);
    edit(10);
    // Edits 2 and 3 had been undone when 10 was committed, so those two records are destroyed. The
    // record for 1 and the new one remain.
    EXPECT_EQ(ValueUndo::destroyed() - destroyedBefore, 2);
    EXPECT_EQ(historyLength(), 2);
    EXPECT_FALSE(manager->canRedo());
    manager->redo();
    EXPECT_EQ(value, 10.0f);
    manager->undo();
    EXPECT_EQ(value, 1.0f);
    manager->undo();
    EXPECT_EQ(value, 0.0f);
    // All undone, then a new edit: the whole chain goes.
    edit(5);
    EXPECT_EQ(historyLength(), 1);
    // The records for 1 and 10 go as well, which makes 2 + 2 = 4.
    EXPECT_EQ(ValueUndo::destroyed() - destroyedBefore, 4);
}

TEST_F(AM_ViewManUndo, UndoWithNothingAppliedStillRefreshesTheButtons) {
    ktest::LogCapture log;
    manager->undo();
    EXPECT_TRUE(log.contains("undo!\n"));
    EXPECT_EQ(undoButton->redraws, 1);
    EXPECT_EQ(redoButton->redraws, 1);
    EXPECT_EQ(undoButton->slot0, nullptr);

    edit(4);
    EXPECT_EQ(undoButton->slot0, undoHighlight);
    EXPECT_EQ(redoButton->slot0, nullptr);
    manager->undo();
    EXPECT_EQ(undoButton->slot0, nullptr);
    EXPECT_EQ(redoButton->slot0, redoHighlight);
    // Only the increase matters here, as the edit and the first undo have already redrawn the
    // button an unstated number of times.
    const int redraws = undoButton->redraws;
    manager->undo(); // nothing applied
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(undoButton->redraws, redraws + 1);
    EXPECT_EQ(redoButton->slot0, redoHighlight);
}

TEST_F(AM_ViewManUndo, AGestureWithoutChangeLeavesTheHistoryAsItWas) {
    edit(1);
    edit(2);
    manager->undo();
    AM_Tree* first = manager->getUndoHistory();
    const int destroyedBefore = ValueUndo::destroyed();
    manager->openUndo(new ValueUndo("Change Parameter", &value));
    manager->addUndo(); // value unchanged
    // The one destroyed record is the new one. The check for a change has to come before the redo
    // part is cut, or an idle click would cost the user the redo.
    EXPECT_EQ(ValueUndo::destroyed() - destroyedBefore, 1);
    EXPECT_EQ(manager->getUndoHistory(), first);
    EXPECT_EQ(historyLength(), 2);
    EXPECT_EQ(manager->getPendingUndo(), nullptr);
    EXPECT_TRUE(manager->canRedo()); // the redo part survived
    manager->redo();
    EXPECT_EQ(value, 2.0f);
}

TEST_F(AM_ViewManUndo, AGroupIsOneStepWithEditPropagationOff) {
    float other = 0.0f;
    bool propagateDuringStep = true;
    manager->setPropagateEdits(true);
    // Records opened with no commit between them join one step. That gives a history of length 1,
    // and a single undo brings both floats back.
    manager->openUndo(new ValueUndo("Move", &value, &propagateDuringStep, manager));
    manager->openUndo(new ValueUndo("Move", &other, &propagateDuringStep, manager));
    manager->openUndo(new ValueUndo("Move", &other));
    value = 5;
    other = 7;
    manager->addUndo();
    EXPECT_EQ(historyLength(), 1);
    EXPECT_EQ(manager->getUndoHistory()->countChildren(), 2u);

    manager->undo();
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(other, 0.0f);
    EXPECT_FALSE(propagateDuringStep);
    EXPECT_TRUE(manager->shouldPropagateEdits()); // restored after the step
    // The flag is set to true again so that a false after redo can only have been written during
    // the redo step.
    propagateDuringStep = true;
    manager->redo();
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(other, 7.0f);
    EXPECT_FALSE(propagateDuringStep);
    EXPECT_TRUE(manager->getPropagateEditsFlag());
}

TEST_F(AM_ViewManUndo, AHeldRecordIsCommittedByTheNextUndoAndDrawsWhenDirty) {
    // No addUndo() follows here; the record stays pending under the hold. The history length of 1
    // at the end shows that undo() did the commit itself.
    manager->openUndo(new ValueUndo("Wheel", &value));
    value = 3;
    manager->setUndoHold(true);
    EXPECT_TRUE(manager->isUndoHeld());
    manager->markDirty();
    manager->undo(); // commits the held record first, then undoes it
    EXPECT_FALSE(manager->isUndoHeld());
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(manager->draws, 1);
    EXPECT_EQ(historyLength(), 1);
}

TEST_F(AM_ViewManUndo, FlushingDestroysEveryRecordOnceAHeldControlIncluded) {
    ktest::LogCapture log;
    int controlDeaths = 0;
    const int destroyedBefore = ValueUndo::destroyed();
    edit(1);
    edit(2);
    // A deletion: the removed control lives in its record only.
    manager->openUndo(new kviewman::HoldingUndo(new kviewman::CountedControl(manager, &controlDeaths)));
    manager->addUndo();
    // This record is never committed. Together with the two edits it makes the three destroyed
    // records, so a flush has to cover the pending one too.
    manager->openUndo(new ValueUndo("pending", &value));
    manager->flushUndoHistory();
    EXPECT_TRUE(log.contains("flushing Undo History"));
    EXPECT_EQ(ValueUndo::destroyed() - destroyedBefore, 3);
    EXPECT_EQ(controlDeaths, 1);
    EXPECT_EQ(manager->getUndoHistory(), nullptr);
    EXPECT_EQ(manager->getPendingUndo(), nullptr);
    EXPECT_EQ(undoButton->slot0, nullptr);
    // A second flush finds nothing and must not delete the control again.
    manager->flushUndoHistory();
    EXPECT_EQ(controlDeaths, 1);
}

TEST_F(AM_ViewManUndo, ShutdownFlushesTheHistory) {
    int controlDeaths = 0;
    manager->openUndo(new kviewman::HoldingUndo(new kviewman::CountedControl(manager, &controlDeaths)));
    manager->addUndo();
    // Closing destroys the manager, and the control held by the record has to go with it. The
    // pointer is stale from here until a new manager is assigned.
    closeEditor(manager);
    EXPECT_EQ(controlDeaths, 1);
    manager = new TestViewMan(&vi, "Undo"); // for TearDown
}

} // namespace viewmanundotest
