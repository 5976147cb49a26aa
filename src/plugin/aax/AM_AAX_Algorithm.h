// The real-time algorithm's context and callbacks. The host fills one context per instance, each
// member the field of that index (every field one pointer wide), and calls the callback of the
// component (mono or stereo) with the contexts due for the block, on its real-time thread.
#pragma once

#include "sdk/aax/AAX.h"
#include "sdk/aax/AAX_Midi.h"

#include <cstddef>
#include <cstdint>

class AM_AudioMan;

struct AM_AAX_AlgorithmContext {
    const std::int32_t* bypass = nullptr;       // 0: the master bypass packet, non-zero = bypassed
    AAX_IMIDINode* midiIn = nullptr;            // 1
    AAX_IMIDINode* midiOut = nullptr;           // 2: MIDI thru
    AAX_IMIDINode* midiTransport = nullptr;     // 3
    AM_AudioMan* const* engine = nullptr;       // 4: private data, filled by ResetFieldData
    const float* const* audioIn = nullptr;      // 5
    float* const* audioOut = nullptr;           // 6
    const std::int32_t* bufferLength = nullptr; // 7: frames
    float* const* meters = nullptr;             // 8
    const std::int32_t* sideChain = nullptr;    // 9: index of the side-chain channel among the inputs
};

namespace AM_AAX_Field {
constexpr AAX_CFieldIndex of(std::size_t offset) {
    return static_cast<AAX_CFieldIndex>(offset / sizeof(void*));
}
constexpr AAX_CFieldIndex kBypass = of(offsetof(AM_AAX_AlgorithmContext, bypass));
constexpr AAX_CFieldIndex kMidiIn = of(offsetof(AM_AAX_AlgorithmContext, midiIn));
constexpr AAX_CFieldIndex kMidiOut = of(offsetof(AM_AAX_AlgorithmContext, midiOut));
constexpr AAX_CFieldIndex kMidiTransport = of(offsetof(AM_AAX_AlgorithmContext, midiTransport));
constexpr AAX_CFieldIndex kEngine = of(offsetof(AM_AAX_AlgorithmContext, engine));
constexpr AAX_CFieldIndex kAudioIn = of(offsetof(AM_AAX_AlgorithmContext, audioIn));
constexpr AAX_CFieldIndex kAudioOut = of(offsetof(AM_AAX_AlgorithmContext, audioOut));
constexpr AAX_CFieldIndex kBufferLength = of(offsetof(AM_AAX_AlgorithmContext, bufferLength));
constexpr AAX_CFieldIndex kMeters = of(offsetof(AM_AAX_AlgorithmContext, meters));
constexpr AAX_CFieldIndex kSideChain = of(offsetof(AM_AAX_AlgorithmContext, sideChain));
static_assert(kBypass == 0 && kMidiIn == 1 && kMidiOut == 2 && kMidiTransport == 3 && kEngine == 4 &&
                  kAudioIn == 5 && kAudioOut == 6 && kBufferLength == 7 && kMeters == 8 && kSideChain == 9,
              "the host addresses the context by these field numbers");
} // namespace AM_AAX_Field

// Ticks per quarter note assumed when the transport answers 0.
constexpr std::uint32_t kAM_AAX_DefaultTicksPerQuarter = 192;

// The two callbacks, differing only in the channels they take.
void AM_AAX_algorithmProcessMono(void* const instancesBegin[], const void* instancesEnd);
void AM_AAX_algorithmProcessStereo(void* const instancesBegin[], const void* instancesEnd);
