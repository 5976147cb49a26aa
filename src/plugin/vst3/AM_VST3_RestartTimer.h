// The processor's tick on the host's run loop. Restart flags raised inside one of the host's calls
// wait for it: restartComponent must never run from inside a call of the host that owns the
// handler (a host may hold its own lock there and wait for ever).
#pragma once

#include "sdk/vst3/vst3_gui.h"

class AM_VST3_RestartTimer : public Steinberg::Linux::ITimerHandler {
public:
    using Tick = void (*)(void* user);
    static constexpr Steinberg::Linux::TimerInterval kIntervalMs = 30;

    AM_VST3_RestartTimer(Tick tick, void* user) : tickFunction(tick), tickUser(user) {}
    ~AM_VST3_RestartTimer() { detach(); }
    AM_VST3_RestartTimer(const AM_VST3_RestartTimer&) = delete;
    AM_VST3_RestartTimer& operator=(const AM_VST3_RestartTimer&) = delete;

    // Registers with the run loop of the first object that answers one (either may be null);
    // false when neither does. A previous registration is dropped first.
    bool attach(Steinberg::FUnknown* first, Steinberg::FUnknown* second);
    void detach();
    bool attached() const { return runLoop != nullptr; }

    // Lives inside its owner: the counts do nothing.
    Steinberg::tresult queryInterface(const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 addRef() override { return 1; }
    Steinberg::uint32 release() override { return 1; }
    void onTimer() override { tickFunction(tickUser); }

private:
    bool attachTo(Steinberg::FUnknown* object);

    Tick tickFunction;
    void* tickUser;
    Steinberg::Linux::IRunLoop* runLoop = nullptr; // one reference is ours
};
