// The preset selector: the preset list in rows or columns with scrolling, selection (single, range,
// by key), double-click load, renaming, the edit menu, preferences and saved properties.
#include "browserviews/AM_View_PresetSelector.h"

#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Utf8.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_IModulePresetList.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewPreferenceItem.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The position of each name is its index in colours, so the order has to follow the colour
// constants used in paintCell.
constexpr char kSelectorColourNames[AM_View_PresetSelector::kColourCount][32] = {"PresetSelectorBackground",
                                                                                 "Text",
                                                                                 "HiliteBack",
                                                                                 "HiliteText",
                                                                                 "ScrollBorder",
                                                                                 "ScrollBar",
                                                                                 "FavText",
                                                                                 "FavHiliteText",
                                                                                 "FavBack",
                                                                                 "FavHiliteBack",
                                                                                 "JunkText",
                                                                                 "JunkHiliteText",
                                                                                 "JunkBack",
                                                                                 "JunkHiliteBack"};
// The eight FavIcon names must stay consecutive and in order, because paintCell computes the slot
// from the mark: mark 3 uses kFirstFavIcon + 2.
constexpr char kSelectorGraphicNames[AM_View_PresetSelector::kGraphicCount][32] = {"PresetSelectorBackground",
                                                                                   "JunkIcon",
                                                                                   "FavIcon1",
                                                                                   "FavIcon2",
                                                                                   "FavIcon3",
                                                                                   "FavIcon4",
                                                                                   "FavIcon5",
                                                                                   "FavIcon6",
                                                                                   "FavIcon7",
                                                                                   "FavIcon8"};
constexpr int32_t kMPresetTypes[] = {0, 1, 2, 3, 5};
constexpr AM_ViewPortDescriptor kSelectorPorts[1] = {{0, "MPreset", 5, kMPresetTypes}};
// The names stand in the order of the ScrollType values 0 to 2, and the empty one ends the table.
constexpr char kScrollTypeNames[][AM_ViewProperty::kChoiceNameSize] = {"vertical", "horizontal", "auto", ""};
constexpr char kScrollPreferenceChoices[2][32] = {"standard", "inverted"};
// listPreferences hands out the address of this item, so it needs static lifetime. The second
// choice must stay spelled as mouseWheel compares it.
const AM_ViewPreferenceItem kScrollHorizontalPreference = [] {
    AM_ViewPreferenceItem item;
    std::snprintf(item.group, sizeof item.group, "All");
    std::snprintf(item.name, sizeof item.name, "Scroll Horizontal");
    std::snprintf(item.defaultValue, sizeof item.defaultValue, "standard");
    item.scope = AM_ViewPreferenceItem::kScopeAll;
    item.choices = kScrollPreferenceChoices;
    item.choiceCount = 2;
    return item;
}();

// Rounds up, so that a partly filled column or row counts: 10 entries in 3 columns give (10 + 2) /
// 3 = 4 rows. A divisor of 0 or less gives 0 instead of a division fault.
int ceilDiv(int a, int b) {
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

AM_View_PresetSelector::AM_View_PresetSelector(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect), ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 1, kSelectorPorts, 0, nullptr, kColourCount, kSelectorColourNames,
                            kGraphicCount, kSelectorGraphicNames, false);
    // Black stands in for a missing Text colour. If that is not found either, the slot stays null
    // and painting sets a fixed colour value instead.
    if (!colours[kText] && viewMan) colours[kText] = viewMan->findColour("black");
    setFactory(&AM_createControl<AM_View_PresetSelector>);
    setInstanceName(kTypeName);
    label.labeltext = name;
}

AM_View_PresetSelector::~AM_View_PresetSelector() = default;

// ---------------------------------------------------------------- the list

ModulePresetList* AM_View_PresetSelector::findList() const {
    // Searches the interface by list name on each call; the result becomes the selector's working
    // list once it is stored in the list member.
    return PresetViewText::findList(getViewInterface(), listName);
}

bool AM_View_PresetSelector::databaseUsable() const {
    // This test gates painting, clicks and keys, while databaseReady gates copying, pasting and
    // the start of drags.
    return PresetViewText::usable(PresetViewText::scanState(list));
}

bool AM_View_PresetSelector::databaseReady() const {
    const int state = PresetViewText::scanState(list);
    return state < 0 || state == 6;
}

int AM_View_PresetSelector::entryCount() const {
    return list ? static_cast<int>(list->entries().size()) : 0;
}

// The selection is kept as paths and may include presets that the current entries do not show;
// those are not counted, so the result can be smaller than the selection.
int32_t AM_View_PresetSelector::selectedInList() const {
    int32_t n = 0;
    if (list)
        for (const std::filesystem::path& p : list->selection())
            if (list->findEntryByPath(p)) ++n;
    return n;
}

void AM_View_PresetSelector::setColumns(int32_t count) {
    // A script may carry 0 or less; the layouts divide by it.
    columns = std::max(1, count);
    // In auto mode the direction follows the column count: one column scrolls vertically, two or
    // more horizontally.
    if (scrollType == kAuto) horizontal = columns == 1 ? 0 : 1;
}

void AM_View_PresetSelector::setScrollType(int32_t type) {
    // Keeps the requested type apart from the resulting direction, so auto can be worked out again
    // when the column count changes.
    scrollType = type;
    if (type == kAuto)
        horizontal = columns == 1 ? 0 : 1;
    else
        horizontal = type == kHorizontal ? 1 : 0;
}

// ---------------------------------------------------------------- painting

void AM_View_PresetSelector::paint(AM_Context& context) {
    // paintState tells what the last paint showed, and it remains empty while no list is set.
    paintState.clear();
    if (!list) return;
    context.setFontSize(label.size);
    if (graphics[kBackgroundGraphic])
        graphics[kBackgroundGraphic]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (colours[kText])
        context.setColour(colours[kText]);
    else
        context.setColourHex(0x000000FFu);
    // The entries are left alone until the database can be used; a message takes their place.
    if (!databaseUsable()) {
        paintState = "updating database...";
        context.drawText(paintState.c_str(), bounds, 1, true);
        return;
    }
    if (list->entries().empty()) {
        paintState = "folder empty";
        context.drawText(paintState.c_str(), bounds, 1, true);
        return;
    }
    paintState = "rows";
    if (horizontal)
        paintHorizontal(context);
    else
        paintVertical(context);
}

// Draws one entry for both layouts: background, menu outline, name, then the icon for its mark.
// The caller decides position and width.
void AM_View_PresetSelector::paintCell(AM_Context& context, const AM_Rect& row, float width,
                                       const PresetListItem& entry, bool selected) {
    const int32_t mark = entry.record().mark;
    // A mark of 1 or more selects the favourite colour, 0 the junk colour, and a negative mark
    // neither. Null also comes back when that colour is not defined, so each caller keeps its own
    // fallback.
    auto pick = [&](int fav, int junk) -> AM_Colour* {
        if (mark >= 1 && colours[fav]) return colours[fav];
        if (mark == 0 && colours[junk]) return colours[junk];
        return nullptr;
    };
    AM_Colour* back = pick(kFavBack, kJunkBack);
    // A selected row prefers the highlight colour for its mark, then the general one. If neither
    // exists, it keeps the background of an unselected row.
    if (selected) {
        if (AM_Colour* c = pick(kFavHiliteBack, kJunkHiliteBack))
            back = c;
        else if (colours[kHiliteBack])
            back = colours[kHiliteBack];
    }
    const AM_Rect fill{row.x, row.y + 3.0f, width, 14.0f};
    if (back) {
        context.setColour(back);
        context.fillRect(fill);
    }
    // Outlines the entry the context menu was opened on while it is not selected, so the user can
    // see what the menu refers to.
    if (!selected && &entry == menuEntry && colours[kHiliteBack]) {
        context.setColour(colours[kHiliteBack]);
        context.strokeRect(fill, 2.0f);
    }
    AM_Colour* text = colours[kText];
    if (selected) {
        if (colours[kHiliteText]) text = colours[kHiliteText];
        if (AM_Colour* c = pick(kFavHiliteText, kJunkHiliteText)) text = c;
    } else if (AM_Colour* c = pick(kFavText, kJunkText)) {
        text = c;
    }
    if (text)
        context.setColour(text);
    else
        context.setColourHex(0x000000FFu);
    // The first 16 pixels of the row are kept free for the icon, whether or not there is one.
    const AM_Rect textRect{row.x + 16.0f, row.y, width - 16.0f, kRowHeight};
    // Clips long names in the vertical layout. paintHorizontal already sets a clip around each
    // cell, so a second one is not needed there.
    if (!horizontal) {
        context.pushClipRect();
        context.intersectClipRect(textRect);
    }
    context.drawText(entry.key().c_str(), textRect, label.alignment, label.vAlignment != 0);
    if (!horizontal) context.popClipRect();
    // Marks 1 to 8 have icons. A higher mark is still drawn in favourite colours but gets slot -1
    // and no icon.
    const int slot = mark == 0 ? kJunkIcon : (mark >= 1 && mark <= 8 ? kFirstFavIcon + mark - 1 : -1);
    if (slot >= 0 && graphics[slot])
        graphics[slot]->drawFrame(context, {row.x, row.y + 3.0f, 14.0f, 14.0f}, 0.0f, 0.0f, 1.0f);
}

void AM_View_PresetSelector::paintVertical(AM_Context& context) {
    // 16 pixels on the right are reserved for the scroll bar: a width of 216 with 2 columns gives
    // columns of 100.
    const int width = (static_cast<int>(bounds.width) - 16) / columns;
    const int n = entryCount();
    rowsTotal = ceilDiv(n, columns);
    visibleRows = static_cast<int>(bounds.height / kRowHeight);
    // A column fills the visible height before the next one starts. With 10 entries, 2 columns and
    // 8 visible rows, 5 rows become 8, so the first column holds entries 0 to 7 and the second 8
    // and 9. hitTest uses the same count and has to agree with it.
    rowsTotal = std::max(rowsTotal, visibleRows);
    // The wheel and clicks in the track can push scrollPos past the end; here it is pulled back.
    // With 20 rows, 8 of them visible, a position of 15 becomes 12.
    if (rowsTotal - scrollPos < visibleRows) scrollPos = std::max(0, rowsTotal - visibleRows);
    const float top = bounds.y + label.vOffset - kRowHeight * static_cast<float>(scrollPos);
    const std::vector<PresetListItem>& entries = list->entries();
    // Only the rows of the visible band are visited.
    const int firstRow = std::max(0, scrollPos - 1);
    const int lastRow = std::min(rowsTotal - 1, scrollPos + visibleRows + 1);
    for (int column = 0; column < columns; ++column) {
        for (int row = firstRow; row <= lastRow; ++row) {
            // Entries run down each column first, so the row at the same height one column to the
            // right is rowsTotal entries further on.
            const int index = column * rowsTotal + row;
            if (index >= n) break;
            const float y = top + kRowHeight * static_cast<float>(row);
            // Skips rows that are too far outside: a row is drawn if its top lies less than 8
            // pixels above the upper edge and more than 8 above the lower one.
            if (!(y > bounds.y - 8.0f && y < bounds.y + bounds.height - 8.0f)) continue;
            const PresetListItem& entry = entries[static_cast<std::size_t>(index)];
            paintCell(
                context,
                {bounds.x + static_cast<float>(column * width), y, static_cast<float>(width), kRowHeight},
                static_cast<float>(width), entry, list->isSelected(&entry));
        }
    }
    if (visibleRows < rowsTotal) {
        track = {bounds.x + static_cast<float>(columns * width) + 2.5f, bounds.y + 2.5f, 11.0f,
                 bounds.height - 5.0f};
        if (colours[kScrollBorder]) context.setColour(colours[kScrollBorder]);
        context.strokeRect(track, 1.0f);
        // With 10 of 40 rows visible and a track height of 201, the thumb takes a quarter of 200,
        // which is 50. The remaining 150 pixels are shared by 30 scroll positions, giving a
        // scrollStep of 5 pixels per row.
        const float thumbHeight =
            static_cast<float>(visibleRows) / static_cast<float>(rowsTotal) * (track.height - 1.0f);
        scrollStep = (track.height - 1.0f - thumbHeight) / static_cast<float>(rowsTotal - visibleRows);
        thumb = {track.x + 0.5f, track.y + 0.5f + static_cast<float>(scrollPos) * scrollStep, 10.0f,
                 thumbHeight};
        if (colours[kScrollBar]) context.setColour(colours[kScrollBar]);
        context.fillRect(thumb);
    } else {
        track = thumb = {};
        // A scrollStep of 0 means that there is no scroll bar; the mouse methods test it before
        // they look at track or thumb.
        scrollStep = 0.0f;
    }
}

// Gives up one row for the horizontal scroll bar: in auto mode regardless of the entries, in
// horizontal mode when they do not fit. With 10 rows, 3 columns and 35 entries, 30 places are too
// few and 9 rows remain.
void AM_View_PresetSelector::updateVisibleRows() {
    const int n = entryCount();
    visibleRows = static_cast<int>(bounds.height / kRowHeight);
    if (visibleRows != 0 && (scrollType == kAuto || (scrollType == kHorizontal && visibleRows * columns < n)))
        --visibleRows;
}

void AM_View_PresetSelector::paintHorizontal(AM_Context& context) {
    updateVisibleRows();
    // Leaves before the divisions by visibleRows below, which is 0 when the control is too low for
    // a row.
    if (visibleRows <= 0) return;
    const int n = entryCount();
    const bool scrolls = visibleRows * columns < n;
    // Here scrollPos counts columns, not rows. With 35 entries and 9 rows there are 4 columns in
    // all; showing 3 of them limits scrollPos to 1.
    const int totalColumns = ceilDiv(n, visibleRows);
    if (scrolls) {
        if (totalColumns < columns + scrollPos) scrollPos = std::max(0, totalColumns - columns);
    } else {
        scrollPos = 0;
    }
    // At scrollPos 1 with 9 rows, painting starts at entry 9, and of the 27 places the 26
    // remaining entries fill all but one.
    const int first = visibleRows * scrollPos;
    const int shown = std::min(visibleRows * columns, n - first);
    const int width = static_cast<int>(bounds.width) / columns;
    const std::vector<PresetListItem>& entries = list->entries();
    for (int i = 0; i < shown; ++i) {
        const int column = i / visibleRows, row = i % visibleRows;
        const float x = bounds.x + static_cast<float>(column * width);
        const float y = bounds.y + label.vOffset + kRowHeight * static_cast<float>(row);
        const PresetListItem& entry = entries[static_cast<std::size_t>(first + i)];
        context.pushClipRect();
        context.intersectClipRect({x, y, static_cast<float>(width), bounds.height});
        paintCell(context, {x, y, static_cast<float>(width), kRowHeight}, static_cast<float>(width), entry,
                  list->isSelected(&entry));
        context.popClipRect();
    }
    if (scrolls) {
        track = {bounds.x + 0.5f, bounds.y + bounds.height - 11.5f, bounds.width - 1.0f, 11.0f};
        if (colours[kScrollBorder]) context.setColour(colours[kScrollBorder]);
        context.strokeRect(track, 1.0f);
        // One step is the width of one column in the track. A track 201 wide with 4 columns gives
        // 50, so a thumb for 3 columns is 150 wide and reaches the end exactly at scrollPos 1.
        scrollStep = (track.width - 1.0f) / static_cast<float>(totalColumns);
        thumb = {track.x + 0.5f + static_cast<float>(scrollPos) * scrollStep, track.y + 0.5f,
                 static_cast<float>(columns) * scrollStep, 10.0f};
        if (colours[kScrollBar]) context.setColour(colours[kScrollBar]);
        context.fillRect(thumb);
    } else {
        track = thumb = {};
        scrollStep = 0.0f;
    }
}

// ---------------------------------------------------------------- hit test and scrolling

int AM_View_PresetSelector::hitTest(float x, float y) const {
    const int n = entryCount();
    int index = -1;
    if (horizontal) {
        if (visibleRows <= 0 || bounds.width <= 0.0f) return -1;
        // Adding scrollPos turns the visible column into the absolute one. In a control 300 wide
        // with 3 columns, a click at offset 150 with scrollPos 1 gives 1.5 + 1 = 2.5, so column 2.
        const int column = static_cast<int>(static_cast<float>(columns) * (x - bounds.x) / bounds.width +
                                            static_cast<float>(scrollPos));
        index = column * visibleRows + static_cast<int>((y - bounds.y) / rowHeight);
    } else {
        float usable = bounds.width;
        if (visibleRows < rowsTotal) usable -= 16.0f;
        const int width = static_cast<int>(usable) / columns;
        if (x > bounds.x + usable || width <= 0) return -1;
        // Has to equal the rowsTotal of paintVertical, or clicks in the second and later columns
        // would hit the wrong entry.
        const int perColumn = std::max(ceilDiv(n, columns), static_cast<int>(bounds.height / kRowHeight));
        // With 8 entries per column and no scrolling, a click on row 2 of the second column gives
        // 2 + 8 = entry 10.
        index = static_cast<int>((y - bounds.y) / kRowHeight) +
                perColumn * static_cast<int>((x - bounds.x) / static_cast<float>(width)) + scrollPos;
    }
    // Places after the last entry fall outside the range and count as blank.
    return index >= 0 && index < n ? index : -1;
}

// All four edges count as inside, so even an empty rectangle contains its own corner. Callers
// therefore check scrollStep before testing track or thumb.
static bool insideRect(const AM_Rect& r, float x, float y) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// A press on the thumb starts a drag and returns true. A press beside it moves by a page, or by
// one column in the horizontal layout, and returns false because no drag follows.
bool AM_View_PresetSelector::scrollInTrack(float x, float y) {
    if (scrollStep <= 0.0f) return false;
    if (insideRect(thumb, x, y)) {
        dragStart = {x, y};
        dragState = 1;
        return true;
    }
    const bool before = horizontal ? x < thumb.x : y < thumb.y;
    // Thumb height divided by pixels per row gives the rows on one page: 50 / 5 = 10 in the case
    // where 10 of 40 rows are visible.
    const int step = horizontal ? 1 : static_cast<int>(thumb.height / scrollStep);
    // Just the lower end is limited here; the next paint brings a position past the end back into
    // range.
    scrollPos = before ? std::max(0, scrollPos - step) : scrollPos + step;
    invalidate();
    return false;
}

void AM_View_PresetSelector::mouseWheel(float, float, uint32_t, float step) {
    // The fraction is dropped, so a step of 0.5 does not scroll.
    const int steps = static_cast<int>(step);
    if (horizontal) {
        // The preference is read on each wheel event, so a change takes effect at once. Without a
        // manager or a stored value the standard direction applies.
        const char* how = viewMan ? viewMan->readPreference("All", "Scroll Horizontal", 0) : nullptr;
        scrollPos += how && std::strcmp(how, "inverted") == 0 ? -steps : steps;
    } else {
        scrollPos -= steps;
    }
    scrollPos = std::max(0, scrollPos);
    invalidate();
}

void AM_View_PresetSelector::mouseDrag(float x, float y, uint32_t) {
    // mouseDown leaves 0 for a press that did not take the thumb. The first drag event turns it
    // into -1, and later ones are ignored until the next press.
    if (dragState == 0) {
        dragState = -1;
        return;
    }
    if (dragState != 1 || scrollStep <= 0.0f) return;
    if (horizontal) {
        // Scrolls by whole steps and moves dragStart by the same amount, so the remainder counts
        // towards the next event. With a step of 5, a move of 12 pixels scrolls by 2 and leaves 2
        // pixels over.
        const int n = static_cast<int>((x - dragStart.x) / scrollStep);
        if (n == 0) return;
        scrollPos = std::max(0, scrollPos + n);
        dragStart.x += static_cast<float>(n) * scrollStep;
    } else {
        int n = static_cast<int>((y - dragStart.y) / scrollStep);
        if (n == 0) return;
        const int rows = ceilDiv(entryCount(), columns);
        // The movement is limited before dragStart is advanced. Once an end is reached the start
        // point stays put, so the thumb does not begin to move back until the pointer returns to
        // it.
        n = std::max(n, -scrollPos);
        n = std::min(n, rows - visibleRows - scrollPos);
        scrollPos += n;
        dragStart.y += static_cast<float>(n) * scrollStep;
    }
    invalidate();
}

void AM_View_PresetSelector::onDoubleClick(float x, float y, uint32_t modifiers) {
    // The second of two quick clicks arrives as a double click. In the track it is passed on as
    // another press, so fast clicking keeps paging; the thumb is left out.
    if (scrollStep > 0.0f && insideRect(track, x, y) && !insideRect(thumb, x, y)) mouseDown(x, y, modifiers);
}

// Scrolls to the list's current preset. If the entries do not contain it, for example because
// another folder is shown, the position stays, the name is logged and the control is still
// repainted.
void AM_View_PresetSelector::makeCurrentPresetVisible() {
    if (!list) return;
    const auto [entry, index] = list->findCurrentPresetInList();
    if (!entry) {
        AM_printMessage("makeCurrentPresetVisible failed. name: %s%s (%s:%d)", list->currentName().c_str(),
                        list->currentExtension().c_str(), __FILE__, __LINE__);
        invalidate();
        return;
    }
    scrollToIndex(index);
    invalidate();
}

void AM_View_PresetSelector::scrollToIndex(int index) {
    // Before the first layout the number of visible rows is unknown and there is nothing to scroll
    // by.
    if (visibleRows == 0) return;
    if (horizontal) {
        // With 9 rows, 3 columns and scrollPos 0, entries 0 to 26 are visible. Entry 30 sets
        // scrollPos to 3, and the next paint lowers that if fewer than 3 columns would remain to
        // the right.
        if (index < scrollPos * visibleRows || index > (scrollPos + columns) * visibleRows - 1)
            scrollPos = index / visibleRows;
        return;
    }
    int fit = static_cast<int>(bounds.height / kRowHeight);
    if (scrollType == kAuto) --fit;
    // Uses the larger of the needed and the fitting rows, like the vertical layout, so that the
    // remainder below is the entry's row within its column.
    const int perColumn = std::max(ceilDiv(entryCount(), columns), fit);
    if (perColumn <= 0) return;
    const int row = index % perColumn;
    // Moves as little as possible: with 10 visible rows from position 0, row 15 becomes the last
    // visible one at position 6, while a row above the view becomes the first.
    if (row >= scrollPos + visibleRows)
        scrollPos = row - visibleRows + 1;
    else if (row < scrollPos)
        scrollPos = row;
}

// ---------------------------------------------------------------- mouse and keys

void AM_View_PresetSelector::clearSelectionAndBroadcast() {
    // Callers must have checked list. The message carries the list itself, which lets receivers
    // tell it from the selection changes of other lists.
    list->clearSelection();
    list->sendMessage(PresetListMessage::kSelectionChanged, 0, list);
    invalidate();
}

// Passes a preset name to the saver that registered through setCompanion; without one, or without
// a list, nothing happens.
void AM_View_PresetSelector::setCompanionName(const std::string& text) {
    if (!companion || !list) return;
    // The saver's field takes fewer bytes than the list's names may have.
    const std::size_t limit = list->nameLengthLimit() > 1 ? list->nameLengthLimit() - 1 : 0;
    std::string cut = text;
    if (limit && cut.size() >= limit) {
        try {
            cut = AM_STD::truncateUTF8(text, limit);
        } catch (const std::exception&) {
            // Used when the UTF-8 cut throws: the name is then cut by plain bytes, to 30 for a
            // limit of 31.
            cut = text.substr(0, limit - 1);
        }
    }
    companion(cut);
}

// Tests the scroll bar first, then the entry under the pointer, then the context menu; a click
// that remains goes to clickEntry or, on blank space, clears the selection.
bool AM_View_PresetSelector::mouseDown(float x, float y, uint32_t modifiers) {
    if (!list || !databaseUsable()) return false;
    // Resets what an earlier press left behind, so that an old thumb drag or entry cannot affect
    // this one.
    dragState = 0;
    hitEntry = nullptr;
    if (scrollStep > 0.0f && insideRect(track, x, y)) return scrollInTrack(x, y);
    const int index = hitTest(x, y);
    if (index >= 0) hitEntry = &list->entries()[static_cast<std::size_t>(index)];
    // The menu is built even over blank space, in which case hitEntry is null. The selection is
    // not changed by this branch.
    if (modifiers & kContext) {
        AM_Menu::Menu menu = buildContextMenu(x, y, modifiers, hitEntry);
        auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
        return manager ? manager->openMenu(x, y, modifiers & kControl ? AM_Menu::kShowAlternates : 0,
                                           std::move(menu))
                       : false;
    }
    if (index < 0) {
        clearSelectionAndBroadcast();
        return false;
    }
    return clickEntry(index, modifiers);
}

// Applies a click to a valid index: it loads, toggles or extends the selection, and then starts a
// drag if the entry ended up selected.
bool AM_View_PresetSelector::clickEntry(int index, uint32_t modifiers) {
    const std::vector<PresetListItem>& entries = list->entries();
    const PresetListItem& clicked = entries[static_cast<std::size_t>(index)];
    // Kept as a copy, since the reference may no longer be valid after a load and the path is what
    // identifies the entry afterwards.
    const std::filesystem::path clickedPath = clicked.path();
    const bool shift = modifiers & kShift, command = modifiers & kCommand;
    // True when neither or both modifiers are held; both cases count as a plain click.
    if (shift == command) {
        // A plain click on one of several selected entries neither loads nor reduces the
        // selection, so the whole group can be dragged.
        if (!(list->isSelected(&clicked) && selectedInList() >= 2)) {
            // Copied before the load for the same reason as the path, because the saver is given
            // the name afterwards.
            const std::string name = clicked.record().name;
            list->loadPreset(clicked);
            setCompanionName(name);
        }
    } else if (command) {
        if (list->isSelected(&clicked))
            list->removeFromSelection(&clicked, true);
        else
            list->addToSelection(&clicked, true);
    } else {
        selectRange(clicked);
        // selectRange changes the selection silently, entry by entry, so one message is sent for
        // the whole range.
        list->sendMessage(PresetListMessage::kSelectionChanged, 0, list);
    }
    invalidate();
    // A load may have rebuilt the entries: find the clicked one again by its path.
    const PresetListItem* now = list->findEntryByPath(clickedPath);
    hitEntry = now;
    // A command click that has just deselected the entry ends here, as does an entry that vanished
    // during the load.
    if (!now || !list->isSelected(now) || !databaseReady()) return false;
    dragModifiers = modifiers;
    ++dragStarts;
    PresetViewDrags::begin(viewMan, this);
    return true;
}

// Shift-click on an entry. The selection's order matters: a selected entry shrinks the selection
// back to itself, and an unselected one extends it from the current preset.
void AM_View_PresetSelector::selectRange(const PresetListItem& clicked) {
    const std::vector<PresetListItem>& entries = list->entries();
    const PresetListItem* current = list->findCurrentPresetInList().first;
    // With no current preset to extend from, the clicked entry is simply added; it is then the
    // last one, so the loop below removes nothing.
    if (!current && !list->isSelected(&clicked)) list->addToSelection(&clicked, false);
    if (list->isSelected(&clicked)) {
        const std::filesystem::path target = clicked.path();
        // Removes from the end until the clicked entry is last: a selection of A, B, C, D with a
        // click on B leaves A, B.
        while (!list->selection().empty() && list->selection().back() != target) {
            const std::filesystem::path last = list->selection().back();
            const PresetListItem* e = list->findEntryByPath(last);
            // A path without an entry cannot be removed this way, and stopping here keeps the loop
            // from running forever.
            if (!e) break;
            list->removeFromSelection(e, false);
        }
        return;
    }
    if (!current) return;
    std::vector<const PresetListItem*> range;
    bool clickedFirst = false;
    // Collects the stretch between the clicked and the current entry in list order, whichever
    // comes first, and stops at the second of the two.
    for (const PresetListItem& e : entries) {
        const bool isClicked = &e == &clicked, isCurrent = &e == current;
        if (range.empty()) {
            if (!isClicked && !isCurrent) continue;
            clickedFirst = isClicked;
            range.push_back(&e);
            if (isClicked && isCurrent) break;
            continue;
        }
        range.push_back(&e);
        if (isClicked || isCurrent) break;
    }
    // Puts the current preset first and the clicked entry last. With C current and a click on A,
    // the collected A, B, C becomes C, B, A, so a later shift-click can shrink it from the clicked
    // end.
    if (clickedFirst) std::reverse(range.begin(), range.end());
    for (const PresetListItem* e : range) {
        // Removing before adding moves an entry that was already selected to its new place at the
        // end, so the range stays in one piece.
        list->removeFromSelection(e, false);
        list->addToSelection(e, false);
    }
}

// Returns true for a key that was used and false for one that others may handle. The arrows load
// presets directly instead of moving a separate cursor.
bool AM_View_PresetSelector::handleValueKey(int32_t key, uint32_t modifiers) {
    if (!list || !databaseUsable()) return false;
    if (key == kKeyUp || key == kKeyDown) {
        if (key == kKeyUp)
            list->loadPreviousPreset();
        else
            list->loadNextPreset();
        // Scrolling below depends on visibleRows, which is brought up to date first.
        updateVisibleRows();
        makeCurrentPresetVisible();
        setCompanionName(list->currentName());
        return true;
    }
    if (key == kKeyLeft || key == kKeyRight) {
        if (columns < 2) return false;
        const auto [current, index] = list->findCurrentPresetInList();
        if (!current || visibleRows <= 0) return false;
        // In the horizontal layout neighbouring columns are visibleRows entries apart: with 9
        // rows, entry 12 leads to 3 on the left and 21 on the right. A target outside the list is
        // refused, without wrapping round.
        const int target = key == kKeyLeft ? index - visibleRows : index + visibleRows;
        if (target < 0 || target >= entryCount()) return false;
        list->loadPreset(list->entries()[static_cast<std::size_t>(target)]);
        // The target is one column away, so moving the view by a single column is enough if the
        // current preset was visible.
        if (target < scrollPos * visibleRows)
            --scrollPos;
        else if (target >= (columns + scrollPos) * visibleRows)
            ++scrollPos;
        setCompanionName(list->currentName());
        invalidate();
        return true;
    }
    // Command (Alt here) as the product has it, and Control as every Linux program has it.
    const bool exact = modifiers == kCommand || modifiers == kControl;
    if ((key == 'C' || key == 'c') && exact) {
        if (list->selection().empty() || !databaseReady()) return false;
        AM_Clipboard::Content content;
        list->toClipboardItems(list->selection(), content);
        PresetViewDrags::copyToClipboard(viewMan, content);
        return true;
    }
    if ((key == 'V' || key == 'v') && exact) {
        if (!databaseReady()) return false;
        if (std::optional<AM_Clipboard::Content> content = PresetViewDrags::pasteContent(viewMan))
            list->pasteFromClipboard(list->selectedFolder(), *content);
        // The key counts as used even when the clipboard had nothing to paste.
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- edit menu and commands

void AM_View_PresetSelector::buildEditMenu(float x, float y, bool open) {
    // With open set, this level creates the popup and shows it at the end. The base class is
    // called with false, so it adds its items to the same menu without opening another.
    if (open && viewMan) AM_openEditMenu(*this, x, y);
    if (viewMan) {
        viewMan->addMenuItem(0, 0, "-", nullptr, AM_Menu::kSeparatorFlag);
        static const char* const kTitles[4] = {"1 Column", "2 Cols", "3 Cols", "4 Cols"};
        // The low half is 5 and the high half is the column count, so 3 columns give 5 + 3 * 65536
        // = 196613, which handleEditCommand splits again.
        for (uint32_t n = 1; n <= 4; ++n)
            viewMan->addMenuItem(0, 5 + 65536 * n, kTitles[n - 1], nullptr,
                                 static_cast<int32_t>(n) == columns ? AM_Menu::kChecked : 0);
    }
    AM_ViewControl::buildEditMenu(x, y, false);
    if (open && viewMan) viewMan->showPopupMenu();
}

bool AM_View_PresetSelector::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                               void* pointer) {
    // Done before the test of chosen, so the outline also disappears when the menu is dismissed.
    if (menuEntry) {
        menuEntry = nullptr;
        invalidate();
    }
    if (!chosen) return true;
    const uint32_t low = item & 0xFFFFu, high = item >> 16;
    if (mode == 0 && low == 5 && high >= 1 && high <= 4) {
        setColumns(static_cast<int32_t>(high));
        invalidate();
        // The base class still receives the command after the columns have been set.
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
    if (mode == 0 && low == 7) {
        sendToHost(0, 33, 4096, this);
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- script properties

int AM_View_PresetSelector::listProperties(AM_ViewProperty* out, int capacity) {
    int n = 0;
    // Leaves out the two own properties while a script is being written, when writeProperties
    // prints them itself, and when the caller's array has no room for both.
    if (!writingScript && capacity >= 2) {
        out[n++] = AM_ViewProperty::makeInt("Columns", &columns, 1, 10, 1);
        out[n++] = AM_ViewProperty::makeInt("ScrollType", &scrollType, 0, 2, 0, kScrollTypeNames);
    }
    // The inherited properties are added as a complete block or not at all, so the array cannot
    // overflow.
    if (capacity - n >= kPropertyCount) n += describeProperties(out + n);
    return n;
}

void AM_View_PresetSelector::writeProperties(std::FILE* file) {
    // The two own properties are written below in their own form, not as inspector records.
    writingScript = true;
    AM_ViewControl::writeProperties(file);
    writingScript = false;
    if (!file) return;
    label.write(file, name, "mLabelText");
    // The property names and the words for the scroll type have to match what readProperty
    // compares, or a saved script would lose these settings.
    std::fprintf(file, "\nPROPERTY control='%s' name='Columns' id='1' value='%d'", name, columns);
    std::fprintf(file, "\nPROPERTY control='%s' name='ScrollType' id='1' value='%s'", name,
                 scrollType == kHorizontal ? "horizontal"
                 : scrollType == kAuto     ? "auto"
                                           : "vertical");
}

void AM_View_PresetSelector::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (!propertyName) return;
    const char* text = value ? value : "";
    const std::string key = propertyName;
    // The label gets the first look at each property. The empty branch is intended: a key it has
    // taken must not reach the tests below.
    if (label.read(key, text, "mLabelText", std::string::npos)) {
    } else if (key == "Columns") {
        // Starts from the present count, so text that is not a number leaves the columns
        // unchanged.
        int32_t count = columns;
        std::sscanf(text, "%d", &count);
        setColumns(count);
        // Works the direction out again from the type. As ScrollType does the same from the
        // columns, the two properties can stand in either order in a script.
        setScrollType(scrollType);
    } else if (key == "ScrollType") {
        // An unknown word matches none of the three and leaves the scroll type as it was.
        if (std::strcmp(text, "horizontal") == 0)
            setScrollType(kHorizontal);
        else if (std::strcmp(text, "vertical") == 0)
            setScrollType(kVertical);
        else if (std::strcmp(text, "auto") == 0)
            setScrollType(kAuto);
    } else {
        AM_ViewControl::readProperty(propertyName, id, value);
    }
}

AM_ViewControl* AM_View_PresetSelector::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                                      float dy) {
    AM_ViewControl* clone = AM_ViewControl::cloneChildren(withSiblings, newParent, dx, dy);
    // The base class makes the clone; the label's look is added here if the result is a selector,
    // and a null result passes through unchanged.
    if (auto* selector = dynamic_cast<AM_View_PresetSelector*>(clone)) {
        label.copyLook(selector->label);
        selector->invalidate();
    }
    return clone;
}

void AM_View_PresetSelector::listPreferences(std::vector<const AM_ViewPreferenceItem*>& out) {
    // Offered just in the horizontal layout, the one in which mouseWheel reads this preference.
    if (horizontal) out.push_back(&kScrollHorizontalPreference);
}

bool AM_View_PresetSelector::isListeningToPreference(const char* preference) const {
    return horizontal && preference && std::strcmp(preference, "Scroll Horizontal") == 0;
}

// ---------------------------------------------------------------- ports and messages

void AM_View_PresetSelector::connectParameterPort(int port, const ParameterInfo* info) {
    // Connecting the preset parameter also decides which list is shown, since its long name
    // becomes the list name.
    if (port == 0 && info) {
        listName = info->longName;
        const std::string type = PresetViewText::typeNameOf(info->shortName);
        if (AM_View_Interface* vi = getViewInterface()) {
            // A list that already exists under this name is reused, so several controls connected
            // to the same parameter share one. For a new list, the parameter's maxValue is passed
            // on as a length.
            if (!vi->findPresetList(listName.c_str()))
                vi->addModulePresetList(listName.c_str(), type.c_str(), 2,
                                        static_cast<std::uint64_t>(info->maxValue));
        }
        list = findList();
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_PresetSelector::renameEnded(int32_t cancelled) {
    (void)cancelled; // a cancelled input left the old name in the buffer
    AM_printMessage("rename preset '%s'", renameBuffer);
    // The entries may have been rebuilt while the name was typed: find the preset again.
    const PresetListItem* entry = list ? list->findEntryByPath(renamePath) : nullptr;
    // Nothing is renamed if the preset has vanished, the name is blank or it has not changed. The
    // last case also covers a cancelled input.
    if (!entry || !PresetViewText::hasNonBlank(renameBuffer) || entry->record().name == renameBuffer) {
        AM_printMessage("zero length or same name - preset rename discarted");
        invalidate();
        return;
    }
    // Has to be found out before the rename, because the entry pointer cannot be relied on
    // afterwards.
    const bool wasCurrent = list->findCurrentPresetInList().first == entry;
    hitEntry = nullptr; // the rename rebuilds the entries
    list->renamePreset(*entry, renameBuffer);
    if (wasCurrent) makeCurrentPresetVisible();
    invalidate();
}

void AM_View_PresetSelector::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    using namespace PresetListMessage;
    switch (kind) {
    case kMsgTextInputEnded:
        // pendingInput tells which question the finished text input belongs to. It is cleared in
        // any case, so a later input is not mistaken for a rename.
        if (pendingInput == kRenameKind) renameEnded(index);
        pendingInput = 0;
        return;
    case kListChanged:
    case kContentChanged: {
        const char* named = AM_messagePayload<const char>(kind, data);
        // The payload names the list that changed; messages about other lists go on to the base
        // class without a repaint here.
        if (!list || !named || listName != named) break;
        // A non-zero index asks for the current preset to be shown. With 0 the view stays where it
        // is, apart from the correction for a list that has become shorter.
        if (index != 0) {
            makeCurrentPresetVisible();
        } else if (visibleRows != 0) {
            const int n = entryCount();
            if (!horizontal) {
                // With 10 fitting and visible rows at position 20, a list reduced to 25 rows fails
                // the test 25 < 20 + 10 - 1, so the position moves back to 15 and the last page is
                // full.
                const int rows = ceilDiv(n, columns);
                int fit = static_cast<int>(bounds.height / kRowHeight);
                if (scrollType == kAuto) --fit;
                if (rows < fit)
                    scrollPos = 0;
                else if (rows < scrollPos + visibleRows - 1)
                    scrollPos = rows - fit;
            } else if (n <= (scrollPos + columns) * visibleRows) {
                // With 9 rows, 3 columns and 30 entries, 30 / 9 - 3 + 1 = 1, which shows the last
                // three of four columns. visibleRows was checked above, so the division is valid.
                scrollPos = std::max(0, n / visibleRows - columns + 1);
            }
        }
        invalidate();
        return;
    }
    case kMsgGuiInitialised:
        // The list may not have existed yet when the port was connected, so the lookup is repeated
        // once the GUI is up.
        if (!list) list = findList();
        invalidate();
        break;
    case kFoldersChanged:
    case kScanWriting:
        invalidate();
        break;
    case kSelectionChanged:
        // Reacts to its own list alone, and just for a single selected preset; with several
        // selected, jumping to the current one would disturb the view while a range is being
        // built.
        if (data == list && list && list->selection().size() == 1) makeCurrentPresetVisible();
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}
