// The editor at 130 % set to 100 % from its size menu, in VST3 and CLAP, with a host that refuses
// the smaller size, one that ignores it (answering with its old size) and one that accepts it:
// the editor's own X window takes the 100 % size at once, and nothing of the larger picture stays.
#include "ClapTestHost.h"
#include "EditorGestures.h"
#include "Vst3TestFrame.h"
#include "Vst3TestHost.h"

#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"
#include "plugin/vst3/AM_VST3_ViewInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace shrinktest {

using keditor::HostWindow;
using namespace Steinberg;

enum class HostAnswer { kRefuses, kIgnores, kAccepts };
constexpr HostAnswer kAnswers[] = {HostAnswer::kRefuses, HostAnswer::kIgnores, HostAnswer::kAccepts};
constexpr int kBigWidth = keditor::kSkinWidth * 13 / 10, kBigHeight = keditor::kSkinHeight * 13 / 10;

std::string sizeItem(int percent) {
    return std::to_string(percent) + "% - " + std::to_string(keditor::kSkinWidth * percent / 100) + " x " +
           std::to_string(keditor::kSkinHeight * percent / 100);
}

// Every pixel of the host window beyond the 100 % editor, inside the 130 % one, is the host's.
bool oldPictureGone(const HostWindow& parent) {
    const std::vector<std::uint32_t> all = parent.pixels(parent.id(), kBigWidth, kBigHeight);
    if (all.size() != static_cast<std::size_t>(kBigWidth) * kBigHeight) return false;
    for (int y = 0; y < kBigHeight; ++y)
        for (int x = 0; x < kBigWidth; ++x)
            if ((x >= keditor::kSkinWidth || y >= keditor::kSkinHeight) &&
                all[static_cast<std::size_t>(y) * kBigWidth + x] != keditor::kHostGrey)
                return false;
    return true;
}

class AnsweringFrame : public vtest::TestFrame {
public:
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        vtest::TestFrame::resizeView(view, r);
        const bool smaller = r->getWidth() < kBigWidth;
        if (smaller && answer == HostAnswer::kRefuses) return kResultFalse;
        ViewRect given = *r;
        if (smaller && answer == HostAnswer::kIgnores) given = ViewRect{0, 0, kBigWidth, kBigHeight};
        view->onSize(&given);
        return kResultOk;
    }
    HostAnswer answer = HostAnswer::kAccepts;
};

TEST(EditorShrink, Vst3WindowTakesTheSmallerSizeWhateverTheFrameAnswers) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    for (const HostAnswer answer : kAnswers) {
        SCOPED_TRACE(static_cast<int>(answer));
        keditor::Scene scene;
        HostWindow& parent = scene.parent;
        parent.resize(kBigWidth + 60, kBigHeight + 60);
        AnsweringFrame frame;
        vtest::Handler handler;
        vtest::Instance vst;
        ASSERT_EQ(vst.controller->setComponentHandler(&handler), kResultOk);
        IPlugView* view = vst.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        ASSERT_EQ(view->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        auto* vi = static_cast<AM_VST3_ViewInterface*>(view);
        const auto editor =
            static_cast<keditor::XWindowId>(reinterpret_cast<std::uintptr_t>(vi->getEditor().getHandle()));
        ASSERT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return scene.painted(editor); }));
        keditor::chooseFromMenuAt(
            parent, editor, [&] { frame.run(); }, 5, keditor::kSkinHeight - 5, sizeItem(130));
        ASSERT_TRUE(
            keditor::pollUntil([&] { frame.run(); },
                               [&] { return parent.size(editor) == std::make_pair(kBigWidth, kBigHeight); }));
        for (int i = 0; i < 8; ++i)
            frame.run(); // painted at 130 %, past the editor's own resize
        frame.answer = answer;
        keditor::chooseFromMenuAt(
            parent, editor, [&] { frame.run(); }, 5, kBigHeight - 5, sizeItem(100));
        EXPECT_TRUE(keditor::pollUntil([&] { frame.run(); },
                                       [&] {
                                           return parent.size(editor) ==
                                                  std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight);
                                       }));
        EXPECT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return oldPictureGone(parent); }));
        ASSERT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        view->release();
        vst.controller->setComponentHandler(nullptr);
    }
}

TEST(EditorShrink, ClapWindowTakesTheSmallerSizeWhateverTheHostAnswers) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    for (const bool accepts : {false, true}) {
        SCOPED_TRACE(accepts);
        keditor::Scene scene;
        HostWindow& parent = scene.parent;
        parent.resize(kBigWidth + 60, kBigHeight + 60);
        ctest::TestHost host;
        host.offerGui = host.offerFd = true;
        host.create();
        host.activate();
        const auto* gui = host.ext<clap_plugin_gui_t>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->create(host.plugin, CLAP_WINDOW_API_X11, false));
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.id();
        ASSERT_TRUE(gui->set_parent(host.plugin, &window) && gui->show(host.plugin));
        const AM_PluginEditor* e =
            static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(host.plugin))->getEditor();
        ASSERT_NE(e, nullptr);
        const auto editor = static_cast<keditor::XWindowId>(reinterpret_cast<std::uintptr_t>(e->getHandle()));
        const auto step = [&] {
            host.runFds();
            host.runTimers();
        };
        ASSERT_TRUE(keditor::pollUntil(step, [&] { return scene.painted(editor); }));
        host.acceptResize = true;
        keditor::chooseFromMenuAt(parent, editor, step, 5, keditor::kSkinHeight - 5, sizeItem(130));
        ASSERT_TRUE(keditor::pollUntil(
            step, [&] { return parent.size(editor) == std::make_pair(kBigWidth, kBigHeight); }));
        host.acceptResize = accepts;
        host.resizeRequests.clear();
        keditor::chooseFromMenuAt(parent, editor, step, 5, kBigHeight - 5, sizeItem(100));
        EXPECT_TRUE(keditor::pollUntil(step, [&] { return !host.resizeRequests.empty(); }))
            << "the host is asked";
        EXPECT_TRUE(keditor::pollUntil(step, [&] {
            return parent.size(editor) == std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight);
        }));
        EXPECT_TRUE(keditor::pollUntil(step, [&] { return oldPictureGone(parent); }));
        gui->destroy(host.plugin);
    }
}

} // namespace shrinktest
