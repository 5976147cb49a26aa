// Pictures of a modulator's wave drawn from its module's own parameters, with the engine's own
// wave laws: "LfoWave" (one cycle of an LFO's triangle and square: symmetry, phase, polarity) and
// "RampWave" (one pass of a ramp: up, hold, down, rest at the module's clock). Display only.
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

// The shared painter: a level curve over the area, 0..1 bottom to top, sampled once per pixel.
class AM_View_ModWave : public AM_ViewControl {
public:
    enum Colour : int { kBackground, kBorder, kLine, kSecond, kZero, kColourCount };
    static constexpr int kMaxSamples = 1024;

    AM_View_ModWave(AM_IViewMan* viewMan, const AM_Rect& rect, int portTotal,
                    const AM_ViewPortDescriptor* portList);
    void paint(AM_Context& context) override;
    bool mouseDown(float, float, uint32_t) override { return false; }

    // The level (0..1) of curve k at u (0..1 across the picture).
    virtual float levelAt(int curve, float u) const = 0;
    virtual int curveCount() const { return 1; }
    // The level of the zero line, or a negative value for none.
    virtual float zeroLevel() const { return -1.0f; }

protected:
    float portValue(int port, float unbound) const;
};

class AM_View_LfoWave : public AM_View_ModWave {
public:
    static constexpr const char* kTypeName = "LfoWave";
    enum Port : int { kSymmetry, kPhase, kPolarity, kPortCount };
    AM_View_LfoWave(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 96.0f, 48.0f});
    const char* getTypeName() const override { return kTypeName; }
    // Curve 0 the triangle, 1 the square.
    float levelAt(int curve, float u) const override;
    int curveCount() const override { return 2; }
    float zeroLevel() const override;
};

class AM_View_RampWave : public AM_View_ModWave {
public:
    static constexpr const char* kTypeName = "RampWave";
    enum Port : int { kUp, kHold, kDown, kRest, kClock, kPortCount };
    // The rate and tempo the stage lengths are compared at (only their ratios are drawn).
    static constexpr double kSampleRate = 48000.0, kTempo = 120.0;
    AM_View_RampWave(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 96.0f, 48.0f});
    const char* getTypeName() const override { return kTypeName; }
    float levelAt(int curve, float u) const override;
    // The four stages' lengths in the engine's units; a rest of 100 (one pass, then 0) drawn as long
    // as the other three together.
    void stageLengths(double out[4]) const;
};
