// The rotary switch ("Rotary Switch"): an integer parameter as a position between two angles,
// stepped by vertical drag and one value per wheel event, its value names in the context menu
// (short ranges only, "#hidden" names left out), and the value name in the value display while
// it is used or hovered. A child label shows the current name.
//
// Threads: editor thread only.
#pragma once

#include "controls/AM_RotaryShared.h"
#include "gui/AM_ViewControl.h"

class AM_View_KnobInt : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Rotary Switch";
    enum Graphic : int { kBackground = 0, kForeground = 1, kPointer = 2 };
    static constexpr int kNameLength = 32;
    // Ranges of this many steps or more get no value items.
    static constexpr int kMaxMenuRange = 40;
    static constexpr uint32_t kKindValue = 27, kKindLink = 16;
    static constexpr int32_t kMsgListLinkable = 190;
    static constexpr uint32_t kContextClick = 2, kControlKey = 4;

    explicit AM_View_KnobInt(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 28.0f, 28.0f});
    ~AM_View_KnobInt() override;
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; } // the MIDI-learn overlay takes it

    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void setPortValueFromNormalized(int n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool mouseEntered(float x, float y) override;
    bool needsValuesWhileHidden() const override { return false; }
    void endParameterGesture() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    const ParameterInfo* findPortForParameter(int32_t kind, const char* sourceName,
                                              const int32_t* indexRecord) override;
    void paint(AM_Context& context) override;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    using AM_ViewControl::addChild;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // The checkable value items (kind 27, code = value - minimum) into menu.
    // Answers the item of the checked value, 0 for none.
    virtual int32_t addValueItems(int32_t menu);

    // The drawn position of the current value between the two angles.
    float drawnPosition() const;
    int32_t getValue() const { return value; }
    using AM_ViewControl::getValue;
    const char* valueName(int index) const;

    int32_t foreGroundBlend = 0, pointerBlend = 0;
    int32_t constSteps = 1, stepSize = 40;
    float angleValue1 = 0.0f, angleValueN = 100.0f;

private:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    void setSwitchValue(float v) { setPortValueFromNormalized(0, &v); }
    float dragDivisor() const;
    float clampToRange(float v) const;
    void publishValue();

    int32_t minimum = 0, maximum = 100, defaultValue = 50;
    int32_t value = 0;
    AM_ValueNameTable names;
    float downX = 0.0f, downY = 0.0f, lastX = 0.0f, lastY = 0.0f;
    float startValue = 0.0f;
    bool dragging = false;
    bool wheelUndoOpen = false;
};
