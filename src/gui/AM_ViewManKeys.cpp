// Keyboard input: the native text input's keys, undo and redo, the skin-editing shortcuts, keys of
// the active control, keyboard navigation between controls and the key receiver; edit mode.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ScopedValue.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kLeft = 28, kRight = 29, kUp = 30, kDown = 31;

bool isArrow(int32_t code) {
    return code >= kLeft && code <= kDown;
}

// Axis codes of the navigation: 1 left, 3 right, 2 up, 4 down.
int32_t axisOf(int32_t code) {
    switch (code) {
    case kLeft:
        return 1;
    case kRight:
        return 3;
    case kUp:
        return 2;
    default:
        return 4;
    }
}
bool isHorizontalAxis(int32_t axis) {
    return axis == 1 || axis == 3;
}

AM_Point centreOf(const AM_Rect& r) {
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
}

bool centreInsideRect(const AM_Rect& r, const AM_Point& p) {
    return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

// Pre-order over visible controls; a hidden control's subtree is skipped.
template <typename Visit> void visitVisible(AM_ViewControl* c, Visit& visit) {
    for (; c; c = c->getNextSiblingControl()) {
        if (!c->isVisible(true)) continue;
        visit(c);
        visitVisible(c->getFirstChildControl(), visit);
    }
}

void moveBehindSiblings(AM_ViewControl* pane) {
    AM_Tree* last = pane;
    while (last->getNextSibling())
        last = last->getNextSibling();
    if (last == pane) return;
    pane->unlink();
    last->appendSibling(pane);
}

} // namespace

bool AM_ViewMan::handleKeyEvent(int32_t code, uint32_t flags) {
    if (nativeDialogOpen) return handleTextInputKey(code, flags);
    if (inputBusy) {
        AM_printMessage("not taking Key Event");
        return false;
    }
    AM_printMessage("AM_ViewMan::handleKeyEvent");
    // Released on every return: a flag left set would refuse every later press, wheel and key.
    AM_ScopedValue<bool> busy(inputBusy, true, false);
    AM_ScopedValue<int32_t> phase(inputPhase, 8, 0);
    lastModifiers = flags;
    if (paintSchedule.getExclusion().width > 0.0f) return false;
    if (tracking) {
        std::printf("no key events while mousing please!\n");
        AM_printMessage("no key events while mousing please!\n");
        return false;
    }
    // Control+Z undoes, Control+Shift+Z and Control+Y redo, as in every editor; the window layer
    // gives letters in either case.
    if ((flags & 4u) && !(flags & 8u) && (code == 'z' || code == 'Z' || code == 'y' || code == 'Y')) {
        if ((code == 'z' || code == 'Z') && !(flags & 1u))
            undo();
        else
            redo();
        return true;
    }
    if (flags & 8u) {
        if (code == 'r' || code == 'R')
            redo();
        else if (code == 'u' || code == 'U')
            undo();
        return true;
    }
    if (description.skinTools) {
        bool commit = true;
        const bool result = runShortcut(code, flags, commit);
        if (commit) {
            if (pendingUndo && !undoHold) addUndo();
            if (hasDirtyRegion()) drawNow();
        }
        return result;
    }
    if (AM_ViewControl* active = activeViewControl()) {
        if (active->dispatchKey(code, flags)) return true;
        if (isArrow(code)) return navigate(code, flags);
        navigationAxis = 0;
        return keyReceiver ? passKeyToReceiver(code, flags) : false;
    }
    return keyReceiver ? passKeyToReceiver(code, flags) : false;
}

bool AM_ViewMan::handleTextInputKey(int32_t code, uint32_t flags) {
    (void)flags;
    if (textInputMode == 1 || textInputMode == 2) {
        if (code == 13) {
            commitTextInputIfOpen();
            return true;
        }
        if (code == 27) {
            cancelTextInputIfOpen(0);
            return true;
        }
    } else if (textInputMode == 4 && code == 27) {
        cancelTextInputIfOpen(2);
        return true;
    }
    return false;
}

bool AM_ViewMan::passKeyToReceiver(int32_t code, uint32_t flags) {
    return keyReceiver ? keyReceiver->handleValueKey(code, flags) : false;
}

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

bool AM_ViewMan::showToolPane(const char* paneName, bool raiseFirst, bool sendInspector) {
    AM_ViewControl* top = topControl();
    auto* pane =
        top ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(top, paneName)) : nullptr;
    if (!pane) return false;
    if (raiseFirst && pane->getZLayer() < 100) pane->setZLayer(100);
    if (pane->isVisible(false)) {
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
        if (undoHold) {
            undoHold = false;
            addUndo();
        }
        // The head's record covers the whole selection: one undo step.
        head->deleteControl();
        selectionHead = nullptr;
        rebuildSelection(nullptr, true);
        return true;
    }
    case 9: {
        if (!head || head->getNextSelected()) return false;
        AM_ViewControl* c = head;
        AM_ViewControl* next = nullptr;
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
        if (!undoHold) head->recordUndo("move", 1, false, false);
        const float d = (code == kLeft || code == kUp) ? -1.0f : 1.0f;
        if (code == kLeft || code == kRight)
            head->moveBy(d, 0.0f, false, true);
        else
            head->moveBy(0.0f, d, false, true);
        undoHold = true;
        return true;
    }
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
                const float value = static_cast<float>(cloneModeValue);
                mode->setPortValue(0, &value);
            }
        if (showToolPane("*i*XFormTools", false, true)) return true;
        AM_printMessage("no XForms tool available");
        return false;
    }
    default: {
        AM_ViewControl* active = activeViewControl();
        return active ? active->handleValueKey(code, flags) : false;
    }
    }
}

// ---------------------------------------------------------------- navigation

bool AM_ViewMan::navigate(int32_t code, uint32_t flags) {
    AM_ViewControl* a = activeViewControl();
    if (!a) return false;
    if (!navigationAnchor) navigationAnchor = a;
    const int32_t axis = axisOf(code);
    if (navigationAxis == 0 || isHorizontalAxis(navigationAxis) != isHorizontalAxis(axis)) {
        navigationAnchor = a;
        navigationAxis = axis;
    }
    navigationAxis = axis;
    const AM_Rect& b = a->getBounds();
    const AM_Rect& n = navigationAnchor->getBounds();
    AM_Rect s;
    switch (code) {
    case kLeft:
        s = {b.x - 1000.0f, n.y - n.height / 4.0f, 1000.0f, n.height * 1.5f};
        break;
    case kRight:
        s = {b.x + b.width, n.y - n.height / 4.0f, 1000.0f, n.height * 1.5f};
        break;
    case kUp:
        s = {n.x - n.width / 4.0f, b.y - 1000.0f, n.width * 1.5f, 1000.0f};
        break;
    default:
        s = {n.x - n.width / 4.0f, b.y + b.height, n.width * 1.5f, 1000.0f};
        break;
    }
    const AM_Point from = centreOf(b);
    AM_ViewControl* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    auto consider = [&](AM_ViewControl* c) {
        if (c == a || !c->canTakeMouseWheel()) return;
        const AM_Point p = centreOf(c->getBounds());
        if (!centreInsideRect(s, p)) return;
        const float d = std::hypot(p.x - from.x, p.y - from.y);
        if (d < bestDistance) bestDistance = d, best = c;
    };
    visitVisible(topControl(), consider);
    if (!best) return passKeyToReceiver(code, flags), true;
    const AM_Point at = centreOf(best->getBounds());
    AM_ViewControl* hit = controlAt(at.x, at.y);
    if (!hit) hit = best;
    AM_printMessage("nearest is %s", hit->getName());
    if (hit->getNumPorts() > 0 && viewInterface)
        if (const ParameterInfo* info = hit->getParamInfo(0)) {
            const auto id = static_cast<int32_t>(info->ParamID);
            viewInterface->view_setParameter(id, viewInterface->getParameterValue(id));
        }
    AM_ViewControl* keepAnchor = navigationAnchor;
    const int32_t keepAxis = navigationAxis;
    setActiveControl(hit);
    navigationAnchor = keepAnchor;
    navigationAxis = keepAxis;
    hit->invalidate();
    return true;
}
