// The gate messages that modulation modules broadcast to each other through the object host: an
// LFO's square phase and the voice module's sequencer lanes open and close the envelopes' external
// triggers with them.
#pragma once

#include <cstdint>

namespace AM_GateMessage {
// index: the voice, or -1 for every voice. data: nullptr, or a record whose first int32 is the
// sender's lane mask.
constexpr std::int32_t kGateOn = 80;
constexpr std::int32_t kGateOff = 81;
// The message class (AM_Object's mask bit) of the objects that take them: an LFO sends its gate to
// those alone, in the host's order, rather than to every object of the engine.
constexpr std::uint32_t kReceivers = 0x80000;
} // namespace AM_GateMessage
