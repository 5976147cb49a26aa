// Tree membership and the label child, visibility and layers, bounds and moves, the redraw
// request and the colour and graphic slots with the prototype's edits.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_ViewProperty.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounds are kept in absolute coordinates, so moving or scaling a control has to carry its
// children along, and translate turns a subtree from parent-relative to absolute positions when it
// is attached. Moving, resizing and showing go through invalidate, which queues a dirty rectangle
// or asks the view manager for a direct redraw. Geometry calls can continue along the nextSelected
// chain, and a slot change on a selected control is redirected to the chain's head and matched by
// slot name. While edits are being propagated, size, colour and graphic changes can also be
// relayed through the host, with a guard against re-entry.
bool typeIs(const AM_ViewControl* control, const char* typeName) {
    const char* own = control ? control->getTypeName() : nullptr;
    return own && std::strcmp(own, typeName) == 0;
}

} // namespace

// ---------------------------------------------------------------- tree and label

void AM_ViewControl::addChild(AM_Tree* node) {
    // A control added through the plain tree call belongs to all layers and is taken to have
    // absolute bounds already.
    if (auto* control = dynamic_cast<AM_ViewControl*>(node))
        addChild(control, kAllLayers, false);
    else
        AM_GuiObject::addChild(node);
}

// With relative set, the child's bounds are read as offsets from this control and made absolute
// here. A null child is ignored.
void AM_ViewControl::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    if (!child) return;
    if (!firstChild) {
        firstChild = child;
        child->parent = this;
        if (getHost()) child->setHost(getHost());
    } else {
        static_cast<AM_Tree*>(firstChild)->appendSibling(child);
    }
    if (relative) child->translate(bounds.x, bounds.y);
    // The mask has to be in place before setVisible below, which skips a control that shares no
    // layer with the mask it is given.
    child->setLayerMask(mask);
    if (viewMan) viewMan->registerControl(child, this);
    child->setVisible(visible != 0, kAllLayers, false);
}

// Returns null without a view manager or when no label can be created. The label is attached at
// this control's origin first and only then aligned to its bounds.
AM_ViewControl* AM_ViewControl::createChildLabel(int32_t alignment) {
    AM_ViewControl* label = viewMan ? viewMan->createControl("Label", nullptr) : nullptr;
    if (!label) return nullptr;
    label->setText(name);
    // The label learns through its script switch that it is this control's caption.
    label->readProperty("parentLabel", 0, "yes");
    addChild(label, kAllLayers, true);
    // The alignment code sits in bits 8 to 15, so 0x0312 gives code 3.
    label->alignTo(bounds, (alignment >> 8) & 0xff, false);
    label->controlFlags |= kEditFlag;
    // addChild gave the label this control's visibility; here it is switched on regardless.
    label->setVisible(true, kAllLayers, false);
    return label;
}

// Only the first child is examined, so a label further down the list is left alone. Containers are
// skipped, as their first child is content rather than a caption.
void AM_ViewControl::setChildLabelText(const char* text) {
    if (isContainer()) return;
    AM_ViewControl* first = getFirstChildControl();
    if (typeIs(first, "Label")) first->setText(text);
}

// Falls back to the control's own text when it is itself a label, and gives null when neither case
// applies.
const char* AM_ViewControl::getChildLabelText() const {
    AM_ViewControl* first = isContainer() ? nullptr : getFirstChildControl();
    if (typeIs(first, "Label")) return first->getText();
    if (typeIs(this, "Label")) return getText();
    return nullptr;
}

// The search begins at the parent, so a rack does not find itself. An ancestor without a type name
// ends it.
AM_ViewControl* AM_ViewControl::findEnclosingRack() {
    for (AM_ViewControl* up = getParentControl(); up; up = up->getParentControl()) {
        const char* type = up->getTypeName();
        if (!type) return nullptr;
        if (std::strcmp(type, "Rack") == 0) return up;
    }
    return nullptr;
}

void AM_ViewControl::unlinkFromTree() {
    unlink();
}

// Puts a control back at a known place. A previous sibling takes precedence; without one the
// control becomes the parent's first child, and with both null nothing is linked.
void AM_ViewControl::relinkAfter(AM_ViewControl* parentControl, AM_ViewControl* previous) {
    if (previous) {
        // Going before the next sibling means directly after previous: with A and C in the list
        // and previous A, B lands between them.
        if (AM_Tree* next = previous->getNextSibling())
            insertBefore(next);
        else
            previous->appendSibling(this);
    } else if (parentControl) {
        // For an empty parent, the qualified call below bypasses this class's addChild, which
        // would reset the layer mask and visibility and register the control again.
        if (AM_Tree* first = parentControl->getFirstChild())
            insertBefore(first);
        else
            parentControl->AM_Tree::addChild(this);
    }
}

// ---------------------------------------------------------------- visibility and layers

void AM_ViewControl::setVisible(bool on, uint32_t mask, bool withSiblings) {
    if (layerMask & mask) {
        // Must run while visible is still set, because invalidate returns early for a hidden
        // control. The call at the end covers the opposite case, a control just shown.
        if (visible && !on) invalidate();
        // Selection is dropped even when the visibility does not change.
        controlFlags &= ~kSelected;
        const bool flips = (visible != 0) != on;
        visible = on ? 1 : 0;
        // Both notifications read visible, so they come after the assignment, and only on a real
        // change.
        if (flips) {
            timerVisibilityChanged();
            valuesVisibilityChanged();
        }
        // Once this control matches the mask, its children follow on all layers, whereas siblings
        // are tested against the caller's mask.
        if (AM_ViewControl* child = getFirstChildControl()) child->setVisible(on, kAllLayers, true);
    }
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->setVisible(on, mask, true);
    invalidate();
}

void AM_ViewControl::timerVisibilityChanged() {
    if (!(messageMask & kStateWantsTimer) || hasEditFlag() || needsTimerWhileHidden() || !viewMan) return;
    // Joins or leaves the chain at the next tick; what it missed while hidden is caught up now,
    // before anything paints it.
    viewMan->requestTimerChainUpdate();
    if (visible) timer();
}

void AM_ViewControl::valuesVisibilityChanged() {
    // Tells the view interface, for each connected port, whether its parameter is now on display.
    // Controls that need values while hidden are left out, since hiding makes no difference to
    // them.
    if (needsValuesWhileHidden()) return;
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    for (int n = 0; n < portCount; ++n)
        if (ports[n].parameter)
            vi->portShownChanged(static_cast<int32_t>(ports[n].parameter->ParamID), visible != 0);
}

// With respectEditHiding set, the hidden-while-editing flag overrides the visible state.
bool AM_ViewControl::isVisible(bool respectEditHiding) const {
    if (respectEditHiding && (controlFlags & kHiddenWhileEditing)) return false;
    return visible != 0;
}

// A hidden control asks its parent, which can answer through the pointer. Without a parent or an
// answer the result is false.
bool AM_ViewControl::isShown() {
    if (isVisible(true)) return true;
    AM_ViewControl* up = getParentControl();
    if (!up) return false;
    bool shown = false;
    up->receiveMessage(this, kMsgIsShown, 0, &shown);
    return shown;
}

// Sends the same question as isShown but discards the answer; what counts is that the parent
// receives the message. The local only gives it somewhere to write.
void AM_ViewControl::requestVisible() {
    if (isVisible(false)) return;
    AM_ViewControl* up = getParentControl();
    if (!up) return;
    bool shown = false;
    up->receiveMessage(this, kMsgIsShown, 0, &shown);
}

// Levels above 0 enter the view manager's layer list and others leave it. The level is stored even
// without a view manager, and invalidate reads it.
void AM_ViewControl::setZLayer(int32_t level) {
    if (level == zLayer) return;
    zLayer = level;
    if (!viewMan) return;
    if (level > 0)
        viewMan->setZLayer(this, true);
    else
        viewMan->removeFromZLayers(this);
}

void AM_ViewControl::setEnabled(bool on) {
    enabled = on ? 1 : 0;
    invalidate();
}

// This also changes the later siblings and their subtrees, not just the control it is called on.
void AM_ViewControl::setScriptPersistent(bool on) {
    controlFlags = on ? (controlFlags | kEditFlag) : (controlFlags & ~kEditFlag);
    if (AM_ViewControl* child = getFirstChildControl()) child->setScriptPersistent(on);
    if (AM_ViewControl* next = getNextSiblingControl()) next->setScriptPersistent(on);
    invalidate();
}

// ---------------------------------------------------------------- bounds

bool AM_ViewControl::containsPoint(float px, float py) const {
    // All four edges are inclusive: x 10 with width 20 accepts 10 through 30, so two adjoining
    // controls both contain their common edge.
    return bounds.x <= px && px <= bounds.x + bounds.width && bounds.y <= py &&
           py <= bounds.y + bounds.height;
}

float AM_ViewControl::getRelativeX() const {
    const AM_ViewControl* up = getParentControl();
    return up ? bounds.x - up->bounds.x : bounds.x;
}

float AM_ViewControl::getRelativeY() const {
    const AM_ViewControl* up = getParentControl();
    return up ? bounds.y - up->bounds.y : bounds.y;
}

// Children move by the same amount because their bounds are absolute. The old rectangle is kept so
// that the area left behind can be redrawn.
void AM_ViewControl::moveBy(float dx, float dy, bool withSiblings, bool withSelection) {
    const AM_Rect old = bounds;
    bounds.x += dx;
    bounds.y += dy;
    if (AM_ViewControl* child = getFirstChildControl()) child->moveBy(dx, dy, true, withSelection);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->moveBy(dx, dy, true, withSelection);
    // A control that is no longer selected does not pass the move on, even if its link is still
    // set.
    if (withSelection && isSelected() && nextSelected) nextSelected->moveBy(dx, dy, false, true);
    boundsChanged();
    if (visible) {
        if (viewMan && old.width > 0.0f && old.height > 0.0f) viewMan->redrawArea(old);
        invalidate();
    }
}

void AM_ViewControl::moveTo(float x, float y, bool withSelection) {
    moveBy(x - bounds.x, y - bounds.y, false, withSelection);
}

// Positive amounts push an edge outwards: x 100 and width 50 with left 10 become x 90 and width
// 60. Children keep their bounds. The area is invalidated before and after, so that shrinking also
// clears the old outline.
void AM_ViewControl::growBy(float left, float top, float right, float bottom, bool withSelection) {
    if (visible) invalidate();
    bounds.x -= left;
    bounds.y -= top;
    bounds.width = std::max(kMinimumSize, bounds.width + left + right);
    bounds.height = std::max(kMinimumSize, bounds.height + top + bottom);
    if (withSelection && isSelected() && nextSelected) nextSelected->growBy(left, top, right, bottom, true);
    if (visible) invalidate();
    // Followers get the requested amounts, not the result after the minimum size was applied. The
    // struct is a local, so receivers must not keep the pointer.
    if (viewMan && viewMan->isPropagatingEdits()) {
        SizeChange change;
        change.left = left, change.top = top, change.right = right, change.bottom = bottom;
        relayToFollowers(kMsgPrototypeSize, 0, &change);
    }
    boundsChanged();
}

// Scales about the control's own top left corner, which stays where it is.
void AM_ViewControl::scaleBy(float sx, float sy, bool withSiblings, bool withSelection) {
    if (visible) invalidate();
    bounds.width *= sx;
    bounds.height *= sy;
    if (AM_ViewControl* child = getFirstChildControl()) {
        child->scaleBy(sx, sy, true, withSelection);
        // Child sizes are already scaled, so now each offset from this origin is. With sx 2, this
        // control at 100 and a child at 130, the child moves by 30 to 160, doubling its offset.
        // moveBy takes the grandchildren along, and the selection is left out so that it does not
        // shift as well.
        for (AM_ViewControl* c = child; c; c = c->getNextSiblingControl())
            c->moveBy((sx - 1.0f) * (c->bounds.x - bounds.x), (sy - 1.0f) * (c->bounds.y - bounds.y), false,
                      false);
    }
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->scaleBy(sx, sy, true, withSelection);
    if (withSelection && isSelected() && nextSelected)
        nextSelected->scaleBy(sx, sy, withSiblings, withSelection);
    boundsChanged();
    if (visible) invalidate();
}

// Meant for a subtree whose positions are still relative, and only once. Each child gets this
// control's new absolute origin: with the parent at 100, a child at 20 becomes 120 and a
// grandchild at 5 becomes 125. A second call would add the origins again.
void AM_ViewControl::translate(float ox, float oy) {
    bounds.x += ox;
    bounds.y += oy;
    if (AM_ViewControl* child = getFirstChildControl()) child->translate(bounds.x, bounds.y);
    if (AM_ViewControl* next = getNextSiblingControl()) next->translate(ox, oy);
    boundsChanged();
}

// The aligned position is worked out on a copy and reached through moveBy, so children come along.
// Other selected controls are each aligned to the same rectangle rather than shifted by the same
// distance.
void AM_ViewControl::alignTo(const AM_Rect& rect, int code, bool withSelection) {
    AM_Rect target = bounds;
    target.alignTo(rect, code);
    moveBy(target.x - bounds.x, target.y - bounds.y, false, false);
    boundsChanged();
    if (withSelection && isSelected() && nextSelected) nextSelected->alignTo(rect, code, true);
}

// Without accumulate, rect starts as this control's bounds and its siblings are ignored. With it,
// rect must already hold a valid rectangle, which is widened over this control and its following
// siblings.
void AM_ViewControl::getExtent(AM_Rect& rect, bool accumulate) {
    if (!accumulate)
        rect = bounds;
    else {
        const float left = std::min(rect.x, bounds.x), top = std::min(rect.y, bounds.y);
        const float right = std::max(rect.x + rect.width, bounds.x + bounds.width);
        const float bottom = std::max(rect.y + rect.height, bounds.y + bounds.height);
        rect = {left, top, right - left, bottom - top};
        if (AM_ViewControl* next = getNextSiblingControl()) next->getExtent(rect, true);
    }
    // Children are included only in edit mode.
    if (hasEditFlag())
        if (AM_ViewControl* child = getFirstChildControl()) child->getExtent(rect, true);
}

// In edit mode the area covers children too, as they may reach beyond their parent. Otherwise the
// bounds are clipped to the direct parent, and only if that is a container.
AM_Rect AM_ViewControl::getVisibleRect() {
    if (hasEditFlag()) {
        AM_Rect extent;
        getExtent(extent, false);
        return extent;
    }
    const AM_ViewControl* up = getParentControl();
    if (!up || !up->isContainer()) return bounds;
    const AM_Rect& p = up->bounds;
    const float left = std::max(bounds.x, p.x), top = std::max(bounds.y, p.y);
    const float right = std::min(bounds.x + bounds.width, p.x + p.width);
    const float bottom = std::min(bounds.y + bounds.height, p.y + p.height);
    // No overlap gives an empty rectangle, which invalidate discards.
    if (right - left < 0.0f || bottom - top < 0.0f) return {bounds.x, bounds.y, 0.0f, 0.0f};
    return {left, top, right - left, bottom - top};
}

// ---------------------------------------------------------------- redraws

void AM_ViewControl::requestRedraw() {
    // Unlike invalidate, this does not check visibility and bypasses the dirty list.
    if (!viewMan) return;
    viewMan->redrawArea(getVisibleRect());
    ++redrawCount;
}

void AM_ViewControl::invalidate() {
    if (!visible || !viewMan) return;
    const AM_Rect area = getVisibleRect();
    if (hasEditFlag()) {
        viewMan->redrawArea(area);
        ++redrawCount;
        return;
    }
    if (area.width <= 0.0f || area.height <= 0.0f) return;
    bool layered = false;
    // One raised layer, on this control or on an ancestor, is enough to bypass the dirty list.
    for (const AM_ViewControl* c = this; c && !layered; c = c->getParentControl())
        layered = c->zLayer > 0;
    // If the rectangle is not accepted, the area is redrawn directly. redrawCount counts only the
    // direct requests.
    if (layered || !viewMan->addDirtyRect(area)) {
        viewMan->redrawArea(area);
        ++redrawCount;
    }
}

// ---------------------------------------------------------------- colour and graphic slots

void AM_ViewControl::relayToFollowers(int32_t message, int32_t argument, void* pointer) {
    // A relayed message may lead back to this control; the flag stops it from being sent round
    // again.
    if (relaying) return;
    relaying = 1;
    sendToHost(kStateIsControl, message, argument, pointer);
    relaying = 0;
}

const char* AM_ViewControl::getColourName(int n) const {
    return n >= 0 && n < colourCount && colourNames ? colourNames[n] : nullptr;
}
const char* AM_ViewControl::getGraphicName(int n) const {
    return n >= 0 && n < graphicCount && graphicNames ? graphicNames[n] : nullptr;
}
AM_Colour* AM_ViewControl::getColour(int n) const {
    return n >= 0 && n < colourCount ? colours[n] : nullptr;
}
AM_Graphic* AM_ViewControl::getGraphic(int n) const {
    return n >= 0 && n < graphicCount ? graphics[n] : nullptr;
}

void AM_ViewControl::setColour(AM_Colour* colour, int n) {
    if (n < 0 || n >= colourCount) {
        AM_printMessage(
            "Error! Index out of bounds in AM_ViewControl::setColour(colour*, index). Call will be "
            "ignored. Still, please fix this!");
        return;
    }
    // The change goes to the whole selection, by name rather than index, because the same slot can
    // have a different number in another control. The walk from the head also reaches this control
    // if it is on the chain.
    if (isSelected() && viewMan)
        if (AM_ViewControl* head = viewMan->getSelectionHead()) {
            head->setColourByName(colour, colourNames[n]);
            return;
        }
    colours[n] = colour;
    invalidate();
    if (viewMan && viewMan->isPropagatingEdits()) relayToFollowers(kMsgPrototypeColour, n, colour);
}

void AM_ViewControl::setGraphic(AM_Graphic* graphic, int n) {
    // Slot ids come from user-installable scripts too: one outside the slots is refused.
    if (n < 0 || n >= graphicCount) {
        AM_printMessage("AM_ViewControl::setGraphic slot %d out of range in %s, ignored", n, name);
        return;
    }
    if (isSelected() && viewMan)
        if (AM_ViewControl* head = viewMan->getSelectionHead()) {
            head->setGraphicByName(graphic, graphicNames[n]);
            return;
        }
    graphics[n] = graphic;
    // A null graphic empties the slot and has no user to count.
    if (graphic) graphic->addUser();
    invalidate();
    if (viewMan && viewMan->isPropagatingEdits()) relayToFollowers(kMsgPrototypeGraphic, n, graphic);
}

// Sets each slot whose name agrees in the first 32 characters. A null name matches nothing, but
// the call still goes on along the chain.
void AM_ViewControl::setColourByName(AM_Colour* colour, const char* slotName) {
    for (int i = 0; i < colourCount && slotName; ++i)
        if (std::strncmp(colourNames[i], slotName, 32) == 0) colours[i] = colour;
    invalidate();
    if (nextSelected) nextSelected->setColourByName(colour, slotName);
}

void AM_ViewControl::setGraphicByName(AM_Graphic* graphic, const char* slotName) {
    for (int i = 0; i < graphicCount && slotName; ++i) {
        if (std::strncmp(graphicNames[i], slotName, 32) != 0) continue;
        graphics[i] = graphic;
        if (graphic) graphic->addUser();
        invalidate();
        // Each control relays its own slot index, since the name may sit at a different place in
        // the next one.
        if (viewMan && viewMan->isPropagatingEdits()) relayToFollowers(kMsgPrototypeGraphic, i, graphic);
    }
    if (nextSelected) nextSelected->setGraphicByName(graphic, slotName);
}

// Slots are paired by name, so a slot called the same at index 2 in the other control can fill
// index 0 here. Slots without a partner keep their content.
void AM_ViewControl::copyGraphicsFrom(AM_ViewControl* other) {
    if (!other || other == this) return;
    for (int i = 0; i < colourCount; ++i)
        for (int k = 0; k < other->colourCount; ++k)
            if (std::strncmp(colourNames[i], other->colourNames[k], 32) == 0) {
                // Going through setColour means that, if this control is selected, the copied
                // colour also reaches the rest of the selection.
                setColour(other->colours[k], i);
                break;
            }
    for (int i = 0; i < graphicCount; ++i)
        for (int k = 0; k < other->graphicCount; ++k)
            if (std::strncmp(graphicNames[i], other->graphicNames[k], 32) == 0) {
                setGraphic(other->graphics[k], i);
                break;
            }
    AM_ViewProperty mine[kMaxListedProperties], theirs[kMaxListedProperties];
    const int own = listProperties(mine, kMaxListedProperties);
    const int given = other->listProperties(theirs, kMaxListedProperties);
    for (int i = 0; i < own; ++i)
        for (int k = 0; k < given; ++k) {
            const AM_ViewProperty& to = mine[i];
            const AM_ViewProperty& from = theirs[k];
            // Name and kind must both agree, since the kind decides how many bytes are copied.
            if (std::strncmp(to.name, from.name, AM_ViewProperty::kNameSize) != 0 || to.kind != from.kind)
                continue;
            if (!to.value || !from.value) break;
            switch (to.kind) {
            case AM_ViewProperty::kFloat:
            case AM_ViewProperty::kChoice:
                std::memcpy(to.value, from.value, 4);
                break;
            case AM_ViewProperty::kText:
                // strncpy may leave the text unterminated when it is too long, so the last byte is
                // set explicitly.
                if (to.textSize > 0) {
                    std::strncpy(static_cast<char*>(to.value), static_cast<const char*>(from.value),
                                 to.textSize - 1);
                    static_cast<char*>(to.value)[to.textSize - 1] = '\0';
                }
                break;
            case AM_ViewProperty::kOnOff:
                std::memcpy(to.value, from.value, sizeof(bool));
                break;
            default:
                break;
            }
            // The first matching property settles it, and the search moves on to the next one of
            // this control.
            break;
        }
}
