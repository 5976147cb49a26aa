// The two event chains that run through the module tree: MIDI events and gate events.
// Each link hands every event unchanged to the next; the chain never stops early. The engine root
// is the first link of both; AM_AudioObject::linkMidiEventChain / linkGateEventChain build them.
// Events run on the audio thread.
#pragma once

#include <cstdint>

struct AM_ProcessContext;

class AM_MidiEventChain {
public:
    virtual ~AM_MidiEventChain() = default;
    // The five values of an AM_MidiEvent: type, id (channel, or parameter id for type 8), field1
    // (key or controller), field2 (velocity or value), timestamp (frames from the block start).
    virtual void receiveMidiEvent(std::int32_t /*type*/, std::int32_t /*id*/, float /*field1*/, float /*field2*/,
                                  std::int32_t /*timestamp*/) {}
    virtual void handleAndForward(std::int32_t type, std::int32_t id, float field1, float field2, std::int32_t timestamp) {
        receiveMidiEvent(type, id, field1, field2, timestamp);
        forward(type, id, field1, field2, timestamp);
    }
    virtual void forward(std::int32_t type, std::int32_t id, float field1, float field2, std::int32_t timestamp) {
        if (nextMidiLink) nextMidiLink->handleAndForward(type, id, field1, field2, timestamp);
    }

    AM_MidiEventChain* nextMidiLink = nullptr;
};

// Gate kinds the voice circuit sends.
namespace AM_GateKind {
constexpr std::int32_t kOther = 0;    // further cases of its voice handling
constexpr std::int32_t kStart = 1;    // a voice starts
constexpr std::int32_t kRelease = 2;  // a voice is released (its values are 0)
constexpr std::int32_t kOther3 = 3;   // further cases of its voice handling
} // namespace AM_GateKind

class AM_GateEventChain {
public:
    virtual ~AM_GateEventChain() = default;
    virtual void receiveGateEvent(std::int32_t& /*voice*/, std::int32_t& /*kind*/, float& /*valueA*/,
                                  float& /*valueB*/, AM_ProcessContext& /*context*/) {}
    virtual void handleAndForward(std::int32_t& voice, std::int32_t& kind, float& valueA, float& valueB,
                                  AM_ProcessContext& context) {
        receiveGateEvent(voice, kind, valueA, valueB, context);
        forward(voice, kind, valueA, valueB, context);
    }
    virtual void forward(std::int32_t& voice, std::int32_t& kind, float& valueA, float& valueB,
                         AM_ProcessContext& context) {
        if (nextGateLink) nextGateLink->handleAndForward(voice, kind, valueA, valueB, context);
    }

    AM_GateEventChain* nextGateLink = nullptr;
};
