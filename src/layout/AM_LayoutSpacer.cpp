// The spacer: room inside a stack with an optional separator line, its paint, hit test and properties.
#include "layout/AM_LayoutSpacer.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Point.h"
#include "guibase/AM_CreateControl.h"
#include "layout/AM_LayoutBase.h"

#include <cstdio>

namespace AM_Layout {
namespace {

// Draws a separator control inside a stack and lists its editable settings. paint reads the two
// colour slots the constructor sets up and skips whichever is empty, while lineOffset turns the
// align code into the line's position across the shorter side. The property records are given the
// addresses of the members, so an edit through them shows at the next paint.
constexpr char kSpacerColourNames[2][32] = {"Background", "Line"};
constexpr char kLineAlignNames[][AM_ViewProperty::kChoiceNameSize] = {"min", "center", "max", ""};

// Where the line runs across an extent of size starting at start.
float lineOffset(int32_t align, float start, float size, float lineSize) {
    // Half the line size is the inset that makes a stroke centred on the result touch the edge.
    // With start 10, size 20 and line size 4, align 0 gives 12, align 2 gives 28 and other codes
    // give the middle, 20.
    if (align == 0) return start + lineSize * 0.5f;
    if (align == 2) return start + size - lineSize * 0.5f;
    return start + size * 0.5f;
}

} // namespace

Spacer::Spacer(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 2, kSpacerColourNames, 0, nullptr, false);
    // A new spacer draws no background until one is assigned.
    colours[0] = nullptr;
    setFactory(&AM_createControl<Spacer>);
    setInstanceName(kTypeName);
}

void Spacer::paint(AM_Context& context) {
    const AM_Rect& b = bounds;
    if (AM_Colour* fill = getColour(0)) {
        context.setColour(fill);
        context.fillRect(b);
    }
    AM_Colour* line = getColour(1);
    if (!line) return;
    context.setColour(line);
    // The test is strict, so a square spacer gets a vertical line.
    if (b.width > b.height) {
        const float ly = lineOffset(lineAlign, b.y, b.height, lineSize);
        context.drawLine(AM_Point{b.x, ly}, AM_Point{b.x + b.width, ly}, lineSize);
    } else {
        const float lx = lineOffset(lineAlign, b.x, b.width, lineSize);
        context.drawLine(AM_Point{lx, b.y}, AM_Point{lx, b.y + b.height}, lineSize);
    }
}

AM_ViewControl* Spacer::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    return transparentOutsideEditMode(this, AM_ViewControl::getControlInPoint(px, py, log, best));
}

int Spacer::describeProperties(AM_ViewProperty* out, int capacity) {
    // All or nothing: with room for fewer than 2 + 4 = 6 records, none is written.
    if (capacity < kOwnPropertyCount + kPropertyCount) return 0;
    out[0] = AM_ViewProperty::makeFloat("Line Size", &lineSize, 0.0f, 999.0f, 1.0f, 1.0f);
    out[1] = AM_ViewProperty::makeInt("Line Align", &lineAlign, 0.0f, 2.0f, 1.0f, kLineAlignNames);
    return kOwnPropertyCount + ResizeSetable::describeProperties(out + kOwnPropertyCount);
}

} // namespace AM_Layout
