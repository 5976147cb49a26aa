// The editor at 130 % set to 100 % from its size menu, in VST3 and CLAP, with a host that refuses
// the smaller size, one that ignores it (answering with its old size) and one that accepts it:
// the editor's own X window takes the 100 % size at once, and nothing of the larger picture stays.
#include "EditorGestures.h"
#include "FormatEditorRig.h"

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
        keditor::Vst3EditorRig rig(frame);
        ASSERT_NE(rig.view, nullptr);
        ASSERT_TRUE(rig.attach(parent));
        const keditor::XWindowId editor = rig.editorWindow();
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
        ASSERT_EQ(rig.remove(), kResultOk);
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
        keditor::ClapEditorRig rig;
        ctest::TestHost& host = rig.host;
        ASSERT_NE(rig.gui, nullptr);
        ASSERT_TRUE(rig.open(parent));
        const keditor::XWindowId editor = rig.editorWindow();
        ASSERT_NE(editor, 0u);
        const auto step = [&] { rig.step(); };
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
        rig.gui->destroy(host.plugin);
    }
}

} // namespace shrinktest
