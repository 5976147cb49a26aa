// The guard of the parameter manager's shared table state (ramp list, meta slots, stored values).
//
// A recursive spin lock with two ways in: host and editor threads wait for it (spinning, then
// yielding); the audio thread only tries it, and only while the engine is not active (an engine
// never activated, as in tests), deferring its work when it is taken. While the engine is active
// the audio thread owns the table and never touches this lock. Holders keep it for a bounded
// table update.
#pragma once

#include "foundation/AM_AudioThread.h"

#include <atomic>
#include <cstdint>
#include <thread>

class AM_ParaManLock {
public:
    AM_ParaManLock() = default;
    AM_ParaManLock(const AM_ParaManLock&) = delete;
    AM_ParaManLock& operator=(const AM_ParaManLock&) = delete;

    // Waits; re-entry by the holding thread only counts up.
    void lock() {
        AM_AudioThread::forbid("AM_ParaManLock::lock");
        const std::thread::id me = std::this_thread::get_id();
        if (owner.load(std::memory_order_relaxed) == me) {
            ++depth;
            return;
        }
        for (std::uint32_t spins = 0;; ++spins) {
            std::thread::id none;
            if (owner.compare_exchange_weak(none, me, std::memory_order_acquire, std::memory_order_relaxed))
                break;
            if (spins >= 64) std::this_thread::yield();
        }
        depth = 1;
    }
    // Never waits.
    bool tryLock() {
        AM_AudioThread::tried("AM_ParaManLock::tryLock");
        const std::thread::id me = std::this_thread::get_id();
        if (owner.load(std::memory_order_relaxed) == me) {
            ++depth;
            return true;
        }
        std::thread::id none;
        if (!owner.compare_exchange_strong(none, me, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        depth = 1;
        return true;
    }
    void unlock() {
        if (--depth == 0) owner.store(std::thread::id(), std::memory_order_release);
    }

private:
    std::atomic<std::thread::id> owner{};
    std::int32_t depth = 0; // touched by the holder only
};
