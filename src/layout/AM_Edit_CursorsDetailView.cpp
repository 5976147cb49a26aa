// The cursor editor's preview: the shown cursor's picture with its hotspot, hotspot and size edits
// (by drag and by the four value fields), the context menu and the graphic chooser.
#include "layout/AM_Edit_Cursors.h"

#include "foundation/AM_DropEffect.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_Cursor.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewMan.h"
#include "guibase/AM_CreateControl.h"
#include "layout/AM_View_EditMenus.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The order must follow the colour enum of DetailView, because paint fetches each colour by its
// enum value.
constexpr char kCursorDetailColourNames[AM_Edit_Cursors::DetailView::kColourCount][32] = {
    "Background", "Border", "Text", "Unset", "Graphics Background", "Hotspot Inner", "Hotspot Outer"};

// Orders titles without regard to case. The casts to unsigned char are needed because std::tolower
// is undefined for negative char values, which bytes above 127 can be.
bool cursorDetailTitleLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

namespace AM_Edit_Cursors {

DetailView::DetailView(AM_IViewMan* viewMan, const AM_Rect& rect) : AM_ViewControl(viewMan, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, kColourCount, kCursorDetailColourNames, 0, nullptr,
                            false);
    setFactory(&AM_createControl<DetailView>);
    setInstanceName(kTypeName);
}

// Answers nullptr when the view manager is of another type, so callers test the result before use.
AM_ViewMan* DetailView::manager() const {
    return dynamic_cast<AM_ViewMan*>(viewMan);
}

// Answers nullptr when the view has no children, or when the named object is missing or is no
// control; callers treat such a child as absent.
AM_ViewControl* DetailView::child(const char* childName) const {
    AM_ViewControl* first = getFirstChildControl();
    return first ? dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(first, childName))
                 : nullptr;
}

ListView* DetailView::findListView() {
    // A failed search is not remembered, so the list may be created after this view. A found
    // pointer is kept until receiveMessage clears it on the list's kMsgGone.
    if (!listView)
        if (AM_ViewControl* parent = getParentControl(); parent && parent->getFirstChildControl())
            listView = dynamic_cast<ListView*>(
                AM_GuiObject::findDescendantByName(parent->getFirstChildControl(), ListView::kExpectedName));
    return listView;
}

AM_Graphic* DetailView::getCursorGraphic() const {
    return cursor ? cursor->getGraphic() : nullptr;
}

// ---------------------------------------------------------------- geometry

AM_Rect DetailView::getBoxRect() const {
    return {bounds.x + margin, bounds.y + margin, boxSize, boxSize};
}

AM_Rect DetailView::getPictureRect() const {
    const AM_Rect box = getBoxRect();
    AM_Graphic* graphic = getCursorGraphic();
    if (!graphic) return box;
    // Takes the graphic's own size, while getFittedRect takes the cursor's effective size. For a
    // 32 by 32 graphic shown at 64 by 32, this shape is 1:1 and the fitted one 2:1.
    AM_Rect picture{0.0f, 0.0f, graphic->getWidth(), graphic->getHeight()};
    AM_fitRectAspect(picture, box);
    return picture;
}

AM_Rect DetailView::getFittedRect() const {
    const AM_Rect box = getBoxRect();
    if (!getCursorGraphic()) return box;
    AM_Rect fitted{0.0f, 0.0f, cursor->getEffectiveWidth(), cursor->getEffectiveHeight()};
    AM_fitRectAspect(fitted, box);
    return fitted;
}

AM_Point DetailView::mapToCursor(float x, float y) const {
    const AM_Rect f = getFittedRect();
    // Without a graphic, or with an empty fitted area, the plain offset is answered, which also
    // avoids a division by zero.
    if (!getCursorGraphic() || f.width <= 0.0f || f.height <= 0.0f) return {x - f.x, y - f.y};
    // With an effective width of 32 fitted to 96, a point 48 to the right of the fitted edge maps
    // to 48 * 32 / 96 = 16. The result may lie outside the cursor; setHotspot limits it.
    return {(x - f.x) * cursor->getEffectiveWidth() / f.width,
            (y - f.y) * cursor->getEffectiveHeight() / f.height};
}

// ---------------------------------------------------------------- edits

void DetailView::recomputeRelative() {
    // Keeps the hotspot as a fraction of the effective size, so that setSize can put it back at
    // the same place. It reads hotspotX and hotspotY, not the cursor, so callers bring those up to
    // date first.
    const float w = cursor ? cursor->getEffectiveWidth() : 0.0f,
                h = cursor ? cursor->getEffectiveHeight() : 0.0f;
    relativeX = w > 0.0f ? hotspotX / w : 0.0f;
    relativeY = h > 0.0f ? hotspotY / h : 0.0f;
}

void DetailView::refreshSizeInts() {
    widthInt = cursor ? static_cast<int>(cursor->getEffectiveWidth()) : 0;
    heightInt = cursor ? static_cast<int>(cursor->getEffectiveHeight()) : 0;
}

void DetailView::refreshGraphicLabel() {
    AM_ViewControl* label = child("editCursorGfxContent");
    if (!label) return;
    AM_Graphic* graphic = getCursorGraphic();
    if (!graphic) {
        label->setText("");
        return;
    }
    // A long graphic name is cut by snprintf so that the label text fits 95 bytes and its
    // terminator.
    char text[96];
    std::snprintf(text, sizeof text, "%s (%d,%d)", graphic->getName(), static_cast<int>(graphic->getWidth()),
                  static_cast<int>(graphic->getHeight()));
    label->setText(text);
}

void DetailView::redrawBoth() {
    invalidate();
    if (ListView* list = findListView()) list->invalidate();
}

void DetailView::setHotspot(float x, float y) {
    // A system cursor without a graphic cannot be edited, so its hotspot stays as it is.
    if (!cursor || (!cursor->getGraphic() && cursor->hasSystemHandle())) return;
    const float w = cursor->getEffectiveWidth(), h = cursor->getEffectiveHeight();
    if (w <= 0.0f) return;
    // The smallest hotspot is 1, not 0.
    x = std::clamp(x, 1.0f, std::max(w, 1.0f));
    // The inner std::max keeps the upper limit at 1 or more, since std::clamp needs the lower
    // limit not to exceed the upper one.
    y = std::clamp(y, 1.0f, std::max(h, 1.0f));
    // This comes before the test for no change: when 500 is entered while the hotspot already
    // stands at the limit of 32, the int still goes back to 32.
    hotspotXInt = static_cast<int>(x), hotspotYInt = static_cast<int>(y); // the fields show what holds
    if (x == cursor->getHotspotX() && y == cursor->getHotspotY()) return;
    hotspotX = x, hotspotY = y;
    // The record is copied, changed and put back whole, so the cursor's other settings survive the
    // reset.
    AM_Cursor::Record next = cursor->getRecord();
    next.hotspotX = x, next.hotspotY = y;
    cursor->reset(std::move(next));
    redrawBoth();
}

void DetailView::setSize(float width, float height) {
    AM_Graphic* graphic = getCursorGraphic();
    if (!graphic) return;
    const float ew = cursor->getEffectiveWidth(), eh = cursor->getEffectiveHeight();
    if (width == ew && height == eh) return;
    const float gw = graphic->getWidth(), gh = graphic->getHeight();
    if (scaleProportional && gw > 0.0f && gh > 0.0f) {
        // An unchanged width means the height was edited, so the width follows; otherwise the
        // width leads, even if both changed. For a 64 by 32 graphic, a height of 64 gives a width
        // of 64 * (64 / 32) = 128, and a width of 32 gives a height of 32 * (32 / 64) = 16.
        if (width == ew)
            width = gw * (height / gh);
        else
            height = gh * (width / gw);
    }
    const bool own = width == gw && height == gh;
    // Coming back to the graphic's own size drops the custom size instead of storing an equal one.
    if (cursor->hasCustomSize() && own)
        cursor->resize(0.0f, 0.0f, false);
    else
        cursor->resize(width, height, true);
    refreshSizeInts();
    bindFields();
    // Runs after the resize because setHotspot limits to the new effective size. A fraction of
    // 0.25 puts the hotspot at 8 for a width of 32 and at 16 for 64. The fractions are not
    // recomputed here, so rounding does not add up over several resizes.
    setHotspot(std::round(cursor->getEffectiveWidth() * relativeX),
               std::round(cursor->getEffectiveHeight() * relativeY));
    invalidate();
}

void DetailView::setGraphic(AM_Graphic* graphic) {
    AM_ViewMan* m = manager();
    if (cursor) {
        if (!cursor->getGraphic() && cursor->hasSystemHandle()) return; // system cursors stay as they are
        AM_Cursor::Record next = cursor->getRecord();
        next.graphic = graphic;
        cursor->reset(std::move(next));
    } else {
        // A new cursor needs both a manager to hold it and a name to be stored under.
        if (!m || cursorName.empty()) return;
        m->addCursor(AM_Cursor::createFromGraphic(cursorName.c_str(), graphic, hotspotX, hotspotY));
        // The pointer is fetched from the manager by name, since the cursor shown must be the one
        // the manager holds.
        cursor = m->getCursor(cursorName.c_str());
        if (!cursor) return;
    }
    refreshSizeInts();
    refreshGraphicLabel();
    bindFields();
    // Applying the cursor's present hotspot again limits it to the new picture: 40 becomes 32 when
    // the effective width is now 32.
    setHotspot(cursor->getHotspotX(), cursor->getHotspotY());
    // setHotspot leaves these members alone when nothing changes, so they are read back before the
    // fractions are computed from them.
    hotspotX = cursor->getHotspotX(), hotspotY = cursor->getHotspotY();
    recomputeRelative();
    redrawBoth();
}

void DetailView::showCursor(const char* shownName, AM_Cursor* shown) {
    cursorName = shownName ? shownName : "";
    cursor = shown;
    if (cursor) {
        hotspotX = cursor->getHotspotX(), hotspotY = cursor->getHotspotY();
        hotspotXInt = static_cast<int>(hotspotX), hotspotYInt = static_cast<int>(hotspotY);
    } else {
        // These zeros are also the hotspot that setGraphic passes on if it defines a cursor for
        // this name.
        hotspotX = hotspotY = 0.0f;
        hotspotXInt = hotspotYInt = 0;
    }
    if (AM_ViewControl* label = child("editCursorNameContent")) label->setText(cursorName.c_str());
    refreshGraphicLabel();
    refreshSizeInts();
    // Has to follow the new hotspot and cursor, as the fractions are derived from both.
    recomputeRelative();
    invalidate();
}

void DetailView::bindFields() {
    AM_Graphic* graphic = getCursorGraphic();
    const int gw = graphic ? static_cast<int>(graphic->getWidth()) : 0;
    const int gh = graphic ? static_cast<int>(graphic->getHeight()) : 0;
    const struct {
        const char* name;
        int* target;
        int minimum, maximum;
    } fields[] = {{"editCursorHotspotX", &hotspotXInt, 0, gw},
                  {"editCursorHotspotY", &hotspotYInt, 0, gh},
                  {"editCursorCustomWidth", &widthInt, 1, 999},
                  {"editCursorCustomHeight", &heightInt, 1, 999}};
    // Each field gets the address of one of this view's ints, which receiveMessage later uses to
    // tell the fields apart. A field that is missing or of another type is passed over.
    for (const auto& f : fields)
        if (auto* field = dynamic_cast<AM_View_EditMenus*>(child(f.name)))
            field->bindInteger(this, nullptr, f.target, nullptr, f.minimum, f.maximum);
    refreshSizeInts();
}

void DetailView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // The test for a sender keeps a message without one from matching a list pointer that is still
    // null.
    if (kind == kMsgGone && sender && sender == static_cast<AM_Object*>(listView)) {
        listView = nullptr; // found again on next use
    } else if (kind == kMsgGuiInitialised) {
        bindFields();
    } else if (kind == kMsgFieldChanged && data) {
        if (data == &hotspotXInt || data == &hotspotYInt) {
            // The bound int already holds the new value; setHotspot limits it and writes the
            // result back.
            setHotspot(static_cast<float>(hotspotXInt), static_cast<float>(hotspotYInt));
            recomputeRelative();
        } else if (data == &widthInt || data == &heightInt) {
            // No recomputeRelative follows here, as setSize relies on the earlier fractions to
            // place the hotspot.
            setSize(static_cast<float>(widthInt), static_cast<float>(heightInt));
        }
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- mouse

void DetailView::dragTo(float x, float y) {
    const AM_Point p = mapToCursor(x, y);
    setHotspot(p.x, p.y);
    // Read back from the cursor because setHotspot may have limited the point or returned early.
    if (cursor) hotspotX = cursor->getHotspotX(), hotspotY = cursor->getHotspotY();
    recomputeRelative();
}

bool DetailView::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & kContextClick) {
        if (AM_ViewMan* m = manager()) m->openMenu(x, y, 0, buildDetailMenu());
        // A context click only opens the menu and starts no drag.
        return false;
    }
    const AM_Rect box = getBoxRect();
    if (x < box.x || y < box.y || x > box.x + box.width || y > box.y + box.height) return false;
    dragging = true;
    // The hotspot jumps to the pressed point at once, without waiting for a movement.
    dragTo(x, y);
    return true;
}

void DetailView::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // There is no box test here: a drag begun inside may leave the box, and the hotspot then stays
    // at the nearest limit.
    if (dragging) dragTo(x, y);
}

void DetailView::mouseUp(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (!dragging) return;
    dragTo(x, y);
    dragging = false;
}

// ---------------------------------------------------------------- menus

void DetailView::buildMenu(AM_ViewMan& m, AM_Menu::Menu& menu, const GraphicCallback& callback,
                           const AM_Graphic* current, bool enabled) {
    // The callback is captured by value because the action runs after this call has returned; a
    // null graphic stands for "none".
    AM_Menu::Action* none = menu.addAction("none", [callback] { callback(nullptr); });
    none->flags |= AM_Menu::kCheckable | (current ? 0u : AM_Menu::kChecked);
    none->setEnabled(enabled);

    constexpr int32_t kFolders = 10;
    std::vector<std::pair<std::string, int32_t>> folders;
    // Folder 0 is left out, and the manager's path count may end the list before folder 9.
    for (int32_t i = 1; i < std::min(kFolders, m.getPathCount()); ++i)
        folders.emplace_back(m.getPathName(i), i);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return cursorDetailTitleLess(a.first, b.first); });
    // Sub-menus are added in title order but stored by folder index, so a graphic finds its own
    // through getPathIndex.
    AM_Menu::Menu* sub[kFolders] = {};
    for (const auto& [title, index] : folders)
        sub[index] = menu.addSubMenu(title.c_str());
    for (AM_Graphic* g = m.getGraphicList(); g; g = dynamic_cast<AM_Graphic*>(g->getNextSibling())) {
        const int32_t folder = g->getPathIndex();
        if (!g->hasMarkA() || folder < 1 || folder >= kFolders || !sub[folder]) continue;
        // A first child that is a graphic serves as the icon, else the graphic itself; the
        // callback receives the parent graphic in both cases.
        auto* icon = g->getFirstChild() ? dynamic_cast<AM_Graphic*>(g->getFirstChild()) : nullptr;
        AM_Menu::Action* item =
            sub[folder]->addAction(g->getName(), icon ? icon : g, [callback, g] { callback(g); });
        item->flags |= AM_Menu::kCheckable | (g == current ? AM_Menu::kChecked : 0u);
        item->setEnabled(enabled);
    }
    // Entries of folders that were not listed are null and are skipped.
    for (AM_Menu::Menu* s : sub)
        if (s) s->sort(false);
}

AM_Menu::Menu DetailView::buildDetailMenu() {
    AM_Menu::Menu menu;
    // The actions hold this view's pointer, so the menu must not be used after the view is gone.
    AM_Menu::Action* hotspot = menu.addAction("Show Hotspot", [this] {
        showHotspot = !showHotspot;
        invalidate();
    });
    hotspot->flags |= AM_Menu::kCheckable | (showHotspot ? AM_Menu::kChecked : 0u);
    hotspot->setEnabled(cursor != nullptr);
    AM_Menu::Action* proportional =
        menu.addAction("Scale Proportional", [this] { scaleProportional = !scaleProportional; });
    proportional->flags |= AM_Menu::kCheckable | (scaleProportional ? AM_Menu::kChecked : 0u);
    proportional->setEnabled(cursor != nullptr);
    AM_Menu::Action* reset = menu.addAction("Reset Size", [this] {
        // The graphic is looked up when the item is chosen, not when the menu is built.
        if (AM_Graphic* g = getCursorGraphic()) setSize(g->getWidth(), g->getHeight());
    });
    reset->setEnabled(cursor != nullptr && (cursor->getGraphic() || !cursor->hasSystemHandle()));
    menu.addSeparator();
    // The chooser needs only a name, not a cursor, because setGraphic can define a cursor for a
    // name that has none.
    if (AM_ViewMan* m = manager())
        buildMenu(
            *m, menu, [this](AM_Graphic* g) { setGraphic(g); }, getCursorGraphic(), !cursorName.empty());
    return menu;
}

// ---------------------------------------------------------------- painting

void DetailView::paint(AM_Context& context) {
    // A colour that is not available just leaves its part of the drawing out, here and below.
    if (AM_Colour* c = getColour(kBackground)) {
        context.setColour(c);
        context.fillRect(bounds);
    }
    AM_Colour* border = getColour(kBorder);
    if (border) {
        context.setColour(border);
        context.strokeRect(bounds, 1.0f);
    }
    const AM_Rect box = getBoxRect(), picture = getPictureRect();
    if (AM_Colour* c = getColour(kGraphicsBackground)) {
        context.setColour(c);
        // Filled before the graphic is drawn, so it shows through transparent parts of the
        // picture.
        context.fillRect(picture);
    }
    if (border) {
        context.setColour(border);
        context.strokeRect(box, 1.0f);
    }
    if (AM_Graphic* graphic = getCursorGraphic()) {
        graphic->draw(context, picture, 0.0f);
    } else if (AM_Colour* unset = getColour(kUnset)) {
        context.setColour(unset);
        context.strokeRect(box, 1.0f);
        // Two diagonals cross out the box to show that there is no graphic.
        context.drawLine({box.x, box.y}, {box.x + box.width, box.y + box.height}, 1.0f);
        context.drawLine({box.x + box.width, box.y}, {box.x, box.y + box.height}, 1.0f);
    }
    if (!showHotspot || !cursor) return;
    const float w = cursor->getEffectiveWidth(), h = cursor->getEffectiveHeight();
    if (w <= 0.0f || h <= 0.0f) return;
    const AM_Rect f = getFittedRect();
    // The reverse of mapToCursor: a hotspot of 16 in an effective width of 32, fitted to 96, lies
    // 96 * 16 / 32 = 48 from the fitted edge.
    const AM_Point at{f.x + f.width * cursor->getHotspotX() / w, f.y + f.height * cursor->getHotspotY() / h};
    if (AM_Colour* outer = getColour(kHotspotOuter)) {
        context.setColour(outer);
        context.fillCircle(at, 5.0f);
    }
    // Drawn after the larger outer disc, which would otherwise cover it.
    if (AM_Colour* inner = getColour(kHotspotInner)) {
        context.setColour(inner);
        context.fillCircle(at, 2.0f);
    }
}

} // namespace AM_Edit_Cursors
