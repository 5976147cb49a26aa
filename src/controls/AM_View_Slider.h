// The linear fader bound to one plug-in parameter ("Slider"): dragged relatively, absolutely or in
// whole values, clicked to step (iterative mode), wheeled and double-clicked, with an optional
// feedback bar, snap points, value names of integer parameters, return to default on release and
// panes whose visible layer follows the value. As a modulation client it shows the depth of a
// routing to its parameter at its matrix spot.
//
// Files: AM_View_Slider.cpp (construction, values, geometry, messages, menus, script lines),
// AM_View_SliderInput.cpp (press, drag, release, wheel, hover, timer), AM_View_SliderPaint.cpp.
//
// Threads: editor thread only.
#pragma once

#include "controls/AM_SliderSnapList.h"
#include "controls/AM_View_ModClient.h"
#include "gui/AM_ValueNameTable.h"
#include "gui/LayerSelectionExtension.h"

#include <cstdio>

class AM_ValueToStringObject;
struct AM_ViewPreferenceItem;

class AM_View_Slider : public AM_View_ModClient {
public:
    static constexpr const char* kTypeName = "Slider";
    // A control that links others asks each control to offer itself in a sub-menu.
    static constexpr int32_t kMsgOfferLink = 190;
    static constexpr uint32_t kShift = 1, kRightButton = 2, kControl = 4, kAlt = 8;
    enum : int32_t { kIterativeOff = 0, kIterativeOnlyButtons = 1, kIterativeAll = 2 };

    explicit AM_View_Slider(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 24.0f, 103.0f});
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; }

    // ---- geometry (layout units) ----
    AM_Rect travelRect() const;
    void layoutHandle();
    float normalizedPosition() const;
    float valueAtPoint(float x, float y) const;
    bool isInHandle(float x, float y);
    float dragScale() const;
    // Value units per pixel of a relative drag over a travel of t pixels.
    static float dragScaleFor(float range, float travel);

    // ---- values ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    const void* getParameterValuePointer(int n) override;
    void setPortValue(int32_t n, const void* value) override;
    void setPortValueFromNormalized(int n, const void* value) override;
    // The value text a stepped slider shows for its value.
    void valueText(char* out, std::size_t size);

    // ---- input ----
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void beginParameterGesture() override;
    void endParameterGesture() override;
    bool mouseEntered(float x, float y) override;
    void timer() override;
    bool needsValuesWhileHidden() const override { return false; }

    // ---- messages, menus, preferences ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) override;
    void registerPreferences(bool withSiblings, std::vector<const AM_ViewPreferenceItem*>& list) override;
    bool isListeningToPreference(const char* preference) const override;
    void notifyPreferenceChanged(const char* preference, const char* value) override;

    // ---- drawing ----
    void paint(AM_Context& context) override;
    void drawModulation(AM_Context& context, float depth, int flags, AM_Colour* colour,
                        AM_Colour* highlight) override;
    void paintModulationBeam(AM_Context& context, float depth, AM_Colour* outer, AM_Colour* inner);

    // ---- cloning and script ----
    void copySettingsTo(AM_View_Slider& other) const;
    void afterClone() override;
    void writeControlLine(std::FILE* file) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- state ----
    float getValue() const { return value; }
    using AM_ViewControl::getValue;
    float getFeedbackValue() const { return feedbackValue; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    // The range of a slider that another tool drives (the graphic adjustment view); a bound
    // parameter sets it again when the port is connected.
    void setRange(float low, float high, float defaultTo) {
        minimum = low, maximum = high, defaultValue = defaultTo;
    }
    bool isVertical() const { return vertical; }
    void setVertical(bool on) { vertical = on; }
    bool isUpsideDown() const { return upsideDown; }
    void setUpsideDown(bool on) { upsideDown = on; }
    bool isStepped() const { return stepped; }
    int32_t getIterativeMode() const { return iterativeMode; }
    void setInsets(float left, float top, float right, float bottom);
    void setFeedbackIsValue(bool on) { feedbackIsValue = on; }
    void setWantRTZ(bool on) { wantRTZ = on; }
    void setEnableRelative(bool on) { enableRelative = on; }
    const AM_Rect& getHandleRect() const { return handleRect; }
    const AM_ValueNameTable& getValueNames() const { return valueNames; }
    using AM_ViewControl::getValueNames;
    const AM_SliderSnapList& getSnapList() const { return snapList; }
    LayerSelectionExtension& getLayerSelection() { return layerSelection; }
    bool isJumpDrag() const { return jumpDrag; }
    bool isRelativeDrag() const { return relativeDrag; }
    bool isFineDrag() const { return fineDrag; }

private:
    bool bound() const { return ports[0].parameter != nullptr; }
    bool feedbackBound() const { return ports[1].parameter != nullptr; }
    // The handle's length along the travel d (0 without a handle graphic), kept below d.
    float handleSpan(const AM_Rect& travel, float d) const;
    bool isIterativeStep() const;
    void set(float v);
    void setDefault();
    void takeFeedbackValue();
    void loadSnapList();
    float snapValue(float x) const;
    void showReadout();
    bool showContextMenu(float x, float y);
    bool isFormatter(const void* pointer) const;
    void attachPane(AM_ViewControl* pane, int place);

    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    float value = 0.0f;
    float feedbackValue = 0.0f;
    float dragStartValue = 0.0f;
    float dragStartX = 0.0f, dragStartY = 0.0f;
    bool feedbackIsValue = false;
    bool wantRTZ = false;
    bool vertical = true;
    bool upsideDown = false;
    bool fineDrag = false;
    bool enableRelative = true;
    bool relativeDrag = false;
    bool stepped = false;
    bool jumpDrag = false;
    int32_t iterativeMode = kIterativeOff;
    float handleLength = 0.0f;
    AM_Rect handleRect{0.0f, 0.0f, 0.0f, 0.0f};
    float leftInset = 0.0f, topInset = 0.0f, rightInset = 0.0f, bottomInset = 0.0f;
    AM_ValueNameTable valueNames;
    LayerSelectionExtension layerSelection;
    AM_SliderSnapList snapList;
    bool snapActive = false;
    bool wheelUndoOpen = false;
};
