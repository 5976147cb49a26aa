// Thread timers without a window, in place of SetTimer / KillTimer: setting and killing timers, and
// running the due ones on the thread that pumps or advances the service.
#include "sdk/win32/Timers.h"

#include "sdk/win32/Clock.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace win32 {
namespace {

struct Timer {
    std::uint32_t interval = 1;
    std::uint64_t due = 0; // service time of the next call
    TimerProc proc = nullptr;
    std::thread::id owner; // the thread that set it
};

struct Service {
    std::mutex lock;
    std::map<std::uintptr_t, Timer> timers;
    std::uintptr_t nextId = 1;
    std::uint64_t now = 0; // service time, ms
    std::int64_t lastPumpTicks = -1;
};

Service& service() {
    static Service s;
    return s;
}

} // namespace

std::uintptr_t setTimer(std::uint32_t intervalMs, TimerProc proc) {
    if (!proc) return 0;
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::uintptr_t id = s.nextId++;
    Timer t;
    t.interval = std::max<std::uint32_t>(1, intervalMs);
    t.due = s.now + t.interval;
    t.proc = proc;
    t.owner = std::this_thread::get_id();
    s.timers[id] = t;
    return id;
}

bool killTimer(std::uintptr_t id) {
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.timers.erase(id) > 0;
}

namespace {

// Runs the due timers; with ownTimersOnly only those set by the calling thread or by alsoSetBy.
int runDue(std::uint32_t ms, bool ownTimersOnly, std::thread::id alsoSetBy) {
    const std::thread::id self = std::this_thread::get_id();
    Service& s = service();
    std::uint64_t target = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        target = s.now + ms;
    }
    int calls = 0;
    // One call at a time, the earliest due first, with the lock released while the procedure runs:
    // it may set or kill timers (its own too).
    for (;;) {
        std::uintptr_t id = 0;
        TimerProc proc = nullptr;
        std::uint32_t time = 0;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            auto best = s.timers.end();
            for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
                if (it->second.due <= target &&
                    (!ownTimersOnly || it->second.owner == self ||
                     (alsoSetBy != std::thread::id() && it->second.owner == alsoSetBy)) &&
                    (best == s.timers.end() || it->second.due < best->second.due))
                    best = it;
            if (best == s.timers.end()) {
                s.now = target;
                break;
            }
            s.now = std::max(s.now, best->second.due);
            best->second.due += best->second.interval;
            id = best->first;
            proc = best->second.proc;
            time = static_cast<std::uint32_t>(s.now);
        }
        proc(nullptr, kTimerMessage, id, time);
        ++calls;
    }
    return calls;
}

} // namespace

int advanceTimers(std::uint32_t ms, bool ownTimersOnly) {
    return runDue(ms, ownTimersOnly, std::thread::id());
}

int pumpTimers(std::thread::id alsoSetBy) {
    Service& s = service();
    std::uint32_t ms = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Read under the lock: a clock read before another thread's pump would count backwards,
        // and the wrapped difference would run every timer for weeks of service time.
        const std::int64_t ticks = highResolutionTicks();
        if (s.lastPumpTicks >= 0 && ticks > s.lastPumpTicks)
            ms = static_cast<std::uint32_t>(
                std::min<std::int64_t>((ticks - s.lastPumpTicks) / 1'000'000, UINT32_MAX));
        // Keep the remainder below a millisecond for the next pump.
        s.lastPumpTicks =
            s.lastPumpTicks < 0 ? ticks : s.lastPumpTicks + static_cast<std::int64_t>(ms) * 1'000'000;
    }
    return runDue(ms, true, alsoSetBy);
}

int timerCount() {
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int>(s.timers.size());
}

} // namespace win32
