// The part of an engine's processing block that circuits use beyond the time base: the work
// buffers that carry audio between modules, the modulation source windows and the modulation
// slot tables. The engine root's processing block is an AM_CircuitContext; every
// AM_ProcessContext handed to a circuit must be one (circuits downcast to reach these fields).
//
// Layout of a work buffer row: 64 floats; frame k of a chunk starting at unit s (16 frames per
// unit) is element 16 x s + k. A source window holds 16 values, one per 4 frames: the values of a
// chunk (start s, length n) are elements 4 x s .. 4 x (s + n) - 1.
#pragma once

#include "engine/AM_ModulationSlot.h"
#include "engine/AM_NoteListener.h"
#include "params/AM_ProcessContext.h"

#include <cstdint>

class AM_GateEventChain;

struct AM_CircuitContext : AM_ProcessContext {
    static constexpr int kChunkFrames = 64;
    static constexpr int kWorkChannels = 16;
    static constexpr int kWindowValues = 16;
    static constexpr int kMaxSources = 128; // source 0 is "none"
    static constexpr int kMaxCircuits = 16;
    static constexpr int kMaxSlotsPerRow = 64;
    // What a source holds where its module did not write its part of the window.
    static constexpr float kUnwrittenMarker = -5.0f;

    struct SlotRow {
        std::int32_t count = 0;
        AM_ModulationSlot* slots[kMaxSlotsPerRow] = {};
    };

    alignas(16) float work[kWorkChannels][kChunkFrames] = {};
    alignas(16) float dry[kWorkChannels][kChunkFrames] = {}; // the dry copy during a bypass crossfade
    alignas(16) float modWindows[kMaxSources][kWindowValues] = {};
    float modLastValues[kMaxSources] = {};
    std::int32_t modSourceCount = 0;
    // One activity int per source: 1 while the module writing it produces a signal for the
    // current voice, 0 once it has stopped (a finished envelope, a ramp at rest).
    std::int32_t modActivity[kMaxSources] = {};

    // Written by the voice circuit for the voice being rendered.
    std::int32_t currentVoice = 0;
    std::int32_t currentKey = 0;
    std::int32_t currentVelocity = 0; // note velocity x 127, truncated

    // The host's loop, from adapters whose host reports one: quarter notes; cycleActive 1 while
    // the host loops.
    std::uint8_t cycleActive = 0;
    double cycleStart = 0.0;
    double cycleEnd = 0.0;

    // "SmoothMidiCtrls": 0 OFF, 1 LIGHT, 2 SMOOTH.
    std::int32_t smoothingMode = 2;

    // Head of the gate event chain (the engine root); nullptr before engage.
    AM_GateEventChain* gateEventReceiver = nullptr;

    // Told of voice starts, releases and fades; nullptr: nobody listens.
    AM_NoteListener* noteListener = nullptr;

    // The patch's slots and the two tables, one row per circuit (the circuit's circuitIndex):
    // apply by run position, restore by enclosing circuit. Rebuilt by the engine between blocks.
    std::int32_t slotCount = 0;
    std::int32_t circuitCount = 0;
    std::int32_t circuitModules[kMaxCircuits] = {}; // module index per circuit row
    SlotRow applyTable[kMaxCircuits];
    SlotRow restoreTable[kMaxCircuits];

    bool hasModulationSlots() const { return slotCount > 0; }
    // The window value of a chunk's end (start s, length n), or -1 outside the window.
    static std::int32_t endOfChunkIndex(std::int32_t start, std::int32_t length) {
        const std::int32_t v = 4 * (start + length) - 1;
        return v >= 0 && v < kWindowValues ? v : -1;
    }
    // Value of a source at the end of a chunk (start s, length n); 0 for an unknown source.
    float endOfChunkValue(std::int32_t source, std::int32_t start, std::int32_t length) const {
        const std::int32_t v = endOfChunkIndex(start, length);
        if (source < 0 || source >= kMaxSources || v < 0) return 0.0f;
        return modWindows[source][v];
    }
    // Fills every source window with the unwritten marker (before the modules of a chunk run).
    void markWindowsUnwritten();
    // Applies or restores the slots of one circuit row (audio thread).
    void applySlots(std::int32_t row, std::int32_t start, std::int32_t length);
    void restoreSlots(std::int32_t row);
};
