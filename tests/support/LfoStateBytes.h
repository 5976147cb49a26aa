// The fields of an LFO voice's cycle that carry from chunk to chunk (the "single" cache aside), as
// bytes: two runs that should leave a voice alike compare these.
#pragma once

#include "effects/AM_Lfo.h"

#include <vector>

namespace ktest {

inline void appendLfoState(const AM_LfoVoice& s, std::vector<unsigned char>& out) {
    const auto add = [&out](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    add(&s.phase, sizeof s.phase);
    add(&s.fade, sizeof s.fade);
    add(&s.unitsSinceRestart, sizeof s.unitsSinceRestart);
    add(s.randoms, sizeof s.randoms);
    add(&s.resyncPending, sizeof s.resyncPending);
    add(&s.previousPosition, sizeof s.previousPosition);
    add(s.values, sizeof s.values);
    add(&s.swingSplit, sizeof s.swingSplit);
    add(&s.symmetryLatch, sizeof s.symmetryLatch);
    add(&s.gateSent, sizeof s.gateSent);
}

} // namespace ktest
