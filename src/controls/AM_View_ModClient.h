// The modulation side of a knob or slider: a modulation assigner publishes the depth parameter of
// a routing whose destination is this control's parameter; the control then shows a small matrix
// spot where the depth can be dragged, wheeled or reset.
//
// Subclasses call beginModDepthDrag first on a press, MC_adjustMatrixParameter(dragLast.y - y)
// while depthDragActive on a drag, clear depthDragActive on release, resetModDepth first on a
// double click, wheelModDepth first on the wheel (true: no undo record of their own), and
// paintMatrixSpot after their own painting.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_ViewControl.h"
#include "voices/AM_ModMatrixAccess.h"

#include <vector>

class AM_View_ModClient : public AM_ViewControl {
public:
    static constexpr int32_t kMsgModulation = 29;
    // Menu command kind of the "remove modulation" items (the index picks the routing).
    static constexpr uint32_t kRemoveModulationKind = 34;

    AM_View_ModClient(AM_IViewMan* manager, const AM_Rect& rect);
    ~AM_View_ModClient() override;

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void beginParameterGesture() override;
    void endParameterGesture() override;
    void paintOverlays(AM_Context& context) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // Shows the depth; drawn by the subclasses.
    virtual void drawModulation(AM_Context& context, float depth, int flags, AM_Colour* colour,
                                AM_Colour* highlight) {
        (void)context, (void)depth, (void)flags, (void)colour, (void)highlight;
    }

    AM_Point spotCentre() const;
    bool isOverMatrixSpot(float x, float y) const;
    bool beginModDepthDrag(float x, float y, uint32_t modifiers);
    void MC_adjustMatrixParameter(float delta);
    bool resetModDepth(float x, float y);
    // The framework hands the pointer with the wheel step.
    bool wheelModDepth(float x, float y, float steps, uint32_t modifiers);
    void paintMatrixSpot(AM_Context& context);
    // The depth part of the wheel gesture alone (touch and "Change Mod Depth" record), for a
    // subclass that records its own value step.
    void beginModDepthGesture();
    // Adds the submenu "remove modulation" (one item per routing whose destination is the
    // parameter) to the menu being built; false when no routing targets it.
    bool buildModulationMenu(const ParameterInfo* parameter, int32_t menu);
    // Takes the "remove modulation" items; every other command goes to the base.
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    // The assigner's refresh: true when the depth differs from the one shown.
    bool updateShownDepth(float depth);
    // The assigner's colours, else "ModMatrixBeamOver", else "orange" (highlight: "white").
    AM_Colour* modulationColour() const;
    AM_Colour* modulationHighlightColour() const;

    const ParameterInfo* getModDepthParameter() const { return modDepthParameter; }
    AM_ViewControl* getModAssigner() const { return modAssigner; }
    bool isDepthDragActive() const { return depthDragActive; }
    int32_t getGestureParameterId() const { return gestureParameterId; }

protected:
    const ParameterInfo* modDepthParameter = nullptr;
    AM_ViewControl* modAssigner = nullptr;
    float spotX = 90.0f, spotY = 10.0f;
    float spotRadius = 8.0f;
    float activeRadius = 10.0f;
    AM_Point dragLast;
    bool depthDragActive = false;
    bool fineMode = false;
    float shownDepth = 0.0f;
    int32_t gestureParameterId = -1;

private:
    bool depthReachable(float x, float y) const;
    float currentDepth() const;

    std::vector<AM_ModMatrixSlotEntry> menuRoutings;
};
