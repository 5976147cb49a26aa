// The plain XY pad: two float parameters set by the pointer's position, reset by double click, with
// MIDI learn on the right button and the paint of the pad.
#include "editors/AM_View_XY.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace amXY {

// Maps a pointer position to two values and draws a puck where they lie. A press or drag turns the
// position into a value per axis, and setAxis either stores it directly or sends it to the bound
// parameter. setPortValue copies incoming values into axes, and paint reads them back through
// unitX and unitY. connectParameterPort supplies the range that both directions scale by.
const std::int32_t kFloatTypes[] = {1, 2};
// The entries follow the Port enum, whose numbers also index axes.
const AM_ViewPortDescriptor kPorts[AM_View_XY::kPortCount] = {{0, "X Value", 2, kFloatTypes},
                                                              {1, "Y Value", 2, kFloatTypes}};
// Listed in the order of the Colour enum, as the graphic names below follow the Graphic enum.
constexpr char kColourNames[3][32] = {"Background", "Border", "Value"};
constexpr char kGraphicNames[2][32] = {"XYBackground", "XYPuck"};

float unit(const AM_View_XY::Axis& a) {
    // Not clamped: in a range of -100..100 the value 50 gives 0.75, and a value outside the range
    // lands outside 0..1.
    return a.maximum != a.minimum ? (a.value - a.minimum) / (a.maximum - a.minimum) : 0.0f;
}

} // namespace amXY

AM_View_XY::AM_View_XY(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, amXY::kPorts, 0, nullptr, 3, amXY::kColourNames, 2,
                            amXY::kGraphicNames, false);
    setFactory(&AM_createControl<AM_View_XY>);
    setInstanceName(kTypeName);
}

float AM_View_XY::unitX() const {
    return amXY::unit(axes[kPortX]);
}
float AM_View_XY::unitY() const {
    return amXY::unit(axes[kPortY]);
}

// Without info the axis keeps its last range, and the base class is still told.
void AM_View_XY::connectParameterPort(int port, const ParameterInfo* info) {
    if (info && (port == kPortX || port == kPortY)) {
        Axis& a = axes[port];
        a.minimum = info->minValue;
        a.maximum = info->maxValue;
        a.defaultValue = info->defaultValue;
        int k = 0;
        // Only the X port sets the pad number; a name of another form, or number 0, leaves the
        // previous one in place.
        if (port == kPortX && std::sscanf(info->shortName, "X_%d", &k) == 1 && k != 0) padNumber = k;
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_XY::setPortValue(int32_t n, const void* value) {
    // value must point to a float; a null pointer skips the copy but still reaches the base class.
    if ((n == kPortX || n == kPortY) && value) std::memcpy(&axes[n].value, value, sizeof(float));
    AM_ViewControl::setPortValue(n, value);
}

// value is in the axis's own units, minimum to maximum, not a 0..1 fraction. A bound axis is not
// written here.
void AM_View_XY::setAxis(int port, float value) {
    if (!ports[port].parameter) {
        axes[port].value = value;
        invalidate();
        return;
    }
    setPortValueFromNormalized(port, &value);
}

bool AM_View_XY::mouseDown(float x, float y, uint32_t modifiers) {
    pressX = x, pressY = y;
    if (modifiers & 2) {
        if (!viewMan) return true;
        const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
        addMidiLearnMenu(menu);
        viewMan->showPopupMenu();
        return true;
    }
    // A plain press acts as a drag at once, so the value jumps to the pointer.
    mouseDrag(x, y, modifiers);
    return true;
}

void AM_View_XY::mouseDrag(float x, float y, uint32_t) {
    const float W = bounds.width - 7.0f, H = bounds.height - 7.0f;
    // An axis without range (or a pad too small to move in) takes no drag. A value goes out only
    // when what would be sent differs from what the parameter holds.
    const Axis& ax = axes[kPortX];
    if (W > 0.0f && ax.maximum != ax.minimum) {
        // The 3 unit margin matches half the 6 unit puck: with width 167, W is 160, and a press 83
        // from the left gives 80 / 160 = 0.5, the middle of the range.
        const float v =
            ax.minimum + (ax.maximum - ax.minimum) * std::clamp((x - (bounds.x + 3.0f)) / W, 0.0f, 1.0f);
        if (convertNormalizedValue(kPortX, 0, v) != ax.value) setAxis(kPortX, v);
    }
    const Axis& ay = axes[kPortY];
    if (H > 0.0f && ay.maximum != ay.minimum) {
        // Pointer y grows downwards, so the fraction is turned over to make the top the maximum.
        const float v = ay.minimum + (ay.maximum - ay.minimum) *
                                         std::clamp(1.0f - (y - (bounds.y + 3.0f)) / H, 0.0f, 1.0f);
        if (convertNormalizedValue(kPortY, 0, v) != ay.value) setAxis(kPortY, v);
    }
}

void AM_View_XY::onDoubleClick(float, float, uint32_t) {
    for (int port : {kPortX, kPortY}) {
        float v = axes[port].defaultValue;
        // An unbound axis has nothing to send to, but its value is still reset on the next line.
        if (ports[port].parameter) sendPortValue(port, &v);
        setPortValue(port, &v);
    }
}

void AM_View_XY::paint(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    const float ex = unitX(), ey = 1.0f - unitY();
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 0.8f);
    }
    if (graphics[kBackgroundGraphic])
        graphics[kBackgroundGraphic]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (AM_Graphic* puck = graphics[kPuck]) {
        const float pw = puck->getWidth(), ph = puck->getHeight();
        // The travel is the pad less the puck's size, so the puck stays inside at both ends.
        puck->drawFrame(context, {x + (w - pw) * ex, y + (h - ph) * ey, pw, ph}, 0.0f, 0.0f, 1.0f);
    } else if (colours[kValue]) {
        context.setColour(colours[kValue]);
        // Travel of w - 7 keeps the square within the border: with w 167 and ex 1 it spans 160.5
        // to 166.5.
        context.strokeRect({x + 0.5f + (w - 7.0f) * ex, y + 0.5f + (h - 7.0f) * ey, 6.0f, 6.0f}, 0.8f);
    }
}
