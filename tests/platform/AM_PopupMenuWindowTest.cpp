// The popup menu in real windows under the private Xvfb: a click on a visible item answers that
// item's number, Escape answers 0 with the main menu's record; the menu ends either way and no
// window stays behind.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "BackendTest.h"
#include "WindowFont.h"
#include "XHost.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/MenuRecorder.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11PopupMenu.h"

#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Recorder = ktest::MenuRecorder;

// A button press and release at a root point, sent to the window that holds the grab.
void clickAt(ktest::XHost& host, Window to, int rootX, int rootY) {
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.window = to;
        e.xbutton.root = host.root();
        e.xbutton.button = Button1;
        e.xbutton.x_root = rootX, e.xbutton.y_root = rootY;
        e.xbutton.same_screen = True;
        XSendEvent(host.dpy, to, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XSync(host.dpy, False);
}

void moveTo(ktest::XHost& host, Window to, int rootX, int rootY) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = to;
    e.xmotion.root = host.root();
    e.xmotion.x_root = rootX, e.xmotion.y_root = rootY;
    e.xmotion.same_screen = True;
    XSendEvent(host.dpy, to, False, PointerMotionMask, &e);
    XSync(host.dpy, False);
}

class PopupMenuWindowTest : public ktest::BackendTest {
protected:
    void SetUp() override {
        ktest::BackendTest::SetUp();
        if (HasFatalFailure()) return;
        XWarpPointer(backend->display(), 0, backend->root(), 0, 0, 0, 0, 200, 150);
        XSync(backend->display(), False);
    }
    void TearDown() override {
        AM_X11::PopupMenu::setOpenedHook(nullptr);
        ktest::BackendTest::TearDown();
    }

    // A main menu with a sub-menu, a disabled item, an item hidden in the normal mode before the
    // third visible item, a separator and a last item.
    void build(Recorder& m) {
        m.createMainMenu(nullptr, 0, 0, 55);
        const int32_t sub = m.addMenuSubMenu(0, "More", nullptr, false);                     // 1
        m.addMenuItem(sub, 0x10005, "Inner", nullptr, AM_ViewMenuItem::kChecked, nullptr);   // 2
        m.addMenuItem(sub, 0x20005, "Second", nullptr, 0, nullptr);                          // 3
        m.addMenuItem(0, 0x30005, "Disabled", nullptr, AM_ViewMenuItem::kDisabled, nullptr); // 4
        m.addMenuItem(0, 0x40005, "Hidden", nullptr, 0x800000, nullptr);                     // 5
        m.addMenuItem(0, 0x50005, "Pick &me", nullptr, AM_ViewMenuItem::kChecked, nullptr);  // 6
        m.addMenuItem(0, 0, "-", nullptr, AM_ViewMenuItem::kSeparator, nullptr);             // 7
        m.addMenuItem(0, 0x60005, "Last", nullptr, 0, nullptr);                              // 8
    }

    ktest::WindowFont font;
};

TEST_F(PopupMenuWindowTest, AClickOnTheThirdVisibleItemAnswersItsNumberAndEscapeAnswersNothing) {
    ktest::XHost host;
    AM_View_Interface vi;
    Recorder m(&vi);
    build(m);
    const int live = backend->liveResources();
    int calls = 0;
    std::vector<uint32_t> shot;
    int shotW = 0, shotH = 0;
    AM_X11::PopupMenu::setOpenedHook([&](const AM_X11::PopupView& view) {
        ++calls;
        const auto& main = view.levels[0];
        if (view.levels.size() == 1 && calls == 1) {
            EXPECT_EQ(main.rows.size(), 5u) << "More, Disabled, Pick, separator, Last";
            const auto& more = main.rows[0];
            moveTo(host, main.window, more.x + 20, more.y + more.height / 2); // hover opens the sub-menu
            return;
        }
        if (view.levels.size() == 2 && shot.empty()) {
            // Both windows side by side, as they stand on the screen.
            const auto& subLevel = view.levels[1];
            const int left = main.rows[0].x, top = std::min(main.rows[0].y, subLevel.rows[0].y) - 4;
            shotW = subLevel.rows[0].x + subLevel.width - left;
            shotH = std::max(main.height, subLevel.height) + 8;
            shot.assign(static_cast<std::size_t>(shotW * shotH), 0xFFFFFFFFu);
            for (const auto* l : {&main, &subLevel}) {
                const auto p = host.pixels(l->window, l->width, l->height);
                const int ox = l->rows[0].x - left, oy = l->rows[0].y - 4 - top;
                for (int y = 0; y < l->height && !p.empty(); ++y)
                    for (int x = 0; x < l->width; ++x)
                        if (oy + y < shotH && ox + x < shotW)
                            shot[static_cast<std::size_t>((oy + y) * shotW + ox + x)] =
                                p[static_cast<std::size_t>(y * l->width + x)];
            }
            const auto& pick = main.rows[2];
            clickAt(host, main.window, pick.x + 30, pick.y + pick.height / 2);
        }
    });
    EXPECT_FALSE(m.showPopupMenu(0, 0));
    ASSERT_EQ(m.results.size(), 1u);
    EXPECT_EQ(m.results[0].number, 6) << "the hidden item before it keeps its number";
    EXPECT_EQ(m.results[0].command, 0x50005);
    EXPECT_EQ(m.results[0].text, "Pick &me");
    EXPECT_EQ(m.ends, 1);
    EXPECT_EQ(backend->liveResources(), live) << "every popup window is gone";
    ASSERT_FALSE(shot.empty());
    EXPECT_FALSE(ktest::writePng("popup-menu", shot.data(), shotW, shotH, shotW).empty());

    build(m);
    AM_X11::PopupMenu::setOpenedHook(
        [&](const AM_X11::PopupView& view) { host.sendKey(view.levels[0].window, XK_Escape); });
    EXPECT_FALSE(m.showPopupMenu(0, 0));
    ASSERT_EQ(m.results.size(), 2u);
    EXPECT_EQ(m.results[1].number, 0);
    EXPECT_EQ(m.results[1].command, 55) << "the main menu's record";
    EXPECT_EQ(m.results[1].text, "MainMenu");
    EXPECT_EQ(m.ends, 2);

    build(m);
    AM_X11::PopupMenu::setOpenedHook([&](const AM_X11::PopupView& view) {
        clickAt(host, view.levels[0].window, 5, 5); // outside the menu
    });
    m.showPopupMenu(0, 0);
    ASSERT_EQ(m.results.size(), 3u);
    EXPECT_EQ(m.results[2].number, 0);
    EXPECT_EQ(backend->liveResources(), live);

    // The mnemonic of "&m" chooses its item by key.
    build(m);
    AM_X11::PopupMenu::setOpenedHook(
        [&](const AM_X11::PopupView& view) { host.sendKey(view.levels[0].window, XK_m); });
    m.showPopupMenu(0, 0);
    ASSERT_EQ(m.results.size(), 4u);
    EXPECT_EQ(m.results[3].number, 6);
}

TEST_F(PopupMenuWindowTest, AMenuOpensWithItsPreselectedItemHighlightedSoEnterChoosesIt) {
    ktest::XHost host;
    AM_View_Interface vi;
    Recorder m(&vi);
    struct Case {
        int32_t preselect;  // the table's item
        int highlightedRow; // the visible row of the main menu, -1 none
        int32_t chosen;     // what Enter answers
    };
    // Rows: More, Disabled, Pick, separator, Last. A disabled item is never highlighted.
    for (const Case& c : {Case{8, 4, 8}, Case{6, 2, 6}, Case{0, -1, 0}, Case{4, -1, 0}}) {
        build(m);
        m.preselectMenuItem(c.preselect);
        int highlighted = -2;
        AM_X11::PopupMenu::setOpenedHook([&](const AM_X11::PopupView& view) {
            if (highlighted == -2) highlighted = view.levels[0].highlighted;
            host.sendKey(view.levels[0].window, highlighted >= 0 ? XK_Return : XK_Escape);
        });
        const std::size_t before = m.results.size();
        m.showPopupMenu(0, 0);
        ASSERT_EQ(m.results.size(), before + 1) << c.preselect;
        EXPECT_EQ(highlighted, c.highlightedRow) << c.preselect;
        EXPECT_EQ(m.results.back().number, c.chosen) << c.preselect;
    }
}

} // namespace
