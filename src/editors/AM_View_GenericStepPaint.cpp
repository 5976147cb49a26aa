// The step editor's paint: the frame, then the steps as a staircase, a line, bars or a wave, with dots
// coloured for the playing and the selected steps.
#include "editors/AM_View_GenericStep.h"

#include "editors/AM_EditorFrame.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The colour of step i's dot or bar: the playing step without a selection in "Meter", selected
// steps in "SelectDot" (then "Meter" where the control has it).
AM_Colour* AM_View_GenericStep::colourFor(int i, AM_Colour* normal) const {
    AM_Colour* c = normal;
    // With no selection, only the playing step departs from the colour passed in. If the control
    // has no "Meter" colour, that step keeps the normal one too.
    if (!hasSelection && i == currentStep && colours[kEditorMeter]) c = colours[kEditorMeter];
    // The index is checked before selected[] is read, so a step outside 0 to kMaxSteps - 1 keeps
    // the normal colour.
    if (hasSelection && i >= 0 && i < kMaxSteps && selected[i]) {
        if (colours[kEditorSelectDot]) c = colours[kEditorSelectDot];
        if (i == currentStep && colours[kEditorMeter]) c = colours[kEditorMeter];
    }
    return c;
}

// Centres the dot on the step's point: a dotSize of 6 gives a half of 3 and a square from p.x - 3
// to p.x + 3. A dot wholly outside the bounds is skipped before any colour is chosen.
void AM_View_GenericStep::paintDot(AM_Context& context, int i) {
    const StepPoint p = stepToPoint(i);
    const float half = dotSize * 0.5f;
    const AM_Rect dot{p.x - half, p.y - half, dotSize, dotSize};
    if (!AM_rectsTouch(dot, bounds)) return;
    AM_Colour* c = colourFor(i, colours[kEditorDot]);
    if (!c) return;
    context.setColour(c);
    if (dotShape == 1)
        context.fillCircle({p.x, p.y}, half);
    else
        context.fillRect(dot);
}

// Draws fill, line and dots in that order, so the dots end up on top. Each layer appears only if
// its colour is set.
void AM_View_GenericStep::paintStaircase(AM_Context& context) {
    recomputeStepWidth();
    const float mid = std::trunc(innerRect[3]) * 0.5f + innerRect[1];
    const float left = innerRect[0];
    if (colours[kEditorFill]) {
        std::vector<AM_Point> shape;
        // The outline starts on the middle line, gets two points per step (the left and right end
        // of its tread) and returns to the middle. Values below the middle therefore fill
        // downwards from it.
        shape.push_back({left, mid + 0.5f});
        for (int i = 0; i < stepCount; ++i) {
            const StepPoint p = stepToPoint(i);
            shape.push_back({p.x + 0.5f, p.y + 0.5f});
            shape.push_back({p.x + 0.5f + stepWidth, p.y + 0.5f});
        }
        // With no steps, back() is still the starting point, so this is valid for an empty row as
        // well.
        shape.push_back({shape.back().x, mid + 0.5f});
        context.setColour(colours[kEditorFill]);
        context.fillPolygonPlain(shape.data(), static_cast<int>(shape.size()));
    }
    if (colours[kEditorLine]) {
        context.setColour(colours[kEditorLine]);
        // level and end carry the previous tread's height and right end. The first riser thus
        // climbs from the middle line, and each later one starts at the height where the step
        // before it stopped.
        float level = mid + 0.5f;
        float end = left + 0.5f;
        for (int i = 0; i < stepCount; ++i) {
            const StepPoint p = stepToPoint(i);
            const float x = p.x + 0.5f, y = p.y + 0.5f;
            context.drawLine({x, level}, {x, y}, lineWidth);
            context.drawLine({x, y}, {x + stepWidth, y}, lineWidth);
            level = y;
            end = x + stepWidth;
        }
        // Drops from the last tread back to the middle line. With no steps both ends are the same
        // point.
        context.drawLine({end, level}, {end, mid + 0.5f}, lineWidth);
    }
    if (colours[kEditorDot])
        for (int i = 0; i < stepCount; ++i)
            paintDot(context, i);
}

void AM_View_GenericStep::paintLine(AM_Context& context) {
    recomputeStepWidth();
    const float mid = std::trunc(innerRect[3]) * 0.5f + innerRect[1];
    const StepPoint first = stepToPoint(0);
    const StepPoint last = stepToPoint(stepCount - 1);
    if (colours[kEditorFill]) {
        std::vector<AM_Point> shape;
        shape.push_back({innerRect[0], mid + 0.5f});
        for (int i = 0; i < stepCount; ++i) {
            const StepPoint p = stepToPoint(i);
            shape.push_back({p.x, p.y + 0.5f});
        }
        // The row repeats, so the fill runs on for one step width past the last step, to the
        // height of the first value, before it drops to the middle.
        shape.push_back({last.x + stepWidth, first.y + 0.5f});
        shape.push_back({last.x + stepWidth, mid + 0.5f});
        context.setColour(colours[kEditorFill]);
        context.fillPolygonPlain(shape.data(), static_cast<int>(shape.size()));
    }
    if (colours[kEditorLine]) {
        context.setColour(colours[kEditorLine]);
        for (int i = 1; i < stepCount; ++i) {
            const StepPoint a = stepToPoint(i - 1), b = stepToPoint(i);
            context.drawLine({a.x + 0.5f, a.y + 0.5f}, {b.x + 0.5f, b.y + 0.5f}, lineWidth);
        }
        // The row wraps to its first value; a single step closes on itself.
        const float endX = stepCount > 1 ? last.x + 0.5f + stepWidth : first.x + 0.5f;
        context.drawLine({last.x + 0.5f, last.y + 0.5f}, {endX, first.y + 0.5f}, lineWidth);
    }
    if (colours[kEditorDot])
        for (int i = 0; i < stepCount; ++i)
            paintDot(context, i);
}

// Draws each bar as one thick vertical line from the middle to the step's value.
void AM_View_GenericStep::paintBars(AM_Context& context) {
    recomputeStepWidth();
    const float zero = innerRect[1] + innerRect[3] * 0.5f;
    if (colours[kEditorLine]) {
        // A step width of 8.5 gives bars 7 wide, which leaves a gap between neighbours. Below a
        // width of 3 there is no room for a gap, and bars are 1 wide.
        const float b = stepWidth >= 3.0f ? std::floor(stepWidth - 1.0f) : 1.0f;
        for (int i = 0; i < stepCount; ++i) {
            const StepPoint p = stepToPoint(i);
            // A line is centred on its x, so half the bar width is added to a whole left edge: p.x
            // of 20.3 with b of 7 gives 23.5, a bar from 20 to 27.
            const float cx = stepWidth >= 3.0f ? std::floor(p.x + 0.5f) + b * 0.5f : p.x + 0.5f;
            AM_Colour* c =
                i == hoverStep && colours[kEditorMeter] ? colours[kEditorMeter] : colours[kEditorLine];
            // The hover colour is passed in as the normal one, so a playing or selected step's
            // colour replaces it.
            c = colourFor(i, c);
            // Stretches the bar by half a unit at both ends, away from its middle. A value exactly
            // on the zero line still gets a bar 1 unit high.
            const float dir = p.y < zero ? -0.5f : 0.5f;
            context.setColour(c);
            context.drawLine({cx, zero - dir}, {cx, p.y + dir}, b);
        }
    }
    if (colours[kEditorDot]) {
        // These dots are fixed 3 by 3 squares on whole coordinates; dotSize, dotShape and the
        // selection play no part here.
        for (int i = 0; i < stepCount; ++i) {
            const StepPoint p = stepToPoint(i);
            context.setColour(i == currentStep && colours[kEditorMeter] ? colours[kEditorMeter]
                                                                        : colours[kEditorDot]);
            context.fillRect({std::trunc(p.x) - 1.0f, std::trunc(p.y) - 1.0f, 3.0f, 3.0f});
        }
    }
}

void AM_View_GenericStep::paintWave(AM_Context& context) {
    AM_Colour* dot = colours[kEditorDot];
    if (!dot) return;
    // Ages the trail by one place per paint, not by time. It runs from the oldest slot down, so
    // each entry is copied before it is overwritten.
    for (int k = 7; k > 0; --k)
        trailX[k] = trailX[k - 1], trailY[k] = trailY[k - 1];
    float lo = -1.0f, hi = 1.0f;
    if (portBound(kPortWaveValue)) lo = getMinValue(kPortWaveValue), hi = getMaxValue(kPortWaveValue);
    // Equal limits would divide by zero below, so the range becomes 1.
    const float range = hi != lo ? hi - lo : 1.0f;
    const float h = bounds.height - 5.0f;
    // Puts zero where it falls between the limits: halfway down for -1 to 1, at the bottom for 0
    // to 1, three quarters down for -1 to 3.
    const float zeroY = bounds.y + 2.5f + hi / range * h;
    trailX[0] = bounds.x + 2.5f + (bounds.width - 5.0f) * meterValue;
    trailY[0] = zeroY - waveValue / range * h;
    float rgba[4];
    dot->getRGBAf(rgba);
    float alpha = rgba[3];
    for (int k = 1; k < 8; ++k) {
        // Each older line has 0.7 of the opacity of the one before: from 1 that is 0.7, then 0.49,
        // down to about 0.08 for the seventh. Skipped slots count in this fading too.
        alpha *= 0.7f;
        // An x of exactly 0 marks a slot as empty.
        if (trailX[k] == 0.0f) continue;
        context.setColourRGBA(rgba[0], rgba[1], rgba[2], alpha);
        context.drawLine({trailX[k], zeroY}, {trailX[k], trailY[k]}, 2.0f);
    }
    // The newest line is drawn last, at full colour, so it covers the trail.
    context.setColour(dot);
    context.drawLine({trailX[0], zeroY}, {trailX[0], trailY[0]}, 2.0f);
}

void AM_View_GenericStep::paint(AM_Context& context) {
    recomputeStepWidth();
    AM_paintEditorFrame(context, bounds, colours[kEditorBackground], colours[kEditorBorder], graphics[0]);
    // The centre line goes in before the steps or the wave, which then paint over it.
    if (colours[kEditorDot]) {
        const float m = bounds.y + 2.5f + (bounds.height - 5.0f) * 0.5f;
        context.setColour(colours[kEditorDot]);
        context.drawLine({bounds.x + 2.5f, m}, {bounds.x + bounds.width - 2.5f, m}, 0.5f);
    }
    if (!stepDisplayActive()) {
        paintWave(context);
        return;
    }
    switch (stepMode) {
    case kStaircase:
        paintStaircase(context);
        break;
    case kLineMode:
        paintLine(context);
        break;
    case kBars:
        paintBars(context);
        break;
    // An unknown mode leaves just the frame and the centre line, plus a log message.
    default:
        AM_printMessage("unknown step mode in generic Step view");
        break;
    }
}
