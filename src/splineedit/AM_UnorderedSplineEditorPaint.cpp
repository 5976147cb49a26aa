// The curve editor's picture: background and border, the current controller's curves clipped to
// the control, the hover help box, the diagnostic lines with the average paint time, and the
// animated brush ring of the painting tools.
#include "splineedit/AM_UnorderedSplineEditor.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "sdk/win32/Clock.h"
#include "splineedit/UNO_Curve_EditController.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shared by every editor of the process; only the diagnostic line reads it.
struct UnoEditorPaintTiming {
    std::int64_t totalNanoseconds = 0;
    std::int64_t count = 0;
    std::int64_t lastAverageAt = 0;
    double displayedMilliseconds = 0.0;
};
UnoEditorPaintTiming gUnoEditorPaintTiming;

std::string unoEditorLine(const char* format, auto... args) {
    char text[160];
    // Longer text is cut to 159 characters plus the terminator, so a long parameter name cannot
    // overrun the buffer.
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace

const CurveColourSet* AM_UnorderedSplineEditor::colourSet() {
    // Looked up afresh on every call, so changed colours show at the next paint. The result points
    // to a member and stays valid as long as the editor; single slots may be null.
    for (int i = 0; i < kColourSlotCount; ++i)
        colours[static_cast<std::size_t>(i)] = getColour(i);
    return &colours;
}

std::vector<std::string> AM_UnorderedSplineEditor::diagnosticLines() const {
    std::vector<std::string> lines;
    const bool envelope = editCurve->curveFlags & UnoSpline::Envelope;
    lines.push_back(unoEditorLine("EditCurve %d (%d, %d) %s", editCurveIndex,
                                  previousPosition(editCurveIndex), nextPosition(editCurveIndex),
                                  envelope ? "Env" : "Wave"));
    // The precision stops the read after 32 characters, even if a name fills its field without a
    // terminator.
    lines.push_back(unoEditorLine("EditCurve Name %.32s", editCurve->name));
    lines.push_back(unoEditorLine("MorphTarget Name %.32s", morphTarget->name));
    lines.push_back(unoEditorLine("EditCurve Points %d", editCurve->numPoints));
    lines.push_back(unoEditorLine("MorphTarget Points %d", morphTarget->numPoints));
    // An unbound port adds no line, so the number of lines varies between six and eight.
    if (const ParameterInfo* p = ports[SplinePort_EditCurve].parameter)
        lines.push_back(unoEditorLine("EditCurve Param %s", p->longName));
    if (const ParameterInfo* p = ports[SplinePort_MorphTarget].parameter)
        lines.push_back(unoEditorLine("MorphTarget Param %s", p->longName));
    lines.push_back(
        unoEditorLine("Averagely Drawing in %f milliseconds", gUnoEditorPaintTiming.displayedMilliseconds));
    return lines;
}

void AM_UnorderedSplineEditor::paint(AM_Context& context) {
    const std::int64_t started = win32::highResolutionTicks();
    if (AM_Graphic* g = getGraphic(0)) g->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (AM_Colour* c = getColour(kColourBackground)) {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kColourBorder)) {
        context.setColour(c);
        // Moved in by half a pixel so that the one pixel stroke covers whole pixels just inside
        // the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }

    if (currentController) {
        // The controller is handed its manager, colours, curves and range on every paint, before
        // it draws. Changes to them elsewhere therefore only need an invalidate.
        currentController->attach(viewMan, colourSet());
        editController->guides = guides;
        currentController->setView(curveArea(), editCurve.get(), morphTarget.get(), rangeLow, rangeHigh);
        context.pushClipRect();
        // The clip is inset by 5 pixels but the curve area by 10, which leaves a 5 pixel margin
        // where marks at the edge of the area can still be seen. The pop below must match the
        // push.
        context.intersectClipRect(
            {bounds.x + 5.0f, bounds.y + 5.0f, bounds.width - 10.0f, bounds.height - 10.0f});
        currentController->paint(context);
        context.popClipRect();
    }

    context.setFont(nullptr);
    if (showHelp && helpCount > 0) {
        const float h = static_cast<float>(helpCount) * 20.0f;
        // The box goes to the half away from the pointer. In a control 64 high at y = 0, two lines
        // take 40 pixels: a pointer at 50 puts the box at 0 to 40, a pointer at 10 puts it at 24
        // to 64.
        const bool atTop = pointerYPos > bounds.y + bounds.height * 0.5f;
        const AM_Rect box{bounds.x, atTop ? bounds.y : bounds.y + bounds.height - h, bounds.width, h};
        if (AM_Colour* c = getColour(kColourMorphVectors))
            context.setColour(c);
        else
            context.setColourHex(0x00000040);
        context.fillRect(box);
        context.setFontSize(12.0f);
        if (AM_Colour* c = getColour(kColourKnots))
            context.setColour(c);
        else
            context.setColourHex(0xFFFFFFFF);
        for (int i = 0; i < helpCount; ++i)
            if (helpTexts[i])
                context.drawText(
                    helpTexts[i],
                    {box.x + 4.0f, box.y + 20.0f * static_cast<float>(i), box.width - 8.0f, 20.0f}, 0, true);
    }

    UnoEditorPaintTiming& t = gUnoEditorPaintTiming;
    // Taken before the diagnostic lines and the ring are drawn, so the average leaves both out.
    const std::int64_t now = win32::highResolutionTicks();
    t.totalNanoseconds += (now - started) * (1'000'000'000 / win32::kHighResolutionFrequency);
    ++t.count;
    // The shown figure changes about once a second, which keeps it readable. For example, 50
    // paints adding up to 100,000,000 ns average 2,000,000 ns and show as 2.0 milliseconds; then a
    // new period starts from zero.
    if (static_cast<double>(now - t.lastAverageAt) >
        1.001 * static_cast<double>(win32::kHighResolutionFrequency)) {
        t.displayedMilliseconds =
            static_cast<double>(t.totalNanoseconds) / static_cast<double>(t.count) * 1.0e-6;
        t.totalNanoseconds = 0, t.count = 0, t.lastAverageAt = now;
    }

    context.setFontSize(12.0f);
    context.setColourHex(0xFFFFFF40);
    float row = bounds.y;
    // Drawn after the help box, so the lines stay visible on top of it.
    for (const std::string& line : diagnosticLines()) {
        context.drawText(line.c_str(), {bounds.x + 4.0f, row, bounds.width - 8.0f, 20.0f}, 0, true);
        row += 20.0f;
    }

    const bool inside = pointerXPos >= bounds.x && pointerXPos < bounds.x + bounds.width &&
                        pointerYPos >= bounds.y && pointerYPos < bounds.y + bounds.height;
    // The pointer position is only stored by hover moves and may be stale, hence the extra test
    // against the current bounds.
    if (hovering && inside && showRing) {
        // The radius shrinks by 0.1 per paint and jumps up by 6 when it drops below 6, for example
        // from 5.9 to 11.9. The speed therefore depends on how often the control is painted.
        ringRadius -= 0.1f;
        if (ringRadius < 6.0f) ringRadius += 6.0f;
        // The very first frame starts below 6 (from 0): circles without a radius are left out.
        context.setColourRGBA(1.0f, 1.0f, 1.0f, std::clamp(1.0f - (ringRadius - 6.0f) / 6.0f, 0.0f, 1.0f));
        if (ringRadius > 0.0f) context.strokeCircle({pointerXPos, pointerYPos}, ringRadius, 1.0f);
        context.setColourHex(0xFFFFFFFF);
        // This inner circle carries on where the outer one was before the jump: at 11.9 it has
        // radius 5.9 and is fully opaque, while the outer one starts almost transparent and fades
        // in on its way to 6. The two together look like rings closing in without a break.
        if (ringRadius > 6.0f) context.strokeCircle({pointerXPos, pointerYPos}, ringRadius - 6.0f, 1.0f);
    }
}
