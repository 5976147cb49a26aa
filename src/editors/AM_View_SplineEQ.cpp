// The spline EQ view's ports, axes, values and input.
#include "editors/AM_View_SplineEQ.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

const int32_t kSplineFloatTypes[] = {1};
// The order must match the colour enum in the header, which gives the first index of each group of
// four: Handle1 is entry 3, Curve1 is 7, Fill1 is 11 and HoveredHandle1 is 15.
constexpr char kSplineColourNames[AM_View_SplineEQ::kColourCount][32] = {
    "Background",     "Zero Line",     "Mixed Curve",   "Handle1",        "Handle2",        "Handle3",
    "Handle4",        "Curve1",        "Curve2",        "Curve3",         "Curve4",         "Fill1",
    "Fill2",          "Fill3",         "Fill4",         "HoveredHandle1", "HoveredHandle2", "HoveredHandle3",
    "HoveredHandle4", "HoveredCurve1", "HoveredCurve2", "HoveredCurve3",  "HoveredCurve4",  "HoveredFill1",
    "HoveredFill2",   "HoveredFill3",  "HoveredFill4"};
constexpr char kSplineGraphicNames[1][32] = {"Background"};
constexpr uint32_t kSplineLastOwnCommand = (0x7fffu << 16) | 5u;

} // namespace

AM_View_SplineEQ::AM_View_SplineEQ(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect), portTable(kPortCount) {
    const char* const groups[3] = {"Freq", "Gain", "Q"};
    // Three groups of eight ports come first, then the three global ones. Port 10 is in group 10 /
    // 8 = 1 and band 10 % 8 + 1 = 3, so it is named "Gain Band 3". The input methods rely on this
    // layout when they send to band, 8 + band and 16 + band.
    for (int i = 0; i < kPortCount; ++i) {
        AM_ViewPortDescriptor& d = portTable[static_cast<std::size_t>(i)];
        d.index = i;
        d.acceptedTypeCount = 1;
        d.acceptedTypes = kSplineFloatTypes;
        if (i < 24)
            std::snprintf(d.name, sizeof d.name, "%s Band %d", groups[i / 8], i % 8 + 1);
        else
            std::snprintf(d.name, sizeof d.name, "%s",
                          i == 24   ? "Global Gain"
                          : i == 25 ? "Snapshot Morph"
                                    : "Morph Gain 1");
    }
    setupColoursAndGraphics(0, kPortCount, portTable.data(), 0, nullptr, kColourCount, kSplineColourNames, 1,
                            kSplineGraphicNames, false);
    setFactory(&AM_createControl<AM_View_SplineEQ>);
    setInstanceName("EQ_Spline_View");
    updatePlot();
    const struct {
        int type;
        float frequency;
    } initial[4] = {{2, 100}, {0, 500}, {0, 2000}, {4, 10000}};
    // Only four bands exist although the ports cover eight; setPortValue and mouseWheel therefore
    // check against bands.size().
    for (int k = 0; k < 4; ++k) {
        SplineEQBand b;
        b.type = initial[k].type, b.frequency = initial[k].frequency, b.gain = 0, b.q = 1, b.index = k;
        // The port value of a frequency is its note number minus 33. mouseDrag uses the same
        // offset, so both must change together.
        b.frequencyValue = AM_frequencyToNote(b.frequency) - 33.0f;
        bands.push_back(b);
    }
}

AM_View_SplineEQ::~AM_View_SplineEQ() = default;

void AM_View_SplineEQ::updatePlot() {
    plotX = bounds.x + plotInset, plotY = bounds.y + plotInset;
    plotWidth = bounds.width - 2.0f * plotInset, plotHeight = bounds.height - 2.0f * plotInset;
}

// ---------------------------------------------------------------- axes

float AM_View_SplineEQ::frequencyToX(float f) const {
    // Logarithmic axis, measured from the plot's left edge and not the control's. From 20 Hz to 20
    // kHz are three decades, so 200 Hz lies at about a third of plotWidth. Frequencies outside the
    // range stick to the edges.
    const float lo = AM_fastLog2(minFrequency), hi = AM_fastLog2(maxFrequency);
    return (AM_fastLog2(std::clamp(f, minFrequency, maxFrequency)) - lo) * plotWidth / (hi - lo);
}

float AM_View_SplineEQ::xToFrequency(float x) const {
    const float lo = AM_fastLog2(minFrequency), hi = AM_fastLog2(maxFrequency);
    // Inverse of frequencyToX. x is not limited here, so callers clamp it to the plot first. A
    // plot without width gives the lowest frequency instead of dividing by zero.
    return plotWidth > 0.0f ? std::exp2(lo + x * (hi - lo) / plotWidth) : minFrequency;
}

float AM_View_SplineEQ::gainToY(float g) const {
    // The axis points down: +12 dB is 0, 0 dB is half of plotHeight and -12 dB is plotHeight.
    return (g - minGain) * -plotHeight / (maxGain - minGain) + plotHeight;
}

float AM_View_SplineEQ::yToGain(float y) const {
    return plotHeight != 0.0f ? minGain + (maxGain - minGain) * (y - plotHeight) / -plotHeight : 0.0f;
}

float AM_View_SplineEQ::qFromValue(float v) const {
    // The exponent is chosen so that the middle value 50 gives a Q of exactly 4: with the range
    // 0.1 to 12 it is about 1.61, and 0.1 + 11.9 * 0.5^1.61 is about 4. Values 0 and 100 give the
    // two limits.
    const float p = std::log((4.0f - qMin) / (qMax - qMin)) / std::log(0.5f);
    return qMin + (qMax - qMin) * std::pow(std::clamp(v, 0.0f, 100.0f) / 100.0f, p);
}

// ---------------------------------------------------------------- values

void AM_View_SplineEQ::setPortValue(int32_t n, const void* value) {
    if (dragging || hovering) return; // the pointer's values win until it leaves
    AM_FontControl::setPortValue(n, value);
    if (!value) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    const auto band = static_cast<std::size_t>(n % 8);
    // Values for bands that don't exist, such as port 13 for a sixth band, match none of the band
    // cases below.
    const bool held = n < 24 && band < bands.size();
    if (n < 8 && held) {
        bands[band].frequencyValue = v;
        bands[band].frequency = AM_splineEQValueToHertz(v);
    } else if (n >= 8 && n < 16 && held)
        bands[band].gain = v;
    else if (n >= 16 && n < 24 && held) {
        bands[band].q = qFromValue(v);
        bands[band].qValue = v;
    } else if (n == kGlobalGainPort)
        globalGainOffset = gainToY(v) - plotHeight / 2.0f;
    else if (n == kMorphPort) {
        AM_printMessage("MORPH: %f", v);
        morph = v;
    }
    invalidate();
}

void AM_View_SplineEQ::sendValue(int port, float v) {
    // Set-port-value: clamped to the parameter's range, stored in the port and sent.
    if (const ParameterInfo* info = getParamInfo(port))
        v = std::clamp(v, getMinValue(port), getMaxValue(port)), (void)info;
    ports[port].value = v;
    sendPortValue(port, &v);
}

// ---------------------------------------------------------------- input

int AM_View_SplineEQ::hitHandle(float x, float y) const {
    // Tests a square around each handle. Where handles overlap, the first in the list wins.
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (std::fabs(x - handles[i].x) <= handleRadius && std::fabs(y - handles[i].y) <= handleRadius)
            return static_cast<int>(i);
    return -1;
}

bool AM_View_SplineEQ::mouseDown(float x, float y, uint32_t) {
    const int hit = hitHandle(x, y);
    // A press beside the handles is left unhandled and doesn't touch the drag state.
    if (hit < 0) return false;
    grabbedBand = hit;
    dragging = true;
    return true;
}

void AM_View_SplineEQ::mouseDrag(float x, float y, uint32_t) {
    if (!dragging || grabbedBand < 0 || grabbedBand >= static_cast<int>(bands.size())) return;
    // Converts to plot coordinates and clamps, so a pointer outside the plot holds the band at the
    // limits of both axes. The band takes the pointer's position directly: a handle grabbed off
    // its centre jumps to the pointer on the first drag.
    const float px = std::clamp(x - plotX, 0.0f, plotWidth), py = std::clamp(y - plotY, 0.0f, plotHeight);
    SplineEQBand& b = bands[static_cast<std::size_t>(grabbedBand)];
    b.frequency = xToFrequency(px);
    b.frequencyValue = AM_frequencyToNote(b.frequency) - 33.0f;
    b.gain = yToGain(py); // the global offset is not taken into account
    invalidate();
    // The frequency port gets the note-based value, not hertz.
    sendValue(grabbedBand, b.frequencyValue);
    sendValue(8 + grabbedBand, b.gain);
}

void AM_View_SplineEQ::mouseUp(float, float, uint32_t) {
    dragging = false;
}

void AM_View_SplineEQ::mouseMoved(float x, float y) {
    hoveredBand = hitHandle(x, y);
    // This flag also makes setPortValue drop incoming values, so it is set only on a handle and
    // not anywhere in the view.
    hovering = hoveredBand >= 0;
    invalidate();
}

void AM_View_SplineEQ::mouseExited() {
    hovering = false;
    invalidate();
}

void AM_View_SplineEQ::mouseWheel(float, float, uint32_t, float step) {
    if (hoveredBand < 0 || hoveredBand >= bandCount || hoveredBand >= static_cast<int>(bands.size())) return;
    SplineEQBand& b = bands[static_cast<std::size_t>(hoveredBand)];
    // Inverts qFromValue to get the port value back from the current Q, then adds the step. It
    // starts from q because qValue is still 0 in a new band whose Q is 1. That Q corresponds to a
    // value of about 20, so a step of 1 leads to about 21.
    const float p = std::log((4.0f - qMin) / (qMax - qMin)) / std::log(0.5f);
    const float u = std::clamp((b.q - qMin) / (qMax - qMin), 0.0f, 1.0f);
    const float v = std::clamp(100.0f * std::pow(u, 1.0f / p) + step, 0.0f, 100.0f);
    b.q = qFromValue(v);
    b.qValue = v;
    invalidate();
    // The Q port carries the value from 0 to 100, not the Q itself.
    sendValue(16 + hoveredBand, v);
}

void AM_View_SplineEQ::onDoubleClick(float x, float y, uint32_t) {
    // Unlike hitHandle this doesn't stop at the first match: all overlapping handles under the
    // pointer have their gain set to 0 and sent.
    for (std::size_t i = 0; i < handles.size() && i < bands.size(); ++i)
        if (std::fabs(x - handles[i].x) <= handleRadius && std::fabs(y - handles[i].y) <= handleRadius) {
            bands[i].gain = 0.0f;
            invalidate();
            sendValue(8 + static_cast<int>(i), 0.0f);
        }
}

bool AM_View_SplineEQ::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                         void* pointer) {
    // These two items count as handled without any action and don't reach the base class.
    if (item == 0 || item == kSplineLastOwnCommand) return true;
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}
