// The hover tip through a host's resize of the editor, in VST3 and CLAP: resting on a knob brings
// the tip; the host sizes the window (the knob moves away under the resting pointer) and the tip
// goes, not to come back until the pointer moves onto a control again; a grab of the pointer by
// the host takes it away too.
#include "ClapTestHost.h"
#include "EditorGestures.h"
#include "EditorTestRig.h"
#include "Vst3TestFrame.h"
#include "Vst3TestHost.h"

#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_HoverTip.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// Named, not anonymous: a unity batch puts this file together with the other editor tests.
namespace hovertipresize {

using keditor::HostWindow;
using keditor::XWindowId;

constexpr int kBigWidth = keditor::kSkinWidth * 3 / 2, kBigHeight = keditor::kSkinHeight * 3 / 2;

void expectAHostResizeHidesTheTip(HostWindow& parent, XWindowId editor, AM_AGG_ViewMan& manager,
                                  const std::function<void()>& step, const std::function<void()>& resize) {
    const AM_HoverTip& tip = manager.getHoverTip();
    parent.move(editor, keditor::kKnobX, keditor::kKnobY);
    ASSERT_TRUE(keditor::pollUntil(step, [&] { return tip.isShown(); })) << "no tip on the knob";
    resize();
    ASSERT_TRUE(keditor::pollUntil(
        step, [&] { return parent.size(editor) == std::make_pair(kBigWidth, kBigHeight); }));
    EXPECT_TRUE(keditor::pollUntil(step, [&] { return !tip.isShown(); })) << "still shown: " << tip.getText();
    // The pointer has not moved since: no tip comes back after the delay.
    std::this_thread::sleep_for(std::chrono::duration<double>(AM_HoverTip::kDelaySeconds + 0.1));
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_FALSE(tip.isShown()) << tip.getText();
    // Onto the knob where it is drawn now: the tip again.
    parent.move(editor, keditor::kKnobX * 3 / 2, keditor::kKnobY * 3 / 2);
    ASSERT_TRUE(keditor::pollUntil(step, [&] { return tip.isShown(); })) << "no tip after the resize";
    // The host takes the pointer (its own resize drag): no more motion comes, the tip goes.
    parent.grabAway(editor);
    EXPECT_TRUE(keditor::pollUntil(step, [&] { return !tip.isShown(); })) << "still shown: " << tip.getText();
}

TEST(HoverTipResizeVst3, AHostResizeHidesTheTipOfAControlThePointerNoLongerRestsOn) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    vtest::Handler handler;
    vtest::TestFrame frame;
    vtest::Instance vst;
    ASSERT_EQ(vst.controller->setComponentHandler(&handler), Steinberg::kResultOk);
    Steinberg::IPlugView* view = vst.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), Steinberg::kResultOk);
    ASSERT_EQ(view->attached(scene.parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID),
              Steinberg::kResultOk);
    AM_PluginEditor& editor = static_cast<AM_VST3_ViewInterface*>(view)->getEditor();
    const auto window = static_cast<XWindowId>(reinterpret_cast<std::uintptr_t>(editor.getHandle()));
    const auto step = [&] { frame.run(); };
    ASSERT_TRUE(keditor::pollUntil(step, [&] { return scene.painted(window); }));
    expectAHostResizeHidesTheTip(scene.parent, window, *editor.getViewMan(), step, [&] {
        Steinberg::ViewRect big{0, 0, kBigWidth, kBigHeight};
        EXPECT_EQ(view->onSize(&big), Steinberg::kResultOk);
    });
    view->removed();
    view->setFrame(nullptr);
    view->release();
    vst.controller->setComponentHandler(nullptr);
}

TEST(HoverTipResizeClap, AHostResizeHidesTheTipOfAControlThePointerNoLongerRestsOn) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    ctest::TestHost host;
    const auto* gui = host.createWithGui();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
    clap_window_t parentWindow{CLAP_WINDOW_API_X11, {}};
    parentWindow.x11 = scene.parent.id();
    ASSERT_TRUE(gui->set_parent(host.plugin, &parentWindow) && gui->show(host.plugin));
    AM_PluginEditor& editor =
        *static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEditor();
    const auto window = static_cast<XWindowId>(reinterpret_cast<std::uintptr_t>(editor.getHandle()));
    const auto step = [&] {
        host.runFds();
        host.runTimers();
    };
    ASSERT_TRUE(keditor::pollUntil(step, [&] { return scene.painted(window); }));
    expectAHostResizeHidesTheTip(scene.parent, window, *editor.getViewMan(), step, [&] {
        std::uint32_t w = kBigWidth, h = kBigHeight;
        EXPECT_TRUE(gui->adjust_size(host.plugin, &w, &h));
        EXPECT_TRUE(gui->set_size(host.plugin, w, h));
    });
    gui->destroy(host.plugin);
}

} // namespace hovertipresize
