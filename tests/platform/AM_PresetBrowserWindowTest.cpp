// The preset browser in a real editor window under a private Xvfb: synthetic clicks on its
// "SEARCH" and "DIRECTORY" buttons switch the left pane between the folder tree and the tag
// filter, read back from the server; both pictures are written.
// GoogleTest and the project's headers ahead of Xlib, whose macros (None, Bool) would break them.
#include <gtest/gtest.h>

#include "browserviews/PresetBrowserRig.h"
#include "graphics/PngWriter.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"

#include "BackendTest.h"
#include "XHost.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Adds nothing to the base fixture, which supplies the backend used for waiting, but gives the
// test a suite name of its own.
class PresetBrowserWindowTest : public ktest::BackendTest {};

TEST_F(PresetBrowserWindowTest, ClicksOnTheModeButtonsSwitchTheTreeAndTheTagFilter) {
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 400, h = 300;
    const Window parent = host.makeWindow(w, h);
    {
        // The rig lives in an inner block so that its window is gone before the count at the end.
        kpb::PresetBrowserRig t(4, true, kbv::kTagModelDefinition, AM_X11::toHandle(parent));
        ASSERT_NE(t.browser, nullptr);
        // Folder and selection are set before the window opens, so the first picture already shows
        // the tree in a known state.
        t.list().setDisplayRootFolder(t.lib.folder("\\Local"));
        t.lib.select("\\Local\\Pads");
        t.paint();
        ASSERT_TRUE(t.manager->openWindow());
        AM_WindowsWindow* window = t.manager->getWindow();
        const Window xid = AM_X11::toWindow(window->getHandle());
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));

        auto* tree = t.find<AM_ViewControl>("_PresetManagerView");
        const AM_Rect treeRect = tree->getBounds();
        // The probe sits 6 pixels in from the lower left corner of the tree's bounds. They are
        // read once, here, so both modes are compared at the same spot.
        const int probeX = static_cast<int>(treeRect.x + 6),
                  probeY = static_cast<int>(treeRect.y + treeRect.height - 6);
        std::vector<std::uint32_t> pixels;
        // The condition runs after the new picture is stored and its size checked, so it can read
        // pixels freely. The result is false if it does not hold within 3 seconds.
        const auto settle = [&](const std::function<bool()>& done) {
            return backend->waitUntil(
                [&] {
                    win32::advanceTimers(window->getTimerInterval());
                    pixels = host.pixels(xid, w, h);
                    return pixels.size() == static_cast<std::size_t>(w * h) && done();
                },
                3000);
        };
        // The bounds are looked up at each click and used directly as window coordinates. The name
        // must exist, since the result of find is dereferenced unchecked.
        const auto centre = [&](const char* name) {
            const AM_Rect r = t.find<AM_ViewControl>(name)->getBounds();
            return std::pair<int, int>{static_cast<int>(r.x + r.width / 2),
                                       static_cast<int>(r.y + r.height / 2)};
        };
        const auto click = [&](const char* name) {
            const auto [x, y] = centre(name);
            host.sendButton(xid, ButtonPress, Button1, x, y);
            host.sendButton(xid, ButtonRelease, Button1, x, y);
        };
        // The shift binds tighter than the or: 0xf8f8f0ff >> 8 is 0x00f8f8f0, and the or then sets
        // full alpha, giving 0xFFF8F8F0.
        const std::uint32_t treeBack = 0xFF000000u | 0xf8f8f0ffu >> 8; // X reads 0xAARRGGBB
        ASSERT_TRUE(settle([&] { return ktest::pixelAt(pixels, w, probeX, probeY) == treeBack; }))
            << "the folder tree's background";
        EXPECT_FALSE(ktest::writePng("preset-browser-window-folders", pixels.data(), w, h, w).empty());

        click("_SearchButton");
        // Any other colour ends this wait, so the checks after it confirm that the search mode
        // caused the change.
        ASSERT_TRUE(settle([&] { return ktest::pixelAt(pixels, w, probeX, probeY) != treeBack; }))
            << "the tag filter in the tree's place";
        EXPECT_TRUE(t.browser->inSearchMode());
        EXPECT_FALSE(tree->isVisible(false));
        EXPECT_NE(t.browser->getSearchItem(), nullptr);
        EXPECT_FALSE(ktest::writePng("preset-browser-window-search", pixels.data(), w, h, w).empty());

        click("_DirectoryButton");
        // Waiting for the exact colour again shows that the tree is really redrawn, not just that
        // the mode flag changed.
        ASSERT_TRUE(settle([&] { return ktest::pixelAt(pixels, w, probeX, probeY) == treeBack; }))
            << "the tree is back";
        EXPECT_TRUE(t.browser->inDirectoryMode());
    }
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 0);
    // The parent belongs to the test and not to the rig, so it is destroyed here.
    XDestroyWindow(host.dpy, parent);
}

} // namespace
