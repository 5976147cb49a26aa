// The plain XY pad ("XY"): two float parameters (normally one pad's "X_k" and "Y_k" of "PCore")
// set by the absolute pointer position; the right button offers MIDI learn.
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_XY : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "XY";
    enum Port : int { kPortX = 0, kPortY = 1, kPortCount = 2 };
    enum Colour : int { kBackground, kBorder, kValue };
    enum Graphic : int { kBackgroundGraphic, kPuck };

    AM_View_XY(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 167.0f, 167.0f});
    const char* getTypeName() const override { return kTypeName; }

    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    void paint(AM_Context& context) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    bool isMidiLearnable() const override { return true; }

    // The pad of "PCore" the X port is bound to ("X_2" gives 2); -1 when unknown.
    int getPadNumber() const { return padNumber; }
    // Where each axis's value lies, 0..1, Y upwards; 0 for an axis without range.
    float unitX() const;
    float unitY() const;

    struct Axis {
        float minimum = -100.0f, maximum = 100.0f, defaultValue = 0.0f, value = 0.0f;
    };
    const Axis& axisOf(int port) const { return axes[port]; }

private:
    void setAxis(int port, float value);

    Axis axes[kPortCount];
    int padNumber = -1;
};
