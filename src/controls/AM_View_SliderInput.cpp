// The slider's input: snap list and iterative steps, the context menu, press, drag, release, double
// click and wheel with their parameter gestures and undo, and the timer.
#include "controls/AM_View_Slider.h"

#include "foundation/AM_Log.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
float sliderRound(float x) {
    return std::floor(x + 0.5f);
}

} // namespace

// The buttons-only mode steps on a click just when the rounded range is 1, that is for a two-value
// parameter such as 0..1. A 0..3 parameter in that mode is dragged instead.
bool AM_View_Slider::isIterativeStep() const {
    if (!stepped) return false;
    if (iterativeMode == kIterativeAll) return true;
    return iterativeMode == kIterativeOnlyButtons && sliderRound(maximum - minimum) == 1.0f;
}

void AM_View_Slider::loadSnapList() {
    const ParameterInfo* info = ports[2].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (!info || !vi) {
        snapList.clear();
        return;
    }
    // The third port's maximum serves as the list's capacity. It is floored at 0 because
    // converting a negative float to size_t is undefined.
    const float capacity = std::max(info->maxValue, 0.0f);
    snapList.load(vi->getParameterValue(static_cast<int32_t>(info->ParamID)),
                  static_cast<std::size_t>(capacity));
}

// Snap points live on a 0..1 scale, so x is normalized, snapped and mapped back: with a range of
// -10..10, 5 is looked up as 0.75. A zero range returns x early, before the division.
float AM_View_Slider::snapValue(float x) const {
    const float range = maximum - minimum;
    if (!snapActive || !ports[2].parameter || snapList.size() == 0 || range == 0.0f) return x;
    return minimum + range * snapList.snap((x - minimum) / range);
}

bool AM_View_Slider::showContextMenu(float x, float y) {
    if (!viewMan) return false;
    viewMan->createMainMenu(this, x, y, 0);
    addMidiLearnMenu(0);
    buildAssignMenu(0);
    if (snapList.size() > 0) {
        viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
        // The high word carries the list index plus 2 and the low word is 5, so entry 0 gets
        // 0x20005. The loop runs backwards, so the last entry is added first.
        for (int i = snapList.size() - 1; i >= 0; --i) {
            const std::string text = std::string("set to ") + snapList[i].label;
            viewMan->addMenuItem(0, (static_cast<uint32_t>(i + 2) << 16) | 5u, text.c_str(), nullptr, 0);
        }
    }
    buildModulationMenu(ports[0].parameter, 0);
    addValueMenu(0);
    viewMan->showPopupMenu();
    return false;
}

bool AM_View_Slider::mouseDown(float x, float y, uint32_t modifiers) {
    if (beginModDepthDrag(x, y, modifiers)) return true;
    // Loaded before the right-button test because the context menu lists the snap points too.
    loadSnapList();
    snapActive = !vertical && (modifiers & kAlt) != 0;
    if ((modifiers & kRightButton) && bound()) return showContextMenu(x, y);
    if (isIterativeStep()) {
        takeFeedbackValue();
        float next = sliderRound(value + 1.0f);
        // Stepping past the top wraps round: in 0..3, a click at 3 gives 4 and so returns to 0.
        if (next > maximum) next = minimum;
        set(next);
        return false;
    }
    if (modifiers & kControl) {
        setDefault();
        return false;
    }
    takeFeedbackValue();
    relativeDrag = jumpDrag = false;
    fineDrag = false;
    if (stepped) {
        jumpDrag = true;
    } else {
        fineDrag = (modifiers & kShift) != 0;
        // A vertical slider drags relatively wherever it is pressed. A horizontal one does so with
        // Shift, or when grabbed by its handle without snapping. Otherwise a range above 3 jumps
        // in whole values, and a smaller one leaves both flags false and follows the pointer
        // absolutely.
        relativeDrag = vertical || fineDrag || (!snapActive && enableRelative && isInHandle(x, y));
        if (!relativeDrag && maximum - minimum > 3.0f) {
            jumpDrag = true;
            AM_printMessage("click ain't in handle, we set a straight value");
        }
    }
    // A relative drag just records its anchor, so the press itself doesn't move the value. The
    // other modes run one drag step at once to bring the value to the pointer.
    if (relativeDrag && !stepped && !jumpDrag) {
        dragStartValue = value;
        dragStartX = x, dragStartY = y;
    } else {
        mouseDrag(x, y, modifiers);
    }
    sendPortValue(0, &value);
    return true;
}

void AM_View_Slider::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (depthDragActive) {
        MC_adjustMatrixParameter(dragLast.y - y);
        dragLast = {x, y};
        return;
    }
    if (isIterativeStep()) return;
    if (jumpDrag) {
        float v = sliderRound(valueAtPoint(x, y));
        // A stepped value skips snapping, since a snap point may lie between whole numbers.
        if (!stepped) v = snapValue(v);
        set(v);
        return;
    }
    // Y grows downwards, so the vertical difference is reversed to make upward movement positive.
    const float delta = vertical ? dragStartY - y : x - dragStartX;
    // Fine drag moves 0.01 per pixel whatever the range: from 0.5, 20 pixels up give 0.7.
    if (fineDrag) {
        set(std::clamp(dragStartValue + delta * 0.01f, minimum, maximum));
        return;
    }
    const float range = maximum - minimum;
    // With more than one pixel per 0.01, the pointer position is rounded to hundredths. This test
    // precedes the relative branch, so it also governs a relative drag that isn't fine: 103 pixels
    // over a range of 1 lands here.
    if ((vertical ? bounds.height : bounds.width) > 100.0f * range) {
        set(sliderRound(valueAtPoint(x, y) * 100.0f) / 100.0f);
        return;
    }
    if (relativeDrag && !stepped) {
        set(dragStartValue + delta * dragScale());
        return;
    }
    const float half = std::floor(handleLength / 2.0f);
    // The handle's centre travels the length less two border pixels and the handle itself. With a
    // width of 122 and a handle of 20, travel is 100, and a pointer 61 pixels in gives u = (61 -
    // 11) / 100 = 0.5.
    const float travel = (vertical ? bounds.height : bounds.width) - 2.0f - handleLength;
    if (travel == 0.0f) return;
    float u =
        vertical ? 1.0f - (y - (bounds.y + 1.0f + half)) / travel : (x - (bounds.x + 1.0f + half)) / travel;
    if (stepped && range != 0.0f) u = sliderRound(u * range) / range;
    float v = upsideDown ? maximum - range * u : minimum + range * u;
    if (!stepped) v = snapValue(v);
    if (v != value) set(v);
}

void AM_View_Slider::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    // Ending a depth drag returns before the reset below, so a return-to-default slider keeps its
    // value then.
    if (depthDragActive) {
        depthDragActive = false;
        return;
    }
    if (wantRTZ) setDefault();
}

void AM_View_Slider::onDoubleClick(float x, float y, uint32_t modifiers) {
    if (resetModDepth(x, y)) return;
    // The second click of a quick pair counts as another press, so fast clicking doesn't lose
    // steps.
    if (isIterativeStep()) {
        mouseDown(x, y, modifiers);
        return;
    }
    if (!bound() || !viewMan) return;
    viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, 0, this));
    setDefault();
}

void AM_View_Slider::beginParameterGesture() {
    // The value's undo step is opened by the first wheel step that reaches the value.
    wheelGestureOpen = 1;
    // A mouse gesture already open makes a second touch unnecessary.
    if (mouseGestureOpen) return;
    if (AM_View_Interface* vi = getViewInterface(); vi && bound())
        vi->touchParameter(static_cast<int32_t>(ports[0].parameter->ParamID), true);
    beginModDepthGesture();
}

void AM_View_Slider::endParameterGesture() {
    AM_View_ModClient::endParameterGesture();
    // Lets the next gesture's first wheel step open an undo step of its own.
    wheelUndoOpen = false;
}

void AM_View_Slider::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    if (wheelModDepth(x, y, step, modifiers)) return;
    // The return to default happens on mouse release, which a wheel turn doesn't have, so such
    // sliders ignore the wheel.
    if (wantRTZ || mouseGestureOpen) return;
    if (bound() && viewMan && !wheelUndoOpen) {
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", ports[0].parameter, this));
        wheelUndoOpen = true;
    }
    // A range of 0..1 without value names moves by 0.01, and with names by 1. A range of 0..127
    // moves by 1, or by 0.01 with Shift. The size of the wheel step is ignored; its sign gives the
    // direction.
    const float increment =
        (modifiers & kShift) || (maximum - minimum <= 1.0f && valueNames.empty()) ? 0.01f : 1.0f;
    bool up = step >= 0.0f;
    if (upsideDown) up = !up;
    const float v = std::clamp(up ? value + increment : value - increment, minimum, maximum);
    if (v != value) set(v);
}

bool AM_View_Slider::mouseEntered(float x, float y) {
    (void)x, (void)y;
    const ParameterInfo* info = ports[0].parameter;
    if (info && (info->flags & AM_ParamFlag::kHidden)) return false;
    if (stepped && info) {
        showReadout();
    } else if (info) {
        // The raw value passes through the parameter's conversion before it becomes text.
        const float shaped = convertNormalizedValue(0, 0, value);
        updateValueString(0, &shaped);
    }
    return true;
}

void AM_View_Slider::timer() {
    if (!isVisible(false) || !feedbackBound()) return;
    const void* current = AM_View_ModClient::getParameterValuePointer(1);
    if (!current) return;
    float f = 0.0f;
    std::memcpy(&f, current, sizeof f);
    // Repaints are requested just when the polled value differs, so a steady feedback signal costs
    // no drawing.
    if (f == feedbackValue) return;
    feedbackValue = f;
    invalidate();
}
