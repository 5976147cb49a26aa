// Input outside layout editing (mouse entry points, wheel gestures with their undo records and host
// gestures, typed value entry), hit testing, drawing the tree and the marks over controls, and the
// timer and display chains.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_Point.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "voices/AM_MidiAssignMap.h"

#include <algorithm>
#include <cstring>

namespace {

// Kinds 0, 1, 2, 4 and 5 get an undo record; 3 and everything from 6 up do not. Mouse and wheel
// gestures both ask here, so the two agree on which parameters can be undone.
bool recordsUndoFor(uint32_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5;
}

// The comparisons include the edges, so rectangles that only touch count as overlapping: x 0 with
// width 10 meets another starting at x 10. An area without width or height can still match.
bool overlaps(const AM_Rect& a, const AM_Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

} // namespace

// ---------------------------------------------------------------- gestures

void AM_ViewControl::touchBoundPorts(bool begin, bool onlyAutomatable) {
    // Ports without a parameter are skipped, and without a view interface the loop does not run at
    // all. The caller must pass the same onlyAutomatable choice that its gesture used at the
    // start, so that begin and end reach the same kind of parameter.
    AM_View_Interface* vi = getViewInterface();
    for (int i = 0; i < portCount && vi; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info || (onlyAutomatable && !(info->flags & AM_ParamFlag::kAutomatable))) continue;
        vi->touchParameter(static_cast<int32_t>(info->ParamID), begin);
    }
}

// Touches the automatable parameters and leaves undo records pending with the view manager. They
// stay pending until closeMouseGesture or editModeMouseUp calls addUndo.
void AM_ViewControl::openMouseGesture() {
    mouseGestureOpen = 1;
    AM_View_Interface* vi = getViewInterface();
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info) continue;
        if ((info->flags & AM_ParamFlag::kAutomatable) && vi)
            vi->touchParameter(static_cast<int32_t>(info->ParamID), true);
        if (!viewMan) continue;
        // One record of the control's state stands in for records of single parameters, so the
        // loop over the ports ends here.
        if (info->flags & AM_ParamFlag::kUndoWholeState) {
            viewMan->addPendingUndo(new AM_ViewControl_StateUndo(viewMan, this));
            break;
        }
        if (!(info->flags & AM_ParamFlag::kNoUndo) && recordsUndoFor(AM_ParamKind::kindOf(info->type)))
            viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, i, this));
    }
}

// Used when a press is refused. The pending records are handed over before the touches are
// released, and the flag drops last.
void AM_ViewControl::closeMouseGesture() {
    if (viewMan) viewMan->addUndo();
    touchBoundPorts(false, true);
    mouseGestureOpen = 0;
}

// The flag is raised even when nothing else happens here. While a mouse gesture is open its own
// touches and undo records already cover the change, so no second set is made. Unlike the mouse
// path, this one touches parameters that are not automatable too, which is why endParameterGesture
// releases with onlyAutomatable false.
void AM_ViewControl::beginParameterGesture() {
    wheelGestureOpen = 1;
    if (mouseGestureOpen || !wheelGestures) return;
    AM_View_Interface* vi = getViewInterface();
    for (int i = 0; i < portCount; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info) continue;
        if (vi) vi->touchParameter(static_cast<int32_t>(info->ParamID), true);
        if (viewMan && recordsUndoFor(AM_ParamKind::kindOf(info->type)))
            viewMan->addPendingUndo(new AM_ViewControl_ParameterUndo(viewMan, "Wheel Parameter", info, this));
    }
}

// Does nothing visible without a preceding beginParameterGesture, and a repeated call is harmless
// because the flag is cleared the first time.
void AM_ViewControl::endParameterGesture() {
    if (wheelGestureOpen && wheelGestures) {
        touchBoundPorts(false, false);
        if (viewMan) viewMan->addUndo();
    }
    wheelGestureOpen = 0;
}

// The base behaviour hands the wheel to the parent with the position unchanged, so it climbs until
// a control that overrides this takes it. At the top of the tree the event is dropped.
void AM_ViewControl::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    if (AM_ViewControl* up = getParentControl()) up->mouseWheel(x, y, modifiers, step);
}

// The manager is asked to update the chain only when the bit really changes, so repeated calls
// with the same value cost nothing.
void AM_ViewControl::setWantsTimer(bool on) {
    const uint32_t before = messageMask;
    messageMask = on ? (messageMask | kStateWantsTimer) : (messageMask & ~kStateWantsTimer);
    if (before != messageMask && viewMan) viewMan->requestTimerChainUpdate();
}

// ---------------------------------------------------------------- entry points (normal mode)

bool AM_ViewControl::editModeMouseDown(float x, float y, uint32_t modifiers, int32_t extra) {
    // A press ends typed entry. The old text stays in typedText but counts as stale:
    // handleValueKey and canTakeMouseWheel empty it as soon as they find typing false.
    typing = false;
    pressX = x, pressY = y, pressModifiers = modifiers;
    if (hasEditFlag()) {
        (void)extra;
        // The resize bits chosen below lie in the low sixteen bits, so clearing these keeps an
        // earlier press from mixing its edges into the new drag.
        controlFlags &= ~0xffffu;
        if (modifiers & 0x2) {
            buildEditMenu(x, y, true);
            return false;
        }
        if (controlFlags & kClickThrough) {
            AM_printMessage(
                "Achtung! AM_EditMode_ClickThru should not be sued by any Control. See comments in "
                "AM_ViewTools.h!");
            mouseDown(x, y, modifiers);
        }
        describeBounds();
        // A locked control still reports its bounds, but no drag starts and no undo record is
        // made.
        if (controlFlags & kEditLocked) return false;
        boundsAtPress = bounds;
        const int handle = bounds.findResizeHandle(x, y);
        const bool handles = viewMan && viewMan->showsResizeHandles();
        // Indexed by the handle number, 0 to 7. Odd handles carry a single bit and even ones join
        // the bits of both neighbours: handle 2 gives 0xc, which is 0x4 from handle 1 plus 0x8
        // from handle 3. The table must keep the order in which findResizeHandle numbers the
        // handles.
        static constexpr uint32_t kHandleBits[8] = {0x6, 0x4, 0xc, 0x8, 0x18, 0x10, 0x12, 0x2};
        // A press resizes only if handles are shown, one was hit and the control is not limited to
        // moving. The handle < 0 test also protects the table lookup in the next line.
        const bool move = (controlFlags & kMoveOnly) || !handles || handle < 0;
        controlFlags |= move ? kDragMove : kHandleBits[handle];
        // With no selection this control acts as its own head, so the loop and the undo record
        // below work the same way for one control or many.
        AM_ViewControl* head = viewMan ? viewMan->getSelectionHead() : nullptr;
        if (!head) head = this;
        // The head's records cover the rest of the selection; the press bounds of each are its own.
        for (AM_ViewControl* c = head; c; c = c->nextSelected)
            c->boundsAtPress = c->bounds;
        head->recordUndo(move ? "move" : "resize", move ? 1 : 0, false, false);
        return true;
    }
    // The gesture opens before mouseDown so that the touches and undo records are in place before
    // the press can change a value.
    openMouseGesture();
    // A disabled control accepts the press without acting on it, and the gesture stays open until
    // editModeMouseUp ends it.
    if (!enabled) return true;
    if (!mouseDown(x, y, modifiers)) {
        closeMouseGesture();
        return false;
    }
    return true;
}

void AM_ViewControl::editModeMouseUp(float x, float y, uint32_t modifiers) {
    // In layout editing only the drag state is dropped. The undo record was already made at the
    // press.
    if (hasEditFlag()) {
        controlFlags &= ~kDragBits;
        return;
    }
    // mouseUp runs first so that a last value change still falls inside the gesture. Release and
    // undo follow even for a disabled control, because its press opened a gesture as well.
    if (enabled) mouseUp(x, y, modifiers);
    touchBoundPorts(false, true);
    mouseGestureOpen = 0;
    if (viewMan) viewMan->addUndo();
}

void AM_ViewControl::dispatchDoubleClick(float x, float y, uint32_t modifiers) {
    if (!enabled) return;
    // The flag is up only while onDoubleClick runs, so code called from there can tell that it is
    // inside a double click.
    doubleClickRunning = 1;
    onDoubleClick(x, y, modifiers);
    doubleClickRunning = 0;
}

bool AM_ViewControl::dispatchKey(int32_t key, uint32_t modifiers) {
    return enabled && handleValueKey(key, modifiers);
}

// ---------------------------------------------------------------- typed values

bool AM_ViewControl::keyControlPreferenceOn() {
    // Read anew on each call, so a changed preference takes effect at once. Only the exact text
    // YES turns it on; a missing value or other capitals count as off.
    const char* value = viewMan ? viewMan->readPreference("AllViews", "KeyControl", 0) : nullptr;
    return value && std::strcmp(value, "YES") == 0;
}

// Fills readout n completely before publishing it. Title and text are cut to the size of their
// buffers, and without a manager or readout the call has no effect.
void AM_ViewControl::setValueHint(int n, const char* title, const char* text, const void* owner,
                                  int32_t state) {
    AM_ParameterReadout* hint = viewMan ? viewMan->getParameterReadout(n) : nullptr;
    if (!hint) return;
    hint->reference = owner;
    std::snprintf(hint->key, sizeof hint->key, "%s", title);
    std::snprintf(hint->text, sizeof hint->text, "%s", text);
    viewMan->publishParameterReadout(n, state);
}

// Also drops stale typed text before answering. The answer is yes only with the KeyControl
// preference on, for a control that is not a container and whose first port holds an integer or
// float parameter that can be changed.
bool AM_ViewControl::canTakeMouseWheel() {
    if (!typing) typedText[0] = '\0';
    if (!keyControlPreferenceOn() || isContainer() || portCount == 0 || !ports[0].parameter) return false;
    const ParameterInfo* info = ports[0].parameter;
    return (info->type == AM_ParamKind::kInteger || info->type == AM_ParamKind::kFloat) &&
           !(info->flags & AM_ParamFlag::kDisplayOnly);
}

// Works on port 0 only. The result does not tell whether the value changed: an Enter that sets a
// number returns false, while true means stepValueByKey took the key or Enter found no matching
// name.
bool AM_ViewControl::handleValueKey(int32_t key, uint32_t modifiers) {
    if (portCount == 0 || !ports[0].parameter) return false;
    const ParameterInfo* info = ports[0].parameter;
    if ((info->type != AM_ParamKind::kInteger && info->type != AM_ParamKind::kFloat) ||
        (info->flags & AM_ParamFlag::kDisplayOnly))
        return false;
    // Stepping gets each key first, so a key it takes never reaches the typed text.
    if (stepValueByKey(key, modifiers)) return true;
    if (!typing) typedText[0] = '\0';
    const bool enter = key == 3 || key == 13;
    const bool isInteger = info->type == AM_ParamKind::kInteger;
    const std::size_t length = std::strlen(typedText);
    auto clampValue = [info](float v) { return std::min(info->maxValue, std::max(info->minValue, v)); };
    // Holds at most ten characters and silently ignores more. The last one goes to index 9 and the
    // terminator to index 10, so typedText needs room for at least eleven.
    auto append = [](int32_t c) {
        const std::size_t n = std::strlen(typedText);
        if (n >= 10) return;
        typedText[n] = static_cast<char>(c);
        typedText[n + 1] = '\0';
    };

    // Integer parameters with value names are typed by name. The position in the list becomes the
    // value, so the entry at index 3 gives 3.0, then clamped to the parameter's range.
    if (const std::vector<std::string>* names = isInteger ? getValueNames(0) : nullptr) {
        if (enter) {
            if (length == 0) return false;
            const int index = AM_View_findClosestName(*names, typedText);
            // Typing ends before the match is checked, so text that fits no name is discarded as
            // well and the value stays as it was.
            typing = false;
            if (index < 0) return true;
            const float v = clampValue(static_cast<float>(index));
            setPortValueFromNormalized(0, &v);
            return false;
        }
        // Accepts printable ASCII without the space, which is 32.
        if (key < 33 || key > 126) return false;
        AM_printMessage("oh the char!");
        append(key);
        typing = true;
        AM_printMessage("%s", typedText);
        int index = AM_View_findClosestName(*names, typedText);
        // length was taken before this key was added, so it is above zero only if older text
        // existed. Typing "ab" and then "x" tries "abx", and if that fails, "x" alone. The
        // repeated call empties the buffer and sees length 0, so it cannot repeat again.
        if (index < 0 && length > 0) {
            // The text led nowhere: start again from this key alone.
            typing = false;
            return handleValueKey(key, modifiers);
        }
        // Even a single key matched nothing. Ending the typing makes the next key begin with an
        // empty buffer.
        if (index < 0) {
            typing = false;
            setValueHint(0, "Value", "?!?", nullptr, 1);
        } else {
            // Shows the name that Enter would choose. The value itself does not change until then.
            setValueHint(0, "Value", (*names)[static_cast<std::size_t>(index)].c_str(), nullptr, 1);
        }
        invalidate();
        return false;
    }

    if (enter) {
        if (length == 0) return false;
        float v = 0.0f;
        if (isInteger) {
            int whole = 0;
            AM_STD::SScanf(typedText, "%d", &whole);
            v = static_cast<float>(whole);
        } else {
            AM_STD::SScanf(typedText, "%f", &v);
        }
        typing = false;
        // The number is held to minValue and maxValue in the parameter's own units: 250 typed
        // against a maximum of 127 sets 127.
        v = clampValue(v);
        setPortValueFromNormalized(0, &v);
        return false;
    }
    // Plus and minus step the current value and leave the typed text alone, so a sign never
    // becomes part of a typed number.
    if (key == '+' || key == '-') {
        const void* current = getParameterValuePointer(0);
        if (!current) {
            AM_printMessage("value is NULL");
            return false;
        }
        float v = 0.0f;
        // The stored bytes are read as a float for integer parameters too.
        std::memcpy(&v, current, sizeof v);
        float step = 1.0f;
        // The later test wins, so 0x4 gives a step of 10 even together with 0x1. The fine step of
        // 0.01 is for float parameters only: 0.5 becomes 0.51, while an integer still moves by 1.
        if ((modifiers & 0x1) && !isInteger) step = 0.01f;
        if (modifiers & 0x4) step = 10.0f;
        v = key == '+' ? std::min(info->maxValue, v + step) : std::max(info->minValue, v - step);
        setPortValueFromNormalized(0, &v);
        return false;
    }
    if (key == '.' || (key >= '0' && key <= '9')) {
        append(key);
        typing = true;
        AM_printMessage("%s", typedText);
        setValueHint(0, "Number", typedText, nullptr, 1);
        invalidate();
    }
    return false;
}

// ---------------------------------------------------------------- hit testing

AM_ViewControl* AM_ViewControl::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    // Later siblings are asked before this control, and best carries the strongest candidate among
    // the earlier ones. A null result means that nothing from here on claims the point, and the
    // caller one sibling back then tests itself.
    const bool inside = containsPoint(px, py);
    const int32_t bestZ = best ? best->zLayer : 0;
    // Breaks ties between controls on the same layer by the manager's index. Without a manager
    // neither is higher.
    auto higherPlace = [this](const AM_ViewControl* a, const AM_ViewControl* b) {
        return viewMan && viewMan->getZLayerIndex(a) > viewMan->getZLayerIndex(b);
    };
    if (AM_ViewControl* next = getNextSiblingControl()) {
        AM_ViewControl* candidate = best;
        // A later control on the same or a lower plain layer covers an earlier one; a control on a
        // z-layer stays the candidate against later ones below it.
        if (isVisible(true) && inside &&
            ((zLayer == 0 && bestZ == 0) || zLayer > bestZ ||
             (best && zLayer == bestZ && higherPlace(this, best))))
            candidate = this;
        if (AM_ViewControl* found = next->getControlInPoint(px, py, log, candidate)) return found;
    }
    if (!isVisible(true)) return nullptr;
    if (log) AM_printMessage("getControlInPoint RELATIVE");
    // In layout editing the children are searched even when the point lies outside their parent,
    // since they may stick out of it. The last line still keeps the parent itself from being
    // returned.
    if (!inside && !(firstChild && hasEditFlag())) return nullptr;
    // A layered control gives way to a candidate on a higher layer, or on the same layer unless
    // its own place is higher. Returning null sends the search back to the earlier siblings, where
    // the candidate answers for itself.
    if (zLayer > 0 && zLayer <= bestZ && best && !(zLayer == bestZ && higherPlace(this, best)) &&
        !hasEditFlag())
        return nullptr;
    AM_ViewControl* below = nullptr;
    if (AM_ViewControl* child = getFirstChildControl()) {
        // Children start without a candidate, so they compete only among themselves.
        below = child->getControlInPoint(px, py, log, nullptr);
    } else if (zLayer == 0 && best) {
        if (const AM_ViewControl* up = getParentControl())
            if (bestZ > up->zLayer || (bestZ == up->zLayer && higherPlace(best, up))) below = best;
    }
    if (below) return below;
    return inside ? this : nullptr;
}

// Walks backwards because paintTree draws later siblings over earlier ones, so the result is the
// next control underneath. Children are not searched.
AM_ViewControl* AM_ViewControl::getNextControlInPoint(float px, float py) {
    for (AM_ViewControl* c = getPrevSiblingControl(); c; c = c->getPrevSiblingControl())
        if (c->isVisible(true) && c->containsPoint(px, py)) return c;
    return nullptr;
}

// Unlike the search by point, this takes the first match in tree order: an overlapping child
// before its parent, and an earlier sibling before a later one. Layers play no part.
AM_ViewControl* AM_ViewControl::getControlInRect(const AM_Rect& rect, bool log) {
    if (log) AM_printMessage("getControlInRect RELATIVE");
    if (isVisible(true)) {
        AM_Rect area = bounds;
        if (hasEditFlag()) getExtent(area, false);
        if (overlaps(area, rect)) {
            if (AM_ViewControl* child = getFirstChildControl())
                if (AM_ViewControl* found = child->getControlInRect(rect, log)) return found;
            return this;
        }
    }
    AM_ViewControl* next = getNextSiblingControl();
    return next ? next->getControlInRect(rect, log) : nullptr;
}

// A control is listed if a search from the root at its centre finds that same control, so one
// whose centre is covered is left out. zLimit filters single controls, not branches: children of a
// control above the limit are still visited, whereas a hidden control ends its branch.
void AM_ViewControl::collectTopmostControls(std::vector<AM_ViewControl*>& list, int32_t zLimit) {
    if (!isVisible(true)) return;
    if (zLayer <= zLimit && viewMan) {
        auto* root = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl());
        const float cx = bounds.x + bounds.width / 2.0f, cy = bounds.y + bounds.height / 2.0f;
        if (root && root->getControlInPoint(cx, cy, false, nullptr) == this) list.push_back(this);
    }
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
        c->collectTopmostControls(list, zLimit);
}

// ---------------------------------------------------------------- drawing

void AM_ViewControl::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                               bool withSiblings) {
    if (isVisible(true)) {
        // The font is reset before each stage because painting this control or its children may
        // leave another one set.
        context.setFont(nullptr);
        if (overlaps(bounds, dirty)) {
            context.setFont(nullptr);
            if (drawSelf) paint(context);
            if (drawMarks) paintEditMarks(context);
            // Children come after their parent and before its overlays, so the locked mark stays
            // on top of them. One call on the first child covers all of them through withSiblings.
            if (AM_ViewControl* child = getFirstChildControl())
                child->paintTree(context, dirty, drawSelf, drawMarks, true);
            context.setFont(nullptr);
            if (drawMarks) paintOverlays(context);
        } else if (hasEditFlag() || !isContainer()) {
            // Contents may stick out of parents that do not clip.
            if (AM_ViewControl* child = getFirstChildControl())
                child->paintTree(context, dirty, drawSelf, drawMarks, true);
        }
    }
    // Siblings are reached even if this control is hidden or outside the dirty area.
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl())
            next->paintTree(context, dirty, drawSelf, drawMarks, true);
}

// Paints the whole branch without checking visibility or a dirty area, and without edit marks or
// overlays.
void AM_ViewControl::paintTreeUnclipped(AM_Context& context, bool withSiblings) {
    paint(context);
    if (AM_ViewControl* child = getFirstChildControl()) child->paintTreeUnclipped(context, true);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->paintTreeUnclipped(context, true);
}

void AM_ViewControl::paintTargetHighlight(AM_Context& context) {
    // The circle stays 1 inside the shorter side: 20 by 12 gives a radius of 5. Controls whose
    // shorter side is 2 or less get no highlight.
    const float radius = std::min(bounds.width, bounds.height) * 0.5f - 1.0f;
    if (radius <= 0.0f) return;
    context.fillCircle({bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f}, radius);
}

void AM_ViewControl::paintOverlays(AM_Context& context) {
    if (isVisible(false)) paintLockedMark(context, bounds);
}

void AM_ViewControl::paintLockedMark(AM_Context& context, const AM_Rect& rect) {
    if (isContainer()) return;
    bool locked = false;
    // One locked parameter on any port is enough for the mark.
    for (int i = 0; i < portCount && !locked; ++i)
        locked = ports[i].parameter && (ports[i].parameter->flags & AM_ParamFlag::kLocked);
    if (!locked) return;
    if (AM_Graphic* lock = viewMan ? viewMan->getGraphic("Lock") : nullptr) {
        lock->addUser();
        float w = lock->getWidth(), h = lock->getHeight();
        // The graphic only ever shrinks and keeps its proportions. A 40 by 20 graphic in a 30 by
        // 10 area becomes 20 by 10, centred with 5 free on each side. The second step can only
        // reduce the height further, so the first fit still holds.
        if (h > rect.height && h > 0.0f) w *= rect.height / h, h = rect.height;
        if (w > rect.width && w > 0.0f) h *= rect.width / w, w = rect.width;
        const AM_Rect place{rect.x + (rect.width - w) / 2.0f, rect.y + rect.height - h, w, h};
        lock->draw(context, place, 1.0f);
        return;
    }
    // Without a manager or the Lock graphic, plain text takes its place.
    context.setColourHex(0xff8800ffu);
    context.setFontSize(10.0f);
    context.drawText("locked", rect, 1);
}

void AM_ViewControl::paintShape(AM_Context& context, bool fill, AM_Colour* outline, AM_Colour* fillColour) {
    // The inset of 1 is half the stroke width of 2, which leaves room for the outline within the
    // bounds. For a round control 22 wide and high, the inset side is 20 and the radius 9.
    const AM_Rect inset{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
    const bool round = isRound();
    const AM_Point centre{inset.x + inset.width / 2.0f, inset.y + inset.height / 2.0f};
    const float radius = std::min(inset.width, inset.height) / 2.0f - 1.0f;
    if (fill) {
        // A null colour leaves the context's current colour in use, here and for the outline.
        if (fillColour) context.setColour(fillColour);
        if (round)
            context.fillArc(centre, 0.0f, radius, 0.0f, 360.0f);
        else
            context.fillRect(inset);
    }
    if (outline) context.setColour(outline);
    if (round)
        context.strokeCircle(centre, radius, 2.0f);
    else
        context.strokeRect(inset, 2.0f);
}

void AM_ViewControl::paintMidiAssignMark(AM_Context& context) {
    // Sums up all learnable parameters in one mark: it is filled if at least one is assigned, and
    // the outline shows whether one is a learn target. Controls with nothing to learn get no mark.
    std::vector<const ParameterInfo*> learnable;
    collectLearnableParameters(learnable);
    if (learnable.empty() || !viewMan) return;
    bool assigned = false, selected = false;
    MidiAssignMap* map = viewMan->getMidiAssignMap();
    for (const ParameterInfo* info : learnable) {
        const int32_t index = static_cast<int32_t>(info->ParamID);
        if (map) {
            // The map stays locked only while its rows are read. The break below leaves just the
            // row loop, so unlock is always reached before the next parameter.
            map->lock();
            const int32_t rows = map->getNumberOfMIDIassigns();
            for (int32_t r = 0; r < rows; ++r) {
                const MidiAssignment& row = map->row(r);
                if (row.parameter != index) continue;
                // Only the first assignment of a parameter counts; kinds 6 and 7 are not assignments.
                assigned = assigned || (row.mode != 6 && row.mode != 7);
                break;
            }
            map->unlock();
        }
        selected = selected || viewMan->isMidiLearnTarget(index);
    }
    AM_Colour* fillColour = viewMan->findColour("CC set");
    AM_Colour* outline = viewMan->findColour(selected ? "CC select" : "CC unset");
    paintShape(context, assigned, outline, fillColour);
}

// ---------------------------------------------------------------- chains

void AM_ViewControl::collectTimerChain(AM_ViewControl*& head, AM_ViewControl*& tail) {
    // Controls that follow the engine are gathered separately and appended at the end, so their
    // timers run after the others. A tree order of A, F, B with F following gives A, B, F.
    AM_ViewControl* followHead = nullptr;
    AM_ViewControl* followTail = nullptr;
    collectTimerLinks(head, tail, followHead, followTail);
    if (!followHead) return;
    // A null tail means no ordinary control joined, so the followers become the whole chain.
    if (tail)
        tail->nextInTimerChain = followHead;
    else
        head = followHead;
    tail = followTail;
}

void AM_ViewControl::collectTimerLinks(AM_ViewControl*& head, AM_ViewControl*& tail,
                                       AM_ViewControl*& followHead, AM_ViewControl*& followTail) {
    // A hidden control joins only if needsTimerWhileHidden says so, and one in layout editing
    // never does. Its children and siblings are still visited either way.
    if ((messageMask & kStateWantsTimer) && !hasEditFlag() && (visible || needsTimerWhileHidden())) {
        const bool follows = timerFollowsEngine();
        AM_ViewControl*& first = follows ? followHead : head;
        AM_ViewControl*& last = follows ? followTail : tail;
        // Clears the link left from an earlier chain. Without this the new last control could
        // still point back into the list.
        nextInTimerChain = nullptr;
        if (last)
            last->nextInTimerChain = this;
        else
            first = this;
        last = this;
    }
    if (AM_ViewControl* child = getFirstChildControl())
        child->collectTimerLinks(head, tail, followHead, followTail);
    if (AM_ViewControl* next = getNextSiblingControl())
        next->collectTimerLinks(head, tail, followHead, followTail);
}

// Builds one list in tree order, parents before children. Neither visibility nor layout editing
// matters here, only the state bit.
void AM_ViewControl::collectDisplayChain(AM_ViewControl*& head, AM_ViewControl*& tail) {
    if (messageMask & kStateDisplayChain) {
        nextInDisplayChain = nullptr;
        if (tail)
            tail->nextInDisplayChain = this;
        else
            head = this;
        tail = this;
    }
    if (AM_ViewControl* child = getFirstChildControl()) child->collectDisplayChain(head, tail);
    if (AM_ViewControl* next = getNextSiblingControl()) next->collectDisplayChain(head, tail);
}

void AM_ViewControl::runTimerChain() {
    std::vector<AM_ViewControl*> visited;
    for (AM_ViewControl* c = this; c; c = c->nextInTimerChain) {
        // A guard already set means the links lead back to a control of this pass, or that a timer
        // started the chain again from inside. Stopping here prevents an endless loop.
        if (c->timerVisitGuard) {
            AM_printMessage("circular timer!");
            break;
        }
        c->timerVisitGuard = 1;
        // The guards are cleared from this list rather than by following the links again, since
        // those may form a circle or be changed by a timer. Controls visited must therefore stay
        // alive until the pass ends.
        visited.push_back(c);
        c->timer();
    }
    for (AM_ViewControl* c : visited)
        c->timerVisitGuard = 0;
}
