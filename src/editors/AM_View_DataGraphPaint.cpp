// The data graph's layer: the trail treatment of the style, the path drawn by its style flag, the
// alpha mask; and the paint of background, border, spectrum scale and layer.
#include "editors/AM_View_DataGraph.h"

#include "editors/AM_DataGraphHighlight.h"
#include "editors/AM_DataGraphLayers.h"
#include "editors/AM_DataGraphStyle.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_ShapeOutlines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

// Draws the graph in two stages that meet in pathLayer, an offscreen image that lives on between
// calls. renderGraphLayer rebuilds the path if asked, lets treatLayer wear down or clear what the
// layer still holds, draws the rows on top as lines, fills or single pixels, and ends with the
// alpha mask. paint then puts background, border and scale down and lays the layer over them. Path
// points are relative to the view's corner, whereas the code that draws straight into the paint
// context adds bounds.x and bounds.y.
void AM_View_DataGraph::renderGraphLayer(bool recalculate) {
    if (recalculate) {
        // Rows that calculatePath leaves alone must read as empty, because the test below and the
        // drawing loops go by these counts.
        for (int j = 0; j < AM_DataGraphSet::kMaxRows; ++j)
            path.rowPoints[j] = path.rowFirst[j] = 0;
        calculatePath();
    }
    bool anyRow = false;
    for (int j = 0; j < AM_DataGraphSet::kMaxRows; ++j)
        anyRow = anyRow || path.rowPoints[j] >= 1;
    refresh.pathEmpty = !anyRow;
    // With nothing to draw, the layer is neither faded nor masked, so paint keeps showing its last
    // picture.
    if (!anyRow) return;
    const float s = layerScale();
    // Made on first need and then reused, since the trails are simply pixels left from earlier
    // calls. The size is rounded up to whole pixels: a width of 100.3 at scale 2 gives 201.
    if (!pathLayer) {
        pathLayer = makeLayer(static_cast<int>(std::ceil(bounds.width * s)),
                              static_cast<int>(std::ceil(bounds.height * s)));
        pathLayer->setScale(s);
    }
    AM_Context& layer = *pathLayer;
    layer.setClipRect({0.0f, 0.0f, bounds.width, bounds.height});
    readGraphModePreference();
    // Has to come before the new path is drawn, or the fresh line would be faded along with the
    // old ones.
    treatLayer(layer);
    layer.setOrigin(0.0f, 0.0f);
    if (colours[kValue]) layer.setColour(colours[kValue]);
    switch (path.styleFlag) {
    case 1:
        strokeRows(layer);
        break;
    case 2:
        fillRows(layer);
        break;
    default: {
        std::uint32_t* pixels = layer.getPixels();
        const int w = layer.getWidth(), h = layer.getHeight(), row = layer.getRowLength();
        // Plots row 0 only, one pixel per point, straight into the buffer. This bypasses the
        // layer's scale, hence the factor s: a point at (10.4, 5) with s = 2 lands in column 20 of
        // pixel row 10.
        for (int k = 0; pixels && k < path.rowPoints[0]; ++k) {
            const AM_DataGraphPoint& p = path.points[static_cast<std::size_t>(path.rowFirst[0] + k)];
            const float px = p.x * s, py = p.y * s;
            // The negated form also rejects NaN coordinates, which fail every comparison; without
            // this test the write below could fall outside the buffer.
            if (!(px >= 0.0f && py >= 0.0f && px < static_cast<float>(w) && py < static_cast<float>(h)))
                continue;
            pixels[static_cast<std::ptrdiff_t>(py) * row + static_cast<std::ptrdiff_t>(px)] = 0xFF64FF64u;
        }
        break;
    }
    }
    alphaMask.apply(viewMan, layer, graphics[kGraphicAlphaMask]);
}

void AM_View_DataGraph::treatLayer(AM_Context& layer) {
    using namespace AM_DataGraphStyle;
    const int style = std::clamp(styleIndex, 0, 4);
    if (style == Eco || style == Fast) {
        layer.clear();
        return;
    }
    // Without a bound scope port the remaining styles share one plain trail, a fade followed by a
    // light blur, and skip the recolouring by style.
    if (!bound(kPortScope)) {
        layer.fade(0.75f);
        layer.blurRecursive(0.5f, 0.5f, 0.5f, 0.5f);
        return;
    }
    recolourTrails(layer.getPixels(), layer.getWidth(), layer.getHeight(), layer.getRowLength(), style,
                   kProductFlag);
    AM_DataGraphLayers::blurTrails(layer, style);
}

// The result may be null; callers then leave the context's current colour in place.
AM_Colour* AM_View_DataGraph::rowColour(int row) const {
    static constexpr int kRowColours[AM_DataGraphSet::kMaxRows] = {kValue, kValue2, kValue3, kValue4};
    return colours[kRowColours[std::clamp(row, 0, AM_DataGraphSet::kMaxRows - 1)]];
}

// Both indices are inclusive and count through path.points across all rows. Fewer than two points
// draw nothing. The vector is borrowed from the context, so it is cleared before use.
void AM_View_DataGraph::drawPolyline(AM_Context& context, int first, int last, float width) {
    first = std::max(first, 0), last = std::min(last, path.count() - 1);
    if (last <= first) return;
    std::vector<AM_Point>& points = context.getPointVector();
    points.clear();
    for (int k = first; k <= last; ++k) {
        const AM_DataGraphPoint& p = path.points[static_cast<std::size_t>(k)];
        points.push_back({p.x, p.y});
    }
    context.strokePolyline(points.data(), static_cast<int>(points.size()), width, false);
}

void AM_View_DataGraph::strokeRows(AM_Context& context) {
    // In this case row 0 alone is drawn, cut into at most three runs. Their indices count from the
    // row's start, which is why first is added to each.
    if (colours[kValue2] && bound(kPortMeterOn)) {
        AM_DataGraph::HighlightStroke strokes[3];
        const int first = path.rowFirst[0];
        const int n = AM_DataGraph::highlightStrokes(path.rowPoints[0], onIndex, offIndex, strokes);
        for (int i = 0; i < n; ++i) {
            const AM_DataGraph::HighlightStroke& stroke = strokes[i];
            if (stroke.dimmed)
                context.setColour(colours[kValue2]);
            else if (colours[kValue])
                context.setColour(colours[kValue]);
            drawPolyline(context, first + stroke.first, first + stroke.last,
                         stroke.wide ? lineWidthGraph : 1.0f);
        }
        return;
    }
    // Goes from the last row to the first, so that row 0 ends up on top. A negative rowLabelY
    // means the row has no base line.
    for (int j = std::min(path.rowCount, AM_DataGraphSet::kMaxRows) - 1; j >= 0; --j) {
        if (AM_Colour* c = rowColour(j)) context.setColour(c);
        if (path.rowPoints[j] <= 1) continue;
        if (path.rowLabelY[j] >= 0.0f)
            context.drawLine({0.0f, path.rowLabelY[j]}, {bounds.width, path.rowLabelY[j]}, 0.5f);
        drawPolyline(context, path.rowFirst[j], path.rowFirst[j] + path.rowPoints[j] - 1, lineWidthGraph);
    }
}

void AM_View_DataGraph::fillRows(AM_Context& context) {
    for (int j = std::min(path.rowCount, AM_DataGraphSet::kMaxRows) - 1; j >= 0; --j) {
        if (AM_Colour* c = rowColour(j)) context.setColour(c);
        if (path.rowPoints[j] <= 1) continue;
        if (path.rowLabelY[j] >= 0.0f)
            context.drawLine({0.0f, path.rowLabelY[j]}, {bounds.width, path.rowLabelY[j]}, 0.5f);
        // A copy, because optimizePath thins the points in place and returns how many remain;
        // path.points must stay whole for the next render.
        std::vector<AM_Point> points;
        points.reserve(static_cast<std::size_t>(path.rowPoints[j]));
        for (int k = 0; k < path.rowPoints[j]; ++k) {
            const AM_DataGraphPoint& p = path.points[static_cast<std::size_t>(path.rowFirst[j] + k)];
            points.push_back({p.x, p.y});
        }
        const int kept = context.optimizePath(points.data(), static_cast<int>(points.size()), 0.3f, 0.005f);
        context.fillPolygon(points.data(), kept, nullptr);
    }
}

void AM_View_DataGraph::paintSpectrumScale(AM_Context& context) {
    const float f = fontSize;
    const float left = bounds.x, top = bounds.y, right = bounds.x + bounds.width,
                bottom = bounds.y + bounds.height;
    if (colours[kMarks] && bound(kPortSpectrum)) {
        for (int i = 0; i < spectrum.labelCount && i < 32; ++i) {
            const std::string text = AM_DataGraphStyle::frequencyLabel(spectrum.labelHz[i]);
            if (text.empty()) continue;
            const float column = static_cast<float>(spectrum.labelColumns[i]);
            const float w = context.getTextWidthInUnits(text);
            // With a font size of 12 the text box starts 16 above the bottom edge and ends 4 above
            // it. The grid line below is drawn in two parts to leave this box free.
            const float y = bottom - std::trunc(f / 2.0f) - f + 2.0f;
            context.setColour(colours[kMarks]);
            context.drawText(text.c_str(), {left + column - w / 2.0f, y, w, f}, kAlignLeft);
            if (colours[kGrid]) {
                context.setColour(colours[kGrid]);
                // Snaps to the middle of a unit, so a line of width 1 covers one whole unit: 40.3
                // becomes 40.5.
                const float x = std::floor(left + column + 0.5f) + 0.5f;
                context.drawLine({x, top}, {x, y}, 1.0f);
                context.drawLine({x, y + f}, {x, bottom}, 1.0f);
            }
        }
        std::string texts[9];
        float widest = 1.0f;
        for (int i = 0; i < 9; ++i) {
            texts[i] = AM_DataGraphStyle::decibelLabel(i, rangeDb);
            widest = std::max(widest, context.getTextWidthInUnits(texts[i]));
        }
        float lastTextBottom = -1.0e9f;
        for (int i = 0; i < 8; ++i) {
            // Steps down from +rangeDb / 2 in eighths: a range of 96 gives 48, 36 and so on to
            // -36. The ninth text counts towards the column width but is not drawn.
            const float level = rangeDb / 2.0f - static_cast<float>(i) * rangeDb / 8.0f;
            const float y = std::round(dbToY(level) + top);
            if (colours[kGrid]) {
                context.setColour(colours[kGrid]);
                context.drawLine({left + 2.0f, y}, {right - 2.0f, y}, 1.0f);
            }
            // Skips a text that would touch the previous one, while its grid line stays. With font
            // size 12, a text at 10 blocks any up to 22.
            if (y > lastTextBottom) {
                context.setColour(colours[kMarks]);
                context.drawText(texts[i].c_str(), {right - widest - 2.0f, y, widest, f}, kAlignRight);
                lastTextBottom = y + f;
            }
        }
    }
    if (!bound(kPortDataSet)) return;
    for (int j = std::min(path.rowCount, AM_DataGraphSet::kMaxRows) - 1; j >= 0; --j) {
        if (path.rowPoints[j] <= 1 || path.rowNames[j][0] == 0) continue;
        if (AM_Colour* c = rowColour(j)) context.setColour(c);
        context.drawText(path.rowNames[j],
                         {left + 20.0f, top + path.rowLabelY[j] - 16.0f, bounds.width - 40.0f, 12.0f},
                         std::clamp<int32_t>(labelPosition, 0, 2));
    }
}

void AM_View_DataGraph::paint(AM_Context& context) {
    const auto started = std::chrono::steady_clock::now();
    context.setFont(font);
    context.setFontSize(fontSize);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (graphics[kGraphicBackground])
        graphics[kGraphicBackground]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (colours[kBorder]) {
        // With a layer present the border goes into it, in layer coordinates without the bounds
        // offset, and so becomes part of what treatLayer works on at the next render.
        AM_Context& target = pathLayer ? *pathLayer : context;
        const AM_Rect frame =
            pathLayer ? AM_Rect{0.5f, 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}
                      : AM_Rect{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f};
        if (pathLayer) pathLayer->setOrigin(0.0f, 0.0f);
        target.setColour(colours[kBorder]);
        target.strokeRect(frame, 1.0f);
    }
    paintSpectrumScale(context);
    if (pathLayer) pathLayer->drawContext(context, bounds, 0);
    // Taken before the edit-mode outline, so the longest time kept per style covers only the
    // regular drawing.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
            .count();
    long long& longest = longestPaint[std::clamp(styleIndex, 0, 4)];
    longest = std::max<long long>(longest, elapsed);
    if ((controlFlags & kEditFlag) && hexagonClip > 0.0f && viewMan && viewMan->isEditMode()) {
        AM_printMessage("if ( editMode & AM_EditMode_enabled && hexagonClip > 0.f )");
        std::vector<AM_Point> outline;
        const int n = AM_makeHexaRectOutline(outline, hexagonClip, bounds);
        if (n > 0) {
            context.setColourHex(0xCC00CCAAu);
            context.strokePolyline(outline.data(), n, 2.0f, true);
        }
        AM_printMessage("numPoints %d", n);
    }
}
