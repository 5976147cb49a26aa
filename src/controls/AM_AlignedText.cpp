// Draws a control's text in a rectangle by the control's horizontal and vertical text alignment.
#include "controls/AM_AlignedText.h"

#include "graphics/AM_Context.h"

void AM_drawAlignedText(AM_Context& context, const char* text, const AM_Rect& rect,
                        const AM_FontControl& control) {
    const int32_t alignment = control.getTextAlignment();
    switch (control.getVerticalAlignment()) {
    case AM_FontControl::kAlignTop:
        context.drawText(text, rect, alignment, false);
        break;
    case AM_FontControl::kAlignBottom: {
        const float h = control.getFontSize() * 1.25f;
        context.drawText(text, {rect.x, rect.y + rect.height - h, rect.width, h}, alignment, false);
        break;
    }
    default:
        context.drawText(text, rect, alignment, true);
    }
}
