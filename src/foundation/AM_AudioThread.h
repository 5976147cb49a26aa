// Marks the thread that runs an engine's block processing, so that shared services (the InterCom
// ring, the simple modules' change queues) can take their non-blocking path there. The block entry
// opens a Scope at its top.
#pragma once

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

private:
    static bool& current() {
        thread_local bool marked = false;
        return marked;
    }
};
