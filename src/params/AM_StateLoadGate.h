// Keeps a state load and the audio thread's blocks apart, so that a loaded state reaches the
// audio thread whole, at a block boundary.
//
// The audio thread opens every block with enterBlock and closes it with leaveBlock; while a load
// runs, enterBlock answers false and that block touches no module (the host gets silence, which the
// preset fade hides). A load waits only for a block already running to end; the audio thread never
// waits. Loads may nest; a load from inside a block (the audio thread itself) does not wait.
// Events a host delivers straight to the modules on its audio thread, between blocks, pass the
// gate as blocks do.
#pragma once

#include "foundation/AM_AudioThread.h"

#include <atomic>
#include <cstdint>
#include <thread>

class AM_StateLoadGate {
public:
    AM_StateLoadGate() = default;
    AM_StateLoadGate(const AM_StateLoadGate&) = delete;
    AM_StateLoadGate& operator=(const AM_StateLoadGate&) = delete;

    // Audio thread, at the top of a block: false while a state is loading (then no leaveBlock).
    // Sequentially consistent with beginLoad: at least one of the two sees the other. Nests: an
    // event delivered inside a block enters again and always may.
    bool enterBlock() {
        if (depth > 0) {
            ++depth;
            return true;
        }
        inBlock.store(true, std::memory_order_seq_cst);
        if (loads.load(std::memory_order_seq_cst) == 0) {
            depth = 1;
            return true;
        }
        inBlock.store(false, std::memory_order_release);
        return false;
    }
    void leaveBlock() {
        if (depth > 0 && --depth == 0) inBlock.store(false, std::memory_order_release);
    }

    // State thread, before the first value changes: blocks from now on skip, a running one ends.
    void beginLoad() {
        loads.fetch_add(1, std::memory_order_seq_cst);
        if (AM_AudioThread::isCurrent()) return;
        for (std::uint32_t spins = 0; inBlock.load(std::memory_order_seq_cst); ++spins)
            if (spins >= 64) std::this_thread::yield();
        hold(true);
    }
    // After the last value changed: the next block renders the loaded state.
    void endLoad() {
        if (!AM_AudioThread::isCurrent()) hold(false);
        loads.fetch_sub(1, std::memory_order_release);
    }

    bool isLoading() const { return loads.load(std::memory_order_relaxed) != 0; }
    // Whether this (non-audio) thread holds the blocks off through a load of its own: no block
    // runs until it ends, so the thread may write what the blocks own.
    bool heldHere() const {
        for (int k = 0; k < heldCount(); ++k)
            if (heldGates()[k] == this) return true;
        return false;
    }

    // A load for the length of a scope.
    class Scope {
    public:
        explicit Scope(AM_StateLoadGate& gate) : gate_(gate) { gate_.beginLoad(); }
        ~Scope() { gate_.endLoad(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AM_StateLoadGate& gate_;
    };

private:
    static constexpr int kHeldMax = 8;
    static const AM_StateLoadGate** heldGates() {
        thread_local const AM_StateLoadGate* gates[kHeldMax] __attribute__((tls_model("initial-exec"))) = {};
        return gates;
    }
    static int& heldCount() {
        thread_local int n __attribute__((tls_model("initial-exec"))) = 0;
        return n;
    }
    // Loads nest: one entry per begun load, removed by its end. Deeper nesting than the list
    // holds only loses the mark, and a thread without it hands its sets to the blocks.
    void hold(bool on) {
        int& n = heldCount();
        if (on) {
            if (n < kHeldMax) heldGates()[n++] = this;
            return;
        }
        for (int k = n - 1; k >= 0; --k)
            if (heldGates()[k] == this) {
                for (int j = k; j + 1 < n; ++j)
                    heldGates()[j] = heldGates()[j + 1];
                --n;
                return;
            }
    }

    std::atomic<bool> inBlock{false};
    std::atomic<std::int32_t> loads{0};
    std::int32_t depth = 0; // audio thread only
};
