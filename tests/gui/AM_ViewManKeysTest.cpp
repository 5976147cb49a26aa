// Keyboard input of the view manager: undo keys, refusals, the input-busy flag, the skin-editing
// shortcuts, moving and deleting the selection, keyboard navigation and edit mode.
#include "ViewManInputRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using kvm::Editor;
using kvm::Log;
using kvm::PaintControl;

// A new editor has an empty undo history, yet both keys return true: the shortcut counts as
// handled because it was recognised, not because something was undone. Flag value 8 is Alt.
TEST(ViewManKeys, AltUWithNothingToUndoIsStillHandled) {
    Editor e;
    e.show();
    EXPECT_TRUE(e.manager->handleKeyEvent('u', 8));
    EXPECT_TRUE(e.manager->handleKeyEvent('r', 8));
}

// A press that a control takes starts tracking, and until the release the manager answers keys
// with false and one log line.
TEST(ViewManKeys, NoKeysWhileThePointerTracks) {
    ktest::LogCapture capture;
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    // This must be an ASSERT: if no control took the press, nothing would be tracked and the
    // refusal below would have no cause.
    ASSERT_TRUE(e.press(10, 10));
    EXPECT_FALSE(e.manager->handleKeyEvent('1', 0));
    EXPECT_TRUE(capture.contains("no key events while mousing please!\n"));
    e.release(10, 10);
}

TEST(ViewManKeys, EveryKeyReleasesTheInputBusyFlag) {
    // Each key path, then a press the control takes: a flag left set would refuse the press.
    Editor e;
    PaintControl* a = e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    // The receiver is built by hand instead of through e.add, so that both key flags are set
    // before it joins the tree and before show() runs. After show() the manager reports it as its
    // key receiver.
    PaintControl* receiver = new PaintControl(e.manager.get(), "receiver", {50, 0, 40, 40}, 0, &e.log);
    receiver->keyReceiver = true;
    receiver->takesKeys = true;
    e.top->addChild(receiver, AM_ViewControl::kAllLayers, false);
    e.show();
    ASSERT_EQ(e.manager->getKeyReceiver(), receiver);

    // First path: the manager itself handles the shortcut. The press that follows is the real
    // probe, since it is refused while the busy flag is set.
    EXPECT_TRUE(e.manager->handleKeyEvent('u', 8));
    EXPECT_TRUE(e.press(10, 10)) << "after Alt+U";
    e.release(10, 10);
    // Second path: the presses on a at (10, 10) made it the active control, so once it takes keys
    // it gets '5' ahead of the receiver.
    a->takesKeys = true;
    EXPECT_TRUE(e.manager->handleKeyEvent('5', 0));
    EXPECT_TRUE(e.press(10, 10)) << "after a key the active control took";
    e.release(10, 10);
    // Third path: a now declines the key, which falls through to the receiver. The character '6'
    // has code 54, hence the log line "key receiver 54".
    a->takesKeys = false;
    EXPECT_TRUE(e.manager->handleKeyEvent('6', 0));
    EXPECT_EQ(e.log.back(), "key receiver 54");
    EXPECT_TRUE(e.press(10, 10)) << "after a key the receiver took";
    e.release(10, 10);
    EXPECT_FALSE(e.manager->isInputBusy());
}

// One shortcut: the key, the exact name of the pane it toggles, and the text expected when that
// pane is not in the tree.
struct ShortcutCase {
    int32_t code;
    const char* pane;
    const char* absentText; // "" when nothing is said
};

class ViewManSkinShortcuts : public ::testing::TestWithParam<ShortcutCase> {};

// The test runs twice per shortcut, first with the pane in the tree and then without. The inner
// block ends the first editor before the second is made, so the second lookup cannot find the
// first editor's pane.
TEST_P(ViewManSkinShortcuts, TogglePresentPanesAndRefuseMissingOnes) {
    const ShortcutCase& c = GetParam();
    {
        Editor e(200, 120, 1.0f, true);
        PaintControl* pane = e.add(c.pane, {100, 10, 60, 60}, 0x808080FFu);
        e.show();
        // The pane starts hidden so that the first key has to show it and the second has to hide
        // it again.
        pane->setVisible(false, AM_ViewControl::kAllLayers, false);
        EXPECT_TRUE(e.manager->handleKeyEvent(c.code, 0));
        EXPECT_TRUE(pane->isVisible(false));
        // Showing the pane also raises it to layer 100. As the one raised control here, it sits at
        // index 0 of the z-layer table.
        EXPECT_EQ(pane->getZLayer(), 100);
        EXPECT_EQ(e.manager->getZLayerIndex(pane), 0);
        EXPECT_TRUE(e.manager->handleKeyEvent(c.code, 0));
        EXPECT_FALSE(pane->isVisible(false));
    }
    ktest::LogCapture capture;
    Editor e(200, 120, 1.0f, true);
    e.show();
    // A refusal may be written to standard output or to the log, so both are captured and joined
    // before the text is searched.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(e.manager->handleKeyEvent(c.code, 0));
    const std::string printed = testing::internal::GetCapturedStdout() + capture.joined();
    if (*c.absentText) {
        EXPECT_NE(printed.find(c.absentText), std::string::npos) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ViewManSkinShortcuts,
    ::testing::Values(ShortcutCase{'C', "*i*Colours", "no ColoursPane detected!\n"},
                      ShortcutCase{'i', "*i*Inspector", ""},
                      ShortcutCase{'x', "*i*XFormTools", "no XForms tool available"},
                      ShortcutCase{'t', "*i*TreeViewPane", "no TreeViewPane detected!\n"},
                      ShortcutCase{'p', "*i*GraphicsLab", "no GraphicsLab detected!\n"}));

// Code 8 is Backspace. The selection is made with a real click on a, so the test covers the path
// from pointer to selection to deletion.
TEST(ViewManKeys, BackspaceDeletesTheSelectionAsOneUndoStep) {
    Editor e(200, 120, 1.0f, true);
    PaintControl* a = e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.add("b", {50, 0, 40, 40}, 0xFF0000FFu);
    e.show(true);
    e.press(10, 10);
    e.release(10, 10);
    ASSERT_EQ(e.manager->getSelectionHead(), a);
    EXPECT_TRUE(e.manager->handleKeyEvent(8, 0));
    EXPECT_EQ(AM_GuiObject::findDescendantByName(e.top, "a"), nullptr);
    EXPECT_EQ(e.undoRecords(), 1);
    EXPECT_EQ(e.manager->getSelectionHead(), nullptr);
    e.manager->undo();
    // Undo puts the same object back, not a copy, so the deleted control has to stay alive for as
    // long as the undo record can restore it.
    EXPECT_EQ(AM_GuiObject::findDescendantByName(e.top, "a"), a);
    // Undo restored the control but not its selection, so a second Backspace has nothing to delete
    // and reports false.
    EXPECT_FALSE(e.manager->handleKeyEvent(8, 0)) << "nothing selected";
}

// Code 9 is Tab, which steps from one selected control to the next. With two selected there is no
// single starting point, so the key is refused and the selection stays as it was.
TEST(ViewManKeys, TabWithTwoSelectedDoesNothing) {
    Editor e(200, 120, 1.0f, true);
    PaintControl* a = e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    PaintControl* b = e.add("b", {50, 0, 40, 40}, 0xFF0000FFu);
    PaintControl* c = e.add("c", {100, 0, 40, 40}, 0xFF0000FFu);
    e.show(true);
    e.manager->selectControl(a, true);
    e.manager->selectControl(b, true);
    EXPECT_FALSE(e.manager->handleKeyEvent(9, 0));
    EXPECT_TRUE(a->isSelected() && b->isSelected());
    // Dropping a leaves b as the sole selection. Tab then moves on to c and deselects b, so
    // exactly one step is taken.
    e.manager->selectControl(a, false);
    EXPECT_TRUE(e.manager->handleKeyEvent(9, 0));
    EXPECT_TRUE(c->isSelected());
    EXPECT_FALSE(b->isSelected());
}

// Code 29 moves right and 31 down, one unit per key: three rights and one down take a from (10,
// 10) to (13, 11).
TEST(ViewManKeys, ArrowsMoveTheSelectionWithOneMoveRecordPerRun) {
    Editor e(200, 120, 1.0f, true);
    PaintControl* a = e.add("a", {10, 10, 40, 40}, 0xFF0000FFu);
    e.add("b", {100, 10, 40, 40}, 0xFF0000FFu);
    e.show(true);
    e.manager->selectControl(a, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(e.manager->handleKeyEvent(29, 0));
    EXPECT_TRUE(e.manager->handleKeyEvent(31, 0));
    EXPECT_EQ(a->getBounds().x, 13.0f);
    EXPECT_EQ(a->getBounds().y, 11.0f);
    e.press(120, 20); // the next press commits the run
    e.release(120, 20);
    // Four key presses end up in one record, and the press on b adds none of its own. A single
    // undo therefore takes a all the way back to (10, 10).
    EXPECT_EQ(e.undoRecords(), 1);
    e.manager->undo();
    EXPECT_EQ(a->getBounds().x, 10.0f);
    EXPECT_EQ(a->getBounds().y, 10.0f);
}

TEST(ViewManKeys, NavigationStaysInTheAnchorsRow) {
    ktest::LogCapture capture;
    Editor e(300, 200);
    PaintControl* a = e.add("a", {0, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* tall = e.add("tall", {30, 0, 20, 40}, 0xFF0000FFu);
    PaintControl* c = e.add("c", {60, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* d = e.add("d", {90, 0, 20, 20}, 0xFF0000FFu);
    // Nearer to the tall control than c, but below the first control's row.
    PaintControl* low = e.add("low", {50, 30, 10, 20}, 0xFF0000FFu);
    // The controls decline the mouse because no release follows the press at (5, 5), and keys are
    // refused while a press is tracked. The press still makes a the starting point.
    for (PaintControl* k : {a, tall, c, d, low})
        k->navigable = true, k->takesMouse = false;
    e.show();
    e.press(5, 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(e.manager->handleKeyEvent(29, 0));
    EXPECT_EQ(e.manager->getActiveControl(), d);
    // The anchor stays on a while the active control moves on. The row is judged against a, which
    // spans y 0 to 20, so low, starting at y 30, is passed over even though it overlaps tall,
    // which reaches y 40.
    EXPECT_EQ(e.manager->getNavigationAnchor(), a);
    EXPECT_TRUE(capture.contains("nearest is tall"));
    EXPECT_TRUE(capture.contains("nearest is c"));
    EXPECT_FALSE(capture.contains("nearest is low"));
    // Left comes back along the same row.
    EXPECT_TRUE(e.manager->handleKeyEvent(28, 0));
    EXPECT_EQ(e.manager->getActiveControl(), c);
}

TEST(ViewManKeys, FFlipsFirstClickSelectsWithoutPainting) {
    Editor e(200, 120, 1.0f, true);
    PaintControl* a = e.add("a", {10, 10, 40, 40}, 0xFF0000FFu);
    e.show(true);
    const bool before = e.manager->getFirstClickSelects();
    // Something must be dirty beforehand, otherwise a paint count of zero after 'f' would prove
    // nothing. The same dirty area is then painted by 'h'.
    a->invalidate();
    EXPECT_TRUE(e.manager->handleKeyEvent('f', 0));
    EXPECT_NE(e.manager->getFirstClickSelects(), before);
    EXPECT_EQ(e.count("paint"), 0);
    EXPECT_TRUE(e.manager->handleKeyEvent('h', 0));
    EXPECT_GT(e.count("paint"), 0) << "other shortcuts paint what is dirty at once";
}

TEST(ViewManKeys, EscapeLeavesEditModeAndTheControlsRejoinTheTimerChain) {
    Editor e(200, 120, 1.0f, true);
    PaintControl* a = e.add("a", {10, 10, 40, 40}, 0xFF0000FFu);
    a->setWantsTimer(true);
    e.show();
    e.manager->setEditMode(true);
    EXPECT_TRUE(e.manager->isEditMode());
    // Edit mode empties the timer chain, so controls get no timer calls while they are being
    // edited. Escape, code 27, has to link them again.
    EXPECT_EQ(e.manager->getTimerChainHead(), nullptr);
    EXPECT_TRUE(e.manager->handleKeyEvent(27, 0));
    EXPECT_FALSE(e.manager->isEditMode());
    EXPECT_EQ(e.manager->getTimerChainHead(), a);
    e.manager->onTimer();
    // Exactly one call is expected, so a control linked into the chain twice on leaving edit mode
    // would fail here.
    EXPECT_EQ(e.count("timer a"), 1);
}

} // namespace

TEST(ViewManKeys, ControlZUndoesAndControlShiftZOrControlYRedo) {
    struct Case {
        int32_t code;
        uint32_t flags;
        const char* wanted; // the manager's log line, nullptr: neither
    };
    // The flags are bits: 1 is Shift, 4 Control and 8 Alt, so 5 is Control with Shift and turns
    // 'Z' from undo into redo. Both letter cases count, and 'Z' without a modifier is left
    // unhandled.
    const Case cases[] = {{'Z', 4, "undo!\n"}, {'z', 4, "undo!\n"}, {'Z', 5, "redo!\n"}, {'Y', 4, "redo!\n"},
                          {'y', 4, "redo!\n"}, {'Z', 0, nullptr},   {'U', 8, "undo!\n"}, {'R', 8, "redo!\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " flags " + std::to_string(c.flags));
        Editor e;
        e.show();
        // The capture starts after show(), so the lines it holds come from the key alone.
        ktest::LogCapture capture;
        const bool handled = e.manager->handleKeyEvent(c.code, c.flags);
        EXPECT_EQ(handled, c.wanted != nullptr);
        // Both lines are checked in each case, so a redo that also logged an undo would fail, as
        // would a plain 'Z' that logged either.
        EXPECT_EQ(capture.contains("undo!\n"), c.wanted && std::string(c.wanted) == "undo!\n");
        EXPECT_EQ(capture.contains("redo!\n"), c.wanted && std::string(c.wanted) == "redo!\n");
    }
}
