// The per-block entry of the engine and everything that belongs to it. Hosts deliver blocks of any
// length; the module tree renders whole 16-frame units in chunks of at most 64 frames. The latency
// path bridges the two with a fixed latency of 16 frames: an input carry holds host input frames
// not yet rendered and an output carry holds rendered frames not yet delivered, and
// pendingOutputFrames + carriedInputFrames = 16 between blocks. Without the base latency,
// processChunks16 renders blocks that are multiples of 16 directly through the speaker layouts.
//
// Each block: swap and sort the MIDI queue, remove duplicate notes, measure the inputs, render
// chunk by chunk (MIDI dispatched per chunk, output flushed of NaN/denormals and ramped to the
// main circuit's output level), re-queue late MIDI, measure the outputs, run the preset fade.
// Events are delayed like the audio: an event at frame t of a host block is dispatched on the
// rendered frame that leaves at t + 16 (t on the path without latency).
//
// Threads: process and its variants, reset and rebuildModulationTables on the host's audio thread,
// one call at a time. They allocate nothing, take no blocking lock (the MIDI queue's spin lock
// only around a swap or an append) and run with flush-to-zero, restoring the caller's state.
#pragma once

#include "engine/AM_ChannelLayout.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_LevelMeter.h"
#include "engine/AM_MidiInput.h"
#include "engine/AM_MidiQueue.h"
#include "engine/AM_MultiChannelRenderer.h"
#include "engine/AM_PresetFade.h"
#include "params/AM_RunRecord.h"

#include <atomic>
#include <cstdint>

class AM_MainLoopCircuit;
class AM_StopWatch;
struct ParameterInfo;

// What the block processing asks of the engine root. Neutral answers, so that small engines
// override only what they have.
class AM_BlockHost {
public:
    virtual ~AM_BlockHost() = default;
    virtual void runIdleOnce() {}
    // "BaseLatencyBuffer16"; turnBaseLatencyOn sets it to "YES" and tells the editor.
    virtual bool isBaseLatencyOn() { return true; }
    virtual void turnBaseLatencyOn() {}
    virtual void pollMeters(std::int32_t /*frames*/) {}
    virtual void setCpuLoad(float /*load*/) {}
    virtual AM_StopWatch* getStopWatch() { return nullptr; }
    virtual void setResetPending() {}
    virtual void idleHook() {}
    // "ChLay", "SurrO" and the layout class for "ChanMet".
    virtual std::int32_t getChannelLayout() { return 0; }
    virtual std::int32_t getSurroundOption() { return 0; }
    virtual void setLayoutClass(std::int32_t /*layoutClass*/) {}
    // Modulation targets: the parameter's variable and its record; nullptr when unknown.
    virtual float* getParameterValueAddress(std::int32_t /*id*/) { return nullptr; }
    virtual const ParameterInfo* getParameterRecord(std::int32_t /*id*/) { return nullptr; }
};

class AM_BlockProcessor : private AM_MultiChannelRenderer::Engine {
public:
    static constexpr std::int32_t kLatency = 16;
    static constexpr std::int32_t kChunk = 64;
    static constexpr float kMidiLedDecay = 0.97f;

    // The engine root owns its processor from construction (its MIDI queue takes events at any
    // time); engage attaches the processing block and the main circuit.
    explicit AM_BlockProcessor(AM_BlockHost& host);
    AM_BlockProcessor(AM_BlockHost& host, AM_CircuitContext& context, AM_MainLoopCircuit& main);
    AM_BlockProcessor(const AM_BlockProcessor&) = delete;
    AM_BlockProcessor& operator=(const AM_BlockProcessor&) = delete;

    void attach(AM_CircuitContext& context, AM_MainLoopCircuit& main);
    bool isAttached() const { return context != nullptr && main != nullptr; }

    // The per-block entry: reads io, writes the host outputs.
    void process();
    // A block while a state loads: no module is touched. The host gets silence under the fade's
    // tail; MIDI of the block is dropped, as the fade resets the module tree after the load.
    void skipWhileLoading();
    // Without latency, for blocks that are multiples of 16 frames.
    void processChunks16();
    // The latency path for three or more outputs, through the speaker layouts.
    void processMultiOut();
    // Channel render mode 2 or more: the whole block through the multi-channel renderer.
    void processMultiChannel();
    void reset();
    void rebuildModulationTables();
    void presetFade();
    void measureLevels(int which, int channels, int frames);

    // Engine wiring (start-up thread): the next link of the engine root's MIDI event chain.
    void setMidiChain(AM_MidiEventChain* next);
    // The modulation slots of the patch.
    void setModulationSlots(AM_ModulationSlot* slots_, std::int32_t count) {
        slots = slots_;
        slotCount = count;
    }

    AM_HostBlock io;
    AM_MidiQueue midiQueue;
    AM_MidiInput midiInput{midiQueue};
    AM_LevelMeter meters;
    AM_PresetFade fade;
    AM_ChannelLayout channelLayout;
    AM_MultiChannelRenderer renderer;

    // Read by the state calls of other threads.
    std::atomic<bool> rendering{false};
    std::atomic<bool> stateLoading{false};
    bool resetting = false;
    bool firstBlock = true;
    bool hostBypassed = false;
    bool rebuildModulationPending = false;
    std::int32_t renderMode = 0;        // 1: run the idle work once before the first block
    std::int32_t latencyReportMode = 0; // 4: the idle hook runs after a reset
    std::int32_t resetCount = 0;
    std::int32_t pendingOutputFrames = 0;       // 0..15
    std::int32_t carriedInputFrames = kLatency; // 1..16
    float lastOutputGain = 0.0f;
    std::int32_t activeModuleScanCountdown = 0;
    std::int32_t inputCount = 1;
    std::int32_t outputCount = 2;
    std::int32_t channelRenderMode = 1;
    std::int32_t internalChannels = 10;
    float midiLed = 0.0f; // "MidiLed"

    // The carries; only the first 16 frames of each are used. The input and side-chain carries are
    // written only by the stereo latency path and reset (silentCarries follows them).
    alignas(16) float outputCarry[2][kChunk] = {};
    alignas(16) float inputCarry[2][kChunk] = {};
    alignas(16) float sideChainCarry[2][kChunk] = {};
    // processMultiOut's carries: output carry per host output, input and side-chain carries per
    // internal channel.
    alignas(16) float multiOutputCarry[AM_HostBlock::kChannels][kLatency] = {};
    alignas(16) float multiInputCarry[AM_HostBlock::kChannels][kLatency] = {};
    alignas(16) float multiSideChainCarry[AM_HostBlock::kChannels][kLatency] = {};

private:
    void processLatency();
    void writeBypassOutput();
    void writeSilence();
    AM_RunRecord mainRunRecord();
    void computeLayout();
    void finishBlock(std::int32_t framesRendered, std::int32_t frames, std::int32_t channels);
    void stopWatch(AM_StopWatch* watch, std::int32_t frames);
    // Stopwatch start and the input meters; the stopwatch, or nullptr.
    AM_StopWatch* startBlock(std::int32_t channels, std::int32_t frames);
    // Counts frames off the countdown and refreshes the main circuit's active modules when it ends.
    void scanActiveModules(AM_RunRecord& record, std::int32_t frames);
    // The latency paths' start: carries agree again, units and block start set; the frames to render.
    std::int32_t beginLatencyBlock(AM_RunRecord& record, std::int32_t frames);
    // A chunk's MIDI, then the main circuit over it (one unit while the preset fade is below fade-in).
    void renderChunk(AM_RunRecord& record, std::int32_t chunkStart, std::int32_t chunk);
    // The renderer's view of the engine.
    void dispatchMidiEvents(std::uint32_t start, std::uint32_t end) override;
    float getOutputLevel() override;
    std::int32_t getInternalChannels() override { return internalChannels; }

    // A bit per carry (inputCarry 0 and 1, sideChainCarry 0 and 1) that holds only zeros: it has
    // taken no host frames since the last reset, so absent host rows need not be copied into it.
    static constexpr std::uint32_t kAllCarriesSilent = 0xF;
    std::uint32_t silentCarries = kAllCarriesSilent;
    // Host outputs (bit per channel) the block path found all zero while writing them, for the
    // output meters of the block's end; 0 otherwise.
    std::uint32_t silentOutputs = 0;
    // Work rows [0, zeroWorkRows) hold +0: the latency path's last chunk rendered rested.
    std::int32_t zeroWorkRows = 0;
    AM_BlockHost& host;
    AM_CircuitContext* context = nullptr;
    AM_MainLoopCircuit* main = nullptr;
    AM_MidiEventChain* midiChain = nullptr;
    AM_ModulationSlot* slots = nullptr;
    std::int32_t slotCount = 0;
};
