// The segment selector: up to four rows of eight segments, each row an integer port with a meter, laid
// out in rows or squares, selected by click or drag, with rows chosen by buttons and animated paint.
#include "controls/AM_View_SegmentSelector.h"

#include "controls/AM_RotaryShared.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace amSegmentSelector {

// Each descriptor refers to one of these one-entry type lists, so they need static lifetime and
// have to stand before the port tables.
const int32_t kIntegerTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
// The index decides the role of a port: 0 to 3 carry the row masks and 4 to 7 the meters, so meter
// port 4 + i belongs to row i. The timer and setPortValue both rely on this split.
const AM_ViewPortDescriptor kPorts[8] = {{0, "Select A", 1, kIntegerTypes}, {1, "Select B", 1, kIntegerTypes},
                                         {2, "Select C", 1, kIntegerTypes}, {3, "Select D", 1, kIntegerTypes},
                                         {4, "Meter A", 1, kMeterTypes},    {5, "Meter B", 1, kMeterTypes},
                                         {6, "Meter C", 1, kMeterTypes},    {7, "Meter D", 1, kMeterTypes}};
const AM_ViewPortDescriptor kListenerPorts[4] = {{0, "Row 1", 1, kIntegerTypes},
                                                 {1, "Row 2", 1, kIntegerTypes},
                                                 {2, "Row 3", 1, kIntegerTypes},
                                                 {3, "Row 4", 1, kIntegerTypes}};
// The order has to match the Colour enum. Row1 sits at index 3, which is kColourRow1, so adding a
// row number from 0 to 3 reaches that row's colour. The graphic names below follow the same scheme
// from index 1.
constexpr char kColourNames[7][32] = {"Background", "Border", "SelectFrame", "Row1", "Row2", "Row3", "Row4"};
constexpr char kGraphicNames[5][32] = {"Background", "Row1", "Row2", "Row3", "Row4"};
constexpr char kLayoutNames[3][AM_ViewProperty::kChoiceNameSize] = {"rows", "2x2", ""};
constexpr char kShapeNames[3][AM_ViewProperty::kChoiceNameSize] = {"square", "circle", ""};
constexpr int kFirstMeter = 4;

// The right and bottom edges are excluded, so a point on the border between two cells belongs to
// just one of them.
bool inside(const AM_Rect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace amSegmentSelector

AM_View_SegmentSelector::AM_View_SegmentSelector(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    // The literal counts 8, 4, 7 and 5 are the lengths of the four tables and have to change with
    // them.
    setupColoursAndGraphics(0, 8, amSegmentSelector::kPorts, 4, amSegmentSelector::kListenerPorts, 7,
                            amSegmentSelector::kColourNames, 5, amSegmentSelector::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_SegmentSelector>);
    setInstanceName(kTypeName);
}

AM_View_SegmentSelector::~AM_View_SegmentSelector() = default;

// ---------------------------------------------------------------- geometry

AM_Rect AM_View_SegmentSelector::segmentRect(int j, int i, bool withHandle) const {
    float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    // pinchY takes its percentage from the height of the whole control and stays centred: a value
    // of 10 moves the top down by 5% and cuts the height by 10%.
    if (withHandle) {
        y += pinchY * 0.005f * h;
        h -= pinchY * 0.01f * h;
    }
    AM_Rect cell{x, y, w, h};
    bool left = true;
    if (layout == kLayoutRows) {
        cell = {x + static_cast<float>(j) * w / 8.0f, y + static_cast<float>(i) * h / 4.0f, w / 8.0f,
                h / 4.0f};
    } else if (layout == kLayout2x2) {
        // Rows 0 and 1 share the upper half and rows 2 and 3 the lower, with even and odd rows
        // alternating in columns a sixteenth wide. In a 256 by 64 control at the origin, row 3,
        // segment 2 gets x = (1 + 4) * 16 = 80 and y = 32, and is 16 wide and 32 high.
        const float odd = (i % 2) ? 1.0f : 0.0f;
        cell = {x + (odd + 2.0f * static_cast<float>(j)) * w / 16.0f,
                y + static_cast<float>(i / 2) * h / 2.0f, w / 16.0f, h / 2.0f};
        left = (i % 2) == 0;
    }
    if (!withHandle) return cell;
    // In the 2x2 layout the pinch pulls the two cells of a pair together. With full width and
    // pinchX 20, the left handle spans 10% to 90% of its cell and the right one -10% to 70% of its
    // own, so they still touch while a gap opens towards the next pair. In the rows layout left
    // stays true, and the handle just narrows around its centre.
    const float pinch = left ? pinchX : -pinchX;
    return {cell.x + ((100.0f - handleWidth + pinch) * 0.5f + handleXOff) * 0.01f * cell.width,
            cell.y + ((100.0f - handleHeight) * 0.5f + handleYOff) * 0.01f * cell.height,
            (handleWidth - pinchX) * 0.01f * cell.width, handleHeight * 0.01f * cell.height};
}

// Hit testing uses the full cells, so narrowing, shifting or pinching the handles does not shrink
// the area that reacts. On a miss row and segment keep the caller's values, which is why callers
// preset them to -1.
bool AM_View_SegmentSelector::cellAt(float x, float y, int& row, int& segment) const {
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kSegments; ++j)
            if (amSegmentSelector::inside(segmentRect(j, i, false), x, y)) {
                // With a single row chosen, each line on screen edits that row: if row 2 is
                // current, a press on the top line's sixth cell yields row 2, segment 5.
                row = allRows ? i : currentRow;
                segment = j;
                // currentRow can be -1, so the range is checked before a caller uses the row as an
                // array index.
                return row >= 0 && row < kRows;
            }
    return false;
}

// ---------------------------------------------------------------- values and timer

void AM_View_SegmentSelector::setPortValue(int32_t n, const void* given) {
    // Bit k of the rounded value is segment k, so 5.0 switches on segments 0 and 2 and clears the
    // other six. Bits above the eighth are ignored. Values for the meter ports skip this block and
    // go straight to the base class.
    if (n >= 0 && n < kRows) {
        const auto mask =
            static_cast<uint32_t>(static_cast<int32_t>(std::floor(AM_readPortFloat(given) + 0.5f)));
        bool changed = false;
        for (int k = 0; k < kSegments; ++k) {
            const bool on = (mask >> k) & 1u;
            changed = changed || state[n][k] != on;
            state[n][k] = on;
        }
        if (changed) invalidate();
    }
    AM_ViewControl::setPortValue(n, given);
}

// The meter position outranks the on/off state, so the running segment goes to full brightness
// even when it is off.
float AM_View_SegmentSelector::target(int row, int segment) const {
    if (meterPosition[row] == segment) return 1.0f;
    return state[row][segment] ? valueHigh : valueLow;
}

// Brightness jumps up at once but falls by at most softFade per tick. With a step of 0.1 and a
// goal of 0.1, a level of 0.25 drops to 0.15 and then stops at 0.1. When softFade is 0 the stored
// levels stand still, and level() works out the brightness directly instead.
bool AM_View_SegmentSelector::animate() {
    if (softFade == 0.0f) return false;
    bool changed = false;
    for (int i = 0; i < kRows; ++i)
        for (int k = 0; k < kSegments; ++k) {
            const float goal = target(i, k);
            float& b = brightness[i][k];
            const float before = b;
            if (b > goal)
                b = std::max(goal, b - softFade);
            else
                b = goal;
            changed = changed || b != before;
        }
    return changed;
}

void AM_View_SegmentSelector::timer() {
    bool changed = false;
    for (int i = 0; i < kRows; ++i) {
        const void* current = getParameterValuePointer(amSegmentSelector::kFirstMeter + i);
        // A meter without a value pointer keeps its last position.
        if (!current) continue;
        const int p = static_cast<int>(std::floor(AM_readPortFloat(current) + 0.5f));
        changed = changed || p != meterPosition[i];
        meterPosition[i] = p;
    }
    // animate() has to come first in this condition: the other way round, a meter change would
    // short-circuit it and the fade would miss a tick. It also runs after the loop, so it already
    // fades towards the new meter positions.
    if (animate() || changed) invalidate();
}

// ---------------------------------------------------------------- rows chosen by the buttons

void AM_View_SegmentSelector::listenerValueChanged(int n, const void* value) {
    if (writingListeners || n < 0 || n >= kRows) return;
    listenerChanged(n, AM_readPortFloat(value) >= 0.5f);
}

// A change on a row other than the current one selects it whatever the value of on, because in
// all-rows mode each button has been written as 1 and a change there can arrive as 0. Switching
// off the current row returns to all rows. Example: with row 2 current, row 0 going on leaves only
// row 0 lit, while row 2 going off lights all four.
void AM_View_SegmentSelector::listenerChanged(int row, bool on) {
    if (writingListeners) return;
    if (row != currentRow) {
        allRows = false;
        currentRow = row;
    } else if (on) {
        AM_printMessage("switching on the row that's switched on...");
    } else {
        currentRow = -1;
        allRows = true;
    }
    validateRowSelect();
    invalidate();
}

void AM_View_SegmentSelector::validateRowSelect() {
    AM_printMessage("validateRowSelect()");
    // Writing to a button may report the value back through listenerValueChanged. While this flag
    // is set such reports are dropped, as they would otherwise change the selection that is being
    // written out.
    writingListeners = true;
    for (int i = 0; i < kRows; ++i) {
        AM_ViewPort* port = getExtPortConnection(i);
        if (!port || !port->owner || !port->descriptor) continue;
        const float v = i == currentRow ? 1.0f : (allRows ? 1.0f : 0.0f);
        port->owner->setPortValue(port->descriptor->index, &v);
    }
    writingListeners = false;
}

// ---------------------------------------------------------------- pointer

bool AM_View_SegmentSelector::mouseDown(float x, float y, uint32_t modifiers) {
    int row = -1, segment = -1;
    if (cellAt(x, y, row, segment)) {
        // The press fixes the value for the whole drag as the opposite of the pressed segment. The
        // call to mouseDrag then finds a difference and performs the first write itself.
        paintValue = !state[row][segment];
        mouseDrag(x, y, modifiers);
    }
    return true;
}

void AM_View_SegmentSelector::mouseDrag(float x, float y, uint32_t) {
    mouseMoved(x, y);
    int row = -1, segment = -1;
    // Segments that already hold the drag value are passed over, so moving within one segment
    // writes the parameter just once. The row is looked up again at each point, so in all-rows
    // mode a drag can carry on into another row.
    if (!cellAt(x, y, row, segment) || state[row][segment] == paintValue) return;
    state[row][segment] = paintValue;
    // The port takes the whole row as one number, so the mask is rebuilt from all eight states:
    // segments 0 and 3 on give 1 + 8 = 9. The state is changed beforehand, so setPortValue would
    // see no difference if the same mask came back; the repaint is therefore requested here.
    uint32_t mask = 0;
    for (int k = 0; k < kSegments; ++k)
        if (state[row][k]) mask |= 1u << k;
    const float v = static_cast<float>(mask);
    setPortValueFromNormalized(row, &v);
    invalidate();
}

void AM_View_SegmentSelector::mouseMoved(float x, float y) {
    int before = -1, beforeSegment = -1;
    cellAt(lastX, lastY, before, beforeSegment);
    lastX = x, lastY = y;
    int row = -1, segment = -1;
    // cellAt can fill in both values and still return false when the current row is out of range,
    // so they are reset here.
    if (!cellAt(x, y, row, segment)) row = segment = -1;
    hoveredRow = row, hoveredSegment = segment;
    if (before != row || beforeSegment != segment) invalidate();
}

void AM_View_SegmentSelector::mouseExited() {
    const bool had = hoveredRow >= 0;
    hoveredRow = hoveredSegment = -1;
    if (had) invalidate();
}

// ---------------------------------------------------------------- painting

float AM_View_SegmentSelector::level(int row, int segment) const {
    if (softFade > 0.0f) return brightness[row][segment];
    return meterPosition[row] == segment ? 1.0f : (state[row][segment] ? valueHigh : valueLow);
}

void AM_View_SegmentSelector::paintSegment(AM_Context& context, int row, int segment) {
    const float a = level(row, segment);
    const AM_Rect handle = segmentRect(segment, row, true);
    // A row graphic replaces the whole drawing of the segment, including the hover frame, and
    // receives the brightness as its last argument.
    if (AM_Graphic* graphic = getGraphic(kGraphicRow1 + row)) {
        graphic->draw(context, handle, a);
        return;
    }
    AM_Colour* rowColour = getColour(kColourRow1 + row);
    const bool gradient = rowColour && rowColour->isGradient();
    // White at the segment's brightness is the fallback when the row has no colour.
    context.setColourRGBA(1.0f, 1.0f, 1.0f, a);
    // A gradient is read backwards: brightness 0.7 picks position 0.3, and full brightness picks
    // the start. The brightness lies in the colour and not in the opacity, so a gradient segment
    // is filled even at level 0, where a plain colour would be invisible.
    if (gradient)
        context.setColourFromGradient(rowColour, 1.0f - a, 1.0f);
    else if (rowColour)
        context.setColourRGBA(rowColour->getRed(), rowColour->getGreen(), rowColour->getBlue(),
                              a * rowColour->getAlpha());
    const float radius = std::min(handle.width, handle.height) / 2.0f;
    const AM_Point centre{handle.x + handle.width / 2.0f, handle.y + handle.height / 2.0f};
    if (a != 0.0f || gradient) {
        if (handleShape == kSquare)
            context.fillRect(handle);
        else
            context.fillCircle(centre, radius);
    }
    if (row != hoveredRow || segment != hoveredSegment) return;
    const AM_Rect grown{handle.x - 0.5f, handle.y - 0.5f, handle.width + 1.0f, handle.height + 1.0f};
    // Without a frame colour the outline takes the row colour at its own alpha, so a dim segment
    // still gets a clear frame. With neither, the colour set for the fill remains in use.
    if (AM_Colour* frame = getColour(kColourSelectFrame))
        context.setColour(frame);
    else if (rowColour)
        context.setColour(rowColour);
    if (handleShape == kSquare)
        context.strokeRect(grown, 1.0f);
    else
        context.strokeCircle(centre, std::min(grown.width, grown.height) / 2.0f, 1.0f);
}

// Later layers cover earlier ones: background colour, border, background graphic, then the
// segments. A background graphic can therefore hide the border.
void AM_View_SegmentSelector::paint(AM_Context& context) {
    if (AM_Colour* background = getColour(kColourBackground)) {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kColourBorder)) {
        context.setColour(border);
        // The half-pixel inset keeps the 0.8 wide stroke, which reaches 0.4 to either side of its
        // path, inside the bounds.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           0.8f);
    }
    if (AM_Graphic* background = getGraphic(kGraphicBackground)) background->draw(context, bounds, 1.0f);
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kSegments; ++j)
            paintSegment(context, i, j);
}

int AM_View_SegmentSelector::listProperties(AM_ViewProperty* out, int capacity) {
    // The listed defaults are the values a new selector starts with, so a saved skin keeps any change.
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeInt("layout", &layout, 0, 1, kLayout2x2, amSegmentSelector::kLayoutNames),
        AM_ViewProperty::makeInt("handle shape", &handleShape, 0, 1, kSquare, amSegmentSelector::kShapeNames),
        AM_ViewProperty::makeFloat("handle width", &handleWidth, 10, 100, 100, 1),
        AM_ViewProperty::makeFloat("handle height", &handleHeight, 10, 100, 100, 1),
        AM_ViewProperty::makeFloat("handle x off", &handleXOff, -50, 50, 0, 1),
        AM_ViewProperty::makeFloat("handle y off", &handleYOff, -50, 50, 0, 1),
        AM_ViewProperty::makeFloat("pinch X", &pinchX, -50, 50, 0, 1),
        AM_ViewProperty::makeFloat("pinch Y", &pinchY, -50, 50, 0, 1),
        AM_ViewProperty::makeFloat("mouse over inset", &mouseOverInset, -2, 2, 0.5f, 0.1f),
        AM_ViewProperty::makeFloat("value high", &valueHigh, 0, 1, 0.7f, 0.01f),
        AM_ViewProperty::makeFloat("value low", &valueLow, 0, 1, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("soft fade", &softFade, 0, 0.3f, 0.1f, 0.01f)};
    // A smaller capacity cuts the list off at the end, and the return value is the number of
    // entries actually written.
    const int n = std::min(capacity, static_cast<int>(std::size(all)));
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}
