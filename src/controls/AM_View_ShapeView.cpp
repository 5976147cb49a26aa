// The shape editor view: previews of the selected shape at several values, a strip of its parameters
// dragged to change them, a menu to create shapes of each kind, and the colour slots it keeps in step.
#include "controls/AM_View_ShapeView.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_CellShape.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_Shape.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_MessagePayload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kShapeViewSlots[1][32] = {"Background"};
const std::int32_t kShapeViewListenerTypes[] = {1};
// The ids 0, 1 and 2 match the cases in listenerValueChanged, so an added or renumbered port needs
// its case there too.
const AM_ViewPortDescriptor kShapeViewListeners[3] = {{0, "Value", 1, kShapeViewListenerTypes},
                                                      {1, "Preview Width", 1, kShapeViewListenerTypes},
                                                      {2, "Preview Height", 1, kShapeViewListenerTypes}};

// One entry of the "create new" menu. Each kind needs a case in makeShapeOfKind, and 100 is not
// free to use: with the same command code it is the native drawing switch.
struct CreateItem {
    const char* title;
    uint32_t kind;
};
// In menu order; the kind is the command's high part.
constexpr CreateItem kCreateItems[] = {{"Circ Shape", 1},     {"Ticks", 7},        {"Rot Triangle", 2},
                                       {"Star Shape", 6},     {"Rounded Rect", 3}, {"Cell Shape", 4},
                                       {"Captioned Rect", 5}, {"Hexrect", 8}};

// Hands back a new shape that the caller owns, or null for a kind without a case.
// handleEditCommand passes it on to the view manager, or deletes it when the manager refuses it.
AM_Shape* makeShapeOfKind(uint32_t kind, AM_IViewMan* viewMan, int32_t theme) {
    switch (kind) {
    case 1:
        return new AM_ShapeCirc(viewMan, theme);
    case 2:
        return new AM_ShapeRotateTri(viewMan, theme);
    case 3:
        return new AM_RoundRect(viewMan, theme);
    case 4:
        return new AM_CellShape(viewMan, theme);
    case 5:
        return new AM_CaptionRect(viewMan, theme);
    case 6:
        return new AM_ShapeStar(viewMan, theme);
    case 7:
        return new AM_ShapeTickRing(viewMan, theme);
    case 8:
        return new AM_ShapeHexaRect(viewMan, theme);
    default:
        return nullptr;
    }
}

void announceChange(AM_Shape* shape) {
    shape->sendToHost(AM_Graphic::kKindControls, AM_Graphic::kMsgGraphicChanged, 0, shape);
}

} // namespace

AM_View_ShapeView::AM_View_ShapeView(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 3, kShapeViewListeners, 1, kShapeViewSlots, 1, kShapeViewSlots,
                            false);
    setInstanceName("ShapeView");
    setFactory(&AM_createControl<AM_View_ShapeView>);
    // Places the parts for the first rectangle only; the offscreen context is not made here but in
    // boundsChanged, which paint calls when it finds none.
    layoutParts();
}

AM_View_ShapeView::~AM_View_ShapeView() = default;

// Puts three equal squares side by side above the parameter strip. For a view of 300 by 100 the
// side is min(300, 84) = 84 and the step is floor(216 / 2) = 108, so the squares start at 0, 108
// and 216, the last ends at 300, and the strip starts at 84.
void AM_View_ShapeView::layoutParts() {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    // A view lower than the strip gets previews of size 0 instead of a negative one.
    const float s = std::max(0.0f, std::min(w, h - kStripHeight));
    // The floor keeps the steps whole: at a width of 301 the step is still 108 and the last
    // preview ends one unit short of the edge.
    const float e = std::floor((w - s) * 0.5f);
    previews[0] = {x, y, s, s};
    previews[1] = {x + e, y, s, s};
    previews[2] = {x + 2.0f * e, y, s, s};
    strip = {x, y + h - kStripHeight, w, kStripHeight};
}

void AM_View_ShapeView::boundsChanged() {
    layoutParts();
    const int w = static_cast<int>(bounds.width), h = static_cast<int>(bounds.height);
    if (!offscreen) {
        // With no manager or an empty size the context stays unset; paint then draws straight into
        // the context it was given and tries again next time.
        if (viewMan && w > 0 && h > 0) offscreen.reset(viewMan->createContext(w, h));
    } else {
        offscreen->resize(w, h);
    }
}

// The title goes into the first child, and only if that child's type is "Label"; with any other
// first child, or none, the text is dropped.
void AM_View_ShapeView::showTitle(const char* text) {
    AM_ViewControl* first = getFirstChildControl();
    if (first && first->getTypeName() && std::strcmp(first->getTypeName(), "Label") == 0)
        first->setText(text);
}

// Takes null for "nothing selected". The parameter count is kept here for the strip and the mouse
// code, and a drag in progress ends because its index belongs to the shape selected before. The
// selection must be set before refreshColourViews, which reads it.
void AM_View_ShapeView::selectShape(AM_Shape* shape) {
    selected = shape;
    showTitle(shape ? shape->getName() : "shape lab");
    paramCount = shape ? shape->getParamCount() : 0;
    draggedParam = -1;
    refreshColourViews();
    invalidate();
}

// ---------------------------------------------------------------- drawing

void AM_View_ShapeView::paint(AM_Context& context) {
    if (!nativeDrawing && !offscreen) boundsChanged();
    const bool viaOffscreen = !nativeDrawing && offscreen;
    AM_Context& c = viaOffscreen ? *offscreen : context;
    if (viaOffscreen) {
        // Moves the view's corner to the corner of the offscreen context, so the code below can
        // use the same coordinates for either target. With bounds.x at 50 and a scale of 2 the
        // origin is -100.
        c.setOrigin(-bounds.x * c.getScale(), -bounds.y * c.getScale());
        // The offscreen context lives on between paints, so the last picture has to go before the
        // new one is drawn.
        c.clear();
    }
    if (graphics[0]) graphics[0]->draw(c, bounds, 1.0f);
    if (colours[0]) {
        c.setColour(colours[0]);
        // One unit smaller on each side, which leaves the rim of the background graphic visible.
        c.fillRect({bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f});
    }
    AM_Shape* shape = selected;
    if (shape) {
        const AM_Rect& left = previews[0];
        const AM_Rect grown{left.x - 0.7f, left.y - 0.7f, left.width + 1.4f, left.height + 1.4f};
        c.setColourHex(0xffffff40u);
        c.strokeRect(grown, 1.0f);
        shape->draw(c, grown, 0.0f);
        // Set again before each outline, because the shape's own drawing may have changed the
        // context's colour.
        c.setColourHex(0xffffff40u);
        c.strokeRect(previews[2], 1.0f);
        shape->draw(c, previews[2], 1.0f);
        const AM_Rect& m = previews[1];
        // The inset on each side of the middle preview. With a width of 84 and a factor of 0.5 it
        // is round(33.6 - 16.8) = 17, leaving 50 units; a factor of 1 fills the square and a
        // factor of 0 leaves about a fifth. listenerValueChanged gives the shape a size by the
        // same proportions, so both must change together.
        const float o = std::round(0.4f * m.width - 0.4f * m.width * widthFactor);
        const float l = std::round(0.4f * m.height - 0.4f * m.height * heightFactor);
        const AM_Rect middle{m.x + o, m.y + l, m.width - 2.0f * o, m.height - 2.0f * l};
        c.setColourHex(0xffffff40u);
        c.strokeRect(middle, 1.0f);
        shape->draw(c, middle, middleValue);
        for (int i = 0; i < paramCount; ++i) {
            c.setColourHex(0xffffff40u);
            c.strokeRect(stripCell(i), 1.0f);
        }
    }
    if (viaOffscreen) offscreen->drawContext(context, bounds, 0);
    // Texts go straight into the given context, last: the window context's text engine places
    // them by its pixel map and would miss the offscreen context's origin.
    if (shape) {
        context.setFontSize(8.0f);
        context.setColourHex(0xffffffc0u);
        for (int i = 0; i < paramCount; ++i)
            context.drawText(shape->getParamName(i), stripCell(i), 1, true);
    } else {
        context.setFontSize(24.0f);
        context.setColourHex(0xffffff40u);
        context.drawText("no shape selected", bounds, 1, true);
    }
}

// Splits the strip evenly: at a width of 300 with four parameters, cell 2 starts at 150 and is 75
// wide. Without parameters the whole strip is one cell, which avoids a division by zero.
AM_Rect AM_View_ShapeView::stripCell(int i) const {
    const float cell = paramCount > 0 ? strip.width / static_cast<float>(paramCount) : strip.width;
    return {strip.x + cell * static_cast<float>(i), strip.y, cell, strip.height};
}

// ---------------------------------------------------------------- input and menus

bool AM_View_ShapeView::mouseDown(float x, float y, uint32_t) {
    if (selected && paramCount > 0 && x >= strip.x && x <= strip.x + strip.width && y >= strip.y &&
        y <= strip.y + strip.height && strip.width > 0.0f) {
        // The strip's right edge counts as inside, so x there gives an index equal to paramCount
        // (300 * 4 / 300 = 4); the clamp brings it back to the last cell.
        const int index = static_cast<int>((x - strip.x) * static_cast<float>(paramCount) / strip.width);
        draggedParam = std::clamp(index, 0, paramCount - 1);
        lastX = x, lastY = y;
        selected->nudgeParam(draggedParam, 0.0f);
        return true;
    }
    // Without this, moving the mouse after the menu was opened would go on changing the parameter
    // dragged last.
    draggedParam = -1;
    openEditMenu(x, y);
    return true;
}

void AM_View_ShapeView::mouseDrag(float x, float y, uint32_t) {
    if (draggedParam < 0 || !selected) return;
    // Upwards is positive, since y grows downwards: going from 100 to 97 gives +3. lastY follows
    // each move, so the shape gets increments and not the distance from the press.
    const float delta = lastY - y;
    if (delta != 0.0f) {
        selected->nudgeParam(draggedParam, delta);
        invalidate();
    }
    lastX = x, lastY = y;
}

// Builds the menu in an order that matters. Each sub-menu must exist, with its number stored in a
// member, before the query that carries the member's address goes out; receiveMessage then adds an
// item for each answer. The popup is shown last.
void AM_View_ShapeView::openEditMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    const int32_t create = viewMan->addSubMenu(menu, "create new");
    // The item number packs the kind above the command: Ticks becomes 7 << 16 | 5, which
    // handleEditCommand takes apart again.
    for (const CreateItem& item : kCreateItems)
        viewMan->addMenuItem(create, item.kind << 16 | kCmdCreate, item.title, nullptr, 0);
    shapeMenu = viewMan->addSubMenu(menu, "select shape");
    sendToHost(AM_Graphic::kKindGraphic, kMsgReplyAsked, kMsgShapeQueryAnswer, &shapeMenu);
    // Marks that there are no slot menus yet; receiveMessage adds no colours while the number is
    // negative.
    colourMenu = -1;
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    // The slot names are made here: the table keeps copies of them.
    if (AM_Shape* shape = selected; shape && shape->getColourCount() > 0 && manager) {
        const int32_t shapeSub = manager->addMenuSubMenu(menu, shape->getName(), nullptr, true);
        const int count = std::min(shape->getColourCount(), AM_Shape::kColourSlots);
        for (int i = 0; i < count; ++i) {
            char slotName[AM_Shape::kColourNameSize];
            shape->getColourName(i, slotName, sizeof slotName);
            const int32_t slot = manager->addMenuSubMenu(shapeSub, slotName, nullptr, true);
            // Only the first slot's number is kept. receiveMessage reaches slot i as first + i, so
            // the slot sub-menus must get consecutive numbers, with no other sub-menu made between
            // them.
            if (i == 0) colourMenu = slot;
            // The null pointer of this item reaches setColourAndRefreshRiders as the colour, which
            // is how a slot is emptied.
            viewMan->addMenuItem(slot, static_cast<uint32_t>(i) << 16 | kCmdColour, "no colour", nullptr, 0);
        }
        sendToHost(AM_Colour::kKindColour, kMsgReplyAsked, kMsgColourQueryAnswer, &colourMenu);
    }
    viewMan->addMenuItem(menu, kNativeDrawingItem, "prefer native drawing", nullptr,
                         AM_ViewMenuItem::kCheckable | (nativeDrawing ? AM_ViewMenuItem::kChecked : 0u));
    viewMan->showPopupMenu();
}

bool AM_View_ShapeView::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                          void* pointer) {
    // A menu closed without a choice changes nothing and counts as handled.
    if (!chosen) return true;
    const uint32_t code = item & 0xffffu, high = item >> 16;
    if (code == kCmdCreate) {
        // Must come before the lookup of kinds, as the native drawing item shares the create
        // command and differs only by its high part.
        if (high == 100) {
            nativeDrawing = !nativeDrawing;
            invalidate();
            return true;
        }
        AM_Shape* shape = makeShapeOfKind(high, viewMan, viewMan ? viewMan->getCurrentTheme() : 0);
        if (!shape) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
        shape->setMarks(true, false, false);
        // From here on the manager owns the shape if it accepts it; a refused one is still ours
        // and has to be deleted.
        if (!viewMan->addGraphic(shape)) {
            delete shape;
            return true;
        }
        selectShape(shape);
        return true;
    }
    if (code == kCmdSelect) {
        // The pointer went into the menu as an AM_Graphic, so it has to come out of void* as one
        // before the cast down to AM_Shape.
        selectShape(dynamic_cast<AM_Shape*>(static_cast<AM_Graphic*>(pointer)));
        return true;
    }
    if (code == kCmdColour) {
        // The slot is checked against the shape selected now, since the item carries only a slot
        // number and not the shape it was made for.
        if (selected && static_cast<int>(high) < std::min(selected->getColourCount(), AM_Shape::kColourSlots))
            setColourAndRefreshRiders(static_cast<AM_Colour*>(pointer), static_cast<int>(high));
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// While a shape is selected the slot means a slot of that shape, and the view's own colours are
// out of reach; without one the base class sets the view's colour. A slot the shape doesn't have
// is ignored. The colour is set before the change is announced, so that whoever listens reads the
// new one.
void AM_View_ShapeView::setColourAndRefreshRiders(AM_Colour* colour, int slot) {
    AM_Shape* shape = selected;
    if (!shape) {
        AM_ViewControl::setColourAndRefreshRiders(colour, slot);
        return;
    }
    if (slot < 0 || slot >= std::min(shape->getColourCount(), AM_Shape::kColourSlots)) return;
    shape->setColour(slot, colour);
    announceChange(shape);
    refreshColourViews();
    invalidate();
}

void AM_View_ShapeView::refreshColourViews() {
    AM_Tree* top = viewMan ? viewMan->getRootControl() : nullptr;
    AM_Shape* shape = selected;
    for (int i = 0; i < kColourViews; ++i) {
        char viewName[32];
        // The names count from 1 and the slots from 0: slot 0 is shown by "*i*Col_Co1". A view
        // that isn't found is logged and skipped, so a skin may have fewer of them.
        std::snprintf(viewName, sizeof viewName, "*i*Col_Co%d", i + 1);
        AM_GuiObject* view = top ? AM_GuiObject::findDescendantByName(top, viewName) : nullptr;
        if (!view) {
            AM_printMessage("no colour view %s", viewName);
            continue;
        }
        // Stays null without a shape and for slots beyond its count, and is sent all the same, so
        // that no view goes on showing a colour of the shape selected before.
        AM_Colour* colour = nullptr;
        if (shape && i < shape->getColourCount()) {
            AM_printMessage("setting colour for shape c #%d", i);
            colour = shape->getColour(i);
        }
        view->receiveMessage(this, kMsgShowColour, i, colour);
    }
}

// Takes the value as a float. An unknown port returns before the repaint.
void AM_View_ShapeView::listenerValueChanged(int n, const void* value) {
    if (!value) return;
    const float v = *static_cast<const float*>(value);
    switch (n) {
    case 0:
        middleValue = v;
        break;
    case 1:
        widthFactor = v;
        // The same 20 to 100 percent range as the middle preview in paint: with a preview of 84
        // and v at 0.5 the width is round(33.6 + 16.8) = 50.
        if (selected) selected->setWidth(std::round(previews[1].width * 0.8f * v + previews[1].width * 0.2f));
        break;
    case 2:
        heightFactor = v;
        if (selected)
            selected->setHeight(std::round(previews[1].height * 0.8f * v + previews[1].height * 0.2f));
        break;
    default:
        return;
    }
    invalidate();
}

// Handles the answers to the queries of openEditMenu, and changes to shapes and colours. The
// breaks leave only the switch, so the base class sees each message as well.
void AM_View_ShapeView::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    switch (kind) {
    case kMsgGraphicChanged:
        if (data && data == static_cast<AM_Graphic*>(selected.get())) invalidate();
        break;
    case kMsgColourQueryAnswer:
        if (auto* colour = dynamic_cast<AM_Colour*>(sender); colour && selected && viewMan && data) {
            const int32_t* menu = AM_messagePayload<const int32_t>(kind, data);
            if (!menu) break;
            AM_printMessage("reply from %s", colour->getName());
            const int32_t first = *menu;
            const int count = std::min(selected->getColourCount(), AM_Shape::kColourSlots);
            // One answering colour is added once to each slot's menu; the high part of the item
            // tells which slot it was chosen for.
            for (int i = 0; i < count && first >= 0; ++i)
                viewMan->addMenuItem(first + i, static_cast<uint32_t>(i) << 16 | kCmdColour,
                                     colour->getName(), colour, 0);
        }
        break;
    case kMsgShapeQueryAnswer:
        if (auto* graphic = dynamic_cast<AM_Graphic*>(sender);
            graphic && graphic->getKind() == AM_Graphic::kShape && viewMan)
            if (const int32_t* menu = AM_messagePayload<const int32_t>(kind, data))
                viewMan->addMenuItem(*menu, kCmdSelect, graphic->getName(), graphic, 0);
        break;
    case kMsgColourChosen:
        // The index comes from the sender and is checked against the shape selected now, which may
        // have fewer slots than the sender has views.
        if (AM_Shape* shape = selected;
            shape && index >= 0 && index < std::min(shape->getColourCount(), AM_Shape::kColourSlots)) {
            shape->setColour(index, AM_messagePayload<AM_Colour>(kind, data));
            announceChange(shape);
        }
        break;
    default:
        break;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}
