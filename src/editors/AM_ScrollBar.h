// A scroll bar that a control embeds: it keeps the scroll offset of content larger than the visible
// area, lays out its handle inside the track, paints both and turns presses, drags and wheel steps
// into an offset snapped to the step. The owner forwards its mouse events and sets the geometry.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Point.h"

#include <cstdint>

class AM_Colour;
class AM_Context;

struct AM_ScrollBar {
    int32_t orientation = 0; // 0 vertical, any other value horizontal
    float offset = 0.0f;     // content units, within 0 .. max(contentSize - extent, 0)
    float step = 1.0f;       // the offset snaps to multiples of it; 0 or less: no snapping
    float contentSize = 0.0f;
    AM_Rect visibleRect; // its height (vertical) or width (horizontal) is the visible extent
    AM_Rect trackRect;
    AM_Rect handleRect; // derived by layoutHandle
    AM_Point dragStart;
    uint8_t dragging = 0;
    float dragStartOffset = 0.0f;
    uint8_t pressed = 0;
    uint8_t needsLayout = 1;

    bool isVertical() const { return orientation == 0; }
    float visibleExtent() const { return isVertical() ? visibleRect.height : visibleRect.width; }
    bool isActive() const { return contentSize > visibleExtent(); }
    float maxOffset() const;

    void layoutHandle();
    // Any colour may be null; nothing is drawn without a handle colour or while the content fits.
    void paint(AM_Context& context, AM_Colour* trackColour, AM_Colour* borderColour, AM_Colour* handleColour);
    // True for a press in the track (the offset jumps); handleHit tells whether the handle was hit.
    bool mouseDown(const AM_Point& p, bool& handleHit);
    // True when the offset changed.
    bool drag(const AM_Point& p);
    // Positive steps scroll towards the start; false while the content fits.
    bool scrollBy(float steps);
};
