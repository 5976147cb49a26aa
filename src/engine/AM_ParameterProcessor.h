// The input record through which a circuit finds the parameter processors (params/AM_VoiceServices.h)
// that modulate a child. A processor files one record with every module it modulates
// (AM_AudioObject::addInput); the record names the processor, so a circuit can walk the records
// of a child and ask each processor in turn. The records belong to the processors.
#pragma once

#include "params/AM_VoiceServices.h"

#include <cstdint>

struct AM_InputRecord {
    AM_ParameterProcessor* processor = nullptr; // the processor that filed the record
    AM_InputRecord* next = nullptr;             // the child's next record, in filing order
    std::int32_t slot = 0;                      // the processor's own slot for this target
};
