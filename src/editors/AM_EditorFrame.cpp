// What the graphical editors share: their colour, graphic and dot-shape names, the frame painted under
// their content, the test whether two rectangles touch, and the line and dot properties.
#include "editors/AM_EditorFrame.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_ViewProperty.h"

#include <algorithm>

// Supplies the tables and helpers that several editors have in common, from frame painting to
// inspector entries. The colour names are indexed by AM_EditorColourSlot, so both lists must keep
// the same order. The functions hold no state and work on what the caller passes in.
const char AM_editorColourNames[kEditorColourCount][32] = {"Background", "Border",    "Dot",   "Line",
                                                           "Text",       "SelectDot", "Meter", "Fill"};
const char AM_editorGraphicNames[1][32] = {"Background"};
const char AM_editorDotShapes[3][32] = {"square", "circle", ""};

void AM_paintEditorFrame(AM_Context& context, const AM_Rect& bounds, AM_Colour* background, AM_Colour* border,
                         AM_Graphic* graphic) {
    if (background) {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (border) {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           0.8f);
    }
    if (graphic) graphic->draw(context, bounds, 0.0f);
}

// Edges count: a rectangle ending at x 10 touches one that starts at x 10.
bool AM_rectsTouch(const AM_Rect& a, const AM_Rect& b) {
    return a.x + a.width >= b.x && a.x <= b.x + b.width && a.y + a.height >= b.y && a.y <= b.y + b.height;
}

int AM_listEditorDotProperties(AM_ViewProperty* out, int capacity, float& lineWidth, float& dotSize,
                               int32_t& dotShape) {
    // The entries hold the addresses of the caller's variables, so those must outlive the entries.
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeFloat("line width", &lineWidth, 1, 10, 1, 0.1f),
        AM_ViewProperty::makeFloat("dot size", &dotSize, 3, 10, 5, 0.1f),
        AM_ViewProperty::makeInt("dot shape", &dotShape, 0, 1, 0, AM_editorDotShapes)};
    // A short capacity cuts the list, and a negative one writes nothing; the return value is the
    // number written.
    const int n = std::clamp(capacity, 0, 3);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}
