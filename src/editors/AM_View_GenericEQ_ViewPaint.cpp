// The generic EQ view's drawing: bands filled and outlined, the summed and the meter curves, the
// band handles and the output-gain triangle.
#include "editors/AM_View_GenericEQ_View.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Draws the view from its fields in layers: frame, bands, neutral line, value curve, meter curve,
// then the handles on top. paint seeds curvePoints with the baseline, and each drawBand call adds
// its band to that row, so the value curve can be stroked only after the bands. The meter curve
// then reuses the same row. ensureBuffers must come before both, since it sizes the rows to the
// current scale.
void setGenericScaledAlpha(AM_Context& context, const AM_Colour& colour, float factor) {
    float c[4];
    colour.getRGBAf(c);
    context.setColourRGBA(c[0], c[1], c[2], std::clamp(c[3] * factor, 0.0f, 1.0f));
}

} // namespace

float AM_View_GenericEQ_View::outlineOpacity(const float rgba[4]) const {
    // The weights add up to 1. With BandOutlineAlpha 0.5 and full alpha, white gives 0.5 and mid
    // grey 0.5 / 0.5 = 1; darker colours are held at 1.
    const float luminance = 0.299f * rgba[0] + 0.587f * rgba[1] + 0.114f * rgba[2];
    const float opacity = rgba[3] * bandOutlineAlpha;
    // Black has no luminance to divide by.
    return std::clamp(luminance > 0.0f ? opacity / luminance : opacity, 0.0f, 1.0f);
}

float AM_View_GenericEQ_View::handleCentreX(int k) const {
    // Frequency runs from 0 to 100 at two design units per step. With xS = 2 and the bounds at 0,
    // frequency 50 lies at 20 + 200 = 220.
    return bounds.x + leftMargin * xS + 2.0f * frequency[static_cast<std::size_t>(k)] * xS;
}

float AM_View_GenericEQ_View::curveBaseline(float centre) const {
    // For mode values above 1 the curves stand near the bottom edge and the centre passed in is
    // ignored.
    return currentMode > 1 ? bounds.y + bounds.height - 10.0f : centre;
}

void AM_View_GenericEQ_View::ensureBuffers(int n) {
    if (n <= 0) {
        curvePoints.clear(), curvePoints.shrink_to_fit();
        bandPoints.clear(), bandPoints.shrink_to_fit();
        return;
    }
    if (static_cast<int>(curvePoints.size()) != n) {
        curvePoints.assign(static_cast<std::size_t>(n), AM_Point{});
        // Two more points than the curve has, one at each end, to close the filled shape on the
        // baseline.
        bandPoints.assign(static_cast<std::size_t>(n) + 2, AM_Point{});
        for (AM_Rect& r : handleRect)
            r.width = r.height = handleSize;
    }
    // In edit mode the sizes are refreshed at each paint, so a changed HandleSize shows without a
    // resize.
    if (hasEditFlag())
        for (AM_Rect& r : handleRect)
            r.width = r.height = handleSize;
}

// Needs the x values and the baseline that paint has put into curvePoints, and at least one
// sample.
void AM_View_GenericEQ_View::drawBand(AM_Context& context, int k, float baseline) {
    const int n = static_cast<int>(curvePoints.size());
    const auto band = static_cast<std::size_t>(k);
    const float startX = bounds.x + leftMargin * xS;
    bandPoints[0] = {startX, baseline};
    bandPoints[static_cast<std::size_t>(n) + 1] = {curvePoints[static_cast<std::size_t>(n) - 1].x, baseline};
    // Shapes add to y, so what the previous band left here has to be cleared.
    for (int i = 1; i <= n; ++i)
        bandPoints[static_cast<std::size_t>(i)].y = 0.0f;
    // The centre is given as a sample index. Samples lie 2 apart, so frequency 50 at xS = 2 is
    // sample 100, at startX + 200, right under the handle.
    addBandShape(&bandPoints[1], n, frequency[band] * xS, 2.0f * gain[band], q[band], bandType[band]);
    for (int i = 0; i < n; ++i) {
        AM_Point& p = bandPoints[static_cast<std::size_t>(i) + 1];
        // The offset joins the sum before the baseline is added to p.y; the other way round the
        // baseline would be counted once per band.
        curvePoints[static_cast<std::size_t>(i)].y += p.y;
        p.x = startX + 2.0f * static_cast<float>(i);
        p.y += baseline;
    }
    if (AM_Colour* fill = colours[kFill1 + k]) {
        context.setColour(fill);
        context.fillPolygon(bandPoints.data(), n + 2, nullptr);
    }
    AM_Colour* outline = colours[kOutline1 + k];
    if (!outline) return;
    const bool selected = k == selectedHandle;
    if (selected)
        context.setColour(outline);
    else {
        float c[4];
        outline->getRGBAf(c);
        context.setColourRGBA(c[0], c[1], c[2], outlineOpacity(c));
    }
    // The selected band can have its outline drawn over the full width; otherwise only the first
    // stretch away from the baseline is traced.
    if (bandOutlineCompleteEQ && selected) {
        context.strokePolyline(&bandPoints[1], n, bandOutlineWidth, false);
        return;
    }
    const int total = n + 2;
    int start = -1;
    // A band that stays within 0.3 of the baseline has no start and gets no outline.
    for (int i = 0; i < total && start < 0; ++i)
        if (std::fabs(bandPoints[static_cast<std::size_t>(i)].y - baseline) > 0.3f) start = i;
    if (start < 0) return;
    int end = n;
    // The closing point lies on the baseline, so a band still raised at the right edge ends there
    // at the latest.
    for (int i = start + 1; i < total; ++i)
        if (std::fabs(bandPoints[static_cast<std::size_t>(i)].y - baseline) < 0.3f) {
            end = i;
            break;
        }
    // With start 10 and end 20 this strokes the ten points 11 to 20. The second term keeps the run
    // inside the buffer.
    const int count = std::min(end - start, total - (start + 1));
    if (count > 1)
        context.strokePolyline(&bandPoints[static_cast<std::size_t>(start) + 1], count, bandOutlineWidth,
                               false);
}

void AM_View_GenericEQ_View::drawHandle(AM_Context& context, int k) {
    const auto band = static_cast<std::size_t>(k);
    const float hs = handleRect[band].width;
    const AM_Point centre{handleCentreX(k), centreLineY() - 2.0f * gain[band] * yS};
    AM_Colour* colour = colours[kHandle1 + k];
    if (colour)
        context.setColour(colour);
    else
        context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    context.fillCircle(centre, 0.5f * hs * yS);
    // Without a handle colour a plain white disc is all that is drawn.
    if (!colour) return;
    if (AM_Colour* ring = colours[kHandleOutline]) {
        if (k == selectedHandle)
            context.setColour(ring);
        else
            setGenericScaledAlpha(context, *ring, handleInactiveAlpha);
        // For size 10 at yS = 1 the disc has radius 5 and the ring radius 4.525, so the ring stays
        // inside the disc.
        context.strokeCircle(centre, 0.45f * hs * yS + 0.025f * yS, 0.05f * yS);
    }
    if (handleHighlightAlpha != 0.0f) {
        context.setColourRGBA(1.0f, 1.0f, 1.0f, handleHighlightAlpha);
        // A small light spot up and to the left of the centre.
        context.fillCircle({centre.x - 0.2f * hs * yS, centre.y - 0.2f * hs * yS}, 0.2f * hs * yS);
    }
    if (AM_Colour* text = colours[kHandleText]) {
        char number[12]; // any int
        std::snprintf(number, sizeof number, "%d", k + 1);
        // The same box that hitBand tests, so the number is centred in the area that reacts to the
        // mouse.
        const float w = 1.15f * hs * xS, h = 1.15f * hs * yS;
        const float cy = bounds.y + bounds.height / 2.0f - 2.0f * gain[band] * yS;
        context.setColour(text);
        context.setFont(font);
        context.setFontSize(fontSize);
        context.drawText(number, {centre.x - w / 2.0f, cy - h / 2.0f + verticalOffset, w, h}, alignment,
                         verticalAlignment == kAlignMiddle);
    }
}

void AM_View_GenericEQ_View::drawOutputGainHandle(AM_Context& context) {
    if (AM_Colour* colour = colours[kGainHandle])
        context.setColour(colour);
    else
        context.setColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    const float g = std::clamp(outputGain, -24.0f, 24.0f);
    // A triangle in a unit square with its tip to the left. It is scaled to 20 units and centred
    // on the right edge, so paint's clip cuts off its right half.
    static constexpr AM_Point kShape[3] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    AM_Point corners[3];
    for (int i = 0; i < 3; ++i)
        corners[i] = {bounds.x + bounds.width + 10.0f * xS - 20.0f * xS + 20.0f * xS * kShape[i].x,
                      centreLineY() + 10.0f * yS - 20.0f * yS + 20.0f * yS * kShape[i].y - 2.0f * g * yS};
    context.fillPolygon(corners, 3, nullptr);
}

void AM_View_GenericEQ_View::paint(AM_Context& context) {
    // Comes before any drawing because the mode decides the band count, the types and the
    // baseline.
    if (!configurationsLoaded) loadConfigurations();
    context.pushClipRect();
    context.intersectClipRect(bounds);
    AM_paintEQFrame(context, bounds, graphics[0], colours[kBackground], colours[kBorder]);
    // No samples (a width of nothing): no buffers and no curves.
    const int n = static_cast<int>(static_cast<float>(samplesPerWidth) * xS);
    ensureBuffers(n);
    const float startX = bounds.x + leftMargin * xS;
    if (n > 0 && colours[kValue]) {
        const float baseline = curveBaseline(centreLineY());
        for (int i = 0; i < n; ++i)
            curvePoints[static_cast<std::size_t>(i)] = {startX + 2.0f * static_cast<float>(i), baseline};
        // The selected band is drawn last, so that it lies over its neighbours. Order does not
        // affect the sum.
        for (int k = 0; k < bandCount; ++k)
            if (k != selectedHandle) drawBand(context, k, baseline);
        if (selectedHandle >= 0 && selectedHandle < bandCount) drawBand(context, selectedHandle, baseline);
        if (AM_Colour* neutral = colours[kNeutralLine]) {
            context.setColour(neutral);
            context.drawLine({startX, baseline}, {startX + (2.0f * 101.0f - 1.0f) * xS, baseline},
                             neutralLineWidth);
        }
        context.setColour(colours[kValue]);
        context.strokePolyline(curvePoints.data(), n, meterLineWidth, false);
    }
    if (n > 0 && colours[kMeter]) {
        // The meter's output gain moves the whole curve, except where curveBaseline ignores the
        // centre.
        const float baseline = curveBaseline(centreLineY() - 2.0f * meterOutputGain);
        for (int i = 0; i < n; ++i)
            curvePoints[static_cast<std::size_t>(i)] = {startX + 2.0f * static_cast<float>(i), baseline};
        for (int k = 0; k < bandCount; ++k) {
            const auto band = static_cast<std::size_t>(k);
            // The bands are added straight into the curve, as the meter has no fills or outlines
            // of its own.
            addBandShape(curvePoints.data(), n, meterFrequency[band] * xS, 2.0f * meterGain[band],
                         meterQ[band], bandType[band]);
        }
        context.setColour(colours[kMeter]);
        for (int i = 0; i + 1 < n; ++i)
            context.drawLine(curvePoints[static_cast<std::size_t>(i)],
                             curvePoints[static_cast<std::size_t>(i) + 1], meterLineWidth);
    }
    // Handles are drawn even when there are no samples.
    for (int k = 0; k < bandCount; ++k)
        drawHandle(context, k);
    drawOutputGainHandle(context);
    context.popClipRect();
}
