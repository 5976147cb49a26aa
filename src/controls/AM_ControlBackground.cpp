// Paints a control's background graphic and fill colour, choosing the on or off pair by whether the
// control is enabled.
#include "controls/AM_ControlBackground.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControl.h"

void AM_paintStateBackground(AM_Context& context, AM_ViewControl& control, int graphicOn, int graphicOff,
                             int colourOn, int colourOff) {
    const bool on = control.isEnabled();
    AM_Graphic* background = on ? control.getGraphic(graphicOn) : control.getGraphic(graphicOff);
    if (!background) background = control.getGraphic(graphicOn);
    if (background) background->draw(context, control.getBounds(), 1.0f);
    AM_Colour* fill = on ? control.getColour(colourOn) : control.getColour(colourOff);
    if (!fill) fill = control.getColour(colourOn);
    if (fill) {
        context.setColour(fill);
        context.fillRect(control.getBounds());
    }
}
