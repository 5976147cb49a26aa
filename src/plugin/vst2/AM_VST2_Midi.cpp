// The translation of one VST2 MIDI event (status, two data bytes, delta frames) into the engine call
// it asks for: a timed event, a controller, a program change or nothing.
#include "plugin/vst2/AM_VST2_Midi.h"

#include "engine/AM_MidiEvent.h"

AM_VST2_MidiCall AM_VST2_translateMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       std::int32_t deltaFrames) {
    AM_VST2_MidiCall call;
    call.channel = status & 0x0F;
    call.offset = deltaFrames > 0 ? deltaFrames : 0;
    const std::int32_t d1 = data1 & 0x7F, d2 = data2 & 0x7F;
    auto event = [&](std::int32_t type, float field1, float field2) {
        call.kind = AM_VST2_MidiCall::kEvent;
        call.type = type;
        call.field1 = field1;
        call.field2 = field2;
    };
    switch (status & 0xF0) {
    case 0x80:
        event(AM_MidiEventType::kNote, static_cast<float>(d1), 0.0f);
        break;
    case 0x90:
        event(AM_MidiEventType::kNote, static_cast<float>(d1), static_cast<float>(d2));
        break;
    case 0xA0:
        event(AM_MidiEventType::kPressure, static_cast<float>(d1), static_cast<float>(d2) / 127.0f);
        break;
    case 0xB0:
        call.kind = AM_VST2_MidiCall::kController;
        call.field1 = static_cast<float>(d1);
        call.field2 = static_cast<float>(d2);
        break;
    case 0xC0:
        call.kind = AM_VST2_MidiCall::kProgram;
        call.field1 = static_cast<float>(d1);
        break;
    case 0xD0:
        event(AM_MidiEventType::kPressure, -1.0f, static_cast<float>(d1) / 127.0f);
        break;
    case 0xE0:
        event(AM_MidiEventType::kPitchBend, 0.0f, static_cast<float>((d2 << 7 | d1) - 8192) / 8192.0f);
        break;
    default:
        break; // data bytes without a status, and system messages
    }
    return call;
}
