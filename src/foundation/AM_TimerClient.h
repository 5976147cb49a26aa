// Idle tasks of a GUI manager: objects whose tick runs on the GUI thread with every window-timer tick.
#pragma once

class AM_TimerClient {
public:
    // Called on the GUI thread; true keeps the task registered, false drops it from the list.
    virtual bool onTimer() = 0;
    virtual ~AM_TimerClient() = default;
};

// The list a GUI manager keeps of its idle tasks, as the objects that register themselves see it.
class AM_IdleTaskList {
public:
    // Adds the task unless it is listed already.
    virtual void addIdleTask(AM_TimerClient* task) = 0;
    // Removes the task; a removal during the list's own walk takes effect after the walk.
    virtual void removeIdleTask(AM_TimerClient* task) = 0;

protected:
    ~AM_IdleTaskList() = default;
};
