// The frame that text controls draw under their text: a background graphic over the bounds, the
// background fill and a one-unit border half a unit inside. Missing parts are left out.
#pragma once

class AM_Colour;
class AM_Context;
class AM_Graphic;
struct AM_Rect;

void AM_paintControlFrame(AM_Context& context, const AM_Rect& bounds, AM_Graphic* graphic, AM_Colour* fill,
                          AM_Colour* border);
