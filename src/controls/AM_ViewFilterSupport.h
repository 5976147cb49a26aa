// What the invisible filter controls share (standard, bump, shadow, noise): when a filter runs in
// its parent's paint walk, which pixels it works on, and bounds-checked pixel access.
//
// Threads: editor thread only.
#pragma once

#include "foundation/AM_DropEffect.h"

#include <cstdint>

class AM_Context;
class AM_ViewControl;

namespace AM_ViewFilter {

// The parent's bounds, or the control's own without a parent.
AM_Rect parentArea(const AM_ViewControl& control);
// Visible, not marked editable, and the area meets the dirty rectangle (closed intervals).
bool shouldRun(const AM_ViewControl& control, const AM_Rect& area, const AM_Rect& dirty);
// The paint context when it has pixels of the parent's size, else the parent's offscreen context.
AM_Context* paintOrParentContext(AM_ViewControl& control, AM_Context& paintContext);
// The parent's offscreen context; nullptr without a parent.
AM_Context* parentOffscreen(AM_ViewControl& control);

// Reads outside the buffer give 0; writes outside it are dropped.
struct Pixels {
    uint32_t* data = nullptr;
    int width = 0, height = 0, rowLength = 0;

    explicit Pixels(const AM_Context& context);
    bool empty() const { return !data || width <= 0 || height <= 0; }
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return data[static_cast<std::size_t>(y) * static_cast<std::size_t>(rowLength) +
                    static_cast<std::size_t>(x)];
    }
    uint32_t& ref(int x, int y) {
        return data[static_cast<std::size_t>(y) * static_cast<std::size_t>(rowLength) +
                    static_cast<std::size_t>(x)];
    }
};

} // namespace AM_ViewFilter
