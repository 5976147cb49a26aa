// Layout editing: selection, the edit-mode drags with their undo records, the edit marks, cloning,
// deletion and disposal; the menu calls go on to the control's menus part.
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControlMenus.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Selection is kept as a singly linked chain: setSelected walks the control tree, flags the target
// and threads the selected controls through nextSelected. Move, resize, undo and clone calls start
// at one control and travel along that chain, so an edit made on its head reaches the rest. Drags
// are measured from the target's boundsAtPress and applied through moveBy and growBy. Undo records
// are handed to the view manager as pending, while cloning goes through the control's factory and
// moves the selection flag to the copy. Menu calls that need a menu object create it on first use.
struct EditPoint {
    float x, y;
};

} // namespace

// ---------------------------------------------------------------- selection

void AM_ViewControl::setSelected(AM_ViewControl*& chainTail, AM_ViewControl* target, bool inside,
                                 bool clear) {
    // The walk visits this control, then its children, then its next sibling, so the chain follows
    // tree order. With clear off, controls selected earlier keep their flag and are chained again
    // along with the new target.
    if (clear && (controlFlags & (kSelected | kInsideSelected))) {
        invalidate();
        controlFlags &= ~(kSelected | kInsideSelected);
    }
    if (this == target) {
        controlFlags |= kSelected;
        invalidate();
        showColourAndGraphicRiders();
    }
    if (inside) {
        if (!(controlFlags & kInsideSelected)) {
            controlFlags |= kInsideSelected;
            invalidate();
        }
    } else {
        controlFlags &= ~kInsideSelected;
    }
    // Drops the link left by an earlier selection; otherwise a deselected control could still lead
    // on to its old successor.
    nextSelected = nullptr;
    // A selected control below another selected one stays off the chain, because moveBy already
    // carries children with their parent and a chained child would move twice. chainTail is shared
    // by reference through the recursion; while it is null, the first control found becomes the
    // tail and there is nothing to link it to.
    if (isSelected() && !inside) {
        if (chainTail) chainTail->nextSelected = this;
        chainTail = this;
    }
    // Children count as inside once this control or one above it is selected. The sibling call
    // below passes inside on unchanged, since a sibling is not under this control.
    if (AM_ViewControl* child = getFirstChildControl())
        child->setSelected(chainTail, target, inside || isSelected(), clear);
    if (AM_ViewControl* next = getNextSiblingControl()) next->setSelected(chainTail, target, inside, clear);
}

void AM_ViewControl::printSelection() {
    for (AM_ViewControl* c = this; c; c = c->nextSelected)
        std::printf("selected: %s\n", c->name);
}

// Target gets the message once for this control and once for each later one on the chain, with
// that chain member as the sender. A null target skips delivery.
void AM_ViewControl::selectionMessage(AM_ViewControl* target, int32_t message, int32_t argument,
                                      void* pointer) {
    AM_printMessage("AM_ViewControl::selectionMessage %s", name);
    if (target) target->receiveMessage(this, message, argument, pointer);
    if (nextSelected) nextSelected->selectionMessage(target, message, argument, pointer);
}

// ---------------------------------------------------------------- edit-mode drags

void AM_ViewControl::describeBounds() {
    if (!hasEditFlag()) return;
    char text[96];
    std::snprintf(text, sizeof text, "x/y %.0f/%.0f w/h %.0fx%.0f", static_cast<double>(bounds.x),
                  static_cast<double>(bounds.y), static_cast<double>(bounds.width),
                  static_cast<double>(bounds.height));
    setValueHint(1, "Bounds", text, this, 0);
}

// Outside edit mode this is an ordinary drag, passed on only while enabled. In edit mode the drag
// bits choose between moving and resizing, and the change is applied to the selection head, or to
// this control when nothing is selected.
void AM_ViewControl::editModeMouseDrag(float x, float y, uint32_t modifiers) {
    if (!hasEditFlag()) {
        if (enabled) mouseDrag(x, y, modifiers);
        return;
    }
    const uint32_t drag = controlFlags & kDragBits;
    if (!drag) return;
    AM_ViewControl* target = viewMan ? viewMan->getSelectionHead() : nullptr;
    if (!target) target = this;
    // The offset is taken from the press point rather than the previous event, so snapping cannot
    // accumulate errors during a long drag.
    const float dx = x - pressX, dy = y - pressY;
    const AM_Rect& p = target->boundsAtPress;
    auto snapped = [this](float sx, float sy) {
        if (viewMan) viewMan->snapPoint(sx, sy);
        return EditPoint{sx, sy};
    };
    if (drag & kDragMove) {
        const EditPoint to = snapped(p.x + dx, p.y + dy);
        // Only the step still missing is applied. If the snapped x is 110 and the control already
        // stands at 105, it moves by 5, and the other selected controls move by the same 5.
        target->moveBy(to.x - target->bounds.x, to.y - target->bounds.y, false, true);
    } else {
        const AM_Rect& b = target->bounds;
        // growBy counts outward growth as positive. With the left edge at 100 and a snapped
        // position of 90, the left side grows by 10 and the right edge stays put. A corner drag
        // sets two bits and so passes through two of these branches.
        if (drag & kDragLeft) target->growBy(b.x - snapped(p.x + dx, p.y + dy).x, 0.0f, 0.0f, 0.0f, true);
        if (drag & kDragTop) target->growBy(0.0f, b.y - snapped(p.x + dx, p.y + dy).y, 0.0f, 0.0f, true);
        if (drag & kDragRight) {
            // For the right and bottom edges the far corner is snapped instead of the origin, so
            // it is the dragged edge that lands on the snapped position.
            const EditPoint corner = snapped(p.x + p.width + dx, p.y + p.height + dy);
            target->growBy(0.0f, 0.0f, corner.x - (b.x + b.width), 0.0f, true);
        }
        if (drag & kDragBottom) {
            const EditPoint corner = snapped(p.x + p.width + dx, p.y + p.height + dy);
            target->growBy(0.0f, 0.0f, 0.0f, corner.y - (b.y + b.height), true);
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "x/y %.0f/%.0f w/h %.0fx%.0f", static_cast<double>(bounds.x),
                  static_cast<double>(bounds.y), static_cast<double>(bounds.width),
                  static_cast<double>(bounds.height));
    setValueHint(1, "Bounds", text, this, 1);
}

// ---------------------------------------------------------------- edit marks

void AM_ViewControl::drawHandles(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    // Eight 5 by 5 squares lie on the corners and edge middles, inside the bounds. With x 10 and w
    // 100 the columns start at 10, 58 and 105, and the last one ends exactly at the right edge,
    // 110.
    const float places[8][2] = {{x, y},
                                {x + w / 2.0f - 2.0f, y},
                                {x + w - 5.0f, y},
                                {x, y + h / 2.0f - 2.0f},
                                {x + w - 5.0f, y + h / 2.0f - 2.0f},
                                {x, y + h - 5.0f},
                                {x + w / 2.0f - 2.0f, y + h - 5.0f},
                                {x + w - 5.0f, y + h - 5.0f}};
    for (const auto& place : places)
        context.fillRect({place[0], place[1], 5.0f, 5.0f});
}

void AM_ViewControl::paintEditMarks(AM_Context& context) {
    // Half a unit inside on each side, so that a line one unit wide centred on this rectangle
    // stays within the bounds.
    const AM_Rect inset{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f};
    if (!hasEditFlag()) {
        // selectionOverlay is a bit set: 2 fills and 1 frames. With both set the frame is drawn
        // second, so the fill does not cover it.
        if (selectionOverlay && isSelected()) {
            if (selectionOverlay & 2) {
                context.setColourHex(0x80ff0040u);
                context.fillRect(bounds);
            }
            if (selectionOverlay & 1) {
                context.setColourHex(0x80ff0080u);
                context.strokeRect(inset, 1.0f);
            }
        }
        if (viewMan && keyControlPreferenceOn() && viewMan->getKeyTargetControl() == this &&
            canTakeMouseWheel()) {
            context.setColourHex(0xff800080u);
            paintShape(context, false, nullptr, nullptr);
            // Remembers that the key target mark has been painted.
            keyTargetMarkDrawn = 1;
        }
        return;
    }
    static constexpr uint32_t kSets[3][4] = {{0x80ff8040u, 0x00ff00ffu, 0x80ff80a0u, 0x00ff00a0u},
                                             {0x80ffff40u, 0x00ffffffu, 0x8080ffa0u, 0x00ffffa0u},
                                             {0x8080ff40u, 0xff0000ffu, 0x8080ffa0u, 0xff0000a0u}};
    // Kind C wins over A and B when several bits are set; a control with none of them uses the
    // last row.
    const int set = (messageMask & kStateKindC) ? 0 : ((messageMask & (kStateKindA | kStateKindB)) ? 1 : 2);
    // Bit 0 stands for selected and bit 1 for lying inside a selected control, so a control that
    // is both takes entry 3.
    const int entry = (isSelected() ? 1 : 0) + ((controlFlags & kInsideSelected) ? 2 : 0);
    context.setColourHex(kSets[set][entry]);
    context.strokeRect(inset, 1.0f);
    if (isSelected() && !(controlFlags & (kEditLocked | kLockFixed | kMoveOnly)) && viewMan &&
        viewMan->showsResizeHandles())
        drawHandles(context);
    if (messageMask & (kStateKindA | kStateKindB | kStateKindC)) {
        context.setFontSize(10.0f);
        context.drawText(name, bounds, 1);
    }
}

// ---------------------------------------------------------------- menus

AM_ViewControlMenus& AM_ViewControl::editMenus() {
    // Built on first use and owned by this control, so controls whose menus are never opened carry
    // no menu object.
    if (!menus) menus = std::make_unique<AM_ViewControlMenus>(*this);
    return *menus;
}

// A static call: the value does not belong to one control, and asking for it builds no menu
// object.
int32_t AM_ViewControl::getMenuModule() {
    return AM_ViewControlMenus::getMenuModule();
}

void AM_ViewControl::setMenuModule(int32_t module) {
    AM_ViewControlMenus::setMenuModule(module);
}

AM_ViewControl* AM_ViewControl::getRenamedControl() {
    return AM_ViewControlMenus::getRenamedControl();
}

void AM_ViewControl::buildEditMenu(float x, float y, bool open) {
    editMenus().buildEditMenu(x, y, open);
}

void AM_ViewControl::buildAssignMenu(int32_t menu) {
    editMenus().buildAssignMenu(menu);
}

void AM_ViewControl::addMidiLearnMenu(int32_t menu) {
    editMenus().addMidiLearnMenu(menu);
}

void AM_ViewControl::buildLearnMenuForPorts(int32_t menu) {
    editMenus().buildLearnMenuForPorts(menu);
}

bool AM_ViewControl::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                       void* pointer) {
    return editMenus().handleCommand(x, y, mode, chosen, item, pointer);
}

// The riders are shown after the slot change, so that they can pick up the new colour.
void AM_ViewControl::setColourAndRefreshRiders(AM_Colour* colour, int slot) {
    setColour(colour, slot);
    showColourAndGraphicRiders();
}

// ---------------------------------------------------------------- undo records, cloning, deletion

void AM_ViewControl::recordUndo(const char* title, int kind, bool withChildren, bool withSiblings) {
    // Kind 0 records a resize, 1 a move and 4 a deletion; other values record nothing. The record
    // is made before the recursion, so a parent's record is queued ahead of its children's.
    if (viewMan) {
        if (kind == 0)
            viewMan->addPendingUndo(
                new AM_ViewControl_BoundsUndo(this, title, AM_ViewControl_BoundsUndo::kResize));
        else if (kind == 1)
            viewMan->addPendingUndo(
                new AM_ViewControl_BoundsUndo(this, title, AM_ViewControl_BoundsUndo::kMove));
        else if (kind == 4)
            viewMan->addPendingUndo(
                new AM_ViewControl_DeleteUndo(title, this, getParentControl(), getPrevSiblingControl()));
    }
    // Children are always walked with their siblings, otherwise only the first child of each level
    // would be recorded.
    if (withChildren)
        if (AM_ViewControl* child = getFirstChildControl()) child->recordUndo(title, kind, true, true);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->recordUndo(title, kind, withChildren, true);
    // The rest of the selection is recorded without children or siblings, whatever was asked for
    // the first control.
    if (nextSelected) nextSelected->recordUndo(title, kind, false, false);
}

// Deletion works through the undo records: one of kind 4 for this control and one for each later
// control on the chain. Children get no record of their own.
void AM_ViewControl::deleteControl() {
    recordUndo("delete control", 4, false, false);
}

// Sets or clears the disposed flag on the whole subtree and frees nothing, so the same call with
// on false takes it back.
void AM_ViewControl::dispose(bool on, bool withSiblings) {
    controlFlags = on ? (controlFlags | kDisposed) : (controlFlags & ~kDisposed);
    if (AM_ViewControl* child = getFirstChildControl()) child->dispose(on, true);
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->dispose(on, true);
}

// Clones this control first and then its children into the clone. Returns null when there is no
// factory or its product is not an AM_ViewControl.
AM_ViewControl* AM_ViewControl::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                              float dy) {
    AM_GuiObject* made = factory ? factory(viewMan) : nullptr;
    auto* clone = dynamic_cast<AM_ViewControl*>(made);
    if (!clone) {
        delete made;
        return nullptr;
    }
    AM_ViewControl* into = newParent ? newParent : getParentControl();
    // The position is stored relative to the parent because addChild below adds the parent's
    // origin again. With the parent at 100, this control at 130 and dx 10, it holds 40 here and
    // ends at 140.
    clone->bounds = {getRelativeX() + dx, getRelativeY() + dy, bounds.width, bounds.height};
    if (!into) clone->bounds.x = bounds.x + dx, clone->bounds.y = bounds.y + dy;
    clone->visible = visible;
    for (int i = 0; i < std::min<int>(colourCount, clone->colourCount); ++i)
        clone->colours[i] = colours[i];
    for (int i = 0; i < std::min<int>(graphicCount, clone->graphicCount); ++i) {
        clone->graphics[i] = graphics[i];
        // Both controls now point to the same graphic, so the clone is counted as another user.
        if (graphics[i]) graphics[i]->addUser();
    }
    if (into)
        into->addChild(clone, layerMask, true);
    else
        clone->layerMask = layerMask;
    // Copied after addChild, whose setVisible call can clear the selected flag. The clone thus
    // takes over this control's selected state before the original loses it below.
    clone->controlFlags = controlFlags;
    clone->prototype = this;
    clone->setMarks(hasMarkA(), !lacksMarkB(), false);
    controlFlags &= ~kSelected;

    AM_ViewProperty from[kMaxListedProperties], to[kMaxListedProperties];
    const int given = listProperties(from, kMaxListedProperties);
    const int taken = clone->listProperties(to, kMaxListedProperties);
    for (int i = 0; i < std::min(given, taken); ++i) {
        if (from[i].kind != to[i].kind || !from[i].value || !to[i].value) continue;
        if (to[i].kind == AM_ViewProperty::kText) {
            // A zero size would make textSize - 1 fall outside the buffer.
            if (to[i].textSize == 0) continue;
            std::strncpy(static_cast<char*>(to[i].value), static_cast<const char*>(from[i].value),
                         to[i].textSize - 1);
            static_cast<char*>(to[i].value)[to[i].textSize - 1] = '\0';
        } else if (to[i].kind == AM_ViewProperty::kOnOff) {
            std::memcpy(to[i].value, from[i].value, sizeof(bool));
        } else {
            std::memcpy(to[i].value, from[i].value, 4);
        }
    }

    AM_View_Interface* vi = getViewInterface();
    const int32_t shift = viewMan ? viewMan->getCloningMode() : 0;
    for (int i = 0; i < std::min<int>(portCount, clone->portCount) && vi; ++i) {
        const ParameterInfo* info = ports[i].parameter;
        if (!info) continue;
        const ParameterInfo* target = info;
        // Cloning mode chooses the parameter for the copy. Above 16 it is the one with the same
        // short name in the next module; from 1 to 16 it is added to the ID, so ID 40 with mode 2
        // looks up 42; otherwise the parameter stays the same.
        if (shift > 16) {
            const AM_ViewModuleRecord* next = vi->getModuleRecord(info->moduleIndex + 1);
            target = next ? vi->findParameterByName(next->shortName, info->shortName) : nullptr;
        } else if (shift >= 1) {
            target = vi->getParameterInfo(static_cast<int32_t>(info->ParamID) + shift, false);
        }
        // Without a matching parameter the clone's port is not connected.
        if (target) clone->connectParameterPort(i, target);
    }

    if (AM_ViewControl* child = getFirstChildControl())
        if (!child->cloneChildren(true, clone, 0.0f, 0.0f))
            std::printf("ERROR: couldn't clone child of %s\n", name);
    // Runs once the clone has its properties, ports and children.
    clone->afterClone();
    if (withSiblings)
        if (AM_ViewControl* next = getNextSiblingControl()) next->cloneChildren(true, newParent, 0.0f, 0.0f);
    // Each further selected control is cloned into its own parent with the same offset.
    if (nextSelected) nextSelected->cloneChildren(false, nullptr, dx, dy);
    return clone;
}
