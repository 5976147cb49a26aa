// Painting the palette: background, headings, cells with icons, texts and fold corners, and the
// drag image.
#include "patching/AM_View_Palette.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cstdio>
#include <cstring>

namespace {

// Touching edges count as inside, so an item that exactly fills the palette passes. One that
// sticks out on any side fails, and paint() then leaves it out whole instead of drawing the part
// that fits.
bool paletteRectInside(const PaletteItem& item, const AM_Rect& b) {
    return item.x >= b.x && item.y >= b.y && item.x + item.width <= b.x + b.width &&
           item.y + item.height <= b.y + b.height;
}

// The colour at opacity, through a temporary copy so that the shared colour stays as it is.
void paletteSetColour(AM_Context& context, const AM_Colour* colour, float opacity) {
    context.setColourRGBA(colour->getRed(), colour->getGreen(), colour->getBlue(),
                          colour->getAlpha() * opacity);
}

// A value ÷ (max − min) frame position, 0 for an empty range.
float paletteChoiceFrame(const PaletteItem& item) {
    // With minimum 0, maximum 4 and value 3 the frame position is 0.75; value 4 gives 1.
    const int32_t range = item.maximum - item.minimum;
    if (range == 0) return 0.0f;
    return static_cast<float>(item.value) / static_cast<float>(range);
}

} // namespace

// The result can be null when none of the colours is set, so callers test it before they draw
// text.
AM_Colour* AM_View_Palette::textColour(bool selected) const {
    if (selected && getColour(kCellTextSelect)) return getColour(kCellTextSelect);
    if (AM_Colour* header = getColour(kHeaderText)) return header;
    return getColour(kCellText);
}

void AM_View_Palette::paint(AM_Context& context) {
    // setupItems() runs on demand here, before the loop below reads the item rectangles. Comparing
    // bounds with layoutBounds catches a moved or resized palette without the resizing code having
    // to report it.
    if (customisationsPending || !laidOut || hasEditFlag() || bounds.x != layoutBounds.x ||
        bounds.y != layoutBounds.y || bounds.width != layoutBounds.width ||
        bounds.height != layoutBounds.height)
        setupItems();
    if (AM_Graphic* background = getGraphic(kGraphicBackground))
        background->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (AM_Colour* back = getColour(kBackground)) {
        context.setColour(back);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = getColour(kBorder)) {
        context.setColour(border);
        // Half a unit on each side is half the line width, so a stroke centred on this rectangle
        // stays within bounds: a palette 100 wide is stroked from 0.5 to 99.5 and covers 0 to 100.
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    for (PaletteItem* item : items) {
        // A skipped cell also skips the icon lookup, since that happens in paintCell().
        if (item->opacity <= 0.0f || !paletteRectInside(*item, bounds)) continue;
        if (item->kind == PaletteItem::kGroupHead)
            paintHeading(context, *item);
        else if (!item->isHiddenFoldItem())
            paintCell(context, *item);
    }
}

void AM_View_Palette::paintHeading(AM_Context& context, const PaletteItem& item) {
    const AM_Rect r{item.x, item.y, item.width, item.height};
    if (AM_Colour* back = getColour(kHeaderBack)) {
        paletteSetColour(context, back, item.opacity);
        context.fillRect(r);
    }
    // The header colour comes first here and the cell colour stands in for it. With neither, the
    // heading keeps its background and has no text.
    AM_Colour* text = getColour(kHeaderText) ? getColour(kHeaderText) : getColour(kCellText);
    if (!text) return;
    paletteSetColour(context, text, item.opacity);
    context.setFontSize(config.headingFontSize);
    // At most 30 bytes, never ending inside a character.
    char shown[31];
    std::size_t n = strnlen(item.label, sizeof shown - 1);
    // n is 30 for a label of 30 bytes or more, so label[30] is the terminator or the first byte
    // cut off. A UTF-8 continuation byte there means that the cut fell inside a character, and n
    // steps back to its lead byte, which is dropped too. With a two-byte character at bytes 29 and
    // 30, n ends at 29.
    if (n == sizeof shown - 1)
        while (n > 0 && (static_cast<unsigned char>(item.label[n]) & 0xc0u) == 0x80u)
            --n;
    std::memcpy(shown, item.label, n);
    shown[n] = '\0';
    // Any alignment other than right or centre ends up left here, while paintCell() falls back to
    // centre.
    const int align = item.valueAlign == PaletteItem::kAlignRight    ? 2
                      : item.valueAlign == PaletteItem::kAlignCenter ? 1
                                                                     : 0;
    context.drawText(shown, {r.x + config.labelInsetX, r.y, r.width - 2.0f * config.labelInsetX, r.height},
                     align, true);
}

// Background, icon, text and fold corner are drawn in this order, so each later part lies over the
// earlier ones. The item is not const because the icon that is found is kept in it.
void AM_View_Palette::paintCell(AM_Context& context, PaletteItem& item) {
    const Settings& s = config;
    const AM_Rect r{item.x, item.y, item.width, item.height};
    const int align = item.valueAlign == PaletteItem::kAlignLeft    ? 0
                      : item.valueAlign == PaletteItem::kAlignRight ? 2
                                                                    : 1;
    // Only toggles change their background when selected, and only if that colour is set. Other
    // kinds show selection through the icon's alpha and the text colour.
    AM_Colour* back = item.kind == PaletteItem::kToggle && item.selected && getColour(kCellBackSelect)
                          ? getColour(kCellBackSelect)
                          : getColour(kCellBack);
    if (back) {
        paletteSetColour(context, back, item.opacity);
        context.fillRect(r);
    }
    // The lookup runs until it succeeds: first the prefixed label with ".svg", then without it. If
    // both fail, the icon stays null, the label is drawn as text and the next paint asks again.
    if (!item.icon && viewMan) {
        char iconName[80];
        std::snprintf(iconName, sizeof iconName, "%s%s.svg", s.graphicsPrefix, item.label);
        item.icon = viewMan->getGraphic(iconName);
        if (!item.icon) {
            std::snprintf(iconName, sizeof iconName, "%s%s", s.graphicsPrefix, item.label);
            item.icon = viewMan->getGraphic(iconName);
        }
    }
    if (item.icon) {
        // For a choice the icon itself shows the value, one frame position per value; other kinds
        // use their stored phase.
        const float frame = item.kind == PaletteItem::kChoice ? paletteChoiceFrame(item) : item.iconPhase;
        // The setting is a percentage: 40 with an item opacity of 0.5 draws an unselected icon at
        // 0.2.
        const float alpha = item.selected ? 1.0f : s.unselectedIconAlpha / 100.0f;
        item.icon->drawFrame(context, r, frame, 0.0f, alpha * item.opacity);
    }
    const bool valued = item.kind == PaletteItem::kChoice || item.kind == PaletteItem::kInteger;
    // A choice with an icon and the default label mode gets no text, since its frame already tells
    // the value. An integer always comes in here because its number has to be drawn.
    if (!item.icon || item.showLabel != PaletteItem::kLabelDefault || item.kind == PaletteItem::kInteger) {
        const AM_Rect inner{r.x + s.labelInsetX, r.y + s.labelInsetY, r.width - 2.0f * s.labelInsetX,
                            r.height - 2.0f * s.labelInsetY};
        AM_Colour* text = textColour(item.selected);
        float shift = 0.0f;
        if (text) paletteSetColour(context, text, item.opacity);
        if (!valued) context.setFontSize(s.labelFontSize);
        const float line = context.getFontSize() + 2.0f;
        switch (item.showLabel) {
        case PaletteItem::kLabelDefault:
            // Valued items show just their value in this mode, so the label is left to the other
            // kinds.
            if (!valued && text) context.drawText(item.label, inner, align, true);
            break;
        case PaletteItem::kLabelTop:
            if (text) context.drawText(item.label, {inner.x, inner.y, inner.width, line}, align, true);
            // A label at the top pushes the value down by this offset, and one at the bottom
            // pushes it up, so that the two keep apart.
            shift = s.integerLabelOffset;
            break;
        case PaletteItem::kLabelMiddle:
            if (text) context.drawText(item.label, inner, align, true);
            break;
        case PaletteItem::kLabelBottom:
            if (text)
                context.drawText(item.label, {inner.x, inner.y + inner.height - line, inner.width, line},
                                 align, true);
            shift = -s.integerLabelOffset;
            break;
        default:
            break;
        }
        if (valued && text) {
            char value[32] = {};
            if (item.kind == PaletteItem::kChoice) {
                context.setFontSize(s.menuFontSize);
                // The name table has no count; an empty name ends it. Each name before the wanted
                // one must therefore be checked before that one is read. With names "A", "B", ""
                // and value 4, the walk stops at k = 2 and the text stays empty.
                bool inRange = item.valueNames && item.value >= 0;
                for (int32_t k = 0; inRange && k < item.value; ++k)
                    if (!item.valueNames[k][0]) inRange = false;
                if (inRange && item.valueNames[item.value][0])
                    std::snprintf(value, 31, "%s", item.valueNames[item.value]);
            } else {
                context.setFontSize(s.integerFontSize);
                std::snprintf(value, sizeof value, "%d", static_cast<int>(item.value));
            }
            context.drawText(value, {inner.x, inner.y + shift, inner.width, inner.height}, align, true);
        }
    }
    if (item.isFoldItem()) {
        const float a = s.arrowSize;
        // A square in the lower right corner: a cell of 60 by 40 at 0, 0 with arrowSize 8 gives
        // 52, 32, 8, 8.
        const AM_Rect corner{r.x + r.width - a, r.y + r.height - a, a, a};
        if (AM_Graphic* arrow = getGraphic(kGraphicArrowDown)) {
            arrow->drawFrame(context, corner, 0.0f, 0.0f, 1.0f);
        } else if (AM_Colour* background = getColour(kBackground)) {
            context.setColour(background);
            context.fillRect(corner);
            context.strokeRect({corner.x + 1.0f, corner.y + 1.0f, a - 2.0f, a - 2.0f}, 1.0f);
        }
    }
}

void AM_View_Palette::paintInZLayer(AM_Context& context) {
    // armed is an index into items, so it is checked against the current size before use; a
    // negative or outdated one draws nothing.
    if (!dragImageShown || armed < 0 || static_cast<std::size_t>(armed) >= items.size()) return;
    const PaletteItem& item = *items[static_cast<std::size_t>(armed)];
    // The icon may have been filled in by paintCell(). An item without one is dragged as its
    // label.
    if (item.icon) {
        item.icon->drawFrame(context, dragRect, item.iconPhase, 0.0f, 1.0f);
        return;
    }
    context.setColourHex(0xff8800ffu);
    context.drawText(item.label, dragRect, 1, true);
}
