// The embedded scroll bar: the largest offset, the handle's layout in its track, its paint, and presses,
// drags and wheel steps turned into an offset snapped to the step.
#include "editors/AM_ScrollBar.h"

#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>

namespace {

bool scrollBarRectHolds(const AM_Rect& r, const AM_Point& p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

} // namespace

// Content of 300 in an extent of 100 gives 200; content that fits gives 0, which keeps the clamps
// below valid.
float AM_ScrollBar::maxOffset() const {
    return std::max(contentSize - visibleExtent(), 0.0f);
}

void AM_ScrollBar::layoutHandle() {
    // Starts from the whole track, inset by half a unit on each side; this stays the handle when
    // there is no content.
    handleRect = {trackRect.x + 0.5f, trackRect.y + 0.5f, trackRect.width - 1.0f, trackRect.height - 1.0f};
    needsLayout = 0;
    if (contentSize <= 0.0f) return;
    const float extent = visibleExtent();
    // The visible share of the content scales both the handle's position and its length. With
    // extent 100, content 400 and offset 200, r is 0.25: the handle sits 50 along and is 25 long.
    const float r = extent / contentSize;
    if (isVertical()) {
        handleRect.y += r * offset;
        handleRect.height = extent * r;
    } else {
        handleRect.x = trackRect.x + 0.5f + r * offset;
        handleRect.width = extent * r;
    }
}

void AM_ScrollBar::paint(AM_Context& context, AM_Colour* trackColour, AM_Colour* borderColour,
                         AM_Colour* handleColour) {
    if (!handleColour || !isActive()) return;
    if (needsLayout) layoutHandle();
    context.pushClipRect();
    context.intersectClipRect(visibleRect);
    if (trackColour) {
        context.setColour(trackColour);
        context.fillRect(trackRect);
    }
    if (borderColour) {
        context.setColour(borderColour);
        context.strokeRect(trackRect, 1.0f);
    }
    context.setColour(handleColour);
    context.fillRect(handleRect);
    context.popClipRect();
}

bool AM_ScrollBar::mouseDown(const AM_Point& p, bool& handleHit) {
    if (needsLayout) layoutHandle();
    if (isActive() && scrollBarRectHolds(handleRect, p)) {
        handleHit = true;
        dragStart = p;
        dragging = 1;
        dragStartOffset = offset;
        pressed = 1;
        // Grabbing the handle moves nothing yet; the offset changes with the following drag calls.
        return false;
    }
    handleHit = false;
    if (!scrollBarRectHolds(trackRect, p)) return false;
    if (needsLayout) layoutHandle();
    // Anchoring at the track's middle makes drag move the offset by the press's distance from
    // there: with content 400 and extent 100, 10 past the middle adds 40 before snapping.
    if (isVertical())
        dragStart = {p.x, trackRect.y + trackRect.height * 0.5f};
    else
        dragStart = {trackRect.x + trackRect.width * 0.5f, p.y};
    dragging = 1;
    dragStartOffset = offset;
    pressed = 1;
    drag(p);
    pressed = 0;
    dragging = 0;
    return true;
}

bool AM_ScrollBar::drag(const AM_Point& p) {
    needsLayout = 1;
    const float d = isVertical() ? p.y - dragStart.y : p.x - dragStart.x;
    const float extent = visibleExtent();
    if (d == 0.0f || extent <= 0.0f) return false;
    // Counts from the offset at the press, not the current one, so the rounding of earlier moves
    // does not add up.
    float next = d * contentSize / extent + dragStartOffset;
    // A step of 0 would divide by zero: the offset then follows the pointer unsnapped.
    if (step > 0.0f) next = std::round(next / step) * step;
    // Clamping after snapping lets the end be reached when it is no multiple of the step: with a
    // maximum of 100 and a step of 30, 110 snaps to 120 and is held at 100.
    next = std::clamp(next, 0.0f, maxOffset());
    if (next == offset) return false;
    offset = next;
    layoutHandle();
    return true;
}

bool AM_ScrollBar::scrollBy(float steps) {
    if (!isActive()) return false;
    // Moves by whole steps from the current offset without snapping it, and answers true even when
    // already at an end.
    offset = std::clamp(offset - steps * step, 0.0f, maxOffset());
    layoutHandle();
    return true;
}
