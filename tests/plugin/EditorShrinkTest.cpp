// The editor at 130 % set to 100 % from its size menu, in VST3 and CLAP, with a host that refuses
// the smaller size, one that ignores it (answering with its old size) and one that accepts it:
// the editor's own X window takes the 100 % size at once, and nothing of the larger picture stays.
#include "EditorGestures.h"
#include "FormatEditorRig.h"

#include "gui/AM_AGG_ViewMan.h"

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

// Every pixel of that window beyond the 100 % editor, inside the 130 % one, is of that colour.
bool beyondTheEditorIs(const HostWindow& parent, keditor::XWindowId window, std::uint32_t colour) {
    const std::vector<std::uint32_t> all = parent.pixels(window, kBigWidth, kBigHeight);
    if (all.size() != static_cast<std::size_t>(kBigWidth) * kBigHeight) return false;
    for (int y = 0; y < kBigHeight; ++y)
        for (int x = 0; x < kBigWidth; ++x)
            if ((x >= keditor::kSkinWidth || y >= keditor::kSkinHeight) &&
                all[static_cast<std::size_t>(y) * kBigWidth + x] != colour)
                return false;
    return true;
}

// The host window shows its own grey beyond the 100 % editor.
bool oldPictureGone(const HostWindow& parent) {
    return beyondTheEditorIs(parent, parent.id(), keditor::kHostGrey);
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

// The VST3 editor in the scene's host window (made room for 130 %), grown to 130 % from its size
// menu and painted there; its window, 0 when it did not open.
keditor::XWindowId openAt130(keditor::Scene& scene, keditor::Vst3EditorRig& rig) {
    HostWindow& parent = scene.parent;
    parent.resize(kBigWidth + 60, kBigHeight + 60);
    if (rig.view == nullptr || !rig.attach(parent)) return 0;
    const keditor::XWindowId editor = rig.editorWindow();
    EXPECT_TRUE(keditor::pollUntil([&] { rig.step(); }, [&] { return scene.painted(editor); }));
    keditor::chooseFromMenuAt(
        parent, editor, [&] { rig.step(); }, 5, keditor::kSkinHeight - 5, sizeItem(130));
    EXPECT_TRUE(keditor::pollUntil(
        [&] { rig.step(); }, [&] { return parent.size(editor) == std::make_pair(kBigWidth, kBigHeight); }));
    for (int i = 0; i < 8; ++i)
        rig.step(); // painted at 130 %, past the editor's own resize
    return editor;
}

TEST(EditorShrink, Vst3WindowTakesTheSmallerSizeWhateverTheFrameAnswers) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    for (const HostAnswer answer : kAnswers) {
        SCOPED_TRACE(static_cast<int>(answer));
        keditor::Scene scene;
        HostWindow& parent = scene.parent;
        AnsweringFrame frame;
        keditor::Vst3EditorRig rig(frame);
        const keditor::XWindowId editor = openAt130(scene, rig);
        ASSERT_NE(editor, 0u);
        frame.answer = answer;
        keditor::chooseFromMenuAt(
            parent, editor, [&] { frame.run(); }, 5, kBigHeight - 5, sizeItem(100));
        EXPECT_TRUE(keditor::pollUntil([&] { frame.run(); },
                                       [&] {
                                           return parent.size(editor) ==
                                                  std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight);
                                       }));
        EXPECT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return oldPictureGone(parent); }));
        EXPECT_EQ(rig.remove(), kResultOk);
    }
}

// What the editor's own window shows beyond the editor when the host holds it bigger.
constexpr std::uint32_t kBeyondEditor = 0xFF1B1F25u;

// The editor's own window, held at 130 %, is cleared beyond the 100 % editor.
bool clearedBeyond(const HostWindow& parent, keditor::XWindowId editor) {
    return beyondTheEditorIs(parent, editor, kBeyondEditor);
}

// As Ardour's frame: resizeView answers with the size asked for at once, while its window (GTK's
// socket) keeps the editor's window at the size it lays out; that size comes again as onSize later.
class EchoingFrame : public vtest::TestFrame {
public:
    tresult resizeView(IPlugView* view, ViewRect* r) override {
        vtest::TestFrame::resizeView(view, r);
        ViewRect given = *r;
        return view->onSize(&given);
    }
};

TEST(EditorShrink, Vst3EditorKeepsTheSmallerSizeInAWindowTheHostHoldsAndClearsBeyondIt) {
    std::string why;
    ASSERT_TRUE(HostWindow::serverRunning(&why)) << why;
    keditor::Scene scene;
    HostWindow& parent = scene.parent;
    EchoingFrame frame;
    keditor::Vst3EditorRig rig(frame);
    const keditor::XWindowId editor = openAt130(scene, rig);
    ASSERT_NE(editor, 0u);
    IPlugView* view = rig.view;
    AM_AGG_ViewMan* manager = rig.editor().getViewMan();
    ASSERT_NE(manager, nullptr);

    parent.holdChildSizes(true);
    keditor::chooseFromMenuAt(
        parent, editor, [&] { frame.run(); }, 5, kBigHeight - 5, sizeItem(100));
    ASSERT_FALSE(frame.resizes.empty());
    EXPECT_EQ(std::make_pair(frame.resizes.back().getWidth(), frame.resizes.back().getHeight()),
              std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight))
        << "the host is asked for the smaller size";
    EXPECT_EQ(parent.size(editor), std::make_pair(kBigWidth, kBigHeight)) << "the host held the window";
    EXPECT_TRUE(keditor::pollUntil([&] { frame.run(); }, [&] { return clearedBeyond(parent, editor); }))
        << "nothing of the 130 % picture stays";
    // The host lays its window out again, well after the request, at the size it kept.
    for (int i = 0; i < 10; ++i)
        frame.run();
    ViewRect kept{0, 0, kBigWidth, kBigHeight};
    EXPECT_EQ(view->onSize(&kept), kResultOk);
    for (int i = 0; i < 4; ++i)
        frame.run();
    EXPECT_FLOAT_EQ(manager->getGuiScale(), 1.0f) << "the 100 % the user chose";
    ViewRect r{};
    ASSERT_EQ(view->getSize(&r), kResultOk);
    EXPECT_EQ(std::make_pair(r.getWidth(), r.getHeight()),
              std::make_pair(keditor::kSkinWidth, keditor::kSkinHeight));
    EXPECT_TRUE(clearedBeyond(parent, editor));
    parent.holdChildSizes(false);
    EXPECT_EQ(rig.remove(), kResultOk);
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
