// The meta range editor ("MetaRange"): one target of a meta axis of "PCore". A horizontal strip
// shows the target's scale slid so that its current value stands on the centre line, two
// triangle handles for the offsets at the upper ("ML..") and lower ("MR..") ends of the axis, in
// the target's own units, and a line for how far the axis moves the target now.
//
// Binding: in layout editing a double-click asks for the axis and target as two digits ("23":
// axis 2, target 3). Outside it double-clicks cycle, shared by every editor: defaults, the whole
// range inverted, the whole range.
//
// Files: AM_View_MetaRange.cpp (binding, values, gestures), AM_View_MetaRangePaint.cpp (painting,
// hit tests). Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_MetaRange : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "MetaRange";
    enum Port : int { kPortUpper = 0, kPortLower = 1, kPortTarget = 2, kPortCount = 3 };
    enum Part : int { kNone = -1, kUpperHandle = 0, kLowerHandle = 1, kScale = 2 };
    enum Colour : int { kBackground, kBorder, kValue, kMetaLine };
    enum Graphic : int { kBackgroundGraphic, kUpperGraphic, kLowerGraphic, kUniPolar, kBiPolar };
    static constexpr int32_t kEntryLength = 32;

    AM_View_MetaRange(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 167.0f, 167.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void timer() override;
    void paint(AM_Context& context) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseMoved(float x, float y) override;
    void mouseExited() override { hovered = kNone; }
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;

    // The part under a point: a handle within 10 units of its tip, else the scale, else none.
    int hitTest(float x, float y);
    // Where the scale graphic goes at the device scale (edges on whole device pixels); empty
    // without a target or graphic.
    AM_Rect scaleRect(float deviceScale);

    struct Range {
        float minimum = -100.0f, maximum = 100.0f, defaultValue = 0.0f, value = 0.0f;
        // Where value lies, 0..1; 0 for a range without width.
        float position() const { return maximum != minimum ? (value - minimum) / (maximum - minimum) : 0.0f; }
    };
    const Range& upperRange() const { return upper; }
    const Range& lowerRange() const { return lower; }
    const ParameterInfo* getTarget() const { return target; }
    bool isBipolar() const { return bipolar; }
    float getTargetValue() const { return targetValue; }
    float getAxisValue() const { return axisValue; }
    const ParameterInfo* getAxisParameter() const { return axis; }
    int getGrabbed() const { return grabbed; }
    int getHovered() const { return hovered; }
    static int getCycle() { return cycle; }
    static void resetCycle() { cycle = 0; }

private:
    void setTarget(int32_t id);
    void setHandle(int port, float value);
    void setTargetValue(float value);
    void bindByEntry(const char* text);

    Range upper, lower;
    const ParameterInfo* target = nullptr;
    float targetValue = 0.0f;
    bool bipolar = false;
    const ParameterInfo* axis = nullptr;
    float axisValue = 0.0f;
    int grabbed = kNone, hovered = kNone;
    bool fine = false;
    float downX = 0.0f, downY = 0.0f;
    float grabValue = 0.0f, grabMinimum = 0.0f, grabMaximum = 0.0f, targetStart = 0.0f;
    float lastDeviceScale = 1.0f;

    static char entry[kEntryLength + 1];
    static int cycle;
};
