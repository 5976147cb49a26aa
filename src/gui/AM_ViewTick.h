// What the window-timer tick of one editor walks: the timer chain (its controls up to the first
// that follows the engine each tick, the followers only when values moved), the display chain, the
// idle tasks (which may leave while they are walked) and the queue of modal message boxes shown one
// after another. The view manager holds one and runs the tick around it.
//
// Threads: the editor's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class AM_TimerClient;
class AM_View_IModalMessageBox;
class AM_View_Interface;
class AM_ViewControl;

class AM_ViewTick {
public:
    AM_ViewTick();
    // Boxes still queued or shown are destroyed unseen.
    ~AM_ViewTick();
    AM_ViewTick(const AM_ViewTick&) = delete;
    AM_ViewTick& operator=(const AM_ViewTick&) = delete;

    // The engine side asked whether values moved; nullptr: the followers are walked every run.
    void attach(AM_View_Interface* viewInterface) { vi = viewInterface; }

    // ---- timer and display chains
    // The chains collected from top (nullptr: none); a new timer chain's followers are walked by
    // its next run.
    void rebuildTimerChain(AM_ViewControl* top);
    void rebuildDisplayChain(AM_ViewControl* top);
    // The chains point at no control any more (their controls go); rebuilt before the next walk.
    void dropTimerChain() { timerChainHead = firstEngineFollower = nullptr; }
    void dropDisplayChain() { displayChainHead = nullptr; }
    AM_ViewControl* getTimerChainHead() const { return timerChainHead; }
    AM_ViewControl* getFirstEngineFollower() const { return firstEngineFollower; }
    AM_ViewControl* getDisplayChainHead() const { return displayChainHead; }
    // Each control of the timer chain before the first follower gets its timer; the followers get
    // theirs when the values moved since their last walk, or once after a rebuild.
    void runTimerChain();
    // Walks the chain from head up to stop (not included); a chain that comes back to a control
    // is logged ("circular timer!") and left there.
    static void runChain(AM_ViewControl* head, AM_ViewControl* stop);

    // ---- idle tasks
    // A task is listed once.
    void addIdleTask(AM_TimerClient* task);
    // During the walk the task is skipped from then on and leaves after it.
    void removeIdleTask(AM_TimerClient* task);
    // Every task's onTimer; one that answers false leaves after the walk.
    void runIdleTasks();
    std::size_t getIdleTaskCount() const { return idleTasks.size(); }

    // ---- modal message boxes
    // The box is shown by a later advance, after the boxes queued before it.
    void queueMessageBox(std::unique_ptr<AM_View_IModalMessageBox> box);
    // A current box that is done goes; then, with none current, the next queued box is shown when
    // its init succeeds (and dropped when it does not).
    void advanceMessageBoxes();
    AM_View_IModalMessageBox* getCurrentMessageBox() const { return currentMessageBox.get(); }
    std::size_t getQueuedMessageBoxCount() const { return messageBoxQueue.size(); }
    // The queued boxes, then the current one, go unseen: no handler runs.
    void dropMessageBoxes();

private:
    AM_View_Interface* vi = nullptr; // not owned
    AM_ViewControl* timerChainHead = nullptr;
    AM_ViewControl* firstEngineFollower = nullptr; // in the timer chain, the rest follows the engine
    std::uint64_t followerStamp = 0;               // valuesMovedSince as the followers were last walked
    bool followersDue = true;                      // a new chain: its followers are walked next run
    AM_ViewControl* displayChainHead = nullptr;
    std::deque<std::unique_ptr<AM_View_IModalMessageBox>> messageBoxQueue;
    std::unique_ptr<AM_View_IModalMessageBox> currentMessageBox;
    std::vector<AM_TimerClient*> idleTasks;
    std::vector<AM_TimerClient*> idleRemovals;
    bool walkingIdleTasks = false;
};
