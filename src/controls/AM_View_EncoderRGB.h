// The endless encoder with a push button and a coloured light ("EncoderRGB"): the wheel turns it
// through 24 detents that wrap, a click presses the button for three timer ticks, a context click
// latches it until the next click, and the light follows three meter parameters, polled on the
// timer. "Pad Mode" draws a square pad instead of the ring.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

class AM_View_EncoderRGB : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "EncoderRGB";
    enum Port : int { kPosition = 0, kRed = 1, kGreen = 2, kBlue = 3, kButton = 4 };
    static constexpr int32_t kDetents = 24;
    // Timer ticks a click keeps the button down.
    static constexpr int32_t kPressTicks = 3;
    static constexpr uint32_t kContextClick = 2;

    explicit AM_View_EncoderRGB(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 64.0f});
    ~AM_View_EncoderRGB() override;
    const char* getTypeName() const override { return kTypeName; }

    void setPortValue(int32_t n, const void* value) override;
    // The window's question whether a press here is the encoder's: no.
    bool acceptsClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void timer() override;
    void paint(AM_Context& context) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    int32_t getPosition() const { return position; }
    bool isPressed() const { return pressed; }
    bool isLatched() const { return latched; }
    float getRed() const { return red; }
    float getGreen() const { return green; }
    float getBlue() const { return blue; }

    bool padMode = false;

private:
    void release();
    void setButton(float v) { setPortValueFromNormalized(kButton, &v); }

    int32_t position = 0;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    int32_t releaseCountdown = 0;
    bool pressed = false, latched = false;
};
