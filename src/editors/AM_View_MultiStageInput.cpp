// Hit tests and the gestures of the multi-stage editor.
#include "editors/AM_View_MultiStage.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>

namespace amMultiStage {

// The snap counts steps per unit: value 0.3 with snap 4 gives 1.7, cut to 1, hence 0.25. Cutting
// rounds to nearest only for values that aren't negative, and snap must not be zero; dragTo
// ensures both.
float snapTo(float value, float snap, float top) {
    return std::min(static_cast<float>(static_cast<int>(snap * value + 0.5f)) / snap, top);
}

} // namespace amMultiStage

// Works in screen coordinates, so the hit test follows the curve at the current zoom. The shapes
// are those of the segment's starting point, and i must be below numSegments.
void AM_View_MultiStage::segmentBezier(const MSEGEnvelope& env, int i, AM_Point out[4]) const {
    const MSEGPoint& a = env.points[i];
    const MSEGPoint& b = env.points[i + 1];
    AM_msegSegmentBezier(toScreen(a.x, a.level), toScreen(b.x, b.level), a.shapeA, a.shapeB, out);
}

int AM_View_MultiStage::hitTestPoint(AM_Point p) {
    const MSEGEnvelope& env = current();
    int best = -1;
    // A squared distance, so a point is caught within about 7.7 units. The comparison is strict,
    // so of points at the same place the lowest index wins.
    float bestDistance = 59.0f;
    for (int k = 0; k <= env.numSegments; ++k) {
        const AM_Point s = toScreen(env.points[k].x, env.points[k].level);
        const float dx = s.x - p.x, dy = s.y - p.y;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
            // The offset from pointer to point is kept for dragTo, which adds it back so that the
            // point doesn't jump to the pointer when a move begins. A miss leaves the old offset
            // in place.
            grabOffset = {dx, dy};
        }
    }
    return best;
}

int AM_View_MultiStage::hitTestSegment(AM_Point p) const {
    const MSEGEnvelope& env = envelopes[currentEnvelope];
    const float t = timeAt(p.x);
    if (t < env.points[0].x) return -1;
    int i = -1;
    // Takes the first segment that ends after t, which passes over segments of zero length. A time
    // at or beyond the last point finds none.
    for (int k = 0; k < env.numSegments; ++k)
        if (t < env.points[k + 1].x) {
            i = k;
            break;
        }
    if (i < 0) return -1;
    AM_Point c[4];
    segmentBezier(env, i, c);
    const AM_MSEGPolynomial poly = AM_MSEGPolynomial::fromBezier(c);
    // The curve is tested as boxes around short chords. The first pass samples at 0, 0.2 .. 1, the
    // second at 0.1, 0.3 .. 0.9, so its boxes span the joints of the first.
    for (int pass = 0; pass < 2; ++pass) {
        const float first = pass == 0 ? 0.0f : 0.1f;
        const int samples = pass == 0 ? 6 : 5;
        for (int s = 0; s + 1 < samples; ++s) {
            const AM_Point l = poly.at(first + 0.2f * static_cast<float>(s));
            const AM_Point r = poly.at(first + 0.2f * static_cast<float>(s + 1));
            float top = std::min(l.y, r.y), bottom = std::max(l.y, r.y);
            // A level piece would have a box of almost no height and be nearly impossible to hit,
            // so it grows by 2.5 units up and down.
            if (bottom - top < 5.0f) top -= 2.5f, bottom += 2.5f;
            if (p.x >= l.x && p.x <= r.x && p.y >= top && p.y <= bottom) return i;
        }
    }
    return -1;
}

// The tests run in a fixed order: mode icons, loop strip, points, inserting with Alt, segments,
// the area menu, and last the zoom. An earlier match hides the later ones, so the area menu needs
// a spot with no point or segment.
bool AM_View_MultiStage::mouseDown(float x, float y, uint32_t modifiers) {
    const AM_Point p{x, y};
    last = p;
    hasLastDrag = false;
    didMouse = 0;
    MSEGEnvelope& env = current();
    const bool shift = modifiers & 1, right = modifiers & 2, control = modifiers & 4, alt = modifiers & 8;
    if (y > bounds.y + bounds.height - 14.0f) {
        for (int j = 0; j < 3; ++j) {
            const AM_Rect& r = iconRects[j];
            // A rectangle without width can't be hit. A press in the bottom strip that misses the
            // icons goes on to the tests below.
            if (r.width > 0 && x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                if (j != editMode) {
                    editMode = j;
                    storeEnvelope();
                }
                return true;
            }
        }
    }
    if (y < bounds.y + 10.0f) {
        const float xs = toScreen(env.points[env.loopStart].x, 0).x;
        const float xe = toScreen(env.points[env.loopEnd].x, 0).x;
        // The start marker is caught around 3 units left of its point and the end marker 3 units
        // right. When both sit on one point, a press to the right takes the end, since the start
        // can't be moved past it.
        if (std::fabs(xs - 3.0f - x) < 8.0f)
            dragAction = env.loopStart == env.loopEnd && x > xs ? kLoopEnd : kLoopStart;
        else if (std::fabs(xe + 3.0f - x) < 8.0f)
            dragAction = kLoopEnd;
        invalidate();
        return true;
    }
    const int k = hitTestPoint(p);
    pressedPoint = k;
    if (k >= 0) {
        if (right) {
            openPointMenu(x, y, k);
        } else if (alt) {
            pressedPoint = -1;
            // At least one segment has to remain, so removal needs two. The erase gesture starts
            // even if nothing was removed, so dragging on can still delete other points.
            if (env.numSegments >= 2 && env.removePoint(k)) publish();
            dragAction = kErase;
        } else {
            freeMove = shift;
            // Edit mode 2 draws levels and the other modes move points; Control swaps the two for
            // this gesture.
            bool move = editMode != 2;
            if (control) move = !move;
            dragAction = move ? kMove : kDraw;
            invalidate();
        }
        return true;
    }
    const float t = timeAt(x);
    const AM_Rect a = envelopeArea();
    if (alt) {
        const float v = a.height != 0.0f ? (a.y + a.height - y) / a.height : 0.0f;
        if (env.numSegments < MSEGEnvelope::kMaxSegments && env.insertPoint(t, v)) publish();
        return true;
    }
    pressedSegment = hitTestSegment(p);
    if (pressedSegment >= 0) {
        dragAction = kShape;
        MSEGPoint& s = env.points[pressedSegment];
        // Clears the weaker of the two shapes, so the drag starts from the stronger one alone: 0.2
        // and -0.5 become 0 and -0.5. On a tie shapeA is cleared. The change is published by the
        // drag or by mouseUp.
        if (std::fabs(s.shapeA) <= std::fabs(s.shapeB))
            s.shapeA = 0.0f;
        else
            s.shapeB = 0.0f;
        shapeStart = {s.shapeA, s.shapeB};
        shapeAll = control;
        invalidate();
        return true;
    }
    if (right) {
        openAreaMenu(x, y);
        return true;
    }
    dragAction = kZoom;
    shapeStart = {0, 0};
    return true;
}

void AM_View_MultiStage::mouseDrag(float x, float y, uint32_t) {
    const AM_Point p{x, y};
    // Repeated reports of one position are skipped. mouseDown clears hasLastDrag, so the first
    // drag of a gesture gets through even where the previous gesture ended.
    if (hasLastDrag && p.x == lastDrag.x && p.y == lastDrag.y) return;
    lastDrag = p;
    hasLastDrag = true;
    dragTo(p, true);
}

void AM_View_MultiStage::dragTo(AM_Point p, bool publishing) {
    MSEGEnvelope& env = current();
    const int n = env.numSegments;
    const AM_Rect a = envelopeArea();
    // Measured from the last position to the new one, so dx is positive when the pointer moves
    // left and dy when it moves up.
    const float dx = last.x - p.x, dy = last.y - p.y;
    switch (dragAction) {
    case kMove: {
        const int k = pressedPoint;
        if (k < 0 || k > n || !(a.height > 0.0f)) return;
        float level = std::clamp((a.height - (p.y + grabOffset.y - a.y)) / a.height, 0.0f, 1.0f);
        float t = timeAt(p.x + grabOffset.x);
        // The first point stays at time 0, and a later one can't be dragged before its
        // predecessor.
        if (k == 0)
            t = 0.0f;
        else
            t = std::max(t, env.points[k - 1].x);
        t = std::min(t, MSEGEnvelope::kMaxTime);
        // Edit mode 1 carries the following points along and needs no upper neighbour limit; the
        // other modes stop at the next point.
        if (editMode != 1 && k < n) t = std::min(t, env.points[k + 1].x);
        MSEGPoint& pt = env.points[k];
        if (t == pt.x && level == pt.level) return;
        // Scrolls the view just far enough to keep the point visible: with span 16 and offset 0,
        // dragging to time 18 sets the offset to 2.
        if (t > pt.x && t - viewSpan > viewOffset)
            viewOffset = t - viewSpan;
        else if (t < pt.x && t < viewOffset)
            viewOffset = t;
        if (!freeMove) {
            if (timeSnap > 0) t = amMultiStage::snapTo(t, timeSnap, MSEGEnvelope::kMaxTime);
            if (levelSnap > 0) level = amMultiStage::snapTo(level, levelSnap, 1.0f);
        }
        if (editMode == 1) {
            // Taken before the loop, whose first step already changes pt.x. Points that reach the
            // maximum time pile up there and lose their spacing.
            const float shift = t - pt.x;
            for (int i = k; i <= n; ++i)
                env.points[i].x = std::clamp(env.points[i].x + shift, 0.0f, MSEGEnvelope::kMaxTime);
        } else {
            pt.x = t;
        }
        pt.level = level;
        publish();
        break;
    }
    case kZoom: {
        // Four units of vertical movement change the span by 0.25, so a dy of 10 gives 0.5.
        // Smaller movements give 0 and leave last.y alone, so they add up to a step.
        const float delta = static_cast<float>(static_cast<int>(dy * 0.25f)) * 0.25f;
        // A zoom past the range stops at its end (1 .. the envelope's length).
        const float span = std::clamp(targetSpan + delta, 1.0f, MSEGEnvelope::kMaxTime);
        if (delta != 0.0f) {
            targetSpan = span;
            // Shifts the offset against the change of span so that the time under the pointer
            // stays where it is.
            if (a.width > 0) targetOffset += (a.x - p.x) * delta / a.width;
            last.y = p.y;
        }
        if (a.width > 0) targetOffset += targetSpan * dx / a.width;
        targetOffset = std::clamp(targetOffset, 0.0f, MSEGEnvelope::kMaxTime - targetSpan);
        last.x = p.x;
        // The gesture adds up in the targets and setView derives the view from them, so its
        // rounding of the scale doesn't build up over a long drag.
        setView(targetSpan, targetOffset);
        if (publishing) invalidate();
        break;
    }
    case kShape: {
        if (dy == 0.0f) {
            last = p;
            return;
        }
        shapeStart.x += dx * 0.01f;
        shapeStart.y += dy * 0.01f;
        const float sa = std::clamp(shapeStart.x, -1.0f, 1.0f), sb = std::clamp(shapeStart.y, -1.0f, 1.0f);
        // With Control held at the press, all segments get the same shapes. The last point starts
        // no segment and is left out.
        const int from = shapeAll ? 0 : pressedSegment, to = shapeAll ? n - 1 : pressedSegment;
        for (int i = std::max(from, 0); i <= to && i < n; ++i)
            env.points[i].shapeA = sa, env.points[i].shapeB = sb;
        publish();
        didMouse = 1;
        break;
    }
    case kDraw: {
        if (!(a.height > 0.0f)) return;
        int found = -1;
        for (int k = 0; k <= n; ++k)
            if (std::fabs(toScreen(env.points[k].x, 0).x - p.x) <= 6.0f) found = k;
        if (found < 0) return;
        const float level = std::clamp((a.height - (p.y - a.y)) / a.height, 0.0f, 1.0f);
        if (env.points[found].level != level) {
            env.points[found].level = level;
            publish();
        }
        break;
    }
    case kErase: {
        const int k = hitTestPoint(p);
        // The hit test is repeated at every step, so a sweep removes the points it touches until
        // one segment is left.
        if (k >= 0 && env.numSegments >= 2 && env.removePoint(k)) publish();
        break;
    }
    case kLoopStart:
    case kLoopEnd: {
        const float t = timeAt(p.x);
        // A reference into the record: assigning to it below moves the loop point itself.
        int32_t& target = dragAction == kLoopStart ? env.loopStart : env.loopEnd;
        int j = target;
        if (dx <= 0) {
            const int top = dragAction == kLoopStart ? env.loopEnd : n;
            // Moving right picks the furthest point already passed, with the start limited by the
            // loop end. For points at 0, 1, 2, 3 and a loop from 1 to 3, dragging the start to 2.5
            // selects point 2.
            for (int i = top; i > target; --i)
                if (env.points[i].x < t) {
                    j = i;
                    break;
                }
        } else {
            const int bottom = dragAction == kLoopStart ? 0 : env.loopStart;
            // Moving left picks the first point still right of the pointer, and the end can't go
            // below the loop start.
            for (int i = bottom; i < target; ++i)
                if (env.points[i].x > t) {
                    j = i;
                    break;
                }
        }
        last = p;
        if (j != target) {
            target = j;
            publish();
        }
        break;
    }
    default:
        break;
    }
}

void AM_View_MultiStage::mouseUp(float, float, uint32_t) {
    pressedPoint = -1;
    AM_printMessage("void AM_View_MultiStage::mouseUp ( AM_Point *inPoint )");
    AM_printMessage("mode %d", dragAction);
    AM_printMessage("didMouse %d", static_cast<int>(didMouse));
    MSEGEnvelope& env = current();
    if (dragAction == kShape) {
        // A press on a segment without a shaping drag is a reset: both shapes become 0, for every
        // segment if Control was held.
        if (!didMouse) {
            const int from = shapeAll ? 0 : pressedSegment,
                      to = shapeAll ? env.numSegments - 1 : pressedSegment;
            for (int i = std::max(from, 0); i <= to && i < env.numSegments; ++i)
                env.points[i].shapeA = env.points[i].shapeB = 0.0f;
        }
        pressedSegment = -1;
    }
    // Published after every gesture, which also sends the shape changes made by mouseDown and by
    // the reset above.
    publish();
    dragAction = kNone;
}
