// The value bar of sliders, fader boxes and meters: inside the inner rectangle it runs from the
// position of zero to the position of the value f of a range starting at minimum and span wide
// (left to right, or bottom to top when vertical). Empty for a span of 0.
#pragma once

#include "foundation/AM_DropEffect.h"

AM_Rect AM_zeroBasedBar(const AM_Rect& inner, float f, float minimum, float span, bool vertical);
