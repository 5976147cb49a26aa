// The cursor editor's list: cursor names with a small picture and the hotspot, scrolling by wheel
// and knob, a row press that shows the cursor in the detail view, and the list's context menu.
#include "layout/AM_Edit_Cursors.h"

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_CursorProtocol.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewHelpers.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_CreateControl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// The rows have to stand in the order of the colour indices that paint passes to getColour. Each
// name may take at most 31 characters, since the array keeps one for the terminator.
constexpr char kCursorListColourNames[AM_Edit_Cursors::ListView::kColourCount][32] = {
    "Background normal", "Background selected", "Border normal",        "Border selected",
    "Text normal",       "Text selected",       "Unset normal",         "Unset selected",
    "Gfx Bkg normal",    "Gfx Bkg selected",    "Scrollbar Background", "Scrollbar Knob"};

} // namespace

namespace AM_Edit_Cursors {

ListView::ListView(AM_IViewMan* viewMan, const AM_Rect& rect) : AM_ViewControl(viewMan, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kColourCount, kCursorListColourNames, 0, nullptr,
                            false);
    setFactory(&AM_createControl<ListView>);
    setInstanceName(kTypeName);
}

AM_ViewMan* ListView::manager() const {
    return dynamic_cast<AM_ViewMan*>(viewMan);
}

// The search runs under the parent's first child control, and a hit is cached. A miss leaves the
// pointer null, so the next call searches again; callers must expect null. receiveMessage clears
// the cache when the detail view goes.
DetailView* ListView::findDetailView() {
    if (!detailView)
        if (AM_ViewControl* parent = getParentControl(); parent && parent->getFirstChildControl())
            detailView = dynamic_cast<DetailView*>(AM_GuiObject::findDescendantByName(
                parent->getFirstChildControl(), DetailView::kExpectedName));
    return detailView;
}

// ---------------------------------------------------------------- contents and geometry

void ListView::rebuildList() {
    // Starting from an empty list means that a missing manager leaves no rows, whichever source is
    // chosen.
    names.clear();
    AM_ViewMan* m = manager();
    if (m && showDefined) {
        for (const auto& entry : m->getCursors())
            names.push_back(entry.first);
    } else if (m) {
        // Several controls may name the same cursor; the set keeps one row for each name and puts
        // the rows in sorted order.
        std::set<std::string> used;
        AM_View_collectCursorUsers(m->getTopView(), [&used](AM_CursorProtocol& user) {
            for (const std::string& n : user.getCursorNames())
                used.insert(n);
        });
        names.assign(used.begin(), used.end());
    }
    // The selection is held by name, not by row, so it survives a rebuild that reorders the rows
    // and is dropped only when the name is no longer listed.
    if (std::find(names.begin(), names.end(), selectedName) == names.end()) selectedName.clear();
    // A shorter list can leave the old offset beyond the new end, which would show empty space
    // below the last row.
    scrollOffset = std::clamp(scrollOffset, 0, maxScrollOffset());
}

AM_Rect ListView::getListRect() const {
    return {bounds.x, bounds.y, std::max(bounds.width - scrollBarWidth, 0.0f), bounds.height};
}

// The offset counts pixels, not rows. With rows of 16 and an offset of 20, row 3 starts 3 * 16 -
// 20 = 28 below the list's top. Rows scrolled out above get a smaller y than the list, which paint
// uses to skip them.
AM_Rect ListView::getRowRect(int row) const {
    const AM_Rect list = getListRect();
    return {list.x, list.y + static_cast<float>(row * rowHeight - scrollOffset), list.width,
            static_cast<float>(rowHeight)};
}

// For 100 names of 16 pixels in a height of 400 the limit is 1600 - 400 = 1200. It is never
// negative, so callers can use it as the upper bound of a clamp that starts at 0.
int ListView::maxScrollOffset() const {
    const int content = static_cast<int>(names.size()) * rowHeight;
    return std::max(content - static_cast<int>(bounds.height), 0);
}

void ListView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Forgetting the pointer here keeps findDetailView from handing out a view that is gone; the
    // next call looks it up anew.
    if (kind == kMsgGone && sender && sender == static_cast<AM_Object*>(detailView)) detailView = nullptr;
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

void ListView::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    AM_ViewControl::setVisible(visible, layerMask, withSiblings);
    // Neither the manager's cursors nor the controls' use of them is tracked while the list is
    // hidden, so the names are collected again each time it is shown.
    if (visible) rebuildList();
}

// ---------------------------------------------------------------- mouse

bool ListView::mouseDown(float x, float y, uint32_t modifiers) {
    const AM_Rect list = getListRect();
    // Everything right of the rows belongs to the scrollbar. Only a press on the knob, as paint
    // last placed it, starts a drag; one beside the knob is declined and doesn't page the list.
    if (x >= list.x + list.width) {
        const AM_Rect& k = knobRect;
        if (x < k.x || x > k.x + k.width || y < k.y || y > k.y + k.height) return false;
        draggingKnob = true;
        pressX = x, pressY = y;
        // mouseDrag computes each offset from this start and the press position rather than from
        // the previous step, so truncation doesn't add up during a long drag.
        dragStartOffset = scrollOffset;
        return true;
    }
    // With an offset of 20 and rows of 16, a press 30 pixels below the top gives 50 / 16 = 3.1,
    // thus row 3, in agreement with getRowRect. The floor matters above the list: -3 / 16 must
    // become -1 and miss, where a plain cast would give row 0.
    const int row = static_cast<int>(
        std::floor((static_cast<float>(scrollOffset) + y - list.y) / static_cast<float>(rowHeight)));
    const bool hit = row >= 0 && row < static_cast<int>(names.size());
    AM_ViewMan* m = manager();
    if (hit) {
        selectedName = names[static_cast<std::size_t>(row)];
        // The detail view gets a null cursor when there is no manager; the name is passed in
        // either case.
        if (DetailView* detail = findDetailView())
            detail->showCursor(selectedName.c_str(), m ? m->getCursor(selectedName.c_str()) : nullptr);
        invalidate();
    }
    // The row is selected before the menu is built, so the entries that work on the detail view
    // concern the cursor just pressed. A press below the last row still opens the menu, with hit
    // false. The answer is false even when a row was hit.
    if ((modifiers & kContextClick) && m) {
        m->openMenu(x, y, 0, buildListMenu(hit));
        return false;
    }
    invalidate();
    return hit;
}

void ListView::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)x, (void)modifiers;
    if (!draggingKnob) return;
    const float track = bounds.height - 2.0f * knobInset;
    if (track <= 0.0f) return;
    const float content = static_cast<float>(names.size()) * static_cast<float>(rowHeight);
    // This is the inverse of the knob placement in paint: with 1600 pixels of content and a track
    // of 400, dragging by 10 scrolls by 40. A list shorter than the view has a limit of 0, so the
    // clamp holds it at the top.
    const int offset = dragStartOffset + static_cast<int>((y - pressY) * content / track);
    scrollOffset = std::clamp(offset, 0, maxScrollOffset());
    invalidate();
}

void ListView::mouseUp(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    draggingKnob = false;
}

void ListView::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y, (void)modifiers;
    int units = static_cast<int>(std::lround(step));
    // A fine wheel step such as 0.3 rounds to 0 and would be lost, so it counts as one pixel in
    // its direction. Positive steps scroll towards the top.
    if (units == 0 && step != 0.0f) units = step > 0.0f ? 1 : -1;
    scrollOffset = std::clamp(scrollOffset - units, 0, maxScrollOffset());
    invalidate();
}

// ---------------------------------------------------------------- menu

AM_Menu::Menu ListView::buildListMenu(bool rowHit) {
    AM_Menu::Menu menu;
    // The actions capture this, so the list has to be alive when one of them runs.
    AM_Menu::Action* large = menu.addAction("Large Icons", [this] {
        largeIcons = !largeIcons;
        rowHeight = largeIcons ? 32 : 16;
        // The offset stays in pixels while the content changes height. For 100 rows in a height of
        // 400 the limit falls from 2800 to 1200 when the large icons go, so an old offset of 2000
        // has to be pulled back.
        scrollOffset = std::clamp(scrollOffset, 0, maxScrollOffset());
        invalidate();
    });
    // The check mark is a snapshot of the state; it stays right because mouseDown builds a new
    // menu for each context click.
    large->flags |= AM_Menu::kCheckable | (largeIcons ? AM_Menu::kChecked : 0u);
    AM_Menu::Action* defined = menu.addAction("Show Defined", [this] {
        showDefined = !showDefined;
        // The other source may lack the selected name, in which case the rebuild clears the
        // selection as well.
        rebuildList();
        invalidate();
    });
    defined->flags |= AM_Menu::kCheckable | (showDefined ? AM_Menu::kChecked : 0u);
    menu.addSeparator();
    DetailView* detail = findDetailView();
    // Without a manager or a detail view the menu ends after the two toggles and the separator.
    if (AM_ViewMan* m = manager(); m && detail)
        DetailView::buildMenu(
            *m, menu, [detail](AM_Graphic* g) { detail->setGraphic(g); }, detail->getCursorGraphic(), rowHit);
    return menu;
}

// ---------------------------------------------------------------- painting

void ListView::paint(AM_Context& context) {
    const AM_Rect list = getListRect();
    const AM_Rect bar{list.x + list.width, bounds.y, bounds.x + bounds.width - (list.x + list.width),
                      bounds.height};
    context.pushClipRect();
    context.intersectClipRect(bar);
    if (AM_Colour* c = getColour(kScrollbarBackground)) {
        context.setColour(c);
        context.fillRect(bar);
    }
    if (AM_Colour* c = getColour(kScrollbarKnob)) {
        AM_Rect knob{bar.x + knobInset, bar.y + knobInset, bar.width - 2.0f * knobInset,
                     bar.height - 2.0f * knobInset};
        const float count = static_cast<float>(names.size()), row = static_cast<float>(rowHeight);
        // The knob fills the track until there are more rows than fit. With a track of 400 and 100
        // rows of 16, 25 rows fit, so the knob is 400 * 25 / 100 = 100 high; an offset of 800
        // moves it down by 800 * 400 / 1600 = 200.
        if (count > knob.height / row) {
            const float h = knob.height;
            knob.y += static_cast<float>(scrollOffset) * h / (row * count);
            knob.height = h * (h / row) / count;
        }
        // mouseDown tests presses against this copy, so it has to be the rectangle that is drawn.
        knobRect = knob;
        context.setColour(c);
        context.fillRect(knob);
    }
    context.popClipRect();

    context.pushClipRect();
    context.intersectClipRect(list);
    if (AM_Colour* c = getColour(kBackgroundNormal)) {
        context.setColour(c);
        context.fillRect(list);
    }
    context.setFontSize(fontSize);
    AM_ViewMan* m = manager();
    // Names collected from the controls need not be defined in the manager. Such a row yields null
    // here and is painted with the unset colour and no hotspot.
    auto lookup = [m](const std::string& cursorName) -> const AM_Cursor* {
        if (!m) return nullptr;
        auto found = m->getCursors().find(cursorName);
        return found != m->getCursors().end() ? found->second.get() : nullptr;
    };
    const float rh = static_cast<float>(rowHeight);
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const AM_Rect r = getRowRect(i);
        // Rows wholly outside are skipped; a row cut by an edge is still drawn and left to the
        // clip rectangle.
        if (r.y + r.height < list.y || r.y > list.y + list.height) continue;
        const std::string& rowName = names[static_cast<std::size_t>(i)];
        const bool selected = rowName == selectedName;
        if (selected) {
            if (AM_Colour* c = getColour(kBackgroundSelected)) {
                context.setColour(c);
                context.fillRect(r);
            }
            if (AM_Colour* c = getColour(kBorderSelected)) {
                context.setColour(c);
                context.strokeRect(r, 1.0f);
            }
        }
        const AM_Cursor* cursor = lookup(rowName);
        const AM_Rect icon{r.x + 2.0f, r.y + 2.0f, rh - 4.0f, rh - 4.0f};
        // A missing cursor and a cursor without a graphic both fall to the unset colour, but only
        // the latter still shows its hotspot.
        if (cursor && cursor->getGraphic()) {
            if (AM_Colour* c = getColour(selected ? kGfxBkgSelected : kGfxBkgNormal)) {
                context.setColour(c);
                context.fillRect(icon);
            }
            AM_Graphic* g = cursor->getGraphic();
            AM_Rect picture{0.0f, 0.0f, g->getWidth(), g->getHeight()};
            AM_fitRectAspect(picture, icon);
            g->draw(context, picture, 0.0f);
        } else if (AM_Colour* c = getColour(selected ? kUnsetSelected : kUnsetNormal)) {
            context.setColour(c);
            context.fillRect(icon);
        }
        if (AM_Colour* c = getColour(selected ? kTextSelected : kTextNormal)) context.setColour(c);
        // The 76 pixels keep the name clear of the hotspot column, which starts 72 before the
        // right edge. In a row 200 wide and 16 high the name spans 16 to 124 and the hotspot 128
        // to 198.
        context.drawText(rowName.c_str(), {r.x + rh, r.y + 1.0f, r.width - rh - 76.0f, rh - 4.0f}, 0, true);
        if (cursor) {
            // Padding to three characters keeps the column steady: a hotspot of 5 and 12 reads
            // "x:005 y:012".
            const std::string hotspot =
                fmt::format("x:{:03.0f} y:{:03.0f}", cursor->getHotspotX(), cursor->getHotspotY());
            context.drawText(hotspot.c_str(), {r.x + r.width - 72.0f, r.y + 1.0f, 70.0f, rh - 4.0f}, 0, true);
        }
    }
    // Drawn after the rows so that their fills don't cover the border.
    if (AM_Colour* c = getColour(kBorderNormal)) {
        context.setColour(c);
        context.strokeRect(list, 1.0f);
    }
    context.popClipRect();
}

} // namespace AM_Edit_Cursors
