// The preferences page's paint: the group headers with their expand buttons, each preference's name and
// value box, and the scroll bar.
#include "layout/AM_View_PreferencesMenu.h"

#include "foundation/AM_PreferenceRecord.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_IViewMan.h"
#include "layout/AM_View_Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Draws the page from top to bottom and records, as it goes, where a press will count. It first
// refreshes the layout and the scroll range, then walks the groups inside a clip rectangle,
// carrying a running height that starts at the scroll offset. On the way it fills each drawn
// group's expandButton and the list valueBoxes, which mouseDown reads later. The scroll bar comes
// last, outside the clip, with its thumb placed by thumbGeometry.
AM_Rect prefsInset(const AM_Rect& r, float by) {
    return {r.x + by, r.y + by, r.width - 2.0f * by, r.height - 2.0f * by};
}

} // namespace

void AM_View_PreferencesMenu::paint(AM_Context& context) {
    AM_Tree* root = viewMan ? viewMan->getRootControl() : nullptr;
    auto* info =
        dynamic_cast<AM_View_Label*>(root ? findDescendantByName(root, "PreferencesMenuInfo") : nullptr);
    // Emptied on every paint; a row for the base latency further down puts the hint back, so it
    // disappears together with that row.
    if (info) info->setText("");
    // The order counts: clampScroll needs the content rectangle and row height that layout sets.
    // The boxes are then cleared, so that no press can hit a row of an earlier paint.
    layout();
    clampScroll();
    context.setFontSize(getFontSize());
    valueBoxes.clear();

    // Takes the page's own colour, else the manager's colour of the given name. The result can
    // still be null, which is why fill, frame and the text blocks test for it.
    auto colourOr = [&](int slot, const char* fallback) -> AM_Colour* {
        AM_Colour* c = getColour(slot);
        return c || !fallback || !viewMan ? c : viewMan->findColour(fallback);
    };
    AM_Colour* border = colourOr(kBorder, "black");
    AM_Colour* text = colourOr(kText, "red");
    AM_Colour* headerText = colourOr(kHeaderTextColour, "black");
    AM_Colour* header = colourOr(kHeaderColour, "white");
    AM_Colour* nameColour = colourOr(kPropertyNameColour, "white");
    auto fill = [&](AM_Colour* c, const AM_Rect& r) {
        if (!c) return;
        context.setColour(c);
        context.fillRect(r);
    };
    auto frame = [&](AM_Colour* c, const AM_Rect& r) {
        if (!c) return;
        context.setColour(c);
        context.strokeRect(r, 1.0f);
    };

    const float left = bounds.x, top = bounds.y, pad = static_cast<float>(padding);
    const AM_Rect pane{contentRect.x - pad, contentRect.y, contentRect.width + 2.0f * pad,
                       contentRect.height};
    fill(getColour(kBackgroundScrollPane), pane);
    frame(getColour(kBorderScrollPane), pane);
    context.pushClipRect();
    // Leaves 6 units free at the top and 2 at the bottom, the same limits as shownTop and
    // shownBottom below. The two must agree, or hidden rows would take presses.
    context.intersectClipRect(
        {contentRect.x, contentRect.y + 6.0f, contentRect.width, contentRect.height - 8.0f});
    const float shownTop = contentRect.y + 6.0f, shownBottom = contentRect.y + contentRect.height - 2.0f;

    const float fontSize = getFontSize();
    // Counted from the control's top edge. A negative scroll offset moves everything up: with a
    // gap of 5 and an offset of -30 the first header starts at -25.
    float y = gapYRow + scrollOffset;
    for (PreferencesMenuGroup& group : groups) {
        if (group.rows.empty()) continue;
        const AM_Rect head{left + pad, top + y, headerWidth, headerHeight};
        fill(header, prefsInset(head, 1.0f));
        frame(border, prefsInset(head, 0.5f));
        if (headerText) {
            context.setColour(headerText);
            context.setFontSize(headerFontSize);
            AM_Rect textRect{head.x, head.y + static_cast<float>(headerTextVOffset), head.width, head.height};
            if (headerTextAlignment == 0) textRect.x += headerFontSize * 0.5f;
            context.drawText(group.name.c_str(), textRect, headerTextAlignment, true);
            if (underlineLength > 0.0f)
                context.drawLine(
                    {textRect.x, head.y + head.height - 0.5f + underlineOffsetY},
                    {textRect.x + underlineLength, head.y + head.height - 0.5f + underlineOffsetY},
                    underlineWidth);
            // The header has its own font size; the rows below need the page's again.
            context.setFontSize(fontSize);
        }
        // Reset first, so that a page without expand buttons leaves a width of zero, which
        // mouseDown takes as no button.
        group.expandButton = {};
        if (showExpandButtons) {
            const float side = headerHeight * expandButtonSizeFactor;
            group.expandButton = {head.x + head.width - side, head.y + (head.height - side) * 0.5f, side,
                                  side};
            frame(headerText, group.expandButton);
            if (AM_Graphic* g = getGraphic(2))
                g->drawFrame(context, group.expandButton, group.expanded ? 1.0f : 0.0f, 0, 1);
        }
        // Tested after the button is placed, so that a collapsed group can still be opened.
        if (!group.expanded) {
            y += headerHeight + gapYRow;
            continue;
        }
        float rowY = y + headerHeight + gapYRow;
        for (AM_PreferenceRecord* record : group.rows) {
            // Name and value share the row's height, so that their texts share one line.
            const float rowBoxHeight = fontSize * rowHeightFactor;
            AM_Rect nameBox{left + propertyNameOffsetX + pad, top + rowY + getVerticalOffset(),
                            propertyNameWidth, rowBoxHeight};
            char shown[48];
            // The star is added only when the label that explains it exists. The text is cut to 47
            // characters, star included.
            const bool latency = std::strcmp(record->name, "BaseLatencyBuffer16") == 0 && info;
            std::snprintf(shown, sizeof shown, latency ? "* %s" : "%s", shownName(*record));
            if (latency) info->setText(kLatencyHintText);
            if (nameColour) {
                context.setColour(nameColour);
                AM_Rect textRect = nameBox;
                if (nameTextAlignment == 0) textRect.x += fontSize * 0.5f;
                context.drawText(shown, textRect, nameTextAlignment, true);
            }
            if (getControlFlags() & kEditFlag) frame(viewMan ? viewMan->findColour("red") : nullptr, nameBox);
            if (record->descriptorState != -1 || record->valueNameCount > 0) {
                const AM_Rect box{left + propertyNameOffsetX + propertyNameWidth + gapXColumn + pad,
                                  top + rowY, valueWidth, rowBoxHeight};
                fill(getColour(kBackground), prefsInset(box, 1.0f));
                frame(border, box);
                if (text) {
                    context.setColour(text);
                    context.drawText(shownValue(*record),
                                     {box.x, box.y + getVerticalOffset(), box.width, box.height},
                                     valueTextAlignment, true);
                }
                // The pressable row runs from the name to one unit past the value box. With the
                // page at x 0, padding 1, name offset 10, name width 100, column gap 10 and a
                // value width of 70, the name starts at 11 and the box at 121, so the row is 121 +
                // 70 + 1 - 11 = 181 wide.
                const float rowLeft = nameBox.x - left;
                // A row scrolled out of the pane takes no press.
                if (box.y + box.height > shownTop && box.y < shownBottom)
                    valueBoxes.push_back(
                        {{box.x - left - 1.0f, box.y - top - 1.0f, box.width + 2.0f, box.height + 2.0f},
                         record,
                         {rowLeft, box.y - top - 1.0f, box.x + box.width + 1.0f - left - rowLeft,
                          box.height + 2.0f}});
            }
            // The row height includes the gap: at font size 10 the boxes are 12 high and follow
            // each other every 17.
            rowY += rowHeight;
        }
        y = rowY + gapYRow * 0.5f;
    }
    // Must pair with the push above before the early return below, and the scroll bar lies to the
    // right of the clipped area.
    context.popClipRect();

    // The scroll bar, when there is something to scroll: up button, track with its thumb, down button.
    if (!scrolls()) return;
    const float w = scrollbarWidth, barX = left + scrollbarOffsetX + headerWidth + 2.0f * pad;
    const AM_Rect up{barX, top, w, w}, down{barX, top + bounds.height - w, w, w};
    // The track keeps a distance of 0.2 of the bar's width from both buttons.
    const AM_Rect track{barX, top + 1.2f * w, w, bounds.height - 2.4f * w};
    frame(border, up);
    if (AM_Graphic* g = getGraphic(0)) g->drawFrame(context, up, 0, 0, 1);
    fill(getColour(kScrollbarBG), prefsInset(track, 1.0f));
    frame(border, track);
    const auto [thumbTop, thumb] = thumbGeometry();
    // The same inset as in thumbGeometry, whose top is relative to the control; hence the page's
    // top is added when the thumb is drawn.
    const AM_Rect inner = prefsInset(track, 0.15f * w);
    fill(getColour(kScrollbarHandle), {inner.x, top + thumbTop, inner.width, thumb});
    frame(border, down);
    if (AM_Graphic* g = getGraphic(1)) g->drawFrame(context, down, 0, 0, 1);
}
