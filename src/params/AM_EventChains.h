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
    virtual void receiveMidiEvent(std::int32_t /*type*/, std::int32_t /*id*/, float /*field1*/,
                                  float /*field2*/, std::int32_t /*timestamp*/) {}
    virtual void handleAndForward(std::int32_t type, std::int32_t id, float field1, float field2,
                                  std::int32_t timestamp) {
        receiveMidiEvent(type, id, field1, field2, timestamp);
        forward(type, id, field1, field2, timestamp);
    }
    virtual void forward(std::int32_t type, std::int32_t id, float field1, float field2,
                         std::int32_t timestamp) {
        if (nextMidiLink) nextMidiLink->handleAndForward(type, id, field1, field2, timestamp);
    }

    AM_MidiEventChain* nextMidiLink = nullptr;
};

// Gate kinds the voice circuit sends with a voice's gate events.
namespace AM_GateKind {
constexpr std::int32_t kGateOff = 0;         // the voice's note was released
constexpr std::int32_t kGateOn = 1;          // a voice starts
constexpr std::int32_t kFadeOut = 2;         // the voice fades out before it is reused
constexpr std::int32_t kGateOnNoRestart = 3; // the note changes without a restart (legato)
} // namespace AM_GateKind

class AM_GateEventChain {
public:
    virtual ~AM_GateEventChain() = default;
    // velocity 0..1, pitch in semitones.
    virtual void receiveGateEvent(std::int32_t& /*voice*/, std::int32_t& /*kind*/, float& /*velocity*/,
                                  float& /*pitch*/, AM_ProcessContext& /*context*/) {}
    virtual void handleAndForward(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                                  AM_ProcessContext& context) {
        receiveGateEvent(voice, kind, velocity, pitch, context);
        forward(voice, kind, velocity, pitch, context);
    }
    virtual void forward(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                         AM_ProcessContext& context) {
        if (nextGateLink) nextGateLink->handleAndForward(voice, kind, velocity, pitch, context);
    }

    AM_GateEventChain* nextGateLink = nullptr;
};
