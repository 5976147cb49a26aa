// A module that modulates parameters of other modules (the voice subsystem builds the real
// ones). Circuits rely on three operations: prepare for a chunk, apply to a child's parameter
// block while the child runs, and restore what was changed afterwards. All run on the audio thread.
//
// A processor files one input record with every module it modulates (AM_AudioObject::addInput);
// the record names the processor, so a circuit can walk the records of a child and ask each
// processor in turn. Processors that modulate one module form a chain through successor.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>

class AM_ParameterProcessor;

struct AM_InputRecord {
    AM_ParameterProcessor* processor = nullptr; // the processor that filed the record
    AM_InputRecord* next = nullptr;             // the child's next record, in filing order
    std::int32_t slot = 0;                      // the processor's own slot for this target
};

namespace AM_CircuitMessage {
// Sent by a processor to its circuit when it connects; the circuit remembers a processor that
// has no successor, the head from which the voice circuit walks the chain.
constexpr std::int32_t kProcessorConnected = 28;
} // namespace AM_CircuitMessage

class AM_ParameterProcessor : public AM_AudioObject {
public:
    using AM_AudioObject::AM_AudioObject;

    // Called for every processor among a circuit's children before the circuit's active list is
    // rebuilt.
    virtual void prepareChunk(AM_ProcessContext& /*context*/) {}
    // Writes base + modulation into the target parameter inside parameterBlock (a temporary copy
    // or the child's own block) for the source value at valueIndex, and remembers the previous
    // value. Connected processors are evaluated first, up to depth 3. Returns nonzero when
    // something changed.
    virtual std::int32_t applyModulation(AM_InputRecord& record, std::int32_t voice, std::int32_t valueIndex,
                                         AM_ProcessContext& context, void* parameterBlock, std::int32_t depth) = 0;
    // For each slot, last to first, whose target belongs to child: writes the remembered value
    // back and forgets it.
    virtual void restoreModulation(AM_AudioObject* child) = 0;

    AM_ParameterProcessor* successor = nullptr; // next processor of the chain
};
