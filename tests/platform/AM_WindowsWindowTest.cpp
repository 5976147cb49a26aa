// The editor window under a private Xvfb: embedding, painting, input, cursors, the shared class
// and closing, with a second X client as the host.
// GoogleTest ahead of Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "TestEditor.h"
#include "XHost.h"
#include "graphics/PngWriter.h"
#include "platform/AM_WindowInput.h"
#include "platform/AM_WindowsWindow.h"
#include "platform/x11/AM_X11Backend.h"
#include "sdk/win32/Timers.h"
#include "support/LogCapture.h"

#include <X11/keysym.h>
#include <filesystem>
#include <poll.h>

namespace {

using ktest::TestEditor;
using ktest::XHost;

Window xid(const AM_WindowsWindow& w) {
    return AM_X11::toWindow(w.getHandle());
}

// Waiting also handles the editor's events, so the condition may run many times and must bear
// repeating. With no window open there is no backend and nothing to pump, so the condition is
// tried just once.
bool pumpUntil(const std::function<bool()>& done, int ms = 3000) {
    AM_X11::Backend* b = AM_X11::Backend::instance();
    return b ? b->waitUntil(done, ms) : done();
}

// Lets the events sent so far arrive and be handled.
void settle() {
    if (AM_X11::Backend* b = AM_X11::Backend::instance()) {
        // The round trip makes the server work through our requests and brings in what it has
        // sent; False keeps those events in the queue. The condition after it is never true, so
        // events are handled for the whole 60 ms. Tests use this where they must show that
        // something did not happen, which no condition could wait for.
        XSync(b->display(), False);
        b->waitUntil([] { return false; }, 60);
    }
}

class WindowTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can use the host's
    // display without checking it. The host has its own connection, apart from the editor's:
    // syncing one says nothing about the other.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ktest::ensureXvfb(&why)) << why;
        ASSERT_NE(host.dpy, nullptr);
    }
    XHost host;
};

TEST_F(WindowTest, EmbedsIntoTheHostParentPaintsAndClosesWithoutTrace) {
    const int w = 320, h = 200;
    const Window parent = host.makeWindow(w, h);
    TestEditor editor(w, h);
    // Counted before the window exists, so the comparison at the end sees just the threads the
    // window brought and left behind.
    const std::size_t threads = ktest::threadCount();
    {
        AM_WindowsWindow window(w, h, AM_X11::toHandle(parent), &editor);
        ASSERT_TRUE(window.isOpen());
        EXPECT_EQ(host.parentOf(xid(window)), parent);
        ASSERT_TRUE(pumpUntil([&] { return host.viewable(xid(window)); }));
        ASSERT_TRUE(pumpUntil([&] { return editor.countdown == 10; })) << "no expose was painted";
        // The painted frame reaches the window a moment after the paint: wait for its centre.
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(pumpUntil([&] {
            // The pixels are kept outside the condition, so the checks below look at the very
            // frame that ended the wait. The size is tested first because a short read must not be
            // indexed.
            pixels = host.pixels(xid(window), w, h);
            return pixels.size() == static_cast<std::size_t>(w * h) &&
                   ktest::pixelAt(pixels, w, w / 2, h / 2) == 0xFF203040u;
        }));
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
        // The four corners have different colours, so a flipped picture or swapped colour channels
        // would fail at least one of these.
        EXPECT_EQ(ktest::pixelAt(pixels, w, 20, 20), 0xFFFF0000u);
        EXPECT_EQ(ktest::pixelAt(pixels, w, w - 20, 20), 0xFF00FF00u);
        EXPECT_EQ(ktest::pixelAt(pixels, w, 20, h - 20), 0xFF0000FFu);
        EXPECT_EQ(ktest::pixelAt(pixels, w, w - 20, h - 20), 0xFFFFFFFFu);
        EXPECT_EQ(ktest::pixelAt(pixels, w, w / 2, h / 2), 0xFF203040u);
        EXPECT_FALSE(ktest::writePng("editor-window", pixels.data(), w, h, w).empty());

        // A tick copies exactly what was drawn since the last one.
        editor.paintSquareOnNextTick(100, 60, 0xFFFF00FFu);
        // The timers are moved on by hand, one interval for one tick, so no real time has to pass.
        win32::advanceTimers(window.getTimerInterval());
        const auto after = host.pixels(xid(window), w, h);
        EXPECT_EQ(ktest::pixelAt(after, w, 120, 80), 0xFFFFFF00u);
        EXPECT_EQ(ktest::pixelAt(after, w, 99, 80), 0xFF203040u);
        EXPECT_GT(AM_X11::Backend::instance()->liveResources(), 0);
    }
    EXPECT_TRUE(host.children(parent).empty());
    // The backend lives as long as at least one window does. A pointer to it taken inside the
    // block above would be dangling here, which is why it is asked for afresh.
    EXPECT_EQ(AM_X11::Backend::instance(), nullptr) << "the connection outlived the last window";
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 0);
    EXPECT_EQ(win32::timerCount(), 0);
    EXPECT_EQ(ktest::threadCount(), threads);
    XDestroyWindow(host.dpy, parent);
}

TEST_F(WindowTest, TopLevelWithoutParent) {
    TestEditor editor(64, 48);
    AM_WindowsWindow window(64, 48, nullptr, &editor);
    ASSERT_TRUE(window.isOpen());
    // The direct parent is the root because no window manager runs on the private server; one
    // could put a frame window in between.
    EXPECT_EQ(host.parentOf(xid(window)), host.root());
}

TEST(AM_WindowInput, TimerIntervalFromRefreshRate) {
    // The expected values are 1000 / rate cut to whole milliseconds and held at 40 or below: 60
    // gives 16, while 24 would give 41 and is capped. A rate of 0 must give the cap too, not a
    // division by zero.
    const struct {
        int rate;
        uint32_t ms;
    } cases[] = {{0, 40}, {1, 40}, {24, 40}, {60, 16}, {75, 13}, {144, 6}, {360, 2}, {500, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(AM_WindowInput::timerIntervalMs(c.rate), c.ms) << c.rate;
}

TEST(AM_WindowInput, CoordinateHalvesAboveTheCutAreNegative) {
    // Just the low 16 bits count, and values above 32178 have 65536 taken off: 32179 becomes
    // -33357 and 0x1FFFF, cut to 65535, becomes -1. The cut is below 32768, so a plain conversion
    // to a signed 16-bit number would leave 32179 positive and fail.
    const struct {
        uint32_t half;
        int32_t value;
    } cases[] = {{0, 0}, {32178, 32178}, {32179, -33357}, {65535, -1}, {0x1FFFF, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(AM_WindowInput::clientCoordinate(c.half), c.value) << c.half;
    // Only a positive delta steps up; zero falls on the downward side.
    EXPECT_EQ(AM_WindowInput::wheelStep(0), -1.0f);
    EXPECT_EQ(AM_WindowInput::wheelStep(120), 1.0f);
    EXPECT_EQ(AM_WindowInput::wheelStep(-120), -1.0f);
}

TEST_F(WindowTest, SyntheticPressesFollowTheCoordinateRuleAndTheLatch) {
    TestEditor editor(200, 100);
    AM_WindowsWindow window(200, 100, nullptr, &editor);
    ASSERT_TRUE(window.isOpen());
    settle();
    // Sent events can carry positions far outside the window, which is just 200 wide here.
    const struct {
        int x;
        float expected;
    } cases[] = {{32178, 32178.0f}, {32179, -33357.0f}, {65535, -1.0f}, {15, 15.0f}};
    for (const auto& c : cases) {
        // Each round starts with an empty list, so the counts and the last press belong to this
        // round alone.
        editor.calls.clear();
        host.sendButton(xid(window), ButtonPress, Button1, c.x, 7, ShiftMask | ControlMask);
        host.sendButton(xid(window), ButtonRelease, Button1, c.x, 7);
        // Events of one client arrive in order, so once the release is recorded the press has been
        // handled too, and the latch is free for the next round.
        ASSERT_TRUE(pumpUntil([&] { return editor.count("up") == 1; })) << c.x;
        ASSERT_EQ(editor.count("down"), 1) << c.x;
        EXPECT_EQ(editor.last("down")->x, c.expected) << c.x;
        EXPECT_EQ(editor.last("down")->y, 7.0f);
        EXPECT_EQ(editor.last("down")->value, AM_WindowInput::kModShift | AM_WindowInput::kModControl);
    }

    // A taken press keeps the latch: a second press before the release does nothing.
    editor.calls.clear();
    // Taken after the loop, since each release in it ran a tick. Presses add none, so the one
    // release below must account for the whole difference.
    const int ticks = editor.ticks;
    host.sendButton(xid(window), ButtonPress, Button1, 10, 10);
    host.sendButton(xid(window), ButtonPress, Button3, 11, 11);
    settle();
    EXPECT_EQ(editor.count("down"), 1);
    EXPECT_EQ(AM_WindowsWindow::buttonLatch(), 1);
    // The second button never gets a release of its own: the first button's release is enough to
    // clear the latch.
    host.sendButton(xid(window), ButtonRelease, Button1, 12, 12);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("up") == 1; }));
    EXPECT_EQ(AM_WindowsWindow::buttonLatch(), 0);
    EXPECT_EQ(editor.ticks, ticks + 1) << "a release runs exactly one tick";

    // A press that arrives while one is handled (from inside the handler) does nothing.
    int nested = 0;
    // The counter lets the handler press again just once. Were the inner press wrongly let
    // through, the handler would run a second time and the count below would be 2, instead of the
    // calls nesting without end.
    editor.onDown = [&] {
        if (nested++ == 0) window.onButtonDown(1, 1, 0);
    };
    editor.calls.clear();
    window.onButtonDown(5, 5, 0);
    EXPECT_EQ(editor.count("down"), 1);
    // The taken press still holds the latch, which is shared by the windows of the process. It has
    // to be released here, or the next press would be ignored instead of refused.
    window.onButtonUp(5, 5);
    editor.onDown = nullptr;

    // A refused press clears the latch at once.
    editor.takePresses = false;
    // No release follows: refusing the press must clear the latch by itself, or later presses
    // would be lost.
    window.onButtonDown(5, 5, 0);
    EXPECT_EQ(AM_WindowsWindow::buttonLatch(), 0);
}

TEST_F(WindowTest, MovementWithAButtonHeldTicksAtOnce) {
    TestEditor editor(100, 100);
    AM_WindowsWindow window(100, 100, nullptr, &editor);
    settle();
    const int ticks = editor.ticks;
    host.sendMotion(xid(window), 30, 40);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("move") == 1; }));
    // The movement is already recorded at this point, so an unchanged count shows that a plain
    // movement leaves painting to the timer.
    EXPECT_EQ(editor.ticks, ticks);
    // The button is known from the state mask sent with the movement; no press came before it.
    host.sendMotion(xid(window), 31, 41, Button1Mask);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("move") == 2; }));
    EXPECT_EQ(editor.ticks, ticks + 1);
    EXPECT_EQ(editor.last("move")->x, 31.0f);
    EXPECT_EQ(AM_WindowsWindow::movementLatch(), 0);
}

// An idle pump reads nothing from the connection (one poll of its socket), yet every event gets
// through: one another client sends, one our own round trip has already taken off the socket into
// the library's queue, and one behind a request of ours not yet flushed.
TEST_F(WindowTest, AQuietConnectionIsNotReadAndEveryEventStillArrives) {
    TestEditor editor(100, 100);
    AM_WindowsWindow window(100, 100, nullptr, &editor);
    ASSERT_TRUE(window.isOpen());
    settle();
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    Display* ours = backend->display();
    // Gives the number of real reads in five pumps. The counter only grows, so the difference
    // belongs to those five; the two pumps before them use up reads that earlier events still
    // called for.
    const auto quietPumps = [&] {
        for (int i = 0; i < 2; ++i)
            AM_WindowsWindow::pumpEvents(); // what the last events asked for
        const uint64_t reads = backend->fullReads();
        for (int i = 0; i < 5; ++i)
            AM_WindowsWindow::pumpEvents();
        return backend->fullReads() - reads;
    };
    EXPECT_EQ(quietPumps(), 0u);

    host.sendMotion(xid(window), 30, 40);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("move") == 1; }));
    EXPECT_EQ(quietPumps(), 0u);

    host.sendMotion(xid(window), 31, 41);
    // While Xlib waits for the reply it moves whatever has arrived into its own queue. The socket
    // then looks idle though an event is waiting, so a pump that only polled the socket would miss
    // it.
    XSync(ours, False); // the round trip reads the motion off the socket
    pollfd p{ConnectionNumber(ours), POLLIN, 0};
    // A timeout of 0 makes poll answer at once, and 0 means nothing is readable. Without this
    // check the next step could pass through an ordinary socket read and prove nothing.
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the motion is still on the socket";
    // One pump, not a wait: the queued movement has to be handled by this very call.
    AM_WindowsWindow::pumpEvents();
    EXPECT_EQ(editor.count("move"), 2)
        << "an event already taken off the socket waits for the next real event";
    EXPECT_EQ(quietPumps(), 0u);

    // A request waiting in our output buffer: the pump flushes it, and its answer gets through.
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = xid(window);
    e.xmotion.root = DefaultRootWindow(ours);
    e.xmotion.x = 32, e.xmotion.y = 42;
    e.xmotion.same_screen = True;
    // Xlib only puts the request in its output buffer. Until that is flushed the server can't send
    // the event back, so a pump that merely watched the socket would wait in vain.
    XSendEvent(ours, xid(window), False, PointerMotionMask, &e);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("move") == 3; }));
    EXPECT_EQ(editor.last("move")->x, 32.0f);
    EXPECT_EQ(quietPumps(), 0u);
}

TEST_F(WindowTest, WheelButtonsGiveSteps) {
    TestEditor editor(100, 100);
    AM_WindowsWindow window(100, 100, nullptr, &editor);
    settle();
    // X reports wheel turns as presses of buttons 4 and 5. They become steps of +1 and -1 and must
    // not count as presses, or a wheel turn would take the latch.
    host.sendButton(xid(window), ButtonPress, Button4, 20, 30, ControlMask);
    host.sendButton(xid(window), ButtonPress, Button5, 21, 31);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("wheel") == 2; }));
    // Events keep the order they were sent in, so the first call is the one for button 4.
    EXPECT_EQ(editor.calls.front().step, 1.0f);
    EXPECT_EQ(editor.calls.front().value, AM_WindowInput::kModControl);
    EXPECT_EQ(editor.last("wheel")->step, -1.0f);
    EXPECT_EQ(editor.last("wheel")->x, 21.0f);
    EXPECT_EQ(editor.count("down"), 0);
}

TEST_F(WindowTest, KeysGoThroughTheKeyTable) {
    ktest::LogCapture log;
    TestEditor editor(100, 100);
    AM_WindowsWindow window(100, 100, nullptr, &editor);
    settle();
    host.sendKey(xid(window), XK_a);
    host.sendKey(xid(window), XK_F3);
    host.sendKey(xid(window), XK_Tab);
    host.sendKey(xid(window), XK_Left);
    ASSERT_TRUE(pumpUntil([&] { return editor.count("key") == 3; }));
    // Tab was sent before Left, so it had its turn before the third key was recorded. The extra
    // time lets a surplus key show up before the exact count is checked.
    settle();
    ASSERT_EQ(editor.count("key"), 3) << "Tab has no code";
    // The content gets the key table's codes, not X keysyms: XK_a is 97 and arrives as 65.
    EXPECT_EQ(editor.calls[0].value, 65);
    EXPECT_EQ(editor.calls[1].value, 115);
    EXPECT_EQ(editor.calls[2].value, 28);
    // A key without a code gives a non-zero answer, a key that has one gives 0.
    EXPECT_EQ(window.onKeyDown(AM_WindowInput::VK::kTab), 0xF00);
    EXPECT_EQ(window.onKeyDown('A'), 0);
    EXPECT_TRUE(log.contains("getCharcodeFromWindowsKey(65)"));
    EXPECT_TRUE(log.contains("WM_KEYDOWN 115"));
}

TEST_F(WindowTest, KeyboardFocusLetsTheContentPoll) {
    TestEditor editor(80, 60);
    AM_WindowsWindow window(80, 60, nullptr, &editor);
    // The server answers XSetInputFocus with a BadMatch error if the window is not viewable, so
    // the wait has to come first.
    ASSERT_TRUE(pumpUntil([&] { return host.viewable(xid(window)); }));
    XSetInputFocus(host.dpy, xid(window), RevertToParent, CurrentTime);
    XSync(host.dpy, False);
    EXPECT_TRUE(pumpUntil([&] { return editor.focusCount == 1; }));
}

TEST_F(WindowTest, CursorsByRecord) {
    TestEditor editor(100, 100);
    AM_WindowsWindow window(100, 100, nullptr, &editor);
    EXPECT_FALSE(window.onSetCursor()) << "no current cursor: default handling";
    AM_WindowCursor cursor;
    // The result of onSetCursor depends on there being a current cursor, not on a native one: this
    // system cursor has a name and a record but nothing native, and still counts as handled.
    cursor.createSystem(1);
    EXPECT_EQ(cursor.getName(), "DragMove");
    ASSERT_NE(cursor.getRecord(), nullptr);
    EXPECT_FALSE(cursor.getRecord()->hasNative());
    editor.cursor = &cursor;
    const int before = AM_X11::Backend::instance()->errorCount();
    EXPECT_TRUE(window.onSetCursor()) << "handled without a native cursor";
    AM_WindowCursor hand;
    hand.createSystem(7);
    EXPECT_EQ(hand.getName(), "PointingHand");
    EXPECT_TRUE(hand.getRecord()->hasNative());
    editor.cursor = &hand;
    EXPECT_TRUE(window.onSetCursor());
    // X errors arrive some time after the request that caused them, so they are given time to come
    // in before the count is compared.
    settle();
    EXPECT_EQ(AM_X11::Backend::instance()->errorCount(), before);
    AM_WindowCursor outside;
    // An index outside the known cursors gives an empty name, the same as a cursor never created.
    outside.createSystem(12);
    EXPECT_EQ(outside.getName(), "");
    AM_WindowCursor empty;
    EXPECT_EQ(empty.getName(), "");
    AM_WindowCursor drawn;
    // Without a graphic the name and the hotspot are still recorded, the hotspot cut to whole
    // numbers: 3.7 becomes 3 and 4.2 becomes 4.
    drawn.createFromGraphic("Custom", nullptr, 3.7f, 4.2f);
    EXPECT_EQ(drawn.getName(), "Custom");
    EXPECT_FALSE(drawn.getRecord()->hasNative()) << "no graphic, no native cursor";
    EXPECT_EQ(drawn.getRecord()->hotspotX, 3.0f);
    EXPECT_EQ(drawn.getRecord()->hotspotY, 4.0f);
    drawn.resize(16, 16);
    EXPECT_EQ(drawn.getName(), "Custom");
    EXPECT_EQ(drawn.getRecord()->width, 16.0f);
    // A cursor without a native one is rebuilt at the new size; a system one with a native is kept.
    const AM_WindowCursorRecord* kept = hand.getRecord();
    // The same address afterwards means the record was left alone. Where a resize does rebuild,
    // code must ask for the record again instead of keeping an older pointer.
    hand.resize(20, 20);
    EXPECT_EQ(hand.getRecord(), kept);
    cursor.resize(20, 20);
    EXPECT_EQ(cursor.getName(), "DragMove");
    EXPECT_TRUE(cursor.getRecord()->hasSize);
    editor.cursor = nullptr;
}

TEST_F(WindowTest, OneClassForAllWindowsOfTheProcess) {
    TestEditor a(50, 50), b(50, 50);
    // Held by pointers so that the older window can go first: the shared connection and class must
    // not depend on the window that set them up.
    auto first = std::make_unique<AM_WindowsWindow>(50, 50, nullptr, &a);
    EXPECT_EQ(AM_WindowsWindow::getClassName(), "com.tavr.Korvane.vst.window");
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    auto second = std::make_unique<AM_WindowsWindow>(50, 50, nullptr, &b);
    EXPECT_EQ(AM_X11::Backend::instance(), backend) << "the second window registers nothing new";
    EXPECT_EQ(AM_WindowsWindow::windowCount(), 2);
    // One counted resource for each window, so closing one must take the number down to 1.
    EXPECT_EQ(backend->liveResources(), 2);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(host.dpy, xid(*second), &hint));
    EXPECT_STREQ(hint.res_class, "com.tavr.Korvane.vst.window");
    // XGetClassHint allocates both strings, and each has to be freed by the caller.
    XFree(hint.res_name);
    XFree(hint.res_class);
    first.reset();
    EXPECT_EQ(AM_X11::Backend::instance(), backend);
    EXPECT_EQ(backend->liveResources(), 1) << "the first window's resources are gone";
    EXPECT_EQ(AM_WindowsWindow::getClassName(), "com.tavr.Korvane.vst.window");
    second.reset();
    EXPECT_EQ(AM_X11::Backend::instance(), nullptr);
    // The class name lasts as long as the backend: it is empty again once the last window is gone.
    EXPECT_EQ(AM_WindowsWindow::getClassName(), "");
}

TEST_F(WindowTest, AVanishedParentClosesTheWindowCleanly) {
    ktest::LogCapture log;
    const Window parent = host.makeWindow(120, 80);
    TestEditor editor(120, 80);
    AM_WindowsWindow window(120, 80, AM_X11::toHandle(parent), &editor);
    ASSERT_TRUE(window.isOpen());
    settle();
    // The server destroys child windows together with their parent, so the editor's window
    // disappears without the editor having asked for it.
    XDestroyWindow(host.dpy, parent);
    XSync(host.dpy, False);
    ASSERT_TRUE(pumpUntil([&] { return !window.isOpen(); }));
    EXPECT_EQ(win32::timerCount(), 0);
    EXPECT_TRUE(log.contains("the native window is gone"));
    // Requests on the dead window after this must not reach the server.
    const int errors = AM_X11::Backend::instance()->errorCount();
    // Gives the tick something to copy. The timer is already gone, so the handlers are called
    // directly, and the final settle lets late errors arrive before the comparison.
    editor.paintSquareOnNextTick(5, 5, 0xFF00FFFFu);
    window.onTimer();
    window.onPaint();
    window.setSize(200, 100);
    settle();
    EXPECT_EQ(AM_X11::Backend::instance()->errorCount(), errors);
}

TEST_F(WindowTest, ABadParentIsLoggedNotFatal) {
    ktest::LogCapture log;
    TestEditor editor(40, 40);
    // The id names no window, so the server refuses the request. Xlib's default handler ends the
    // process on such an error, so getting to the next line already shows that it was caught; the
    // window must also know by then that it is not open.
    AM_WindowsWindow window(40, 40, AM_X11::toHandle(0x7ffffff0u), &editor);
    EXPECT_FALSE(window.isOpen());
    EXPECT_TRUE(log.contains("ERROR[X11]"));
    EXPECT_TRUE(log.contains("could not be created"));
}

TEST_F(WindowTest, SetSizeGrowsTheParentsByWhatTheyHadAround) {
    ktest::LogCapture log;
    // The frame is 10 larger than the editor each way, and that margin is what must survive: 400 x
    // 300 inside gives 410 x 310 outside, not a frame scaled in proportion.
    const Window frame = host.makeWindow(310, 210);
    TestEditor editor(300, 200);
    AM_WindowsWindow window(300, 200, AM_X11::toHandle(frame), &editor);
    ASSERT_TRUE(window.isOpen());
    window.setSize(400, 300);
    // The sizes are read over the host's connection, so the resize requests on the editor's must
    // have been carried out first.
    XSync(AM_X11::Backend::instance()->display(), False);
    EXPECT_EQ(host.size(xid(window)), std::make_pair(400, 300));
    EXPECT_EQ(host.size(frame), std::make_pair(410, 310));
    EXPECT_EQ(window.getWidth(), 400);
    EXPECT_TRUE(log.contains("WINDOW SET TO 400+10 300+10"));
    XDestroyWindow(host.dpy, frame);
}

} // namespace
