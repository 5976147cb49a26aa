// The meta XY pad's looks: background and active state, the pan-and-width band, and the grab knob
// with its four corner indicators.
#include "editors/AM_View_MetaXY.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>

// Draws the background, the active state during a drag, and then the look the display mode asks
// for. The band takes pan and width from the highest-numbered bound port of each axis and turns
// them into left and right fractions of the padded width. The knob look follows the pointer and
// lights the corners by the strongest deflection on each axis. Painting also changes state: it
// zeroes the fade while dragging, and the timer raises it again afterwards.
int AM_View_MetaXY::highestBound(int first) const {
    for (int i = kAxisPorts - 1; i >= 0; --i)
        if (bound(first + i)) return first + i;
    return -1;
}

// A range that starts below zero is read as centred: on -100..100 a position of 50 gives 0.5.
// Other ranges give 0..1. Without a port or a range the pan is 0.
float AM_View_MetaXY::currentPan() {
    const int port = highestBound(0);
    const float r = port < 0 ? 0.0f : portRange(port);
    if (r == 0.0f) return 0.0f;
    const float p = curvePosition(port);
    return minimum[port] < 0.0f ? p / (r * 0.5f) : (p - minimum[port]) / r;
}

float AM_View_MetaXY::currentWidth() {
    const int port = highestBound(kFirstY);
    const float r = port < 0 ? 0.0f : portRange(port);
    if (r == 0.0f) return 0.0f;
    const float p = curvePosition(port);
    return minimum[port] < 0.0f ? p / r * 0.5f : (p - minimum[port]) / r;
}

void AM_View_MetaXY::paint(AM_Context& context) {
    if (graphics[kBackground]) graphics[kBackground]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (dragging && graphics[kActiveState])
        graphics[kActiveState]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (displayMode == kPanWidth) {
        const float pan = currentPan(), width = currentWidth();
        // The half-width is cut to the room left beside the pan. Pan 0.5 with width 1 leaves 0.5,
        // so the band runs from 0.5 to 1 of the pad.
        const float d = std::min(1.0f - std::fabs(pan), width);
        drawPanWidth(context, std::max(-1.0f, pan - d) * 0.5f + 0.5f, std::min(1.0f, pan + d) * 0.5f + 0.5f);
    } else if (displayMode == kGrabFeedback) {
        drawGrabFeedback(context);
    }
}

void AM_View_MetaXY::drawPanWidth(AM_Context& context, float left, float right) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    const float P = paddingSides, V = paddingHigh, L = lineWidth;
    AM_Colour* colour = colours[0];
    // Keeps the whole stroke inside the padding: with width 100, padding 10 and line width 2, a
    // fraction of 0 lands at 11 from the left edge. When the padding leaves no room, the limits
    // would cross, so the line goes to the centre.
    auto lineAt = [&](float at) {
        const float low = x + P + L * 0.5f, high = x + w - P - L * 0.5f;
        const float v = (w - 2 * P) * at + x + P;
        return low <= high ? std::clamp(v, low, high) : x + w * 0.5f;
    };
    const float x1 = lineAt(left), x2 = lineAt(right);
    // Edges no further apart than one stroke are drawn as a single line without a fill.
    const bool apart = std::fabs(x2 - x1) > L;
    if (apart && colour) {
        if (colour->isGradient() && colour->getStopCount() >= 2)
            context.setColourFromGradient(colour, right - left, 1.0f);
        else
            context.setColourRGBA(colour->getRed(), colour->getGreen(), colour->getBlue(), 0.4f);
        context.fillRect({x1, y + V, x2 - x1, h - 2 * V});
    }
    if (colour) context.setColour(colour);
    context.drawLine({x1, y + V}, {x1, y + h - V}, L);
    if (apart) context.drawLine({x2, y + V}, {x2, y + h - V}, L);
}

void AM_View_MetaXY::drawGrabFeedback(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    if (AM_Graphic* knob = graphics[kGrabKnob]) {
        const float s = knob->getWidth(), sh = knob->getHeight();
        if (dragging) {
            const float dist = std::hypot(currentX - downX, currentY - downY);
            // The knob fades as it is pulled away: 25 units from the press give 0.5, 50 or more
            // give 0.
            knob->drawFrame(context, {currentX - s * 0.5f, currentY - sh * 0.5f, s, sh}, 0.0f, 0.0f,
                            1.0f - std::min(dist, 50.0f) / 50.0f);
            grabFade = 0.0f;
        } else if (grabFade > 0.0f) {
            knob->drawFrame(context, {x + (w - s) * 0.5f, y + (h - sh) * 0.5f, s, sh}, 0.0f, 0.0f, grabFade);
        }
    }
    // The deflection of largest magnitude on each axis, -1..1.
    float deflection[2] = {0.0f, 0.0f};
    for (int port = 0; port < kPortCount; ++port) {
        if (!bound(port) || portRange(port) == 0.0f) continue;
        // On a range of 0..200 a position of 150 gives 0.5, and the middle gives 0.
        const float a = ((curvePosition(port) - minimum[port]) / portRange(port) - 0.5f) * 2.0f;
        float& held = deflection[port < kFirstY ? 0 : 1];
        if (std::fabs(a) > std::fabs(held)) held = a;
    }
    const float a = deflection[0], b = deflection[1];
    // Full right with Y centred lights indicators 2 and 4; full right and up lights 2 alone, its
    // sum of 2 cut to 1. With both axes centred no corner is drawn.
    const struct {
        int graphic;
        AM_Rect quarter;
        float opacity;
    } corners[4] = {{kIndicator1, {x, y, w * 0.5f, h * 0.5f}, b - a},
                    {kIndicator2, {x + w * 0.5f, y, w * 0.5f, h * 0.5f}, a + b},
                    {kIndicator3, {x, y + h * 0.5f, w * 0.5f, h * 0.5f}, -a - b},
                    {kIndicator4, {x + w * 0.5f, y + h * 0.5f, w * 0.5f, h * 0.5f}, a - b}};
    for (const auto& corner : corners)
        if (AM_Graphic* g = graphics[corner.graphic]; g && corner.opacity > 0.0f)
            g->drawFrame(context, corner.quarter, 0.0f, 0.0f, std::min(1.0f, corner.opacity));
}
