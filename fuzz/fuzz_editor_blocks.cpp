// Fuzzes the binary blocks the graphical editors take from the engine: a multi-stage envelope, a
// segment envelope and the multi-XY menu description, each laid over a fresh record and checked
// as on arrival, then edited, drawn as curves and built into a menu.
#include "editors/AM_MSEGEnvelope.h"
#include "editors/AM_MultiXYMenuDescription.h"
#include "editors/AM_SegmentEnvelopeData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MSEGEnvelope env;
    std::memcpy(static_cast<void*>(&env), data, std::min(size, sizeof env));
    env.sanitize();
    if (env.numSegments < 1 || env.numSegments > 32 || env.loopStart < 0 || env.loopEnd < env.loopStart ||
        env.loopEnd > env.numSegments)
        std::abort();
    for (int i = 0; i < env.numSegments; ++i) {
        AM_Point c[4];
        AM_msegSegmentBezier({env.points[i].x, env.points[i].level},
                             {env.points[i + 1].x, env.points[i + 1].level}, env.points[i].shapeA,
                             env.points[i].shapeB, c);
    }
    env.insertPoint(env.points[0].level * 128, 0.5f);
    env.removePoint(env.numSegments);

    SegmentEnvelopeData seg;
    std::memcpy(static_cast<void*>(&seg), data, std::min(size, sizeof seg));
    seg.sanitize();
    for (int i = 0; i < SegmentEnvelopeData::kSlots; ++i) {
        if (!(seg.ratchet[i] >= 1 && seg.ratchet[i] <= 4)) std::abort();
        if (seg.curve(i).size() > 9) std::abort(); // two cubics, four copies, one gap at most
    }

    AM_Menu::Menu menu;
    AM_MultiXYMenu::build(menu, data, size, nullptr);
    return 0;
}
