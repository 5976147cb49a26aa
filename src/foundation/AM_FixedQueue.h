// A bounded queue of fixed capacity for handing small records between threads without waiting:
// any number of producers and consumers, every operation a try that either succeeds at once or
// reports full/empty. Each slot carries a sequence number that says whose turn it is, so a
// producer preempted in the middle of a push only holds back the consumers, never other
// producers or the audio thread. Allocates nothing after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

template <typename T, std::size_t Capacity> class AM_FixedQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
    AM_FixedQueue() {
        for (std::size_t i = 0; i < Capacity; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }
    AM_FixedQueue(const AM_FixedQueue&) = delete;
    AM_FixedQueue& operator=(const AM_FixedQueue&) = delete;

    static constexpr std::size_t capacity() { return Capacity; }

    // False when the queue is full; the value is then not stored.
    bool tryPush(const T& value) {
        return tryPushWith([&value](T& slot) { slot = value; });
    }
    // Fills the slot in place (for large records); fill must not throw.
    template <typename Fill> bool tryPushWith(Fill&& fill) {
        std::size_t position = pushPosition.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position & kMask];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto difference =
                static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (difference == 0) {
                if (pushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    fill(slot.value);
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false; // full
            } else {
                position = pushPosition.load(std::memory_order_relaxed);
            }
        }
    }
    // False when nothing is ready (empty, or the oldest push is still being filled).
    bool tryPop(T& out) {
        return tryPopWith([&out](const T& slot) { out = slot; });
    }
    template <typename Take> bool tryPopWith(Take&& take) {
        std::size_t position = popPosition.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position & kMask];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto difference =
                static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);
            if (difference == 0) {
                if (popPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    take(static_cast<const T&>(slot.value));
                    slot.sequence.store(position + Capacity, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false; // empty
            } else {
                position = popPosition.load(std::memory_order_relaxed);
            }
        }
    }
    // Snapshots; exact only while no other thread pushes or pops.
    std::size_t size() const {
        return pushPosition.load(std::memory_order_acquire) - popPosition.load(std::memory_order_acquire);
    }
    bool empty() const {
        return pushPosition.load(std::memory_order_acquire) == popPosition.load(std::memory_order_acquire);
    }

private:
    static constexpr std::size_t kMask = Capacity - 1;
    struct Slot {
        std::atomic<std::size_t> sequence{0};
        T value{};
    };
    Slot slots[Capacity];
    alignas(64) std::atomic<std::size_t> pushPosition{0};
    alignas(64) std::atomic<std::size_t> popPosition{0};
};
