// The text input's native windows under the private Xvfb: the inline edit field over a control in
// the editor window (typing, Return, a click elsewhere, Escape, pointer and paint around it) and
// the dialog windows ("Enter Text" typed into and confirmed, "Preset exists" answered by a click).
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "WindowFont.h"
#include "XHost.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Context.h"
#include "graphics/PngWriter.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/TextInputControl.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11Dialog.h"
#include "sdk/win32/Timers.h"
#include "support/TextInk.h"

#include <X11/keysym.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A control painted in one flat colour, so that a single pixel tells which control, or the text
// field, lies on top at that point. It also counts the presses that reach it.
class FillControl : public ktest::TextInputControl {
public:
    FillControl(AM_IViewMan* m, const AM_Rect& r, uint32_t rgba)
        : ktest::TextInputControl(m, r), fill(rgba) {}
    void paint(AM_Context& context) override {
        context.setColourHex(fill);
        context.fillRect(bounds);
    }
    bool mouseDown(float, float, uint32_t) override {
        ++presses;
        return true;
    }
    uint32_t fill;
    int presses = 0;
};

// Builds an editor window inside a host window, with a background control and the text input's
// target on it. Keys and clicks are sent through the host's own X connection.
class TextInputWindowTest : public ::testing::Test {
protected:
    static constexpr int w = 300, h = 200;
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
        // The host window must exist first, since the manager is given its handle and opens the
        // editor inside it.
        parent = host.makeWindow(w, h);
        manager = std::make_unique<AM_AGG_ViewMan>(&vi, AM_X11::toHandle(parent), nullptr);
        manager->initialize(AM_Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        auto* top = new FillControl(manager.get(), {0, 0, w, h}, 0x304050FFu);
        top->setContainer(true);
        manager->registerControl(top, nullptr);
        // Covers x from 40 to 159 and y from 40 to 63. The checks on the field's place and on the
        // pixels below rest on these numbers.
        target = new FillControl(manager.get(), {40, 40, 120, 24}, 0xE0A020FFu);
        top->addChild(target, AM_ViewControl::kAllLayers, false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        ASSERT_TRUE(manager->openWindow());
        xid = AM_X11::toWindow(manager->getWindow()->getHandle());
        backend = AM_X11::Backend::instance();
        // A window is mapped asynchronously, so the test waits until the server reports it
        // viewable before it sends input.
        ASSERT_TRUE(backend->waitUntil([&] { return host.viewable(xid); }, 3000));
        tick();
    }
    void TearDown() override {
        // The hook is static and may hold a lambda that captures this fixture, so it is cleared
        // before anything it refers to goes away.
        AM_X11::X11Dialogs::setShownHook(nullptr);
        // The manager is told first and then destroyed, and the host window goes last because the
        // editor's window lives inside it.
        if (manager) manager->beforeDelete();
        manager.reset();
        XDestroyWindow(host.dpy, parent);
        XSync(host.dpy, False);
    }
    // Moves the timers on by one interval of the editor window, which lets its periodic work run
    // without waiting for real time.
    void tick() { win32::advanceTimers(manager->getWindow()->getTimerInterval()); }
    // Each dialog shown: its window and its items' places.
    void watchDialogs() {
        AM_X11::X11Dialogs::setShownHook(
            [this](Window window, const std::vector<AM_X11::X11Dialogs::ItemPlace>& p) {
                // The places are copied, so they stay usable after the hook has returned.
                shown = window;
                places = p;
            });
    }
    Window shown = 0;
    std::vector<AM_X11::X11Dialogs::ItemPlace> places;
    // Waits for a condition while the backend handles X events, with a timer step before each
    // check. Results that need both an event and a tick, such as the end of an input, would not
    // come from pumping events alone.
    bool until(const std::function<bool()>& done) {
        return backend->waitUntil(
            [&] {
                tick();
                return done();
            },
            3000);
    }
    // Asked for anew at each use, because the field's window is gone after an input ends and the
    // next input opens another.
    Window field() const { return AM_X11::toWindow(manager->getEditWindow()); }
    void type(const char* keys) {
        // Each character is used as the name of its own keysym. That works for letters and digits,
        // while punctuation has names such as "period" and would give no key.
        for (const char* k = keys; *k; ++k)
            host.sendKey(field(), XStringToKeysym(std::string(1, *k).c_str()));
    }

    ktest::WindowFont font;
    ktest::XHost host;
    Window parent = 0, xid = 0;
    AM_View_Interface vi;
    std::unique_ptr<AM_AGG_ViewMan> manager;
    FillControl* target = nullptr;
    AM_X11::Backend* backend = nullptr;
};

TEST_F(TextInputWindowTest, TheInlineFieldTakesTypingAndEndsByReturnClickOrEscape) {
    char buffer[32] = "old";
    manager->beginTextInput(target, 32, buffer, nullptr, 0);
    ASSERT_NE(field(), 0u);
    EXPECT_EQ(host.parentOf(field()), xid);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(host.dpy, field(), &a));
    // The field is as wide as its control but covers rows 41 to 61 of the control's 40 to 63. The
    // control's colour therefore still shows at row 63, which a pixel check below uses.
    EXPECT_EQ(a.x, 40);
    EXPECT_EQ(a.y, 41);
    EXPECT_EQ(a.width, 120);
    EXPECT_EQ(a.height, 21);
    ASSERT_TRUE(until([&] { return host.viewable(field()); }));

    type("12"); // the selected "old" goes with the first key
    ASSERT_TRUE(until([&] { return manager->getEditText() == "12"; })) << manager->getEditText();
    // Inside the field the pointer is not the editor's; a full repaint leaves the field alone.
    host.sendButton(field(), ButtonPress, Button1, 20, 10); // the field's own press
    host.sendButton(field(), ButtonRelease, Button1, 20, 10);
    AM_Point inside{60, 50};
    // The point 60, 50 lies inside the control too, so without the area kept free for the field
    // the control would take the press and count it.
    EXPECT_FALSE(manager->handleMouseDown(inside, 0));
    manager->handleMouseUp(inside);
    manager->redrawAll();
    backend->dispatchPending();
    EXPECT_EQ(target->presses, 0);
    EXPECT_NE(field(), 0u);
    const auto pixels = host.pixels(xid, w, h);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
    // The fill colours are written with alpha last and the pixels are read with alpha first, so
    // 0xE0A020FF appears as 0xFFE0A020. The point 150, 52 is in the field to the right of the
    // short text.
    EXPECT_EQ(ktest::pixelAt(pixels, w, 150, 52), 0xFFFFFFFFu)
        << "the field's white, not the control's paint";
    EXPECT_EQ(ktest::pixelAt(pixels, w, 150, 63), 0xFFE0A020u) << "the control below the field";
    EXPECT_EQ(ktest::pixelAt(pixels, w, 250, 150), 0xFF304050u);
    EXPECT_FALSE(ktest::writePng("inline-text-field", pixels.data(), w, h, w).empty());

    host.sendKey(field(), XK_Return);
    // The control is told of each end, so the size of ends also shows that one input ended exactly
    // once.
    ASSERT_TRUE(until([&] { return target->ends.size() == 1; }));
    EXPECT_STREQ(buffer, "12");
    EXPECT_FALSE(target->ends[0].cancelled);
    EXPECT_EQ(manager->getEditWindow(), nullptr);
    EXPECT_TRUE(host.children(xid).empty());
    // With the field closed the area withheld from the editor's pointer is empty again.
    EXPECT_EQ(manager->getInputExclusionRect().width, 0.0f);

    manager->beginTextInput(target, 32, buffer, nullptr, 0);
    ASSERT_TRUE(until([&] { return host.viewable(field()); }));
    // The "12" left by the first input is selected on opening, so one key replaces it and the
    // buffer can end as "x".
    type("x");
    ASSERT_TRUE(until([&] { return manager->getEditText() == "x"; }));
    // Sent to the editor window and not to the field, over the background control. A click
    // elsewhere confirms the text as Return does.
    host.sendButton(xid, ButtonPress, Button1, 250, 150); // elsewhere in the editor
    host.sendButton(xid, ButtonRelease, Button1, 250, 150);
    ASSERT_TRUE(until([&] { return target->ends.size() == 2; }));
    EXPECT_STREQ(buffer, "x");
    EXPECT_FALSE(target->ends[1].cancelled);

    manager->beginTextInput(target, 32, buffer, nullptr, 0);
    ASSERT_TRUE(until([&] { return host.viewable(field()); }));
    type("zz");
    ASSERT_TRUE(until([&] { return manager->getEditText() == "zz"; }));
    // The text in the field is already "zz" at this point, so an unchanged buffer proves that the
    // cancel dropped it.
    host.sendKey(field(), XK_Escape);
    ASSERT_TRUE(until([&] { return target->ends.size() == 3; }));
    EXPECT_STREQ(buffer, "x") << "Escape leaves the buffer";
    EXPECT_TRUE(target->ends[2].cancelled);
    EXPECT_TRUE(host.children(xid).empty());
}

TEST_F(TextInputWindowTest, DialogWindowsTakeTypingAndClicksOnTheirButtons) {
    watchDialogs();
    // Looks up an item in the places reported by the last dialog shown. An item that is not there
    // gives an empty place, not an error.
    const auto placeOf = [&](int32_t item) {
        for (const auto& p : places)
            if (p.item == item) return p;
        return AM_X11::X11Dialogs::ItemPlace{};
    };

    // The buffer uses plain line feeds, while the dialog's field holds CR and LF. The conversion
    // runs both ways, so "one\r\ntwo\r\n3" in the field comes back as "one\ntwo\n3".
    char buffer[64] = "one\ntwo";
    manager->requestTextInput(target, 64, buffer, nullptr, true);
    ASSERT_TRUE(until([&] { return shown != 0; }));
    // In this multi-line field Return inserts a line and does not confirm, which is why the dialog
    // has to be ended by its button.
    host.sendKey(shown, XK_Return); // a new line in the multi-line field
    host.sendKey(shown, XK_3);
    ASSERT_TRUE(until([&] {
        const auto* d = manager->getDialogWindow();
        return d && d->getItemText(1003) == std::string("one\r\ntwo\r\n3");
    }));
    const auto dialogPixels = host.pixels(shown, 320, 200);
    EXPECT_FALSE(ktest::writePng("enter-text-dialog", dialogPixels.data(), 320, 200, 320).empty());
    const auto ok = placeOf(1);
    // The reported place is the button's top left corner in the dialog window, and 5 pixels in
    // from it is clear of the edge.
    host.sendButton(shown, ButtonPress, Button1, ok.x + 5, ok.y + 5);
    host.sendButton(shown, ButtonRelease, Button1, ok.x + 5, ok.y + 5);
    ASSERT_TRUE(until([&] { return target->ends.size() == 1; }));
    EXPECT_STREQ(buffer, "one\ntwo\n3");
    EXPECT_FALSE(target->ends[0].cancelled);
    EXPECT_EQ(manager->getDialogWindow(), nullptr);

    // "Save Preset": the prefilled name is selected, so typing replaces it; Tab moves to the author
    // field, Escape is Cancel.
    shown = 0;
    manager->showSavePresetDialog("Main", "Glass Bells", 0);
    ASSERT_TRUE(until([&] { return shown != 0; }));
    // The keys go out without Shift, so the field receives lower case "key".
    for (const KeySym key : {XK_K, XK_E, XK_Y})
        host.sendKey(shown, key);
    ASSERT_TRUE(until([&] {
        const auto* d = manager->getDialogWindow();
        return d && d->getItemText(1003) == std::string("key");
    })) << "the typed name in place of the one shown";
    // Item 1003 is the name and 1005 the author. The letter arrives in 1005 only if Tab moved the
    // focus.
    host.sendKey(shown, XK_Tab);
    host.sendKey(shown, XK_J);
    ASSERT_TRUE(until([&] {
        const auto* d = manager->getDialogWindow();
        return d && d->getItemText(1005) == std::string("j");
    }));
    const auto savePixels = host.pixels(shown, 440, 424);
    EXPECT_FALSE(ktest::writePng("save-preset-dialog", savePixels.data(), 440, 424, 440).empty());
    // The name as the editor's own text path draws it (antialiased, the default face), inside
    // the field's frame.
    const auto name = placeOf(1003);
    ASSERT_EQ(savePixels.size(), 440u * 424u);
    ASSERT_GT(name.width, 2);
    // One pixel is left out on each side so that the field's frame does not count as ink. The
    // width check above keeps the inner width positive.
    const ktest::InkMap nameInk = ktest::inkOf(savePixels.data(), 440, name.x + 1, name.y + 1, name.width - 2,
                                               name.height - 2, 0xFFFFFFFFu);
    // Compares the drawn text with a reference rendering of the same word and allows a difference
    // below 0.05 instead of demanding equal pixels.
    EXPECT_LT(ktest::inkDifference(nameInk,
                                   ktest::referenceInk("key", nullptr, AM_X11::X11Dialogs::kTextSize, true)),
              0.05f);
    host.sendKey(shown, XK_Escape);
    ASSERT_TRUE(until([&] { return manager->getDialogWindow() == nullptr; }));
    EXPECT_FALSE(manager->isNativeDialogOpen());

    // The modal question runs its own loop: the click comes from the hook.
    AM_X11::X11Dialogs::setShownHook([&](Window window, const std::vector<AM_X11::X11Dialogs::ItemPlace>& p) {
        // askPresetExists does not return until it is answered, so the test cannot click after
        // calling it. The hook sends the click when the dialog is shown, and the question's own
        // loop then picks it up.
        for (const auto& place : p)
            if (place.item == 1006) {
                host.sendButton(window, ButtonPress, Button1, place.x + 5, place.y + 5);
                host.sendButton(window, ButtonRelease, Button1, place.x + 5, place.y + 5);
            }
    });
    // The button with item number 1006 gives the answer 2, and Escape in the next question gives
    // 0.
    EXPECT_EQ(manager->askPresetExists(), 2) << "Overwrite";
    AM_X11::X11Dialogs::setShownHook([&](Window window, const std::vector<AM_X11::X11Dialogs::ItemPlace>&) {
        host.sendKey(window, XK_Escape);
    });
    EXPECT_EQ(manager->askPresetExists(), 0) << "Escape is Cancel";
}

// At 150 % the "Save Preset" dialog is the editor's size: its window, its fields and its type grow
// by half, and a click lands on the item drawn there.
TEST_F(TextInputWindowTest, TheSavePresetDialogScalesWithTheEditor) {
    // The hook is set before the dialog opens, as the window and the places of its items are
    // reported when it is shown.
    watchDialogs();
    // Set before the dialog is opened, so the dialog is laid out at this scale from the start.
    manager->setGuiScale(1.5f);
    manager->showSavePresetDialog("Main", "Glass Bells", 0);
    ASSERT_TRUE(until([&] { return shown != 0; }));
    // The unscaled dialog is 440 by 424, and half as much again gives 660 by 636.
    EXPECT_EQ(host.size(shown), std::make_pair(660, 636));
    AM_X11::X11Dialogs::ItemPlace name{}, cancel{};
    for (const auto& p : places) {
        if (p.item == 1003) name = p;
        if (p.item == 2) cancel = p;
    }
    // The reported places are in scaled pixels: 12 * 1.5 = 18 for the left edge, 416 * 1.5 = 624
    // for the width and 24 * 1.5 = 36 for the height.
    EXPECT_EQ(name.x, 18);
    EXPECT_EQ(name.width, 624);
    EXPECT_EQ(name.height, 36);
    for (const KeySym key : {XK_K, XK_E, XK_Y})
        host.sendKey(shown, key);
    ASSERT_TRUE(until([&] {
        const auto* d = manager->getDialogWindow();
        return d && d->getItemText(1003) == std::string("key");
    }));
    const auto pixels = host.pixels(shown, 660, 636);
    ASSERT_EQ(pixels.size(), 660u * 636u);
    EXPECT_FALSE(ktest::writePng("save-preset-dialog-150", pixels.data(), 660, 636, 660).empty());
    const ktest::InkMap ink = ktest::inkOf(pixels.data(), 660, name.x + 1, name.y + 1, name.width - 2,
                                           name.height - 2, 0xFFFFFFFFu);
    // The reference is drawn at the scaled size rounded to a whole number. Text drawn at the
    // normal size and then stretched, or not enlarged at all, would differ in its ink.
    EXPECT_LT(
        ktest::inkDifference(
            ink, ktest::referenceInk("key", nullptr, std::round(AM_X11::X11Dialogs::kTextSize * 1.5f), true)),
        0.05f)
        << "the name in type half as large again";
    // The click is 4 pixels in from the button's bottom right corner. Hit testing that still used
    // the unscaled places would miss there, while a click near the top left might land by chance.
    host.sendButton(shown, ButtonPress, Button1, cancel.x + cancel.width - 4, cancel.y + cancel.height - 4);
    host.sendButton(shown, ButtonRelease, Button1, cancel.x + cancel.width - 4, cancel.y + cancel.height - 4);
    EXPECT_TRUE(until([&] { return manager->getDialogWindow() == nullptr; })) << "Cancel where it is drawn";
}

} // namespace
