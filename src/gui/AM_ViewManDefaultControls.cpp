// Default controls: a pane without a designed layout gets one plain control per parameter of its
// module (a knob per float, a button per 0..1 integer, a display per other integer), placed in rows
// from the top left and marked to be saved with the skin.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>

namespace {

// Serves as left edge, as gap between neighbours and as the strip kept free on the right.
constexpr float kDefaultMargin = 12.0f;
constexpr float kDefaultRowGap = 24.0f;
// A parameter with either of these bits set gets no control.
constexpr uint32_t kDefaultSkipFlags = 0x10000100u;
constexpr uint32_t kDefaultLabelMask = 0x3F00u;
// The values index state.last, so a new kind needs a slot there too.
enum : int { kDefaultKnob, kDefaultButton, kDefaultDisplay };

} // namespace

// Without a root view the result is false and offset stays untouched.
bool AM_ViewMan::snapToGrid(const AM_Point& point, AM_Point& offset) {
    return rootView ? rootView->snapToGrid(point, offset) : false;
}

void AM_ViewMan::createControlForParameter(AM_ViewControl* container, int32_t moduleIndex) {
    AM_View_Interface* vi = getViewInterface();
    if (!container || !vi || !registries.hasRegistrar()) return;
    DefaultControlLayout state;
    // Right edge for the rows: a container 400 wide gives 388.
    state.limit = container->getBounds().width - kDefaultMargin;
    const int32_t count = vi->getNumParametersDefault();
    for (int32_t i = 0; i < count; ++i) {
        AM_printMessage("ParamID %d", static_cast<int>(i));
        const ParameterInfo* info = vi->getParameterInfo(i, false);
        // The loop runs over the parameters of all modules, so those of other modules are dropped
        // here.
        if (!info || (info->flags & kDefaultSkipFlags) || info->moduleIndex != moduleIndex) continue;
        AM_printMessage("Parameter %s", info->shortName);
        const char* typeName = nullptr;
        int kind = kDefaultKnob;
        // An integer of range 0 to 1 becomes a button, one of range 0 to 4 a display.
        if (info->type == 1 || info->type == 2)
            typeName = "Knob";
        else if (info->type == 0 && info->minValue == 0.0f && info->maxValue == 1.0f)
            typeName = "Button On-Off", kind = kDefaultButton;
        else if (info->type == 0)
            typeName = "Display", kind = kDefaultDisplay;
        const AM_View_ControlType* type = registries.findControlType(typeName);
        if (type) placeDefaultControl(state, container, kind, *type, *info);
    }
}

void AM_ViewMan::placeDefaultControl(DefaultControlLayout& state, AM_ViewControl* container, int kind,
                                     const AM_View_ControlType& type, const ParameterInfo& parameter) {
    const float w = type.defaultWidth, h = type.defaultHeight;
    // With a limit of 388, a control 50 wide at x 340 would end at 390 and so starts a new row at
    // x 12. One wider than a whole row is still placed, at the left margin.
    if (state.x + w > state.limit) {
        state.x = kDefaultMargin;
        state.y += state.tallest + kDefaultRowGap;
    }
    const AM_Rect place{state.x, state.y, w, h};
    state.x += w + kDefaultMargin;
    state.tallest = std::max(state.tallest, h);

    AM_ViewControl* control = nullptr;
    // Only the first control of a kind is built and labelled; later ones are cloned from the
    // previous one of that kind.
    if (AM_ViewControl* previous = state.last[kind]) {
        control = previous->cloneChildren(false, container, 0.0f, 0.0f);
        if (!control) return;
        // The move is the difference between target and present position: from x 12 to x 74 it is
        // 62.
        control->moveBy(place.x - control->getRelativeX(), place.y - control->getRelativeY(), false, false);
    } else {
        control = createControl(type.scriptName, &place);
        if (!control) return;
        container->addChild(control, AM_ViewControl::kAllLayers, true);
        if (type.labelBits & kDefaultLabelMask)
            control->createChildLabel(static_cast<int32_t>(type.labelBits & kDefaultLabelMask));
    }
    state.last[kind] = control;
    // A control without ports stays in place but unconnected.
    if (control->getNumPorts() > 0) control->connectParameterPort(0, &parameter);
    control->setScriptPersistent(true);
    control->setVisible(true, AM_ViewControl::kAllLayers, true);
}
