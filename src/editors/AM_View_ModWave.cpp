// The modulator wave pictures: the shared paint of a curve from a module's own parameters, the LFO's
// cycle (symmetry, phase, polarity) and the ramp's pass (up, hold, down, rest at its clock).
#include "editors/AM_View_ModWave.h"

#include "effects/AM_LfoWave.h"
#include "effects/Zelk_Ramp.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>

namespace amModWave {

// Draws a modulator's shape from its parameter values. The shared paint samples levelAt across the
// width of the card and joins the points, while the LFO and ramp classes supply the level at a
// fraction of the cycle and, for the LFO, where the zero line lies. Levels run from 0 at the
// bottom to 1 at the top. Unbound ports fall back to fixed values, so a picture can be drawn
// before parameters are connected.
constexpr char kColourNames[AM_View_ModWave::kColourCount][32] = {"Background", "Border", "Line", "Second",
                                                                  "Zero"};
const std::int32_t kFloatTypes[] = {static_cast<std::int32_t>(AM_ParamKind::kFloat)};
const std::int32_t kListTypes[] = {static_cast<std::int32_t>(AM_ParamKind::kInteger)};
// The port numbers are the indices that levelAt and zeroLevel pass to portValue, so the order must
// stay in step with them.
const AM_ViewPortDescriptor kLfoPorts[AM_View_LfoWave::kPortCount] = {
    {0, "Symmetry", 1, kFloatTypes}, {1, "Phase", 1, kFloatTypes}, {2, "Polarity", 1, kListTypes}};
const AM_ViewPortDescriptor kRampPorts[AM_View_RampWave::kPortCount] = {{0, "Up", 1, kFloatTypes},
                                                                        {1, "Hold", 1, kFloatTypes},
                                                                        {2, "Down", 1, kFloatTypes},
                                                                        {3, "Rest", 1, kFloatTypes},
                                                                        {4, "Clock", 1, kListTypes}};
// The inset of the curve from the control's edge, so that a level of 0 or 1 stays visible.
constexpr float kInset = 3.0f;

} // namespace amModWave

AM_View_ModWave::AM_View_ModWave(AM_IViewMan* manager, const AM_Rect& rect, int portTotal,
                                 const AM_ViewPortDescriptor* portList)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, portTotal, portList, 0, nullptr, kColourCount, amModWave::kColourNames, 0,
                            nullptr, false);
}

// Returns the given fallback for an index out of range as well as for a port without a parameter.
float AM_View_ModWave::portValue(int port, float unbound) const {
    return port >= 0 && port < portCount && ports[port].parameter ? ports[port].value : unbound;
}

void AM_View_ModWave::paint(AM_Context& context) {
    context.pushClipRect();
    context.intersectClipRect(bounds);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    const float x0 = bounds.x + amModWave::kInset, y0 = bounds.y + amModWave::kInset;
    const float w = bounds.width - 2 * amModWave::kInset, h = bounds.height - 2 * amModWave::kInset;
    if (w > 1.0f && h > 1.0f) {
        const float zero = zeroLevel();
        // A negative level means no zero line.
        if (zero >= 0.0f && colours[kZero]) {
            context.setColour(colours[kZero]);
            // The half unit puts a line of width 1 on the middle of a row instead of across two.
            const float y = std::floor(y0 + h * (1.0f - zero)) + 0.5f;
            context.drawLine({x0, y}, {x0 + w, y}, 1.0f);
        }
        // About one sample per unit of width, limited by the size of the array. The lower limit of
        // 2 keeps the division by n - 1 valid.
        const int n = std::clamp(static_cast<int>(w) + 1, 2, kMaxSamples);
        AM_Point points[kMaxSamples];
        // The second curve first, so that the main one lies over it.
        for (int curve = curveCount() - 1; curve >= 0; --curve) {
            AM_Colour* colour = colours[curve == 0 ? kLine : kSecond];
            if (!colour) continue;
            for (int i = 0; i < n; ++i) {
                const float u = static_cast<float>(i) / static_cast<float>(n - 1);
                // Screen y grows downwards, so the level is turned over; the clamp keeps the curve
                // within the inset.
                points[i] = {x0 + w * u, y0 + h * (1.0f - std::clamp(levelAt(curve, u), 0.0f, 1.0f))};
            }
            context.setColour(colour);
            context.strokePolyline(points, n, curve == 0 ? 1.5f : 1.0f, false);
        }
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    context.popClipRect();
}

// ---------------------------------------------------------------- LFO

AM_View_LfoWave::AM_View_LfoWave(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_ModWave(manager, rect, kPortCount, amModWave::kLfoPorts) {
    setFactory(&AM_createControl<AM_View_LfoWave>);
    setInstanceName(kTypeName);
}

float AM_View_LfoWave::levelAt(int curve, float u) const {
    // Symmetry and Phase are percent; the renderer reads them as fractions of the cycle.
    const float symmetry = std::clamp(portValue(kSymmetry, 50.0f) * 0.01f, 0.0f, 1.0f);
    // The phase shifts the start of the cycle: at u = 0.75 a phase of 50 gives 1.25, which wraps
    // to 0.25. At u = 1 with phase 100 one subtraction still leaves 1, so the call below caps it
    // just under the end of the cycle.
    float g = u + std::clamp(portValue(kPhase, 0.0f), 0.0f, 100.0f) * 0.01f;
    if (g >= 1.0f) g -= 1.0f;
    const AM_LfoWavePoint p = AM_lfoWaveAt(std::min(g, 0.99999f), symmetry);
    const float v = curve == 0 ? p.triangle : p.square;
    return (v + 1.0f) * 0.5f; // bipolar or positive, the picture spans the card the same way
}

// A polarity of 0.5 or more puts the zero line at the bottom, otherwise it lies in the middle.
float AM_View_LfoWave::zeroLevel() const {
    return portValue(kPolarity, 0.0f) >= 0.5f ? 0.0f : 0.5f;
}

// ---------------------------------------------------------------- ramp

AM_View_RampWave::AM_View_RampWave(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_View_ModWave(manager, rect, kPortCount, amModWave::kRampPorts) {
    setFactory(&AM_createControl<AM_View_RampWave>);
    setInstanceName(kTypeName);
}

// Turns each stage's progress per control value into a length, the inverse of the step: 0.01 gives
// 100 values, and a step of 4 is cut to 1 and gives 1. A step of 0 or less gives length 0.
void AM_View_RampWave::stageLengths(double out[4]) const {
    const float percent[4] = {portValue(kUp, 0.0f), portValue(kHold, 0.0f), portValue(kDown, 50.0f),
                              portValue(kRest, 100.0f)};
    const auto clock = static_cast<std::int32_t>(std::lround(portValue(kClock, 0.0f)));
    for (int k = 0; k < 4; ++k) {
        // A stage lasts at least one control value: its progress per value is at most 1.
        const double step =
            Zelk_Ramp::stageStep(std::clamp(percent[k], 0.0f, 100.0f), clock, kSampleRate, kTempo);
        out[k] = step > 0.0 ? 1.0 / std::min(step, 1.0) : 0.0;
    }
    // A full rest is drawn as long as the other three stages together, so it fills half of the
    // picture.
    if (percent[3] >= 100.0f) out[3] = out[0] + out[1] + out[2];
}

// Walks through the stages, taking off each length that has been passed. With lengths 100, 0, 100
// and 200, u = 0.375 gives t = 150; 50 remain after the rise, the empty hold is skipped, and the
// fall returns 0.5. An empty stage fails its test, so its length is never a divisor.
float AM_View_RampWave::levelAt(int, float u) const {
    double len[4];
    stageLengths(len);
    const double total = len[0] + len[1] + len[2] + len[3];
    if (!(total > 0.0)) return 0.0f;
    double t = u * total;
    if (t < len[0]) return static_cast<float>(t / len[0]);
    t -= len[0];
    if (t < len[1]) return 1.0f;
    t -= len[1];
    if (t < len[2]) return static_cast<float>(1.0 - t / len[2]);
    return 0.0f;
}
