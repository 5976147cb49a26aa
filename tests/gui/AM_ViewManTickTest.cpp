// The view manager's timer tick against a recording view interface and painting test controls.
#include "ViewManInputRig.h"
#include "engine/EngineRig.h"
#include "params/AM_ParaMan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvm::Editor;
using kvm::Log;
using kvm::PaintControl;

// The empty log shows that neither the timer of a nor any painting ran. Both interface counters at
// 0 show that the tick gives up before it polls the interface and before it reports itself done.
TEST(ViewManTick, NoDrawingLogsAndDoesNothingElse) {
    ktest::LogCapture capture;
    Editor e;
    PaintControl* a = e.add("a", {10, 10, 20, 20}, 0xFF0000FFu);
    a->setWantsTimer(true);
    e.show();
    e.manager->setNoDrawing(true);
    e.manager->onTimer();
    EXPECT_TRUE(capture.contains("absolutelyNoDrawing"));
    EXPECT_EQ(e.vi.polls, 0);
    EXPECT_EQ(e.vi.ticksDone, 0);
    EXPECT_TRUE(e.log.empty());
}

TEST(ViewManTick, ATickInsideATickDoesNothing) {
    Editor e;
    PaintControl* a = e.add("a", {10, 10, 20, 20}, 0xFF0000FFu);
    a->setWantsTimer(true);
    // The control calls the manager again from inside its own timer call. If the inner tick were
    // let through it would reach this control again and recurse without end, so it has to return
    // before polling: one timer call, one poll and one finished tick.
    a->onTimer = [&] { e.manager->onTimer(); };
    e.show();
    e.manager->onTimer();
    EXPECT_EQ(e.count("timer a"), 1);
    EXPECT_EQ(e.vi.polls, 1);
    EXPECT_EQ(e.vi.ticksDone, 1);
    // The mark must be cleared when the outer tick ends, or later ticks would be refused as nested
    // ones.
    EXPECT_FALSE(e.manager->isInTimer());
}

TEST(ViewManTick, OnePresetPerTick) {
    Editor e;
    e.show();
    // The sign gives the direction and the size gives the number of steps still owed. Starting
    // from -2, the first two ticks each step back once and bring the count to 0, so the third tick
    // adds nothing.
    e.manager->setPresetStepCount(-2);
    for (int i = 0; i < 3; ++i)
        e.manager->onTimer();
    EXPECT_EQ(e.vi.presets.steps, (Log{"previous", "previous"}));
    e.manager->setPresetStepCount(1);
    e.manager->onTimer();
    EXPECT_EQ(e.vi.presets.steps.back(), "next");
    EXPECT_EQ(e.manager->getPresetStepCount(), 0);
}

// The queue is served in order, one box per tick. The first tick takes "broken", whose false
// argument makes its init fail, and deletes it; "second" is not tried until the next tick.
TEST(ViewManTick, AMessageBoxWhoseInitFailsIsDeletedUnshownAndTheNextIsShown) {
    Editor e;
    e.show();
    Log boxes;
    e.manager->queueModal(std::make_unique<kvm::PlainBox>(&boxes, "broken", false));
    auto second = std::make_unique<kvm::PlainBox>(&boxes, "second", true);
    // The queue takes ownership, so the test keeps a plain pointer. It is valid until the tick
    // that finds the box finished and deletes it, after which it must not be followed.
    kvm::PlainBox* shown = second.get();
    e.manager->queueModal(std::move(second));
    e.manager->onTimer();
    EXPECT_EQ(boxes, (Log{"deleted broken"}));
    e.manager->onTimer();
    EXPECT_EQ(boxes, (Log{"deleted broken", "shown second"}));
    EXPECT_EQ(e.manager->getCurrentMessageBox(), shown);
    shown->finished = true;
    e.manager->onTimer();
    EXPECT_EQ(boxes.back(), "deleted second");
    EXPECT_EQ(e.manager->getCurrentMessageBox(), nullptr);
}

TEST(ViewManTick, TheTimerChainRunsInPreOrderWithoutControlsInEditMode) {
    Editor e;
    PaintControl* a = e.add("a", {0, 0, 50, 50}, 0xFF0000FFu);
    a->setContainer(true);
    PaintControl* a1 = e.add("a1", {5, 5, 10, 10}, 0x00FF00FFu, a);
    PaintControl* b = e.add("b", {60, 0, 50, 50}, 0x0000FFFFu);
    // Timers are asked for in the order b, a1, a, the reverse of what is expected. The log
    // therefore proves that the chain follows the control tree: a, then its child a1, then the
    // sibling b.
    for (PaintControl* c : {b, a1, a})
        c->setWantsTimer(true);
    e.show();
    e.manager->onTimer();
    EXPECT_EQ(e.log, (Log{"timer a", "timer a1", "timer b"}));

    a1->setControlFlags(a1->getControlFlags() | AM_ViewControl::kEditFlag);
    // The edit flag changes who belongs in the chain, so a rebuild is requested along with it. The
    // next tick goes straight from a to b.
    e.manager->requestTimerChainUpdate();
    e.log.clear();
    e.manager->onTimer();
    EXPECT_EQ(e.log, (Log{"timer a", "timer b"}));
}

// A value box or meter on a page not shown has nothing to do on the timer: it leaves the chain
// while hidden and catches up the moment it is shown, before any tick or paint.
TEST(ViewManTick, AControlWithNoTimerWorkWhileHiddenLeavesTheChainAndCatchesUpWhenShown) {
    Editor e;
    PaintControl* box = e.add("box", {0, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* busy = e.add("busy", {30, 0, 20, 20}, 0xFF0000FFu);
    // Only box declares that it has no timer work while hidden. The control busy keeps the default
    // and acts as the counterpart: both get hidden, and after three ticks the counts are 0 and 3.
    box->timerWhileHidden = false;
    for (PaintControl* c : {box, busy})
        c->setWantsTimer(true);
    e.show();
    e.manager->onTimer();
    EXPECT_EQ(e.count("timer box"), 1);
    for (PaintControl* c : {box, busy})
        c->setVisible(false, AM_ViewControl::kAllLayers, false);
    e.log.clear();
    for (int tick = 0; tick < 3; ++tick)
        e.manager->onTimer();
    EXPECT_EQ(e.count("timer box"), 0);
    EXPECT_EQ(e.count("timer busy"), 3) << "a control that needs its timer while hidden keeps it";
    // A count of 0 calls could also mean that box is still linked but skipped. Walking the links
    // themselves proves that it has left the chain; each comparison adds 1 only when the link is
    // box.
    int chained = 0;
    for (AM_ViewControl* c = e.manager->getTimerChainHead(); c; c = c->getNextInTimerChain())
        chained += c == box;
    EXPECT_EQ(chained, 0);

    e.log.clear();
    // No tick lies between clearing the log and the check, so the entry comes from setVisible()
    // itself. The tick that follows raises the count to 2, which shows that box has also rejoined
    // the chain.
    box->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(e.log, (Log{"timer box"})) << "shown, it catches up at once";
    e.manager->onTimer();
    EXPECT_EQ(e.count("timer box"), 2);
    // In edit mode (the edit flag) nothing joins or runs.
    box->setControlFlags(box->getControlFlags() | AM_ViewControl::kEditFlag);
    // Hiding and showing again is what triggered the catch-up call above. With the edit flag set
    // the same change must cause no timer call.
    box->setVisible(false, AM_ViewControl::kAllLayers, false);
    e.log.clear();
    box->setVisible(true, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(e.count("timer box"), 0);
}

// Value boxes and meters only show what the engine answers: they come last in the chain, and a
// tick walks them only when a value was set, a block finished or the format has a value in
// flight since the last walk. The other timer controls run every tick.
TEST(ViewManTick, ControlsThatFollowTheEngineAreWalkedOnlyWhenItMoved) {
    ktest::TestEngine engine;
    engine.build = [](ktest::TestEngine& en) {
        en.addModule(
            new ktest::TestModule(&en, "Flt: Filter", {ktest::floatParam("Cut", "Cutoff", 0, 100, 50)}));
    };
    engine.engage();
    // The parameter is looked up after the engine is engaged. A negative index would make the
    // later set pointless, so the test stops at once in that case.
    const std::int32_t cutoff = engine.getParameter("Flt", "Cut");
    ASSERT_GE(cutoff, 0);
    Editor e;
    // This ties the interface to the engine, which is how a change in the engine can reach the
    // manager's decision to walk the followers.
    e.vi.followEngine(&engine);
    PaintControl* box = e.add("box", {0, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* busy = e.add("busy", {30, 0, 20, 20}, 0xFF0000FFu);
    // The control box was added before busy, so tree order alone would run it first. Following the
    // engine moves it behind busy in the expected log.
    box->followsEngine = true;
    for (PaintControl* c : {box, busy})
        c->setWantsTimer(true);
    e.show();
    e.manager->onTimer();
    EXPECT_EQ(e.log, (Log{"timer busy", "timer box"})) << "followers last; a new chain is walked whole";
    e.log.clear();
    for (int tick = 0; tick < 3; ++tick)
        e.manager->onTimer();
    EXPECT_EQ(e.count("timer box"), 0) << "a quiet tick walks no follower";
    EXPECT_EQ(e.count("timer busy"), 3);

    struct Case {
        const char* what;
        std::function<void()> move;
    };
    // Each case moves the engine through a different source, and each one alone must be enough to
    // wake the followers.
    const Case cases[] = {
        {"a set", [&] { engine.setParameterValue(cutoff, 20.0f, false); }},
        {"a finished block", [&] { engine.getParameterManager()->pollMeters(64); }},
        {"a value in flight", [&] { e.vi.noteValuesMoved(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.log.clear();
        c.move();
        // Two ticks follow a single move. The first walks box and uses the move up, the second
        // finds nothing new, so box counts 1 while busy counts 2.
        e.manager->onTimer();
        e.manager->onTimer();
        EXPECT_EQ(e.count("timer box"), 1);
        EXPECT_EQ(e.count("timer busy"), 2);
    }
}

// With nothing dirty a tick prepares no paint (no preference read, nothing painted); a control
// marked dirty is painted by the next tick.
TEST(ViewManTick, AQuietTickPreparesNoPaintAndADirtyControlIsPaintedByTheNext) {
    Editor e;
    PaintControl* a = e.add("a", {10, 10, 20, 20}, 0xFF0000FFu);
    e.show();
    // This tick takes care of the painting that showing the editor leaves behind. The log and the
    // read counter are cleared only after it, so that the three quiet ticks are measured alone.
    e.manager->onTimer();
    e.log.clear();
    e.manager->preferenceReads = 0;
    for (int tick = 0; tick < 3; ++tick)
        e.manager->onTimer();
    EXPECT_EQ(e.manager->preferenceReads, 0) << "a quiet tick read a preference";
    EXPECT_EQ(e.count("paint"), 0);
    a->invalidate();
    e.manager->onTimer();
    // The number of log entries for one repaint is left open, so the total is remembered and
    // compared. The next tick must add nothing to it, which shows that painting cleared the dirty
    // mark.
    const int painted = e.count("paint a");
    EXPECT_GE(painted, 1) << "not painted by the next tick";
    e.manager->onTimer();
    EXPECT_EQ(e.count("paint a"), painted) << "painted again";
}

TEST(ViewManTick, AControlThatReentersTheChainLogsCircularTimer) {
    ktest::LogCapture capture;
    Editor e;
    PaintControl* a = e.add("a", {0, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* b = e.add("b", {30, 0, 20, 20}, 0xFF0000FFu);
    a->setWantsTimer(true);
    b->setWantsTimer(true);
    // The second walk starts at the head while the outer walk has only got as far as b. Without
    // the busy check it would come back to b and start yet another walk. One warning per tick
    // makes 2 after two ticks.
    b->onTimer = [&] { e.manager->getTimerChainHead()->runTimerChain(); };
    e.show();
    for (int tick = 0; tick < 2; ++tick)
        e.manager->onTimer();
    // The nested walk meets the busy head and stops; each tick still visits both once.
    EXPECT_EQ(e.log, (Log{"timer a", "timer b", "timer a", "timer b"}));
    EXPECT_EQ(capture.count("circular timer!"), 2);
}

// An idle task that logs its name, runs an optional callback and returns whether it wants to stay
// listed. The callback runs in the middle of the manager's walk, so a test can change the list at
// its most delicate moment.
class Task : public AM_TimerClient {
public:
    Task(Log* log, const char* name, bool keep) : log(log), name(name), keep(keep) {}
    bool onTimer() override {
        log->push_back(name);
        if (then) then();
        return keep;
    }
    Log* log;
    const char* name;
    bool keep;
    std::function<void()> then;
};

TEST(ViewManTick, IdleTasksRemovedDuringTheWalkLeaveAfterIt) {
    Editor e;
    e.show();
    Log ran;
    Task first(&ran, "first", true), second(&ran, "second", true), done(&ran, "done", false);
    // The task first removes second before the walk has reached it. The walk must go on to done
    // without calling second.
    first.then = [&] { e.manager->removeIdleTask(&second); };
    for (Task* t : {&first, &second, &done})
        e.manager->addIdleTask(t);
    e.manager->addIdleTask(&first); // listed once
    e.manager->onTimer();
    // A removed task is not called again, not even later in the same walk.
    EXPECT_EQ(ran, (Log{"first", "done"}));
    // Three tasks were listed. The task second was removed and done returned false, so one is
    // left; the count also shows that adding first twice made a single entry.
    EXPECT_EQ(e.manager->getIdleTaskCount(), 1u);
    e.manager->onTimer();
    EXPECT_EQ(ran, (Log{"first", "done", "first"}));
}

TEST(ViewManTick, TheDeferredRescaleRunsInTheFifthTickOnly) {
    Editor e;
    e.show();
    std::vector<int> changes;
    // The counter is sampled after every tick, so the list shows both that the rescale does not
    // come early (four zeros) and that it does not repeat (it stays at 1 up to the eighth tick).
    for (int tick = 1; tick <= 8; ++tick) {
        e.manager->onTimer();
        changes.push_back(e.manager->scaleChanges);
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST(ViewManTick, TheImageLoaderStartsOncePerReloadWhileItRuns) {
    ktest::LogCapture capture;
    Editor e;
    e.show();
    e.manager->addGraphic(new kvm::NoGraphic(e.manager.get()));
    e.manager->requestImageReload();
    e.manager->onTimer();
    EXPECT_EQ(e.manager->getImageLoaderStarts(), 0) << "not before the preset database allows it";

    e.manager->setImageLoaderAllowed(true);
    // Three updates before one tick are gathered into a single loader start. That tick logs the
    // number and sets it back to 0.
    for (int i = 0; i < 3; ++i)
        e.manager->noteColourProfileUpdate();
    e.manager->onTimer();
    EXPECT_EQ(e.manager->getImageLoaderStarts(), 1);
    EXPECT_TRUE(capture.contains("ColorProfileUpdated 3 times: unload graphics"));
    EXPECT_EQ(e.manager->getColourProfileUpdates(), 0);
    EXPECT_FALSE(e.manager->isImageReloadRequested());

    // The loader waits before its first round, so it still runs: a new request waits for it.
    ASSERT_TRUE(e.manager->isImageLoaderRunning());
    e.manager->requestImageReload();
    e.manager->onTimer();
    EXPECT_EQ(e.manager->getImageLoaderStarts(), 1);
    // The request made while the loader ran was kept, not dropped. Once the loader has stopped,
    // the next tick acts on it without a new request and the starts go from 1 to 2.
    EXPECT_TRUE(e.manager->stopImageLoader());
    e.manager->onTimer();
    EXPECT_EQ(e.manager->getImageLoaderStarts(), 2);
}

TEST(ViewManTick, ReadoutsGoToTheDisplayChainHead) {
    Editor e;
    e.add("display", {0, 0, 20, 20}, 0xFF0000FFu, nullptr);
    // Built by hand because it needs the display chain state. The control named "display" lacks
    // that state and is passed over although it was added first, so the state decides and not the
    // name.
    auto* shown = new PaintControl(e.manager.get(), "shown", {30, 0, 20, 20}, 0, &e.log,
                                   AM_ViewControl::kStateDisplayChain);
    e.top->addChild(shown, AM_ViewControl::kAllLayers, false);
    e.show();
    ASSERT_EQ(e.manager->getDisplayChainHead(), shown);
    // The readout arrives at once, without a tick. The 1 selects the readout and the 7 is the
    // state that can be read back from the manager afterwards.
    e.manager->publishParameterReadout(1, 7);
    EXPECT_EQ(e.log, (Log{"readout 1"}));
    EXPECT_EQ(e.manager->getParameterReadout(1)->state, 7);
}

} // namespace
