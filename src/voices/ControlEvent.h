// One control change as the MIDI module chain hands it on: a controller, pitch bend, modulation
// wheel or pressure event reduced to (channel, control, value).
#pragma once

#include "engine/AM_Serializable.h"

#include <cstdint>

class AM_MidiEvent;

class ControlEvent : public AM_Serializable {
public:
    // The first word of a stored record; records written without it start with the control.
    static constexpr std::int32_t kSerialMarker = 864;
    static constexpr std::int32_t kSerializedSize = 12; // marker, control, value bits
    static constexpr std::int32_t kPitchBend = -1;      // control of a pitch-bend event
    static constexpr std::int32_t kModWheel = 1;        // control of a modulation-wheel event
    static constexpr std::int32_t kPressureBase = 1100; // control of pressure = 1100 + key
    static constexpr std::int32_t kBadChannel = -99;    // channel of a failed conversion

    ControlEvent() = default;
    ControlEvent(std::int32_t channel_, std::int32_t control_, float value_)
        : channel(channel_), control(control_), value(value_) {}
    ControlEvent(const ControlEvent&) = default;
    ControlEvent& operator=(const ControlEvent&) = default;
    ~ControlEvent() override = default;

    std::int32_t getSerializedSize() const override { return kSerializedSize; }
    // Appends 864, control, the bits of value. The channel is not stored.
    void serialize(std::string& out) const override;
    // Reads a record with or without the marker (12 or 8 bytes); false and unchanged when short.
    // The channel is left as it is.
    bool deserialize(const void* data, std::size_t size, std::size_t& consumed) override;

    std::int32_t channel = 0;
    std::int32_t control = 0; // controller 0..127, -1 pitch bend, 1 mod wheel, 1100 + key pressure
    float value = 0.0f;
};

// The control change of a controller, pitch-bend, modulation-wheel or pressure event, with the
// event's channel and value. Any other type is logged and gives (-99, 0, 0).
ControlEvent fromMidiEvent(const AM_MidiEvent& e);
