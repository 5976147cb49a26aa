// A single-producer, single-consumer ring of fixed size: one thread pushes, one other pops, the
// positions read and written atomically. Full when advancing the write position would reach the
// read position, so it holds Slots - 1 entries. Allocates nothing and never waits.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

template <typename T, std::uint32_t Slots> class AM_CLAP_Ring {
public:
    bool push(const T& value) {
        const std::uint32_t w = writePos.load(std::memory_order_relaxed);
        const std::uint32_t next = (w + 1) % Slots;
        if (next == readPos.load(std::memory_order_acquire)) return false;
        slots[w] = value;
        writePos.store(next, std::memory_order_release);
        return true;
    }
    bool pop(T& out) {
        const std::uint32_t r = readPos.load(std::memory_order_relaxed);
        if (r == writePos.load(std::memory_order_acquire)) return false;
        out = slots[r];
        readPos.store((r + 1) % Slots, std::memory_order_release);
        return true;
    }
    bool empty() const {
        return readPos.load(std::memory_order_acquire) == writePos.load(std::memory_order_acquire);
    }
    // Only while neither side runs.
    void clear() {
        readPos.store(0);
        writePos.store(0);
    }

private:
    std::array<T, Slots> slots{};
    std::atomic<std::uint32_t> writePos{0};
    std::atomic<std::uint32_t> readPos{0};
};
