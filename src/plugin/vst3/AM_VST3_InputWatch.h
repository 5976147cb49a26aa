// Whether the host's "the X connection has input" calls bring input. A host that watches the
// connection for writing too (a socket is always writable) calls again at once, for ever, and the
// idle editor takes a whole core. After kIdleCallLimit calls in a row that read no event the
// format stops watching; the timer's tick still reads the events. GUI thread only.
#pragma once

class AM_VST3_InputWatch {
public:
    static constexpr int kIdleCallLimit = 64;

    // One call of the host; it read that many events.
    void called(int events) { idleCalls = events > 0 ? 0 : idleCalls + 1; }
    // The host should stop calling.
    bool spinning() const { return idleCalls >= kIdleCallLimit; }
    void reset() { idleCalls = 0; }

private:
    int idleCalls = 0;
};
