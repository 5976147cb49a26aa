// AM_ParaMan's table for a host, editor or loading thread (see the Threads note of AM_ParaMan).
#pragma once

#include "params/AM_ParaMan.h"

// Holds the table for a host thread: the lock, and while the audio thread owns the table the
// blocks held off for the scope (a block starting meanwhile skips, as for a state load).
class AM_ParaMan::HostTable {
public:
    explicit HostTable(AM_ParaMan& manager) : manager(manager) {
        // The gate before the lock, as a state load takes them; an activation between the two
        // (it takes the lock) is seen inside the lock and the gate taken then.
        for (;;) {
            if (!closed && manager.handsToAudio()) {
                manager.stateLoadGate.beginLoad();
                closed = true;
            }
            manager.tableLock.lock();
            if (closed || !manager.handsToAudio()) return;
            manager.tableLock.unlock();
        }
    }
    ~HostTable() {
        manager.tableLock.unlock();
        if (closed) manager.stateLoadGate.endLoad();
    }
    HostTable(const HostTable&) = delete;
    HostTable& operator=(const HostTable&) = delete;

private:
    AM_ParaMan& manager;
    bool closed = false;
};
