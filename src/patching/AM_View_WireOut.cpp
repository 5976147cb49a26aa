// The output jack of a patch cable for one modulation source: dragging out a new cable onto an input
// jack, its menus and painting, and the jack helpers shared with the input jacks.
#include "patching/AM_View_WireOut.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "patching/AM_View_WireIn.h"
#include "patching/AM_WireLook.h"
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The order must match kColourRing, kColourInner and kColourWire, since the colours are fetched by
// those slot numbers.
constexpr char kWireOutColours[3][32] = {"Ring", "Inner", "Wire"};
constexpr char kWireJackGraphics[1][32] = {"WirePlug"};

} // namespace

AM_Point AM_wireJackCentre(const AM_ViewControl& jack) {
    const AM_Rect& b = jack.getBounds();
    // Bounds {100, 40, 24, 24} give the centre (112, 52).
    return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
}

namespace {

// Paints concentric discs from the largest to the smallest, each covering the middle of the one
// before. Bounds of 24 by 24 give radii 12, 9 and 4.8.
void paintDefaultSocket(AM_Context& context, const AM_Rect& b) {
    const AM_Point centre = {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
    const float radius = std::min(b.width, b.height) * 0.5f;
    // Empty bounds draw nothing.
    if (radius <= 0.0f) return;
    context.setColourHex(kAM_WireJackOuter);
    context.fillCircle(centre, radius);
    context.setColourHex(kAM_WireJackRing);
    context.fillCircle(centre, radius * 0.75f);
    context.setColourHex(kAM_WireJackInner);
    context.fillCircle(centre, radius * 0.4f);
}

} // namespace

void AM_paintWireJack(AM_ViewControl& jack, AM_Context& context) {
    const AM_Rect& b = jack.getBounds();
    if (AM_Graphic* plug = jack.getGraphic(0))
        plug->drawFrame(context, b, 0.0f, 0.0f, 1.0f);
    else
        paintDefaultSocket(context, b);
    if (AM_Colour* ring = jack.getColour(0)) {
        context.setColour(ring);
        // Covers the whole bounds after the plug or socket, so it lies on top of either.
        context.fillRect(b);
    }
    if (AM_Colour* inner = jack.getColour(1)) {
        context.setColour(inner);
        // The half-pixel inset keeps a stroke of width 1 on whole pixels inside the bounds: for x
        // 10 and width 24 it runs from 10.5 to 33.5 and covers 10 to 34.
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
    }
    if (AM_Colour* current = jack.getColour(2)) context.setColour(current);
}

AM_Colour* AM_findWireColour(AM_IViewMan* manager, int index) {
    if (!manager) return nullptr;
    // Large enough for the five letters, any int and the terminator. Index 0 looks up "WireC1".
    char colourName[24];
    std::snprintf(colourName, sizeof colourName, "WireC%d", index + 1);
    return manager->findColour(colourName);
}

AM_ViewControl* AM_wireControlAt(AM_IViewMan* manager, float x, float y) {
    // A missing manager, a missing root or a root of another type all end in null.
    auto* root = manager ? dynamic_cast<AM_ViewControl*>(manager->getRootControl()) : nullptr;
    return root ? root->getControlInPoint(x, y, false, nullptr) : nullptr;
}

AM_View_WireOut::AM_View_WireOut(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 3, kWireOutColours, 1, kWireJackGraphics, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_WireOut>);
}

AM_View_WireOut::~AM_View_WireOut() {
    AM_wireOutputJackGone(this);
    // The jack can be destroyed in the middle of a drag, while it is still in the layer mouseDown
    // put it in.
    if (viewMan) viewMan->removeFromZLayers(this);
}

// With false this only requests a redraw of the present path; with true it computes the path from
// the current ends first. mouseDrag needs both, one on each side of the move.
void AM_View_WireOut::updateCablePath(bool recompute) {
    if (recompute) pointCount = AM_computeWirePath(points, cableStart, cableEnd);
    if (viewMan && pointCount > 0) viewMan->redrawArea(AM_cableRect(points, pointCount));
}

// The box of the straight line between the ends, widened by 8 on each side to leave room for the
// line's width of 5. Ends (10, 50) and (40, 20) give {2, 12, 46, 46}.
AM_Rect AM_View_WireOut::lineBox() const {
    const float x0 = std::min(cableStart.x, cableEnd.x), y0 = std::min(cableStart.y, cableEnd.y);
    return {x0 - 8.0f, y0 - 8.0f, std::fabs(cableEnd.x - cableStart.x) + 16.0f,
            std::fabs(cableEnd.y - cableStart.y) + 16.0f};
}

bool AM_View_WireOut::mouseDown(float x, float y, uint32_t modifiers) {
    // From here until mouseUp, copyBounds includes the dragged cable and paintInZLayer draws it.
    AM_wireGesture().active = true;
    cableStart = AM_wireJackCentre(*this);
    cableEnd = {x, y};
    // This modifier bit picks the mode that moves all cables of this output; otherwise one new
    // cable is drawn out.
    if (modifiers & 2) {
        int count = 0;
        // The count is only logged; the mode is entered even when it stays 0.
        sendToHost(kStateIsControl, AM_View_WireIn::kMsgCount, 0, &count);
        AM_printMessage("numWires: %d", count);
        moveAllMode = true;
        // No path is kept in this mode: a straight line is drawn and lineBox alone gives its area.
        pointCount = 0;
    } else {
        // Chosen at the start so that the dragged cable already shows the colour that mouseUp
        // hands to the input jack.
        colourIndex = AM_nextWireColourIndex();
        // If the manager has no such colour, the previous cable colour stays.
        if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) setWireColour(c);
        updateCablePath(true);
        invalidate();
    }
    if (viewMan) viewMan->setZLayer(this, false);
    return true;
}

void AM_View_WireOut::mouseDrag(float x, float y, uint32_t) {
    if (moveAllMode) {
        // The area is redrawn before and after the end moves, so the old line is erased and the
        // new one appears.
        if (viewMan) viewMan->redrawArea(lineBox());
        cableEnd = {x, y};
        if (viewMan) viewMan->redrawArea(lineBox());
        return;
    }
    // Must come before cableEnd changes, as it requests the redraw of the old cable's area.
    updateCablePath(false);
    cableEnd = {x, y};
    updateCablePath(true);
}

void AM_View_WireOut::mouseUp(float x, float y, uint32_t) {
    AM_ViewControl* target = AM_wireControlAt(viewMan, x, y);
    // Only matters when moving all cables; a new cable looks for an input jack instead.
    const bool onOutput = target && std::strcmp(target->getTypeName(), kTypeName) == 0;
    if (moveAllMode) {
        if (viewMan) viewMan->redrawArea(lineBox());
        // Sends the name of the output jack under the pointer, or null when the drop hit anything
        // else.
        sendToHost(kStateIsControl, AM_View_WireIn::kMsgMoveAll, 0,
                   onOutput ? const_cast<char*>(target->getName()) : nullptr);
    } else {
        // Requests the redraw that erases the dragged cable; it must run before pointCount is
        // cleared, since an empty path requests none.
        updateCablePath(true);
        if (target && std::strcmp(target->getTypeName(), AM_View_WireIn::kTypeName) == 0) {
            // Holds the longest int, "-2147483648", and its terminator exactly.
            char index[12];
            std::snprintf(index, sizeof index, "%d", colourIndex);
            // The input jack receives this output's name as its new source, then the colour index
            // as decimal text.
            target->readProperty("WireUp!", 0, name);
            target->readProperty("WireColor", 0, index);
        }
    }
    // The drag state is reset on every drop, including one that hit no jack.
    AM_wireGesture().active = false;
    moveAllMode = false;
    pointCount = 0;
    if (viewMan) viewMan->removeFromZLayers(this);
}

void AM_View_WireOut::reassignPortsToModule(int32_t moduleIndex, bool withSiblings) {
    AM_ViewControl::reassignPortsToModule(moduleIndex, withSiblings);
    AM_View_Interface* vi = getViewInterface();
    const AM_ViewModuleRecord* module = vi ? vi->getModuleRecord(moduleIndex) : nullptr;
    // Only a clone is renamed. A prototype "Wire@Env" and a module "LFO" give "Wire@LFO", the
    // prefix being the first five characters of the prototype's name.
    if (!getPrototype() || !module) return;
    // "Wire@" and the module's name.
    const std::string renamed = std::string(getPrototype()->getName()).substr(0, 5) + module->shortName;
    AM_printMessage("reassigning %s", name);
    setName(renamed);
    AM_printMessage("to %s", name);
    setChildLabelText(module->shortName);
}

void AM_View_WireOut::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    // The base gets false for open, as the menu is opened above and shown at the end of this
    // method.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, 0x80000);
    // The names offered come from the input jack whose source menu was built last; without one, or
    // without a parameter on its source port, no renaming items are added.
    AM_View_WireIn* last = AM_View_WireIn::getLastSourceMenuJack();
    if (last && last->getPort(AM_View_WireIn::kPortSource) &&
        last->getPort(AM_View_WireIn::kPortSource)->parameter) {
        for (const std::string& valueName : last->getSourceNames()) {
            const std::string wanted = "Wire@" + valueName;
            // A name that a control in the tree already has is left out, so that two outputs do
            // not stand for one source.
            if (AM_GuiObject::findDescendantByName(viewMan->getRootControl(), wanted.c_str())) {
                AM_printMessage("%s already exists", wanted.c_str());
                continue;
            }
            // The item carries the address of the jack's own string, and handleEditCommand
            // recognises the choice by that address.
            viewMan->addMenuItem(menu, AM_View_WireIn::kCommandCreateClones, valueName.c_str(),
                                 const_cast<char*>(valueName.c_str()), 0);
        }
    }
    if (open) viewMan->showPopupMenu();
}

bool AM_View_WireOut::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* pointer) {
    if (chosen && mode == kEditMenuContext && item == AM_View_WireIn::kCommandCreateClones) {
        // The item's text belongs to the jack that built the source menu; take it only while that jack lives.
        AM_View_WireIn* last = AM_View_WireIn::getLastSourceMenuJack();
        if (!last) return true;
        for (const std::string& valueName : last->getSourceNames()) {
            // Compares addresses, not text. The pointer is never read through, and one that
            // matches no current name renames nothing.
            if (valueName.c_str() != pointer) continue;
            const std::string renamed = "Wire@" + valueName;
            AM_printMessage("renaming %s to %s", name, renamed.c_str());
            setName(renamed);
        }
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_WireOut::paint(AM_Context& context) {
    AM_paintWireJack(*this, context);
}

void AM_View_WireOut::copyBounds(AM_Rect* out) const {
    if (!out) {
        AM_printMessage("Not funny! Do not pass NULL please!");
        return;
    }
    *out = bounds;
    // Outside a drag the plain bounds stand.
    if (!AM_wireGesture().active) return;
    AM_Rect area = bounds;
    const auto unite = [&area](const AM_Rect& r) {
        // Smallest rectangle around both: {100, 100, 24, 24} with {92, 60, 56, 60} gives {92, 60,
        // 56, 64}.
        const float x0 = std::min(area.x, r.x), y0 = std::min(area.y, r.y);
        const float x1 = std::max(area.x + area.width, r.x + r.width),
                    y1 = std::max(area.y + area.height, r.y + r.height);
        area = {x0, y0, x1 - x0, y1 - y0};
    };
    unite(lineBox());
    if (pointCount >= 2) unite(AM_cableRect(points, pointCount));
    *out = area;
}

void AM_View_WireOut::paintInZLayer(AM_Context& context) {
    if (!AM_wireGesture().active) return;
    // A straight line stands in when moving all cables or when there is no path to follow.
    if (moveAllMode || pointCount < 2) {
        context.setColour(getWireColour());
        context.drawLine(cableStart, cableEnd, 5.0f);
        return;
    }
    AM_paintWire(context, context.getClipRect(), points, pointCount, getWireColour(), AM_wireLook());
}
