// The data graph over the real scope module and blocks of the other graph kinds: graph type by
// connection, the path of each type, refresh by ticking, styles, the menu, paste and scope sources.
#include "editors/AM_View_DataGraph.h"

#include "DataGraphRig.h"
#include "editors/AM_DataGraphStyle.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "gui/AM_ViewMenuTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Graph = AM_View_DataGraph;

// The rig is declared before the graph because members are initialised in order and the graph is
// built in the rig's view manager.
struct DataGraph : ::testing::Test {
    kgraph::Rig g;
    Graph* graph = g.r.add(new Graph(&g.r.viewMan, {0, 0, 230, 128}));
    ktest::LogCapture log;
    // The style is static and shared by all data graphs. Fast is set for each test because it
    // clears the layer on every draw, and Glow is put back so that no other test inherits the
    // change.
    void SetUp() override { Graph::setStyle(AM_DataGraphStyle::Fast); }
    void TearDown() override { Graph::setStyle(AM_DataGraphStyle::Glow); }
    // Ticks are made by calling the timer directly, so the number of refreshes does not depend on
    // real time.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            graph->timer();
    }
    AM_Colour* colour(const char* name, std::uint32_t rgba) { return g.r.viewMan.addNamedColour(name, rgba); }
    // The row length is used as the stride because it need not equal the width. A path layer must
    // exist, so a tick has to come first. Colours are named as RGBA but read back here as ARGB:
    // blue 0x0000FFFF comes out as 0xFF0000FF.
    std::uint32_t layerPixel(float x, float y) {
        AM_Context* layer = graph->getPathLayer();
        return layer->getPixels()[static_cast<int>(y) * layer->getRowLength() + static_cast<int>(x)];
    }
};

TEST_F(DataGraph, PortsNameAndTypeRow) {
    const char* names[Graph::kPortCount] = {"DataGraph Value",
                                            "Oscilloscope",
                                            "DoUpdate",
                                            "Plain Spectrum",
                                            "Blur",
                                            "Meter Value (On)",
                                            "Points",
                                            "Meter Value (Off)",
                                            "ScopeSource1",
                                            "ScopeSource2",
                                            "ScopeSource3",
                                            "ScopeSource4",
                                            "Wheel"};
    // The names are compared by index because connections use the port number.
    for (int p = 0; p < Graph::kPortCount; ++p)
        EXPECT_STREQ(graph->getPortDescriptor(p)->name, names[p]) << p;
    EXPECT_EQ(std::string(graph->getName()).rfind("DataGraph ", 0), 0u);
    int rows = 0;
    for (const AM_ViewBuiltInType& t : AM_viewBuiltInTypes())
        if (std::strcmp(t.name, "DataGraph") == 0 || std::strcmp(t.name, "MultiDataGraph") == 0) {
            // Rows are counted so that a type missing from the table fails the test instead of
            // skipping the size checks.
            ++rows;
            EXPECT_EQ(t.width, 128.0f);
            EXPECT_EQ(t.height, 128.0f);
        }
    EXPECT_EQ(rows, 2);
}

TEST_F(DataGraph, TheLastConnectedDataPortChoosesTheGraph) {
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_NoGraph);
    // Each accepted connection switches the graph type at once, while the ports bound earlier stay
    // connected.
    graph->connectParameterPort(Graph::kPortDataSet, g.param("Set"));
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_HorizontalPath);
    graph->connectParameterPort(Graph::kPortScope, g.scopeParam("Plot"));
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_ScopeMinMax);
    graph->connectParameterPort(Graph::kPortPoints, g.param("Pts"));
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_PointCloud);
    // Parameters of the wrong type are refused: the port stays empty, the log names it, and the
    // graph type set before is kept.
    for (const char* wrong : {"Spec1", "Spec2"}) {
        graph->connectParameterPort(Graph::kPortSpectrum, g.param(wrong));
        EXPECT_EQ(graph->getParamInfo(Graph::kPortSpectrum), nullptr) << wrong;
        EXPECT_TRUE(log.contains(std::string("AM_View_DataGraph::connectParameterPort ") + graph->getName() +
                                 " Param 3 / " + wrong + " is wrong type"));
    }
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_PointCloud);
    graph->connectParameterPort(Graph::kPortSpectrum, g.param("Spec"));
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_AnalyserSpectrum2048);
    // Unbinding ports other than the one behind the current type changes nothing. Once port 3 goes
    // as well, no data port is left and the type falls back to none.
    for (int port : {0, 1, 6}) {
        graph->connectParameterPort(port, nullptr);
        EXPECT_EQ(graph->getGraphType(), Graph::GraphType_AnalyserSpectrum2048) << "port 3 still bound";
    }
    graph->connectParameterPort(Graph::kPortSpectrum, nullptr);
    EXPECT_EQ(graph->getGraphType(), Graph::GraphType_NoGraph);
    // The message is limited: 202 calls may write it two or three times, so a graph left
    // unconnected does not flood the log on each timer tick.
    for (int i = 0; i < 202; ++i)
        graph->calculatePath();
    EXPECT_LE(log.count("calculatePath() with GraphType == GraphType_NoGraph"), 3);
    EXPECT_GE(log.count("calculatePath() with GraphType == GraphType_NoGraph"), 2);
}

// A script that unbinds the port behind the graph type: the timer logs and draws nothing.
TEST_F(DataGraph, AMissingParameterBehindTheGraphTypeLeavesThePathEmpty) {
    graph->connectParameterPort(Graph::kPortPoints, g.param("Pts"));
    graph->connectParameterPort(Graph::kPortScope, g.scopeParam("Plot"));
    // The points port is still bound, so the type does not fall back to none but stays at the
    // scope, which now has no parameter. The timer must cope with that state.
    graph->connectParameterPort(Graph::kPortScope, nullptr);
    ASSERT_EQ(graph->getGraphType(), Graph::GraphType_ScopeMinMax);
    tick(3);
    EXPECT_TRUE(log.contains("graphType == GraphType_ScopeMinMax but no parameter"));
    EXPECT_EQ(graph->getPath().count(), 0);
    EXPECT_TRUE(graph->isPathEmpty());
}

TEST_F(DataGraph, TheScopeModulesLevelsMapThroughTheLevelTable) {
    // The ramp runs from 0 to 255 twice, which puts both extreme levels into the first half.
    std::vector<std::uint8_t> levels(512);
    for (int k = 0; k < 512; ++k)
        levels[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k & 255);
    g.setScopeLevels(levels);
    graph->connectParameterPort(Graph::kPortScope, g.scopeParam("Plot"));
    graph->connectParameterPort(Graph::kPortDoUpdate, g.scopeParam("upd"));
    tick();
    const AM_DataGraphPath& path = graph->getPath();
    ASSERT_EQ(path.count(), 512);
    // The path leaves 2 units free at each side, so 512 points share 230 - 4 = 226 units in 511
    // steps and the last one lies at 228.
    EXPECT_FLOAT_EQ(path.points[0].x, 2.0f);
    EXPECT_FLOAT_EQ(path.points[0].y, 128.0f) << "level 0 at the bottom";
    EXPECT_FLOAT_EQ(path.points[255].y, 0.0f) << "level 255 at the top";
    EXPECT_FLOAT_EQ(path.points[511].x, 2.0f + 511.0f * 226.0f / 511.0f);
    EXPECT_EQ(path.styleFlag, 1);
    EXPECT_NE(graph->getPathLayer(), nullptr);
}

TEST_F(DataGraph, PointCloudKeepsPairsStrictlyInsideTheRange) {
    // Ten pairs are copied though only five are written out. The pairs with -100 and 100 lie on
    // the edge of the range and are dropped, which leaves 8 of the 10.
    const float pairs[10][2] = {{0, 0}, {-100, 0}, {99.9f, -99.9f}, {0, 100}, {50, 50}};
    std::memcpy(g.blockOf("Pts").data(), pairs, sizeof pairs);
    graph->connectParameterPort(Graph::kPortPoints, g.param("Pts"));
    tick();
    const AM_DataGraphPath& path = graph->getPath();
    ASSERT_EQ(path.count(), 8) << "(0, 0) five more times from the zeroed rest of the block";
    // Values from -100 to 100 map to the control's size around its centre, and y is not turned
    // over: 50 gives 128 x 50 / 200 + 64 = 96, below the middle.
    EXPECT_FLOAT_EQ(path.points[1].x, 230.0f * 99.9f / 200.0f + 115.0f);
    EXPECT_FLOAT_EQ(path.points[2].y, 128.0f * 50 / 200.0f + 64.0f);
    EXPECT_EQ(layerPixel(115, 64), 0xFF64FF64u);
}

TEST_F(DataGraph, SpectrumLabelsAndABadBlock) {
    // The block starts with its size as a 32-bit integer and the sample rate as a float; the
    // spectrum's floats follow from byte 8.
    std::vector<std::uint8_t>& b = g.blockOf("Spec");
    const std::int32_t size = 2048;
    const float rate = 44100.0f;
    std::memcpy(b.data(), &size, 4);
    std::memcpy(b.data() + 4, &rate, 4);
    auto* re = reinterpret_cast<float*>(b.data() + 8);
    // Bin 93 stands for 93 x 44100 / 2048 = 2003 Hz.
    re[93] = 1024.0f; // about 2 kHz
    graph->connectParameterPort(Graph::kPortSpectrum, g.param("Spec"));
    tick();
    const AM_DataGraphSpectrum& s = graph->getSpectrum();
    ASSERT_EQ(s.labelCount, 10);
    EXPECT_EQ(s.labelColumns[0], 12);
    EXPECT_EQ(s.labelColumns[9], 219);
    const AM_DataGraphPath& path = graph->getPath();
    ASSERT_EQ(path.count(), 230);
    // Smaller y is higher up, so the peak is the column with the least y.
    int peak = 0;
    for (int c = 0; c < path.count(); ++c)
        if (path.points[static_cast<std::size_t>(c)].y < path.points[static_cast<std::size_t>(peak)].y)
            peak = c;
    // The columns are logarithmic from 50 to 21000 Hz, so the column found is turned back into a
    // frequency. 2003 Hz falls near column 140, where one column is about 50 Hz wide; the
    // tolerance of 120 Hz allows for roughly two.
    const float hz = 50.0f * std::pow(21000.0f / 50.0f, static_cast<float>(peak) / 230.0f);
    EXPECT_NEAR(hz, 93 * 44100.0f / 2048.0f, 120.0f);
    const std::int32_t zero = 0;
    std::memcpy(b.data(), &zero, 4);
    // Three ticks are enough for a redraw even at the slowest rate tested here, one in three.
    tick(3);
    EXPECT_TRUE(
        log.contains("AM_View_DataGraph " + std::string(graph->getName()) + " Param 3 / Spec is wrong type"));
    EXPECT_EQ(graph->getPath().count(), 0) << "a block whose own size is 0 is a wrong one";
}

TEST_F(DataGraph, RowsEmptyRowsAndPolygonLines) {
    // The -10000 at the start of the second row marks it as empty, whatever follows it.
    g.writeSet({{0.0f, 0.5f, 1.0f, 0.25f}, {-10000.0f, 1, 1, 1}}, {0.5f, 0.5f});
    // Row names lie 32 bytes apart from byte 16, and the copied lengths include the terminating
    // zero.
    std::memcpy(g.blockOf("Set").data() + 16, "first", 6);
    std::memcpy(g.blockOf("Set").data() + 48, "second", 7);
    graph->connectParameterPort(Graph::kPortDataSet, g.param("Set"));
    // A points0 of -1 means that the number of points is not fixed for that line kind; the row
    // then only has to have more than one.
    struct Case {
        int polygonLine, points0, flag;
    } cases[] = {{0, 4, 1}, {1, -1, 2}, {2, -1, 2}, {3, -1, 2}};
    for (const Case& c : cases) {
        graph->polygonLine = c.polygonLine;
        tick(3);
        const AM_DataGraphPath& path = graph->getPath();
        EXPECT_EQ(path.styleFlag, c.flag) << c.polygonLine;
        if (c.points0 >= 0)
            EXPECT_EQ(path.rowPoints[0], c.points0);
        else
            EXPECT_GT(path.rowPoints[0], 1) << c.polygonLine;
        EXPECT_EQ(path.rowPoints[1], 0) << "the empty row has no points";
        EXPECT_STREQ(path.rowNames[0], "first");
        EXPECT_STREQ(path.rowNames[1], "") << "nor a label";
        // The separator stays even for an empty row, so rowFirst can still be used as an index and
        // the row after it would not be joined to the one before.
        EXPECT_EQ(path.points[static_cast<std::size_t>(path.rowFirst[1])].x, AM_DataGraphPath::kSeparator)
            << "but its separator";
    }
    graph->polygonLine = 0;
    tick(3);
    const AM_DataGraphPath& path = graph->getPath();
    // Four values span 229 units in three steps, and the half unit puts points on pixel centres. A
    // value v lies at (1 - v) x 127 + 0.5.
    EXPECT_FLOAT_EQ(path.points[1].x, 0.5f + 229.0f / 3.0f);
    EXPECT_FLOAT_EQ(path.points[1].y, 0.5f * 127.0f + 0.5f);
    EXPECT_FLOAT_EQ(path.rowLabelY[0], 0.5f * 127.0f + 0.5f);
}

TEST_F(DataGraph, PastedNumbersReplaceTheBlockUntilAnotherButton) {
    g.writeSet({{0.0f, 0.5f, 1.0f, 0.25f}});
    graph->connectParameterPort(Graph::kPortDataSet, g.param("Set"));
    // A single column is scaled to its own range: 5, 10 and 15 become 0, 0.5 and 1, which gives y
    // 127.5, 64 and 0.5.
    graph->pasteText("5\n10\n15\n");
    ASSERT_TRUE(graph->hasPastedSet());
    tick(3);
    ASSERT_EQ(graph->getPath().rowPoints[0], 3);
    const float ys[3] = {127.5f, 64.0f, 0.5f};
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(graph->getPath().points[static_cast<std::size_t>(k)].y, ys[k]) << k;
    graph->pasteText("1, 2\n3, 4");
    tick(3);
    // Two numbers on a line are not scaled, so the value 4 lies far above the control at y -380.5.
    EXPECT_FLOAT_EQ(graph->getPath().points[3].y, (1.0f - 4.0f) * 127.0f + 0.5f) << "pairs are kept unscaled";
    graph->pasteText("7, 8");
    EXPECT_TRUE(graph->hasPastedSet()) << "fewer than three numbers change nothing";
    // A plain press drops the pasted numbers and returns false. The bound block is shown again
    // with its four values.
    EXPECT_FALSE(graph->mouseDown(10, 10, 0));
    EXPECT_FALSE(graph->hasPastedSet());
    tick(3);
    EXPECT_EQ(graph->getPath().rowPoints[0], 4);
}

TEST_F(DataGraph, TheHighlightedPartIsDrawnInValueAtTheGraphWidth) {
    // The level is chosen so that y becomes (127 - 63) + 0.5 = 64.5. A line of width 1 then fills
    // just one pixel row, and the width checks below are exact.
    std::vector<float> row(100, 63.0f / 127.0f); // on a pixel row's centre
    g.writeSet({row});
    graph->connectParameterPort(Graph::kPortDataSet, g.param("Set"));
    graph->connectParameterPort(Graph::kPortMeterOn, g.param("On"));
    graph->connectParameterPort(Graph::kPortMeterOff, g.param("Off"));
    graph->setColour(colour("red", 0xFF0000FF), Graph::kValue);
    graph->setColour(colour("blue", 0x0000FFFF), Graph::kValue2);
    graph->lineWidthGraph = 4.0f;
    // On and Off are shares of the row: 0.75 and 0.25 of 100 values give the indices 75 and 25, at
    // about x 172 and 58. The pixels at 30, 115 and 200 lie before, between and after them.
    g.setValue("On", 0.75f);
    g.setValue("Off", 0.25f);
    tick();
    EXPECT_FLOAT_EQ(graph->getOnValue(), 0.75f);
    EXPECT_EQ(graph->getOnIndex(), 75);
    EXPECT_EQ(graph->getOffIndex(), 25);
    const float y = 64.5f;
    EXPECT_EQ(layerPixel(30, y), 0xFF0000FFu) << "dimmed before Off";
    EXPECT_EQ(layerPixel(115, y), 0xFFFF0000u) << "highlighted between";
    EXPECT_EQ(layerPixel(200, y), 0xFF0000FFu) << "dimmed after On";
    // One row lower, a line of width 4 still covers the pixel and a line of width 1 does not.
    EXPECT_EQ(layerPixel(115, y + 1.0f), 0xFFFF0000u) << "the highlight at the graph width";
    EXPECT_EQ(layerPixel(200, y + 1.0f), 0u) << "the rest at width 1";
}

TEST_F(DataGraph, RefreshWithoutAndWithTheScopesUpdate) {
    g.setScopeLevels(std::vector<std::uint8_t>(512, 100));
    graph->connectParameterPort(Graph::kPortScope, g.scopeParam("Plot"));
    tick(6);
    EXPECT_EQ(graph->getRedraws(), 6) << "every tick without a trigger";
    Graph::setStyle(AM_DataGraphStyle::Eco);
    tick(6);
    EXPECT_EQ(graph->getRedraws(), 9) << "every second tick in eco";
    Graph::setStyle(AM_DataGraphStyle::Fast);
    graph->connectParameterPort(Graph::kPortDoUpdate, g.scopeParam("upd"));
    // Twelve ticks let the burst that follows the new connection run out, so the steady rate can
    // be measured.
    tick(12);
    const int settled = graph->getRedraws();
    tick(9);
    EXPECT_EQ(graph->getRedraws() - settled, 3) << "without changes, every third tick";
    float one = 1.0f;
    // The value is written into the module's own parameter, so the graph has to notice the change
    // by itself on its next ticks.
    std::memcpy(g.scope->getParameterPointer(AM_Oscilloscope::kUpdate), &one, 4);
    const int before = graph->getRedraws();
    tick(5);
    EXPECT_EQ(graph->getRedraws() - before, 5) << "a change starts a burst of Redraws before Standby";
    Graph::setStyle(AM_DataGraphStyle::Eco);
    // The burst of the fast style has to end before eco is measured, so the ticks made here are
    // not counted.
    tick(12);
    std::memcpy(g.scope->getParameterPointer(AM_Oscilloscope::kUpdate), &one, 4);
    const int eco = graph->getRedraws();
    tick(2);
    EXPECT_GE(graph->getRedraws() - eco, 1) << "a redraw within two ticks in eco";
    // After the one redraw eco is back at every third tick: 6 ticks give 2.
    const int burst = graph->getRedraws();
    tick(6);
    EXPECT_EQ(graph->getRedraws() - burst, 2) << "and no burst after it";
}

TEST_F(DataGraph, StylesTreatTheLayerAndTheMaskIsMadeOnce) {
    g.setScopeLevels(std::vector<std::uint8_t>(512, 128));
    graph->connectParameterPort(Graph::kPortScope, g.scopeParam("Plot"));
    graph->setColour(colour("white", 0xFFFFFFFF), Graph::kValue);
    tick();
    // Level 128 of 255 lies at y 63.75, about half way up. The pixel is read there both while the
    // line passes and after it has moved to the bottom, so what is left belongs to the style
    // alone.
    const float y = 128.0f - 128.0f * 128.0f / 255.0f;
    ASSERT_GT(layerPixel(100, y) >> 24, 0xB0u);
    g.setScopeLevels(std::vector<std::uint8_t>(512, 0));
    tick();
    EXPECT_EQ(layerPixel(100, y), 0u) << "fast clears the layer";
    // The line is drawn once more under fast, because glow needs an earlier picture in the layer
    // to leave a trail from.
    g.setScopeLevels(std::vector<std::uint8_t>(512, 128));
    tick();
    Graph::setStyle(AM_DataGraphStyle::Glow);
    g.setScopeLevels(std::vector<std::uint8_t>(512, 0));
    tick();
    const std::uint32_t p = layerPixel(100, y);
    EXPECT_GT(p >> 24, 0u) << "glow keeps a trail";
    EXPECT_LT(p >> 24, 0xFFu);
    // The line itself is white, so more green than red shows that the trail has been tinted.
    EXPECT_GT((p >> 8) & 0xFF, (p >> 16) & 0xFF) << "the flag colours: green trails";
    EXPECT_EQ(graph->styleMenuEntries().size(), 5u) << "fire and wind with the scope bound";

    g.r.viewMan.addNamedGraphic("mask", 230, 128);
    graph->setGraphic(g.r.viewMan.getGraphic("mask"), Graph::kGraphicAlphaMask);
    // The mask is built on the first of these ticks and reused by the other three.
    tick(4);
    EXPECT_EQ(log.count("setting up alphaMask"), 1);
    // Growing the control alone is followed by boundsChanged, and the next tick then draws into a
    // layer of the new width.
    graph->growBy(0, 0, 10, 0, false);
    graph->boundsChanged();
    tick();
    EXPECT_EQ(log.count("setting up alphaMask"), 2) << "remade when the layer's size changes";
}

TEST_F(DataGraph, TheStyleMenuAndThePreference) {
    graph->connectParameterPort(Graph::kPortDataSet, g.param("Set"));
    // Button 2 opens the style menu, whereas button 0 leads to dropping pasted numbers.
    EXPECT_TRUE(graph->mouseDown(10, 10, 2));
    auto& vm = g.r.viewMan;
    ASSERT_EQ(vm.items.size(), 3u) << "eco, fast, glow without the scope";
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Style i has the menu id 50 + i in the upper 16 bits. Entry 1 is checked because SetUp
        // has chosen fast.
        EXPECT_EQ(vm.items[i].id, (50 + i) << 16 | 5);
        EXPECT_EQ((vm.items[i].flags & AM_ViewMenuItem::kChecked) != 0, i == 1) << i;
    }
    EXPECT_EQ(vm.items[2].text, "glow");
    // Choosing an entry both switches the shared style and stores it as a preference, which the
    // next line reads from the rig.
    EXPECT_TRUE(graph->handleEditCommand(0, 0, 0, true, 52u << 16 | 5, nullptr));
    EXPECT_EQ(Graph::getStyle(), AM_DataGraphStyle::Glow);
    EXPECT_EQ(vm.stores.back(), "DataGraph|Graph Mode=glow saved");
    // Every data graph follows the stored preference on its next rebuild.
    vm.prefs["DataGraph|Graph Mode"] = "eco";
    auto* other = g.r.add(new Graph(&vm, {0, 0, 50, 50}));
    // The style is static, so reading the preference through this second graph changes the first
    // one too.
    other->readGraphModePreference();
    EXPECT_EQ(Graph::getStyle(), AM_DataGraphStyle::Eco);
    std::vector<const AM_ViewPreferenceItem*> listed;
    other->listPreferences(listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(listed[0]->name, "Graph Mode");
    // The preference offers three choices, although the menu lists five entries when a scope is
    // bound.
    EXPECT_EQ(listed[0]->choiceCount, 3);
}

TEST_F(DataGraph, DroppedSourcesFillFreeSelectorsThenReplaceInTurn) {
    for (int i = 0; i < 4; ++i) {
        // The four selector ports follow one another, so port i belongs to parameter Src(i + 1).
        const std::string n = "Src" + std::to_string(i + 1);
        graph->connectParameterPort(Graph::kPortScopeSource1 + i, g.param(n.c_str()));
    }
    EXPECT_EQ(graph->getScopeSourceNames().size(), 21u);
    // The second selector is in use before the first source is chosen, so the search for a free
    // one has to skip it: 3, 4 and 5 go to Src1, Src3 and Src4.
    const float taken = 7.0f;
    g.r.vi.view_setParameter(g.r.id("Graph", "Src2"), &taken);
    graph->selectScopeSource(3);
    EXPECT_EQ(g.value("Src1"), 3.0f) << "the first free one";
    graph->selectScopeSource(4);
    graph->selectScopeSource(5);
    EXPECT_EQ(g.value("Src3"), 4.0f);
    EXPECT_EQ(g.value("Src4"), 5.0f);
    // With all four in use the sources are replaced in turn from Src1 on. The fifth choice comes
    // round to Src1 again and leaves 14 there.
    const char* order[] = {"Src1", "Src2", "Src3", "Src4", "Src1"};
    for (int i = 0; i < 5; ++i) {
        graph->selectScopeSource(10 + i);
        EXPECT_EQ(g.value(order[i]), static_cast<float>(10 + i)) << i;
    }
    EXPECT_TRUE(graph->canAssignModule(0, "LFO1", nullptr));
    // A source dropped by name goes the same way, once.
    g.r.vi.createModulatorList(g.param("Src1"));
    // Modulator 9 is looked up by name, because a drop delivers only the name and the graph has to
    // find the index again.
    const char* dropped = g.r.vi.getModulatorName(9);
    ASSERT_NE(dropped, nullptr);
    graph->handleMidiLearnMessage(0, dropped, nullptr);
    // The turn goes on where the choices above left off, so Src2 is next.
    EXPECT_EQ(g.value("Src2"), 9.0f);
    EXPECT_EQ(g.value("Src1"), 14.0f) << "the base does not write the source again";
}

TEST_F(DataGraph, ScriptSettingsAreHeldToTheirRanges) {
    struct Case {
        const char* property;
        const char* text;
        // A pointer to member lets one loop check different fields of the graph.
        float Graph::*field;
        float expected;
    } cases[] = {{"range dB", "0", &Graph::rangeDb, 6.0f},
                 {"range dB", "60", &Graph::rangeDb, 60.0f},
                 {"Line Width Graph", "0.1", &Graph::lineWidthGraph, 0.5f},
                 {"AverageFactor", "99", &Graph::averageFactor, 20.0f},
                 {"Poly Yoff", "-4", &Graph::polyYoff, 0.5f}};
    for (const Case& c : cases) {
        // Values out of range move to the nearest limit: 0 dB to 6, 0.1 to 0.5 and 99 to 20. The
        // 60 shows that a value inside the range is kept.
        graph->readProperty(c.property, 0, c.text);
        EXPECT_EQ(graph->*c.field, c.expected) << c.property << " " << c.text;
    }
    // The line kind is a choice and not a quantity, so 7 falls back to 0 instead of the nearest
    // valid kind.
    graph->readProperty("PolygonLine", 0, "7");
    EXPECT_EQ(graph->polygonLine, 0);
    graph->readProperty("Redraws before Standby", 0, "12");
    EXPECT_EQ(graph->redrawsBeforeStandby, 12);
}

TEST_F(DataGraph, TheWheelStepsItsParameterWithinItsRange) {
    graph->connectParameterPort(Graph::kPortWheel, g.param("Whl"));
    graph->mouseWheel(0, 0, 0, 1);
    EXPECT_EQ(g.value("Whl"), 3.0f);
    // 3 is the top of the parameter's range, so another step up leaves it there.
    graph->mouseWheel(0, 0, 0, 1);
    EXPECT_EQ(g.value("Whl"), 3.0f);
    // A movement of -2 ends at 2, not at 1.
    graph->mouseWheel(0, 0, 0, -2);
    EXPECT_EQ(g.value("Whl"), 2.0f);
}

} // namespace
