// The value bar of sliders, fader boxes and meters: inside the inner rectangle it runs from the
// position of zero to the position of the value f of a range starting at minimum and span wide
// (left to right, or bottom to top when vertical). Empty for a span of 0.
#pragma once

#include "foundation/AM_DropEffect.h"

class AM_Context;
class AM_Graphic;

AM_Rect AM_zeroBasedBar(const AM_Rect& inner, float f, float minimum, float span, bool vertical);

// Draws a handle graphic across rect at position p (0..1, from the bottom or the left), scaled to
// the rect's width (vertical) or height, at frame position p. Nothing for an empty graphic.
void AM_drawHandleGraphic(AM_Context& context, AM_Graphic* handle, const AM_Rect& rect, float p,
                          bool vertical);
