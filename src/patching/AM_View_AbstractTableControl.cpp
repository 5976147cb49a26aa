// The base of the editor's table controls: layout, chaining of tables into pages, colours, drawing of
// rows, header and scroll bar, mouse and wheel handling, the edit menu and the saved properties.
#include "patching/AM_View_AbstractTableControl.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const char* const kTableColourNames[AM_View_AbstractTableControl::kFixedColours] = {
    "Background",       "Border",           "Text",          "BackgroundInactive",
    "BorderInactive",   "TextInactive",     "TextHighLight", "ScrollbarBG",
    "ScrollbarHandle",  "HeaderTextColour", "currentRowBG",  "currentRowText",
    "toolbarInactiveBG"};

std::array<char, 32> tableSlotName(const char* text) {
    std::array<char, 32> out{};
    std::snprintf(out.data(), out.size(), "%.30s", text);
    return out;
}

// Writes slot indices into the requests of every element whose name matches; the highest index wins.
void assignTableSlots(const std::vector<std::array<char, 32>>& names,
                      const std::vector<AM_ViewControl_Element*>& all, bool graphics) {
    for (std::size_t i = 0; i < names.size(); ++i)
        for (AM_ViewControl_Element* e : all) {
            const int n = graphics ? e->getNumGraphicRequests() : e->getNumColourRequests();
            for (int r = 0; r < n; ++r) {
                const AM_TableSlotRequest* q = graphics ? e->getGraphicRequest(r) : e->getColourRequest(r);
                if (!q) {
                    AM_printMessage(graphics ? "Error: setGraphicIndex failed for: %s"
                                             : "Error: setColourIndex failed for: %s",
                                    names[i].data());
                    continue;
                }
                if (std::strncmp(q->name, names[i].data(), 30) == 0 && q->target)
                    *q->target = static_cast<int32_t>(i);
            }
        }
}

class TablePageAction : public View_ButtonAction {
public:
    TablePageAction(AM_View_AbstractTableControl* table, const char* actionName, int32_t step)
        : View_ButtonAction(table, actionName, false), table(table), step(step) {}
    void perform() override { table->setPage(table->getPage() + step); }

private:
    AM_View_AbstractTableControl* table;
    int32_t step;
};

} // namespace

AM_View_AbstractTableControl::AM_View_AbstractTableControl(AM_IViewMan* viewMan, const AM_Rect& rect,
                                                           std::vector<AbstractTableColumn*> columnList,
                                                           std::vector<TableToolbarButton*> buttonList)
    : AM_FontControl(viewMan, rect), columns(std::move(columnList)), buttons(std::move(buttonList)) {
    elements.assign(columns.begin(), columns.end());
    elements.insert(elements.end(), buttons.begin(), buttons.end());

    for (const char* n : kTableColourNames)
        colourSlotNames.push_back(tableSlotName(n));
    graphicSlotNames.push_back(tableSlotName("ScrollUp"));
    graphicSlotNames.push_back(tableSlotName("ScrollDown"));
    for (AM_ViewControl_Element* e : elements) {
        for (int r = 0; r < e->getNumColourRequests(); ++r)
            if (const AM_TableSlotRequest* q = e->getColourRequest(r))
                colourSlotNames.push_back(tableSlotName(q->name));
        for (int r = 0; r < e->getNumGraphicRequests(); ++r)
            if (const AM_TableSlotRequest* q = e->getGraphicRequest(r))
                graphicSlotNames.push_back(tableSlotName(q->name));
    }
    const int colourCount = std::min<int>(static_cast<int>(colourSlotNames.size()), kMaxSlots);
    const int graphicCount = std::min<int>(static_cast<int>(graphicSlotNames.size()), kMaxSlots);
    colourSlotNames.resize(static_cast<std::size_t>(colourCount));
    graphicSlotNames.resize(static_cast<std::size_t>(graphicCount));
    assignTableSlots(graphicSlotNames, elements, true);
    assignTableSlots(colourSlotNames, elements, false);

    for (AbstractTableColumn* c : columns)
        c->attachTable(this);
    for (TableToolbarButton* b : buttons)
        b->attachTable(this);

    // The arrays hold contiguous 32-byte names and live as long as the control.
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, colourCount,
                            reinterpret_cast<const char(*)[32]>(colourSlotNames.data()), graphicCount,
                            reinterpret_cast<const char(*)[32]>(graphicSlotNames.data()), false);

    AM_ViewProperty records[kMaxProperties + 1];
    const int count = listProperties(records, kMaxProperties + 1);
    if (count > kMaxProperties) AM_printMessage("ERROR: wow?! many properties?");
    for (int i = 0; i < std::min(count, kMaxProperties); ++i) {
        AM_ViewProperty& r = records[i];
        if (r.kind == AM_ViewProperty::kFloat)
            *static_cast<float*>(r.value) = r.defaultValue;
        else if (r.kind == AM_ViewProperty::kChoice)
            *static_cast<int32_t*>(r.value) = static_cast<int32_t>(r.defaultValue);
        else
            AM_printMessage(
                "AM_View_AbstractTableControl::AM_View_AbstractTableControl Error missing value type");
    }
}

AM_View_AbstractTableControl::~AM_View_AbstractTableControl() {
    for (AbstractTableColumn* c : columns)
        delete c;
    for (TableToolbarButton* b : buttons)
        delete b;
}

int AM_View_AbstractTableControl::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    auto add = [&](const AM_ViewProperty& r) {
        if (n < capacity) out[n++] = r;
    };
    add(AM_ViewProperty::makeFloat("headerFontSize", &headerFontSize, 0, 50, 10, 1));
    add(AM_ViewProperty::makeInt("maxDisplayedRows", &maxDisplayedRows, 1, 70, 15));
    add(AM_ViewProperty::makeFloat("gapYRow", &gapYRow, 1, 50, 10, 1));
    add(AM_ViewProperty::makeFloat("gapXColumn", &gapXColumn, 1, 50, 10, 1));
    add(AM_ViewProperty::makeFloat("rowHeightFactor", &rowHeightFactor, 1, 10, 1.2f, 0.1f));
    add(AM_ViewProperty::makeFloat("headerOffsetY", &headerOffsetY, 0, 200, 10, 1));
    add(AM_ViewProperty::makeFloat("offsetYToolbar", &offsetYToolbar, 0, 200, 20, 1));
    add(AM_ViewProperty::makeFloat("offsetXRowIndex", &offsetXRowIndex, 1, 200, 10, 1));
    add(AM_ViewProperty::makeFloat("widthScrollbar", &widthScrollbar, 1, 200, 10, 1));
    add(AM_ViewProperty::makeFloat("offsetXScrollbar", &offsetXScrollbar, 0, 200, 0, 1));
    for (AM_ViewControl_Element* e : elements)
        if (n < capacity) n += e->listProperties(out + n, capacity - n);
    return n;
}

// ---------------------------------------------------------------- chains

AM_View_AbstractTableControl* AM_View_AbstractTableControl::head() {
    AM_View_AbstractTableControl* t = this;
    while (t->master)
        t = t->master;
    return t;
}

const AM_View_AbstractTableControl* AM_View_AbstractTableControl::head() const {
    const AM_View_AbstractTableControl* t = this;
    while (t->master)
        t = t->master;
    return t;
}

void AM_View_AbstractTableControl::setMaster(AM_View_AbstractTableControl* table) {
    // A table can never lead itself, directly or through the chain.
    for (AM_View_AbstractTableControl* t = table; t; t = t->master)
        if (t == this) return;
    master = table;
    if (table) table->setSlaveTable(this);
}

int32_t AM_View_AbstractTableControl::rowsBefore() const {
    if (!master) return 0;
    const AM_View_AbstractTableControl* h = head();
    int32_t rows = (h->page + 1) * h->maxDisplayedRows;
    for (const AM_View_AbstractTableControl* t = master; t && t != h; t = t->master)
        rows += t->maxDisplayedRows;
    return rows;
}

int32_t AM_View_AbstractTableControl::visibleRowCount() {
    return std::clamp(getRowCount() + (addingRow ? 1 : 0) - rowsBefore(), 0, maxDisplayedRows);
}

int32_t AM_View_AbstractTableControl::pageCount() {
    for (AM_View_AbstractTableControl* t = master; t; t = t->master)
        t->refreshRows();
    AM_View_AbstractTableControl* h = head();
    int32_t after = 0;
    AM_View_AbstractTableControl* last = h;
    while (last->slave) {
        last = last->slave;
        ++after;
    }
    const int32_t next = h->slave ? h->slave->maxDisplayedRows : 0;
    const int32_t r = h->getRowCount() - h->maxDisplayedRows - after * next + (last->addingRow ? 1 : 0);
    if (r < 1) return 0;
    const int32_t m = std::max(last->maxDisplayedRows, 1);
    return (r + m - 1) / m;
}

void AM_View_AbstractTableControl::setPage(int32_t p) {
    if (master) {
        master->setPage(p);
        return;
    }
    const int32_t old = page;
    page = std::clamp(p, 0, pageCount());
    firstRow = page * maxDisplayedRows;
    if (page != old && slave) {
        const bool back = page < old;
        for (AM_View_AbstractTableControl* t = this; t; t = t->slave) {
            if (t->selectedVisibleRow < 0) continue;
            const int32_t s = t->selectedVisibleRow;
            t->selectedVisibleRow = t->selectedRow = -1;
            if (AM_View_AbstractTableControl* n = back ? t->slave : t->master) n->selectRow(s, false, false);
            break;
        }
        slave->refreshFollowers();
    }
    invalidate();
}

int32_t AM_View_AbstractTableControl::getPage() const {
    return head()->page;
}

void AM_View_AbstractTableControl::selectRow(int32_t v, bool clearMasters, bool clearSlaves) {
    selectedVisibleRow = v;
    selectedRow = v == -1 ? -1 : rowsBefore() + firstRow + v;
    if (clearMasters && master) master->selectRow(-1, true, false);
    if (clearSlaves && slave) slave->selectRow(-1, false, true);
    invalidate();
}

void AM_View_AbstractTableControl::setAddingRow(bool on) {
    if (slave && getRowCount() - rowsBefore() >= maxDisplayedRows) {
        slave->setAddingRow(on);
        return;
    }
    addingRow = on;
    if (master)
        setPage(pageCount());
    else {
        firstRow = 2000;
        clampFirstRow();
    }
    invalidate();
}

void AM_View_AbstractTableControl::refreshFollowers() {
    if (slave) slave->refreshFollowers();
    invalidate();
    refreshRows();
}

void AM_View_AbstractTableControl::refreshLeaders() {
    if (master) master->refreshLeaders();
    invalidate();
    refreshRows();
}

void AM_View_AbstractTableControl::createPageActions() {
    addAction(new TablePageAction(this, "next Page", 1));
    addAction(new TablePageAction(this, "previous Page", -1));
}

// ---------------------------------------------------------------- layout

void AM_View_AbstractTableControl::layoutTable() {
    const float rowHeight = getRowHeight();
    float x = offsetXRowIndex;
    for (AbstractTableColumn* c : columns) {
        if (c->isTrigger()) c->setWidth(rowHeight);
        c->setX(x);
        x += gapXColumn + c->getWidth();
    }
    const float lastRight =
        columns.empty() ? offsetXRowIndex : columns.back()->getX() + columns.back()->getWidth();
    calculatedOffsetXScrollbar = lastRight + gapXColumn + offsetXScrollbar;
    const float rows = static_cast<float>(maxDisplayedRows);
    tableHeight = (rows - 1.0f) * gapYRow + rows * rowHeight;
    rowPitch = gapYRow + rowHeight;
    if (master || slave)
        bounds.width = lastRight + 10.0f;
    else
        bounds.width = std::trunc(calculatedOffsetXScrollbar + widthScrollbar + 5.0f);
    bounds.height = std::trunc(tableHeight + headerOffsetY + 5.0f);
    if (!buttons.empty() && !master) {
        float bx = offsetXRowIndex;
        for (TableToolbarButton* b : buttons) {
            b->setX(b->getOffsetX() + bx);
            b->setY(tableHeight + offsetYToolbar);
            b->setHeight(rowHeight);
            bx += b->getOffsetX() + b->getWidth();
        }
        bounds.width = std::trunc(widthScrollbar + calculatedOffsetXScrollbar + 5.0f);
        bounds.height =
            std::trunc(buttons.back()->getHeight() + buttons.back()->getY() + headerOffsetY + 5.0f);
    }
    // The scroll bar geometry, kept for the mouse between paints.
    const float w = widthScrollbar;
    trackTop = headerOffsetY + 1.2f * w;
    trackLength = tableHeight - 2.4f * w;
    handleAreaLength = trackLength - 2.0f - 0.3f * w;
    const int32_t total = getRowCount() + (addingRow ? 1 : 0);
    handleLength = handleAreaLength;
    pixelsPerRow = 0.0f;
    if (total > 0)
        handleLength = std::min(std::max(rows * handleAreaLength / static_cast<float>(total), 2.0f * w),
                                handleAreaLength);
    if (total > maxDisplayedRows)
        pixelsPerRow = (handleAreaLength - handleLength) / static_cast<float>(total - maxDisplayedRows);
    downButtonTop = tableHeight - w;
}

void AM_View_AbstractTableControl::clampFirstRow() {
    if (getRowCount() < 1) firstRow = 0;
    const int32_t b = getRowCount() + (addingRow ? 1 : 0) - maxDisplayedRows - rowsBefore();
    if (firstRow > b || firstRow < 0) firstRow = std::max(b, 0);
}

float AM_View_AbstractTableControl::getCurrentScrolHandleOffsetY() {
    const float areaTop = bounds.y + trackTop + 1.0f + 0.15f * widthScrollbar;
    const int32_t total = getRowCount() + (addingRow ? 1 : 0);
    if (maxDisplayedRows >= total) return areaTop;
    return areaTop + static_cast<float>(rowsBefore() + firstRow) * pixelsPerRow;
}

// ---------------------------------------------------------------- colours and painting

void AM_View_AbstractTableControl::resolveColours() {
    auto named = [this](const char* n) { return viewMan ? viewMan->findColour(n) : nullptr; };
    auto slotOr = [this](int slot, AM_Colour* fallback) {
        AM_Colour* c = getColour(slot);
        return c ? c : fallback;
    };
    resolved[kBackground] = getColour(0);
    resolved[kBorder] = slotOr(1, named("black"));
    resolved[kText] = slotOr(2, named("white"));
    resolved[kBackgroundInactive] = getColour(3);
    resolved[kBorderInactive] = slotOr(4, named("black"));
    resolved[kTextInactive] = slotOr(5, named("white"));
    resolved[kTextHighLight] = slotOr(6, named("red"));
    scrollbarBG = getColour(7);
    scrollbarHandle = getColour(8);
    headerTextColour = slotOr(9, resolved[kBorder]);
    resolved[kCurrentRowBG] = slotOr(10, resolved[kBackground] ? resolved[kBackground] : named("blue"));
    resolved[kCurrentRowText] = slotOr(11, resolved[kText]);
    resolved[kToolbarInactiveBG] = slotOr(12, resolved[kBackgroundInactive]);
    coloursResolved = true;
}

AM_Colour* AM_View_AbstractTableControl::getTableColour(Colour which) {
    if (!coloursResolved) resolveColours();
    return which >= 0 && which < 10 ? resolved[which] : nullptr;
}

bool AM_View_AbstractTableControl::hasHiddenDeleteAllPane() {
    return deleteAllPane && !deleteAllPane->isVisible(false);
}

void AM_View_AbstractTableControl::drawCellText(AM_Context& context, const char* text, float x, float y,
                                                float width, AM_Colour* border, AM_Colour* textColour,
                                                AM_Colour* background, int32_t cellAlignment) {
    const float rowHeight = getRowHeight();
    const AM_Rect r{bounds.x + x + 0.5f, bounds.y + y + 0.5f, width - 1.0f, rowHeight - 1.0f};
    AM_drawTableCellFrame(context, r, border, background);
    if (!text || !*text || !textColour) return;
    const float indent = cellAlignment == 0 ? fontSize * 0.5f : 0.0f;
    context.setColour(textColour);
    context.drawText(text,
                     AM_Rect{bounds.x + x + indent, bounds.y + y + verticalOffset, width, fontSize * 1.1f},
                     cellAlignment, verticalAlignment == kAlignMiddle);
}

void AM_View_AbstractTableControl::drawButtonLabel(AM_Context& context, const char* text, float x, float y,
                                                   float width, AM_Colour* border, AM_Colour* textColour,
                                                   AM_Colour* background) {
    drawCellText(context, text, x, y, width, border, textColour, background, kAlignCenter);
}

void AM_View_AbstractTableControl::drawRows(AM_Context& context) {
    context.setFontSize(fontSize);
    const int32_t count = visibleRowCount();
    const int32_t before = rowsBefore();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = before + firstRow + i;
        const int32_t state = row == getRowCount() && addingRow ? kRowAdding
                              : row == selectedRow              ? kRowSelected
                                                                : kRowNormal;
        drawRow(context, row, state, static_cast<float>(i) * rowPitch + headerOffsetY);
    }
}

void AM_View_AbstractTableControl::drawRow(AM_Context& context, int32_t row, int32_t state, float y) {
    AM_Colour *bg, *fg, *border;
    if (state == kRowAdding) {
        bg = getTableColour(kBackgroundInactive), fg = getTableColour(kTextInactive);
        border = getTableColour(kBorderInactive);
    } else if (state == kRowSelected) {
        bg = getTableColour(kCurrentRowBG), fg = getTableColour(kCurrentRowText),
        border = getTableColour(kBorder);
    } else {
        bg = getTableColour(kBackground), fg = getTableColour(kText), border = getTableColour(kBorder);
    }
    const float rowHeight = getRowHeight();
    if (headerTextColour) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(row + 1));
        context.setColour(headerTextColour);
        context.drawText(number, AM_Rect{bounds.x, bounds.y + y, 4.0f * fontSize, rowHeight}, kAlignRight,
                         true);
    }
    for (AbstractTableColumn* c : columns)
        c->drawCell(context, row, y, rowHeight, border, fg, bg);
}

void AM_View_AbstractTableControl::drawScrollbar(AM_Context& context) {
    AM_Colour* border = getTableColour(kBorder);
    const float x = bounds.x + calculatedOffsetXScrollbar, y = bounds.y + headerOffsetY, w = widthScrollbar;
    const AM_Rect up{x, y, w, w};
    if (border) {
        context.setColour(border);
        context.strokeRect(up, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(0)) g->draw(context, up, 0.0f);
    const AM_Rect track{x + 1.0f, bounds.y + trackTop + 1.0f, w - 2.0f, trackLength - 2.0f};
    if (scrollbarBG) {
        context.setColour(scrollbarBG);
        context.fillRect(track);
    }
    if (border) {
        context.setColour(border);
        context.strokeRect(track, 1.0f);
    }
    const float inset = 0.15f * w;
    const float areaTop = track.y + inset;
    const int32_t total = getRowCount() + (addingRow ? 1 : 0);
    float top = areaTop;
    if (maxDisplayedRows < total) {
        top = areaTop + static_cast<float>(rowsBefore() + firstRow) * pixelsPerRow;
        scrollHandleOffsetY = top;
        if (std::fabs(getCurrentScrolHandleOffsetY() - scrollHandleOffsetY) > 0.001f)
            AM_printMessage("getCurrentScrolHandleOffsetY() != scrollHandleOffsetY needs fix");
    } else
        scrollHandleOffsetY = top;
    if (AM_Colour* fill = scrollbarHandle ? scrollbarHandle : border) {
        context.setColour(fill);
        context.fillRect(AM_Rect{track.x + inset, top, track.width - 2.0f * inset, handleLength});
    }
    const AM_Rect down{x, y + downButtonTop, w, w};
    if (border) {
        context.setColour(border);
        context.strokeRect(down, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(1)) g->draw(context, down, 0.0f);
}

void AM_View_AbstractTableControl::paint(AM_Context& context) {
    resolveColours();
    if (deleteAllPane && deleteAllPane->isVisible(false)) deleteAllPaneShown = true;
    context.setFontSize(fontSize);
    layoutTable();
    const float rowHeight = getRowHeight();
    if (headerFontSize > 0.0f && headerTextColour) {
        context.pushClipRect();
        context.setFontSize(headerFontSize);
        context.setColour(headerTextColour);
        for (AbstractTableColumn* c : columns) {
            const std::string text = c->getHeaderText();
            if (!text.empty())
                context.drawText(text.c_str(),
                                 AM_Rect{bounds.x + c->getX(), bounds.y + 1.0f, c->getWidth(), rowHeight},
                                 c->getAlignment(), true);
        }
        context.setFontSize(fontSize);
        context.popClipRect();
    }
    clampFirstRow();
    drawRows(context);
    if (master) return;
    if (!slave) drawScrollbar(context);
    for (TableToolbarButton* b : buttons)
        b->draw(context, false);
}

// ---------------------------------------------------------------- mouse

void AM_View_AbstractTableControl::runTimerTickNow() {
    // The press shows its selection (and what the timer chain makes of it) before the cell's
    // interaction opens a menu or starts a drag.
    if (auto* manager = dynamic_cast<AM_ViewMan*>(viewMan)) manager->onTimer();
}

AbstractTableColumn* AM_View_AbstractTableControl::columnAt(float dx) const {
    AbstractTableColumn* hit = nullptr;
    for (AbstractTableColumn* c : columns)
        if (c->getX() <= dx && dx <= c->getX() + c->getWidth()) hit = c;
    return hit;
}

AbstractTableColumn* AM_View_AbstractTableControl::firstColumnWithId(int32_t id) const {
    for (AbstractTableColumn* c : columns)
        if (c->getColumnId() == id) return c;
    return nullptr;
}

void AM_View_AbstractTableControl::scrollbarPress(float dy) {
    if (master || slave) return;
    const int32_t old = firstRow;
    bool drag = false;
    if (dy <= trackTop - headerOffsetY && firstRow >= 1)
        --firstRow;
    else if (dy <= trackTop - headerOffsetY)
        ; // the up button at the top already
    else if (dy < downButtonTop)
        drag = true;
    else if (firstRow <= std::max(getRowCount() - maxDisplayedRows, 0))
        ++firstRow;
    else
        drag = true;
    if (firstRow != old) invalidate();
    if (drag) {
        draggingHandle = true;
        const float h = scrollHandleOffsetY - (bounds.y + headerOffsetY);
        if (dy >= h && dy < h + handleLength) grabOffset = dy - h;
    }
}

bool AM_View_AbstractTableControl::mouseDown(float x, float y, uint32_t modifiers) {
    invalidate();
    lastPoint = {x, y};
    const float dy = y - (bounds.y + headerOffsetY), dx = x - bounds.x;
    if (y - bounds.y < headerOffsetY) return true;
    if (dy > tableHeight + 3.0f) {
        for (TableToolbarButton* b : buttons)
            if (dx >= b->getX() && dx <= b->getX() + b->getWidth() && dy >= b->getY() &&
                dy <= b->getY() + b->getHeight()) {
                if (AbstractTableColumnInteraction* i = b->getInteraction())
                    i->beginPress({x, y}, modifiers, selectedVisibleRow);
                break;
            }
        return true;
    }
    const int32_t v = static_cast<int32_t>(dy / rowPitch);
    AbstractTableColumn* hit = columnAt(dx);
    if (!hit) {
        if (dx >= calculatedOffsetXScrollbar && dx <= calculatedOffsetXScrollbar + widthScrollbar)
            scrollbarPress(dy);
        return true;
    }
    const int32_t id = hit->getColumnId();
    if (id == AbstractTableColumn::kIgnoreClicks) return true;
    if (id == AbstractTableColumn::kScrollbarClicks) {
        scrollbarPress(dy);
        return true;
    }
    if (v > maxDisplayedRows - 1 || absoluteRow(v) > getRowCount() + (addingRow ? 1 : 0) - 1) return true;
    selectRow(v, true, true);
    runTimerTickNow();
    if (AbstractTableColumn* c = firstColumnWithId(id))
        if (AbstractTableColumnInteraction* i = c->getInteraction())
            i->beginPress({x, y}, modifiers, absoluteRow(v));
    return true;
}

bool AM_View_AbstractTableControl::handleDrag(const AM_Point* p) {
    if (!p) {
        AM_printMessage("Error, AM_View_AbstractTableControl::mouseDrag: why do i get a NULL pointer?!");
        return false;
    }
    if (!draggingHandle) {
        const AM_Point delta{p->x - lastPoint.x, p->y - lastPoint.y};
        bool changed = false;
        for (AbstractTableColumn* c : columns)
            if (AbstractTableColumnInteraction* i = c->getInteraction(); i && i->isActive())
                changed = i->onMouseDrag(*p, delta) || changed;
        if (changed) {
            lastPoint = *p;
            invalidate();
        }
        return changed;
    }
    const float e = std::trunc(p->y - bounds.y);
    if (e < trackTop || e > trackTop + trackLength) return false;
    const int32_t old = firstRow;
    float d = p->y - (getCurrentScrolHandleOffsetY() + grabOffset);
    while (d < -1.0f && pixelsPerRow < std::fabs(d) && firstRow >= 1) {
        --firstRow;
        d += pixelsPerRow;
    }
    while (d > 1.0f && pixelsPerRow < std::fabs(d) && firstRow <= getRowCount() - maxDisplayedRows) {
        ++firstRow;
        d -= pixelsPerRow;
    }
    if (firstRow == old) return false;
    lastPoint = *p;
    invalidate();
    return true;
}

void AM_View_AbstractTableControl::mouseDrag(float x, float y, uint32_t) {
    const AM_Point p{x, y};
    handleDrag(&p);
}

void AM_View_AbstractTableControl::mouseUp(float, float, uint32_t) {
    draggingHandle = false;
    for (AbstractTableColumn* c : columns)
        if (AbstractTableColumnInteraction* i = c->getInteraction()) i->endPress();
    if (slave) slave->refreshFollowers();
    if (master) master->refreshLeaders();
}

void AM_View_AbstractTableControl::mouseWheel(float, float, uint32_t, float step) {
    if (master || slave) return;
    if (step > 0.0f && firstRow > 0) {
        --firstRow;
        invalidate();
    } else if (step < 0.0f && firstRow <= getRowCount() - maxDisplayedRows) {
        ++firstRow;
        invalidate();
    }
}

void AM_View_AbstractTableControl::onDoubleClick(float x, float y, uint32_t modifiers) {
    mouseDown(x, y, modifiers);
    const float dy = y - (bounds.y + headerOffsetY), dx = x - bounds.x;
    if (y - bounds.y < headerOffsetY || dy > tableHeight + 3.0f) return;
    const int32_t v = static_cast<int32_t>(dy / rowPitch);
    AbstractTableColumn* hit = columnAt(dx);
    if (!hit) return;
    const int32_t id = hit->getColumnId();
    if (id == AbstractTableColumn::kIgnoreClicks || id == AbstractTableColumn::kScrollbarClicks) return;
    if (v > maxDisplayedRows - 1 || absoluteRow(v) > getRowCount() + (addingRow ? 1 : 0) - 1) return;
    selectedVisibleRow = v;
    selectedRow = absoluteRow(v);
    invalidate();
    runTimerTickNow();
    if (AbstractTableColumn* c = firstColumnWithId(id))
        if (AbstractTableColumnInteraction* i = c->getInteraction()) i->doubleClick({x, y}, modifiers);
}

// ---------------------------------------------------------------- edit menu

namespace {

void addVisibleControls(AM_IViewMan* viewMan, int32_t menu, AM_ViewControl* control,
                        AM_ViewControl* current) {
    for (; control; control = control->getNextSiblingControl()) {
        if (control->isVisible(false))
            viewMan->addMenuItem(menu, AM_View_AbstractTableControl::kPaneCommand, control->getName(),
                                 control,
                                 control == current ? AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked
                                                    : AM_ViewMenuItem::kCheckable);
        addVisibleControls(viewMan, menu, control->getFirstChildControl(), current);
    }
}

} // namespace

void AM_View_AbstractTableControl::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_ViewControl::buildEditMenu(x, y, false);
    auto* root = dynamic_cast<AM_ViewControl*>(viewMan->getRootControl());
    addVisibleControls(viewMan, viewMan->addSubMenu(menu, "Attach Pane"), root, deleteAllPane);
    const int32_t masters = viewMan->addSubMenu(menu, "Master Table");
    std::vector<AM_ViewControl*> tables;
    if (root) root->collectControlsOfType(getTypeName(), tables);
    for (AM_ViewControl* t : tables)
        if (t != this)
            viewMan->addMenuItem(masters, kMasterCommand, t->getName(), t,
                                 t == master ? AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked
                                             : AM_ViewMenuItem::kCheckable);
    viewMan->addMenuItem(menu, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_AbstractTableControl::handleEditCommand(float x, float y, int32_t mode, bool chosen,
                                                     uint32_t item, void* pointer) {
    if (!chosen) return true;
    if (mode == kTableMenuContext && item == kMasterCommand && pointer) {
        if (auto* t = dynamic_cast<AM_View_AbstractTableControl*>(static_cast<AM_ViewControl*>(pointer)))
            setMaster(t);
    } else if (mode == kTableMenuContext && item == kPaneCommand && pointer) {
        deleteAllPane = static_cast<AM_ViewControl*>(pointer);
    } else {
        AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
    layoutTable();
    invalidate();
    return true;
}

// ---------------------------------------------------------------- script

void AM_View_AbstractTableControl::writeProperties(std::FILE* file) {
    AM_FontControl::writeProperties(file);
    if (!file) return;
    if (deleteAllPane)
        std::fprintf(file, "\nPROPERTY control='%s' name='deleteAllPane' id='1' value='%s'", name,
                     deleteAllPane->getName());
    if (master)
        std::fprintf(file, "\nPROPERTY control='%s' name='masterTable' id='1' value='%s'", name,
                     master->getName());
}

void AM_View_AbstractTableControl::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_FontControl::readProperty(propertyName, id, value);
    if (!propertyName) return;
    const std::string_view n(propertyName);
    const char* text = value ? value : "";
    AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (n == "deleteAllPane") {
        auto* pane = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, text));
        if (!pane)
            AM_printMessage("WOOOPS... %s wants deleteAllPane %s, but it doesn't exist...\n", name, text);
        else
            deleteAllPane = pane;
    } else if (n == "masterTable") {
        auto* table =
            dynamic_cast<AM_View_AbstractTableControl*>(AM_GuiObject::findDescendantByName(root, text));
        if (!table) {
            AM_printMessage("WOOOPS... %s wants masterTable %s, but it doesn't exist...\n", name, text);
            return;
        }
        setMaster(table);
    } else if (n == "displayTextAlignment") {
        int v = 0;
        if (std::sscanf(text, "%d", &v) == 1) setTextAlignment(v);
    } else if (n == "displayTextVAlignment") {
        int v = 0;
        if (std::sscanf(text, "%d", &v) == 1) setVerticalAlignment(v);
    } else if (n == "displayTextVOffset") {
        float v = 0;
        if (std::sscanf(text, "%f", &v) == 1) setVerticalOffset(v);
    } else if (n == "calculatedOffsetXScrollbar") {
        float v = 0;
        if (std::sscanf(text, "%f", &v) == 1) calculatedOffsetXScrollbar = v;
    }
    // "displayTextSize" is accepted and has no effect; the other old names are inspector names.
    layoutTable();
    invalidate();
}
