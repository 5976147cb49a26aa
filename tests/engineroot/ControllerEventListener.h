// A module that records the engine events the MIDI event chain brings it, and its resets.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>
#include <vector>

namespace ktest {

class ControllerEventListener : public AM_AudioObject {
public:
    explicit ControllerEventListener(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Ears: Ears") {
        messageMask |= AM_ModuleFlag::kMidiEvents;
    }
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 8; }
    void receiveMidiEvent(std::int32_t type, std::int32_t channel, float key, float value,
                          std::int32_t) override {
        events.push_back({type, channel, key, value});
    }
    void reset() override { ++resets; }
    struct Event {
        std::int32_t type, channel;
        float key, value;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    int resets = 0;
};

} // namespace ktest
