// The timer and display chains, the idle tasks and the message-box queue of one editor's tick.
#include "gui/AM_ViewTick.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_TimerClient.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"
#include "platform/AM_ViewModalMessageBox.h"

#include <algorithm>

AM_ViewTick::AM_ViewTick() = default;
AM_ViewTick::~AM_ViewTick() = default;

// ---------------------------------------------------------------- chains

void AM_ViewTick::rebuildTimerChain(AM_ViewControl* top) {
    AM_ViewControl* head = nullptr;
    AM_ViewControl* tail = nullptr;
    if (top) top->collectTimerChain(head, tail);
    timerChainHead = head;
    firstEngineFollower = head;
    while (firstEngineFollower && !firstEngineFollower->timerFollowsEngine())
        firstEngineFollower = firstEngineFollower->getNextInTimerChain();
    followersDue = true; // a new chain is walked whole once
}

void AM_ViewTick::rebuildDisplayChain(AM_ViewControl* top) {
    AM_ViewControl* head = nullptr;
    AM_ViewControl* tail = nullptr;
    if (top) top->collectDisplayChain(head, tail);
    displayChainHead = head;
}

void AM_ViewTick::runTimerChain() {
    if (!timerChainHead) return;
    runChain(timerChainHead, firstEngineFollower);
    // Value boxes and meters: only when what they show may have moved.
    const bool moved = !vi || vi->valuesMovedSince(followerStamp, true);
    if (firstEngineFollower && (moved || followersDue)) {
        followersDue = false;
        runChain(firstEngineFollower, nullptr);
    }
}

void AM_ViewTick::runChain(AM_ViewControl* head, AM_ViewControl* stop) {
    // Iterative over the chain; each control's busy byte catches a walk that comes back to it.
    for (AM_ViewControl* c = head; c && c != stop; c = c->getNextInTimerChain()) {
        if (!c->beginTimerVisit()) {
            AM_printMessage("circular timer!");
            // The controls marked so far are cleared by the walks that marked them.
            for (AM_ViewControl* m = head; m != c; m = m->getNextInTimerChain())
                m->endTimerVisit();
            return;
        }
        c->timer();
    }
    for (AM_ViewControl* c = head; c && c != stop; c = c->getNextInTimerChain())
        c->endTimerVisit();
}

// ---------------------------------------------------------------- idle tasks

void AM_ViewTick::addIdleTask(AM_TimerClient* task) {
    if (task && std::find(idleTasks.begin(), idleTasks.end(), task) == idleTasks.end())
        idleTasks.push_back(task);
}

void AM_ViewTick::removeIdleTask(AM_TimerClient* task) {
    if (walkingIdleTasks) {
        // The walk goes on over the list as it is; the task leaves after it.
        if (std::find(idleRemovals.begin(), idleRemovals.end(), task) == idleRemovals.end())
            idleRemovals.push_back(task);
        auto it = std::find(idleTasks.begin(), idleTasks.end(), task);
        if (it != idleTasks.end()) *it = nullptr;
        return;
    }
    idleTasks.erase(std::remove(idleTasks.begin(), idleTasks.end(), task), idleTasks.end());
    idleTasks.erase(std::remove(idleTasks.begin(), idleTasks.end(), nullptr), idleTasks.end());
}

void AM_ViewTick::runIdleTasks() {
    walkingIdleTasks = true;
    for (std::size_t i = 0; i < idleTasks.size(); ++i) {
        AM_TimerClient* task = idleTasks[i];
        if (task && !task->onTimer()) idleRemovals.push_back(task);
    }
    walkingIdleTasks = false;
    for (AM_TimerClient* task : idleRemovals)
        removeIdleTask(task);
    idleRemovals.clear();
}

// ---------------------------------------------------------------- message boxes

void AM_ViewTick::queueMessageBox(std::unique_ptr<AM_View_IModalMessageBox> box) {
    if (box) messageBoxQueue.push_back(std::move(box));
}

void AM_ViewTick::advanceMessageBoxes() {
    if (currentMessageBox && currentMessageBox->isDone()) currentMessageBox.reset();
    if (!messageBoxQueue.empty() && !currentMessageBox) {
        std::unique_ptr<AM_View_IModalMessageBox> box = std::move(messageBoxQueue.front());
        messageBoxQueue.pop_front();
        if (box && box->init()) {
            box->show();
            currentMessageBox = std::move(box);
        }
    }
}

void AM_ViewTick::dropMessageBoxes() {
    messageBoxQueue.clear();
    currentMessageBox.reset();
}
