// The engine's timed input event: everything that reaches the engine from a host thread (notes,
// controllers, pitch bend, parameter changes) travels as one of these by value.
#pragma once

#include "engine/AM_Serializable.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Event type numbers; other subsystems rely on them.
namespace AM_MidiEventType {
constexpr std::int32_t kNote = 0;       // field1 key, field2 velocity 0..127 (0 = note off)
constexpr std::int32_t kNoteOff = 1;    // field1 key, field2 velocity
constexpr std::int32_t kController = 2; // field1 controller number, field2 value / 127
constexpr std::int32_t kPitchBend = 3;  // field2 (14-bit value - 8192) / 8192
constexpr std::int32_t kModWheel = 4;   // field2 value / 127
constexpr std::int32_t kPressure = 5;   // field1 key or -1 for channel pressure, field2 value / 127
constexpr std::int32_t kAllNotesOff = 7;
constexpr std::int32_t kParameter = 8; // id = parameter id, field1 = value; applied at once
constexpr std::int32_t kSustain = 9;   // field2 value 0..127
constexpr std::int32_t kKeyValue = 12; // field1 key, field2 value (the voice circuit ignores it)
constexpr std::int32_t kKeyInt = 13;   // field1 key, field2 a whole value (the voice circuit ignores it)
constexpr std::int32_t kControlA = 17;
constexpr std::int32_t kControlB = 18;
constexpr std::int32_t kRemovedDuplicate = 19; // marked by the block entry; receivers ignore it
} // namespace AM_MidiEventType

class AM_MidiEvent : public AM_Serializable {
public:
    static constexpr std::int32_t kSerialMarker = 999;
    static constexpr std::int32_t kSerializedSize = 24; // six little-endian int32 words

    AM_MidiEvent() = default;
    AM_MidiEvent(std::int32_t type_, std::int32_t id_, float field1_, float field2_, std::int32_t timestamp_)
        : type(type_), id(id_), field1(field1_), field2(field2_), timestamp(timestamp_) {}
    AM_MidiEvent(const AM_MidiEvent&) = default;
    AM_MidiEvent& operator=(const AM_MidiEvent&) = default;
    ~AM_MidiEvent() override = default;

    std::int32_t getSerializedSize() const override;
    // Appends marker, type, id, the bits of field1 and field2, timestamp.
    void serialize(std::string& out) const override;
    // Reads one serialized event from data (size bytes available); false and unchanged when the
    // data is short or does not start with the marker. consumed receives the bytes read.
    bool deserialize(const void* data, std::size_t size, std::size_t& consumed) override;

    // Timestamps are frame offsets compared as unsigned (a negative one counts as very late).
    std::uint32_t when() const { return static_cast<std::uint32_t>(timestamp); }

    std::int32_t type = 0;
    std::int32_t id = 0; // MIDI channel 0..15, or the parameter id of type 8
    float field1 = 0.0f;
    float field2 = 0.0f;
    std::int32_t timestamp = 0; // frames from the start of the block it belongs to
};
