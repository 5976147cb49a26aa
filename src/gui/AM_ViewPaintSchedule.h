// What the next paint of one editor covers: eight dirty-rectangle slots merged by least added
// area, the paint clip and the input-exclusion rectangle (a native child window's), the z-layer
// table of overlays painted over the control tree, and the redraw hold that keeps them out. The
// view manager holds one and paints; this decides what.
//
// Threads: the editor's thread only.
#pragma once

#include "foundation/AM_DropEffect.h"

#include <cstdint>
#include <memory>

class AM_Context;
class AM_ViewControl;

class AM_ViewPaintSchedule {
public:
    static constexpr int kSlots = 8;
    static constexpr int kZLayerEntries = 128;

    AM_ViewPaintSchedule();
    ~AM_ViewPaintSchedule();
    AM_ViewPaintSchedule(const AM_ViewPaintSchedule&) = delete;
    AM_ViewPaintSchedule& operator=(const AM_ViewPaintSchedule&) = delete;

    // ---- dirty slots
    // r, cut to bounds (when given) and to the paint clip, joins the slots: it is dropped inside a
    // slot, swallows slots inside it, joins a slot when the union adds less than 500 square units,
    // else takes a free slot or widens the slot of least growth. Nothing once released.
    void invalidate(AM_Rect r, const AM_Rect* bounds);
    bool hasSlots() const { return slots != nullptr; }
    // An empty rectangle outside 0 .. kSlots - 1 or once released.
    AM_Rect getSlot(int i) const;
    // Whether a slot holds more than a pixel.
    bool anySlotDirty() const;
    void clearSlots();
    // The next slot holding more than a pixel, from the one taken last on in circular order; the
    // slots looked at are cleared. False when none is left.
    bool takeNextDirty(AM_Rect& out);
    // Set by the first rectangle ever taken.
    bool hasDirtyRegion() const { return dirtyRegion; }
    void setDirtyRegion(bool on) { dirtyRegion = on; }
    // Slots and z-layer table go (the editor shuts down).
    void release();

    // ---- clip and exclusion (nullptr: none)
    void setPaintClip(const AM_Rect* rect) { paintClip = rect ? *rect : AM_Rect{}; }
    void setExclusion(const AM_Rect* rect) { exclusion = rect ? *rect : AM_Rect{}; }
    const AM_Rect& getExclusion() const { return exclusion; }

    // ---- z-layers
    // Unsorted: at the first free entry; sorted: before the first control of a greater z-layer
    // number, else at the first free entry. A placed control is handed the table and its companion.
    void placeInZLayers(AM_ViewControl* control, bool sorted, void* extra);
    bool removeFromZLayers(const AM_ViewControl* control);
    // Leaves the table and every companion entry.
    void forgetControl(const AM_ViewControl* control);
    int32_t getZLayerIndex(const AM_ViewControl* control) const;
    AM_ViewControl* getZLayerEntry(int i) const;
    AM_ViewControl** getZLayerList() { return zLayers.get(); }
    AM_ViewControl** getZLayerCompanions() { return zLayerCompanions.get(); }
    void clearZLayers();
    // An overlay touching rect covers it (never during a redraw hold).
    bool overlaysCover(const AM_Rect& rect) const;
    // Every overlay touching rect paints itself, each clipped to rect when clip is set (none during
    // a redraw hold).
    void paintOverlays(AM_Context& context, const AM_Rect& rect, bool clip) const;

    // ---- redraw hold, counted
    // True when the hold started or ended.
    bool hold(bool on);
    int32_t getHold() const { return redrawHold; }
    void clearHold() { redrawHold = 0; }

private:
    std::unique_ptr<AM_Rect[]> slots;
    int32_t nextSlot = 0;
    bool dirtyRegion = false;
    AM_Rect paintClip;
    AM_Rect exclusion;
    std::unique_ptr<AM_ViewControl*[]> zLayers;
    std::unique_ptr<AM_ViewControl*[]> zLayerCompanions;
    int32_t redrawHold = 0;
};
