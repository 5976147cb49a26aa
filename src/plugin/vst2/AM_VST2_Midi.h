// What one VST2 MIDI event asks of the engine: a timed event, a controller, a program change or
// nothing. A plain translation, so the whole table is visible (and testable) in one place.
#pragma once

#include <cstdint>

struct AM_VST2_MidiCall {
    enum Kind : std::int32_t { kNone = 0, kEvent = 1, kController = 2, kProgram = 3 } kind = kNone;
    std::int32_t type = 0;    // AM_MidiEventType for kEvent
    std::int32_t channel = 0; // 0..15
    float field1 = 0.0f;      // kEvent: key (-1 channel-wide); kController: controller; kProgram: program
    float field2 = 0.0f;      // kEvent: velocity 0..127, pressure 0..1 or bend -1..1; kController: value
    std::int32_t offset = 0;  // frames into the block, never negative
};

// status, data 1 and data 2 as the event carries them; deltaFrames as the host gave it.
AM_VST2_MidiCall AM_VST2_translateMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       std::int32_t deltaFrames);
