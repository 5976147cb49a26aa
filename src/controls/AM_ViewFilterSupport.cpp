// Helpers for the views that filter their parent's pixels: the area they cover, whether a paint reaches
// it, the context to work in (the paint's own or the parent's off-screen one), and pixel access.
#include "controls/AM_ViewFilterSupport.h"

#include "graphics/AM_Context.h"
#include "gui/AM_ViewControl.h"

namespace AM_ViewFilter {

AM_Rect parentArea(const AM_ViewControl& control) {
    if (const AM_ViewControl* up = control.getParentControl()) return up->getBounds();
    return control.getBounds();
}

bool shouldRun(const AM_ViewControl& control, const AM_Rect& area, const AM_Rect& dirty) {
    if (!control.isVisible(true) || control.hasEditFlag()) return false;
    return area.x <= dirty.x + dirty.width && dirty.x <= area.x + area.width &&
           area.y <= dirty.y + dirty.height && dirty.y <= area.y + area.height;
}

AM_Context* parentOffscreen(AM_ViewControl& control) {
    AM_ViewControl* up = control.getParentControl();
    return up ? up->getOffScreenContext() : nullptr;
}

AM_Context* paintOrParentContext(AM_ViewControl& control, AM_Context& paintContext) {
    const AM_Rect area = parentArea(control);
    if (paintContext.getPixels() && paintContext.getWidth() == static_cast<int>(area.width) &&
        paintContext.getHeight() == static_cast<int>(area.height))
        return &paintContext;
    return parentOffscreen(control);
}

Pixels::Pixels(const AM_Context& context)
    : data(context.getPixels()), width(context.getWidth()), height(context.getHeight()),
      rowLength(context.getRowLength()) {}

} // namespace AM_ViewFilter
