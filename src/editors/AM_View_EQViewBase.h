// The common design of the fixed-band EQ views (AM_View_EQ6_View, AM_View_EQView): a fixed set of
// named bands drawn as stylised shapes on one unit per design unit, image handles, an output-gain
// handle, and the engine's meter values polled on the GUI timer and drawn as a second curve.
// The two views differ only in their band count, names and menus (Setup).
//
// Ports, for B bands: frequencies 0..B-1, gains B..2B-1, Q 2B..3B-1, output gain 3B, the same with
// " M" as meters from 3B+1, and "EQ Mode" at 6B+2. Editor thread only.
#pragma once

#include "editors/AM_EQBandShapes.h"
#include "gui/AM_Menu.h"
#include "gui/AM_ViewControl.h"

#include <array>
#include <vector>

class AM_View_EQViewBase : public AM_ViewControl {
public:
    static constexpr int kMaxBands = 6;
    static constexpr int kMaxValues = 3 * kMaxBands + 1;
    static constexpr int kRowLength = 101;
    static constexpr float kLeftMargin = 10.0f;
    enum : int { kBackground = 0, kBorder, kValue, kMeter };
    enum Shape : int { kPeak, kLowShelf, kHighShelf, kLowPass, kHighPass, kBandPass };

    struct Setup {
        const char* typeName;
        int bands;
        const AM_ViewPortDescriptor* ports; // 6 bands + 2 entries
        const char (*graphicNames)[32];     // background, one handle per band, the gain handle
        const float* initialFrequencies;
        const float* initialMeterFrequencies;
        const char* const* modeEntries; // titles of modes 0.. in the menu
        int modeEntryCount;
        bool checkableModes;
        float* copyTable; // 3 bands + 1 values, shared by the class
    };

    // The 6 bands + 3 port descriptors: "Freq LowShelf", "Freq Mid1" .., "Freq HiShelf", the gains,
    // "S/Q Low", "Q Mid1" .., "S/Q High", "Output Gain", the same with " M", "EQ Mode".
    static void buildPortTable(AM_ViewPortDescriptor* out, int bands);

    AM_View_EQViewBase(AM_IViewMan* viewMan, const AM_Rect& rect, const Setup& setup);
    const char* getTypeName() const override { return setup.typeName; }

    // ---- control operations ----
    const void* getParameterValuePointer(int n) override;
    void setPortValue(int32_t n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float, float, uint32_t, float) override {}
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;

    // ---- the six shapes: row length 101, reference 100, scale 1, mirrored centre 100 - int(centre) ----
    virtual void addPeakBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addLowShelfBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addHighShelfBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addLowPassBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addHighPassBand(AM_Point* row, int n, float centre, float gain, float q);
    virtual void addBandPassBand(AM_Point* row, int n, float centre, float gain, float q);

    AM_Menu::Menu buildContextMenu();

    // ---- state, for the screenshots and the tests ----
    int getBandCount() const { return setup.bands; }
    int getMode() const { return mode; }
    int outputGainPort() const { return 3 * setup.bands; }
    int meterPort(int k) const { return 3 * setup.bands + 1 + k; }
    int modePort() const { return 6 * setup.bands + 2; }
    float getValueOf(int k) const { return value[static_cast<std::size_t>(k)]; }
    float getMeterOf(int k) const { return meter[static_cast<std::size_t>(k)]; }
    int getSelectedHandle() const { return selectedHandle; }
    // The shapes of the mode's layout, band by band.
    std::vector<Shape> layoutOf(int modeValue) const;
    // The top-left corner of the output-gain graphic.
    AM_Point gainHandleCorner() const;
    const std::array<AM_Point, kRowLength>& getCurve() const { return curve; }

private:
    int valueCount() const { return 3 * setup.bands + 1; }
    float centreLineY() const { return bounds.y + (bounds.height - 1.0f) / 2.0f; }
    float shownOutputGain() const;
    void addShape(Shape shape, float centre, float gain, float q);
    void buildCurve(const float* source, bool withOutputGain);
    void drawCurve(AM_Context& context, AM_Colour* colour);
    void storeAndSend(int port, float v);
    void dragStep(float x, float y);
    int hitHandle(float x, float y);

    Setup setup;
    std::array<float, kMaxValues> value{};
    std::array<float, kMaxValues> meter{};
    int selectedHandle = -1;
    int rightButtonDrag = 0;
    float leftMargin = kLeftMargin;
    std::array<AM_Point, kRowLength> curve{};
    int mode = 0;
    float lastPointerY = 0.0f;
};
