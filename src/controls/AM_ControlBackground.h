// The background of a control that has enabled and disabled graphic and colour slots: the
// disabled slot when the control is disabled, falling back to the enabled one.
#pragma once

class AM_Context;
class AM_ViewControl;

void AM_paintStateBackground(AM_Context& context, AM_ViewControl& control, int graphicOn, int graphicOff,
                             int colourOn, int colourOff);
