// The meta XY pad ("MetaXY"): a drag moves up to four X and four Y parameters at once, each
// relative to where it stood at the press, in the linear space of its display curve. Three looks:
// nothing but the background, a pan-and-width band, or a grab knob with four corner indicators.
// In layout editing the pad takes its parameters from the controls selected in the editor.
//
// Files: AM_View_MetaXY.cpp (binding, gestures, menus, script), AM_View_MetaXYPaint.cpp (painting).
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_ValueToStringObject;

class AM_View_MetaXY : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MetaXY";
    static constexpr int kAxisPorts = 4, kFirstY = 4, kPortCount = 8;
    enum DisplayMode : int32_t { kNoDisplay = 0, kPanWidth = 1, kGrabFeedback = 2 };
    enum Graphic : int {
        kBackground,
        kActiveState,
        kGrabKnob,
        kIndicator1,
        kIndicator2,
        kIndicator3,
        kIndicator4
    };
    // Edit-menu commands: group 5 takes the selection, group 16 the look and the formatters.
    static constexpr uint32_t kGroupOwn = 5, kGroupLook = 16;
    static constexpr uint32_t kTakeX = 1, kTakeY = 2, kFormatterX = 7, kFormatterY = 11;
    static constexpr uint32_t kLearn = 200, kUnlearn = 201;
    static constexpr int32_t kMsgAssignFromSelection = 87;
    // Without the knob graphic a press must land this near the centre (twice the reach).
    static constexpr float kDefaultKnobWidth = 60.0f;

    AM_View_MetaXY(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 28.0f, 28.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    // Every change shows with the axis's formatter (port 0's for X, port 4's for Y).
    void updateValueString(int32_t n, const void* value) override;
    void timer() override;
    void paint(AM_Context& context) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // The band between left and right (0..1 of the padded width) and the grab knob with its corners.
    void drawPanWidth(AM_Context& context, float left, float right);
    void drawGrabFeedback(AM_Context& context);
    // Shows the parameter with the formatter in readout record 0; nothing without a formatter.
    void publishValue(const ParameterInfo* info, float value, AM_ValueToStringObject* formatter);

    // The step factor a parameter range gives an axis.
    static float stepFactorX(float range);
    static float stepFactorY(float range);

    float getFactor(int axis) const { return factor[axis]; }
    float getSensitivity(int axis) const { return sensitivity[axis]; }
    float getFade() const { return grabFade; }
    bool isDragging() const { return dragging; }
    int32_t getDisplayMode() const { return displayMode; }
    void setDisplayMode(int32_t mode) { displayMode = mode, invalidate(); }
    // The pan and half-width mode 1 shows (0 for an axis without ports).
    float currentPan();
    float currentWidth();
    static int getAssignMode() { return assignMode; }

    float lineWidth = 1.5f, paddingSides = 0.0f, paddingHigh = 0.0f;

private:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    // The current value of a port in the linear space of its curve.
    float curvePosition(int port);
    // Range of a bound port; 0 when it has none.
    float portRange(int port) const { return maximum[port] - minimum[port]; }
    void setCurvePosition(int port, float position);
    void dragStep(float x, float y);
    int highestBound(int first) const;
    void takeFromSelection(int mode);
    void applyFormatter(uint32_t id, void* pointer);

    float start[kPortCount] = {};
    float minimum[kPortCount] = {-100, -100, -100, -100, -100, -100, -100, -100};
    float maximum[kPortCount] = {100, 100, 100, 100, 100, 100, 100, 100};
    float factor[2] = {1.0f, 1.0f};
    float sensitivity[2] = {1.0f, 1.0f};
    float downX = 0, downY = 0, currentX = 0, currentY = 0;
    bool dragging = false, fine = false, alternate = false;
    float grabFade = 0.0f;
    int32_t displayMode = kNoDisplay;

    static int assignMode;
};
