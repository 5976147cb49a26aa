// Painting of the knob: the position on the sweep, the three graphics and the depth ring.
#include "controls/AM_View_Knob.h"

#include "controls/AM_RotaryShared.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace amKnobPaint {

// Turns the knob's value into a position on a 300 degree sweep, draws the three graphics from it,
// and strokes an arc for the modulation depth. Position 0.5 points straight up, and 0 and 1 lie
// 150 degrees to either side; pointer and ring share this mapping. The graphics follow
// drawnPosition with its steps and wrap, while the ring starts at the plain share of value in the
// range.
float sweepRadians(float position) {
    return (position - 0.5f) * 300.0f / 360.0f * 2.0f * std::numbers::pi_v<float>;
}

} // namespace amKnobPaint

float AM_View_Knob::drawnPosition() const {
    float r = maximum - minimum;
    if (r == 0.0f) r = 1.0f;
    float step = quantiseStep;
    float f = value;
    if (useModulo) {
        // With minimum 0, one step fills the whole sweep here, so the knob goes round once per
        // step. Clearing step keeps the stepped branches below out of it.
        if (step != 0.0f) f = value * r / step;
        step = 0.0f;
    }
    float p = (f - minimum) / r;
    float span = r;
    if (step != 0.0f && minimum <= 0.0f) {
        // Counts the grid lines strictly below value. From 0 to 4 in steps of 1, n is 4; a value
        // of 2.5 passes 1 and 2, so k is 2 and p is 2/3.
        const int n = static_cast<int>(r / step);
        int k = 0;
        for (int i = 1; i <= n + 1 && minimum + static_cast<float>(i) * step < value; ++i)
            ++k;
        if (n > 1) p = static_cast<float>(k) / static_cast<float>(n - 1);
    } else if (step != 0.0f) {
        const float whole = std::trunc(r);
        float top = std::floor((r + maximum) / step + 0.5f) * step - whole;
        float bottom = std::floor((r + minimum) / step + 0.5f) * step - whole;
        if (top > maximum) top -= step;
        if (bottom < minimum) bottom += step;
        span = top - bottom;
    }
    // Wraps p into (0, 1], so 2.25 becomes 0.25 and a whole turn shows as 1, not 0.
    if (useModulo && bound(kValuePort)) {
        while (p <= 0.0f)
            p += 1.0f;
        while (p > 1.0f)
            p -= 1.0f;
    }
    // Exact end values override steps and wrap. In an empty range both tests hold and the later
    // one leaves p at 0.
    if (value == maximum) p = 1.0f;
    if (value == minimum) p = 0.0f;
    if (!menuValueValid && span != 0.0f) p = (defaultValue - minimum) / span;
    return p;
}

AM_Rect AM_View_Knob::pointerRect(float position) const {
    const float a = amKnobPaint::sweepRadians(position);
    const float s = bounds.width * pointerSize * 0.01f;
    // The radius is a percentage of half the width: 50 on a knob 40 wide gives 10.
    const float radius = bounds.width * pointerRadius * 0.005f;
    const float cx = bounds.x + bounds.width * 0.5f + std::sin(a) * radius;
    const float cy = bounds.y + bounds.height * 0.5f - std::cos(a) * radius;
    return {cx - s * 0.5f, cy - s * 0.5f, s, s};
}

void AM_View_Knob::paint(AM_Context& context) {
    const float p = drawnPosition();
    if (AM_Graphic* background = getGraphic(kBackground))
        background->draw(context, bounds, backgroundNeedsValue ? p : 1.0f);
    AM_drawGraphicInMode(context, getGraphic(kForeground), bounds, p, foreGroundBlend);
    if (AM_Graphic* pointer = getGraphic(kPointer)) {
        if (pointerNeedsRotation)
            AM_drawGraphicInMode(context, pointer, pointerRect(p), 1.0f, pointerBlend);
        else
            AM_drawGraphicInMode(context, pointer, bounds, p, pointerBlend);
    }
    paintMatrixSpot(context);
}

int AM_View_Knob::ringPoints(float depth, std::array<AM_Point, kRingPoints>& out) const {
    float r = maximum - minimum;
    if (r == 0.0f) r = 1.0f;
    // A range symmetric about zero halves the depth. From -1 to 1 with value 0, depth 50 runs from
    // 0.5 to 0.75.
    const float share = maximum == -minimum ? 0.5f : 1.0f;
    const float b = (value - minimum) / r;
    const float e = std::clamp(b + depth * 0.01f * share, 0.0f, 1.0f);
    const float d = e - b;
    if (d == 0.0f) return 0;
    const float radius = bounds.width * matrixRingRadius * 0.005f;
    int n = static_cast<int>(std::fabs(d) * 3.0f * radius);
    // Two points are the least a line needs, and the loop divides by n - 1.
    if (n < 2) return 0;
    // A wide ring wants more points than the buffer holds: the same arc with fewer points.
    n = std::min(n, kRingPoints);
    const float cx = bounds.x + bounds.width * 0.5f, cy = bounds.y + bounds.height * 0.5f;
    for (int i = 0; i < n; ++i) {
        const float a = amKnobPaint::sweepRadians(b + static_cast<float>(i) * d / static_cast<float>(n - 1));
        out[static_cast<std::size_t>(i)] = {cx + std::sin(a) * radius, cy - std::cos(a) * radius};
    }
    return n;
}

void AM_View_Knob::paintModulationRing(AM_Context& context, float depth, AM_Colour* outer, AM_Colour* inner) {
    std::array<AM_Point, kRingPoints> points;
    const int n = ringPoints(depth, points);
    if (n == 0) return;
    const float width = bounds.width * matrixRingWidth * 0.01f;
    if (outer)
        context.setColour(outer);
    else
        context.setColourHex(0xffa500ffu);
    context.strokePolyline(points.data(), n, width, false);
    if (inner)
        context.setColour(inner);
    else
        context.setColourHex(0xffffffffu);
    // The half-width stroke goes on top of the wide one, which stays visible as an edge on both
    // sides.
    context.strokePolyline(points.data(), n, width * 0.5f, false);
}

void AM_View_Knob::drawModulation(AM_Context& context, float depth, int, AM_Colour* colour,
                                  AM_Colour* highlight) {
    paintModulationRing(context, depth, colour, highlight);
}
