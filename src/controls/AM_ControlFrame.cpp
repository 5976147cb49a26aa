// Paints a control's frame: its graphic, a fill colour and a one-pixel border.
#include "controls/AM_ControlFrame.h"

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

void AM_paintControlFrame(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* fill,
                          AM_Colour* border) {
    if (graphic) graphic->draw(context, bounds, 1.0f);
    if (fill) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (border) {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
}
