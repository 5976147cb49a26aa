// One line of text in a rectangle with a font control's horizontal and vertical alignment.
#pragma once

#include "gui/AM_FontControl.h"

class AM_Context;

void AM_drawAlignedText(AM_Context& context, const char* text, const AM_Rect& rect,
                        const AM_FontControl& control);
