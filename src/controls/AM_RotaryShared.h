// What the rotary controls (knob, rotary switch, multi-knob, encoder, segment selector) share: the
// float behind a port value, rounding to hundredths, a graphic drawn in a blend mode, and the
// table of 32-byte value names of an integer parameter.
#pragma once

#include "gui/AM_ValueNameTable.h"

#include <cstdint>

class AM_Context;
class AM_Graphic;
class AM_View_Interface;
struct AM_Rect;
struct ParameterInfo;

// The float a value pointer points at; 0 for none.
float AM_readPortFloat(const void* value);
// Half away from zero to 0.01.
float AM_roundToHundredth(float v);
// The graphic in blend mode (0 leaves the context's mode); the context's mode is restored.
void AM_drawGraphicInMode(AM_Context& context, AM_Graphic* graphic, const AM_Rect& rect, float position,
                          int32_t mode);
// count names, name k the text of minimum + k as the view interface formats it (always terminated);
// none for a count above the table's limit.
void AM_fillValueNames(AM_View_Interface* vi, const ParameterInfo& info, float minimum, int count,
                       AM_ValueNameTable& out);
// Name index of the table; nullptr outside it.
const char* AM_valueName(const AM_ValueNameTable& table, int index);
