// The hover tip through a host's resize of the editor, in VST3 and CLAP: resting on a knob brings
// the tip; the host sizes the window (the knob moves away under the resting pointer) and the tip
// goes, not to come back until the pointer moves onto a control again; a grab of the pointer by
// the host takes it away too.
#include "EditorGestures.h"
#include "FormatEditorRig.h"

#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_HoverTip.h"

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
    vtest::TestFrame frame;
    keditor::Vst3EditorRig rig(frame);
    ASSERT_NE(rig.view, nullptr);
    ASSERT_TRUE(rig.attach(scene.parent));
    const XWindowId window = rig.editorWindow();
    const auto step = [&] { rig.step(); };
    ASSERT_TRUE(keditor::pollUntil(step, [&] { return scene.painted(window); }));
    expectAHostResizeHidesTheTip(scene.parent, window, *rig.editor().getViewMan(), step, [&] {
        Steinberg::ViewRect big{0, 0, kBigWidth, kBigHeight};
        EXPECT_EQ(rig.view->onSize(&big), Steinberg::kResultOk);
    });
}

TEST(HoverTipResizeClap, AHostResizeHidesTheTipOfAControlThePointerNoLongerRestsOn) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    keditor::ClapEditorRig rig;
    ASSERT_NE(rig.gui, nullptr);
    ASSERT_TRUE(rig.open(scene.parent));
    const XWindowId window = rig.editorWindow();
    const auto step = [&] { rig.step(); };
    ASSERT_TRUE(keditor::pollUntil(step, [&] { return scene.painted(window); }));
    expectAHostResizeHidesTheTip(scene.parent, window, *rig.editor()->getViewMan(), step, [&] {
        std::uint32_t w = kBigWidth, h = kBigHeight;
        EXPECT_TRUE(rig.gui->adjust_size(rig.host.plugin, &w, &h));
        EXPECT_TRUE(rig.gui->set_size(rig.host.plugin, w, h));
    });
    rig.gui->destroy(rig.host.plugin);
}

} // namespace hovertipresize
