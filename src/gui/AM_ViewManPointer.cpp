// Pointer input: presses, drags, releases, double-clicks, the wheel and plain moves reach the control
// under the pointer, with the edit-mode selection gestures, hover and the drop target.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_DragReceiver.h"
#include "gui/AM_ScopedValue.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "platform/AM_DragSessionWin.h"

#include <cstring>

namespace {

// Per process: a drag that comes back into the drag handler is refused.
bool dragRecursionGuard = false;

// Both edges count as inside: a rect with x 10 and width 20 contains x = 10 and x = 30. Even a
// rect of zero width contains its own left edge, so callers test the width before they ask.
bool pointInsideRect(const AM_Rect& r, float x, float y) {
    return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

// The first selected control in pre-order that is not inside a selected one: the chain's head.
AM_ViewControl* firstSelectedIn(AM_ViewControl* c) {
    // The loop walks the siblings and only children recurse, so the recursion is as deep as the
    // tree. A selected control is returned before its children are looked at.
    for (; c; c = c->getNextSiblingControl()) {
        if (c->isSelected()) return c;
        if (AM_ViewControl* inner = firstSelectedIn(c->getFirstChildControl())) return inner;
    }
    return nullptr;
}

// Counts the ancestors: 0 for a control without a parent control and also for null, 2 for a
// grandchild of the root. Drag selection compares these counts to stay on one level of the tree.
int depthOf(const AM_ViewControl* c) {
    int depth = 0;
    for (const AM_ViewControl* up = c ? c->getParentControl() : nullptr; up; up = up->getParentControl())
        ++depth;
    return depth;
}

} // namespace

bool AM_ViewMan::setWindowOrigin(float x, float y) {
    const AM_GuiObject* top = getTopView();
    const auto* view = dynamic_cast<const AM_ViewControl*>(top);
    const AM_Rect at = view ? view->getBounds() : AM_Rect{};
    // The top view's own offset is taken off: x = 100 with bounds at x = 8 sets the origin to 92.
    // Without a top view the offset comes from a default rect.
    setViewOrigin(x - at.x, y - at.y);
    return true;
}

AM_ViewControl* AM_ViewMan::activeViewControl() const {
    // The cast gives null both when nothing is active and when the active object is no view
    // control, so callers need a single null test.
    return dynamic_cast<AM_ViewControl*>(activeControl);
}

AM_ViewControl* AM_ViewMan::getCurrentControl() const {
    return activeViewControl();
}

// Passes the whole tree to setSelected, then finds the head again from the resulting flags.
// Callers either name a target with clear = true, or change kSelected bits themselves and then
// pass null with clear = false.
void AM_ViewMan::rebuildSelection(AM_ViewControl* target, bool clear) {
    AM_ViewControl* top = topControl();
    // Dropped before the early return, so a manager without a top control does not keep pointing
    // at an old head.
    selectionHead = nullptr;
    if (!top) return;
    AM_ViewControl* tail = nullptr;
    top->setSelected(tail, target, false, clear);
    selectionHead = firstSelectedIn(top);
}

void AM_ViewMan::selectAlone(AM_ViewControl* control) {
    // The top control is never a target: a press on it becomes null with clear = true, the same
    // call selectControl makes for a null control.
    rebuildSelection(control == topControl() ? nullptr : control, true);
}

void AM_ViewMan::setActiveControl(AM_GuiObject* control) {
    AM_ViewControl* old = activeViewControl();
    // activeControl is null while addUndo runs below, and it stays null when there is no top view.
    activeControl = nullptr;
    // A change of active control closes an undo step that was being held: both holds go down
    // first, then the step is added.
    if (isUndoHeld()) {
        undoHold = secondUndoHold = false;
        addUndo();
    }
    auto* c = dynamic_cast<AM_ViewControl*>(control);
    if (topView) activeControl = control;
    // The old control is redrawn only when a different view control takes over; a null or
    // unchanged control causes no redraw here.
    if (old && c && old != c && old->highlightsWhenActive()) old->invalidate();
    if (c) {
        if (isKeyControlEnabled() && !c->hasEditFlag()) c->refreshFromParameter();
        c->describeBounds();
    }
}

// The refusals come first, then the control under the pointer becomes active, then the edit-mode
// selection gestures run, and last the control gets the press. True means the press was taken, by
// a selection gesture or by the control. The point is converted in place, so the caller holds
// layout coordinates afterwards.
bool AM_ViewMan::handleMouseDown(AM_Point& point, uint32_t flags) {
    input.countPress();
    if (dialogs.isNativeDialogOpen()) return false;
    if (input.isBusy()) {
        AM_printMessage("not taking handleMouseDown Event");
        return false;
    }
    // Raised only after the busy test above, which it would otherwise trip itself. A press,
    // double-click or wheel event that arrives while this press is handled is refused.
    AM_ScopedValue<bool> busy(input.busyFlag(), true, false);
    AM_ScopedValue<int32_t> phase(input.phaseSlot(), 1, 0);
    input.setModifiers(flags);
    toLayoutPoint(point);
    input.notePointer(point);
    input.endWheelTarget();

    // A zero width means there is no exclusion. A press inside one returns before the active
    // control or the tracking state changes.
    if (const AM_Rect& x = paintSchedule.getExclusion();
        x.width > 0.0f && pointInsideRect(x, point.x, point.y))
        return false;
    if (pendingScript >= 0) {
        AM_printMessage("omg... handleMouseDown during timed setup");
        return false;
    }
    if (noDrawing) {
        AM_printMessage("omg... handleMouseDown during absolutelyNoDrawing");
        return false;
    }
    // A press during tracking means the release never got here. The control receives a mouse up at
    // the new position, so it can end its gesture before another control becomes active.
    if (input.isTracking() && activeViewControl()) {
        AM_printMessage("dragging was interrupted. sending mouse up");
        activeViewControl()->editModeMouseUp(point.x, point.y, flags);
    }
    input.setTracking(false);
    input.endDragSelect();
    if (topView) {
        input.clearNavigationAxis();
        setActiveControl(controlAt(point.x, point.y));
    }
    AM_ViewControl* active = activeViewControl();
    if (!active) return false;

    const bool normal = !active->hasEditFlag();
    AM_ViewControl* root = topControl();
    if (normal && active->getNumPorts() > 0) {
        // The interface is offered an automatable parameter before the control sees the press. If
        // it takes the press, tracking stays false and later drags are handled as plain moves.
        const ParameterInfo* info = active->getParamInfo(0);
        if (info && (info->flags & AM_ParamFlag::kAutomatable) && viewInterface &&
            viewInterface->handleParameterClick(static_cast<int32_t>(info->ParamID), flags))
            return false;
    }
    // Bits of flags choose the edit-mode gesture: 2 skips them all, 1 toggles a control, 4
    // together with 8 clones the selection head. Bit 1 is tested before 4, so flags 13 toggles and
    // clones nothing.
    if (!normal && !(flags & 2u)) {
        if (flags & 1u) {
            if (active == root) return false;
            const bool wasSelected = active->isSelected();
            // The exclusive or flips only kSelected, so the old state has to be read first. The
            // rebuild gets clear = false, because a toggle must leave the other selected controls
            // alone.
            active->setControlFlags(active->getControlFlags() ^ AM_ViewControl::kSelected);
            active->invalidate();
            rebuildSelection(nullptr, false);
            if (!wasSelected) active->showColourAndGraphicRiders();
            // The drag repeats what the press did: after a press that selected, it selects the
            // controls it crosses, and after one that deselected, it deselects them.
            input.beginDragSelect(!wasSelected);
            return true;
        }
        bool newlySelected = false;
        if (!active->isSelected()) {
            selectAlone(active);
            // A tree view in the layout, if one is found, gets a message with the parent of the
            // newly selected control and is redrawn.
            if (AM_GuiObject* tree = root ? AM_GuiObject::findDescendantByName(root, "*i*TreeView") : nullptr)
                if (auto* view = dynamic_cast<AM_ViewControl*>(tree)) {
                    view->receiveMessage(this, AM_ViewControl::kMsgReplyIfSelected, 0,
                                         active->getParentControl());
                    view->invalidate();
                }
            newlySelected = true;
        } else {
            // A press inside a selected control belongs to that control: the loop climbs while
            // kInsideSelected is set. activeControl follows each step, because drag and release
            // look their target up there.
            while ((active->getControlFlags() & AM_ViewControl::kInsideSelected) &&
                   active->getParentControl()) {
                active = active->getParentControl();
                activeControl = active;
            }
        }
        if ((flags & 4u) && selectionHead) {
            // Cloning can be asked for by bit 8 or by a request set earlier. Either way it is used
            // up by this one press.
            if (flags & 8u) input.setCloneDrag(true);
            if (input.getCloneDrag()) {
                AM_ViewControl* head = getSelectionHead();
                AM_ViewControl* copy = head ? head->cloneChildren(false, nullptr, 0.0f, 0.0f) : nullptr;
                // The copy becomes the only selection and the active control, so the drag that
                // follows acts on it and the source stays in place. Without a copy the press goes
                // on with the control that was active.
                rebuildSelection(copy, true);
                if (copy) {
                    active = copy;
                    activeControl = copy;
                }
                input.setCloneDrag(false);
            }
        } else if (newlySelected && firstClickSelects) {
            // The first press only selects. It returns before editModeMouseDown, so tracking stays
            // off and a drag extends the selection; a second press on the selected control gets
            // through to it.
            input.beginDragSelect(true);
            return true;
        } else if (!newlySelected && firstClickSelects) {
            AM_printMessage("firstClickEnabled");
        }
    }
    // Outside edit mode a press also selects the control, provided it passes the same lacksMarkB
    // test that selectControl uses.
    if (active->lacksMarkB() && normal) selectAlone(active);
    const bool result = active->editModeMouseDown(point.x, point.y, flags, 0);
    // This result decides where the next events go: when true, drags and the release reach the
    // control; when false, drags become plain moves.
    input.setTracking(result);
    if (active->getNumPorts() > 0)
        if (const ParameterInfo* info = active->getParamInfo(0)) noteRecentParameter(info);
    return result;
}

void AM_ViewMan::handleMouseDrag(AM_Point& point) {
    AM_ScopedValue<int32_t> phase(input.phaseSlot(), 6, 0);
    if (input.isDragSelecting()) {
        toLayoutPoint(point);
        AM_ViewControl* hit = controlAt(point.x, point.y);
        AM_ViewControl* active = activeViewControl();
        // Only a control on the level of the pressed one whose state differs from the wanted one
        // is flipped. When selecting, the first drag over an unselected control selects it and
        // further drags over it change nothing.
        if (hit && active && hit != active && depthOf(hit) == depthOf(active) &&
            hit->isSelected() != input.getDragSelectSelects()) {
            hit->setControlFlags(hit->getControlFlags() ^ AM_ViewControl::kSelected);
            hit->invalidate();
            rebuildSelection(nullptr, false);
        }
        dragRecursionGuard = false;
        return;
    }
    if (!input.isTracking()) {
        // The point must still be unconverted here, because handleMouseMove calls toLayoutPoint
        // itself.
        handleMouseMove(point);
        return;
    }
    if (dialogs.isNativeDialogOpen()) return;
    if (dragRecursionGuard) {
        AM_printMessage("MOUSE DRAGS TWICE");
        return;
    }
    // Control code may lead back into this handler. The guard refuses the inner call before it
    // converts or notes the point.
    AM_ScopedValue<bool> guard(dragRecursionGuard, true, false);
    toLayoutPoint(point);
    input.notePointer(point);
    // A drag brings no flags of its own, so the control gets the modifiers stored at the press.
    if (AM_ViewControl* active = activeViewControl())
        active->editModeMouseDrag(point.x, point.y, input.getModifiers());
}

void AM_ViewMan::handleMouseUp(AM_Point& point) {
    AM_ScopedValue<int32_t> phase(input.phaseSlot(), 2, 0);
    // A press that only selected, or that the control did not accept, leaves tracking off, so its
    // release ends here with nothing but the busy flag cleared.
    if (!input.isTracking()) {
        input.setBusy(false);
        std::printf("MouseUp Without Tracking\n");
        AM_printMessage("MouseUp Without Tracking\n");
        return;
    }
    if (dialogs.isNativeDialogOpen()) return;
    toLayoutPoint(point);
    input.notePointer(point);
    if (AM_ViewControl* active = activeViewControl())
        active->editModeMouseUp(point.x, point.y, input.getModifiers());
    // Comes after the control's own mouse up, so a change made on release is still part of the
    // step.
    if (pendingUndo) addUndo();
    input.setTracking(false);
    input.setBusy(false);
}

void AM_ViewMan::handleDoubleClick(AM_Point& point, uint32_t flags) {
    if (dialogs.isNativeDialogOpen()) return;
    if (input.isBusy()) {
        AM_printMessage("not taking handleDoubleClick Event");
        return;
    }
    AM_ScopedValue<bool> busy(input.busyFlag(), true, false);
    input.setModifiers(flags);
    toLayoutPoint(point);
    if (AM_ViewControl* c = controlAt(point.x, point.y)) {
        const char* type = c->getTypeName();
        // In edit mode a double-click opens a text input on the control's name. A "Label", a
        // control without a type name and a control outside edit mode get the double-click
        // themselves.
        if (c->hasEditFlag() && type && std::strcmp(type, "Label") != 0) {
            char* buffer = nullptr;
            beginTextInput(c, 32, buffer, c->getName(), 0);
        } else {
            c->dispatchDoubleClick(point.x, point.y, flags);
        }
    }
    if (pendingUndo) addUndo();
}

void AM_ViewMan::handleMouseWheel(AM_Point& point, uint32_t flags, float amount) {
    if (dialogs.isNativeDialogOpen() || input.isBusy()) return;
    AM_ScopedValue<bool> busy(input.busyFlag(), true, false);
    AM_ScopedValue<int32_t> phase(input.phaseSlot(), 7, 0);
    input.setModifiers(flags);
    toLayoutPoint(point);
    input.notePointer(point);
    if (const AM_Rect& x = paintSchedule.getExclusion();
        x.width > 0.0f && pointInsideRect(x, point.x, point.y))
        return;
    input.routeWheel(topControl(), point, flags, amount);
    // While a wheel target is set, no step is added, so a run of wheel events does not leave one
    // undo step each. Presses and plain moves call endWheelTarget.
    if (pendingUndo && !secondUndoHold && !input.getWheelTarget()) addUndo();
}

// Also reached from handleMouseDrag without tracking and from dropFinished; each caller must pass
// the point unconverted.
void AM_ViewMan::handleMouseMove(AM_Point& point) {
    if (dialogs.isNativeDialogOpen()) return;
    toLayoutPoint(point);
    // Runs before the refusals below, so a move ends the wheel target even over the exclusion.
    input.endWheelTarget();
    if (const AM_Rect& x = paintSchedule.getExclusion();
        x.width > 0.0f && pointInsideRect(x, point.x, point.y))
        return;
    if (pendingScript >= 0) {
        AM_printMessage("omg... handleMouseDown during timed setup");
        return;
    }
    if (noDrawing) {
        AM_printMessage("omg... handleMouseDown during absolutelyNoDrawing");
        return;
    }
    if (input.isTracking()) {
        AM_printMessage("dragging was interrupted. sending mouse up");
        return;
    }
    // controlAt may give null, and hover is called all the same, so it also learns that the
    // pointer is over no control.
    input.hover(controlAt(point.x, point.y), point);
}

// Only asks: active control, selection and tracking stay as they are. Apart from an open native
// dialog, only a control outside edit mode can answer false; empty space and edit-mode controls
// answer true.
bool AM_ViewMan::acceptsClickAt(AM_Point& point, uint32_t flags) {
    if (dialogs.isNativeDialogOpen()) return false;
    toLayoutPoint(point);
    AM_ViewControl* c = controlAt(point.x, point.y);
    if (c && !c->hasEditFlag()) return c->acceptsClick(point.x, point.y, flags);
    return true;
}

// With a control, add sets or clears its kSelected bit, so repeated calls do not toggle it. A null
// control clears the selection. The early returns leave the selection as it was.
void AM_ViewMan::selectControl(AM_ViewControl* control, bool add) {
    if (control) {
        if (!control->lacksMarkB()) {
            AM_printMessage("Can't select immutable control");
            return;
        }
        const uint32_t f = control->getControlFlags();
        if ((f & (AM_ViewControl::kEditLocked | AM_ViewControl::kLockFixed)) || control == topControl())
            return;
        control->setControlFlags(add ? (f | AM_ViewControl::kSelected) : (f & ~AM_ViewControl::kSelected));
        control->invalidate();
    }
    selectionHead = nullptr;
    rebuildSelection(nullptr, control == nullptr);
}

// ---------------------------------------------------------------- drop target

AM_DragDrop::Receiver* AM_ViewMan::receiverOf(AM_GuiObject* control) const {
    // A cross cast: it succeeds only for an object that is also a Receiver, and null gives null.
    return dynamic_cast<AM_DragDrop::Receiver*>(control);
}

// The archive receiver comes first, then the input's drop handler, then the control under the
// pointer. The first two leave activeControl untouched. The returned effect is 0 when the drop is
// refused.
uint32_t AM_ViewMan::dropEnter(AM_DragDrop::Session& session, AM_Point point) {
    AM_DragDrop::SessionCore& core = session.getCore();
    if (AM_DragDrop::Receiver* soundsets = archiveDropReceiver()) {
        soundsets->dragOver(session);
        return core.currentDropInfo.dropEffect;
    }
    if (AM_DragDrop::Receiver* dropHandler = input.getDropHandler()) {
        dropHandler->dragOver(session);
        return core.currentDropInfo.dropEffect;
    }
    AM_ViewControl* hit = controlAt(point.x, point.y);
    AM_DragDrop::Receiver* now = receiverOf(hit);
    AM_DragDrop::Receiver* before = receiverOf(activeControl);
    // Receivers are compared, not controls, so moving between two controls that are no receivers
    // sends no enter or leave. The effect is set to 0 first, so the new receiver does not inherit
    // the old one's consent.
    if (now != before) {
        core.currentDropInfo.dropEffect = 0;
        core.describe("Not Allowed", "");
        if (before) before->dragLeave(session);
        // activeControl serves as the drop target here. It is set directly, because
        // setActiveControl would also close a held undo step and refresh the control from its
        // parameter.
        activeControl = hit;
        if (now) now->dragEnter(session);
    }
    if (now) {
        now->dragOver(session);
    } else {
        core.currentDropInfo.dropEffect = 0;
        core.describe("Not Allowed", "");
    }
    return core.currentDropInfo.dropEffect;
}

// Same order of receivers as in dropEnter, but the target is looked up again at the drop point
// instead of being taken from activeControl.
bool AM_ViewMan::dropPerform(AM_DragDrop::Session& session, AM_Point point) {
    if (AM_DragDrop::Receiver* soundsets = archiveDropReceiver()) return soundsets->drop(session);
    if (AM_DragDrop::Receiver* dropHandler = input.getDropHandler()) return dropHandler->drop(session);
    AM_DragDrop::Receiver* receiver = receiverOf(controlAt(point.x, point.y));
    return receiver && receiver->drop(session);
}

void AM_ViewMan::dropLeave(AM_DragDrop::Session& session) {
    if (AM_DragDrop::Receiver* soundsets = archiveDropReceiver())
        soundsets->dragLeave(session);
    else if (AM_DragDrop::Receiver* dropHandler = input.getDropHandler())
        dropHandler->dragLeave(session);
    // Told in addition to the receivers above, since a control may have been entered before one of
    // them took over. The session is reset only after all of them have seen it.
    if (AM_DragDrop::Receiver* receiver = receiverOf(activeControl)) receiver->dragLeave(session);
    session.getCore().reset();
    input.setTracking(false);
}

void AM_ViewMan::dropFinished(AM_DragDrop::Session& session, AM_Point point) {
    handleMouseMove(point);
    // The lists of the one the drag started from read their database again: presets may have moved.
    const auto* core = dynamic_cast<const AM_DragDrop::SessionCoreWin*>(&session.getCore());
    const AM_GuiClipboard::Initiator* initiator = core ? core->content.initiator : nullptr;
    // Without an initiator there is no source list to refresh, and the drop ends with the plain
    // move above.
    if (!initiator || !viewInterface) return;
    const std::string name = initiator->getSourceListName();
    if (!name.empty()) viewInterface->pollPresetLists(name.c_str());
}
