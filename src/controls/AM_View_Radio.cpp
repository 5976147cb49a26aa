// The radio button group: one row per bit a parameter port's maximum holds, across its ports; a click
// flips the row's bit and a right click opens MIDI learn, with its edit menu and the row paint.
#include "controls/AM_View_Radio.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// Treats the bound ports as one column of rows, in port order and, within a port, from the lowest
// set bit of its maximum upwards. Painting counts the rows and stores the count, and a click
// divides the control's height by that stored count, so clicks do nothing before the first paint.
// The clicked row is then resolved to a port and a row within it, and the matching bit of the
// port's value is flipped. Counting, lookup and flipping all derive from the same maximum.
const int32_t kRadioIntTypes[] = {0};
const AM_ViewPortDescriptor kRadioPorts[AM_View_Radio::kPortCount] = {
    {0, "Radio 1", 1, kRadioIntTypes}, {1, "Radio 2", 1, kRadioIntTypes}, {2, "Radio 3", 1, kRadioIntTypes},
    {3, "Radio 4", 1, kRadioIntTypes}, {4, "Radio 5", 1, kRadioIntTypes}, {5, "Radio 6", 1, kRadioIntTypes},
    {6, "Radio 7", 1, kRadioIntTypes}, {7, "Radio 8", 1, kRadioIntTypes}};
constexpr char kRadioColourNames[5][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
constexpr char kRadioGraphicNames[2][32] = {"RadioBackground", "RadioForeGround"};
enum : int { kRadioBackground, kRadioBorder, kRadioText, kRadioBackgroundHilite, kRadioTextHilite };
constexpr int kBitLimit = 32;

// A missing parameter gives 0, which yields no rows.
int32_t maxBitsOf(const ParameterInfo* info) {
    return info ? static_cast<int32_t>(info->maxValue) : 0;
}

// For m = 5 bits 0 and 2 count, and the loop stops at mask 8, giving 2. Comparing as unsigned
// keeps a set bit 31 from ending the loop early.
int32_t countSetBits(int32_t m) {
    int32_t rows = 0;
    for (int bit = 0; bit < kBitLimit; ++bit) {
        const uint32_t mask = 1u << bit;
        if (mask > static_cast<uint32_t>(m)) break;
        if (static_cast<uint32_t>(m) & mask) ++rows;
    }
    return rows;
}

} // namespace

AM_View_Radio::AM_View_Radio(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, kRadioPorts, 0, nullptr, 5, kRadioColourNames, 2,
                            kRadioGraphicNames, false);
    setFactory(&AM_createControl<AM_View_Radio>);
    setInstanceName(kTypeName);
}

int32_t AM_View_Radio::rowsOfPort(int n) {
    // n is not range-checked here; it must be 0 to kPortCount - 1.
    const ParameterInfo* info = ports[n].parameter;
    return info ? countSetBits(maxBitsOf(info)) : 0;
}

// Walks the set bits of maximum from the lowest, skipping gaps. With maximum 5, row 1 is bit 2, so
// value 1 becomes 5.
bool AM_View_Radio::flipBitForMaxValue(int32_t value, int32_t maximum, int32_t row, int32_t& out) {
    int32_t seen = 0;
    for (int bit = 0; bit < kBitLimit; ++bit) {
        const uint32_t mask = 1u << bit;
        if (!(static_cast<uint32_t>(maximum) & mask)) continue;
        if (seen++ == row) {
            out = static_cast<int32_t>(static_cast<uint32_t>(value) ^ mask);
            return true;
        }
    }
    // Out is filled on failure too, so the caller can go on with the unchanged value.
    out = value;
    return false;
}

// Takes each bound port's rows off the index until it fits. With ports of 2 and 3 rows, row 3
// becomes row 1 of the second. The row must not be negative.
int AM_View_Radio::findRowPort(int32_t row, int32_t& within) {
    for (int n = 0; n < kPortCount; ++n) {
        if (!ports[n].parameter) continue;
        const int32_t rows = rowsOfPort(n);
        if (row < rows) {
            within = row;
            return n;
        }
        row -= rows;
    }
    return -1;
}

bool AM_View_Radio::mouseDown(float, float y, uint32_t modifiers) {
    // The count comes from the last paint; this test also guards the division below.
    if (rowCount < 1 || bounds.height <= 0.0f) return false;
    const float offset = y - bounds.y;
    if (offset < 0.0f) return false;
    // At height 100 with 4 rows, an offset of 60 gives 60 / 25, so row 2.
    const int32_t row = static_cast<int32_t>(offset / (bounds.height / static_cast<float>(rowCount)));
    // An offset equal to the full height lands one past the last row.
    if (row >= rowCount) return false;
    int32_t within = 0;
    const int port = findRowPort(row, within);
    // Bindings may have changed since the paint that set rowCount, leaving no port for this row.
    if (port < 0) return false;
    // The menu branch returns before the flip, so opening it leaves the value alone.
    if (modifiers & 2u) {
        if (!viewMan) return false;
        const int32_t menu = viewMan->createMainMenu(this, bounds.x, y, 0);
        addMidiLearnMenu(menu);
        viewMan->showPopupMenu();
        return true;
    }
    const int32_t v = static_cast<int32_t>(getValue(port));
    int32_t flipped = v;
    if (!flipBitForMaxValue(v, maxBitsOf(ports[port].parameter), within, flipped))
        AM_printMessage("can't flipBitForMaxValue");
    float target = static_cast<float>(flipped);
    setPortValueFromNormalized(port, &target);
    return false;
}

bool AM_View_Radio::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                      void* pointer) {
    // An unchosen command is answered here and never reaches the base class.
    if (!chosen) return true;
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_Radio::buildEditMenu(float x, float y, bool open) {
    if (open && viewMan) {
        AM_openEditMenu(*this, x, y);
    }
    // The base is passed false, and the popup is shown below, after the base has had its turn with
    // the menu.
    AM_ViewControl::buildEditMenu(x, y, false);
    if (open && viewMan) viewMan->showPopupMenu();
}

void AM_View_Radio::paint(AM_Context& context) {
    if (AM_Graphic* g = getGraphic(0)) g->draw(context, bounds, 1.0f);
    uint32_t pattern = 0;
    int32_t rows = 0;
    for (int n = 0; n < kPortCount; ++n) {
        if (!ports[n].parameter) continue;
        const int32_t portRows = rowsOfPort(n);
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(getValue(n)));
        // The row test keeps the shift under 32, beyond which it is undefined for a 32-bit value;
        // the mask trims bits above row 30.
        if (v != 0 && rows < kMaxRows) pattern |= (v << rows) & ((1u << kMaxRows) - 1u);
        // Counting goes on past the limit so that the message can give the full number.
        rows += portRows;
    }
    if (rows > kMaxRows) {
        if (!warnedTooManyRows)
            AM_printMessage("AM_View_Radio: %d rows asked for, showing %d", static_cast<int>(rows),
                            static_cast<int>(kMaxRows));
        // Set once and not cleared here, so repeated paints don't flood the log.
        warnedTooManyRows = true;
        rows = kMaxRows;
    }
    // With rows at most 31 by now, the shift is defined. Bits above the last row are dropped, as
    // the fraction and row colours below assume.
    pattern &= rows > 0 ? (1u << rows) - 1u : 0u;
    // Stores the clamped count, so hit testing divides the height just as this paint does.
    rowCount = rows;
    // The second graphic gets the pattern as a fraction of all rows on: 3 rows with pattern 5 give
    // 5 / 7, about 0.71.
    if (AM_Graphic* g = getGraphic(1))
        g->draw(context, bounds,
                rows > 0 ? static_cast<float>(pattern) / static_cast<float>((1u << rows) - 1u) : 0.0f);

    AM_Colour* background = getColour(kRadioBackground);
    AM_Colour* hilite = getColour(kRadioBackgroundHilite);
    const float rowHeight = rows > 0 ? bounds.height / static_cast<float>(rows) : bounds.height;
    // Without a hilite colour or any rows, the whole area gets one background fill.
    if (!hilite || rows < 1) {
        if (background) {
            context.setColour(background);
            context.fillRect(bounds);
        }
    } else {
        for (int32_t i = 0; i < rows; ++i) {
            AM_Colour* fill = (pattern >> i & 1u) ? hilite : background;
            // With no background colour, rows that are off stay unfilled and the graphics drawn
            // earlier show through.
            if (!fill) continue;
            context.setColour(fill);
            context.fillRect(
                {bounds.x, bounds.y + static_cast<float>(i) * rowHeight, bounds.width, rowHeight});
        }
    }
    if (AM_Colour* border = getColour(kRadioBorder)) {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
        // Starts at 1 because the border already draws the top and bottom edges.
        for (int32_t i = 1; i < rows; ++i) {
            const float ly =
                bounds.y + 0.5f + static_cast<float>(i) * (bounds.height - 1.0f) / static_cast<float>(rows);
            context.drawLine({bounds.x + 1.0f, ly}, {bounds.x + bounds.width - 1.0f, ly}, 1.0f);
        }
    }
    if (AM_Colour* text = getColour(kRadioText)) {
        context.setFontSize(fontSize);
        for (int32_t i = 0; i < rows; ++i) {
            const bool set = (pattern >> i & 1u) != 0;
            // Rows that are on fall back to the normal text colour when there is no hilite one.
            AM_Colour* ink = set && getColour(kRadioTextHilite) ? getColour(kRadioTextHilite) : text;
            context.setColour(ink);
            context.drawText(set ? "On" : "Off",
                             {bounds.x, bounds.y + textOffsetY + static_cast<float>(i) * rowHeight,
                              bounds.width, rowHeight},
                             textAlignH, textAlignV != 0);
        }
    }
}
