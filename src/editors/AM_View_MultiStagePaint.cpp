// Painting of the multi-stage editor: loop strip, grid, shaded envelopes, the current envelope
// with its fill and dots, the phase line and the edit-mode icons.
#include "editors/AM_View_MultiStage.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace amMultiStage {

AM_BezierSegment toSegment(const AM_Point c[4]) {
    return {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
}

// Puts the inner control points at one and two thirds of the way, so the Bezier curve is a
// straight line. From (0, 0) to (9, 3) they are (3, 1) and (6, 2). fillEnvelope needs this because
// its path holds only Bezier segments.
AM_BezierSegment straight(AM_Point a, AM_Point b) {
    return {a.x,
            a.y,
            a.x + (b.x - a.x) / 3,
            a.y + (b.y - a.y) / 3,
            a.x + 2 * (b.x - a.x) / 3,
            a.y + 2 * (b.y - a.y) / 3,
            b.x,
            b.y};
}

} // namespace amMultiStage

// Works from the top down: loop strip, main area, then phase line. Without a background colour it
// draws none of them. The phase line ends up beneath the fill and curves, which paint adds later.
void AM_View_MultiStage::paintBackground(AM_Context& context) {
    AM_Colour* background = colours[kBackground];
    if (!background) return;
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    const MSEGEnvelope& env = current();
    // With no loop colour there is no strip, and one rectangle covers the whole view.
    if (!colours[kLoopRegion]) {
        context.setColour(background);
        context.fillRect(bounds);
    } else {
        AM_Colour* loop = colours[kLoopRegion];
        if ((dragAction == kLoopStart || dragAction == kLoopEnd) && colours[kSelectLoop])
            loop = colours[kSelectLoop];
        const float xs = toScreen(env.points[env.loopStart].x, 0).x;
        const float xe = toScreen(env.points[env.loopEnd].x, 0).x;
        context.setColour(background);
        // A loop of a single point has no width, so a triangle with its tip at the bottom marks it
        // instead of a bar.
        if (env.loopStart == env.loopEnd) {
            context.fillRect({x, y, w, 12});
            // The margin of 8 is half the triangle's width, so it is still drawn when only part of
            // it is in view.
            if (xs >= x - 8 && xs <= x + w + 8) {
                const AM_Point tri[3] = {{xs - 8, y + 2}, {xs, y + 11}, {xs + 8, y + 2}};
                context.setColour(loop);
                context.fillPolygon(tri, 3, nullptr);
            }
        } else {
            // Limits the bar to the view but keeps it at least 2 wide. With x = 0, w = 200 and a
            // loop from 50 to 50.5 on screen, it runs from 50 to 52. The background is filled
            // beside the bar, not under it, so a translucent loop colour does not mix with it.
            const float from = std::max(x, xs), to = std::max(std::min(x + w, xe), from + 2);
            context.fillRect({x, y, std::max(0.0f, from - x), 12});
            context.fillRect({to, y, std::max(0.0f, x + w - to), 12});
            context.setColour(loop);
            context.fillRect({from, y, to - from, 12});
        }
        if (colours[kGrid]) {
            context.setColour(colours[kGrid]);
            context.drawLine({x + 1.5f, y + 11.5f}, {x + w - 0.5f, y + 11.5f}, 0.5f);
        }
        context.setColour(background);
        context.fillRect({x, y + 12, w, h - 12});
        if (colours[kGrid]) {
            context.setColour(colours[kGrid]);
            context.drawLine({x + 1.5f, y + h - 15.5f}, {x + w - 0.5f, y + h - 15.5f}, 0.5f);
        }
    }
    const AM_Rect a = envelopeArea();
    // A negative position hides the line, as does pointer mode 0.
    if (pointerMode != 0 && colours[kPhaseLine] && pointerPosition >= 0) {
        // Centres the line on a pixel column so that it stays sharp: 37.8 becomes 37.5.
        const float px = std::floor(toScreen(pointerPosition, 0).x) + 0.5f;
        context.setColour(colours[kPhaseLine]);
        context.drawLine({px, a.y + 1.5f}, {px, a.y + a.height - 3}, 1);
    }
}

// Builds a closed outline: along the curve, down to the bottom edge, back to the left, and up to
// the first point. The caller must have checked that the fill colour exists.
void AM_View_MultiStage::fillEnvelope(AM_Context& context) {
    const MSEGEnvelope& env = current();
    const int n = env.numSegments;
    // An envelope without width encloses no area. The negated form also rejects positions that are
    // not numbers.
    if (!(env.points[0].x < env.points[n].x)) return;
    const AM_Rect a = envelopeArea();
    const float bottom = a.y + a.height;
    std::vector<AM_BezierSegment> path;
    AM_Point c[4];
    for (int i = 0; i < n; ++i) {
        segmentBezier(env, i, c);
        path.push_back(amMultiStage::toSegment(c));
    }
    const AM_Point first = toScreen(env.points[0].x, env.points[0].level);
    const AM_Point lastPoint = toScreen(env.points[n].x, env.points[n].level);
    // The vertical edges are left out when the end point already lies on the bottom, which avoids
    // segments of zero length.
    if (lastPoint.y != bottom) path.push_back(amMultiStage::straight(lastPoint, {lastPoint.x, bottom}));
    path.push_back(amMultiStage::straight({lastPoint.x, bottom}, {first.x, bottom}));
    if (first.y != bottom) path.push_back(amMultiStage::straight({first.x, bottom}, first));
    context.setColour(colours[kFill]);
    context.fillCurve(path);
}

// Pass -1 as highlighted to draw everything in one colour. With three segments and segment 1
// highlighted, the first stroke holds segment 0, a separator and segment 2, and a second stroke
// then draws segment 1.
void AM_View_MultiStage::strokeEnvelope(AM_Context& context, const MSEGEnvelope& env, int count,
                                        int highlighted, AM_Colour* colour) {
    // The segments join end to end: one stroke for all but the highlighted one, which goes on top.
    const bool separate = highlighted >= 0 && highlighted < count && colours[kSelectDot];
    std::vector<AM_BezierSegment> path;
    path.reserve(static_cast<std::size_t>(count));
    AM_Point c[4];
    const AM_Point sep = AM_separatorPoint();
    for (int i = 0; i < count; ++i) {
        if (separate && i == highlighted) {
            // A separator, so that the stroke does not bridge the highlighted segment.
            if (!path.empty()) path.push_back({sep.x, sep.y, sep.x, sep.y, sep.x, sep.y, sep.x, sep.y});
            continue;
        }
        segmentBezier(env, i, c);
        path.push_back(amMultiStage::toSegment(c));
    }
    context.setColour(colour);
    // The path is empty when the only segment is the highlighted one.
    if (!path.empty()) context.strokeCurveClipped(path, lineWidth, false);
    if (!separate) return;
    segmentBezier(env, highlighted, c);
    context.setColour(colours[kSelectDot]);
    context.strokeCurveClipped({amMultiStage::toSegment(c)}, lineWidth, false);
}

// The order of drawing sets the layers, with the dots last and so on top. The clip rectangle
// pushed here is popped at the end, so an early return in between would leave it in place.
void AM_View_MultiStage::paint(AM_Context& context) {
    context.pushClipRect();
    context.intersectClipRect(bounds);
    if (AM_Graphic* g = graphics[kGraphicBackground]) g->draw(context, bounds, 0.0f);
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    const AM_Rect a = envelopeArea();
    for (int j = 0; j < 3; ++j) {
        // The rectangles are laid out again on each paint, and a missing graphic leaves an empty
        // one. Each offset uses the icon's own width, so the icons sit edge to edge only if their
        // widths are equal: at width 16 they start at x + 10, x + 26 and x + 42.
        AM_Graphic* icon = graphics[kEnvDrag0 + j];
        if (!icon) {
            iconRects[j] = {};
            continue;
        }
        const float iw = icon->getWidth(), ih = icon->getHeight();
        iconRects[j] = {x + 10 + static_cast<float>(j) * iw, y + h - ih - 3, iw, ih};
        // alphaIconOff is a percentage, so 40 draws at 0.4. The icon of the active mode waits
        // until after the background, so that the background colour does not cover it.
        if (j != editMode) icon->drawFrame(context, iconRects[j], 0.0f, 0.0f, alphaIconOff / 100.0f);
    }
    paintBackground(context);
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({x + 0.5f, y + 0.5f, w - 1, h - 1}, 0.8f);
    }
    if (AM_Graphic* icon = graphics[kEnvDrag0 + editMode])
        icon->drawFrame(context, iconRects[editMode], 0.0f, 0.0f, 1.0f);
    if (colours[kFill]) fillEnvelope(context);

    // Time grid with a label every power-of-two step.
    context.setFontSize(9);
    const int u0 = static_cast<int>(viewOffset), u1 = static_cast<int>(viewOffset + viewSpan);
    int step = 1;
    // Doubles the step until at most 24 steps span the view. For 100 units the quotients are 100,
    // 50, 25 and 12, so the step ends at 8.
    while ((u1 - u0) / step > 24)
        step *= 2;
    for (int u = u0; u <= u1 && colours[kGrid]; ++u) {
        const float sx = toScreen(static_cast<float>(u), 0).x + 0.5f;
        // Testing the absolute unit, not the distance from the left edge, keeps labels on the same
        // units while the view scrolls.
        const bool major = u % step == 0;
        context.setColour(colours[kGrid]);
        context.drawLine({sx, a.y + a.height}, {sx, major ? a.y - 12 : a.y}, 0.5f);
        // The label is dropped within 16 of the right edge, where it would be cut off. The loop
        // needs the grid colour, so without it there are no labels either.
        if (major && sx - 0.5f <= a.x + a.width - 16 && colours[kText]) {
            char label[16];
            std::snprintf(label, sizeof label, "%d", u + 1);
            context.setColour(colours[kText]);
            context.drawText(label, {sx + 3.0f, a.y - 12, 32, 12}, 0);
        }
    }

    if (colours[kShadeEnv])
        for (int e = 0; e < kEnvelopes; ++e) {
            if (e == currentEnvelope || !portConnected(dataPortOf(e)) || !envelopeVisible[e]) continue;
            // An envelope with too many segments is logged and skipped here, while the current one
            // below is still stroked with 4 segments.
            if (envelopes[e].numSegments > MSEGEnvelope::kMaxSegments) {
                AM_printMessage("env[ %d ].numSegments %d", e, envelopes[e].numSegments);
                continue;
            }
            strokeEnvelope(context, envelopes[e], envelopes[e].numSegments, -1, colours[kShadeEnv]);
        }

    const MSEGEnvelope& env = current();
    int count = env.numSegments;
    if (count > MSEGEnvelope::kMaxSegments) {
        AM_printMessage("oh - env[ %d ].numSegments %d", currentEnvelope, count);
        count = 4;
    }
    // The current envelope is drawn even when switched off, in the off colour if there is one and
    // otherwise in the normal line colour.
    AM_Colour* line =
        !envelopeVisible[currentEnvelope] && colours[kOffLine] ? colours[kOffLine] : colours[kLine];
    if (line) strokeEnvelope(context, env, count, pressedSegment, line);

    // A run of count segments has count + 1 points, hence the inclusive bound.
    for (int k = 0; k <= count; ++k) {
        const AM_Point s = toScreen(env.points[k].x, env.points[k].level);
        const float r = dotSize / 2;
        // Skips a dot only when it lies wholly outside the area, so dots at the edge stay whole.
        if (s.x + r < a.x || s.x - r > a.x + a.width || s.y + r < a.y || s.y - r > a.y + a.height) continue;
        // The pressed point takes precedence over a loop point, and a loop point over a plain one.
        // A missing special colour falls through to the next choice.
        AM_Colour* c = colours[kDot];
        if (k == pressedPoint && colours[kSelectDot])
            c = colours[kSelectDot];
        else if ((k == env.loopStart || k == env.loopEnd) && colours[kLoopPoint])
            c = colours[kLoopPoint];
        if (!c) continue;
        context.setColour(c);
        if (dotShape == 1)
            context.fillCircle(s, r);
        else
            context.fillRect({s.x - r, s.y - r, dotSize, dotSize});
    }
    context.popClipRect();
}
