// The spline EQ view's band responses, curves and drawing.
#include "editors/AM_View_SplineEQ.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

// Turns each band's settings into filter coefficients, samples the response across the plot and
// draws the result. paint drives it all: the curve pass fills handles and bandCurves, the handle
// pass reads the first, and drawMixedCurve sums the second into one total curve. Both lists last
// for one paint and are filled in band order, so the curve pass has to come first. Stored curves
// are relative to the plot, while handles are already in view coordinates.
SvfCoefficients AM_View_SplineEQ::coefficientsOf(const SplineEQBand& band) const {
    const float x = std::numbers::pi_v<float> * band.frequency / sampleRate;
    const float g = AM_splineEQTan(x);
    // gain / 40 as the exponent gives the square root of the amplitude ratio, which setup squares:
    // 20 dB gives a 3.162 and a full gain of 10.
    const float a = std::pow(10.0f, band.gain * 0.025f);
    SvfCoefficients c;
    if (band.type == 0)
        c.setup(7, g, band.q, a);
    else {
        // Maps qMin..qMax linearly onto 0.1..2.0 for the shelves; the bell above takes band.q as
        // it is.
        const float qs = (band.q - qMin) * 1.9f / (qMax - qMin) + 0.1f;
        c.setup(band.type == 2 ? 5 : 6, g, qs, a);
    }
    return c;
}

// Builds the coefficients anew on each call, so a loop over many frequencies should fetch them
// once, as computeBandCurve does.
float AM_View_SplineEQ::responseDb(const SplineEQBand& band, float frequency) const {
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    return static_cast<float>(20.0 * std::log10(coefficientsOf(band).magnitude(w)));
}

void AM_View_SplineEQ::computeBandCurve(const SplineEQBand& band, std::vector<AM_Point>& curve,
                                        AM_Point& handle) {
    const float xc = frequencyToX(band.frequency), yc = gainToY(band.gain);
    handle = {xc + plotX, yc + plotY + globalGainOffset};
    // Appended once per call, which is what lets drawBandHandle find band k at handles[k].
    handles.push_back(handle);
    const SvfCoefficients c = coefficientsOf(band);
    samples.clear();
    // The band's own position is sampled too, so a narrow peak between two grid points keeps its
    // tip: with a plot 400 wide the grid step is 2, and a band at 101 would otherwise be missed.
    samples.push_back({xc, 0});
    // The grid below ends at 199/200 of the width, so the right edge is added here.
    samples.push_back({plotWidth, 0});
    for (int i = 0; i < 200; ++i)
        samples.push_back({static_cast<float>(i) * plotWidth / 200.0f, 0});
    // The spline needs ascending x, and the band's position can fall anywhere in the grid.
    std::sort(samples.begin(), samples.end(), [](const AM_Point& a, const AM_Point& b) { return a.x < b.x; });
    for (AM_Point& p : samples) {
        const double w = 2.0 * std::numbers::pi * xToFrequency(p.x) / sampleRate;
        p.y = gainToY(static_cast<float>(20.0 * std::log10(c.magnitude(w))));
        // A zero magnitude has an infinite logarithm. One such sample would spread through the
        // spline's solver into the other segments, so it is drawn at 0 dB instead.
        if (!std::isfinite(p.y)) p.y = gainToY(0.0f);
    }
    spline.sampleColumns(samples, curve);
}

void AM_View_SplineEQ::drawBandCurve(AM_Context& context, std::size_t k, AM_Colour* curveColour,
                                     AM_Colour* fillColour) {
    std::vector<AM_Point> curve;
    AM_Point handle;
    computeBandCurve(bands[k], curve, handle);
    // Copied before the plot offset is added, since drawMixedCurve measures y from plotHeight / 2.
    bandCurves.push_back(curve);
    if (curve.empty()) return;
    const float dy = plotY + globalGainOffset;
    for (AM_Point& p : curve)
        p.x += plotX, p.y += dy;
    if (fillColour) {
        polygon.clear();
        // The first and last corners lie on the zero line, so the fill covers the area between
        // that line and the curve.
        polygon.push_back({plotX, plotY + plotHeight / 2.0f + globalGainOffset});
        polygon.insert(polygon.end(), curve.begin(), curve.end());
        polygon.push_back({plotX + plotWidth, plotY + plotHeight / 2.0f + globalGainOffset});
        context.setColour(fillColour);
        context.fillPolygon(polygon.data(), static_cast<int>(polygon.size()), nullptr);
    }
    if (curveColour) {
        context.setColour(curveColour);
        context.strokePolyline(curve.data(), static_cast<int>(curve.size()), 1.0f, false);
    }
}

void AM_View_SplineEQ::drawBandHandle(AM_Context& context, std::size_t k, AM_Colour* colour) {
    if (k >= handles.size()) return;
    const AM_Point c = handles[k];
    // The hovered band is known by its index field; k is just the position in bands and handles.
    if (static_cast<int>(bands[k].index) == hoveredBand) {
        char label[32];
        std::snprintf(label, sizeof label, "%d Hz", static_cast<int>(std::lround(bands[k].frequency)));
        const float x = c.x + 40.0f > plotX + plotWidth ? c.x - 20.0f : c.x + 20.0f;
        // A handle in the upper half has its label above, one in the lower half below: in a plot
        // from 0 to 200, a handle at 50 puts the box top at 40 and one at 150 puts it at 165.
        float v = c.y - 20.0f;
        if (c.y > plotY + plotHeight / 2.0f) v += 25.0f;
        const float y = v - 10.0f > plotY ? v + 10.0f : v + 10.0f < plotY + plotHeight ? v - 20.0f : v;
        if (colour) context.setColour(colour);
        context.setFont(font);
        context.setFontSize(fontSize);
        // Centred on the 20 x 10 label box, wide enough for the whole text.
        const float w = std::max(20.0f, context.getTextWidthInUnits(label) + 4.0f);
        context.drawText(label, {x - w / 2.0f, y, w, 10.0f}, 1);
    }
    if (!colour) return;
    context.setColour(colour);
    context.fillCircle(c, handleRadius - 4.0f);
    context.strokeCircle(c, handleRadius, 2.0f);
}

void AM_View_SplineEQ::drawMixedCurve(AM_Context& context) {
    mixedCurve.clear();
    for (int i = 0; static_cast<float>(i) < plotWidth; ++i) {
        // Heights above the middle line are added: in a plot 200 high, curves at y 80 and 110 give
        // 20 - 10 = 10, drawn at y 90. Without bands the line stays in the middle.
        float sum = 0.0f;
        for (const std::vector<AM_Point>& curve : bandCurves)
            if (static_cast<std::size_t>(i) < curve.size())
                sum += plotHeight / 2.0f - curve[static_cast<std::size_t>(i)].y;
        mixedCurve.push_back({static_cast<float>(i), plotHeight / 2.0f - sum});
    }
    std::erase_if(mixedCurve, [this](const AM_Point& p) { return p.x < 0.0f || p.x > plotWidth; });
    if (mixedCurve.size() < 2 || !colours[kMixedCurve]) return;
    for (AM_Point& p : mixedCurve)
        p.x += plotX, p.y += plotY + globalGainOffset;
    context.setColour(colours[kMixedCurve]);
    context.strokePolyline(mixedCurve.data(), static_cast<int>(mixedCurve.size()), 2.0f, false);
}

void AM_View_SplineEQ::paint(AM_Context& context) {
    updatePlot();
    // The draw calls append to both lists, so leftovers from the last paint would shift every
    // index.
    handles.clear();
    bandCurves.clear();
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const bool hovered = bands[k].index == hoveredBand;
        const int n = static_cast<int>(k);
        // Colour slots of successive bands are consecutive, so the band's position is added to the
        // first slot of its group.
        drawBandCurve(context, k, colours[(hovered ? kHoveredCurve1 : kCurve1) + n],
                      colours[(hovered ? kHoveredFill1 : kFill1) + n]);
    }
    // A second pass, so that no band's fill covers another band's handle.
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const int n = static_cast<int>(k);
        drawBandHandle(context, k, colours[(bands[k].index == hoveredBand ? kHoveredHandle1 : kHandle1) + n]);
    }
    if (AM_Colour* zero = colours[kZeroLine]) {
        const float y = plotY + plotHeight / 2.0f + globalGainOffset;
        context.setColour(zero);
        context.drawLine({plotX, y}, {plotX + plotWidth, y}, 2.0f);
    }
    drawMixedCurve(context);
}
