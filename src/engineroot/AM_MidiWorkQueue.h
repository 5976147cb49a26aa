// The MIDI work the audio thread leaves for the idle work: learns, 14-bit checks, program changes
// and the controller messages the user's assignments turn into parameter moves, each with the
// rendered time of its message. Filled on the audio thread without waiting or locking, emptied by
// the idle work in order.
#pragma once

#include "engineroot/AM_AudioMan.h"
#include "foundation/AM_FixedQueue.h"

#include <atomic>
#include <cstdint>

enum class MidiWork : std::int32_t { kLearn, kFourteenBit, kProgram, kController };

struct MidiWorkItem {
    MidiWork kind = MidiWork::kLearn;
    std::int32_t channel = 0, controller = 0, value = 0;
    double time = 0.0; // rendered seconds at the message
    std::int32_t learnMode = 0, learnType = 0;
    std::int32_t targets[8] = {};
    std::int32_t targetCount = 0;
};

struct AM_AudioMan::QueuedMidiWork {
    static constexpr std::int32_t kChannels = 16, kControllers = 128;
    AM_FixedQueue<MidiWorkItem, 256> queue;
    std::atomic<bool> watchFourteenBit{false}; // a learn is queued or waits for its pair
    // A controller's newest value (plus one; 0: none) once the queue was full for it: later values of
    // that controller land here too until the idle work applies it after the queue, so a burst still
    // ends at its last value.
    std::atomic<std::int16_t> overflow[kChannels][kControllers] = {};
};
