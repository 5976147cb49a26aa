// Marks the thread that runs an engine's audio work, the one rule for "this is the audio thread":
// every audio-thread entry (the block entries, MIDI and parameter events delivered on that thread,
// reset) opens a Scope at its top, and shared services (the parameter manager, the InterCom ring,
// the simple modules' change queues, circuits, the MIDI queue, the log) ask isCurrent() to take
// their non-blocking path there.
//
// A thread with the marker open must not allocate, wait for a lock or write a file. Calls that
// would do so report themselves through forbid(); test builds install a checker that fails the
// test with the call's name, the product installs none. A lock only tried (never waited for)
// reports itself through tried(), so a test can count the tries a stretch of audio work makes.
#pragma once

#include <atomic>

class AM_AudioThread {
public:
    class Scope {
    public:
        Scope() : previous(current()) { current() = true; }
        ~Scope() { current() = previous; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool previous;
    };

    static bool isCurrent() { return current(); }

    // Told of every forbidden call made while the marker is open (any thread). Must itself neither
    // allocate nor lock.
    using ViolationHook = void (*)(const char* call);
    static void setViolationHook(ViolationHook hook) {
        violationHook().store(hook, std::memory_order_release);
    }
    // A call the audio thread must not make; call names the operation ("AM_Memory::alloc").
    static void forbid(const char* call) {
        if (!current()) return;
        if (ViolationHook hook = violationHook().load(std::memory_order_acquire)) hook(call);
    }

    // Told of every lock tried while the marker is open (any thread); the same rules as the
    // violation hook.
    using TryHook = void (*)(const char* call);
    static void setTryHook(TryHook hook) { tryHook().store(hook, std::memory_order_release); }
    // A lock the audio thread tries; call names it ("AM_ParaManLock::tryLock").
    static void tried(const char* call) {
        if (!current()) return;
        if (TryHook hook = tryHook().load(std::memory_order_acquire)) hook(call);
    }

private:
    static bool& current() {
        // In the static TLS block: a dynamically loaded library's own block would be allocated by
        // the first access on each thread, which is the audio thread's first block.
        thread_local bool marked __attribute__((tls_model("initial-exec"))) = false;
        return marked;
    }
    static std::atomic<ViolationHook>& violationHook() {
        static std::atomic<ViolationHook> hook{nullptr};
        return hook;
    }
    static std::atomic<TryHook>& tryHook() {
        static std::atomic<TryHook> hook{nullptr};
        return hook;
    }
};
