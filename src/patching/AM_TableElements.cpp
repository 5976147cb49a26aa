// Table columns and toolbar buttons: colour and graphic slot requests, inspector properties, the
// generic columns (trigger, float slider, float display, enum) and the add-row and delete-all buttons.
#include "patching/AM_TableElements.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "patching/AM_TableHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- element base

const AM_TableSlotRequest* AM_ViewControl_Element::getGraphicRequest(int i) const {
    // The pointer leads into the vector, so a later requestGraphic may leave it dangling. An index
    // out of range gives null.
    return i >= 0 && i < getNumGraphicRequests() ? &graphicRequests[static_cast<std::size_t>(i)] : nullptr;
}

const AM_TableSlotRequest* AM_ViewControl_Element::getColourRequest(int i) const {
    return i >= 0 && i < getNumColourRequests() ? &colourRequests[static_cast<std::size_t>(i)] : nullptr;
}

// The cut counts the prefix too: "width" leaves 25 bytes for the name and "offsetX" leaves 23.
// Elements whose names differ only after that point get the same property name.
std::string AM_ViewControl_Element::propertyName(const char* prefix, const std::string& name) {
    std::string out = std::string(prefix) + name;
    if (out.size() > kPropertyNameLength) out.resize(kPropertyNameLength);
    return out;
}

namespace {

// A name longer than 31 bytes is cut to fit the record. The target is kept as a bare pointer, so
// the variable behind it must live as long as the request; the elements here pass their own
// members.
AM_TableSlotRequest makeTableSlotRequest(const char* name, int32_t* target) {
    AM_TableSlotRequest r;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.target = target;
    return r;
}

// The limit of 30 is applied again here because getWidthPropertyName and getOffsetXPropertyName
// are virtual, and an override need not build its name with propertyName.
void copyTablePropertyName(AM_ViewProperty& record, const std::string& name) {
    std::snprintf(record.name, sizeof record.name, "%.30s", name.c_str());
}

} // namespace

void AM_ViewControl_Element::requestGraphic(const char* name, int32_t* target) {
    graphicRequests.push_back(makeTableSlotRequest(name, target));
}

void AM_ViewControl_Element::requestColour(const char* name, int32_t* target) {
    colourRequests.push_back(makeTableSlotRequest(name, target));
}

// ---------------------------------------------------------------- columns

AbstractTableColumn::AbstractTableColumn(const std::string& name, int32_t alignment, int32_t columnId,
                                         AbstractTableColumnInteraction* interaction)
    : name(name), columnId(columnId), alignment(alignment), interaction(interaction) {
    // With an empty name the width property is called just "width", so two such columns in one
    // table could not be told apart by it.
    if (name.empty())
        AM_printMessage("if you want to define a column without header/headline. you should override "
                        "getWidthPropertyName as the name is defining the with propertys name.");
}

// The column deletes the interaction it was given, so each column needs its own object made with
// new, never one shared with another column or button.
AbstractTableColumn::~AbstractTableColumn() {
    delete interaction;
}

// The record is given the address of width, so it must not be used after the column is gone. The
// name is filled in separately because it is composed at run time from the column's own name.
int AbstractTableColumn::listProperties(AM_ViewProperty* out, int capacity) {
    if (capacity < 1) return 0;
    out[0] = AM_ViewProperty::makeFloat("", &width, 10.0f, 350.0f, 100.0f, 1.0f);
    copyTablePropertyName(out[0], getWidthPropertyName());
    return 1;
}

// The order matters to overrides: onAttach can already use table, but the interaction has not been
// attached to the new host yet.
void AbstractTableColumn::attachTable(AM_TableHost* host) {
    table = host;
    onAttach();
    if (interaction) interaction->attachTable(host);
}

GenericTableColumn_Trigger::GenericTableColumn_Trigger(const std::string& name, int32_t columnId,
                                                       AbstractTableColumnInteraction* interaction,
                                                       const char* graphicName)
    : AbstractTableColumn(name, 1, columnId, interaction), graphicName(graphicName ? graphicName : "") {
    // Uses the member, not the parameter of the same name: the parameter may be null, while the
    // member then holds an empty string.
    requestGraphic(this->graphicName.c_str(), &graphicSlot);
}

void GenericTableColumn_Trigger::drawCell(AM_Context& context, int32_t, float y, float, AM_Colour* border,
                                          AM_Colour*, AM_Colour*) {
    if (!table) return;
    // The height is taken from the width, not from the row, which keeps the icon square. A column
    // 20 wide gives a 19 by 19 square, inset by half a unit.
    const AM_Rect r{table->getTableX() + x + 0.5f, table->getTableY() + y + 0.5f, width - 1.0f, width - 1.0f};
    if (border) {
        context.setColour(border);
        context.strokeRect(r, 1.0f);
    }
    if (AM_Graphic* g = table->getSlotGraphic(graphicSlot)) g->draw(context, r, 0.0f);
}

// The background is filled first so that the border stroke stays visible on top of it.
void AM_drawTableCellFrame(AM_Context& context, const AM_Rect& r, AM_Colour* border, AM_Colour* background) {
    if (background) {
        context.setColour(background);
        context.fillRect(AM_Rect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f});
    }
    if (border) {
        context.setColour(border);
        context.strokeRect(r, 1.0f);
    }
}

float AM_tableSliderPosition(float value, float minimum, float maximum) {
    float p;
    // Any negative minimum makes the range bipolar, and then only the maximum scales the value: in
    // -1..1 a value of 0.5 gives 0.75 and -0.5 gives 0.25. Otherwise the position is linear: 45 in
    // 20..120 gives 0.25. The tests on maximum avoid a division by zero, and an empty range gives
    // 0.
    if (minimum < 0.0f)
        p = maximum == 0.0f ? 0.5f : value / maximum * 0.5f + 0.5f;
    else
        p = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0f;
    return std::clamp(p, 0.0f, 1.0f);
}

GenericTableColumn_FloatValueSlider::GenericTableColumn_FloatValueSlider(
    const std::string& name, DragFloatValueInteraction* interaction)
    : AbstractTableColumn(name, 1, 1, interaction) {
    // The slots stay -1 until a table answers these requests. Both backgrounds are requested
    // because the choice between them is made per row, from the sign of its minimum.
    requestGraphic("backGroundImageUni", &uniSlot);
    requestGraphic("backGroundImageBi", &biSlot);
    requestColour("SliderHandleNeutral", &handleNeutralSlot);
    requestColour("SliderHandle", &handleSlot);
    requestColour("ValueMeter", &meterSlot);
}

int GenericTableColumn_FloatValueSlider::listProperties(AM_ViewProperty* out, int capacity) {
    // The base class writes the width record first, and each further record is added only while
    // there is room. With a capacity of 2 the vertical offset is left out and 2 is returned.
    int n = AbstractTableColumn::listProperties(out, capacity);
    if (n < capacity)
        out[n++] = AM_ViewProperty::makeFloat("valueBarHeightShrink", &valueBarHeightShrink, 0.0f, 20.0f,
                                              5.0f, 0.1f);
    if (n < capacity)
        out[n++] = AM_ViewProperty::makeFloat("valueBarHeightYOffset", &valueBarHeightYOffset, -10.0f, 10.0f,
                                              0.0f, 0.1f);
    return n;
}

void GenericTableColumn_FloatValueSlider::drawCell(AM_Context& context, int32_t row, float y, float rowHeight,
                                                   AM_Colour* border, AM_Colour* text,
                                                   AM_Colour* background) {
    // The cast holds because the constructor accepts only a DragFloatValueInteraction. A subclass
    // that replaces interaction must keep to that type.
    auto* drag = static_cast<DragFloatValueInteraction*>(interaction);
    if (!table || !drag) return;
    const float v = drag->getValue(row), d = drag->getDefault(row);
    const float lo = drag->getMin(row), hi = drag->getMax(row);
    // This is the same test as in AM_tableSliderPosition, so the background, the meter and the
    // position agree on where the middle lies.
    const bool bipolar = lo < 0.0f;
    const float p = AM_tableSliderPosition(v, lo, hi);
    AM_Rect r{table->getTableX() + x + 0.5f, table->getTableY() + y + 0.5f, width - 1.0f, rowHeight - 1.0f};
    AM_drawTableCellFrame(context, r, border, background);
    AM_Colour* handle = table->getSlotColour(handleSlot);
    // Leaves half a handle's width free on both sides, so the handle stays inside the cell at
    // positions 0 and 1. A column 100 wide has a frame of 99 and a track of 92. Without a handle
    // colour the track keeps the full width.
    if (handle) {
        r.x += 3.5f;
        r.width -= 7.0f;
    }
    if (AM_Graphic* g = table->getSlotGraphic(bipolar ? biSlot : uniSlot)) g->draw(context, r, p);
    // An empty row shows a dash and gets neither meter nor handle.
    if (drag->isEmpty(row)) {
        table->drawCellText(context, "-", x, y, width, border, text, background, alignment);
        return;
    }
    if (AM_Colour* meter = table->getSlotColour(meterSlot)) {
        float left = r.x, w = r.width * p;
        // A bipolar meter grows from the middle towards the value. On a track of 92, position 0.25
        // fills from 23 to 46 and position 0.75 from 46 to 69.
        if (bipolar) {
            left = r.x + (p <= 0.5f ? r.width * p : r.width * 0.5f);
            w = (p <= 0.5f ? 0.5f - p : p - 0.5f) * r.width;
        }
        // The shrink is taken off at top and bottom, while the offset only moves the bar. A row 20
        // high with a shrink of 5 and no offset gives a bar 8 high, starting 5.5 below the top of
        // the frame.
        const float top = r.y + valueBarHeightShrink + 0.5f + valueBarHeightYOffset;
        const float h = r.height - 2.0f * (valueBarHeightShrink + 0.5f);
        context.setColour(meter);
        context.fillRect(AM_Rect{left, top, w, h});
    }
    if (handle) {
        // The handle is a triangle 7 wide that hangs from the top edge, with its tip at half
        // height on the value. The neutral colour needs an exact match with the default value; if
        // the table has no such colour, the normal one is used.
        const float hx = r.x + r.width * p;
        const AM_Point corners[3] = {{hx - 3.5f, r.y}, {hx, r.y + r.height * 0.5f}, {hx + 3.5f, r.y}};
        AM_Colour* neutral = table->getSlotColour(handleNeutralSlot);
        context.fillPolygonWithColour(corners, 3, v == d && neutral ? neutral : handle);
    }
}

GenericTableColumn_FloatValueDisplay::GenericTableColumn_FloatValueDisplay(
    const std::string& name, int32_t alignment, int32_t columnId, DragFloatValueInteraction* interaction)
    : AbstractTableColumn(name, alignment, columnId, interaction) {}

void GenericTableColumn_FloatValueDisplay::drawCell(AM_Context& context, int32_t row, float y, float,
                                                    AM_Colour* border, AM_Colour* text,
                                                    AM_Colour* background) {
    auto* drag = static_cast<DragFloatValueInteraction*>(interaction);
    if (!table || !drag) return;
    // The text is kept in a member so that getLastText can still return it after drawing. It holds
    // the last cell drawn, whichever row that was. A value of 0.126 is shown as 0.13.
    if (drag->isEmpty(row))
        std::snprintf(lastText, sizeof lastText, "-");
    else
        std::snprintf(lastText, sizeof lastText, "%.2f", static_cast<double>(drag->getValue(row)));
    table->drawCellText(context, lastText, x, y, width, border, text, background, alignment);
}

GenericTableColumn_Enum::GenericTableColumn_Enum(const std::string& name, int32_t columnId,
                                                 IntValueInteraction* interaction, const char (*names)[32],
                                                 int32_t count)
    : AbstractTableColumn(name, 1, columnId, interaction), names(names), nameCount(count) {}

const char* GenericTableColumn_Enum::cellText(int32_t row) const {
    auto* values = static_cast<IntValueInteraction*>(interaction);
    // A missing interaction or name table also gives an empty text, so the result is never null
    // and drawCell can pass it straight on. With 3 names, indices 0 to 2 have a text, while -1 and
    // 3 do not.
    if (!values || !names) return "";
    const int32_t i = values->getDisplayIndex(row);
    return i >= 0 && i < nameCount ? names[i] : "";
}

void GenericTableColumn_Enum::drawCell(AM_Context& context, int32_t row, float y, float, AM_Colour* border,
                                       AM_Colour* text, AM_Colour* background) {
    if (table) table->drawCellText(context, cellText(row), x, y, width, border, text, background, alignment);
}

// ---------------------------------------------------------------- toolbar buttons

TableToolbarButton::TableToolbarButton(const std::string& label, int32_t kind,
                                       AbstractTableColumnInteraction* interaction)
    : label(label), kind(kind), offsetX(kind == 1 ? 50.0f : 0.0f), interaction(interaction) {}

// As with columns, the button owns its interaction, so the same object must not be given to two
// elements.
TableToolbarButton::~TableToolbarButton() {
    delete interaction;
}

int TableToolbarButton::listProperties(AM_ViewProperty* out, int capacity) {
    int n = 0;
    if (n < capacity) {
        out[n] = AM_ViewProperty::makeFloat("", &width, 1.0f, 200.0f, 100.0f, 1.0f);
        copyTablePropertyName(out[n++], getWidthPropertyName());
    }
    if (n < capacity) {
        // The default repeats the choice made in the constructor, 50 for kind 1 and 0 otherwise;
        // change both together. The index moves on only after the name has been copied into the
        // same record.
        out[n] = AM_ViewProperty::makeFloat("", &offsetX, 1.0f, 200.0f, kind == 1 ? 50.0f : 0.0f, 1.0f);
        copyTablePropertyName(out[n++], getOffsetXPropertyName());
    }
    return n;
}

void TableToolbarButton::attachTable(AM_TableHost* host) {
    table = host;
    // The table is set before onAttach, and the interaction follows last, in the same order as for
    // columns.
    onAttach();
    if (interaction) interaction->attachTable(host);
}

void TableToolbarButton::draw(AM_Context& context, bool inactive) {
    if (!table) return;
    // The flag switches background, text and border together. This base version draws by the flag
    // alone; the add-row and delete-all buttons combine it with their own isInactive before
    // calling it.
    AM_Colour* bg =
        table->getTableColour(inactive ? AM_TableHost::kBackgroundInactive : AM_TableHost::kBackground);
    AM_Colour* fg = table->getTableColour(inactive ? AM_TableHost::kTextInactive : AM_TableHost::kText);
    AM_Colour* border =
        table->getTableColour(inactive ? AM_TableHost::kBorderInactive : AM_TableHost::kBorder);
    // The button's y does not include the header offset, so the offset is added only when drawing.
    table->drawButtonLabel(context, label.c_str(), x, y + table->getHeaderOffsetY(), width, border, fg, bg);
}

bool TableToolbarAddRowButton::isInactive() {
    // Without a table the button counts as active, but draw returns early then and shows nothing.
    return table && table->isAddingRow();
}

bool TableToolbarDeleteAllButton::isInactive() {
    // The null test must come first because the other two ask the table. Unlike the add-row
    // button, this one counts as inactive while it has no table.
    return !table || !table->hasHiddenDeleteAllPane() || table->getRowCount() < 1;
}
