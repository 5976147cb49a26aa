// What the graphical editors share: their eight colour slots and one graphic slot, the frame they
// paint under their content, and the test whether a dot reaches into the control at all.
#pragma once

#include "foundation/AM_DropEffect.h"

#include <cstdint>

class AM_Colour;
class AM_Context;
class AM_Graphic;
struct AM_ViewProperty;

enum AM_EditorColourSlot : int {
    kEditorBackground = 0,
    kEditorBorder,
    kEditorDot,
    kEditorLine,
    kEditorText,
    kEditorSelectDot,
    kEditorMeter,
    kEditorFill,
    kEditorColourCount
};
extern const char AM_editorColourNames[kEditorColourCount][32];
extern const char AM_editorGraphicNames[1][32];
extern const char AM_editorDotShapes[3][32]; // "square", "circle"

// "Background" fills the bounds, "Border" strokes them half a pixel in at width 0.8, then the
// graphic covers the bounds; each only when present.
void AM_paintEditorFrame(AM_Context& context, const AM_Rect& bounds, AM_Colour* background, AM_Colour* border,
                         AM_Graphic* graphic);
bool AM_rectsTouch(const AM_Rect& a, const AM_Rect& b);
// The inspector entries "line width" (1..10), "dot size" (3..10) and "dot shape".
int AM_listEditorDotProperties(AM_ViewProperty* out, int capacity, float& lineWidth, float& dotSize,
                               int32_t& dotShape);
