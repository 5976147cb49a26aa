// A real view manager in a real editor window under a private Xvfb: a click on a control repaints
// it on the tick, read back from the X server, and closing leaves no window and no loader thread.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "XHost.h"
#include "controls/AM_View_EncoderRGB.h"
#include "graphics/AM_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"
#include "support/LogCapture.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Fills its bounds; a press switches it to its second colour.
class ColourControl : public AM_ViewControl {
public:
    ColourControl(AM_IViewMan* manager, const AM_Rect& rect, uint32_t rgba, uint32_t pressed)
        : AM_ViewControl(manager, rect), fill(rgba), pressedFill(pressed) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "ColourControl"; }
    void paint(AM_Context& context) override {
        context.setColourHex(fill);
        context.fillRect(bounds);
    }
    bool mouseDown(float, float, uint32_t) override {
        fill = pressedFill;
        invalidate();
        return true;
    }
    uint32_t fill, pressedFill;
};

// The manager's top view: a dark container as large as the window.
ColourControl* addTop(AM_AGG_ViewMan& manager, int w, int h) {
    manager.initialize(AM_Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
    auto* top = new ColourControl(&manager, {0, 0, static_cast<float>(w), static_cast<float>(h)}, 0x203040FFu,
                                  0x203040FFu);
    top->setContainer(true);
    manager.registerControl(top, nullptr);
    return top;
}

TEST(ViewManWindow, AClickRepaintsTheControlInTheWindowAndClosingLeavesNothing) {
    std::string why;
    ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 240, h = 160;
    const Window parent = host.makeWindow(w, h);
    const std::size_t threads = ktest::threadCount();
    AM_View_Interface vi;
    {
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        ColourControl* top = addTop(*manager, w, h);
        auto* red = new ColourControl(manager.get(), {20, 20, 60, 40}, 0xFF0000FFu, 0x00FF00FFu);
        auto* blue = new ColourControl(manager.get(), {120, 80, 80, 50}, 0x0000FFFFu, 0xFFFF00FFu);
        top->addChild(red, AM_ViewControl::kAllLayers, false);
        top->addChild(blue, AM_ViewControl::kAllLayers, false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        manager->setImageLoaderAllowed(true);
        manager->requestImageReload();

        ASSERT_TRUE(manager->openWindow());
        AM_WindowsWindow* window = manager->getWindow();
        const Window xid = AM_X11::toWindow(window->getHandle());
        EXPECT_EQ(host.parentOf(xid), parent);
        AM_X11::Backend* backend = AM_X11::Backend::instance();
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        // On a busy machine the first paint may reach the server a tick or two later.
        decltype(host.pixels(xid, w, h)) pixels;
        const auto paintedAt = [&](int x, int y, std::uint32_t colour) {
            return backend->waitUntil(
                [&] {
                    win32::advanceTimers(window->getTimerInterval());
                    pixels = host.pixels(xid, w, h);
                    return pixels.size() == static_cast<std::size_t>(w * h) &&
                           ktest::pixelAt(pixels, w, x, y) == colour;
                },
                3000);
        };
        ASSERT_TRUE(paintedAt(100, 10, 0xFF203040u));
        EXPECT_EQ(ktest::pixelAt(pixels, w, 50, 40), 0xFFFF0000u);
        EXPECT_EQ(ktest::pixelAt(pixels, w, 160, 100), 0xFF0000FFu);
        EXPECT_EQ(ktest::pixelAt(pixels, w, 100, 10), 0xFF203040u);

        host.sendButton(xid, ButtonPress, Button1, 50, 40);
        host.sendButton(xid, ButtonRelease, Button1, 50, 40);
        // The release runs a tick of its own; the timer's next tick finds nothing left to paint.
        ASSERT_TRUE(backend->waitUntil([&] { return red->fill == 0x00FF00FFu; }, 3000));
        EXPECT_TRUE(paintedAt(50, 40, 0xFF00FF00u));
        EXPECT_EQ(ktest::pixelAt(pixels, w, 160, 100), 0xFF0000FFu) << "the other control is as it was";
        EXPECT_FALSE(ktest::writePng("viewman-window", pixels.data(), w, h, w).empty());

        manager->beforeDelete();
        manager.reset();
    }
    EXPECT_TRUE(host.children(parent).empty());
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 0);
    EXPECT_EQ(win32::timerCount(), 0);
    // A finished thread leaves the process list a moment after it was joined.
    for (int i = 0; i < 300 && ktest::threadCount() != threads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ktest::threadCount(), threads) << "the image loader is gone too";
    XDestroyWindow(host.dpy, parent);
}

// The window asks the manager before a press takes the keyboard focus: over the encoder the
// answer is "NO" and the keys stay with the host, though the encoder is pressed; a press on
// another control takes them.
TEST(ViewManWindow, APressOnTheEncoderLeavesTheKeysWithTheHostAndOthersTakeThem) {
    std::string why;
    ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 200, h = 100;
    const Window parent = host.makeWindow(w, h);
    AM_View_Interface vi;
    {
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        ColourControl* top = addTop(*manager, w, h);
        auto* encoder = new AM_View_EncoderRGB(manager.get(), {10, 10, 64, 64});
        auto* other = new ColourControl(manager.get(), {120, 20, 60, 40}, 0xFF0000FFu, 0x00FF00FFu);
        top->addChild(encoder, AM_ViewControl::kAllLayers, false);
        top->addChild(other, AM_ViewControl::kAllLayers, false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        ASSERT_TRUE(manager->openWindow());
        const Window xid = AM_X11::toWindow(manager->getWindow()->getHandle());
        AM_X11::Backend* backend = AM_X11::Backend::instance();
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        const auto focus = [&] {
            Window f = 0;
            int revert = 0;
            XGetInputFocus(backend->display(), &f, &revert);
            return f;
        };
        XSetInputFocus(host.dpy, parent, RevertToParent, CurrentTime);
        XSync(host.dpy, False);
        ASSERT_TRUE(backend->waitUntil([&] { return focus() == parent; }, 3000));

        ktest::LogCapture log;
        host.sendButton(xid, ButtonPress, Button1, 40, 40);
        ASSERT_TRUE(backend->waitUntil([&] { return encoder->isPressed(); }, 3000))
            << "the press still reaches it";
        host.sendButton(xid, ButtonRelease, Button1, 40, 40);
        XSync(backend->display(), False);
        EXPECT_EQ(focus(), parent) << "the encoder said no";
        EXPECT_TRUE(log.contains("NO"));

        host.sendButton(xid, ButtonPress, Button1, 150, 40);
        host.sendButton(xid, ButtonRelease, Button1, 150, 40);
        ASSERT_TRUE(backend->waitUntil([&] { return other->fill == 0x00FF00FFu; }, 3000));
        EXPECT_TRUE(backend->waitUntil([&] { return focus() == xid; }, 3000))
            << "another control takes the keys";

        manager->beforeDelete();
        manager.reset();
    }
    XDestroyWindow(host.dpy, parent);
}

} // namespace
