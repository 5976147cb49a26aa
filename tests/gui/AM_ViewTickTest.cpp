// The tick's parts on their own: idle tasks that leave during the walk, message boxes shown one at
// a time, and the timer chain's followers walked only when the engine's values moved.
#include "gui/AM_ViewTick.h"

#include "ViewManInputRig.h"
#include "engine/EngineRig.h"
#include "foundation/AM_TimerClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace viewticktest {

using kvm::Log;

// Logs its runs; answers keep, and runs then first.
class LoggedTask : public AM_TimerClient {
public:
    LoggedTask(Log& log, const char* name, bool keep = true) : log(log), name(name), keep(keep) {}
    bool onTimer() override {
        log.push_back(name);
        if (then) then();
        return keep;
    }
    Log& log;
    const char* name;
    bool keep;
    std::function<void()> then;
};

TEST(AM_ViewTick, IdleTasksLeaveAfterTheWalkThatDroppedThem) {
    Log log;
    LoggedTask once(log, "once", false), first(log, "first"), second(log, "second"), third(log, "third");
    AM_ViewTick tick;
    for (AM_TimerClient* t : {&once, &first, &second, &third, &first})
        tick.addIdleTask(t);
    EXPECT_EQ(tick.getIdleTaskCount(), 4u);
    // first removes second (not walked yet) and itself; the walk goes on without them.
    first.then = [&] {
        tick.removeIdleTask(&second);
        tick.removeIdleTask(&first);
    };
    tick.runIdleTasks();
    EXPECT_EQ(log, (Log{"once", "first", "third"}));
    EXPECT_EQ(tick.getIdleTaskCount(), 1u);
    log.clear();
    tick.runIdleTasks();
    EXPECT_EQ(log, Log{"third"});
    tick.removeIdleTask(&third);
    tick.removeIdleTask(&third); // not listed: nothing
    EXPECT_EQ(tick.getIdleTaskCount(), 0u);
    tick.addIdleTask(nullptr);
    EXPECT_EQ(tick.getIdleTaskCount(), 0u);
}

TEST(AM_ViewTick, MessageBoxesAreShownOneAtATimeInTheirOrder) {
    Log boxes;
    auto first = std::make_unique<kvm::PlainBox>(&boxes, "first", true);
    kvm::PlainBox* shown = first.get();
    {
        AM_ViewTick tick;
        tick.queueMessageBox(std::move(first));
        tick.queueMessageBox(std::make_unique<kvm::PlainBox>(&boxes, "broken", false));
        tick.queueMessageBox(std::make_unique<kvm::PlainBox>(&boxes, "last", true));
        tick.queueMessageBox(nullptr);
        EXPECT_EQ(tick.getQueuedMessageBoxCount(), 3u);
        tick.advanceMessageBoxes();
        tick.advanceMessageBoxes(); // the first is not done: nothing else is shown
        EXPECT_EQ(boxes, Log{"shown first"});
        EXPECT_EQ(tick.getCurrentMessageBox(), shown);
        // Done: it goes, and the next one whose init works is shown by the same advance.
        shown->finished = true;
        tick.advanceMessageBoxes();
        EXPECT_EQ(boxes, (Log{"shown first", "deleted first", "deleted broken"}));
        EXPECT_EQ(tick.getCurrentMessageBox(), nullptr);
        tick.advanceMessageBoxes();
        EXPECT_EQ(boxes.back(), "shown last");
        EXPECT_EQ(tick.getQueuedMessageBoxCount(), 0u);
        boxes.clear();
        tick.queueMessageBox(std::make_unique<kvm::PlainBox>(&boxes, "unseen", true));
    }
    // The tick going destroys the box shown and the queued one, and shows nothing.
    EXPECT_EQ(boxes, (Log{"deleted last", "deleted unseen"}));
}

TEST(AM_ViewTick, DroppedBoxesGoUnseen) {
    Log boxes;
    AM_ViewTick tick;
    tick.queueMessageBox(std::make_unique<kvm::PlainBox>(&boxes, "shown", true));
    tick.advanceMessageBoxes();
    tick.queueMessageBox(std::make_unique<kvm::PlainBox>(&boxes, "queued", true));
    tick.dropMessageBoxes();
    EXPECT_EQ(boxes, (Log{"shown shown", "deleted queued", "deleted shown"}));
    EXPECT_EQ(tick.getCurrentMessageBox(), nullptr);
    tick.advanceMessageBoxes();
    EXPECT_EQ(boxes.size(), 3u);
}

TEST(AM_ViewTick, FollowersOfTheEngineRunOnceAfterARebuildThenOnlyWhenValuesMoved) {
    ktest::TestEngine engine; // its parameter table counts the changes
    engine.engage();
    kvm::Editor e;
    e.vi.followEngine(&engine);
    kvm::PaintControl* busy = e.add("busy", {0, 0, 20, 20}, 0xFF0000FFu);
    kvm::PaintControl* box = e.add("box", {30, 0, 20, 20}, 0xFF0000FFu);
    box->followsEngine = true;
    for (kvm::PaintControl* c : {busy, box})
        c->setWantsTimer(true);
    e.show();
    AM_ViewTick tick;
    tick.attach(e.manager->getViewInterface());
    tick.rebuildTimerChain(e.top);
    EXPECT_EQ(tick.getFirstEngineFollower(), box);
    e.log.clear();
    tick.runTimerChain();
    EXPECT_EQ(e.log, (Log{"timer busy", "timer box"}));
    e.log.clear();
    tick.runTimerChain();
    EXPECT_EQ(e.log, Log{"timer busy"}) << "nothing moved: the follower is not walked";
    e.vi.noteValuesMoved();
    e.log.clear();
    tick.runTimerChain();
    EXPECT_EQ(e.log, (Log{"timer busy", "timer box"}));
    tick.rebuildTimerChain(e.top);
    e.log.clear();
    tick.runTimerChain();
    EXPECT_EQ(e.log, (Log{"timer busy", "timer box"}));

    // Without the engine side the followers run every time; a dropped chain runs nothing.
    AM_ViewTick alone;
    alone.rebuildTimerChain(e.top);
    e.log.clear();
    alone.runTimerChain();
    alone.runTimerChain();
    EXPECT_EQ(e.count("timer box"), 2);
    alone.dropTimerChain();
    e.log.clear();
    alone.runTimerChain();
    EXPECT_TRUE(e.log.empty());
    alone.rebuildTimerChain(nullptr);
    EXPECT_EQ(alone.getTimerChainHead(), nullptr);
}

} // namespace viewticktest
