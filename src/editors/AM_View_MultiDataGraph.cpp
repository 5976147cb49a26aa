// The multi data graph: its ports and properties, the render block's axes and point mapping, the path
// layer with its trails and mask, the background (with blur), the timer, preferences and style menu.
#include "editors/AM_View_MultiDataGraph.h"

#include "editors/AM_DataGraphLayers.h"
#include "editors/AM_DataGraphStyle.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace amMultiDataGraph {

// The arrays list the type codes each port accepts; kPorts points into them, so they must stay
// defined before it and live as long as it does.
const std::int32_t kBlockTypes[] = {4};
const std::int32_t kMeterTypes[] = {3};
const std::int32_t kFloatTypes[] = {1};
// The rows stand in the order of enum Port, because the code indexes ports with those enum values.
// A new port needs a row here and an enum value at the same place.
const AM_ViewPortDescriptor kPorts[AM_View_MultiDataGraph::kPortCount] = {{0, "RenderData", 1, kBlockTypes},
                                                                          {1, "RenderConfig", 1, kBlockTypes},
                                                                          {2, "DoUpdate", 1, kMeterTypes},
                                                                          {3, "Blur", 1, kFloatTypes}};
// The order follows enum Colour: ten graph colours at 0 to 9, then kBackground at 10 and the rest.
// A name may have at most 31 characters, since the terminator takes the last place.
constexpr char kColourNames[AM_View_MultiDataGraph::kColourCount][32] = {
    "Graph Colour 0", "Graph Colour 1", "Graph Colour 2", "Graph Colour 3", "Graph Colour 4",
    "Graph Colour 5", "Graph Colour 6", "Graph Colour 7", "Graph Colour 8", "Graph Colour 9",
    "Background",     "Border",         "Marks",          "Grid",           "Blur"};
constexpr char kGraphicNames[2][32] = {"DataGraphBackground", "DataGraphAlphaMask"};

} // namespace amMultiDataGraph

// One value shared by all multi data graphs: a style chosen in one view is the current style of
// the others as well.
int AM_View_MultiDataGraph::styleIndex = AM_DataGraphStyle::Fast;

// No layer exists yet when boundsChanged runs at the end, so that call renders nothing and only
// asks for a repaint. The layers are made later, on first use.
AM_View_MultiDataGraph::AM_View_MultiDataGraph(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect) {
    setInstanceName(kTypeName);
    setupColoursAndGraphics(0, kPortCount, amMultiDataGraph::kPorts, 0, nullptr, kColourCount,
                            amMultiDataGraph::kColourNames, 2, amMultiDataGraph::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_MultiDataGraph>);
    lastDrawNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    boundsChanged();
}

AM_View_MultiDataGraph::~AM_View_MultiDataGraph() = default;

// Font properties come first and the view's own after them; readProperty relies on this order to
// find the own ones. Entries beyond capacity are dropped, and the result is the number written.
int AM_View_MultiDataGraph::listProperties(AM_ViewProperty* out, int capacity) {
    int n = listFontProperties(out, capacity);
    // The entries hold pointers to this object's own fields, so the list must not be used after
    // the view has ended.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("Line Width Normal", &lineWidthNormal, 0.5f, 5, 1, 0.1f),
        AM_ViewProperty::makeFloat("Line Width Thick", &lineWidthThick, 0.5f, 5, 1, 0.1f)};
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

void AM_View_MultiDataGraph::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_FontControl::readProperty(propertyName, id, value);
    AM_ViewProperty list[kMaxListedProperties];
    const int count = listProperties(list, kMaxListedProperties);
    // The base class has stored the value by now, so the range is applied afterwards. The inner
    // listFontProperties call writes the same leading entries again and is made for its result:
    // the index of the first own property.
    AM_DataGraphLayers::holdFloatsInRange(list, listFontProperties(list, kMaxListedProperties), count);
}

// Port 3 takes any float parameter: a size test belongs to block ports, and with one here the
// blur could never be bound.
void AM_View_MultiDataGraph::connectParameterPort(int port, const ParameterInfo* info) {
    AM_FontControl::connectParameterPort(port, info);
}

// Fetches a block port's bytes through the view interface. The parameter's maxValue serves as the
// size in bytes, so whoever publishes the block must keep it no larger than the real data. The
// result is null exactly when bytes is 0: unbound port, no interface, no data, or an unusable
// size.
const std::uint8_t* AM_View_MultiDataGraph::block(int port, std::size_t& bytes) {
    bytes = 0;
    const ParameterInfo* info = ports[port].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (!info || !vi) return nullptr;
    const auto* p =
        static_cast<const std::uint8_t*>(vi->getParameterValue(static_cast<std::int32_t>(info->ParamID)));
    // Infinite, NaN, zero and negative sizes are refused, and the cap at 1e9 comes before the cast
    // because converting a float that is out of range is undefined. A maxValue of 0.5 becomes 0
    // bytes and so yields null.
    if (p && std::isfinite(info->maxValue) && info->maxValue > 0)
        bytes = static_cast<std::size_t>(std::min(info->maxValue, 1.0e9f));
    return bytes ? p : nullptr;
}

// Read afresh on each call, so a changed config shows at the next mapping. A bound config block
// shorter than kBytes is passed over, as read would run past its end.
AM_RenderConfig AM_View_MultiDataGraph::axes() {
    std::size_t bytes = 0;
    if (const std::uint8_t* config = bound(kPortRenderConfig) ? block(kPortRenderConfig, bytes) : nullptr)
        if (bytes >= AM_RenderConfig::kBytes) return AM_RenderConfig::read(config);
    if (haveData && data.configValid) return data.config;
    return AM_RenderConfig{};
}

// Works from the width and height of bounds but not its position, so the points suit a layer whose
// origin is the view's corner. A result of 0 covers both an empty graph and failed mapping, and
// drawGraphs then skips the graph. The vector out is one element longer than the count returned on
// success.
int AM_View_MultiDataGraph::mapPoints(const AM_RenderGraph& graph, std::vector<AM_Point>& out) {
    const int n = graph.pointCount();
    out.assign(static_cast<std::size_t>(n) + 1, AM_Point{});
    if (n <= 0) return 0;
    // Pairs lie one after another: point 3 has its x in mapped[6] and its y in mapped[7].
    std::vector<float> mapped(static_cast<std::size_t>(2 * n));
    if (!AM_MultiDataGraph::mapPoints(axes(), graph.points.data(), n, bounds.width, bounds.height,
                                      mapped.data()))
        return 0;
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = {mapped[2 * static_cast<std::size_t>(i)],
                                            mapped[2 * static_cast<std::size_t>(i) + 1]};
    return n;
}

// ---------------------------------------------------------------- layers

float AM_View_MultiDataGraph::layerScale() const {
    return AM_DataGraphLayers::layerScale(viewMan, layerScaleOverride);
}

std::unique_ptr<AM_Context> AM_View_MultiDataGraph::makeLayer(int width, int height) {
    return AM_DataGraphLayers::makeLayer(viewMan, width, height);
}

// Prepares the layer's old pixels before a new drawing. Eco and Fast simply empty it; the other
// styles tint the pixels and then blur them in place, and Wind shifts them first.
void AM_View_MultiDataGraph::treatLayer(AM_Context& layer) {
    using namespace AM_DataGraphStyle;
    // setStyle stores any number unchecked, so the value is limited to the five styles here; the
    // shared styleIndex itself is left as it is.
    const int style = std::clamp(styleIndex, 0, 4);
    if (style == Eco || style == Fast) {
        layer.clear();
        return;
    }
    float tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (colours[kBlur]) colours[kBlur]->getRGBAf(tint);
    if (style == Wind) {
        // The drift of the data graph's wind, then the tint over the whole layer.
        std::uint32_t* pixels = layer.getPixels();
        // Pixels are addressed through the row length, which may differ from the width.
        const int w = layer.getWidth(), h = layer.getHeight(), row = layer.getRowLength();
        // Each pixel takes the one two columns to the left and two rows below, so (10, 5) receives
        // (8, 7) and the picture drifts right and up. Columns must run from right to left: the
        // source column x - 2 is then still unchanged when it is read.
        for (int x = w - 2; pixels && x >= 1; --x)
            for (int y = 0; y <= h - 3; ++y) {
                // At x = 1 the source column would be -1, so the pixel becomes transparent.
                const int sx = x - 2, sy = y + 2;
                pixels[y * row + x] = sx >= 0 && sy < h ? pixels[sy * row + sx] : 0u;
            }
        // The bottom row and the left column have no source inside the layer and are emptied.
        for (int x = 0; pixels && x < w; ++x)
            pixels[(h - 1) * row + x] = 0;
        for (int y = 0; pixels && y < h; ++y)
            pixels[y * row] = 0;
    }
    tintTrails(layer.getPixels(), layer.getWidth(), layer.getHeight(), layer.getRowLength(), tint[0], tint[1],
               tint[2], tint[3]);
    AM_DataGraphLayers::blurTrails(layer, style);
}

// The one path from the parameter block to the path layer: fetch and parse, make the layer if
// needed, treat the old pixels, draw the graphs, apply the mask. It is called by timer, by
// boundsChanged and by the first paint. Without a bound data port it returns before anything is
// created or counted.
void AM_View_MultiDataGraph::renderLayer() {
    if (!bound(kPortRenderData)) return;
    std::size_t bytes = 0;
    const std::uint8_t* p = block(kPortRenderData, bytes);
    // haveData follows the latest parse, so one bad block switches drawing off until a good one
    // arrives. axes and drawGraphs test it before they use data.
    haveData = p && AM_RenderData::parse(p, bytes, data);
    ++renders;
    const float s = layerScale();
    if (!pathLayer) {
        // The layer has bounds times scale pixels, rounded up: a width of 128.5 at scale 1.5 gives
        // 193. After setScale all drawing stays in view units. Later size changes are made by
        // boundsChanged.
        pathLayer = makeLayer(static_cast<int>(std::ceil(bounds.width * s)),
                              static_cast<int>(std::ceil(bounds.height * s)));
        pathLayer->setScale(s);
    }
    AM_Context& layer = *pathLayer;
    // A block that fails to parse, or one with every graph disabled, empties the layer so that no
    // outdated picture stays on screen.
    if (!haveData || !data.anyEnabled()) {
        layer.clear();
        return;
    }
    layer.setClipRect({0.0f, 0.0f, bounds.width, bounds.height});
    // The style is read before treatLayer needs it, and on each pass, so this is where a stored
    // preference takes effect.
    styleIndex = AM_DataGraphLayers::readStyle(viewMan, kTypeName, styleIndex);
    treatLayer(layer);
    layer.setOrigin(0.0f, 0.0f);
    drawGraphs(layer);
    // The mask comes after all graphs so that it covers them; the border, which paint strokes into
    // the layer later, is not masked in this pass.
    alphaMask.apply(viewMan, layer, graphics[kGraphicAlphaMask]);
}

// Returns false only when there is no bound port or no parsed data; a frame that is skipped as a
// repeat also gives true.
bool AM_View_MultiDataGraph::drawGraphs(AM_Context& layer) {
    if (!bound(kPortRenderData) || !haveData) return false;
    // A repeat needs a frame number in both this block and the last, the same value, and an
    // earlier drawing. Blocks without frame numbers are therefore drawn every time. boundsChanged
    // resets drewOnce to get past this test.
    if (data.hasFrame && lastHadFrame && drewOnce && data.frameNumber == lastFrame) return true;
    lastHadFrame = data.hasFrame, lastFrame = data.frameNumber, drewOnce = true;
    lastDrawNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    layer.clear();
    ++framesDrawn;
    std::vector<AM_Point> points, stems;
    for (const AM_RenderGraph& graph : data.graphs) {
        if (!graph.enabled) continue;
        const int n = mapPoints(graph, points);
        // Index 10 is allowed and selects the background colour. A bad index, a missing colour or
        // a graph without mapped points skips that graph only, and the others are still drawn.
        if (n <= 0 || graph.colourIndex < 0 || graph.colourIndex > 10 || !colours[graph.colourIndex])
            continue;
        layer.setColour(colours[graph.colourIndex]);
        const float w = lineWidthNormal;
        switch (graph.drawMode) {
        case 0:
            layer.strokePolyline(points.data(), n, w, false);
            break;
        case 1:
            layer.strokePolyline(points.data(), n, w, true);
            break;
        case 2:
            layer.fillPolygon(points.data(), n, nullptr);
            layer.strokePolyline(points.data(), n, w, false);
            break;
        case 3:
        case 4: {
            // Stems are axis-parallel lines: one fill of all their rectangles blends every pixel
            // once, where a thousand separate lines would blend it for each stem over it.
            stems.clear();
            // Half the line width, which centres each stem on its point.
            const float h = w * 0.5f;
            for (int i = 0; i < n; ++i) {
                const AM_Point& p = points[static_cast<std::size_t>(i)];
                // Mode 3 runs from the point down to 2 units past the bottom edge, mode 4 from the
                // left edge to the point. With w = 1, height 128 and a point at (10, 30), mode 3
                // gives x 9.5, y 30, width 1, height 100.
                const AM_Rect r = graph.drawMode == 3 ? AM_Rect{p.x - h, p.y, w, bounds.height + 2.0f - p.y}
                                                      : AM_Rect{0.0f, p.y - h, p.x, w};
                // Written as a negated test so that NaN sizes are dropped together with empty and
                // negative ones.
                if (!(r.width > 0.0f && r.height > 0.0f)) continue;
                // The separator stands between rectangles, never before the first, and keeps each
                // a separate outline: three stems make 14 points.
                if (!stems.empty()) stems.push_back({kAM_PointSeparator, kAM_PointSeparator});
                stems.insert(stems.end(), {{r.x, r.y},
                                           {r.x + r.width, r.y},
                                           {r.x + r.width, r.y + r.height},
                                           {r.x, r.y + r.height}});
            }
            if (!stems.empty()) layer.fillPolygon(stems.data(), static_cast<int>(stems.size()), nullptr);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- painting

void AM_View_MultiDataGraph::paintBackground(AM_Context& context) {
    const float s = layerScale();
    const int w = static_cast<int>(std::ceil(bounds.width * s)),
              h = static_cast<int>(std::ceil(bounds.height * s));
    if (!backgroundLayer) {
        backgroundLayer = makeLayer(w, h);
        backgroundLayer->setScale(s);
    }
    AM_Context& bg = *backgroundLayer;
    bg.setOrigin(0.0f, 0.0f);
    bg.setClipRect({0.0f, 0.0f, bounds.width, bounds.height});
    // The layer is kept between paints, so without clearing it a translucent colour would grow
    // denser each time.
    bg.clear();
    if (colours[kBackground]) {
        bg.setColour(colours[kBackground]);
        bg.fillRect({0.0f, 0.0f, bounds.width, bounds.height});
    }
    if (AM_Graphic* graphic = graphics[kGraphicBackground]) {
        // The radius is a tenth of the parameter: 50 gives 5. Values above 2000 stop at 200 below,
        // while negative and NaN values leave the graphic sharp.
        const float radius = bound(kPortBlur) ? 0.1f * getValue(kPortBlur) : 0.0f;
        if (!graphicLayer) {
            // This layer has the size of the graphic, not of the view: the blur runs at the
            // graphic's own size, before the result is fitted to the bounds.
            graphicLayer = makeLayer(static_cast<int>(std::ceil(graphic->getWidth() * s)),
                                     static_cast<int>(std::ceil(graphic->getHeight() * s)));
            graphicLayer->setScale(s);
        }
        AM_Context& g = *graphicLayer;
        g.clear();
        g.setOrigin(0.0f, 0.0f);
        graphic->drawFrame(g, {0.0f, 0.0f, graphic->getWidth(), graphic->getHeight()}, 0.0f, 0.0f, 1.0f);
        if (std::isfinite(radius) && radius > 0.0f) g.blurGaussian(std::min(radius, 200.0f));
        g.drawContext(bg, {0.0f, 0.0f, bounds.width, bounds.height}, 1);
    }
    bg.drawContext(context, bounds, 0);
}

void AM_View_MultiDataGraph::paint(AM_Context& context) {
    context.setFont(font);
    context.setFontSize(fontSize);
    // Must be noted before renderLayer, which creates the layer. The first paint thus puts
    // background and border straight into the context, and later ones go through the layers. With
    // no data port bound no layer appears, and the direct way stays in use.
    const bool hadLayer = pathLayer != nullptr;
    if (!hadLayer) renderLayer();
    if (colours[kBackground] || graphics[kGraphicBackground]) {
        if (hadLayer) {
            paintBackground(context);
        } else {
            if (colours[kBackground]) {
                context.setColour(colours[kBackground]);
                context.fillRect(bounds);
            }
            if (graphics[kGraphicBackground])
                graphics[kGraphicBackground]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
        }
    }
    if (colours[kBorder]) {
        AM_Context& target = hadLayer ? *pathLayer : context;
        if (hadLayer) pathLayer->setOrigin(0.0f, 0.0f);
        // Layer coordinates start at 0, context coordinates at bounds. The inset of half a unit
        // keeps the 1 unit line wholly inside: at width 128 it runs from 0.5 to 127.5.
        const AM_Rect frame =
            hadLayer ? AM_Rect{0.5f, 0.5f, bounds.width - 1.0f, bounds.height - 1.0f}
                     : AM_Rect{bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f};
        target.setColour(colours[kBorder]);
        target.strokeRect(frame, 1.0f);
    }
    if (pathLayer) pathLayer->drawContext(context, bounds, 0);
}

// ---------------------------------------------------------------- refresh, size, menus

void AM_View_MultiDataGraph::timer() {
    bool due = false;
    // From 1 the counter passes 0 and -1 and fires at -2, so due is set on every third tick. It
    // counts on while the view is hidden.
    if (--countdown < -1) countdown = 1, due = true;
    if (!isVisible(false)) return;
    // With DoUpdate bound, that parameter alone decides: non-zero renders and repaints, zero does
    // nothing, and the dividers below are not reached.
    if (bound(kPortDoUpdate)) {
        if (getViewInterface() && getViewInterface()->getParameterFloat(static_cast<std::int32_t>(
                                      ports[kPortDoUpdate].parameter->ParamID)) != 0.0f) {
            renderLayer();
            invalidate();
        }
        return;
    }
    // A divider of 1 renders on every second tick, and 2, for Eco, on every third. Ticks between
    // may still repaint through due, without rendering again.
    if (--divider < 0) {
        divider = styleIndex == AM_DataGraphStyle::Eco ? 2 : 1;
        renderLayer();
        invalidate();
        return;
    }
    if (due) invalidate();
}

// Resizes the layers that exist and creates none. Sizes are held to at least one pixel, so
// collapsed bounds still give a valid layer.
void AM_View_MultiDataGraph::boundsChanged() {
    const float s = layerScale();
    const int w = std::max(1, static_cast<int>(std::ceil(bounds.width * s)));
    const int h = std::max(1, static_cast<int>(std::ceil(bounds.height * s)));
    for (auto* layer : {pathLayer.get(), backgroundLayer.get()})
        if (layer) {
            layer->resize(w, h);
            layer->clear();
            layer->setScale(s);
        }
    // The graphic's layer follows the graphic's size and the scale, not the bounds.
    if (graphicLayer && graphics[kGraphicBackground]) {
        graphicLayer->resize(
            std::max(1, static_cast<int>(std::ceil(graphics[kGraphicBackground]->getWidth() * s))),
            std::max(1, static_cast<int>(std::ceil(graphics[kGraphicBackground]->getHeight() * s))));
        graphicLayer->setScale(s);
    }
    if (pathLayer) {
        // The layer was just emptied; without this reset an unchanged frame number would make
        // drawGraphs skip the redraw and leave it blank.
        drewOnce = false;
        renderLayer();
    }
    invalidate();
}

// The items are static because the list receives pointers to them, which must outlive this call. A
// bound data port offers five styles, otherwise three.
void AM_View_MultiDataGraph::listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) {
    static const AM_ViewPreferenceItem three = AM_DataGraphLayers::styleItem(kTypeName, 3),
                                       five = AM_DataGraphLayers::styleItem(kTypeName, 5);
    list.push_back(bound(kPortRenderData) ? &five : &three);
}

bool AM_View_MultiDataGraph::isListeningToPreference(const char* preference) const {
    return preference && std::strcmp(preference, "Graph Mode") == 0;
}

// Only logs. No state needs changing here, since renderLayer reads the style itself.
void AM_View_MultiDataGraph::notifyPreferenceChanged(const char* preference, const char* value) {
    AM_printMessage("notifyPreferenceChanged %s, %s", preference ? preference : "", value ? value : "");
}

std::vector<std::string> AM_View_MultiDataGraph::styleMenuEntries() const {
    return AM_DataGraphLayers::styleMenuEntries(bound(kPortRenderData));
}

// Only the menu click is reported as handled; any other press asks for a repaint and returns
// false.
bool AM_View_MultiDataGraph::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & 2) {
        AM_DataGraphLayers::showStyleMenu(viewMan, this, x, y, bound(kPortRenderData), styleIndex);
        return true;
    }
    invalidate();
    return false;
}

bool AM_View_MultiDataGraph::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                               void* pointer) {
    // The item carries the group in its low 16 bits and the id in the high 16. Group 5 with id 52
    // selects style 2.
    const uint32_t group = item & 0xffffu, id = item >> 16;
    if (chosen && mode != kEditMenuContext && group == kGroupOwn && id >= kFirstStyleId &&
        id < kFirstStyleId + 10) {
        // Ids 50 to 59 are all taken as handled, but only 50 to 54 set a style. It is stored at
        // once because renderLayer reads the preference again.
        if (id - kFirstStyleId < 5) {
            styleIndex = static_cast<int>(id - kFirstStyleId);
            AM_DataGraphLayers::storeStyle(viewMan, kTypeName, styleIndex);
        }
        return true;
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}
