// The multi-channel renderer: chunks of 16-frame multiples, the two latency row sets, the copies
// between buffer kinds and the output gain stage.
#include "engine/AM_MultiChannelRenderer.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_Flush.h"
#include "foundation/AM_Log.h"

#include <algorithm>
#include <cstring>

namespace {

// Process-wide and unsynchronised: it only limits the progress lines to the first calls.
int diagnosticCountdown = 20;

// The enum value is used as the array index with no range check, so a new Kind needs its name
// added at the same position.
const char* kindName(AM_MultiChannelRenderer::Kind kind) {
    static const char* const names[] = {"inlatency", "outLatency",     "input",
                                        "output",    "AudioInBuffers", "AudioOutBuffers"};
    return names[kind];
}

} // namespace

// Starts with one stereo group and output j fed by work row j. The other groups hold no channels,
// so copies and gain reach channels 0 and 1 alone until setChannelGroups changes this.
AM_MultiChannelRenderer::AM_MultiChannelRenderer() {
    runRecord.voiceNumber = 1;
    runRecord.crossfading = false;
    runRecord.fadeDirection = false;
    runRecord.fadeTime = 0.1854f;
    runRecord.changeStamp = 0;
    groupChannels[0] = 2;
    for (std::int32_t j = 0; j < kChannels; ++j)
        outputRows[j] = j;
    reset();
}

// The output latency begins full, with 16 frames of silence, and the input latency empty, which
// gives the sum of 16 that render relies on. The negative gain makes the next block start straight
// at its level instead of ramping from an old one.
void AM_MultiChannelRenderer::reset() {
    std::memset(inputLatency, 0, sizeof(inputLatency));
    std::memset(outputLatency, 0, sizeof(outputLatency));
    inLatencyCounter = 0;
    outLatencyCounter = kLatency;
    gain = -1.0f;
}

// One output gives 16 groups of one channel, so all 16 channel numbers are visited; any other
// count, 0 included, gives a single pair.
void AM_MultiChannelRenderer::setChannelGroups(std::int32_t outputCount) {
    const bool single = outputCount == 1;
    groupChannels[0] = single ? 1 : 2;
    for (std::int32_t g = 1; g < kChannels; ++g)
        groupChannels[g] = single ? 1 : 0;
}

// Returns null where a channel has no buffer, and copyBuffers then skips it. The latency rows
// always exist, but count as absent while the host channel they belong to is null.
float* AM_MultiChannelRenderer::channelBuffer(Kind kind, std::int32_t j, AM_CircuitContext& context,
                                              AM_HostBlock& io) {
    switch (kind) {
    case kInLatency:
        return io.inputs[j] != nullptr ? inputLatency[j] : nullptr;
    case kOutLatency:
        return io.outputs[j] != nullptr ? outputLatency[j] : nullptr;
    case kInput:
        return const_cast<float*>(io.inputs[j]); // only ever read
    case kOutput:
        return io.outputs[j];
    case kWorkIn:
        return context.work[j];
    case kWorkOut: {
        // A row number outside the work rows, such as -1, disconnects the host output from the
        // copies.
        const std::int32_t row = outputRows[j];
        return row >= 0 && row < AM_CircuitContext::kWorkChannels ? context.work[row] : nullptr;
    }
    }
    return nullptr;
}

// Channel j keeps counting across groups, and the same j selects source and target.
std::int32_t AM_MultiChannelRenderer::copyBuffers(Kind from, std::int32_t fromOffset, Kind to,
                                                  std::int32_t frames, AM_CircuitContext& context,
                                                  AM_HostBlock& io, std::int32_t toOffset) {
    if (diagnosticCountdown > 0)
        AM_printMessage("copyBuffers %s + %d to %s + %d, numsamples %d", kindName(from), fromOffset,
                        kindName(to), toOffset, frames);
    if (frames > 0) {
        const float* previousTarget = nullptr;
        std::int32_t j = 0;
        for (std::int32_t g = 0; g < kChannels && j < kChannels; ++g) {
            for (std::int32_t c = 0; c < groupChannels[g] && j < kChannels; ++c, ++j) {
                const float* source = channelBuffer(from, j, context, io);
                float* target = channelBuffer(to, j, context, io);
                // Only the last target written is remembered, so shared buffers are recognised on
                // neighbouring channels and the first of them supplies the signal.
                if (source == nullptr || target == nullptr || target == previousTarget) continue;
                previousTarget = target; // a mono pair is written once
                std::memmove(target + toOffset, source + fromOffset,
                             sizeof(float) * static_cast<std::size_t>(frames));
            }
        }
    }
    // The offsets move once per call, not per channel, and also when every channel was skipped, so
    // the position in the block stays right.
    if (from == kInput) inputOffset += frames;
    if (to == kOutput) outputOffset += frames;
    return frames;
}

// Takes the chunk's frames off the block's count, so each call must be followed by rendering that
// many frames.
std::int32_t AM_MultiChannelRenderer::nextChunkSize(Engine& engine, AM_CircuitContext& context) {
    const std::int32_t rows = std::clamp(engine.getInternalChannels(), 0, AM_CircuitContext::kWorkChannels);
    std::memset(context.work, 0, sizeof(context.work[0]) * static_cast<std::size_t>(rows));
    const std::int32_t available = numSamplesLeftToProcess + inLatencyCounter;
    if (available < 16) {
        AM_printMessage("not rendering %d + %d = %d samples", numSamplesLeftToProcess, inLatencyCounter,
                        available);
        return 0;
    }
    // Every whole 16-frame unit of what is available is rendered, so that the output latency
    // never runs dry; the carried input frames are used first.
    const std::int32_t chunk = available >= kChunk ? kChunk : (available & ~15);
    // Carried frames fill part of the chunk, and only the rest comes out of this block. With 10
    // carried and 40 new frames, the chunk is 48 and 40 - 38 = 2 frames remain.
    numSamplesLeftToProcess -= chunk - inLatencyCounter;
    inLatencyCounter = 0;
    return chunk;
}

// Ramps linearly from the last block's level to the current one. From 1.0 to 0.5 over 4 frames the
// factors are 1.0, 0.875, 0.75 and 0.625, and the next block begins at 0.5.
void AM_MultiChannelRenderer::applyOutputGain(Engine& engine, AM_HostBlock& io) {
    const std::int32_t n = std::max(io.frames, 0);
    const float target = engine.getOutputLevel() * 0.01f;
    if (gain < 0.0f) gain = target;
    outputOffset = 0;
    const float step = n > 0 ? (target - gain) / static_cast<float>(n) : 0.0f;
    const float* previous = nullptr;
    std::int32_t j = 0;
    for (std::int32_t g = 0; g < kChannels && j < kChannels; ++g) {
        for (std::int32_t c = 0; c < groupChannels[g] && j < kChannels; ++c, ++j) {
            float* out = io.outputs[j];
            // Two channels sharing one buffer must not scale it twice.
            if (out == nullptr || out == previous) continue;
            previous = out;
            // Every channel restarts the same ramp, so gain may change only after the loops.
            float x = gain;
            for (std::int32_t k = 0; k < n; ++k) {
                out[k] *= x;
                x += step;
            }
        }
    }
    gain = target;
}

// Rendered frames go behind the old output latency in the host buffer; what does not fit becomes
// the new latency. From a reset, 40 frames render 32: 24 go to the host at offset 16, 8 are kept,
// and 8 input frames are carried, so the counters again add up to 16.
std::int32_t AM_MultiChannelRenderer::render(Engine& engine, AM_CircuitContext& context, AM_HostBlock& io) {
    const std::int32_t n = std::max(io.frames, 0);
    const bool log = diagnosticCountdown > 0;
    if (diagnosticCountdown >= 2) AM_printMessage("AM_MultiChannelRenderer::render %d", n + inLatencyCounter);
    if (log)
        AM_printMessage("start inLatencyCounter %d outLatencyCounter %d", inLatencyCounter,
                        outLatencyCounter);
    // The offsets below are only right for a sum of 16, so counters that disagree go back to their
    // reset values.
    if (inLatencyCounter + outLatencyCounter != kLatency) {
        inLatencyCounter = 0;
        outLatencyCounter = kLatency;
    }
    numSamplesLeftToProcess = n;
    inputOffset = 0;
    outputOffset = outLatencyCounter;
    std::int32_t available = n + inLatencyCounter;
    std::int32_t rendered = 0;
    std::int32_t chunk = 0;
    std::int32_t ready = 0; // frames of the last chunk left for the output latency
    while (available >= 16) {
        if (log) AM_printMessage("numSamplesLeftToProcess %d", numSamplesLeftToProcess);
        chunk = nextChunkSize(engine, context);
        if (log) AM_printMessage("chunkSize %d", chunk);
        if (chunk == 0) {
            AM_printMessage("ALERT! numSamplesLeftToProcess >= AM_SIZE_CHUNK (%d) && chunkSize == 0",
                            available);
            break;
        }
        context.advanceSongPosition(chunk);
        // The ranges are consecutive and count rendered frames from 0, and the events arrive
        // before the circuit runs for their chunk.
        engine.dispatchMidiEvents(static_cast<std::uint32_t>(rendered),
                                  static_cast<std::uint32_t>(rendered + chunk));
        // Still includes the current chunk, because available is lowered at the end of the loop.
        context.unitsLeft = available / 16;
        std::int32_t start = 0;
        std::int32_t units = chunk / 16;
        if (processRoutine != nullptr) processRoutine(start, units, runRecord, context);
        // Done before the copies, so the host buffers and the latency rows both receive flushed
        // samples.
        for (std::int32_t j = 0; j < kChannels; ++j)
            if (outputRows[j] >= 0 && outputRows[j] < AM_CircuitContext::kWorkChannels)
                AM_flushNonFiniteAndDenormals(context.work[outputRows[j]], chunk / 4);
        if (log) AM_printMessage("\nrendered\n");
        // Falls short of the chunk only in the last one, and by at most 16 frames, so the excess
        // fits the latency row.
        const std::int32_t toHost = std::clamp(n - outputOffset, 0, chunk);
        copyBuffers(kWorkOut, 0, kOutput, toHost, context, io, outputOffset);
        ready = chunk - toHost;
        if (log) AM_printMessage("numSamplesReadyForOutputLatency %d", ready);
        rendered += chunk;
        context.endChunk();
        available -= chunk;
    }
    if (log)
        AM_printMessage("post loop inLatencyCounter %d outLatencyCounter %d", inLatencyCounter,
                        outLatencyCounter);
    // The unrendered tail of the input waits for the next block.
    const std::int32_t tail = available - inLatencyCounter;
    // At most 15 frames are left. If nothing was rendered they are appended behind those already
    // carried: 8 carried and 4 new give 12.
    if (tail > 0) {
        copyBuffers(kInput, n - tail, kInLatency, tail, context, io, inLatencyCounter);
        inLatencyCounter += tail;
    }
    // The output latency goes to the start of the host buffers.
    outputOffset = 0;
    const std::int32_t delivered = std::min(n, outLatencyCounter);
    copyBuffers(kOutLatency, 0, kOutput, delivered, context, io, 0);
    // A block shorter than the latency leaves frames undelivered; they slide to the front so that
    // new ones can be appended behind them.
    for (std::int32_t j = 0; j < kChannels; ++j)
        std::memmove(outputLatency[j], outputLatency[j] + delivered,
                     sizeof(float) * static_cast<std::size_t>(outLatencyCounter - delivered));
    outLatencyCounter -= delivered;
    ready = std::min(ready, kLatency - outLatencyCounter);
    if (ready > 0) {
        // Takes the end of the last chunk from the work rows, which must happen before the next
        // nextChunkSize clears them. It also has to follow the shift above, which frees the space.
        copyBuffers(kWorkOut, chunk - ready, kOutLatency, ready, context, io, outLatencyCounter);
        outLatencyCounter += ready;
    }
    if (log)
        AM_printMessage("post everything inLatencyCounter %d outLatencyCounter %d", inLatencyCounter,
                        outLatencyCounter);
    // Runs once all host frames are in place. The latency rows stay unscaled and get their gain in
    // the block that delivers them.
    applyOutputGain(engine, io);
    if (diagnosticCountdown > 0) --diagnosticCountdown;
    // Can differ from io.frames in either direction: 40 frames may render 32, and 10 frames with 8
    // carried render 16.
    return rendered;
}
