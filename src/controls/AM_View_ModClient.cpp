// The base of the controls a modulation matrix can target: the matrix spot, the modulation depth set by
// drag, wheel or reset with gestures, the modulation menu and the depth overlays.
#include "controls/AM_View_ModClient.h"

#include "controls/AM_IModAssigner.h"
#include "controls/AM_ModRouting.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_MessagePayload.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>

namespace {

// Ties a control to the depth parameter of a modulation matrix and lets the user edit that depth
// on a small spot over the control. A message from the assigner sets modDepthParameter and
// modAssigner, and a later one clears both. While they are set, drag, wheel and reset first pass
// depthReachable and then write through the view interface, and painting adds the spot and the
// depth overlay. The removal menu works on its own list of routings, kept from building the menu
// until an item is chosen.
constexpr uint32_t kModFineModifier = 1;

} // namespace

AM_View_ModClient::AM_View_ModClient(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {}

AM_View_ModClient::~AM_View_ModClient() {
    // The assigner was given this pointer in addClient, so it must drop it before the object is
    // gone. The cast yields null when no assigner is set.
    if (auto* assigner = dynamic_cast<AM_IModAssigner*>(modAssigner)) assigner->forgetClient(this);
}

bool AM_View_ModClient::updateShownDepth(float depth) {
    // Answers whether the depth differs from the last one passed in, and remembers it, so a second
    // call with the same depth gives false.
    if (depth == shownDepth) return false;
    shownDepth = depth;
    return true;
}

bool AM_View_ModClient::buildModulationMenu(const ParameterInfo* parameter, int32_t menu) {
    // Menu items refer to this list by index. Emptying it first means that an early return leaves
    // no old routing an item could still hit.
    menuRoutings.clear();
    AM_View_Interface* vi = getViewInterface();
    if (!parameter || !vi || !viewMan) return false;
    menuRoutings = AM_ModMatrixAccess::findByDestination(vi->getModulationTargets(),
                                                         static_cast<int32_t>(parameter->ParamID));
    if (menuRoutings.empty()) return false;
    const int32_t remove = viewMan->addSubMenu(menu, "remove modulation");
    for (std::size_t i = 0; i < menuRoutings.size(); ++i) {
        const std::string label = AM_routingMenuLabel(*vi, menuRoutings[i], true);
        // The high half holds the list index and the low half the kind, so the third routing is
        // stored as 2 << 16 plus the kind. handleEditCommand splits it the same way.
        viewMan->addMenuItem(remove, (static_cast<uint32_t>(i) << 16) | kRemoveModulationKind, label.c_str(),
                             nullptr, 0);
    }
    return true;
}

bool AM_View_ModClient::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                          void* pointer) {
    const uint32_t index = item >> 16;
    if (mode == 0 && (item & 0xffffu) == kRemoveModulationKind) {
        // The bound check covers items chosen after the list was emptied or rebuilt shorter. Items
        // of this kind count as handled even when they aren't chosen.
        if (chosen && index < menuRoutings.size()) {
            AM_clearRoutingWithUndo(menuRoutings[index], viewMan);
            // One removal uses up the list; the menu must be built again before another index is
            // valid.
            menuRoutings.clear();
            // The assigner shows the routings again without the removed one.
            if (auto* assigner = dynamic_cast<AM_IModAssigner*>(modAssigner);
                assigner && assigner->showsMatrix())
                assigner->publish();
        }
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

AM_Point AM_View_ModClient::spotCentre() const {
    // The spot is placed in percent of the bounds: 90 and 10 on a control of 40 by 40 lie 36 right
    // and 4 down from its corner.
    return {bounds.x + spotX * 0.01f * bounds.width, bounds.y + spotY * 0.01f * bounds.height};
}

bool AM_View_ModClient::isOverMatrixSpot(float x, float y) const {
    const AM_Point c = spotCentre();
    // Distances are cut to whole units and compared squared, with the edge excluded. At radius 10,
    // an offset of 6 and 7 gives 85 and hits, while 6 and 8 gives 100 and misses. Unlike
    // spotRadius, activeRadius doesn't scale with the width.
    const int dx = static_cast<int>(x - c.x), dy = static_cast<int>(y - c.y);
    return dx * dx + dy * dy < static_cast<int>(activeRadius * activeRadius);
}

bool AM_View_ModClient::depthReachable(float x, float y) const {
    return modDepthParameter && isVisible(true) && isOverMatrixSpot(x, y);
}

float AM_View_ModClient::currentDepth() const {
    AM_View_Interface* vi = getViewInterface();
    const void* value = vi && modDepthParameter
                            ? vi->getParameterValue(static_cast<int32_t>(modDepthParameter->ParamID))
                            : nullptr;
    // Without an interface, a depth parameter or a value, the depth reads as 0.
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    return v;
}

void AM_View_ModClient::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgModulation) {
        const ParameterInfo* bound = ports && portCount > 0 ? ports[0].parameter : nullptr;
        const ParameterInfo* depth = AM_messagePayload<const ParameterInfo>(kind, data);
        // index is the ID of the modulated parameter and data its depth parameter. Just the
        // control whose port 0 holds that ID attaches itself; others pass the message on to the
        // base unchanged.
        if (index >= 0 && depth && bound && static_cast<int32_t>(bound->ParamID) == index) {
            modDepthParameter = depth;
            modAssigner = dynamic_cast<AM_ViewControl*>(sender);
            if (auto* assigner = dynamic_cast<AM_IModAssigner*>(sender)) assigner->addClient(this);
            invalidate();
        } else if (index < 0 && !data && modDepthParameter) {
            // A negative index without data detaches. The assigner must be told before modAssigner
            // is cleared, or it would keep this client.
            if (auto* assigner = dynamic_cast<AM_IModAssigner*>(modAssigner)) assigner->forgetClient(this);
            modDepthParameter = nullptr;
            modAssigner = nullptr;
            invalidate();
        }
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

bool AM_View_ModClient::beginModDepthDrag(float x, float y, uint32_t modifiers) {
    if (!depthReachable(x, y)) return false;
    depthDragActive = true;
    fineMode = (modifiers & kModFineModifier) != 0;
    dragLast = {x, y};
    // The undo entry is made before the drag changes anything, while the parameter still has its
    // old depth.
    if (viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Mod Depth", modDepthParameter, this));
    return true;
}

void AM_View_ModClient::MC_adjustMatrixParameter(float delta) {
    AM_View_Interface* vi = getViewInterface();
    if (!modDepthParameter || !vi) {
        AM_printMessage("AM_View_ModClient::MC_adjustMatrixParameter /w nullptr");
        return;
    }
    // The step is added to the depth read just now, then held to the parameter's limits: 95 plus
    // 10 with a maximum of 100 gives 100. In fine mode the same step adds 0.1.
    const float value = std::clamp(currentDepth() + delta * (fineMode ? 0.01f : 1.0f),
                                   modDepthParameter->minValue, modDepthParameter->maxValue);
    vi->view_setParameter(static_cast<int32_t>(modDepthParameter->ParamID), &value);
    invalidate();
}

bool AM_View_ModClient::resetModDepth(float x, float y) {
    AM_View_Interface* vi = getViewInterface();
    if (!depthReachable(x, y) || !vi) return false;
    if (viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Reset Parameter", modDepthParameter, this));
    const float value = modDepthParameter->defaultValue;
    vi->view_setParameter(static_cast<int32_t>(modDepthParameter->ParamID), &value);
    invalidate();
    return true;
}

bool AM_View_ModClient::wheelModDepth(float x, float y, float steps, uint32_t modifiers) {
    if (!depthReachable(x, y)) return false;
    // The modifier is taken afresh for each wheel event, so a fine drag before it has no effect.
    // No undo entry is made here; beginModDepthGesture adds one for the gesture.
    fineMode = (modifiers & kModFineModifier) != 0;
    MC_adjustMatrixParameter(steps);
    return true;
}

void AM_View_ModClient::beginParameterGesture() {
    AM_ViewControl::beginParameterGesture();
    beginModDepthGesture();
}

void AM_View_ModClient::beginModDepthGesture() {
    AM_View_Interface* vi = getViewInterface();
    if (!wantsWheelGestures() || !modDepthParameter || !isVisible(true) || !vi) return;
    // The ID is kept apart from modDepthParameter, which a message may clear during the gesture.
    // The end can then still release the parameter that was touched.
    gestureParameterId = static_cast<int32_t>(modDepthParameter->ParamID);
    vi->touchParameter(gestureParameterId, true);
    if (viewMan)
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Mod Depth", modDepthParameter, this));
}

void AM_View_ModClient::endParameterGesture() {
    // -1 means that no depth gesture is open, so a second call releases nothing. The depth closes
    // before the base gesture, the reverse of the opening order.
    if (gestureParameterId >= 0) {
        if (AM_View_Interface* vi = getViewInterface()) vi->touchParameter(gestureParameterId, false);
        gestureParameterId = -1;
    }
    AM_ViewControl::endParameterGesture();
}

AM_ViewControl* AM_View_ModClient::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    // Outside edit mode the spot wins over the normal search, children included. Its active circle
    // can reach past the bounds, so points just outside may also be taken.
    if (!(getControlFlags() & kEditFlag) && depthReachable(px, py)) return this;
    return AM_ViewControl::getControlInPoint(px, py, log, best);
}

AM_Colour* AM_View_ModClient::modulationColour() const {
    if (auto* assigner = dynamic_cast<AM_IModAssigner*>(modAssigner)) return assigner->beamColour();
    if (!viewMan) return nullptr;
    // Without an assigner the named beam colour is tried before plain orange. The result may still
    // be null, which paintMatrixSpot covers with a fixed colour.
    if (AM_Colour* c = viewMan->findColour("ModMatrixBeamOver")) return c;
    return viewMan->findColour("orange");
}

AM_Colour* AM_View_ModClient::modulationHighlightColour() const {
    if (auto* assigner = dynamic_cast<AM_IModAssigner*>(modAssigner)) return assigner->beamHighlightColour();
    return modulationColour();
}

void AM_View_ModClient::paintOverlays(AM_Context& context) {
    if (modDepthParameter && isVisible(true)) {
        drawModulation(context, currentDepth(), 0, modulationColour(), modulationHighlightColour());
    }
    AM_ViewControl::paintOverlays(context);
}

void AM_View_ModClient::paintMatrixSpot(AM_Context& context) {
    if (!modDepthParameter || !isVisible(true)) return;
    AM_Colour* colour = modulationColour();
    if (colour)
        context.setColour(colour);
    else
        context.setColourHex(0xffa500ffu);
    // The drawn radius is a percentage of the width: 8 on a control 50 wide gives 4. The active
    // circle is set separately.
    context.fillCircle(spotCentre(), bounds.width * spotRadius * 0.01f);
}

int AM_View_ModClient::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeFloat("MatrixSpot X", &spotX, 0, 100, 90, 1),
        AM_ViewProperty::makeFloat("MatrixSpot Y", &spotY, 0, 100, 10, 1),
        AM_ViewProperty::makeFloat("MatrixSpot Radius", &spotRadius, 4, 30, 8, 0.2f),
        AM_ViewProperty::makeFloat("MatrixSpot Active", &activeRadius, 5, 50, 10, 1)};
    // A smaller capacity cuts the list from the end. The 4 must match the length of the array
    // above.
    const int n = std::min(capacity, 4);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}
