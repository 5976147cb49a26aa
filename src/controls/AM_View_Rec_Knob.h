// The record knob ("Rec_Knob"): a knob that, with Alt held at the press, records its movement into
// the parameter of the step after the playing one, for a block of step parameters spaced by
// recParamOffset ids. A label child shows the name of the current "Menu" parameter value.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ValueNameTable.h"
#include "gui/AM_ViewControl.h"

#include <cstdint>

float AM_recKnobDragFactor(float span, uint32_t flags);

class AM_View_Rec_Knob : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Rec_Knob";
    static constexpr uint32_t kShift = 1, kRightButton = 2, kControl = 4, kAlt = 8;

    explicit AM_View_Rec_Knob(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 28.0f, 28.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void writeRecordedValue();

    int32_t getRecMode() const { return recMode; }
    int32_t getRecParamOffset() const { return recParamOffset; }
    int32_t getRecStep() const { return recStep; }
    float getValue() const { return value; }
    using AM_ViewControl::getValue;
    float getDragFactor() const { return dragFactor; }
    const AM_ValueNameTable& getMenuNames() const { return menuNames; }

private:
    void showMenuName();

    float minimum = 0.0f, maximum = 100.0f, defaultValue = 50.0f;
    float value = 50.0f;
    float menuMin = 0.0f, menuMax = 16.0f, menuDefault = 0.0f;
    float menuValue = 0.0f;
    AM_ValueNameTable menuNames;
    float dragStartValue = 0.0f;
    float pressX = 0.0f, pressY = 0.0f;
    float dragFactor = 1.0f;
    bool fineDrag = false;
    bool menuHasName = true;
    float recValue = 0.0f;
    int32_t recParamOffset = 0;
    int32_t recStep = 0;
    int32_t recMode = 0;
    float lastRecValue = 1000.0f;
    int32_t lastRecStep = -1;
};
