// Keyboard input: the native text input's keys, undo and redo, the skin-editing shortcuts, keys of
// the active control, keyboard navigation between controls and the key receiver; edit mode.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ScopedValue.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kLeft = AM_ViewInputRouting::kLeft, kRight = AM_ViewInputRouting::kRight,
                  kUp = AM_ViewInputRouting::kUp, kDown = AM_ViewInputRouting::kDown;

// The end of the chain is found first, because unlinking takes the pane out of the chain that is
// walked. From A, pane, B, C the result is A, B, C, pane.
void moveBehindSiblings(AM_ViewControl* pane) {
    AM_Tree* last = pane;
    while (last->getNextSibling())
        last = last->getNextSibling();
    // A pane that is already last must not go on: it would be unlinked and then appended to
    // itself.
    if (last == pane) return;
    pane->unlink();
    last->appendSibling(pane);
}

} // namespace

bool AM_ViewMan::handleKeyEvent(int32_t code, uint32_t flags) {
    // An open text input gets the key before the busy test, and its answer is final: a key it does
    // not use is not tried as a shortcut or passed to a control.
    if (dialogs.isNativeDialogOpen()) return handleTextInputKey(code, flags);
    if (input.isBusy()) {
        AM_printMessage("not taking Key Event");
        return false;
    }
    AM_printMessage("AM_ViewMan::handleKeyEvent");
    // Released on every return: a flag left set would refuse every later press, wheel and key.
    AM_ScopedValue<bool> busy(input.busyFlag(), true, false);
    AM_ScopedValue<int32_t> phase(input.phaseSlot(), 8, 0);
    // Stored ahead of the two refusals below, so the modifiers are up to date even when the key
    // itself is not taken.
    input.setModifiers(flags);
    if (paintSchedule.getExclusion().width > 0.0f) return false;
    if (input.isTracking()) {
        std::printf("no key events while mousing please!\n");
        AM_printMessage("no key events while mousing please!\n");
        return false;
    }
    // Control+Z undoes, Control+Shift+Z and Control+Y redo, as in every editor; the window layer
    // gives letters in either case.
    if ((flags & 4u) && !(flags & 8u) && (code == 'z' || code == 'Z' || code == 'y' || code == 'Y')) {
        // For Z the lowest flag bit decides: flags 4 undoes, flags 5 redoes. Y lands in the else
        // branch and redoes with or without that bit.
        if ((code == 'z' || code == 'Z') && !(flags & 1u))
            undo();
        else
            redo();
        return true;
    }
    // Every key with this bit is consumed, also one that is neither R nor U, so none of them
    // reaches the skin shortcuts or the active control.
    if (flags & 8u) {
        if (code == 'r' || code == 'R')
            redo();
        else if (code == 'u' || code == 'U')
            undo();
        return true;
    }
    if (description.skinTools) {
        // A shortcut commits unless it clears this, as the 'f' switch does.
        bool commit = true;
        const bool result = runShortcut(code, flags, commit);
        if (commit) {
            // While undoHold is set the pending step stays open, so a run of arrow moves gathers
            // in one undo step instead of one per key press.
            if (pendingUndo && !undoHold) addUndo();
            if (hasDirtyRegion()) drawNow();
        }
        // With the skin tools on, the key ends here whatever the result. The active control sees
        // it only through the default case of runShortcut, and the key receiver does not see it.
        return result;
    }
    // The active control has the first say. Arrows it leaves unused move to a neighbour, and other
    // unused keys go on to the key receiver.
    if (AM_ViewControl* active = activeViewControl()) {
        if (active->dispatchKey(code, flags)) return true;
        if (AM_ViewInputRouting::isArrow(code)) return navigate(code, flags);
        // A key that is no arrow ends the run of arrow steps, so the next arrow starts without the
        // axis kept by navigate.
        input.clearNavigationAxis();
        return input.getKeyReceiver() ? passKeyToReceiver(code, flags) : false;
    }
    return input.getKeyReceiver() ? passKeyToReceiver(code, flags) : false;
}

bool AM_ViewMan::handleTextInputKey(int32_t code, uint32_t flags) {
    (void)flags;
    int32_t cancelMode = 0;
    switch (dialogs.textInputKey(code, cancelMode)) {
    case AM_ViewDialogs::TextKey::kCommit:
        commitTextInputIfOpen();
        return true;
    case AM_ViewDialogs::TextKey::kCancel:
        cancelTextInputIfOpen(cancelMode);
        return true;
    default:
        return false;
    }
}

bool AM_ViewMan::passKeyToReceiver(int32_t code, uint32_t flags) {
    AM_ViewControl* receiver = input.getKeyReceiver();
    return receiver ? receiver->handleValueKey(code, flags) : false;
}

// Only the exact text YES switches it on; a missing preference counts as off.
bool AM_ViewMan::isKeyControlEnabled() {
    const char* value = readPreference("AllViews", "KeyControl", 0);
    return value && std::strcmp(value, "YES") == 0;
}

void AM_ViewMan::setKeyControlEnabled(bool on) {
    setPreference("AllViews", "KeyControl", on ? "YES" : "NO", 0, 0, true);
}

bool AM_ViewMan::hasMultipleSelection() const {
    const AM_ViewControl* head = getSelectionHead();
    return head && head->getNextSelected();
}

// The mode changes only when the top control has a child to carry the flag. Without one, editMode
// keeps its old value, while the timer chain is updated all the same.
void AM_ViewMan::setEditMode(bool on) {
    AM_ViewControl* root = topControl();
    AM_ViewControl* first = root ? root->getFirstChildControl() : nullptr;
    if (first) {
        // A skin loaded for editing already carries the flag: the mode follows the request.
        if (first->hasEditFlag() != on) first->setScriptPersistent(on);
        editMode = on;
    }
    updateTimerChain();
    if (root) root->invalidate();
}

// ---------------------------------------------------------------- skin tools

bool AM_ViewMan::togglePane(const char* paneName) {
    return showToolPane(paneName, false, false);
}

// Toggles the pane: a visible one is hidden, a hidden one shown. The result tells whether the pane
// was found, not whether it is now visible, and the callers use false to report a missing tool.
// With raiseFirst a layer below 100 is lifted to 100 and a higher one kept, even if the pane is
// then hidden; without it the layer is set to exactly 100, and only on showing.
bool AM_ViewMan::showToolPane(const char* paneName, bool raiseFirst, bool sendInspector) {
    AM_ViewControl* top = topControl();
    auto* pane =
        top ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, paneName)) : nullptr;
    if (!pane) return false;
    if (raiseFirst && pane->getZLayer() < 100) pane->setZLayer(100);
    if (pane->isVisible(false)) {
        // The area is marked dirty while the pane is still visible; on showing, this comes last,
        // after the order, visibility and layer are set.
        pane->invalidate();
        pane->setVisible(false, AM_ViewControl::kAllLayers, false);
        return true;
    }
    moveBehindSiblings(pane); // drawn last
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    if (!raiseFirst) pane->setZLayer(100);
    if (sendInspector) top->receiveMessage(this, AM_ViewControl::kMsgGuiInitialised, 0, inspectorData);
    pane->invalidate();
    return true;
}

bool AM_ViewMan::runShortcut(int32_t code, uint32_t flags, bool& commit) {
    AM_ViewControl* root = topControl();
    AM_ViewControl* head = getSelectionHead();
    switch (code) {
    case 8: {
        if (!head) return false;
        // Arrow moves still held open are closed as a step of their own, so that undoing the
        // deletion does not take the moves back too.
        if (undoHold) {
            undoHold = false;
            addUndo();
        }
        // The head's record covers the whole selection: one undo step.
        head->deleteControl();
        // The head was just deleted, so the pointer is dropped before the selection is rebuilt.
        selectionHead = nullptr;
        rebuildSelection(nullptr, true);
        return true;
    }
    case 9: {
        // Stepping on needs exactly one selected control, as there is no single start otherwise.
        if (!head || head->getNextSelected()) return false;
        AM_ViewControl* c = head;
        AM_ViewControl* next = nullptr;
        // Walks the siblings in a ring: past the last one it goes on with the parent's first
        // child, and it stops on coming back to the start or when there is no parent to wrap
        // through. With A, B and a hidden C, and B selected, C is passed over and A is chosen.
        for (AM_ViewControl* s = c->getNextSiblingControl();; s = s->getNextSiblingControl()) {
            if (!s) {
                AM_ViewControl* up = c->getParentControl();
                s = up ? up->getFirstChildControl() : nullptr;
            }
            if (!s || s == c) break;
            if (s->isVisible(true)) {
                next = s;
                break;
            }
        }
        if (next && next != c) {
            selectControl(c, false);
            selectControl(next, true);
            next->showColourAndGraphicRiders();
        }
        return true;
    }
    case 27:
        setEditMode(!editMode);
        return true;
    case kLeft:
    case kRight:
    case kUp:
    case kDown: {
        if (!head) return false;
        // Only the first arrow of a run records the state to return to. Later ones find undoHold
        // set and just move, so ten presses are undone together.
        if (!undoHold) head->recordUndo("move", 1, false, false);
        const float d = (code == kLeft || code == kUp) ? -1.0f : 1.0f;
        if (code == kLeft || code == kRight)
            head->moveBy(d, 0.0f, false, true);
        else
            head->moveBy(0.0f, d, false, true);
        undoHold = true;
        return true;
    }
    // Letter case matters in this switch: 'C' and 'c' open different panes.
    case 'C':
        AM_printMessage("opening Colours Panel!");
        if (togglePane("*i*Colours")) return true;
        std::printf("no ColoursPane detected!\n");
        return false;
    case 'c':
        AM_printMessage("opening ColourLab!");
        if (togglePane("*i*GradientLab")) return true;
        std::printf("no colourlab detected!\n");
        return false;
    case 'f':
        firstClickSelects = !firstClickSelects;
        commit = false;
        return true;
    case 'g':
        if (!root) return false;
        root->receiveMessage(this, 64, 0, nullptr);
        return true;
    case 'h':
        propagateEdits = !propagateEdits;
        return true;
    case 'i':
        if (showToolPane("*i*Inspector", true, true)) return true;
        return false;
    case 'k':
        AM_printMessage("opening Cursors View!");
        if (togglePane("editCursorViewPane")) return true;
        AM_printMessage("no editCursorViewPane detected!\n");
        return false;
    case 'p':
        AM_printMessage("opening Pictures!");
        if (togglePane("*i*GraphicsLab")) return true;
        std::printf("no GraphicsLab detected!\n");
        return false;
    case 's':
        return togglePane("editShapeLabPane");
    case 't':
        AM_printMessage("opening Tree View!");
        if (togglePane("*i*TreeViewPane")) return true;
        AM_printMessage("no TreeViewPane detected!\n");
        return false;
    case 'x': {
        if (root)
            if (auto* mode =
                    dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, "*i*CloneMode"))) {
                // The control is given the current mode before the pane is toggled, so the pane
                // does not appear with an old value.
                const float value = static_cast<float>(cloneModeValue);
                mode->setPortValue(0, &value);
            }
        if (showToolPane("*i*XFormTools", false, true)) return true;
        AM_printMessage("no XForms tool available");
        return false;
    }
    default: {
        // Unlike in handleKeyEvent, the key goes straight to the value handler and not through
        // dispatchKey.
        AM_ViewControl* active = activeViewControl();
        return active ? active->handleValueKey(code, flags) : false;
    }
    }
}

// ---------------------------------------------------------------- navigation

bool AM_ViewMan::navigate(int32_t code, uint32_t flags) {
    AM_ViewControl* a = activeViewControl();
    if (!a) return false;
    AM_ViewControl* best = input.findNeighbour(topControl(), a, code);
    // Without a neighbour the receiver is offered the arrow, but its answer is dropped by the
    // comma: the key counts as used either way.
    if (!best) return passKeyToReceiver(code, flags), true;
    const AM_Rect& to = best->getBounds();
    // The control found at the centre of the neighbour becomes the target, which may be another
    // one lying there. Bounds with x 10 and width 40 are probed at x 30.
    AM_ViewControl* hit = controlAt(to.x + to.width / 2.0f, to.y + to.height / 2.0f);
    if (!hit) hit = best;
    AM_printMessage("nearest is %s", hit->getName());
    if (hit->getNumPorts() > 0 && viewInterface)
        if (const ParameterInfo* info = hit->getParamInfo(0)) {
            const auto id = static_cast<int32_t>(info->ParamID);
            // The parameter is sent the value just read from it, so moving to a control does not
            // choose a new value.
            viewInterface->view_setParameter(id, viewInterface->getParameterValue(id));
        }
    // Anchor and axis are read before the active control changes and written back afterwards, so a
    // run of arrows keeps its line whatever setActiveControl does to them.
    AM_ViewControl* keepAnchor = input.getNavigationAnchor();
    const int32_t keepAxis = input.getNavigationAxis();
    setActiveControl(hit);
    input.setNavigation(keepAnchor, keepAxis);
    hit->invalidate();
    return true;
}
