// The spline EQ view: four bands (low shelf, two bells, high shelf) whose real state-variable
// filter responses are sampled on a log axis of 20 Hz .. 20 kHz and -12 .. +12 dB, smoothed by a
// natural cubic spline to one point per column, filled, stroked and summed into the "Mixed Curve".
// Handles drag frequency and gain, the wheel sets Q, a double-click zeroes the gain.
//
// While the pointer rests on a handle or drags one, values from the engine or host are dropped.
// Files: AM_View_SplineEQ.cpp (ports, values, input), AM_View_SplineEQPaint.cpp (curves, drawing),
// AM_View_SplineEQMath.cpp (filters and spline). Editor thread only.
#pragma once

#include "editors/AM_View_SplineEQMath.h"
#include "gui/AM_FontControl.h"

#include <array>
#include <vector>

struct SplineEQBand {
    int type = 0; // 0 bell, 2 low shelf, 4 high shelf
    float frequency = 1000.0f;
    float frequencyValue = 0.0f;
    float gain = 0.0f;
    float q = 1.0f;
    float qValue = 0.0f;
    int index = 0;
};

class AM_View_SplineEQ : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "SplineEQ_View";
    static constexpr int kPortCount = 27;
    static constexpr int kColourCount = 27;
    static constexpr int kGlobalGainPort = 24, kMorphPort = 25;
    enum : int {
        kZeroLine = 1,
        kMixedCurve = 2,
        kHandle1 = 3,
        kCurve1 = 7,
        kFill1 = 11,
        kHoveredHandle1 = 15,
        kHoveredCurve1 = 19,
        kHoveredFill1 = 23
    };

    explicit AM_View_SplineEQ(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 221.0f, 117.0f});
    ~AM_View_SplineEQ() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- control operations ----
    const void* getParameterValuePointer(int) override { return nullptr; }
    void setPortValue(int32_t n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool mouseEntered(float, float) override { return true; }
    void mouseMoved(float x, float y) override;
    void mouseExited() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;

    // ---- own operations ----
    // Appends the band's handle to the handle list and computes its curve (plot coordinates).
    virtual void computeBandCurve(const SplineEQBand& band, std::vector<AM_Point>& curve, AM_Point& handle);
    float frequencyToX(float f) const;
    float xToFrequency(float x) const;
    float gainToY(float gain) const;
    float yToGain(float y) const;
    float qFromValue(float v) const;
    // The band's response in dB at the frequency (Hz), for checks against an exact evaluation.
    float responseDb(const SplineEQBand& band, float frequency) const;

    // ---- state, for the screenshots and the tests ----
    const std::vector<SplineEQBand>& getBands() const { return bands; }
    const std::vector<AM_Point>& getHandles() const { return handles; }
    const std::vector<std::vector<AM_Point>>& getBandCurves() const { return bandCurves; }
    const std::vector<AM_Point>& getMixedCurve() const { return mixedCurve; }
    float getGlobalGainOffset() const { return globalGainOffset; }
    int getHoveredBand() const { return hoveredBand; }
    bool isHovering() const { return hovering; }
    bool isDragging() const { return dragging; }
    AM_Rect getPlot() const { return {plotX, plotY, plotWidth, plotHeight}; }

private:
    void updatePlot();
    SvfCoefficients coefficientsOf(const SplineEQBand& band) const;
    int hitHandle(float x, float y) const;
    void sendValue(int port, float v);
    void drawBandCurve(AM_Context& context, std::size_t k, AM_Colour* curveColour, AM_Colour* fillColour);
    void drawBandHandle(AM_Context& context, std::size_t k, AM_Colour* colour);
    void drawMixedCurve(AM_Context& context);

    std::vector<AM_ViewPortDescriptor> portTable;
    float plotInset = 8.0f;
    float plotX = 0, plotY = 0, plotWidth = 0, plotHeight = 0;
    float minFrequency = 20.0f, maxFrequency = 20000.0f;
    float minGain = -12.0f, maxGain = 12.0f;
    float qMin = 0.1f, qMax = 12.0f;
    float sampleRate = 48000.0f;
    float handleRadius = 8.0f;
    int bandCount = 8;
    float globalGainOffset = 0.0f;
    float morph = 0.0f;
    int hoveredBand = -1;
    int grabbedBand = -1;
    bool dragging = false, hovering = false;
    std::vector<SplineEQBand> bands;
    std::vector<AM_Point> handles;
    std::vector<std::vector<AM_Point>> bandCurves;
    std::vector<AM_Point> samples, mixedCurve, polygon;
    NaturalCubicSpline spline;
};
