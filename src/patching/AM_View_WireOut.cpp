#include "patching/AM_View_WireOut.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "patching/AM_View_WireIn.h"
#include "patching/AM_WireLook.h"
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kWireOutColours[3][32] = {"Ring", "Inner", "Wire"};
constexpr char kWireJackGraphics[1][32] = {"WirePlug"};

} // namespace

AM_Point AM_wireJackCentre(const AM_ViewControl& jack) {
    const AM_Rect& b = jack.getBounds();
    return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
}

void AM_paintWireJack(AM_ViewControl& jack, AM_Context& context) {
    const AM_Rect& b = jack.getBounds();
    if (AM_Graphic* plug = jack.getGraphic(0)) plug->drawFrame(context, b, 0.0f, 0.0f, 1.0f);
    if (AM_Colour* ring = jack.getColour(0)) {
        context.setColour(ring);
        context.fillRect(b);
    }
    if (AM_Colour* inner = jack.getColour(1)) {
        context.setColour(inner);
        context.strokeRect({b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
    }
    if (AM_Colour* current = jack.getColour(2)) context.setColour(current);
}

AM_Colour* AM_findWireColour(AM_IViewMan* manager, int index) {
    if (!manager) return nullptr;
    char colourName[16];
    std::snprintf(colourName, sizeof colourName, "WireC%d", index + 1);
    return manager->findColour(colourName);
}

AM_ViewControl* AM_wireControlAt(AM_IViewMan* manager, float x, float y) {
    auto* root = manager ? dynamic_cast<AM_ViewControl*>(manager->getRootControl()) : nullptr;
    return root ? root->getControlInPoint(x, y, false, nullptr) : nullptr;
}

AM_View_WireOut::AM_View_WireOut(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 3, kWireOutColours, 1, kWireJackGraphics, false);
    char own[kNameSize];
    std::snprintf(own, sizeof own, "%s %d", kTypeName, static_cast<int>(instanceNumber));
    setName(own);
    setFactory(&create);
}

AM_View_WireOut::~AM_View_WireOut() {
    if (viewMan) viewMan->removeFromZLayers(this);
}

AM_GuiObject* AM_View_WireOut::create(AM_IViewMan* manager) { return new AM_View_WireOut(manager); }

void AM_View_WireOut::updateCablePath(bool recompute) {
    if (recompute) pointCount = AM_computeWirePath(points, cableStart, cableEnd);
    if (viewMan && pointCount > 0) viewMan->redrawArea(AM_cableRect(points, pointCount));
}

bool AM_View_WireOut::mouseDown(float x, float y, uint32_t) {
    AM_wireGesture().active = true;
    cableStart = AM_wireJackCentre(*this);
    cableEnd = {x, y};
    colourIndex = AM_nextWireColourIndex();
    if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) setWireColour(c);
    updateCablePath(true);
    invalidate();
    if (viewMan) viewMan->setZLayer(this, false);
    return true;
}

void AM_View_WireOut::mouseDrag(float x, float y, uint32_t) {
    updateCablePath(false);
    cableEnd = {x, y};
    updateCablePath(true);
}

void AM_View_WireOut::mouseUp(float x, float y, uint32_t) {
    updateCablePath(true);
    AM_ViewControl* target = AM_wireControlAt(viewMan, x, y);
    if (target && std::strcmp(target->getTypeName(), AM_View_WireIn::kTypeName) == 0) {
        char index[12];
        std::snprintf(index, sizeof index, "%d", colourIndex);
        target->readProperty("WireUp!", 0, name);
        target->readProperty("WireColor", 0, index);
    }
    AM_wireGesture().active = false;
    pointCount = 0;
    if (viewMan) viewMan->removeFromZLayers(this);
}

void AM_View_WireOut::paint(AM_Context& context) { AM_paintWireJack(*this, context); }

void AM_View_WireOut::paintInZLayer(AM_Context& context) {
    if (!AM_wireGesture().active) return;
    if (pointCount < 2) {
        context.setColour(getWireColour());
        context.drawLine(cableStart, cableEnd, 5.0f);
        return;
    }
    AM_paintWire(context, context.getClipRect(), points, pointCount, getWireColour(), AM_wireLook());
}
