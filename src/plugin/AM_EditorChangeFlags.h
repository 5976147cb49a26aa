// One flag per engine parameter, raised by engine notifications on whatever thread the engine
// raises them (the audio thread included) and taken by the editor's tick on the GUI thread. The
// adapter owns it for the instance's whole life, so a notification never races the editor's
// creation or deletion. Marking allocates nothing and never waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class AM_EditorChangeFlags {
public:
    // GUI (main) thread, before any mark.
    void resize(std::int32_t count) {
        slots = count > 0 ? count : 0;
        flags = std::make_unique<std::atomic<std::uint8_t>[]>(static_cast<std::size_t>(slots));
        clear();
    }
    void mark(std::int32_t index) {
        if (index < 0 || index >= slots) return;
        flags[static_cast<std::size_t>(index)].store(1, std::memory_order_relaxed);
        any.store(true, std::memory_order_release);
    }
    // Calls show(index) for every marked parameter and lowers its flag (GUI thread); the count.
    template <typename F> std::int32_t take(F&& show) {
        if (!any.exchange(false, std::memory_order_acquire)) return 0;
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < slots; ++i)
            if (flags[static_cast<std::size_t>(i)].exchange(0, std::memory_order_acq_rel)) {
                show(i);
                ++n;
            }
        return n;
    }
    void clear() {
        for (std::int32_t i = 0; i < slots; ++i)
            flags[static_cast<std::size_t>(i)].store(0, std::memory_order_relaxed);
        any.store(false, std::memory_order_release);
    }
    std::int32_t size() const { return slots; }

private:
    std::int32_t slots = 0;
    std::unique_ptr<std::atomic<std::uint8_t>[]> flags;
    std::atomic<bool> any{false};
};
