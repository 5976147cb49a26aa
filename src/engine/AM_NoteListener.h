// Told by the voice circuit when a voice starts, is released or fades out before reuse; the
// listener sits in the engine's process context. Audio thread.
#pragma once

#include <cstdint>

class AM_NoteListener {
public:
    virtual ~AM_NoteListener() = default;
    // kind: an AM_GateKind (1 start, 0 release, 2 fade-out before reuse).
    virtual void voiceEvent(std::int32_t voice, std::int32_t kind) = 0;
};
