// What the module framework needs of the voice and modulation subsystem, as small interfaces that
// the voice circuit and the parameter-modulation modules implement.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>

// Framework messages around voices and parameter processors.
namespace AM_VoiceMessage {
constexpr std::int32_t kProcessorConnected = 28; // processor -> its circuit; remembered when it has no successor
constexpr std::int32_t kFirstVoiceStarted = 82;  // voice circuit -> host: the first voice after a pause
constexpr std::int32_t kAllVoicesEnded = 83;
} // namespace AM_VoiceMessage

// The voices as the per-note parameter modulators see them (the voice circuit implements it).
class iProcessableParamVoiceManager {
public:
    virtual ~iProcessableParamVoiceManager() = default;
    // The voice's channel and key and true; -1, -1 and false for voice -1 (none).
    virtual bool getVoiceNote(std::int32_t voice, std::int32_t& channel, std::int32_t& key) = 0;
    // Whether a voice sounds that channel and key.
    virtual bool isNotePlaying(std::int32_t channel, std::int32_t key) = 0;
};

// A module that modulates parameters of other modules. A circuit calls, per chunk and in this
// order: prepareChunk for each processor among its children, apply once per input record of a
// modulated child, restore after the child has run. Audio thread only.
class AM_ParameterProcessor : public AM_AudioObject {
public:
    using AM_AudioObject::AM_AudioObject;

    virtual void prepareChunk(AM_ProcessContext& context) = 0;
    // Evaluates its connected processors first (up to depth 3), then writes base + modulation into
    // the target parameter in parameterBlock, remembering the previous value. valueIndex is
    // 4 x (chunk start + chunk length) - 1. Nonzero when it changed something.
    virtual std::int32_t apply(AM_InputRecord* record, std::int32_t voiceNumber, std::int32_t valueIndex,
                               AM_ProcessContext& context, void* parameterBlock, std::int32_t depth) = 0;
    // Writes the remembered values of its slots whose target is child back (last slot first).
    virtual void restore(AM_AudioObject* child) = 0;

    AM_ParameterProcessor* successor = nullptr; // next processor of its chain
};
