// A person's look at the data graphs: a spectrum with its scale, the scope module's trace in
// "glow", a two-row data set and a multi graph of three draw modes.
#include "editors/AM_View_DataGraph.h"
#include "editors/AM_View_MultiDataGraph.h"

#include "DataGraphRig.h"
#include "controls/LabelRig.h"
#include "editors/AM_DataGraphStyle.h"
#include "graphics/PixelCount.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Paints four graphs into one context, writes it as a PNG and then counts pixels in each cell. The
// draw style is set on the class and not on a graph, so it has to be chosen before each graph's
// timer() and paint(). Data and port come first, then timer(), then paint().
TEST(DataGraphsScreenshot, SpectrumScopeRowsAndMultiGraph) {
    klabel::FallbackFont font;
    kgraph::Rig g;
    auto& vm = g.r.viewMan;
    AM_AGG_Context context(500, 300);
    context.setColourHex(0x101214FF);
    context.fillRect({0, 0, 500, 300});
    AM_Colour* background = vm.addNamedColour("bg", 0x1A1E24FF);
    AM_Colour* border = vm.addNamedColour("border", 0x4A5460FF);
    AM_Colour* value = vm.addNamedColour("value", 0x4FA3E0FF);
    AM_Colour* value2 = vm.addNamedColour("value2", 0xF0B040FF);
    AM_Colour* marks = vm.addNamedColour("marks", 0xB0B8C0FF);
    AM_Colour* grid = vm.addNamedColour("grid", 0x303840FF);
    // Gives the single graphs one shared palette, which lets the checks at the end look for the
    // same value colours in several cells.
    auto dress = [&](AM_View_DataGraph* graph) {
        graph->setColour(background, AM_View_DataGraph::kBackground);
        graph->setColour(border, AM_View_DataGraph::kBorder);
        graph->setColour(value, AM_View_DataGraph::kValue);
        graph->setColour(value2, AM_View_DataGraph::kValue2);
        graph->setColour(marks, AM_View_DataGraph::kMarks);
        graph->setColour(grid, AM_View_DataGraph::kGrid);
    };

    // Spectrum: a few partials of falling level over a low floor.
    std::vector<std::uint8_t>& spec = g.blockOf("Spec");
    const std::int32_t size = 2048;
    const float rate = 44100.0f;
    std::memcpy(spec.data(), &size, 4);
    std::memcpy(spec.data() + 4, &rate, 4);
    auto* re = reinterpret_cast<float*>(spec.data() + 8);
    // The floor falls from 6 at bin 1 to about 0.19 at bin 1023. It has to be written before the
    // partials, because it covers their bins too.
    for (int k = 1; k < 1024; ++k)
        re[k] = 6.0f / std::sqrt(static_cast<float>(k));
    // The twelve partials sit at bins 10 to 120, about 215 to 2580 Hz at 21.5 Hz per bin, and fall
    // from 900 to 75, well above the floor.
    for (int h = 1; h <= 12; ++h)
        re[10 * h] = 900.0f / static_cast<float>(h);
    AM_View_DataGraph::setStyle(AM_DataGraphStyle::Fast);
    auto* spectrum = g.r.add(new AM_View_DataGraph(&vm, {10, 10, 230, 128}));
    dress(spectrum);
    spectrum->connectParameterPort(AM_View_DataGraph::kPortSpectrum, g.param("Spec"));
    spectrum->timer();
    spectrum->paint(context);

    // The scope module's display in "glow": a sine drawn twice, the first one left as a trail.
    auto* scope = g.r.add(new AM_View_DataGraph(&vm, {260, 10, 230, 128}));
    dress(scope);
    scope->connectParameterPort(AM_View_DataGraph::kPortScope, g.scopeParam("Plot"));
    AM_View_DataGraph::setStyle(AM_DataGraphStyle::Glow);
    // Each pass moves the sine by 0.25 radians and lets the timer take it in, so six different
    // traces have gone by before the single paint. The levels are 127 plus or minus 100, which
    // stays within a byte.
    for (int pass = 0; pass < 6; ++pass) {
        std::vector<std::uint8_t> levels(512);
        for (int k = 0; k < 512; ++k)
            levels[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(
                127.0f + 100.0f * std::sin(static_cast<float>(k) / 512.0f * 6.2832f * 2.0f +
                                           0.25f * static_cast<float>(pass)));
        g.setScopeLevels(levels);
        scope->timer();
    }
    scope->paint(context);

    // Two rows with labels.
    std::vector<float> a(100), b(100);
    // The first row swings between 0.3 and 0.9 and the second between 0.1 and 0.4, so the curves
    // stay largely apart and both colours can be found.
    for (int k = 0; k < 100; ++k) {
        a[static_cast<std::size_t>(k)] = 0.6f + 0.3f * std::sin(static_cast<float>(k) * 0.12f);
        b[static_cast<std::size_t>(k)] = 0.25f + 0.15f * std::cos(static_cast<float>(k) * 0.2f);
    }
    g.writeSet({a, b}, {0.9f, 0.45f});
    // Row names sit in the block at 32-byte steps from byte 16. The six bytes copied are five
    // letters and the closing zero.
    std::memcpy(g.blockOf("Set").data() + 16, "Level", 6);
    std::memcpy(g.blockOf("Set").data() + 48, "Depth", 6);
    AM_View_DataGraph::setStyle(AM_DataGraphStyle::Fast);
    auto* rows = g.r.add(new AM_View_DataGraph(&vm, {10, 160, 230, 128}));
    dress(rows);
    rows->lineWidthGraph = 1.5f;
    rows->connectParameterPort(AM_View_DataGraph::kPortDataSet, g.param("Set"));
    rows->timer();
    rows->paint(context);

    // Multi graph: a filled curve, stems and a closed outline on log-x axes.
    kgraph::RenderBlock block;
    block.header(3, true, 1);
    block.config(0, 1, 10, 10000, 1, 0);
    std::vector<float> curve, stems, outline;
    // x grows by a constant factor from 10 to 10000, about 1.26 per step, so the 31 points are
    // evenly spaced on a logarithmic axis.
    for (int i = 0; i <= 30; ++i) {
        const float x = 10.0f * std::pow(1000.0f, static_cast<float>(i) / 30.0f);
        curve.insert(curve.end(), {x, 0.45f + 0.3f * std::sin(static_cast<float>(i) * 0.3f)});
    }
    // The stems run from 20 to about 6090, with heights rising from 0.15 to 0.7.
    for (int i = 0; i < 12; ++i)
        stems.insert(stems.end(), {20.0f * std::pow(2.0f, static_cast<float>(i) * 0.75f), 0.15f + 0.05f * i});
    // Four x, y pairs form the corners of the outline.
    outline = {100, 0.8f, 1000, 0.95f, 3000, 0.7f, 300, 0.6f};
    block.graph(0, 0, 2, curve);
    block.graph(1, 1, 3, stems);
    block.graph(2, 2, 1, outline);
    std::memcpy(g.blockOf("Render").data(), block.bytes.data(), block.bytes.size());
    auto* multi = g.r.add(new AM_View_MultiDataGraph(&vm, {260, 160, 230, 128}));
    // The first colour is half transparent, so the filled curve blends with what lies beneath it.
    // The pixel checks below look only for the two opaque colours of this graph.
    multi->setColour(vm.addNamedColour("c0", 0x4FA3E080), 0);
    multi->setColour(vm.addNamedColour("c1", 0xF0B040FF), 1);
    multi->setColour(vm.addNamedColour("c2", 0xF04060FF), 2);
    multi->setColour(background, AM_View_MultiDataGraph::kBackground);
    multi->setColour(border, AM_View_MultiDataGraph::kBorder);
    multi->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, g.param("Render"));
    multi->timer();
    multi->paint(context);
    multi->paint(context);

    // A style set on the class outlasts the test, so these are the values that later tests in the
    // same process start from.
    AM_View_DataGraph::setStyle(AM_DataGraphStyle::Glow);
    AM_View_MultiDataGraph::setStyle(AM_DataGraphStyle::Fast);
    // An empty result from writePng counts as a failed write.
    ASSERT_FALSE(ktest::writePng("data-graphs", context).empty());

    // Each graph draws its cell's background and what it shows in the colours given for it.
    const AM_Rect cells[4] = {
        {10, 10, 230, 128}, {260, 10, 230, 128}, {10, 160, 230, 128}, {260, 160, 230, 128}};
    // A cell has 230 x 128 = 29440 pixels. Asking for just over 1000 in the background colour
    // leaves ample room for curves, grid and labels.
    for (const AM_Rect& cell : cells)
        EXPECT_GT(ktest::pixelsNear(context, cell, 0x1A1E24, 2), 1000);
    // The colours repeat those named above without their alpha byte. Cell 2 is listed twice
    // because its two rows use value and value2.
    const struct {
        const char* what;
        int cell;
        std::uint32_t rgb;
    } drawn[] = {{"the spectrum", 0, 0x4FA3E0},  {"the scope trace", 1, 0x4FA3E0},
                 {"the first row", 2, 0x4FA3E0}, {"the second row", 2, 0xF0B040},
                 {"the stems", 3, 0xF0B040},     {"the outline", 3, 0xF04060}};
    // The count also receives the background colour, as antialiased lines are mostly mixtures of
    // the two and few of their pixels match the pure colour.
    for (const auto& d : drawn)
        EXPECT_GT(ktest::pixelsToward(context, cells[d.cell], d.rgb, 0x1A1E24), 40) << d.what;
}
