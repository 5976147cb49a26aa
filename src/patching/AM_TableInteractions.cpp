// The mouse handling shared by table elements: dragging an integer or a float value of a row.
#include "patching/AM_TableInteractions.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>

bool DragIntValueInteraction::onMouseDrag(const AM_Point&, const AM_Point& delta) {
    const float step = sensitivity * delta.y;
    if (std::fabs(step) < 1.0f) return false;
    const int32_t current = getValue(row);
    const int32_t next = std::clamp(current - static_cast<int32_t>(std::trunc(step)), minimum, maximum);
    if (next == current) return false;
    setValue(row, next);
    return true;
}

bool DragFloatValueInteraction::onMouseDown(const AM_Point&, uint32_t buttons, int32_t pressedRow) {
    minimum = getMin(pressedRow);
    maximum = getMax(pressedRow);
    range = maximum - minimum;
    defaultValue = getDefault(pressedRow);
    fine = (buttons & kShiftFlag) != 0;
    return true;
}

bool DragFloatValueInteraction::onMouseDrag(const AM_Point&, const AM_Point& delta) {
    float amount;
    if (axis == kVertical)
        amount = delta.y;
    else if (axis == kHorizontal)
        amount = -delta.x;
    else {
        AM_printMessage("DragFloatValueInteraction::onMouseDrag: you forgot something here");
        return false;
    }
    if (std::fabs(amount) < kDeadZone) return false;
    amount = amount * range / 100.0f * sensitivity;
    if (fine) amount *= 0.01f;
    const float current = getValue(row);
    const float next = std::clamp(current - amount, minimum, maximum);
    if (next == current) return false;
    setValue(row, next);
    return true;
}
