// The palette's layout (setupItems) and its animation (timer).
#include "patching/AM_View_Palette.h"

#include "foundation/AM_Log.h"
#include "patching/AM_PaletteGrid.h"
#include "patching/iPaletteClient.h"

#include <algorithm>
#include <cmath>

// Places the first client's items in cells and moves them there over time. setupItems() builds or
// refreshes the list, counts what each group has to show, places the items on one grid per group,
// flows the groups into lines and then turns the group-relative targets into control coordinates;
// the order matters because later passes use the earlier results. It sets targets and sizes, while
// animate(), called from timer(), brings position and opacity towards their goals step by step. In
// edit mode the items jump to their targets at once.
int AM_View_Palette::columnCount() const {
    const float pitch = config.marginX + config.cellWidth;
    // With a margin of 2 and cells of 20 the pitch is 22, so a width of 112 gives 110 / 22 = 5
    // columns. A pitch of zero or less skips the division, and the result is at least 1.
    const float fit = pitch > 0.0f ? std::floor((bounds.width - config.marginX) / pitch) : 1.0f;
    return std::max(1, static_cast<int>(fit));
}

void AM_View_Palette::applyCustomisation(PaletteItem& item, const PaletteItem& custom) const {
    item.column = custom.column;
    item.row = custom.row;
    item.showLabel = custom.showLabel;
    item.valueAlign = custom.valueAlign;
}

void AM_View_Palette::buildItemList() {
    iPaletteClient* client = firstClient();
    const std::vector<std::string>& groupNames = client->getNames();
    groupHeads.clear();
    items.clear();
    for (std::size_t g = 0; g < groupNames.size(); ++g) {
        auto head = std::make_unique<PaletteItem>();
        head->identifier = 0;
        head->group = static_cast<int32_t>(g);
        head->setLabel(groupNames[g].c_str());
        head->kind = PaletteItem::kGroupHead;
        head->visible = false;
        head->enabled = true;
        head->selected = false;
        head->iconPhase = 1.0f;
        items.push_back(head.get());
        groupHeads.push_back(std::move(head));
    }
    // The list holds addresses inside the client's container, so they stay usable only while that
    // container keeps its elements in place.
    for (PaletteItem& item : client->rebuildItems()) {
        for (const PaletteItem& custom : customisations)
            if (custom.identifier == item.identifier) applyCustomisation(item, custom);
        items.push_back(&item);
    }
    AM_printMessage("AM_View_Palette::setupItems() %d items in %d groups", static_cast<int>(items.size()),
                    static_cast<int>(groupNames.size()));
}

void AM_View_Palette::setupItems() {
    const float x0 = bounds.x, y0 = bounds.y, W = bounds.width, H = bounds.height;
    const Settings& s = config;
    const float px = s.marginX + s.cellWidth, py = s.marginY + s.cellHeight;
    const float u = s.showHeadings ? s.marginY + s.headingHeight : 0.0f;

    if (iPaletteClient* client = firstClient()) {
        if (!items.empty())
            client->updateItems();
        else
            buildItemList();
        // Covers customisations that arrive after the list was built, as buildItemList() applies
        // those already present. While the list is empty the flag stays set for a later layout.
        if (customisationsPending && !items.empty()) {
            for (PaletteItem* item : items)
                for (const PaletteItem& custom : customisations)
                    if (item->kind != PaletteItem::kGroupHead && custom.identifier == item->identifier) {
                        AM_printMessage("customising %s to %d %d", item->label, custom.column, custom.row);
                        applyCustomisation(*item, custom);
                    }
            customisationsPending = false;
        }

        // Counting: which groups have anything to show.
        const std::size_t groupCount = groupHeads.size();
        std::vector<int> counts(groupCount, 0);
        // An item whose group is out of range stays in the list but is skipped by the later
        // passes, where its group would index outside the arrays.
        std::vector<bool> placeable(items.size(), true);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const PaletteItem& item = *items[i];
            if (item.group < 0 || static_cast<std::size_t>(item.group) >= groupCount) {
                AM_printMessage("%s : g < 0 || g >= counts.size() - %d", item.label, item.group);
                placeable[i] = false;
                continue;
            }
            if ((groupMask >> (static_cast<uint32_t>(item.group) % 32u) & 1u) &&
                item.kind != PaletteItem::kGroupHead && item.visible && !item.foldMember)
                ++counts[static_cast<std::size_t>(item.group)];
        }

        const int columns = columnCount();
        std::vector<PaletteGrid> grids(groupCount, PaletteGrid(columns));
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!placeable[i]) continue;
            PaletteItem& item = *items[i];
            // Brings items back inside after the control has shrunk, so they slide from within it.
            // The inner max keeps the clamp range valid when the control is narrower than a cell.
            item.x = std::clamp(item.x, x0, std::max(x0, x0 + W - s.cellWidth));
            item.y = std::clamp(item.y, y0, std::max(y0, y0 + H - s.cellHeight));
            const std::size_t g = static_cast<std::size_t>(item.group);
            if (item.kind == PaletteItem::kGroupHead) {
                grids[g] = PaletteGrid(columns);
                item.width = static_cast<float>(columns) * px;
                item.height = s.headingHeight;
                item.visible = item.enabled = counts[g] > 0;
                item.targetX = item.targetY = 0.0f;
                continue;
            }
            // A hidden fold item takes no grid cell; it receives its place from the shown one
            // through collectFoldSet() below.
            if (item.isHiddenFoldItem()) continue;
            const int cx = item.column >= 1 && item.column <= 8 ? item.column : s.defaultSpanX;
            const int cy = item.row >= 1 && item.row <= 8 ? item.row : s.defaultSpanY;
            if (!item.visible) continue;
            const PaletteGrid::Place at = grids[g].place(cx, cy, s.defaultSpanY);
            // A span covers the gaps between its cells but not the one after them: with a pitch of
            // 22 and a margin of 2, two columns give 44 - 2 = 42.
            item.width = px * static_cast<float>(cx) - s.marginX;
            item.height = py * static_cast<float>(cy) - s.marginY;
            item.targetX = px * static_cast<float>(at.column);
            item.targetY = py * static_cast<float>(at.row) + u;
            if (item.isFoldItem())
                for (PaletteItem* member : collectFoldSet(static_cast<int>(i))) {
                    member->targetX = item.targetX;
                    member->targetY = item.targetY;
                    member->width = item.width;
                    member->height = item.height;
                }
        }

        // Groups flow left to right in lines.
        std::vector<float> xOffset(groupCount, 0.0f), yOffset(groupCount, 0.0f);
        float xOff = 0.0f, yOff = 0.0f, lineH = 0.0f;
        bool fitted = false;
        for (std::size_t g = 0; g < groupCount; ++g) {
            const float gw = px * static_cast<float>(grids[g].columnsUsed());
            const float gh = py * static_cast<float>(grids[g].rowsUsed()) + u;
            bool newLine = false;
            // A group that would pass the right edge starts a new line below the tallest group of
            // the present one. With a width of 100 and groups of 44, 44 and 22, the third would
            // reach 110 and wraps. If the first group is too wide, lineH is still 0 and it stays
            // at the top.
            if (counts[g] > 0 && xOff + gw > W) {
                xOff = 0.0f;
                yOff += lineH;
                lineH = gh;
                newLine = true;
            }
            xOffset[g] = xOff;
            yOffset[g] = yOff;
            if (counts[g] > 0) {
                xOff += gw;
                if (!newLine) {
                    lineH = std::max(lineH, gh);
                    fitted = true;
                }
            }
        }
        // Headings reach the next group of their line; the last of a line the right edge.
        if (fitted && groupCount > 0) {
            float right = W, lineY = yOffset[groupCount - 1];
            // Runs backwards so that right already holds the start of the following group. At
            // offsets 0 and 44 in a width of 100, the second heading gets 56 and the first 44.
            for (std::size_t k = groupCount; k-- > 0;) {
                PaletteItem& head = *groupHeads[k];
                if (counts[k] <= 0 || !head.visible) continue;
                if (yOffset[k] != lineY) right = W;
                head.width = right - xOffset[k];
                right = xOffset[k];
                lineY = yOffset[k];
            }
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!placeable[i]) continue;
            PaletteItem& item = *items[i];
            const std::size_t g = static_cast<std::size_t>(item.group);
            if (item.visible && counts[g] > 0) {
                item.targetX = x0 + item.targetX + xOffset[g];
                item.targetY = y0 + item.targetY + yOffset[g];
            } else {
                // An item that is not shown keeps its x and sinks to the bottom row of the
                // control.
                item.targetX = item.x;
                item.targetY = y0 + H - s.cellHeight;
            }
        }
    }
    if (hasEditFlag())
        for (PaletteItem* item : items) {
            item->x = item->targetX;
            item->y = item->targetY;
        }
    laidOut = true;
    layoutBounds = bounds;
}

bool AM_View_Palette::animate() {
    bool changed = false;
    for (PaletteItem* item : items) {
        const float target = !item->visible ? 0.0f : (item->enabled ? 1.0f : 0.25f);
        if (item->visible && item->iconPhase < 1.0f) {
            item->iconPhase = std::min(1.0f, item->iconPhase + 0.04f);
            changed = true;
        }
        // Fades in by 0.05 and out by 0.1 a step. min and max land exactly on the target;
        // otherwise the opacity could swing around it and the repaints would not stop.
        if (item->opacity < target) {
            item->opacity = std::min(target, item->opacity + 0.05f);
            changed = true;
        } else if (item->opacity > target) {
            item->opacity = std::max(target, item->opacity - 0.1f);
            changed = true;
        }
        if (item->opacity > 0.0f && (item->x != item->targetX || item->y != item->targetY)) {
            const float dx = item->targetX - item->x, dy = item->targetY - item->y;
            // Covers a quarter of the remaining way each step, so 80 units leave 60 and then 45.
            // Within one unit the item jumps to the exact target, which lets the comparison above
            // end the motion.
            if (std::hypot(dx, dy) > 1.0f) {
                item->x += dx * 0.25f;
                item->y += dy * 0.25f;
            } else {
                item->x = item->targetX;
                item->y = item->targetY;
            }
            changed = true;
        }
    }
    return changed;
}

void AM_View_Palette::timer() {
    if (animate()) invalidate();
}
