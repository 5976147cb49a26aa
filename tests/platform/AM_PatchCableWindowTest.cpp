// Patch cables in a real editor window under a private Xvfb: a synthetic drag from the output jack
// "Wire@<source>" to an input jack writes the input's selector and the cable shows between them.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "XHost.h"
#include "graphics/AM_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"
#include "patching/AM_View_WireIn.h"
#include "patching/AM_View_WireOut.h"
#include "patching/AM_WirePath.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"

#include <cstring>
#include <memory>

namespace {

// One source selector ("none", "ModWhl", "PitchW") held by the interface itself.
class SelectorInterface : public AM_View_Interface {
public:
    // The ID must be 0 because the accessors below answer for that id alone; with another one,
    // reads would give null or 0 and writes would be dropped.
    SelectorInterface() : selector("Src", "Source", AM_ParamKind::kInteger, 0, 2, 0, "") {
        selector.ParamID = 0;
        selector.flags = AM_ParamFlag::kModSource;
    }
    ParameterInfo* getParameterInfo(std::int32_t index, bool) override {
        return index == 0 ? &selector : nullptr;
    }
    std::int32_t getNumParameters(bool) override { return 1; }
    std::int32_t getNumParametersDefault() override { return 1; }
    // The caller gets the address of the member itself, so it sees later writes and must not
    // outlive this object.
    const void* getParameterValue(std::int32_t id) override { return id == 0 ? &value : nullptr; }
    float getParameterFloat(std::int32_t id) override { return id == 0 ? value : 0.0f; }
    void view_setParameter(std::int32_t id, const void* v) override {
        // The bytes are taken as a float, so v must point to one. A null v or a foreign id leaves
        // the value unchanged.
        if (id == 0 && v) std::memcpy(&value, v, sizeof value);
    }
    void formatParameterValue(std::int32_t, const void* v, char* out, std::size_t size) override {
        static const char* const names[] = {"none", "ModWhl", "PitchW"};
        float f = 0.0f;
        std::memcpy(&f, v, sizeof f);
        // Adding 0.5 before the cast rounds to the nearest entry: 0.6 becomes 1.1 and then 1,
        // "ModWhl". An index outside 0 to 2 gives an empty string instead of reading past the
        // table.
        const int i = static_cast<int>(f + 0.5f);
        std::snprintf(out, size, "%s", i >= 0 && i < 3 ? names[i] : "");
    }
    ParameterInfo selector;
    float value = 0.0f;
};

class Backdrop : public AM_ViewControl {
public:
    Backdrop(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        setContainer(true);
    }
    const char* getTypeName() const override { return "Backdrop"; }
    void paint(AM_Context& context) override {
        // The colour is written as RGBA, while the screenshots hold ARGB, so the checks below look
        // for 0xFF203040.
        context.setColourHex(0x203040FFu);
        context.fillRect(bounds);
    }
};

TEST(PatchCableWindow, ADragFromAnOutputJackConnectsAndDrawsTheCable) {
    std::string why;
    ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 240, h = 160;
    const Window parent = host.makeWindow(w, h);
    // Declared outside the inner block so that it outlives the manager, which holds a pointer to
    // it.
    SelectorInterface vi;
    {
        // The inner block ends the manager's life before the window count is checked.
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        manager->initialize(AM_Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        auto* top = new Backdrop(manager.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)});
        manager->registerControl(top, nullptr);
        auto* out = new AM_View_WireOut(manager.get(), {20, 30, 24, 24});
        auto* in = new AM_View_WireIn(manager.get(), {190, 30, 24, 24});
        // The part after "@" must match one of the selector's names: "ModWhl" is entry 1, the
        // value expected after the drag.
        out->setName("Wire@ModWhl");
        for (AM_ViewControl* jack : {static_cast<AM_ViewControl*>(out), static_cast<AM_ViewControl*>(in)}) {
            top->addChild(jack, AM_ViewControl::kAllLayers, false);
            jack->setScriptPersistent(false);
        }
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        // This ties the input jack to the selector, so a connection made with the mouse ends up in
        // vi.value.
        in->connectParameterPort(AM_View_WireIn::kPortSource, &vi.selector);

        ASSERT_TRUE(manager->openWindow());
        AM_WindowsWindow* window = manager->getWindow();
        const Window xid = AM_X11::toWindow(window->getHandle());
        AM_X11::Backend* backend = AM_X11::Backend::instance();
        // Opening does not mean that the server has mapped the window yet. Input and screenshots
        // wait until it is viewable, for at most 3 seconds.
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        // Kept outside the lambda so that later checks and the PNG can use the last picture taken.
        decltype(host.pixels(xid, w, h)) pixels;
        // Each poll advances the timers by one interval and takes a new picture. The size is
        // tested first because a failed grab could be shorter, and pixelAt would then read outside
        // it.
        const auto showsAt = [&](int x, int y, auto test) {
            return backend->waitUntil(
                [&] {
                    win32::advanceTimers(window->getTimerInterval());
                    pixels = host.pixels(xid, w, h);
                    return pixels.size() == static_cast<std::size_t>(w * h) &&
                           test(ktest::pixelAt(pixels, w, x, y));
                },
                3000);
        };
        // The cable's lowest point, halfway between the jacks.
        AM_Point path[64];
        // The end points are the jack centres: 20 + 24 / 2 = 32 and 190 + 24 / 2 = 202, both at y
        // 30 + 24 / 2 = 42.
        const int n = AM_computeWirePath(path, {32, 42}, {202, 42});
        ASSERT_GT(n, 2);
        // Screen y grows downwards, so the lowest point of the cable is the one with the largest
        // y.
        AM_Point low = path[0];
        for (int i = 0; i < n; ++i)
            if (path[i].y > low.y) low = path[i];
        const int sx = static_cast<int>(low.x), sy = static_cast<int>(low.y);
        // The bare backdrop must be seen here first; otherwise the colour change after the drag
        // would prove nothing.
        ASSERT_TRUE(showsAt(sx, sy, [](uint32_t p) { return p == 0xFF203040u; }));

        host.sendButton(xid, ButtonPress, Button1, 32, 42);
        // The drag goes through a point away from both jacks before it reaches the input. Motion
        // and release carry Button1Mask because X reports the button state from just before the
        // event.
        host.sendMotion(xid, 120, 90, Button1Mask);
        host.sendMotion(xid, 202, 42, Button1Mask);
        host.sendButton(xid, ButtonRelease, Button1, 202, 42, Button1Mask);
        ASSERT_TRUE(backend->waitUntil([&] { return vi.value == 1.0f; }, 3000));
        EXPECT_EQ(in->getSourceJack(), out);
        // The default theme's cable colours over the dark backdrop (see-through by default).
        EXPECT_TRUE(showsAt(sx, sy, [](uint32_t p) { return p != 0xFF203040u && (p & 0xff) > 0x60; }))
            << std::hex << ktest::pixelAt(pixels, w, sx, sy);
        // This reads the picture left by the last showsAt call. The point lies above both jacks,
        // whose top edge is at y 30.
        EXPECT_EQ(ktest::pixelAt(pixels, w, 120, 10), 0xFF203040u) << "above the cable the backdrop shows";
        EXPECT_FALSE(ktest::writePng("patch-cables-window", pixels.data(), w, h, w).empty());

        // beforeDelete has to run while the manager still exists; after the reset, the control and
        // window pointers taken above must not be used.
        manager->beforeDelete();
        manager.reset();
    }
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 0);
    // X destroys a window's children with it, so the parent goes last, after the count has shown
    // that the editor closed its own window.
    XDestroyWindow(host.dpy, parent);
}

} // namespace
