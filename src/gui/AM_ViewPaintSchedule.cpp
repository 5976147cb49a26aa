// The dirty-rectangle accumulator, the paint clip and exclusion, the z-layer table and the redraw
// hold of one editor.
#include "gui/AM_ViewPaintSchedule.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewControl.h"
#include "guibase/AM_IntersectRect.h"

#include <algorithm>

namespace {

// Area decides a slot's state: below 1 invalidate() treats it as free, above 1 it counts as dirty
// for anySlotDirty() and takeNextDirty().
float scheduleAreaOf(const AM_Rect& r) {
    return r.width * r.height;
}

// The bounding box of both, including space that belongs to neither; invalidate() weighs that
// extra area before merging.
AM_Rect scheduleUnionOf(const AM_Rect& a, const AM_Rect& b) {
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width),
                bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// Edges touching count; a control with the edit flag touches everything.
bool overlayTouches(const AM_ViewControl* entry, const AM_Rect& b) {
    AM_Rect a;
    entry->copyBounds(&a);
    return (a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height) ||
           entry->hasEditFlag();
}

} // namespace

AM_ViewPaintSchedule::AM_ViewPaintSchedule() : slots(std::make_unique<AM_Rect[]>(kSlots)) {}

AM_ViewPaintSchedule::~AM_ViewPaintSchedule() = default;

// ---------------------------------------------------------------- dirty slots

void AM_ViewPaintSchedule::invalidate(AM_Rect r, const AM_Rect* bounds) {
    if (!slots) return;
    // Each further pass has emptied one slot first, either swallowed by r or merged into it, so
    // the loop ends. The grown r is clipped and compared with the remaining slots afresh.
    for (;;) {
        if (bounds) {
            const AM_Rect& t = *bounds;
            const float left = std::max(r.x, t.x), upper = std::max(r.y, t.y);
            const float right = std::min(r.x + r.width, t.x + t.width);
            const float bottom = std::min(r.y + r.height, t.y + t.height);
            r = {left, upper, right - left, bottom - upper};
        }
        // Also catches a rectangle wholly outside bounds, whose clipped width or height comes out
        // negative.
        if (r.width < 1.0f || r.height < 1.0f) return;
        if (paintClip.width > 0.0f) {
            AM_intersectRect(r, paintClip);
            if (r.width <= 0.0f || r.height <= 0.0f) return;
        }
        // The first rectangle goes to slot 0 without a look at the others, so the slots must hold
        // nothing still wanted when dirtyRegion is false.
        if (!dirtyRegion) {
            slots[0] = r;
            dirtyRegion = true;
            return;
        }
        const float a = scheduleAreaOf(r);
        int freeSlot = -1, bestSlot = -1;
        float bestGrowth = 0.0f;
        bool again = false;
        for (int i = 0; i < kSlots && !again; ++i) {
            AM_Rect& slot = slots[i];
            if (scheduleAreaOf(slot) < 1.0f) {
                if (freeSlot < 0) freeSlot = i;
                continue;
            }
            const AM_Rect u = scheduleUnionOf(slot, r);
            const float ua = scheduleAreaOf(u), f = scheduleAreaOf(slot);
            if (ua == f) return; // r lies inside the slot
            if (ua == a) {       // the slot lies inside r
                slot = {};
                again = true;
            } else if (ua < f + a + 500.0f) {
                // Merging is accepted while it adds less than 500 units of area beyond the two
                // parts. Two 10 by 10 squares 20 apart give a 40 by 10 union: 400 is below 100 +
                // 100 + 500, so they become one.
                slot = {};
                r = u;
                again = true;
            } else if (bestSlot < 0 || ua - f < bestGrowth) {
                bestGrowth = ua - f;
                bestSlot = i;
            }
        }
        if (again) continue;
        if (bestSlot >= 0 && a >= bestGrowth) {
            r = scheduleUnionOf(slots[bestSlot], r);
            slots[bestSlot] = {};
            continue;
        }
        // With no free slot every slot was weighed as a candidate, so bestSlot is valid here and
        // names the one that grows least. Nothing is dropped; the cost is a larger repaint.
        if (freeSlot < 0)
            slots[bestSlot] = scheduleUnionOf(slots[bestSlot], r);
        else
            slots[freeSlot] = r;
        return;
    }
}

AM_Rect AM_ViewPaintSchedule::getSlot(int i) const {
    return slots && i >= 0 && i < kSlots ? slots[i] : AM_Rect{};
}

bool AM_ViewPaintSchedule::anySlotDirty() const {
    if (!slots) return false;
    for (int i = 0; i < kSlots; ++i)
        if (scheduleAreaOf(slots[i]) > 1.0f) return true;
    return false;
}

void AM_ViewPaintSchedule::clearSlots() {
    // Only the rectangles are emptied; dirtyRegion and nextSlot keep their values.
    if (slots) std::fill(slots.get(), slots.get() + kSlots, AM_Rect{});
}

bool AM_ViewPaintSchedule::takeNextDirty(AM_Rect& out) {
    if (!slots) return false;
    for (int k = 0; k < kSlots; ++k) {
        // The search starts at the slot taken last and wraps round, so low-numbered slots are not
        // favoured on every call. Slots passed on the way are emptied too, even when too small to
        // report.
        const int i = (nextSlot + k) % kSlots;
        const AM_Rect slot = slots[i];
        slots[i] = {};
        if (scheduleAreaOf(slot) > 1.0f) {
            nextSlot = i;
            out = slot;
            return true;
        }
    }
    return false;
}

void AM_ViewPaintSchedule::release() {
    // Without the array, invalidate() and takeNextDirty() return at once, so late calls have no
    // effect.
    slots.reset();
    clearZLayers();
}

// ---------------------------------------------------------------- z-layers

void AM_ViewPaintSchedule::placeInZLayers(AM_ViewControl* control, bool sorted, void* extra) {
    if (!control) return;
    if (!zLayers) {
        zLayers = std::make_unique<AM_ViewControl*[]>(kZLayerEntries);
        zLayerCompanions = std::make_unique<AM_ViewControl*[]>(kZLayerEntries);
    }
    // Taking the control out first keeps it from being listed twice and lets it be placed again
    // after its level has changed.
    removeFromZLayers(control);
    // Runs after the control has been entered, so the table it receives already contains it.
    const auto join = [&] { control->joinZLayer(zLayers.get(), zLayerCompanions.get(), sorted, extra); };
    if (!sorted) {
        for (int i = 0; i < kZLayerEntries; ++i)
            if (!zLayers[i]) {
                zLayers[i] = control;
                join();
                return;
            }
        return;
    }
    const int32_t level = control->getZLayer();
    for (int i = 0; i < kZLayerEntries; ++i) {
        AM_printMessage("%s zLayer %d", control->getName(), level);
        if (!zLayers[i]) {
            zLayers[i] = control;
            join();
            return;
        }
        // The strict comparison puts a control behind those of its own level: level 2 added to 1,
        // 2, 5 lands at index 2, before the 5.
        if (zLayers[i]->getZLayer() > level) {
            // Shifting from the end down copies each entry before it is overwritten.
            for (int k = kZLayerEntries - 1; k > i; --k)
                zLayers[k] = zLayers[k - 1];
            zLayers[i] = control;
            join();
            return;
        }
    }
}

bool AM_ViewPaintSchedule::removeFromZLayers(const AM_ViewControl* control) {
    if (!zLayers || !control) return false;
    for (int i = 0; i < kZLayerEntries && zLayers[i]; ++i) {
        if (zLayers[i] != control) continue;
        // Closing the gap matters because the other loops over the table stop at the first null
        // entry.
        for (int k = i; k < kZLayerEntries - 1 && zLayers[k]; ++k)
            zLayers[k] = zLayers[k + 1];
        zLayers[kZLayerEntries - 1] = nullptr;
        return true;
    }
    return false;
}

void AM_ViewPaintSchedule::forgetControl(const AM_ViewControl* control) {
    removeFromZLayers(control);
    if (zLayerCompanions) {
        AM_ViewControl** companions = zLayerCompanions.get();
        // The companion array may name the control more than once; all occurrences go, the rest
        // close up and the tail is nulled. The pointer is only compared, never followed.
        AM_ViewControl** end = std::remove(companions, companions + kZLayerEntries, control);
        std::fill(end, companions + kZLayerEntries, nullptr);
    }
}

int32_t AM_ViewPaintSchedule::getZLayerIndex(const AM_ViewControl* control) const {
    if (!zLayers || !control) return -1;
    for (int i = 0; i < kZLayerEntries && zLayers[i]; ++i)
        if (zLayers[i] == control) return i;
    return -1;
}

AM_ViewControl* AM_ViewPaintSchedule::getZLayerEntry(int i) const {
    return zLayers && i >= 0 && i < kZLayerEntries ? zLayers[i] : nullptr;
}

void AM_ViewPaintSchedule::clearZLayers() {
    zLayers.reset();
    zLayerCompanions.reset();
}

bool AM_ViewPaintSchedule::overlaysCover(const AM_Rect& rect) const {
    if (!zLayers || redrawHold > 0) return false;
    // A single overlay has to cover the rectangle by itself; several that cover it together do not
    // count.
    for (int z = 0; z < kZLayerEntries && zLayers[z]; ++z)
        if (overlayTouches(zLayers[z], rect) && zLayers[z]->coversRect(rect)) return true;
    return false;
}

void AM_ViewPaintSchedule::paintOverlays(AM_Context& context, const AM_Rect& rect, bool clip) const {
    if (!zLayers || redrawHold > 0) return;
    // Painting runs from index 0 up, so later entries end up on top of earlier ones.
    for (int z = 0; z < kZLayerEntries && zLayers[z]; ++z) {
        if (!overlayTouches(zLayers[z], rect)) continue;
        if (!clip) {
            zLayers[z]->paintInZLayer(context);
            continue;
        }
        // The clip is saved and restored around each overlay, so one overlay's clip does not carry
        // over to the next.
        context.pushClipRect();
        context.intersectClipRect(rect);
        zLayers[z]->paintInZLayer(context);
        context.popClipRect();
    }
}

// ---------------------------------------------------------------- redraw hold

bool AM_ViewPaintSchedule::hold(bool on) {
    const int32_t before = redrawHold;
    // Holds nest, and a surplus release stays at zero. True is returned only when holding starts
    // or ends: on, on, off, off answers true, false, false, true.
    redrawHold = std::max(0, redrawHold + (on ? 1 : -1));
    return (before == 0) != (redrawHold == 0);
}
