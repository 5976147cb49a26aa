// The pictures on the pages of the shipped editor, under the tests' Xvfb: a value the host moves
// redraws the oscillator's cycle, the filter's response and the mod map's curve; the tuning's key
// mask shows its keys and a click on a key's dot adds the key.
#include "ClapTestHost.h"
#include "EditorTestRig.h"
#include "ShippedEditor.h"

#include "controls/AM_View_Display.h"
#include "controls/AM_View_KeyboardV2.h"
#include "editors/AM_View_DataGraph.h"
#include "engineroot/Korvane_AudioMan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace skingraphs {

class ClapSkinGraphs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { editor = std::make_unique<keditor::ShippedEditor>(); }
    static void TearDownTestSuite() { editor.reset(); }

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(keditor::HostWindow::serverRunning(&why)) << why;
        ASSERT_TRUE(editor && editor->open);
    }

    // The window's pixels inside a graph once they stayed the same for a while (its trails fade
    // over a few ticks).
    static std::vector<std::uint32_t> settled(const AM_ViewControl& c) {
        const int w = keditor::kShippedWidth, h = keditor::kShippedHeight;
        std::vector<std::uint32_t> last;
        for (int round = 0, same = 0; round < 80; ++round) {
            for (int i = 0; i < 3; ++i)
                editor->pump();
            const auto all = editor->parent.pixels(editor->window(), w, h);
            std::vector<std::uint32_t> now;
            const AM_Rect& b = c.getBounds();
            if (all.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
                for (int y = static_cast<int>(b.y) + 1; y < static_cast<int>(b.y + b.height) - 1; ++y)
                    for (int x = static_cast<int>(b.x) + 1; x < static_cast<int>(b.x + b.width) - 1; ++x)
                        now.push_back(all[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(x)]);
            same = !now.empty() && now == last ? same + 1 : 0;
            if (same == 8) return now;
            last = std::move(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return last;
    }
    // A value as the host sends it, with the next block.
    static void hostSets(std::int32_t id, double value) {
        ctest::InputEvents events;
        events.param(0, static_cast<clap_id>(editor->engine().getPublishedIndex(id)), value);
        editor->render(&events);
    }
    // A value from the host where it is a host parameter, else from the engine, as a preset sets it.
    static void moveTo(std::int32_t id, float value) {
        if (editor->engine().getPublishedIndex(id) >= 0) return hostSets(id, value);
        editor->engine().setParameterValue(id, value, false);
        editor->render();
    }
    // The graph named on page, shown and drawn.
    static AM_View_DataGraph* shownGraph(int page, const char* name) {
        editor->showPage(page);
        auto* graph = editor->find<AM_View_DataGraph>(name);
        if (graph && !graph->isVisible(false)) return nullptr;
        return graph;
    }
    // Each value the host sends redraws the graph (the values of before are sent back after).
    static void expectRedrawsFor(const AM_View_DataGraph& graph, const char* module,
                                 std::initializer_list<std::pair<const char*, float>> moves) {
        Korvane_AudioMan& engine = editor->engine();
        std::vector<std::uint32_t> before = settled(graph);
        ASSERT_FALSE(before.empty());
        std::vector<std::pair<std::int32_t, float>> old;
        for (const auto& [parameter, value] : moves) {
            SCOPED_TRACE(parameter);
            const std::int32_t id = engine.getParameter(module, parameter);
            ASSERT_GE(id, 0);
            old.emplace_back(id, engine.getParameterValue(id, false));
            hostSets(id, value);
            ASSERT_FLOAT_EQ(engine.getParameterValue(id, false), value);
            const std::vector<std::uint32_t> moved = settled(graph);
            EXPECT_NE(moved, before) << "the picture stood still";
            before = moved;
        }
        for (auto it = old.rbegin(); it != old.rend(); ++it)
            hostSets(it->first, it->second);
    }
    static std::unique_ptr<keditor::ShippedEditor> editor;
};
std::unique_ptr<keditor::ShippedEditor> ClapSkinGraphs::editor;

TEST_F(ClapSkinGraphs, TheOscillatorsCycleRedrawsWhenItsShapeOrWaveMoves) {
    AM_View_DataGraph* graph = shownGraph(0, "KvOsc2_Cycle");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->getGraphType(), AM_View_DataGraph::GraphType_HorizontalPath);
    // The wave lists are no host parameters: the engine's value moves them, as a preset does.
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t wave = engine.getParameter("Osc2", "PDWv1");
    ASSERT_GE(wave, 0);
    const float oldWave = engine.getParameterValue(wave, false);
    expectRedrawsFor(*graph, "Osc2", {{"PDVal", 80.0f}});
    hostSets(engine.getParameter("Osc2", "PDVal"), 80.0f);
    const std::vector<std::uint32_t> saw = settled(*graph);
    engine.setParameterValue(wave, 1.0f, false); // "Square"
    editor->render();
    EXPECT_NE(settled(*graph), saw);
    engine.setParameterValue(wave, oldWave, false);
    hostSets(engine.getParameter("Osc2", "PDVal"), 0.0f);
    EXPECT_FALSE(editor->parent.screenshot("skin-graphs-oscillators").empty());
}

TEST_F(ClapSkinGraphs, TheFiltersResponseRedrawsWhenCutoffOrResonanceMoves) {
    AM_View_DataGraph* graph = shownGraph(1, "KvFilt1_Resp");
    ASSERT_NE(graph, nullptr);
    expectRedrawsFor(*graph, "Filt1", {{"Cutoff", 70.0f}, {"Res", 70.0f}});
    AM_View_DataGraph* variant = shownGraph(1, "KvFilt4_Resp");
    ASSERT_NE(variant, nullptr);
    expectRedrawsFor(*variant, "Filt4", {{"Cutoff", 90.0f}});
    EXPECT_FALSE(editor->parent.screenshot("skin-graphs-filters").empty());
}

// The map's curve follows its mode and its step count (no host parameters: the engine moves them,
// as a preset does), from Increment's staircase to Map Smooth's lines between the steps and to
// fewer steps, and a step dragged in the map's step editor.
TEST_F(ClapSkinGraphs, TheModMapsCurveRedrawsWhenItsModeOrStepCountMoves) {
    AM_View_DataGraph* graph = shownGraph(3, "KvMMap1_Curve");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->getGraphType(), AM_View_DataGraph::GraphType_HorizontalPath);
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t mode = engine.getParameter("MMap1", "Mode"),
                       number = engine.getParameter("MMap1", "Num");
    ASSERT_GE(mode, 0);
    ASSERT_GE(number, 0);
    const float oldMode = engine.getParameterValue(mode, false),
                oldNumber = engine.getParameterValue(number, false);
    std::vector<std::uint32_t> before = settled(*graph);
    ASSERT_FALSE(before.empty());
    for (const auto& [id, value] : {std::pair{mode, 1.0f}, std::pair{number, 2.0f}}) { // Map Smooth, 4 steps
        moveTo(id, value);
        ASSERT_FLOAT_EQ(engine.getParameterValue(id, false), value);
        const std::vector<std::uint32_t> moved = settled(*graph);
        EXPECT_NE(moved, before) << "the curve stood still";
        before = moved;
    }
    // A step drawn higher in the map's own editor bends the curve.
    const AM_ViewControl* steps = editor->find("KvMMap1_Stps");
    ASSERT_NE(steps, nullptr);
    const float s = editor->manager().getGuiScale();
    const AM_Rect& b = steps->getBounds();
    const int x = static_cast<int>((b.x + b.width * 0.05f) * s);
    editor->parent.drag(editor->window(), {x, static_cast<int>((b.y + b.height * 0.9f) * s)},
                        {x, static_cast<int>((b.y + b.height * 0.1f) * s)});
    EXPECT_NE(settled(*graph), before) << "the curve did not follow the drawn step";
    EXPECT_FALSE(editor->parent.screenshot("skin-graphs-modmap").empty());
    moveTo(number, oldNumber);
    moveTo(mode, oldMode);
}

// The tuning's key mask reads as its keys: a mask the engine sets lights their dots and names them
// ("C E G"), and a click on the D's dot adds D to the mask the engine reads.
TEST_F(ClapSkinGraphs, TheKeyMaskShowsItsKeysAndAClickOnAKeyAddsIt) {
    editor->showPage(6); // Voice
    auto* keys = editor->find<AM_View_KeyboardV2>("KvVCC_QtzKeys");
    auto* text = editor->find<AM_View_Display>("KvVCC_QtzKeysV");
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(keys->isVisible(false));
    Korvane_AudioMan& engine = editor->engine();
    const std::int32_t id = engine.getParameter("VCC", "QtzKeys");
    ASSERT_GE(id, 0);
    const float old = engine.getParameterValue(id, false);
    moveTo(id, 0.0f);
    const std::vector<std::uint32_t> none = settled(*keys);
    EXPECT_EQ(text->valueText(0.0f), "all");
    moveTo(id, 0x091);
    EXPECT_NE(settled(*keys), none) << "the keys' dots stood still";
    EXPECT_EQ(keys->getNotesSet(), 0x091u);
    EXPECT_EQ(text->valueText(0x091), "C E G");
    const float s = editor->manager().getGuiScale();
    const AM_Rect& d = keys->getDotRect(2);
    editor->parent.click(editor->window(), static_cast<int>((d.x + d.width / 2) * s),
                         static_cast<int>((d.y + d.height / 2) * s));
    EXPECT_TRUE(keditor::pollUntil([&] { editor->pumpAndRender(); },
                                   [&] { return engine.getParameterValue(id, false) == 0x095; }))
        << engine.getParameterValue(id, false);
    EXPECT_EQ(text->valueText(0x095), "C D E G");
    moveTo(id, old);
}

} // namespace skingraphs
