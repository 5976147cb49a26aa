// The window-level view manager without a window: double-clicks, the start of drags out of the
// editor, the guarded tick with its layout clients and deferred redraw, cursors and shutdown.
#include "ViewManInputRig.h"
#include "gui/AM_Cursor.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using kvm::Editor;
using kvm::Log;
using kvm::PaintControl;
using Clock = AM_AGG_ViewMan::Clock;

// A stand-in clock the test moves by hand.
class ManualClock {
public:
    // Installs a clock that reads this object's time. The lambda holds this, so the object must
    // stay where it is until the destructor takes the override away. Tests declare it before the
    // Editor, so the editor is gone before the real clock returns.
    ManualClock() {
        AM_AGG_ViewMan::setClockOverride([this] { return now; });
    }
    ~ManualClock() { AM_AGG_ViewMan::setClockOverride(nullptr); }
    void advance(double seconds) {
        // The cast is needed because seconds in floating point do not convert implicitly to the
        // clock's whole ticks.
        now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    // Starts an hour after zero, so that a press time still at its initial zero cannot look
    // recent.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
};

TEST(AGG_ViewMan, TwoPressesAtOnePointWithinTheDoubleClickTimeAreADoubleClick) {
    ManualClock clock;
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    AM_AGG_ViewMan& m = *e.manager;
    m.handleMouseDown(10.0f, 10.0f, 0);
    m.handleMouseUp(10.0f, 10.0f);
    clock.advance(0.2);
    EXPECT_FALSE(m.handleMouseDown(10.0f, 10.0f, 0));
    m.handleMouseUp(10.0f, 10.0f);
    // The second press is reported as a double-click instead of a press, so "down" stays at 1.
    EXPECT_EQ(e.count("down"), 1);
    EXPECT_EQ(e.count("double"), 1);

    clock.advance(1.0);
    m.handleMouseDown(20.0f, 20.0f, 0);
    m.handleMouseUp(20.0f, 20.0f);
    clock.advance(0.1);
    // Time alone would allow a double-click here; the one pixel of distance prevents it.
    m.handleMouseDown(21.0f, 20.0f, 0);
    m.handleMouseUp(21.0f, 20.0f);
    EXPECT_EQ(e.count("down"), 3) << "one pixel apart: two presses";
    EXPECT_EQ(e.count("double"), 1);

    // The double-click time is in milliseconds, the clock takes seconds. The press that follows
    // hits the same point as the last one, so only the extra 0.05 s decides.
    clock.advance(AM_AGG_ViewMan::getDoubleClickTime() / 1000.0 + 0.05);
    m.handleMouseDown(21.0f, 20.0f, 0);
    EXPECT_EQ(e.count("down"), 4) << "too late for a double-click";
    m.handleMouseUp(21.0f, 20.0f);
}

// A right press after a left one at the same point is the right press (its menu), and a left press
// after a right one starts over.
TEST(AGG_ViewMan, OnlyTwoLeftPressesMakeADoubleClick) {
    ManualClock clock;
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    AM_AGG_ViewMan& m = *e.manager;
    // Button numbers as handleMouseDown takes them.
    const std::uint32_t left = 0, right = 2;
    // The first element is spelled out as a pair, which gives the type for the braced ones after
    // it.
    for (const auto& [first, second] : {std::pair{left, right}, {right, left}, {right, right}}) {
        // The log runs on through all rounds, so each round is compared with its own start.
        const int downs = e.count("down");
        // Separates the rounds, so the first press does not pair with the last press of the round
        // before.
        clock.advance(1.0);
        m.handleMouseDown(10.0f, 10.0f, first);
        m.handleMouseUp(10.0f, 10.0f);
        clock.advance(0.1);
        m.handleMouseDown(10.0f, 10.0f, second);
        m.handleMouseUp(10.0f, 10.0f);
        EXPECT_EQ(e.count("down"), downs + 2) << first << " then " << second;
    }
    EXPECT_EQ(e.count("double"), 0);
}

TEST(AGG_ViewMan, APreparedDragStartsAfterTimeAndDistanceOrWhenThePointerLeaves) {
    ktest::LogCapture capture;
    ManualClock clock;
    Editor e(200, 120);
    e.add("a", {0, 0, 100, 100}, 0xFF0000FFu);
    e.show();
    AM_AGG_ViewMan& m = *e.manager;

    m.handleMouseDown(50.0f, 50.0f, 0);
    // A drag out of the editor needs this call after the press; the movements below only decide
    // when it starts.
    m.prepareDrag(1);
    clock.advance(0.1);
    // Far enough but too early: both the time and the distance have to be reached.
    EXPECT_FALSE(m.beginDragIfMoved(70.0f, 50.0f));
    EXPECT_EQ(m.getDragStarts(), 0) << "20 units within 0.1 s";
    clock.advance(0.2);
    // Distance is the horizontal plus the vertical part: 4 + 3 = 7 here, and 6 + 4 = 10 for the
    // next movement.
    m.beginDragIfMoved(54.0f, 53.0f);
    EXPECT_EQ(m.getDragStarts(), 0) << "7 units after 0.3 s";
    m.beginDragIfMoved(56.0f, 54.0f);
    EXPECT_EQ(m.getDragStarts(), 1) << "10 units after 0.3 s";
    m.handleMouseUp(56.0f, 54.0f);

    clock.advance(1.0);
    m.handleMouseDown(50.0f, 50.0f, 0);
    m.prepareDrag(1);
    // No time has passed since the press, but x = 250 lies outside the 200 wide view, and that
    // alone is enough.
    m.beginDragIfMoved(250.0f, 50.0f);
    EXPECT_EQ(m.getDragStarts(), 2) << "leaving the view starts it at once";
    m.handleMouseUp(250.0f, 50.0f);
    // Every movement still reaches the control.
    EXPECT_EQ(e.count("drag a"), 4);
}

// A layout client that ticks the manager from inside its own tick. Without the manager's guard the
// two calls would repeat each other without end.
class NestingClient : public AM_LayoutClient {
public:
    explicit NestingClient(AM_AGG_ViewMan& m) : manager(m) {}
    void layoutTick() override {
        ++ticks;
        manager.onTimer(); // a dialog's nested loop would tick again
    }
    AM_AGG_ViewMan& manager;
    int ticks = 0;
};

TEST(AGG_ViewMan, ATickThatRunsANestedLoopRunsNoNestedTick) {
    Editor e;
    e.show();
    NestingClient client(*e.manager);
    e.manager->addLayoutClient(&client);
    e.manager->onTimer();
    EXPECT_EQ(client.ticks, 1);
    // The inner tick is skipped as a whole: the interface has not ticked twice either.
    EXPECT_EQ(e.vi.ticksDone, 1);
    // A second outer tick must work again, which shows that the guard is released when the first
    // one ends.
    e.manager->onTimer();
    EXPECT_EQ(client.ticks, 2);
    // The client is a local destroyed before the editor, so the manager must let go of its pointer
    // first.
    e.manager->removeLayoutClient(&client);
}

TEST(AGG_ViewMan, ADeferredRedrawOfThreeRedrawsOnTheSecondTick) {
    Editor e;
    e.show();
    // The base's rescale would redraw in the fifth tick.
    std::vector<int> redraws;
    // Set after show, so the countdown starts at the first tick of the loop. Four ticks are enough
    // to see the redraw and stay clear of the fifth.
    e.manager->setRepaintCountdown(3);
    for (int tick = 0; tick < 4; ++tick) {
        e.manager->onTimer();
        redraws.push_back(e.manager->fullRedraws);
    }
    // The numbers are running totals: no redraw in the first tick, one in the second, and no
    // further one.
    EXPECT_EQ(redraws, (std::vector<int>{0, 1, 1, 1}));
}

TEST(AGG_ViewMan, CursorsClearAndNudgeThePointerOncePerChange) {
    Editor e;
    e.show();
    AM_AGG_ViewMan& m = *e.manager;
    auto arrow = AM_Cursor::createSystem(0);
    auto hand = AM_Cursor::createSystem(7);
    m.setCursor(hand.get());
    // Setting the same cursor again is no change, so the pointer is not nudged a second time.
    m.setCursor(hand.get());
    EXPECT_EQ(m.getPointerNudges(), 1);
    // The qualified call asks the base class, which keeps the AM_Cursor that was set; the plain
    // call below returns the window's own counterpart.
    EXPECT_STREQ(AM_Cursor::getName(m.AM_ViewMan::getCurrentCursor()), "System.PointingHand");
    EXPECT_NE(m.getCurrentCursor(), nullptr) << "the window's cursor for it";
    // setCursor hands back the cursor that was set before, so a caller can restore it.
    EXPECT_EQ(m.setCursor(arrow.get()), hand.get());
    EXPECT_EQ(m.AM_ViewMan::getCurrentCursor(), nullptr) << "the arrow is the window's own";
    EXPECT_EQ(m.getCurrentCursor(), nullptr);
    EXPECT_EQ(m.getPointerNudges(), 2);
}

TEST(AGG_ViewMan, TheDestructorLogsAndStopsTheImageLoader) {
    ktest::LogCapture capture;
    kvm::RecordingInterface vi;
    // Made by hand instead of through Editor, so the test decides when it is deleted and can read
    // the log afterwards.
    auto* m = new AM_AGG_ViewMan(&vi, nullptr, nullptr);
    m->initialize(AM_Rect{0, 0, 50, 50});
    auto* top = new PaintControl(m, "Top", {0, 0, 50, 50}, 0);
    m->registerControl(top, nullptr);
    m->setImageLoaderAllowed(true);
    // The request alone does not start the loader; the next tick does, and only with the
    // permission given above.
    m->requestImageReload();
    m->onTimer();
    ASSERT_EQ(m->getImageLoaderStarts(), 1);
    // Without a running loader the deletion below would have nothing to stop.
    ASSERT_TRUE(m->isImageLoaderRunning());
    // Goes before the delete, while the manager is still a complete object.
    m->beforeDelete();
    delete m;
    EXPECT_TRUE(capture.contains("AM_AGG_ViewMan::~AM_AGG_ViewMan()"));
}

TEST(AGG_ViewMan, ThePresetPathGoesToTheDisplayChain) {
    Editor e;
    // No display control exists yet, so this call must reach nobody. The log compared below would
    // otherwise hold two entries.
    e.manager->announcePresetPath();
    auto* display = new PaintControl(e.manager.get(), "display", {0, 0, 20, 20}, 0, &e.log,
                                     AM_ViewControl::kStateDisplayChain);
    e.top->addChild(display, AM_ViewControl::kAllLayers, false);
    e.show();
    e.manager->announcePresetPath();
    EXPECT_EQ(e.log, (Log{"preset ..."}));
    const uint32_t fromSource = AM_View_readModifierKeys(*e.manager);
    EXPECT_EQ(fromSource, 0u) << "no display: no keys held";
    // An installed source answers in place of the window system, and its value comes through
    // unchanged.
    e.manager->setModifierSource([] { return 9u; });
    EXPECT_EQ(AM_View_readModifierKeys(*e.manager), 9u);
}

TEST(AGG_ViewMan, OffscreenContextsBelongToTheCaller) {
    Editor e;
    // createContext gives a plain pointer that the caller must delete, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<AM_Context> made(e.manager->createContext(32, 16));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getWidth(), 32);
    EXPECT_EQ(made->getHeight(), 16);
    EXPECT_FALSE(e.manager->getMonitorWorkSize().valid) << "no display";
}

} // namespace
