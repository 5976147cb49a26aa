// The slider's paint: frame, bar or handle graphic, and the modulation depth drawn on the travel or as
// a beam.
#include "controls/AM_View_Slider.h"

#include "controls/AM_ControlFrame.h"
#include "controls/AM_ValueBar.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>

void AM_View_Slider::paint(AM_Context& context) {
    // Overwrites the stored value itself, so the handle, the graphics and a later wheel step all
    // start from the feedback.
    if (feedbackIsValue) value = feedbackValue;
    AM_paintControlFrame(context, bounds, getGraphic(0), nullptr, nullptr);
    if (AM_Graphic* handle = getGraphic(2)) {
        // The handle rectangle is refreshed here because the value may have changed since the last
        // layout, also through the line above.
        layoutHandle();
        handle->draw(context, handleRect, 1.0f);
    }
    // The coloured frame comes after the handle graphic and so lies over it; the background
    // graphic was drawn before.
    AM_paintControlFrame(context, bounds, nullptr, getColour(0), getColour(1));
    const float range = maximum - minimum;
    if (AM_Graphic* valueGraphic = getGraphic(1))
        valueGraphic->draw(context, bounds, range != 0.0f ? (value - minimum) / range : 0.0f);
    if (AM_Colour* bar = getColour(2)) {
        float f = value, m = minimum, span = range;
        // A bound feedback port brings its own minimum and range, because its scale may differ
        // from the control's. The one-pixel inset keeps the bar off the border.
        if (const ParameterInfo* feedback = ports[1].parameter) {
            f = feedbackValue;
            m = feedback->minValue;
            span = feedback->maxValue - feedback->minValue;
        }
        context.setColour(bar);
        context.fillRect(
            AM_zeroBasedBar({bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f}, f,
                            m, span, vertical));
    }
    if (viewMan && viewMan->isEditMode() &&
        (leftInset != 0.0f || topInset != 0.0f || rightInset != 0.0f || bottomInset != 0.0f)) {
        const AM_Rect travel = travelRect();
        context.setColourHex(0xff880044u);
        // The half-pixel offset centres the one-pixel line on the pixel grid.
        context.strokeRect({travel.x + 0.5f, travel.y + 0.5f, travel.width - 1.0f, travel.height - 1.0f},
                           1.0f);
    }
    paintMatrixSpot(context);
}

void AM_View_Slider::drawModulation(AM_Context& context, float depth, int flags, AM_Colour* colour,
                                    AM_Colour* highlight) {
    (void)flags;
    paintModulationBeam(context, depth, colour, highlight);
}

void AM_View_Slider::paintModulationBeam(AM_Context& context, float depth, AM_Colour* outer,
                                         AM_Colour* inner) {
    if (depth == 0.0f) return;
    layoutHandle();
    const AM_Point start{handleRect.x + handleRect.width * 0.5f, handleRect.y + handleRect.height * 0.5f};
    // Depth is a percentage of the handle's free travel: height 103, handle 13, no insets and
    // depth 50 give 90 * 0.5 = 45 pixels, upwards when positive.
    const float length = (bounds.height - handleRect.height - topInset - bottomInset) * depth * 0.01f;
    const float low = bounds.y + handleRect.height * 0.5f;
    // The end is held between the handle's highest and lowest centre positions, so a large depth
    // stops at the travel's end.
    const AM_Point line[2] = {
        start, {start.x, std::max(std::min(start.y - length, low + bounds.height - handleRect.height), low)}};
    if (outer) context.setColour(outer);
    context.strokePolyline(line, 2, 3.0f, false);
    if (inner) context.setColour(inner);
    // The thinner second stroke lies on the first, leaving the outer colour as an edge. A null
    // colour keeps whatever colour the context has.
    context.strokePolyline(line, 2, 1.5f, false);
}
