// Thread timers without a window, in place of SetTimer / KillTimer. A timer never fires on a
// thread of its own: its procedure runs on a thread that drives the service. As a Windows thread
// timer is delivered by its own thread's message loop, pumpTimers (a host's main-thread calls)
// runs only the timers the calling thread set: instances made on other threads at the same time
// never have their idle work run on this one. advanceTimers (tests, the command-line host) runs
// every timer unless told otherwise.
#pragma once

#include <cstdint>
#include <thread>

namespace win32 {

// (window (always nullptr), message (always kTimerMessage), timer id, time in milliseconds).
using TimerProc = void (*)(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);
constexpr std::uint32_t kTimerMessage = 0x0113; // WM_TIMER

// A new timer firing every intervalMs (at least 1) milliseconds of service time; returns its id
// (never 0), or 0 when proc is nullptr. Any thread.
std::uintptr_t setTimer(std::uint32_t intervalMs, TimerProc proc);
// Stops the timer; false when no timer has that id. A procedure already running finishes; none
// starts after this returns on the driving thread.
bool killTimer(std::uintptr_t id);

// Advances the service time by ms and runs, on the calling thread, every procedure that fell due
// (a timer whose interval passed several times fires once per interval, in time order); with
// ownTimersOnly, only those of timers the calling thread set (the others stay due). Returns the
// number of procedure calls.
int advanceTimers(std::uint32_t ms, bool ownTimersOnly = false);
// Advances the service time by the real (monotonic) time since the previous pump (on any thread)
// and runs the calling thread's own due timers, and those set by alsoSetBy (a plug-in whose host
// drives its idle from another thread than the one that made it).
int pumpTimers(std::thread::id alsoSetBy = std::thread::id());
// Live timers (tests).
int timerCount();

} // namespace win32
