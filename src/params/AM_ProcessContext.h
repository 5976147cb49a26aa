// The processing block of one engine: its time base (sample rate, tempo, host transport, song
// position, bar lines, swing) and its counters of 16-frame units. Created zeroed by the engine
// root, filled by the format adapter before every block and handed to every process routine.
//
// Call order per block, all on the audio thread: the adapter sets sampleRate..secondsPerFrame,
// tempo and quartersPerBar, then setCurrentQuarter; the block processing then calls
// advanceSongPosition before and endChunk after every chunk it renders.
//
// Units: positions and lengths in quarter notes unless stated; chunks in 16-frame units.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

struct AM_ProcessContext {
    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    double sampleRateDouble = 0.0;
    double secondsPerFrame = 0.0;
    double tempo = 120.0;          // quarter notes per minute
    double songPosition = 0.0;     // at the start of the current chunk
    double lastHostPosition = 0.0; // where the engine last re-synchronised with the host
    double hostPosition = 0.0;
    double previousHostPosition = 0.0;
    double nextSongPosition = 0.0; // at the end of the current chunk
    double chunkAdvance = 0.0;     // quarter notes without swing, swing cycles with swing
    std::int32_t swingBase = 0;    // index into AM_SyncNoteRates (core parameter SBase)
    float swingAmount = 0.0f;      // percent, 0..100 (core parameter Swing)
    double swingTempo = 0.0;       // tempo that makes the chunk cover its swung length, >= 1
    double swingPosition = 0.0;    // swung position reached so far, in swing cycles
    float swingLight = 0.0f;       // 1 in the second half of the swung cycle (core parameter SLite)
    std::int32_t swingTrigger = 0; // 1: cycles count from swingOrigin (core parameter STrig)
    double swingOrigin = 0.0;      // moved by the first note after a pause while swingTrigger is on
    double swingPhase = 0.0;       // 0..1 inside the swing cycle at the chunk end
    double swingShapedPhase = 0.0; // swingPhase after the swing curve
    float quartersPerBar = 4.0f;
    double barStart = 0.0;
    double previousBarStart = 0.0;
    std::int32_t hostPlaying = 0;
    std::uint8_t playbackStarted = 0; // the block in which the transport started: no bar event
    std::int64_t unitCounter = 0;     // 16-frame units since engage (core parameter Slice)
    std::int64_t samplePosition = 0;  // frames since engage at the start of the current block
    std::int32_t unitsLeft = 0;       // units of the current block not yet processed
    std::uint8_t blockStart = 0;      // 1 until the first chunk of a block is processed
    std::int32_t chunkUnits = 0;
    std::uint8_t barCrossed = 0; // the current chunk starts a bar (LFOs restart on it)
    double barTarget = 0.0;      // the bar line the bar event refers to

    // Words of used modulation sources: float bit patterns 0x3F800000 plus 23 usage bits each,
    // source 1..23 in bits 0..22 of word 0, 24..46 in word 1 (written by the parameter manager).
    float modUsageWords[2] = {1.0f, 1.0f};

    // The part of those words that active selectors name (and the sources marked always used),
    // without the permanent marks of always-active modules: the same bits, no float exponent.
    // Written by the parameter manager with the usage words; until it writes, all count as named.
    std::uint32_t modSelectedWords[2] = {0x7FFFFFu, 0x7FFFFFu};

    // Sources whose values swing below zero (LFOs, KeyFollow, pitch bend, the mappers): source m
    // up to 22 in bit m of word 0, source m from 23 in bit m - 23 of word 1 (sources above 54
    // count as unipolar). Written by the parameter manager when it collects the sources.
    std::uint32_t bipolarWords[2] = {0, 0};

    // Selectors that offer only the selectable sources (the mixers' "VCA") hold an index into
    // this table, which gives the source number. Written with the source lists.
    static constexpr int kSelectorSources = 128;
    std::int32_t selectorSources[kSelectorSources] = {};
    std::int32_t selectorSourceCount = 0;

    // Once per block, after tempo and quartersPerBar are set. A host position that has not moved
    // since the last re-synchronisation keeps the engine's own running position.
    void setCurrentQuarter(double hostQuarter, double hostBarStart, bool playing);
    // Before every chunk of frames (a multiple of 16): bar event, swing and the chunk's end position.
    void advanceSongPosition(int frames);
    // After every chunk.
    void endChunk();

    // The usage bits of word 0 or 1 (without the float's exponent). Inline: read every chunk.
    std::uint32_t modUsageBits(int word) const {
        // The parameter manager rewrites the words from other threads: read each one whole.
        const float raw = std::atomic_ref<float>(const_cast<float&>(modUsageWords[word & 1]))
                              .load(std::memory_order_relaxed);
        return std::bit_cast<std::uint32_t>(raw) & 0x7FFFFFu;
    }
    // The selected bits of word 0 or 1 (see modSelectedWords).
    std::uint32_t modSelectedBits(int word) const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(modSelectedWords[word & 1]))
                   .load(std::memory_order_relaxed) &
               0x7FFFFFu;
    }
    // Whether source m swings below zero (see bipolarWords).
    bool isBipolarSource(std::int32_t source) const {
        if (source < 0) return false;
        if (source <= 22) return (bipolarWords[0] >> source) & 1u;
        return source - 23 < 32 && ((bipolarWords[1] >> (source - 23)) & 1u);
    }
    // The source number of a selectable-source selector value; 0 for an index out of the table.
    std::int32_t selectorSource(std::int32_t selector) const {
        return selector >= 0 && selector < selectorSourceCount && selector < kSelectorSources
                   ? selectorSources[selector]
                   : 0;
    }
};
