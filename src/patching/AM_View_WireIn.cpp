#include "patching/AM_View_WireIn.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WireKey.h"
#include "patching/AM_WireLook.h"
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int32_t kWireSelectorTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kWireTextTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
const AM_ViewPortDescriptor kWireInPorts[3] = {
    {0, "Wire Param", 1, kWireSelectorTypes}, {1, "WireSeqText", 1, kWireTextTypes}, {2, "WireColourText", 1, kWireTextTypes}};
constexpr char kWireInColours[4][32] = {"Ring", "Inner", "Outer", "Wire"};
constexpr char kWireInGraphics[1][32] = {"WirePlug"};
constexpr const char* kWireSourcePrefix = "Wire@";

} // namespace

AM_View_WireIn::AM_View_WireIn(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 3, kWireInPorts, 0, nullptr, 4, kWireInColours, 1, kWireInGraphics, false);
    char own[kNameSize];
    std::snprintf(own, sizeof own, "%s %d", kTypeName, static_cast<int>(instanceNumber));
    setName(own);
    setFactory(&create);
}

AM_View_WireIn::~AM_View_WireIn() {
    if (viewMan) viewMan->removeFromZLayers(this);
}

AM_GuiObject* AM_View_WireIn::create(AM_IViewMan* manager) { return new AM_View_WireIn(manager); }

uint32_t AM_View_WireIn::keyHash() const {
    const ParameterInfo* p = ports[kPortSource].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (!p || !vi) return 0;
    const AM_ViewModuleRecord* module = vi->getModuleRecord(p->moduleIndex);
    return AM_wireKeyHash(p->shortName, module ? module->shortName : "");
}

void AM_View_WireIn::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == kPortSource && info && info->kind() == AM_ParamKind::kInteger) {
        valueNames.clear();
        selectorMin = static_cast<int>(info->minValue);
        selectorMax = static_cast<int>(info->maxValue);
        selectorDefault = static_cast<int>(info->defaultValue);
        if (AM_View_Interface* vi = getViewInterface()) {
            for (int v = selectorMin; v <= selectorMax; ++v) {
                char text[32] = {};
                const float value = static_cast<float>(v);
                vi->formatParameterValue(static_cast<int32_t>(info->ParamID), &value, text, sizeof text);
                valueNames.emplace_back(text);
            }
        }
    }
    AM_ViewControl::connectParameterPort(port, info);
}

AM_View_WireOut* AM_View_WireIn::findSourceJack(int value) const {
    if (value < selectorMin || value > selectorMax || valueNames.empty() || !viewMan) return nullptr;
    const std::string wanted = kWireSourcePrefix + valueNames[static_cast<std::size_t>(value - selectorMin)];
    auto* found = AM_GuiObject::findDescendantByName(viewMan->getRootControl(), wanted.c_str());
    return dynamic_cast<AM_View_WireOut*>(found);
}

void AM_View_WireIn::setPortValue(int32_t n, const void* value) {
    AM_ViewControl::setPortValue(n, value);
    if (n != kPortSource || !value) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    connectTo(static_cast<int>(v + 0.5f));
}

void AM_View_WireIn::connectTo(int value) {
    sourceValue = value;
    sourceJack = findSourceJack(value);
    sourceUnresolved = !sourceJack && value != 0;
    invalidateCable();
    updateCablePath(true);
    if (value != 0 && sourceJack) {
        if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) {
            setWireColour(c);
            sourceJack->setWireColour(c);
        }
        if (viewMan) viewMan->setZLayer(this, false);
    } else if (viewMan) {
        viewMan->removeFromZLayers(this);
    }
    invalidateCable();
}

void AM_View_WireIn::writeSource(int value, bool withUndo) {
    if (!ports[kPortSource].parameter) return;
    if (withUndo && viewMan) viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, kPortSource, this));
    const float v = static_cast<float>(value);
    setPortValueFromNormalized(kPortSource, &v);
    // The engine echoes the value back later; the cable follows now.
    if (sourceValue != value) connectTo(value);
}

void AM_View_WireIn::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && std::strcmp(propertyName, "WireUp!") == 0) {
        if (!value || std::strlen(value) < 5) return;
        const char* wanted = value + 5;
        for (std::size_t i = 0; i < valueNames.size(); ++i) {
            if (valueNames[i] == wanted) {
                writeSource(selectorMin + static_cast<int>(i), true);
                break;
            }
        }
        return;
    }
    if (propertyName && std::strcmp(propertyName, "WireColor") == 0) {
        if (!value) return;
        colourIndex = std::abs(std::atoi(value)) % 6;
        if (AM_Colour* c = AM_findWireColour(viewMan, colourIndex)) {
            setWireColour(c);
            if (sourceJack) sourceJack->setWireColour(c);
        }
        invalidateCable();
        return;
    }
    AM_ViewControl::readProperty(propertyName, id, value);
}

void AM_View_WireIn::onDoubleClick(float, float, uint32_t) {
    if (!ports[kPortSource].parameter || !sourceJack) return;
    invalidateCable();
    if (viewMan) viewMan->removeFromZLayers(this);
    writeSource(0, false);
}

bool AM_View_WireIn::mouseDown(float x, float y, uint32_t modifiers) {
    dragFromSource = false;
    cloning = false;
    pressTime = std::chrono::steady_clock::now();
    const ParameterInfo* p = ports[kPortSource].parameter;
    if (!p || p->kind() != AM_ParamKind::kInteger || (modifiers & 2) || !sourceJack) return false;
    AM_wireGesture().active = true;
    if (modifiers & 1) {
        AM_printMessage("cloning Wire form source");
        cloning = true;
        return sourceJack->mouseDown(x, y, 0);
    }
    sourceJack->setWireColour(getColour(kColourWire));
    dragFromSource = true;
    cableStart = AM_wireJackCentre(*sourceJack);
    cableEnd = {x, y};
    return true;
}

void AM_View_WireIn::mouseDrag(float x, float y, uint32_t modifiers) {
    if (cloning && sourceJack) {
        sourceJack->mouseDrag(x, y, modifiers);
        return;
    }
    if (!dragFromSource) return;
    invalidateCable();
    cableEnd = {x, y};
    pointCount = AM_computeWirePath(points, cableStart, cableEnd);
    invalidateCable();
}

void AM_View_WireIn::mouseUp(float x, float y, uint32_t modifiers) {
    if (cloning && sourceJack) {
        cloning = false;
        sourceJack->mouseUp(x, y, modifiers);
        AM_wireGesture().active = false;
        return;
    }
    if (!dragFromSource || !sourceJack) return;
    dragFromSource = false;
    if (containsPoint(x, y)) {
        // A click: a quick one moves the cable to another of the six colours.
        const auto held = std::chrono::steady_clock::now() - pressTime;
        if (held < std::chrono::milliseconds(250)) {
            const int was = colourIndex;
            for (int i = 0; i < 6 && colourIndex == was; ++i) colourIndex = AM_nextWireColourIndex();
            char index[12];
            std::snprintf(index, sizeof index, "%d", colourIndex);
            readProperty("WireColor", 0, index);
        }
        invalidateCable();
        updateCablePath(true);
        invalidateCable();
    } else {
        AM_ViewControl* target = AM_wireControlAt(viewMan, x, y);
        auto* other = dynamic_cast<AM_View_WireIn*>(target);
        if (other && other->sourceJack == sourceJack) {
            AM_printMessage("circular, eh?");
            other = nullptr;
        }
        if (other) {
            char index[12];
            std::snprintf(index, sizeof index, "%d", colourIndex);
            other->readProperty("WireUp!", 0, sourceJack->getName());
            other->readProperty("WireColor", 0, index);
        }
        // The old end goes in the same undo step as the new one.
        invalidateCable();
        writeSource(0, true);
    }
    AM_wireGesture().active = false;
}

void AM_View_WireIn::updateCablePath(bool recompute) {
    if (!sourceJack) {
        if (recompute) pointCount = 0;
        return;
    }
    if (!recompute) return;
    cableStart = AM_wireJackCentre(*sourceJack);
    cableEnd = AM_wireJackCentre(*this);
    pointCount = AM_computeWirePath(points, cableStart, cableEnd);
}

void AM_View_WireIn::invalidateCable() {
    if (sourceJack && viewMan && pointCount > 0) viewMan->redrawArea(AM_cableRect(points, pointCount));
}

void AM_View_WireIn::paint(AM_Context& context) { AM_paintWireJack(*this, context); }

void AM_View_WireIn::paintInZLayer(AM_Context& context) {
    if (!sourceJack || pointCount < 2) return;
    if (!isVisible(true) || !sourceJack->isVisible(true)) return;
    AM_paintWire(context, context.getClipRect(), points, pointCount, getColour(kColourWire), AM_wireLook());
}
