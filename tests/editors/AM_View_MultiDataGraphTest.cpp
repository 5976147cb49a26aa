// The multi data graph over render blocks built byte by byte: mapping, draw modes, frames, the
// refresh trigger, the "Blur" port and the style menu.
#include "editors/AM_View_MultiDataGraph.h"

#include "DataGraphRig.h"
#include "editors/AM_DataGraphStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using MultiGraph = AM_View_MultiDataGraph;

// A white square in the middle of a dark frame.
class SquareGraphic : public AM_Graphic {
public:
    explicit SquareGraphic(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setWidth(104), setHeight(104); }
    // With the 104 by 104 rectangle the graph uses, the fill covers 26 up to 78 in both
    // directions. The blur test relies on this: column 24 lies outside the square and column 30
    // inside.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float opacity) override {
        context.setColourRGBA(1, 1, 1, opacity);
        context.fillRect(
            {rect.x + rect.width / 4, rect.y + rect.height / 4, rect.width / 2, rect.height / 2});
    }
};

// The draw style is static on the graph class, so a style set by one test would otherwise reach
// the next; SetUp and TearDown both put it back to Fast. Only colour slot 0 is filled, which
// leaves slot 3 empty for the draw mode test.
struct MultiDataGraph : ::testing::Test {
    kgraph::Rig g;
    MultiGraph* multi = g.r.add(new MultiGraph(&g.r.viewMan, {0, 0, 104, 104}));
    kgraph::RenderBlock block;
    void SetUp() override {
        MultiGraph::setStyle(AM_DataGraphStyle::Fast);
        multi->setColour(g.r.viewMan.addNamedColour("white", 0xFFFFFFFF), 0);
    }
    void TearDown() override { MultiGraph::setStyle(AM_DataGraphStyle::Fast); }
    // Edits to block reach the graph only through this call, so change block first and send
    // afterwards. The bytes are copied before the connect, so the port is bound to memory that
    // already holds the new block.
    void send() {
        std::memcpy(g.blockOf("Render").data(), block.bytes.data(), block.bytes.size());
        multi->connectParameterPort(MultiGraph::kPortRenderData, g.param("Render"));
    }
    // Rows lie getRowLength pixels apart, which need not equal the width, and the coordinates are
    // not range-checked. Render the layer before reading it.
    std::uint32_t pixel(int x, int y) {
        AM_Context* layer = multi->getPathLayer();
        return layer->getPixels()[y * layer->getRowLength() + x];
    }
    int litPixels() {
        AM_Context* layer = multi->getPathLayer();
        int n = 0;
        for (int i = 0; i < layer->getRowLength() * layer->getHeight(); ++i)
            n += layer->getPixels()[i] != 0;
        return n;
    }
};

TEST_F(MultiDataGraph, PortsAndTheBlurPortTakesAnyFloat) {
    const char* names[] = {"RenderData", "RenderConfig", "DoUpdate", "Blur"};
    for (int p = 0; p < MultiGraph::kPortCount; ++p)
        EXPECT_STREQ(multi->getPortDescriptor(p)->name, names[p]);
    EXPECT_EQ(std::string(multi->getName()).rfind("MultiDataGraph ", 0), 0u);
    multi->connectParameterPort(MultiGraph::kPortBlur, g.param("Blur"));
    EXPECT_EQ(multi->getParamInfo(MultiGraph::kPortBlur), g.param("Blur"));
}

// The background graphic is blurred by a tenth of the "Blur" value.
TEST_F(MultiDataGraph, TheBackgroundGraphicIsBlurredByTheBlurParameter) {
    SquareGraphic square(&g.r.viewMan);
    multi->setGraphic(&square, MultiGraph::kGraphicBackground);
    multi->connectParameterPort(MultiGraph::kPortBlur, g.param("Blur"));
    block.header(1);
    send();
    // Sets the blur, paints into a fresh context and returns pixel row 52, which runs through the
    // middle of the square and so crosses its left edge at column 26.
    auto edge = [&](float blur) {
        const float v = blur;
        g.r.vi.view_setParameter(g.r.id("Graph", "Blur"), &v);
        AM_AGG_Context context(104, 104);
        multi->paint(context);
        multi->paint(context);
        std::vector<std::uint32_t> row(context.getPixels() + 52 * context.getRowLength(),
                                       context.getPixels() + 53 * context.getRowLength());
        return row;
    };
    // The shift by 24 leaves the alpha. Unblurred, column 24 is empty and column 30 nearly solid;
    // a value of 50, a tenth of which is 5, carries alpha across the edge at 26.
    const std::vector<std::uint32_t> sharp = edge(0), soft = edge(50);
    EXPECT_EQ(sharp[24] >> 24, 0u) << "outside the square";
    EXPECT_GE(sharp[30] >> 24, 0xF0u);
    EXPECT_GT(soft[24] >> 24, 0u) << "the blur spreads the square";
    EXPECT_LT(soft[26] >> 24, 0xFFu);
    // The square is a local and dies before the graph that the fixture holds, so the graph has to
    // let go of it here.
    multi->setGraphic(nullptr, MultiGraph::kGraphicBackground);
}

TEST_F(MultiDataGraph, PointsMapOntoTheAxesInForce) {
    block.header(1);
    block.graph(0, 0, 0, {0.5f, 0.5f, 1.0f, 0.0f});
    send();
    std::vector<AM_Point> out;
    multi->renderLayer();
    // Under axes from 0 to 1 the plot is 100 pixels wide and high with a margin of 2, so (0.5,
    // 0.5) maps to x = 2 + 50 = 52 and y = 102 - 50 = 52.
    ASSERT_EQ(multi->mapPoints(multi->getRenderData().graphs[0], out), 2);
    EXPECT_FLOAT_EQ(out[0].x, 100.0f / 2 + 2);
    EXPECT_FLOAT_EQ(out[0].y, std::trunc(102.0f) - 50.0f);
    block.config(0, 100, 1, 1000, 1, 1);
    send();
    multi->renderLayer();
    multi->mapPoints(multi->getRenderData().graphs[0], out);
    EXPECT_NEAR(out[1].x, 2.0f, 1e-3f) << "log x: 1 at the left edge";
    // The upper end 100 is 2 in log10 and the substituted 1e-13 is -13, a span of 15. The second
    // point's y of 0 also reads as -13, so its fraction is 0 and it lands on the bottom edge at
    // 102.
    const double logMin = -13.0, span = 2.0 - logMin;
    EXPECT_NEAR(out[1].y, 102.0 - (std::log10(0.0 + 1e-13) - logMin) / span * 100.0, 1e-3)
        << "yMin 0 reads 1e-13";
    // Port 1's record overrides the block's axes; equal linear ends skip the graph.
    const float flat[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::memcpy(g.blockOf("Config").data(), flat, sizeof flat);
    multi->connectParameterPort(MultiGraph::kPortRenderConfig, g.param("Config"));
    EXPECT_EQ(multi->mapPoints(multi->getRenderData().graphs[0], out), 0);
}

TEST_F(MultiDataGraph, DrawModesAndSkippedGraphs) {
    struct Case {
        std::int32_t colour, mode;
        int x, y; // a pixel the mode lights (-1: nothing drawn)
    } cases[] = {
        {0, 0, 52, 52},  // open line through the middle
        {0, 3, 52, 100}, // vertical stem from below the bottom edge
        {0, 4, 10, 52},  // horizontal stem from the left edge
        {0, 2, 40, 70},  // filled under the points
        {11, 0, -1, -1}, // colour index outside 0..10
        {3, 0, -1, -1},  // an empty colour slot
        {0, 9, -1, -1},  // an unknown mode
    };
    // The three points map to (2, 102), (52, 52) and (102, 102). At x 40 the line stands at y 64,
    // so the filled mode must light y 70 beneath it. The undrawn cases follow a lit one, so their
    // zero count also needs the old picture to be cleared.
    for (const Case& c : cases) {
        block = {};
        block.header(1);
        block.graph(0, c.colour, c.mode, {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f});
        send();
        multi->renderLayer();
        if (c.x < 0)
            EXPECT_EQ(litPixels(), 0) << c.colour << " " << c.mode;
        else
            EXPECT_GE(pixel(c.x, c.y) >> 24, 0x70u) << c.mode; // half a pixel either side of a line
    }
    block = {};
    block.header(1);
    block.graph(0, 0, 0, {0.0f, 0.5f, 1.0f, 0.5f}, false);
    send();
    multi->renderLayer();
    EXPECT_EQ(litPixels(), 0) << "a disabled graph clears the layer";
}

TEST_F(MultiDataGraph, ARepeatedFrameIsNotDrawnAgain) {
    block.header(1, true, 7);
    block.graph(0, 0, 0, {0.0f, 0.5f, 1.0f, 0.5f});
    send();
    multi->renderLayer();
    const int lit = litPixels();
    ASSERT_GT(lit, 0);
    multi->renderLayer();
    EXPECT_EQ(multi->getFramesDrawn(), 1);
    EXPECT_EQ(litPixels(), 0) << "fast clears and the repeated frame stays undrawn";
    MultiGraph::setStyle(AM_DataGraphStyle::Glow);
    multi->setColour(g.r.viewMan.addNamedColour("tint", 0xFFFFFFFF), MultiGraph::kBlur);
    // Only the header changes; the graph bytes written above are still in block. The new frame
    // number 8 is what makes the graph draw again, since 7 has been drawn already.
    block.header(1, true, 8);
    send();
    multi->renderLayer();
    const std::uint32_t fresh = pixel(52, 52);
    multi->renderLayer();
    EXPECT_EQ(multi->getFramesDrawn(), 2);
    EXPECT_LT(pixel(52, 52) >> 24, fresh >> 24) << "glow fades the repeated frame";
    EXPECT_GT(pixel(52, 52) >> 24, 0u);
}

TEST_F(MultiDataGraph, RefreshByTriggerAndByDivider) {
    block.header(1);
    block.graph(0, 0, 0, {0.0f, 0.5f, 1.0f, 0.5f});
    send();
    const int start = multi->getRenders();
    // Six ticks are a multiple of two, and the nine below a multiple of three, so the counts hold
    // wherever the divider stands when a loop starts.
    for (int i = 0; i < 6; ++i)
        multi->timer();
    EXPECT_EQ(multi->getRenders() - start, 3) << "every second tick";
    MultiGraph::setStyle(AM_DataGraphStyle::Eco);
    const int eco = multi->getRenders();
    for (int i = 0; i < 9; ++i)
        multi->timer();
    EXPECT_EQ(multi->getRenders() - eco, 3) << "every third in eco";
    // Once this port is connected its value decides on each tick in place of the divider: four
    // ticks give no render at 0 and four renders at 1.
    multi->connectParameterPort(MultiGraph::kPortDoUpdate, g.param("Upd"));
    const int idle = multi->getRenders();
    for (int i = 0; i < 4; ++i)
        multi->timer();
    EXPECT_EQ(multi->getRenders(), idle) << "a zero trigger rebuilds nothing";
    g.setValue("Upd", 1.0f);
    for (int i = 0; i < 4; ++i)
        multi->timer();
    EXPECT_EQ(multi->getRenders() - idle, 4) << "a non-zero trigger rebuilds every tick";
}

TEST_F(MultiDataGraph, TheStyleMenuOffersThreeEntriesWhileRenderDataIsUnbound) {
    EXPECT_EQ(multi->styleMenuEntries(), (std::vector<std::string>{"eco", "fast", "glow"}));
    EXPECT_TRUE(multi->mouseDown(5, 5, 2));
    EXPECT_EQ(g.r.viewMan.items.size(), 3u);
    send();
    EXPECT_EQ(multi->styleMenuEntries().size(), 5u);
    // The command word holds 54 in its upper 16 bits and 5 in its lower 16, which is 3538949 in
    // all. It selects wind, which is not among the three entries offered before the data was
    // bound.
    EXPECT_TRUE(multi->handleEditCommand(0, 0, 0, true, 54u << 16 | 5, nullptr));
    EXPECT_EQ(MultiGraph::getStyle(), AM_DataGraphStyle::Wind);
    EXPECT_EQ(g.r.viewMan.stores.back(), "MultiDataGraph|Graph Mode=wind saved");
    EXPECT_FALSE(multi->mouseDown(5, 5, 0));
}

} // namespace
