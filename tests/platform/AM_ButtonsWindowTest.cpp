// The on-off buttons in a real editor window under a private Xvfb: a toggle, a momentary button, a
// group of three and a pane switch, clicked with synthetic X events and read back from the server
// before and after; then the help menu's revision number, read from the clipboard by another client.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
// The project's headers come before Xlib's too.
#include <gtest/gtest.h>

#include "controls/AM_View_Button.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/ViewInterfaceRig.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"

#include "BackendTest.h"
#include "XHost.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Puts each kind of button in one window and drives it the way a user would: events go in through
// the X server, and the results come back both as pixels and as parameter values in a test engine.
// Port 0 of a button ties it to its parameter, except for the group members, which reach theirs
// through a master button. The steps run in a fixed order and build on each other, so the toggle
// lit in the first step is still expected lit in the last. Pixel checks made outside the polling
// helper look at the frame that helper captured last.
constexpr std::uint32_t kButtonsWindowBack = 0x202326FFu, kButtonsWindowPanel = 0x303438FFu,
                        kButtonsWindowEdge = 0x8A9099FFu, kButtonsWindowLit = 0x4FC36BFFu,
                        kButtonsWindowPane = 0xC08030FFu;

// X reads back 0xAARRGGBB.
std::uint32_t buttonsWindowRead(std::uint32_t rgba) {
    // The shift drops the alpha byte and moves the colour down, then full alpha is put on top:
    // 0x4FC36BFF becomes 0x004FC36B and then 0xFF4FC36B. The shift binds tighter than the or, so
    // no brackets are needed.
    return 0xFF000000u | rgba >> 8;
}

// Fills its bounds with one colour: the window's background and the switched pane.
class ButtonsWindowFill : public AM_ViewControl {
public:
    ButtonsWindowFill(AM_IViewMan* manager, const AM_Rect& rect, std::uint32_t rgba)
        : AM_ViewControl(manager, rect), fill(rgba) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "ButtonsWindowFill"; }
    void paint(AM_Context& context) override {
        context.setColourHex(fill);
        context.fillRect(bounds);
    }
    std::uint32_t fill;
};

// An integer parameter from 0 to hi. Toggle gets 3 as its upper end although its button's on value
// is 2, so a button that wrote the maximum or a plain 1 would be caught.
ParameterInfo buttonsWindowParameter(const char* name, float hi) {
    return ParameterInfo(name, name, AM_ParamKind::kInteger, 0, hi, 0, "");
}

class ButtonsWindowTest : public ktest::BackendTest {};

TEST_F(ButtonsWindowTest, ClicksSwitchToggleMomentaryGroupAndPaneAndTheRevisionReachesTheClipboard) {
    ktest::XHost host;
    ASSERT_NE(host.dpy, nullptr);
    const int w = 260, h = 130;
    const Window parent = host.makeWindow(w, h);

    ktest::TestEngine engine;
    // The module is called "Bw: Buttons", while the lookups further down use just "Bw", the part
    // before the colon.
    engine.build = [](ktest::TestEngine& e) {
        e.addModule(
            new ktest::TestModule(&e, "Bw: Buttons",
                                  {buttonsWindowParameter("Toggle", 3), buttonsWindowParameter("Push", 1),
                                   buttonsWindowParameter("Group", 3), buttonsWindowParameter("Pane", 1)}));
    };
    engine.engage();
    kgui::EngineViewInterface vi(engine);
    vi.prepare();
    {
        // The manager lives in its own block, inside the lifetime of the engine and the view
        // interface it points to, and it is gone before the window count is checked at the end.
        auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        manager->initialize(AM_Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        auto colour = [&](const char* name, std::uint32_t rgba) {
            auto* c = new AM_Colour(manager.get(), name, rgba);
            manager->addColour(c);
            return c;
        };
        AM_Colour* panel = colour("bwPanel", kButtonsWindowPanel);
        AM_Colour* edge = colour("bwEdge", kButtonsWindowEdge);
        AM_Colour* lit = colour("bwLit", kButtonsWindowLit);

        auto* top = new ButtonsWindowFill(manager.get(), {0, 0, static_cast<float>(w), static_cast<float>(h)},
                                          kButtonsWindowBack);
        top->setContainer(true);
        manager->registerControl(top, nullptr);
        // Adds a button to the background and gives it its colours: slot 0 fills it while off,
        // slot 1 draws the border and slot 3 fills it while on. A null parameter leaves port 0
        // unconnected, as the group members need.
        auto button = [&](const AM_Rect& r, const char* parameter, float onValue) {
            auto* b = new AM_View_Button(manager.get(), r);
            top->addChild(b, AM_ViewControl::kAllLayers, false);
            b->setColour(panel, 0), b->setColour(edge, 1), b->setColour(nullptr, 2), b->setColour(lit, 3);
            b->setOnValue(onValue);
            if (parameter) b->connectParameterPort(0, vi.findParameterByName("Bw", parameter));
            return b;
        };
        AM_View_Button* toggle = button({10, 10, 50, 24}, "Toggle", 2.0f);
        AM_View_Button* push = button({70, 10, 50, 24}, "Push", 1.0f);
        push->setPushOnly(true);
        // The master has an empty rectangle and is hidden below; it only holds the connection to
        // Group. Its members have no parameter of their own, and a click on one must write that
        // member's on value through the master.
        AM_View_Button* master = button({0, 0, 0, 0}, "Group", 0.0f);
        master->setMaster(true);
        AM_View_Button* members[3];
        for (int i = 0; i < 3; ++i) {
            // The left edges are 10, 65 and 120 and the on values 1, 2 and 3. With a width of 50
            // the centres are at x 35, 90 and 145, which are the points clicked and read below.
            members[i] = button({10.0f + 55.0f * static_cast<float>(i), 50, 50, 24}, nullptr,
                                static_cast<float>(i + 1));
            members[i]->setMasterButton(master);
        }
        auto* pane = new ButtonsWindowFill(manager.get(), {190, 50, 60, 70}, kButtonsWindowPane);
        top->addChild(pane, AM_ViewControl::kAllLayers, false);
        AM_View_Button* paneButton = button({190, 10, 60, 24}, "Pane", 1.0f);
        // The whole tree is shown first and the master and the pane are hidden after it, so these
        // two start out hidden.
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        master->setVisible(false, AM_ViewControl::kAllLayers, false);
        pane->setVisible(false, AM_ViewControl::kAllLayers, false);
        paneButton->setClientPane(pane);
        top->setScriptPersistent(false);

        ASSERT_TRUE(manager->openWindow());
        AM_WindowsWindow* window = manager->getWindow();
        const Window xid = AM_X11::toWindow(window->getHandle());
        // The window must be mapped before its pixels can be read or clicks mean anything, and the
        // server does that in its own time.
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        std::vector<std::uint32_t> pixels;
        // Polls for up to 3000 ms until one pixel has the wanted colour. Each try moves the
        // window's timers on by one interval, since repainting and the momentary button's release
        // depend on ticks, and then refreshes the shared pixels. The size is compared first so
        // that a failed or short capture is not indexed.
        const auto shows = [&](int x, int y, std::uint32_t rgba) {
            return backend->waitUntil(
                [&] {
                    win32::advanceTimers(window->getTimerInterval());
                    pixels = host.pixels(xid, w, h);
                    return pixels.size() == static_cast<std::size_t>(w * h) &&
                           ktest::pixelAt(pixels, w, x, y) == buttonsWindowRead(rgba);
                },
                3000);
        };
        const auto click = [&](int x, int y) {
            host.sendButton(xid, ButtonPress, Button1, x, y);
            host.sendButton(xid, ButtonRelease, Button1, x, y);
        };

        // Before: everything off, the pane hidden.
        ASSERT_TRUE(shows(255, 125, kButtonsWindowBack));
        // The toggle covers x 10 to 60 and y 10 to 34, so (35, 22) is its middle and (10, 22) lies
        // on its left border.
        EXPECT_EQ(ktest::pixelAt(pixels, w, 35, 22), buttonsWindowRead(kButtonsWindowPanel));
        EXPECT_EQ(ktest::pixelAt(pixels, w, 10, 22), buttonsWindowRead(kButtonsWindowEdge)) << "the border";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ktest::pixelAt(pixels, w, 35 + 55 * i, 62), buttonsWindowRead(kButtonsWindowPanel))
                << i;
        // The point lies inside the pane's rectangle, x 190 to 250 and y 50 to 120, and well below
        // the pane's button, so only the pane can change it.
        EXPECT_EQ(ktest::pixelAt(pixels, w, 220, 100), buttonsWindowRead(kButtonsWindowBack))
            << "pane hidden";

        click(35, 22);
        EXPECT_TRUE(shows(35, 22, kButtonsWindowLit)) << "the toggle lights";
        EXPECT_EQ(engine.getParameterValue(vi.idOf("Bw", "Toggle"), false), 2.0f);

        // Press and release are sent separately here, because the lit state has to be seen while
        // the button is down.
        host.sendButton(xid, ButtonPress, Button1, 95, 22);
        EXPECT_TRUE(shows(95, 22, kButtonsWindowLit)) << "the momentary button while held";
        host.sendButton(xid, ButtonRelease, Button1, 95, 22);
        EXPECT_TRUE(shows(95, 22, kButtonsWindowPanel)) << "and off again after its ticks";
        EXPECT_EQ(engine.getParameterValue(vi.idOf("Bw", "Push"), false), 0.0f);

        click(90, 62);
        EXPECT_TRUE(shows(90, 62, kButtonsWindowLit)) << "member 2";
        // Read from the same frame in which member 2 was found lit, so this shows that the other
        // two are off at that moment.
        EXPECT_EQ(ktest::pixelAt(pixels, w, 35, 62), buttonsWindowRead(kButtonsWindowPanel));
        EXPECT_EQ(ktest::pixelAt(pixels, w, 145, 62), buttonsWindowRead(kButtonsWindowPanel));
        EXPECT_EQ(engine.getParameterValue(vi.idOf("Bw", "Group"), false), 2.0f);

        click(220, 22);
        EXPECT_TRUE(shows(220, 100, kButtonsWindowPane)) << "the pane shows";
        EXPECT_EQ(ktest::pixelAt(pixels, w, 220, 22), buttonsWindowRead(kButtonsWindowLit))
            << "its button lit";
        EXPECT_EQ(ktest::pixelAt(pixels, w, 35, 22), buttonsWindowRead(kButtonsWindowLit))
            << "the toggle stays on";
        EXPECT_FALSE(ktest::writePng("buttons", pixels.data(), w, h, w).empty());

        // "Copy Revision Number" of the help menu: a text item for every other program.
        toggle->handleEditCommand(0, 0, 0, true, 626u << 16 | 5u, nullptr);
        // A client with its own connection, so the text has to pass through the X selection and
        // cannot be taken from the manager's memory.
        ktest::XPeer peer;
        EXPECT_EQ(peerRead(peer, "UTF8_STRING"), "13510");
        EXPECT_EQ(manager->getClipboardKinds(), (std::set<int32_t>{23}));

        // The manager is told first and destroyed second; the parent window goes last, when the
        // editor window inside it is already gone.
        manager->beforeDelete();
        manager.reset();
    }
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 0);
    XDestroyWindow(host.dpy, parent);
}

} // namespace
