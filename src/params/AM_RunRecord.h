// What a circuit keeps per child (or per channel group) to run it, and the form of a process
// routine: a plain function, so that a circuit calls it without a virtual dispatch per chunk.
#pragma once

#include <cstdint>

class AM_AudioObject;
struct AM_ProcessContext;
struct AM_RunRecord;

// chunkStart and chunkLength count 16-frame units; a unit holds 4 modulation values.
using AM_ProcessRoutine = void (*)(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                   AM_ProcessContext& context);

// Two voices of the same child for one chunk, each record with its own context, leaving what
// the record's routine on the first and then on the second would leave.
using AM_PairRoutine = void (*)(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                                AM_ProcessContext& firstContext, AM_RunRecord& second,
                                AM_ProcessContext& secondContext);

struct AM_RunRecord {
    void* voiceState = nullptr;     // the child's per-voice state for the voice or group run
    void* parameterBlock = nullptr; // the child's shared state
    AM_AudioObject* module = nullptr;
    AM_ProcessRoutine routine = nullptr; // null = not runnable
    std::uint8_t inputChannel = 0;
    std::uint8_t outputChannel = 0;
    std::uint8_t mode = 0; // handed down unchanged from the parent's record
    std::uint8_t secondMode = 1;
    std::uint8_t voiceNumber = 0;
    std::int32_t voiceOffset = 0; // in floats, added to voiceState by a parent running one voice
    std::int32_t flags = 3;       // bit 0: active
    std::uint64_t voiceData = 0;
    bool crossfading = false;
    float fadeTime = 0.1854f;     // seconds of a bypass crossfade
    float fadePosition = 0.0f;    // weight of the dry signal: 0 = child alone, 1 = bypassed
    bool fadeDirection = false;   // true = towards bypass
    std::int64_t changeStamp = 0; // unitCounter of the last "Active" change
};
