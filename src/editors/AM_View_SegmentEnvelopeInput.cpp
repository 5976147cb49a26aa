// Hit tests, gestures and menus of the segment envelope editor.
#include "editors/AM_View_SegmentEnvelope.h"

#include "foundation/AM_Log.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlUndo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace amSegmentEnvelope {

// kChecked contains the kCheck bit plus 0x40000, so a menu item gets one of the two values and not
// a combination of both.
constexpr uint32_t kCheck = 0x20000, kChecked = 0x60000;
// Packs the command into the upper 16 bits and the item kind 5 into the lower ones;
// handleEditCommand takes them apart again. typeItem(2) is 0x20005, which comes back as kind 5,
// command 2 and so wave type 1, "Square".
constexpr uint32_t typeItem(uint32_t command) {
    return (command << 16) | 5u;
}

} // namespace amSegmentEnvelope

// Width of one slot. Unmagnified, all 32 slots share the width. Magnified, four slots fill the
// width minus a margin on both sides: with width 256 and inset 40 a slot is 64 - 20 = 44 wide, and
// 4 * 44 = 176 = 256 - 2 * 40. Capping the margin at a quarter of the width keeps the slot width
// positive in narrow controls.
float AM_View_SegmentEnvelope::sw() const {
    if (magnifyStep < 0) return bounds.width / 32.0f;
    const float pad = std::min(magnifyInset, bounds.width / 4);
    return bounds.width / 4 - pad / 2;
}

// Left edge of slot 0, which in a magnifier usually lies far outside the control. The integer
// division finds the group of magnifyStep: for step 8 with width 256 and inset 40 this is 40 - 2 *
// 176 = -312 from the left edge, so slot 8 lands at -312 + 8 * 44 = 40, right behind the margin.
float AM_View_SegmentEnvelope::x0() const {
    if (magnifyStep < 0) return bounds.x;
    const float pad = std::min(magnifyInset, bounds.width / 4);
    return bounds.x + pad - 4 * sw() * static_cast<float>(magnifyStep / 4);
}

AM_Rect AM_View_SegmentEnvelope::segmentRect(int slot) const {
    if (slot < 0 || slot >= SegmentEnvelopeData::kSlots) return {};
    const float w = sw();
    return {x0() + static_cast<float>(slot) * w, bounds.y, static_cast<float>(data->extent(slot)) * w,
            bounds.height};
}

// Finds the column under x and returns the last active slot at or before it, since a segment also
// covers the inactive slots that follow its start. With slots 0, 4 and 6 active, a point in column
// 5 gives 4. If no slot up to the column is active the result is 0, so callers can't take the
// returned slot as active.
int AM_View_SegmentEnvelope::segmentAt(float x) const {
    const float w = sw(), left = x0();
    if (!(w > 0)) return -1;
    int remembered = 0;
    for (int j = 0; j < SegmentEnvelopeData::kSlots; ++j) {
        if (data->isActive(j)) remembered = j;
        if (x >= left + static_cast<float>(j) * w && x < left + static_cast<float>(j + 1) * w)
            return remembered;
    }
    return -1;
}

int AM_View_SegmentEnvelope::hitTestSegment(AM_Point p, bool bothAxes) const {
    if (bothAxes && (p.y < bounds.y || p.y >= bounds.y + bounds.height)) return -1;
    return segmentAt(p.x);
}

// The order of the tests decides overlaps: start level first, then end level, then the shape
// tools. Inactive slots have no tools.
int AM_View_SegmentEnvelope::hitTestTool(AM_Point p, int slot) const {
    if (slot < 0 || !data->isActive(slot)) return kNoTool;
    const AM_Rect r = segmentRect(slot);
    if (p.x < r.x || p.x >= r.x + r.width || p.y < r.y || p.y >= r.y + r.height) return kNoTool;
    if (switches.levelHandles) {
        // Level 1 puts the handle at the top, level 0 at the bottom. With height 64, handle height
        // 10 and level 0.5 the handle spans 27 to 37, and the 4 pixels of tolerance make 23 to 41
        // sensitive. paint uses the same formula, so change both together.
        const float ys = r.y + (r.height - handleHeight) * (1 - data->startLevel[slot]);
        if (p.x <= r.x + handleWidth && p.y >= ys - 4 && p.y <= ys + handleHeight + 4) return kStartLevel;
        const float ye = r.y + (r.height - handleHeight) * (1 - data->endLevel[slot]);
        if (p.x >= r.x + r.width - handleWidth && p.y >= ye - 4 && p.y <= ye + handleHeight + 4)
            return kEndLevel;
    }
    if (switches.shapeTools) {
        // Three squares stacked with four equal gaps: height 64 and tool size 10 give gaps of 8.5
        // and tops at 8.5, 27 and 45.5. The returned kTypeTool + i relies on the type, shape and
        // ratchet tools having consecutive enum values.
        const float t = toolSize, q = (r.height - 3 * t) / 4, tx = r.x + (r.width - t) / 2;
        for (int i = 0; i < 3; ++i) {
            const float ty = r.y + static_cast<float>(i + 1) * q + static_cast<float>(i) * t;
            if (p.x >= tx && p.x < tx + t && p.y >= ty && p.y < ty + t) return kTypeTool + i;
        }
    }
    return kNoTool;
}

// Moves the source's selection and this magnifier's step together, then repaints and reports both,
// so the two views can't show different segments. A slot out of range changes nothing.
void AM_View_SegmentEnvelope::pressMagnified(int seg) {
    if (seg < 0 || seg >= SegmentEnvelopeData::kSlots || !magnifySource) return;
    magnifySource->selectedSegment = seg;
    setMagnifyStep(magnifySource, seg);
    invalidate();
    magnifySource->invalidate();
    updateListeners();
    magnifySource->updateListeners();
}

bool AM_View_SegmentEnvelope::mouseDown(float x, float y, uint32_t modifiers) {
    using namespace amSegmentEnvelope;
    // paint draws the tools only for a hovered segment, so clearing this hides them while the
    // press lasts.
    hoveredSegment = -1;
    press = {x, y};
    const int seg = hitTestSegment(press, true);
    // In a magnifier, a press on any segment but the enlarged one only moves the magnifier there.
    // It returns before a segment or tool is picked up, so this press starts no edit.
    if (magnifySource && seg != magnifyStep) {
        pressMagnified(seg);
        return true;
    }
    pressedSegment = seg;
    dragTool = hitTestTool(press, seg);
    followPointer = inverted = false;
    if (modifiers & 2) {
        // The ratchet drag takes precedence over the type menu when both switches are set. With
        // neither, the press goes on like an ordinary one.
        if (switches.rightDragRatchet) {
            dragTool = kRatchetTool;
        } else if (switches.rightTypeMenu) {
            if (viewMan && seg >= 0) {
                const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
                const char* names[3] = {"Saw", "Square", "Triangle"};
                for (uint32_t i = 0; i < 3; ++i)
                    viewMan->addMenuItem(menu, typeItem(i + 1), names[i], nullptr,
                                         data->waveType[seg] == static_cast<int32_t>(i) ? kChecked : kCheck);
                viewMan->showPopupMenu();
            }
            return true;
        }
    }
    // With bodyShapeDrag on, a press beside the tools bends the shape, and the selection branch
    // further down is then not reached.
    if (dragTool == kNoTool && switches.bodyShapeDrag) dragTool = kShapeTool;
    const float h = bounds.height;
    if (seg >= 0) switch (dragTool) {
        case kStartLevel:
            // startValue holds the current value in pixels, so that mouseDrag can add the
            // pointer's travel and divide by the height without a jump. At height 64, level 0.5
            // starts as 32; dragging up by 16 gives 48 / 64 = 0.75.
            startValue = h * data->startLevel[seg], followPointer = switches.levelsFollow;
            break;
        case kEndLevel:
            startValue = h * data->endLevel[seg], followPointer = switches.levelsFollow;
            break;
        case kTypeTool:
            startValue = static_cast<float>(data->waveType[seg]) * 20 + 10;
            break;
        case kShapeTool:
            // On a rising segment the drag direction is reversed: moving up lowers the shape
            // value.
            inverted = data->startLevel[seg] < data->endLevel[seg];
            startValue = h * data->shape[seg];
            break;
        case kRatchetTool:
            startValue = h * data->ratchet[seg];
            break;
        default:
            break;
        }
    // Selecting runs as a drag that follows the pointer, so sweeping across the control moves the
    // magnifier along. The direct call to mouseDrag makes the selection take effect on the press
    // itself, without any movement.
    if (dragTool == kNoTool && magnifier) {
        dragTool = kSelectTool;
        followPointer = true;
        mouseDrag(x, y, modifiers);
    }
    hoveredSegment = -1;
    invalidate();
    if (magnifySource) magnifySource->invalidate();
    return true;
}

void AM_View_SegmentEnvelope::mouseDrag(float x, float y, uint32_t) {
    // When following, the segment under the pointer is edited, so one gesture can draw levels
    // across several segments; otherwise the pressed one stays the target even if the pointer
    // leaves it.
    const int target = followPointer ? segmentAt(x) : pressedSegment;
    if (target < 0 || target >= SegmentEnvelopeData::kSlots || dragTool == kNoTool) return;
    const float h = bounds.height > 0 ? bounds.height : 1.0f;
    // Travel is measured from the press and not from the previous event, so nothing accumulates
    // and returning to the press height restores the start value.
    const float moved = press.y - y;
    const float v = (moved + startValue) / h;
    switch (dragTool) {
    case kStartLevel:
        data->startLevel[target] = std::clamp(v, 0.0f, 1.0f);
        break;
    case kEndLevel:
        data->endLevel[target] = std::clamp(v, 0.0f, 1.0f);
        break;
    case kTypeTool:
        data->waveType[target] = static_cast<int32_t>(std::clamp(v, 0.0f, 2.999f));
        updateListeners();
        break;
    case kShapeTool:
        data->shape[target] = std::clamp(inverted ? (startValue - moved) / h : v, -1.0f, 1.0f);
        break;
    case kRatchetTool:
        data->ratchet[target] =
            std::clamp(v, SegmentEnvelopeData::kMinRatchet, SegmentEnvelopeData::kMaxRatchet);
        AM_printMessage("ratchet: %f", data->ratchet[target]);
        break;
    case kSelectTool:
        selectedSegment = target;
        hoveredSegment = -1;
        if (magnifier) {
            magnifier->setMagnifyStep(this, target);
            magnifier->invalidate();
        }
        updateListeners();
        invalidate();
        // A selection leaves the record unchanged, so this case skips publish and only informs the
        // listeners.
        return;
    default:
        return;
    }
    publish();
}

// Applies the release position as a last drag step. pressedSegment is kept, because the type
// menu's command needs it in handleEditCommand.
void AM_View_SegmentEnvelope::mouseUp(float x, float y, uint32_t modifiers) {
    mouseDrag(x, y, modifiers);
    dragTool = kNoTool;
}

void AM_View_SegmentEnvelope::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    if (!switches.wheelWaveType && !switches.wheelRatchet) return;
    // A magnifier edits its source's record, so the undo step is tied to the source's parameter
    // and control.
    AM_View_SegmentEnvelope* owner = magnifySource ? magnifySource : this;
    // One pending undo covers a whole run of wheel steps. It is created before the first change,
    // and endParameterGesture hands it over and clears the flag so that the next run starts a new
    // one.
    if (owner->portBound() && viewMan && !wheelGestureOpen) {
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", owner->ports[0].parameter, owner));
        wheelGestureOpen = 1;
        viewMan->setWheelGestureControl(this);
    }
    const int seg = hitTestSegment({x, y}, false);
    if (seg < 0) return;
    const int d = step >= 1 ? 1 : -1;
    // The wave type wins if both wheel switches are set.
    if (switches.wheelWaveType) {
        // Steps around the three types in a circle: 2 + 1 = 3 becomes 0, and 0 - 1 becomes 2.
        // Clamping the stored value first means a single correction is enough.
        int type = std::clamp(data->waveType[seg], 0, 2) + d;
        if (type > 2) type -= 3;
        if (type < 0) type += 3;
        data->waveType[seg] = type;
        publish();
        updateListeners();
    } else {
        const float amount = (modifiers & 1) ? 0.01f : 0.1f;
        data->ratchet[seg] = std::clamp(data->ratchet[seg] + static_cast<float>(d) * amount,
                                        SegmentEnvelopeData::kMinRatchet, SegmentEnvelopeData::kMaxRatchet);
        publish();
    }
}

void AM_View_SegmentEnvelope::endParameterGesture() {
    if (wheelGestureOpen && viewMan) viewMan->addUndo();
    wheelGestureOpen = 0;
}

void AM_View_SegmentEnvelope::onDoubleClick(float x, float y, uint32_t) {
    const int seg = hitTestSegment({x, y}, true);
    if (seg < 0) return;
    if (magnifySource && seg != magnifyStep) {
        pressMagnified(seg);
        return;
    }
    // A double-click means different things in the two views: the magnifier straightens the shape
    // to 0, the full view exchanges start and end level.
    if (magnifySource)
        data->shape[seg] = 0.0f;
    else
        std::swap(data->startLevel[seg], data->endLevel[seg]);
    publish();
}

bool AM_View_SegmentEnvelope::mouseEntered(float x, float y) {
    // Sets the switches first, since the hover test that follows depends on them.
    applyUsageProfile();
    mouseMoved(x, y);
    return true;
}

void AM_View_SegmentEnvelope::mouseMoved(float x, float y) {
    const int seg = hitTestSegment({x, y}, true);
    const int tool = switches.levelHandles || switches.shapeTools ? hitTestTool({x, y}, seg) : kNoTool;
    // Repaints only when the segment or tool under the pointer changes, not on every movement.
    if (seg != hoveredSegment || tool != hoveredTool) {
        hoveredSegment = seg;
        hoveredTool = tool;
        invalidate();
    }
}

void AM_View_SegmentEnvelope::mouseExited() {
    hoveredSegment = -1;
    invalidate();
}

void AM_View_SegmentEnvelope::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base class is told not to open, because this method opens the menu itself and shows it
    // only after its own submenu has been added.
    AM_ViewControl::buildEditMenu(x, y, false);
    if (!magnifySource) {
        std::vector<AM_ViewControl*> found;
        // The walk over children and siblings only counts controls for the log message; the
        // candidates come from collectControlsOfType.
        int visited = 0;
        if (AM_ViewControl* top = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl())) {
            top->collectControlsOfType(kTypeName, found);
            std::vector<AM_ViewControl*> pending{top};
            while (!pending.empty()) {
                AM_ViewControl* c = pending.back();
                pending.pop_back();
                ++visited;
                if (AM_ViewControl* child = c->getFirstChildControl()) pending.push_back(child);
                if (AM_ViewControl* next = c->getNextSiblingControl()) pending.push_back(next);
            }
        }
        // Keeps the control from being offered as its own magnifier.
        std::erase(found, static_cast<AM_ViewControl*>(this));
        AM_printMessage("Palette_MenuMaker visitied %d controls, found %d Palettes", visited,
                        static_cast<int>(found.size()));
        const int32_t sub = viewMan->addSubMenu(0, "Magnified View");
        for (AM_ViewControl* c : found)
            viewMan->addMenuItem(sub, 16, c->getName(), c,
                                 c == magnifier ? amSegmentEnvelope::kChecked : amSegmentEnvelope::kCheck);
    }
    if (open) viewMan->showPopupMenu();
}

bool AM_View_SegmentEnvelope::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                                void* pointer) {
    const uint32_t kind = item & 0xffffu, command = item >> 16;
    if (mode == 0 && kind == 5 && command >= 1 && command <= 3) {
        // An item that is not chosen is still reported as handled, but changes nothing.
        if (!chosen) return true;
        if (pressedSegment >= 0 && pressedSegment < SegmentEnvelopeData::kSlots) {
            data->waveType[pressedSegment] = static_cast<int32_t>(command - 1);
            updateListeners();
            publish();
        }
        return true;
    }
    // The menu stored the pointer as an AM_ViewControl*, so it must be cast back to exactly that
    // type before dynamic_cast can check it. Any other kind of control goes on to the base class.
    if (mode == kEditMenuContext && kind == 16)
        if (auto* other = dynamic_cast<AM_View_SegmentEnvelope*>(static_cast<AM_ViewControl*>(pointer))) {
            if (chosen) setMagnifier(other);
            return true;
        }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}
