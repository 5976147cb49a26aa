// Control events: their stored form and their conversion from MIDI events.
#include "voices/ControlEvent.h"

#include "engine/AM_MidiEvent.h"
#include "foundation/AM_Log.h"

// Writes a control change as three words, reads it back in either stored form, and builds one from
// a MIDI event. The first word tells the forms apart, so a record without the marker cannot hold a
// control equal to the marker.
void ControlEvent::serialize(std::string& out) const {
    putWord(out, static_cast<std::uint32_t>(kSerialMarker));
    putWord(out, static_cast<std::uint32_t>(control));
    putFloat(out, value);
}

bool ControlEvent::deserialize(const void* data, std::size_t size, std::size_t& consumed) {
    consumed = 0;
    const auto* p = static_cast<const unsigned char*>(data);
    // Eight bytes, control and value, is the shortest record.
    if (p == nullptr || size < 8) return false;
    const auto first = static_cast<std::int32_t>(wordAt(p));
    if (first != kSerialMarker) {
        control = first;
        value = floatAt(p + 4);
        consumed = 8;
        return true;
    }
    // Checked before any member is written, so a cut-off record leaves the event unchanged.
    if (size < static_cast<std::size_t>(kSerializedSize)) return false;
    control = static_cast<std::int32_t>(wordAt(p + 4));
    value = floatAt(p + 8);
    consumed = static_cast<std::size_t>(kSerializedSize);
    return true;
}

ControlEvent fromMidiEvent(const AM_MidiEvent& e) {
    using namespace AM_MidiEventType;
    switch (e.type) {
    case kController:
        return ControlEvent(e.id, static_cast<std::int32_t>(e.field1), e.field2);
    case kPitchBend:
        return ControlEvent(e.id, ControlEvent::kPitchBend, e.field2);
    case kModWheel:
        return ControlEvent(e.id, ControlEvent::kModWheel, e.field2);
    case kPressure:
        // Pressure on key 60 becomes control 1160, clear of the controller numbers 0..127.
        return ControlEvent(e.id, ControlEvent::kPressureBase + static_cast<std::int32_t>(e.field1),
                            e.field2);
    default:
        AM_printMessage("ControlEvent fromMidiEvent(AM_MidiEvent e) bad type: %d", e.type);
        return ControlEvent(ControlEvent::kBadChannel, 0, 0.0f);
    }
}
