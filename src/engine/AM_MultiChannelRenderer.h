// Renders host blocks through the main circuit for products whose channel render mode is 2 or
// more. Like the latency path it delays by 16 frames, split between an input latency counter
// (input frames not yet rendered) and an output latency counter (rendered frames not yet
// delivered), whose sum is 16 between blocks. Host channels are numbered across up to 16 channel
// groups; host output j is fed by the internal work row outputRows[j].
//
// Threads: audio thread only, inside the engine's processMultiChannel. No allocation: the
// latency rows are fixed 16 x 16 floats.
#pragma once

#include "engine/AM_HostBlock.h"
#include "params/AM_RunRecord.h"

#include <cstdint>

struct AM_CircuitContext;

class AM_MultiChannelRenderer {
public:
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kLatency = 16;
    static constexpr std::int32_t kChunk = 64;

    // Buffer kinds of copyBuffers.
    enum Kind : std::int32_t {
        kInLatency = 0,
        kOutLatency = 1,
        kInput = 2,
        kOutput = 3,
        kWorkIn = 4,
        kWorkOut = 5
    };

    // What the renderer asks of the engine for one block.
    class Engine {
    public:
        virtual ~Engine() = default;
        // The MIDI events of [start, end) into the module tree.
        virtual void dispatchMidiEvents(std::uint32_t start, std::uint32_t end) = 0;
        // The main circuit's output level, percent.
        virtual float getOutputLevel() = 0;
        virtual std::int32_t getInternalChannels() = 0;
    };

    AM_MultiChannelRenderer();
    AM_MultiChannelRenderer(const AM_MultiChannelRenderer&) = delete;
    AM_MultiChannelRenderer& operator=(const AM_MultiChannelRenderer&) = delete;

    // Renders the block io.frames long; returns the frames rendered (for the re-queue of late MIDI).
    std::int32_t render(Engine& engine, AM_CircuitContext& context, AM_HostBlock& io);
    // Copies frames frames of every channel of every group from one kind to another; returns frames.
    std::int32_t copyBuffers(Kind from, std::int32_t fromOffset, Kind to, std::int32_t frames,
                             AM_CircuitContext& context, AM_HostBlock& io, std::int32_t toOffset);
    // Clears the internal work rows and returns the next chunk length (0 = render nothing).
    std::int32_t nextChunkSize(Engine& engine, AM_CircuitContext& context);
    void applyOutputGain(Engine& engine, AM_HostBlock& io);
    // Latency rows cleared, input latency 0, output latency 16, gain not set.
    void reset();
    // The engine's reset: one output gives one channel in every group, else 2 in the first.
    void setChannelGroups(std::int32_t outputCount);

    AM_RunRecord runRecord;
    AM_ProcessRoutine processRoutine = nullptr;
    alignas(16) float inputLatency[kChannels][kLatency] = {};
    alignas(16) float outputLatency[kChannels][kLatency] = {};
    std::int32_t groupChannels[kChannels] = {};
    std::int32_t outputRows[kChannels] = {};
    std::int32_t inLatencyCounter = 0;
    std::int32_t outLatencyCounter = kLatency;
    std::int32_t numSamplesLeftToProcess = 0;
    std::int32_t inputOffset = 0;
    std::int32_t outputOffset = 0;
    float gain = -1.0f; // negative: not yet set

private:
    float* channelBuffer(Kind kind, std::int32_t channel, AM_CircuitContext& context, AM_HostBlock& io);
};
