// The CLAP editor through clap.gui, under the tests' private Xvfb: made, moved into a window of
// the host's, painted from the host's timer and fd calls, clicked, resized, destroyed and made
// again; then nothing of it is left (X windows, timers, fds, threads).
#include "EditorGestures.h"
#include "FormatEditorRig.h"

#include "engineroot/Korvane_AudioMan.h"
#include "gui/AM_AGG_ViewMan.h"
#include "params/ParameterInfo.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/clap/AM_CLAP_View_Interface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using keditor::HostWindow;

using keditor::ClapEditorRig;
using keditor::clapPluginOf;

// Runs the host's loop (fds, then timers) until done answers true; false after three seconds.
bool runHostUntil(ctest::TestHost& host, const std::function<bool()>& done) {
    return keditor::pollUntil([&] { host.runLoop(); }, done);
}

TEST(ClapEditorWindow, OpensInTheHostWindowPaintsTakesAClickResizesAndLeavesNothingWhenDestroyed) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    ClapEditorRig rig;
    const std::size_t threadsBefore = HostWindow::threadCount();
    const int timersBefore = rig.host.timers;
    ASSERT_NE(rig.gui, nullptr);

    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(rig.gui->get_size(rig.host.plugin, &w, &h));
    EXPECT_EQ(w, 1220u);
    EXPECT_EQ(h, 720u);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(rig.open(parent));
        const keditor::XWindowId editor = rig.editorWindow();
        ASSERT_NE(editor, 0u);
        EXPECT_EQ(parent.parentOf(editor), parent.id());
        ASSERT_TRUE(rig.gui->get_size(rig.host.plugin, &w, &h));
        EXPECT_EQ(w, static_cast<std::uint32_t>(keditor::kSkinWidth)); // the skin's fitted size
        EXPECT_EQ(h, static_cast<std::uint32_t>(keditor::kSkinHeight));
        EXPECT_EQ(parent.size(editor), std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight));
        EXPECT_EQ(rig.host.timers, timersBefore + 1);
        EXPECT_EQ(rig.host.fds.size(), 1u);

        ASSERT_TRUE(runHostUntil(rig.host, [&] { return scene.painted(editor); }));
        EXPECT_EQ(parent.pixel(parent.id(), 700, 450), keditor::kHostGrey); // outside the editor

        // A click on the pad's right (then left) edge: the GUI's value shows at once, the host's
        // after a flush.
        Korvane_AudioMan& engine = *clapPluginOf(rig.host.plugin).getEngine();
        const std::int32_t x1 = engine.getParameter("ENV1", "Atk");
        ASSERT_GE(x1, 0);
        const ParameterInfo* info = engine.getParameterInfo(x1, false);
        ASSERT_NE(info, nullptr);
        const float before = engine.getParameterValue(x1, false);
        const bool right = round == 0;
        const float wanted = right ? info->maxValue : info->minValue;
        rig.host.flushRequests = 0;
        parent.click(editor, right ? keditor::kPadLeft + keditor::kPadSize - 2 : keditor::kPadLeft + 2,
                     keditor::kPadTop + keditor::kPadSize / 2);
        ASSERT_TRUE(runHostUntil(rig.host, [&] { return rig.host.flushRequests > 0; }));
        AM_CLAP_View_Interface* vi = clapPluginOf(rig.host.plugin).getViewInterface();
        ASSERT_NE(vi, nullptr);
        EXPECT_NEAR(vi->getParameterFloat(x1), wanted, 1e-3f);
        EXPECT_EQ(engine.getParameterValue(x1, false), before); // not the engine's yet
        rig.host.flushParams();
        double hostValue = 0.0;
        const auto* params = rig.host.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
        ASSERT_TRUE(params->get_value(rig.host.plugin, static_cast<clap_id>(engine.getPublishedIndex(x1)),
                                      &hostValue));
        EXPECT_NEAR(hostValue, wanted, 1e-3);
        ASSERT_TRUE(runHostUntil(
            rig.host, [&] { return vi->untakenGuiValueCount() == 0; })); // the engine's value again
        if (round == 0) {
            EXPECT_FALSE(parent.screenshot("editor-clap").empty());
        }

        // The host's scale applies while the GUI's is 1.0, never over another.
        if (round == 1) {
            AM_AGG_ViewMan* manager = clapPluginOf(rig.host.plugin).getEditor()->getViewMan();
            EXPECT_TRUE(rig.gui->set_scale(rig.host.plugin, 2.0));
            EXPECT_FLOAT_EQ(manager->getGuiScale(), 2.0f);
            EXPECT_TRUE(rig.gui->set_scale(rig.host.plugin, 1.25));
            EXPECT_FLOAT_EQ(manager->getGuiScale(), 2.0f);
        }

        // The host sizes the editor in the skin's steps, its aspect kept: 600 x 380 holds 90 %,
        // which the instance keeps; then back to 100 %.
        EXPECT_TRUE(rig.gui->can_resize(rig.host.plugin));
        clap_gui_resize_hints_t hints{};
        ASSERT_TRUE(rig.gui->get_resize_hints(rig.host.plugin, &hints));
        EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically &&
                    hints.preserve_aspect_ratio);
        EXPECT_EQ(std::make_pair(hints.aspect_ratio_width, hints.aspect_ratio_height),
                  std::make_pair(640u, 400u));
        std::uint32_t aw = 600, ah = 380;
        ASSERT_TRUE(rig.gui->adjust_size(rig.host.plugin, &aw, &ah));
        EXPECT_EQ(std::make_pair(aw, ah), std::make_pair(576u, 360u));
        const std::int32_t gScale = engine.getParameter("PCore", "GScale");
        const std::size_t requestsBefore = rig.host.resizeRequests.size();
        EXPECT_TRUE(rig.gui->set_size(rig.host.plugin, 600, 380));
        // A host that set a size without adjusting it first is asked for the size painted, at the
        // next tick rather than from inside its set_size, so no empty band stays beside the editor.
        EXPECT_EQ(rig.host.resizeRequests.size(), requestsBefore);
        rig.host.runTimers();
        ASSERT_EQ(rig.host.resizeRequests.size(), requestsBefore + 1);
        EXPECT_EQ(rig.host.resizeRequests.back(), std::make_pair(576u, 360u));
        // The editor's connection sends the resize; the host's sees it once the server has it.
        EXPECT_TRUE(
            keditor::pollUntil([] {}, [&] { return parent.size(editor) == std::make_pair(576, 360); }));
        ASSERT_TRUE(rig.gui->get_size(rig.host.plugin, &w, &h));
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(576u, 360u)); // exactly what it paints
        ASSERT_TRUE(
            runHostUntil(rig.host, [&] { return parent.pixel(parent.id(), 574, 358) == 0xFF1C2A3Au; }));
        EXPECT_EQ(parent.pixel(parent.id(), 578, 362), keditor::kHostGrey);
        // The editor's tick hands the edit to the audio side; the host's flush takes it.
        auto flushedGScale = [&] {
            rig.host.runTimers();
            EXPECT_GT(rig.host.flushRequests, 0);
            rig.host.flushParams();
            return engine.getParameterValue(gScale, false);
        };
        EXPECT_FLOAT_EQ(flushedGScale(), -1.0f);
        EXPECT_TRUE(rig.gui->set_size(rig.host.plugin, keditor::kSkinWidth, keditor::kSkinHeight));
        EXPECT_TRUE(keditor::pollUntil([] {},
                                       [&] {
                                           return parent.size(editor) ==
                                                  std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight);
                                       }));
        EXPECT_FLOAT_EQ(flushedGScale(), 0.0f);

        rig.gui->destroy(rig.host.plugin);
        EXPECT_FALSE(parent.exists(editor));
        EXPECT_TRUE(parent.children().empty());
        EXPECT_EQ(rig.host.timers, timersBefore);
        EXPECT_TRUE(rig.host.fds.empty());
        EXPECT_EQ(AM_PluginEditor::openCount(), 0);
    }
    EXPECT_EQ(parent.windowCount(), scene.windowsBefore);
    EXPECT_EQ(HostWindow::threadCount(), threadsBefore);
}

// The host moves attack and sustain (automation in a block): the pad's puck and the knob's arc
// move in the next tick; a drag on the knob then starts from the host's value, not the old one;
// then the everyday gestures on the knob.
TEST(ClapEditorWindow, HostChangesMoveTheDrawnControlsAndADragStartsFromThem) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    ClapEditorRig rig;
    rig.host.offerMenu = true;
    ASSERT_TRUE(rig.host.startProcessing());
    ASSERT_TRUE(rig.open(parent));
    const keditor::XWindowId editor = rig.editorWindow();
    ASSERT_TRUE(
        runHostUntil(rig.host, [&] { return scene.painted(editor) && keditor::Drawn::knobArc(parent) > 0; }));
    const int fullArc = keditor::Drawn::knobArc(parent); // sustain's default: 100
    EXPECT_NEAR(keditor::Drawn::puckX(parent), keditor::kPadLeft + 3.5 + 0.01 * (keditor::kPadSize - 7), 2.0);

    Korvane_AudioMan& engine = *clapPluginOf(rig.host.plugin).getEngine();
    const std::int32_t atk = engine.getParameter("ENV1", "Atk"), sus = engine.getParameter("ENV1", "Sus");
    ASSERT_GE(atk, 0);
    ASSERT_GE(sus, 0);
    ctest::InputEvents events;
    events.param(0, static_cast<clap_id>(engine.getPublishedIndex(atk)), 75.0);
    events.param(0, static_cast<clap_id>(engine.getPublishedIndex(sus)), 25.0);
    rig.host.process(64, &events);
    ASSERT_FLOAT_EQ(engine.getParameterValue(sus, false), 25.0f);
    rig.host.runTimers(); // one editor tick
    keditor::expectHostChangeDrawn(parent, fullArc);

    // Up by 20 pixels from the host's 25: more than 25, nowhere near the old 100.
    parent.drag(editor, keditor::kKnobX, keditor::kKnobY, keditor::kKnobX, keditor::kKnobY - 20);
    AM_CLAP_View_Interface* vi = clapPluginOf(rig.host.plugin).getViewInterface();
    ASSERT_TRUE(runHostUntil(rig.host, [&] { return vi->getParameterFloat(sus) > 25.5f; }));
    EXPECT_LT(vi->getParameterFloat(sus), 60.0f);

    const keditor::EditorProbe probe{[&] { rig.step(); }, [&] { return vi->getParameterFloat(sus); },
                                     [&] { return clapPluginOf(rig.host.plugin).getEditor()->getViewMan(); }};
    keditor::runEverydayGestures(parent, editor, probe);

    // The host's own items for the parameter follow ours, its submenu flattened; the chosen one
    // runs in the host.
    const std::vector<std::string> texts =
        keditor::chooseFromKnobMenu(parent, editor, probe, "Show Automation");
    for (const char* text : {"Reset to Default", "Show Automation", "Mode", "Write", "Latch"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    const auto susPublished = static_cast<clap_id>(engine.getPublishedIndex(sus));
    ASSERT_FALSE(rig.host.menusPopulated.empty());
    EXPECT_EQ(rig.host.menusPopulated.back(), susPublished);
    EXPECT_EQ(rig.host.menuActionsRun, (std::vector<std::pair<clap_id, clap_id>>{{susPublished, 71u}}));
    rig.gui->destroy(rig.host.plugin);
    rig.host.stopProcessing();
}

} // namespace

// A preset the host changed: the view interface asks the open editor for a full refresh of its
// controls (and the preset display); without an editor it does nothing.
TEST(ClapEditorWindow, AHostPresetChangeRefreshesTheOpenEditor) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    ClapEditorRig rig;
    AM_CLAP_Plugin& plugin = clapPluginOf(rig.host.plugin);
    {
        AM_CLAP_View_Interface closed(plugin);
        closed.nativePresetChanged();
    }
    ASSERT_TRUE(rig.open(scene.parent));
    AM_AGG_ViewMan* manager = plugin.getEditor()->getViewMan();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(runHostUntil(rig.host, [&] { return !manager->isFullRefreshPending(); }));
    plugin.getViewInterface()->nativePresetChanged();
    EXPECT_TRUE(manager->isFullRefreshPending());
    EXPECT_TRUE(runHostUntil(rig.host, [&] { return !manager->isFullRefreshPending(); }));
    rig.gui->destroy(rig.host.plugin);
}
