// The latency path, the path without latency, reset, the rebuild of the modulation tables, and the
// level meters and preset fade that every block ends with.
#include "engine/AM_BlockProcessing.h"

#include "engine/AM_BlockKernelBodies.h"
#include "engine/AM_BlockKernels.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_Flush.h"
#include "engine/AM_MainLoopCircuit.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_StopWatch.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Clears frames [from, to) of a host buffer.
void clearFrames(float* out, std::int32_t from, std::int32_t to) {
    if (out != nullptr && to > from) AM_BlockKernels::clear(out + from, to - from);
}

// count frames of a host row from frame from, or silence for an absent row.
void copyOrClear(float* to, const float* row, std::int32_t from, std::int32_t count) {
    if (row != nullptr)
        std::memcpy(to, row + from, sizeof(float) * static_cast<std::size_t>(count));
    else
        std::memset(to, 0, sizeof(float) * static_cast<std::size_t>(count));
}

// The next chunk of the latency paths: 64 frames, or what is left rounded up to whole 16-frame units.
std::int32_t latencyChunk(std::int32_t toRender) {
    return toRender >= 64 ? 64 : (toRender + 15) & ~15;
}

using AM_BlockKernelBodies::magnitudeBits;

} // namespace

AM_BlockProcessor::AM_BlockProcessor(AM_BlockHost& host_) : host(host_) {
    midiInput.setMidiLed(&midiLed);
}

AM_BlockProcessor::AM_BlockProcessor(AM_BlockHost& host_, AM_CircuitContext& context_,
                                     AM_MainLoopCircuit& main_)
    : AM_BlockProcessor(host_) {
    attach(context_, main_);
}

void AM_BlockProcessor::attach(AM_CircuitContext& context_, AM_MainLoopCircuit& main_) {
    context = &context_;
    main = &main_;
}

void AM_BlockProcessor::setMidiChain(AM_MidiEventChain* next) {
    midiChain = next;
    midiInput.setNextLink(next);
}

AM_RunRecord AM_BlockProcessor::mainRunRecord() {
    AM_RunRecord r;
    r.voiceState = main->getVoiceState(0);
    r.parameterBlock = main->getSharedState();
    r.module = main;
    r.routine = main->getProcessRoutine(*context);
    r.inputChannel = 0;
    r.outputChannel = 0;
    r.mode = 2;
    r.secondMode = 1;
    r.voiceNumber = 0;
    r.flags = 3;
    r.crossfading = false;
    r.fadeTime = 0.1854f;
    r.fadeDirection = false;
    r.changeStamp = 0;
    return r;
}

void AM_BlockProcessor::measureLevels(int which, int channels, int frames) {
    static_assert(AM_HostBlock::kChannels == AM_LevelMeter::kChannels);
    const float* const* buffers = which == 0 ? io.inputs : io.outputs;
    meters.measureLevels(which, buffers, channels, frames, context->secondsPerFrame, inputCount,
                         which == 1 ? silentOutputs : 0u);
}

void AM_BlockProcessor::presetFade() {
    if (fade.apply(io.outputs, outputCount, io.frames)) {
        resetting = true;
        reset();
        resetting = false;
    }
    firstBlock = false;
}

void AM_BlockProcessor::process() {
    rendering = true;
    AM_FloatingPointGuard floatingPoint;
    AM_AudioThread::Scope audioThread; // shared services take their non-blocking paths here
    if (stateLoading) AM_printMessage("ALERT RENDER INTERRUPTS PRESET");
    if (!isAttached()) {
        // Before engage there is no module tree: the host gets silence, queued MIDI is dropped.
        midiQueue.swapMidiBuffers();
        writeSilence();
        rendering = false;
        return;
    }
    if (firstBlock) {
        zeroWorkRows = 0;
        if (renderMode == 1) host.runIdleOnce();
        fade.putAtRest();
    }
    if (channelRenderMode >= 2) {
        processMultiChannel();
        presetFade();
        rendering = false;
        return;
    }
    // The latency paths render the host's frame t at t + (16 - pending frames): so do its events.
    const bool baseLatency = host.isBaseLatencyOn();
    const bool direct = !baseLatency && io.frames % 16 == 0;
    const std::int32_t delay = direct ? 0 : kLatency - std::clamp(pendingOutputFrames, 0, kLatency);
    midiQueue.swapMidiBuffers(static_cast<std::uint32_t>(delay));
    midiQueue.sortMidiEvents();
    if (midiQueue.readCount() != 0) midiQueue.removeDuplicateNotes(); // none: nothing to remove
    if (hostBypassed) {
        writeBypassOutput();
        rendering = false;
        return;
    }
    resetCount = 0;
    if (rebuildModulationPending) rebuildModulationTables();
    if (!baseLatency) {
        if (direct) {
            processChunks16();
            presetFade();
            rendering = false;
            return;
        }
        AM_printMessage("resetting base latency pref because num samples = %d", io.frames);
        host.turnBaseLatencyOn();
    }
    if (outputCount >= 3)
        processMultiOut();
    else
        processLatency();
    presetFade();
    rendering = false;
}

void AM_BlockProcessor::skipWhileLoading() {
    rendering = true;
    AM_AudioThread::Scope audioThread;
    midiQueue.swapMidiBuffers();
    writeSilence();
    // Only the loading stage holds still; a fade further on goes on with the next rendered block.
    if (isAttached() && !firstBlock && fade.stage() == presetFade_Loading)
        fade.apply(io.outputs, outputCount, io.frames);
    rendering = false;
}

void AM_BlockProcessor::writeSilence() {
    const std::int32_t n = std::max(io.frames, 0);
    for (float* out : io.outputs)
        clearFrames(out, 0, n);
}

void AM_BlockProcessor::writeBypassOutput() {
    // The host's buffers hold whatever it left there: give it the dry input, or silence.
    const std::int32_t n = std::max(io.frames, 0);
    float* outL = io.outputs[0];
    float* outR = io.outputs[1] != nullptr ? io.outputs[1] : outL;
    const float* inL = io.inputs[0];
    const float* inR = io.inputs[1] != nullptr ? io.inputs[1] : inL;
    if (outL != nullptr) {
        if (inL == nullptr) {
            clearFrames(outL, 0, n);
            clearFrames(outR, 0, n);
        } else if (outL == outR) {
            for (std::int32_t k = 0; k < n; ++k)
                outL[k] = 0.5f * (inL[k] + inR[k]);
        } else {
            if (outL != inL) std::memmove(outL, inL, sizeof(float) * static_cast<std::size_t>(n));
            if (outR != inR) std::memmove(outR, inR, sizeof(float) * static_cast<std::size_t>(n));
        }
    }
    for (int c = 2; c < AM_HostBlock::kChannels; ++c)
        if (io.outputs[c] != nullptr && io.outputs[c] != outL && io.outputs[c] != outR)
            clearFrames(io.outputs[c], 0, n);
}

void AM_BlockProcessor::processLatency() {
    const std::int32_t n = std::max(io.frames, 0);
    AM_StopWatch* watch = startBlock(2, n);

    const float* inL = io.inputs[0];
    const float* inR = io.inputs[1] != nullptr ? io.inputs[1] : inL;
    const float* scL = io.sideChains[0];
    const float* scR = io.sideChains[1] != nullptr ? io.sideChains[1] : scL;
    float* outL = io.outputs[0];
    float* outR = io.outputs[1] != nullptr ? io.outputs[1] : outL;
    const bool mono = outL == outR;
    const std::int32_t filledRows = scL != nullptr ? 4 : (inL != nullptr ? 2 : 0);
    std::uint32_t bitsL = 0, bitsR = 0; // magnitude bits of every frame written to outL and outR

    AM_RunRecord record = mainRunRecord();

    float target = main->getOutputLevel() * 0.01f;
    if (mono) target *= 0.5f;
    float gain = lastOutputGain;
    const float step = n > 0 ? (target - lastOutputGain) / static_cast<float>(n) : 0.0f;

    std::int32_t toRender = beginLatencyBlock(record, n);
    const bool wroteAll = toRender > 0; // only the rendering branch below ors the bits it writes

    std::int32_t rendered = 0;  // frames rendered in this block
    std::int32_t inPos = 0;     // host input frames taken, into the work rows or the input carry
    std::int32_t carryRead = 0; // input carry frames consumed
    // Hosts may hand the same buffers as input and output. Before output frames are written, the
    // host input frames beneath them that are not rendered yet move into the input carry (it holds
    // at most 16 + 15 frames: it is always used up by the chunk that follows).
    const float* const hostRows[4] = {inL, inR, scL, scR};
    float* const carryRows[4] = {inputCarry[0], inputCarry[1], sideChainCarry[0], sideChainCarry[1]};
    // No host rows into carries of zeros: every row below would be passed over, the whole block.
    const bool carriesStand = inL == nullptr && inR == nullptr && scL == nullptr && scR == nullptr &&
                              silentCarries == kAllCarriesSilent;
    auto takeInput = [&](std::int32_t upTo) {
        if (carryRead == carriedInputFrames) carryRead = carriedInputFrames = 0;
        const std::int32_t count = std::min(upTo, n) - inPos;
        if (count <= 0) return;
        const float* const* from = hostRows;
        float* const* to = carryRows;
        for (int row = 0; row < 4 && !carriesStand; ++row) {
            // Silence into a carry that holds only zeros changes nothing.
            if (from[row] == nullptr && (silentCarries & (1u << row)) != 0) continue;
            if (from[row] != nullptr) silentCarries &= ~(1u << row);
            copyOrClear(to[row] + carriedInputFrames, from[row], inPos, count);
        }
        inPos += count;
        carriedInputFrames += count;
    };
    if (toRender <= 0) {
        // Served from the output carry alone; the whole input joins the input carry.
        takeInput(n);
        for (std::int32_t k = 0; k < n; ++k) {
            const float l = outputCarry[0][k], r = outputCarry[1][k];
            if (outL != nullptr) {
                if (mono)
                    outL[k] = AM_flushedValue(l + r);
                else {
                    outL[k] = l;
                    outR[k] = r;
                }
            }
        }
        const std::int32_t left = pendingOutputFrames - n;
        for (int c = 0; c < 2; ++c)
            std::memmove(outputCarry[c], outputCarry[c] + n, sizeof(float) * static_cast<std::size_t>(left));
    } else {
        // Frames waiting in the output carry go first, as they are (already scaled).
        takeInput(pendingOutputFrames);
        std::int32_t outPos = 0;
        for (; outPos < pendingOutputFrames; ++outPos) {
            const float l = outputCarry[0][outPos], r = outputCarry[1][outPos];
            if (outL == nullptr) continue;
            if (mono) {
                outL[outPos] = AM_flushedValue(l + r);
                bitsL |= magnitudeBits(outL[outPos]);
            } else {
                outL[outPos] = l;
                outR[outPos] = r;
                bitsL |= magnitudeBits(l);
                bitsR |= magnitudeBits(r);
            }
        }
        std::int32_t newPending = 0; // the last chunk's frames beyond the block
        // Silent chunks' host frames are cleared together, from silentFrom up to outPos, when a
        // chunk with sound follows or the block ends (their input was taken before, as it must).
        std::int32_t silentFrom = -1;
        // A block at rest: from its first chunk on (or after it), where the modules answer for the
        // chunks at once (AM_MainLoopCircuit::restBlock), those leave the work rows as they are and
        // stay silent.
        const bool mayRest = carriesStand && step == 0.0f && !std::signbit(gain) && std::isfinite(gain) &&
                             !fade.rendersShortChunks() && midiQueue.readCount() == 0;
        bool resting = false, restAsked = false;
        static_assert(AM_RestRun::kFullUnits * 16 == AM_CircuitContext::kChunkFrames);
        const auto clearSilentRun = [&] {
            if (silentFrom < 0) return;
            if (outL != nullptr) {
                clearFrames(outL, silentFrom, outPos);
                if (!mono) clearFrames(outR, silentFrom, outPos);
            }
            silentFrom = -1;
        };
        // A chunk's input frames: fromCarry of the input carry first, the block's after them.
        const auto carriedFrames = [&](std::int32_t chunk) {
            return std::clamp(carriedInputFrames - carryRead, 0, chunk);
        };
        const auto takeChunkInput = [&](std::int32_t chunk, std::int32_t fromCarry) {
            carryRead += fromCarry;
            inPos += chunk - fromCarry;
        };
        // Carry frames of a chunk's frames beyond the host block, from the chunk's frame toHost on.
        const auto silentCarry = [&](std::int32_t toHost, std::int32_t chunk, std::int32_t carryFrom) {
            for (std::int32_t k = toHost; k < chunk; ++k)
                outputCarry[0][k - carryFrom] = outputCarry[1][k - carryFrom] = 0.0f;
        };
        while (toRender > 0) {
            const std::int32_t chunk = latencyChunk(toRender);
            newPending = std::max(chunk - toRender, 0);
            context->advanceSongPosition(chunk);
            // b. input rows: carried frames first, then the block's next frames (silence past its end).
            const std::int32_t fromCarry = carriedFrames(chunk);
            const std::int32_t fromHost = std::clamp(n - inPos, 0, chunk - fromCarry);
            // The clear of the unused rows below would overwrite whatever input rows it covers.
            const std::int32_t rows = std::min(internalChannels, AM_CircuitContext::kWorkChannels);
            const std::int32_t fillRows = rows >= 4 ? filledRows : 4;
            // With silent carries and no host rows, the rows filled and cleared here hold +0: they
            // still do after chunks at rest (this block's, or the last block's last ones).
            const std::int32_t cleared = std::max(rows, std::min(fillRows, AM_CircuitContext::kWorkChannels));
            const bool rowsKnown = resting || (carriesStand && zeroWorkRows >= cleared);
            const std::int32_t inputRows = rowsKnown ? 0 : fillRows;
            for (int row = 0; row < inputRows; ++row) {
                float* w = context->work[row];
                AM_BlockKernels::copy(w, carryRows[row] + carryRead, fromCarry);
                if (hostRows[row] != nullptr)
                    std::memcpy(w + fromCarry, hostRows[row] + inPos,
                                sizeof(float) * static_cast<std::size_t>(fromHost));
                else
                    std::memset(w + fromCarry, 0, sizeof(float) * static_cast<std::size_t>(fromHost));
                if (const std::int32_t past = chunk - fromCarry - fromHost;
                    past > 0) // frames past the block's end
                    std::memset(w + fromCarry + fromHost, 0, sizeof(float) * static_cast<std::size_t>(past));
            }
            takeChunkInput(chunk, fromCarry);
            // The unused rows lie back to back: one clear serves them all, and rows no module wrote
            // since are only read.
            static_assert(AM_CircuitContext::kChunkFrames == AM_BlockKernels::kRowFloats);
            if (rows > filledRows && !rowsKnown)
                AM_BlockKernels::clearUnlessZero(context->work[filledRows],
                                                 AM_CircuitContext::kChunkFrames * (rows - filledRows));
            if (mayRest && !restAsked) {
                // The later chunks are no longer than this one: its silent rows serve them all.
                restAsked = true;
                const std::int32_t chunks =
                    (toRender + AM_CircuitContext::kChunkFrames - 1) / AM_CircuitContext::kChunkFrames;
                static_assert(AM_CircuitContext::kWorkChannels < 32);
                const AM_RestRun run{
                    chunks, latencyChunk(toRender - (chunks - 1) * AM_CircuitContext::kChunkFrames) / 16,
                    (1u << cleared) - 1};
                const AM_MidiDispatchListener* listener = midiInput.getDispatchListener();
                const auto end = static_cast<std::uint32_t>(rendered + 16 * run.units());
                resting = (listener == nullptr || listener->quietUntil(end)) &&
                          ((run.zeroRows & 3u) == 3u ||
                           AM_BlockKernels::allPositiveZero(context->work[0], context->work[1], chunk)) &&
                          main->restBlock(record, run, *context);
                // No event queued and a quiet listener: one dispatch over the chunks at rest tells
                // the listener what one a chunk would.
                if (resting) dispatchMidiEvents(static_cast<std::uint32_t>(rendered), end);
            }
            // c. MIDI of this chunk (of the chunks at rest: above).
            if (!resting) renderChunk(record, rendered, chunk);
            zeroWorkRows = resting ? cleared : 0;
            rendered += chunk;
            // e. flush (in the output loops below, which store the flushed rows back) and
            // f. output: fresh frames scaled by the ramping gain; what does not fit waits in the carry.
            takeInput(outPos + chunk);
            float* w0 = context->work[0];
            float* w1 = context->work[1];
            const std::int32_t toHost = std::clamp(n - outPos, 0, chunk);
            const std::int32_t carryFrom = chunk - newPending; // the chunk's frame that goes to carry frame 0
            // Loops without branches, over a gain that stands still or over the ramp's values (the
            // same running sum, made first in a register).
            const auto writeChunk = [&](auto gains) {
                std::int32_t flushed = 0; // frames of both rows flushed so far
                if (outL != nullptr) {
                    constexpr bool steady = std::is_same_v<decltype(gains), AM_BlockKernelBodies::SteadyGain>;
                    if constexpr (steady) {
                        if (mono)
                            AM_BlockKernels::writeMono(w0, w1, gains.value, outL + outPos, toHost, bitsL);
                        else
                            AM_BlockKernels::writeStereo(w0, w1, gains.value, outL + outPos, outR + outPos,
                                                         toHost, bitsL, bitsR);
                    } else {
                        if (mono)
                            AM_BlockKernels::writeMonoRamp(w0, w1, gains.values, outL + outPos, toHost,
                                                           bitsL);
                        else
                            AM_BlockKernels::writeStereoRamp(w0, w1, gains.values, outL + outPos,
                                                             outR + outPos, toHost, bitsL, bitsR);
                    }
                    flushed = toHost;
                }
                AM_flushValues(w0 + flushed, chunk - flushed);
                AM_flushValues(w1 + flushed, chunk - flushed);
                for (std::int32_t k = toHost; k < chunk; ++k) {
                    outputCarry[0][k - carryFrom] = AM_flushedValue(w0[k] * gains[k]);
                    outputCarry[1][k - carryFrom] = AM_flushedValue(w1[k] * gains[k]);
                }
            };
            if (step == 0.0f && !std::signbit(gain)) {
                // A steady gain: adding 0 would leave every value as it is (only -0 would change).
                if (resting || (std::isfinite(gain) && AM_BlockKernels::allPositiveZero(w0, w1, chunk))) {
                    // Rows of +0 alone: the flush keeps them and the gain scales them to +0.
                    if (silentFrom < 0) silentFrom = outPos;
                    silentCarry(toHost, chunk, carryFrom);
                } else {
                    clearSilentRun();
                    writeChunk(AM_BlockKernelBodies::SteadyGain{gain});
                }
            } else {
                clearSilentRun();
                float gains[AM_CircuitContext::kChunkFrames];
                float g = gain;
                for (std::int32_t k = 0; k < chunk; ++k) {
                    gains[k] = g;
                    g += step;
                }
                gain = g;
                writeChunk(AM_BlockKernelBodies::RampGains{gains});
            }
            outPos += toHost;
            context->endChunk();
            toRender -= chunk;
            if (resting) break;
        }
        // The chunks after a first one at rest (restBlock answered for them all): their rows stay
        // +0 and unread, their host frames join the silent run; only the counters and the context
        // move, as the loop above moves them.
        while (toRender > 0) {
            const std::int32_t chunk = latencyChunk(toRender);
            newPending = std::max(chunk - toRender, 0);
            context->advanceSongPosition(chunk);
            takeChunkInput(chunk, carriedFrames(chunk));
            rendered += chunk;
            takeInput(outPos + chunk);
            const std::int32_t toHost = std::clamp(n - outPos, 0, chunk);
            silentCarry(toHost, chunk, chunk - newPending);
            outPos += toHost;
            context->endChunk();
            toRender -= chunk;
        }
        clearSilentRun();
        // The block's input frames not rendered become the new input carry, at its front.
        takeInput(n);
        carriedInputFrames -= carryRead;
        float* const rows[4] = {inputCarry[0], inputCarry[1], sideChainCarry[0], sideChainCarry[1]};
        for (int row = 0; row < 4; ++row)
            if ((silentCarries & (1u << row)) == 0)
                std::memmove(rows[row], rows[row] + carryRead,
                             sizeof(float) * static_cast<std::size_t>(carriedInputFrames));
    }
    pendingOutputFrames = kLatency - carriedInputFrames;
    lastOutputGain = gain;
    // Every frame of a host row was written above: the meters need not scan a silent one again.
    if (wroteAll && outL != nullptr)
        for (int c = 0; c < 2; ++c)
            if ((io.outputs[c] == outL && bitsL == 0) || (!mono && io.outputs[c] == outR && bitsR == 0))
                silentOutputs |= 1u << c;
    finishBlock(rendered, n, 2);
    stopWatch(watch, n);
}

void AM_BlockProcessor::finishBlock(std::int32_t framesRendered, std::int32_t frames, std::int32_t channels) {
    AM_Relaxed::store(midiLed, AM_Relaxed::load(midiLed) * kMidiLedDecay);
    const auto rendered = static_cast<std::uint32_t>(std::max(framesRendered, 0));
    midiQueue.requeueLateMidiEvents(rendered);
    // Where the rendering ended, also for blocks that rendered no chunk.
    if (AM_MidiDispatchListener* listener = midiInput.getDispatchListener())
        listener->midiDispatched(rendered, rendered, midiQueue.eventDelay(), midiQueue.readCount());
    measureLevels(1, channels, frames);
    silentOutputs = 0;
    host.pollMeters(frames);
}

void AM_BlockProcessor::computeLayout() {
    std::uint32_t inputsPresent = 0, outputsPresent = 0;
    for (int i = 0; i < AM_HostBlock::kChannels; ++i) {
        if (io.inputs[i] != nullptr) inputsPresent |= 1u << i;
        if (io.outputs[i] != nullptr) outputsPresent |= 1u << i;
    }
    channelLayout.compute(inputsPresent, outputsPresent, host.getChannelLayout(), host.getSurroundOption());
    host.setLayoutClass(channelLayout.layoutClass);
}

void AM_BlockProcessor::stopWatch(AM_StopWatch* watch, std::int32_t frames) {
    if (watch == nullptr) return;
    watch->startStop(1, frames, context->sampleRateDouble);
    host.setCpuLoad(static_cast<float>(watch->getCurrentLoad()));
}

AM_StopWatch* AM_BlockProcessor::startBlock(std::int32_t channels, std::int32_t frames) {
    AM_StopWatch* watch = host.getStopWatch();
    if (watch != nullptr) watch->startStop(0, frames, context->sampleRateDouble);
    measureLevels(0, channels, frames);
    return watch;
}

void AM_BlockProcessor::scanActiveModules(AM_RunRecord& record, std::int32_t frames) {
    // Every block entry comes here first: the block starts where the rendered units end.
    context->samplePosition = context->unitCounter * 16;
    activeModuleScanCountdown -= frames;
    if (activeModuleScanCountdown > 0) return;
    main->collectActiveModules(record, *context);
    // Every 1/16 second.
    activeModuleScanCountdown = std::max(static_cast<std::int32_t>(context->sampleRate) >> 4, 1);
}

std::int32_t AM_BlockProcessor::beginLatencyBlock(AM_RunRecord& record, std::int32_t frames) {
    if (carriedInputFrames + pendingOutputFrames != kLatency)
        carriedInputFrames = kLatency - pendingOutputFrames;
    const std::int32_t toRender = frames - pendingOutputFrames;
    context->unitsLeft = toRender > 0 ? toRender / 16 : 0;
    context->blockStart = 1;
    scanActiveModules(record, toRender);
    return toRender;
}

void AM_BlockProcessor::renderChunk(AM_RunRecord& record, std::int32_t chunkStart, std::int32_t chunk) {
    dispatchMidiEvents(static_cast<std::uint32_t>(chunkStart),
                       static_cast<std::uint32_t>(chunkStart + chunk));
    std::int32_t start = 0;
    std::int32_t units = fade.rendersShortChunks() ? 1 : chunk / 16;
    if (record.routine != nullptr) record.routine(start, units, record, *context);
}

void AM_BlockProcessor::processChunks16() {
    AM_FloatingPointGuard floatingPoint;
    AM_AudioThread::Scope audioThread; // shared services take their non-blocking paths here
    if (hostBypassed) {                // a direct call bypasses like process does
        writeBypassOutput();
        return;
    }
    const std::int32_t hostFrames = std::max(io.frames, 0);
    std::int32_t n = hostFrames;
    if (n % 16 != 0) {
        AM_printMessage("ALERT! BUFFERSIZE %d mod 16 = %d, but not zero", n, n % 16);
        n &= ~15;
        AM_printMessage("Turning it into %d frames", n);
        io.frames = n;
    }
    AM_StopWatch* watch = startBlock(outputCount, n);
    zeroWorkRows = 0; // the other paths keep no count

    computeLayout();
    const AM_ChannelLayout& map = channelLayout;

    AM_RunRecord record = mainRunRecord();
    const float target = main->getOutputLevel() * 0.01f;
    const float step = n > 0 ? (target - lastOutputGain) / static_cast<float>(n) : 0.0f;
    context->unitsLeft = n / 16;
    context->blockStart = 1;
    scanActiveModules(record, n);
    const std::int32_t rows = AM_CircuitContext::kWorkChannels;
    for (std::int32_t pos = 0; pos < n; pos += kChunk) {
        const std::int32_t chunk = std::min(kChunk, n - pos);
        context->advanceSongPosition(chunk);
        for (std::int32_t i = 0; i < rows; ++i) {
            const std::int32_t source = map.inputMap[i];
            const float* in = source >= 0 ? io.inputs[source] : nullptr;
            if (in != nullptr)
                AM_BlockKernels::copy(context->work[i], in + pos, chunk);
            else
                AM_BlockKernels::clear(context->work[i], AM_CircuitContext::kChunkFrames);
        }
        for (std::int32_t i = 0; i < rows; ++i) {
            const std::int32_t row = outputCount + i;
            if (map.inputMap[i] < 0 || io.sideChains[i] == nullptr || row >= rows) continue;
            AM_BlockKernels::copy(context->work[row], io.sideChains[i] + pos, chunk);
        }
        renderChunk(record, pos, chunk);
        std::uint32_t flushed = 0;
        for (int o = 0; o < AM_HostBlock::kChannels; ++o) {
            const std::int32_t row = map.outputMap[o];
            float* out = io.outputs[o];
            if (row < 0 || out == nullptr || map.silent[o]) continue;
            if ((flushed & (1u << row)) == 0) AM_flushNonFiniteAndDenormals(context->work[row], chunk / 4);
            flushed |= 1u << row;
            float g = lastOutputGain + step * static_cast<float>(pos);
            for (std::int32_t k = 0; k < chunk; ++k) {
                out[pos + k] = AM_flushedValue(context->work[row][k] * g);
                g += step;
            }
        }
        context->endChunk();
    }
    // Host frames beyond the rendered length and outputs the layout leaves unfed would otherwise
    // keep whatever the host left in them.
    for (int o = 0; o < AM_HostBlock::kChannels; ++o) {
        float* out = io.outputs[o];
        if (out == nullptr) continue;
        if (map.outputMap[o] < 0 || map.silent[o])
            clearFrames(out, 0, hostFrames);
        else
            clearFrames(out, n, hostFrames);
    }
    lastOutputGain = target;
    finishBlock(n, n, 2);
    stopWatch(watch, n);
}

void AM_BlockProcessor::reset() {
    AM_AudioThread::Scope audioThread; // an audio-thread entry of its own, also reached from the fade
    host.setResetPending();
    AM_printMessage("AM_AudioMan::reset()");
    if (resetCount != 0) {
        ++resetCount;
        return;
    }
    resetCount = 1;
    zeroWorkRows = 0;
    std::memset(outputCarry, 0, sizeof(outputCarry));
    std::memset(inputCarry, 0, sizeof(inputCarry));
    std::memset(sideChainCarry, 0, sizeof(sideChainCarry));
    silentCarries = kAllCarriesSilent;
    if (isAttached()) {
        std::memset(context->dry[0], 0, sizeof(context->dry[0]));
        std::memset(context->dry[1], 0, sizeof(context->dry[1]));
    }
    std::memset(multiOutputCarry, 0, sizeof(multiOutputCarry));
    std::memset(multiInputCarry, 0, sizeof(multiInputCarry));
    std::memset(multiSideChainCarry, 0, sizeof(multiSideChainCarry));
    pendingOutputFrames = 0;
    carriedInputFrames = kLatency;
    renderer.reset();
    renderer.setChannelGroups(outputCount);
    if (!isAttached()) return;
    main->resetAll();
    lastOutputGain = main->getOutputLevel() * 0.01f;
    if (latencyReportMode == 4) host.idleHook();
}

void AM_BlockProcessor::rebuildModulationTables() {
    if (!isAttached()) return;
    activeModuleScanCountdown = 0;
    const std::int32_t rowsUsed = std::clamp(context->circuitCount, 0, AM_CircuitContext::kMaxCircuits);
    for (std::int32_t r = 0; r < AM_CircuitContext::kMaxCircuits; ++r) {
        context->applyTable[r].count = 0;
        context->restoreTable[r].count = 0;
    }
    for (std::int32_t j = 0; j < slotCount; ++j) {
        AM_ModulationSlot& slot = slots[j];
        if (slot.targetId < 0) continue;
        float* value = host.getParameterValueAddress(slot.targetId);
        const ParameterInfo* info = host.getParameterRecord(slot.targetId);
        if (value == nullptr || info == nullptr || info->kind() != AM_ParamKind::kFloat) continue;
        const std::int32_t m = info->moduleIndex;
        // Enclosing circuit: the module itself or its nearest owner that is a circuit row.
        std::int32_t enclosing = -1;
        for (AM_Tree* node = main->findModuleByIndex(m); node != nullptr && enclosing < 0;
             node = node->getParent()) {
            auto* module = dynamic_cast<AM_AudioObject*>(node);
            if (module == nullptr) break;
            for (std::int32_t r = 0; r < rowsUsed; ++r)
                if (context->circuitModules[r] == module->getModuleIndex()) enclosing = r;
        }
        if (enclosing < 0) continue;
        std::int32_t runRow = -1;
        for (std::int32_t r = 0; r < rowsUsed; ++r)
            if (context->circuitModules[r] <= m) runRow = r;
        if (runRow < 0) continue;
        AM_CircuitContext::SlotRow& apply = context->applyTable[runRow];
        AM_CircuitContext::SlotRow& restore = context->restoreTable[enclosing];
        if (apply.count >= AM_CircuitContext::kMaxSlotsPerRow ||
            restore.count >= AM_CircuitContext::kMaxSlotsPerRow) {
            AM_printMessage("[rebuildModulationTables] too many slots in one circuit, slot %d left out", j);
            continue;
        }
        apply.slots[apply.count++] = &slot;
        restore.slots[restore.count++] = &slot;
        slot.target = value;
        slot.minimum = info->minValue;
        slot.maximum = info->maxValue;
        slot.scale = (info->maxValue - info->minValue) * 0.01f;
    }
    context->slotCount = slotCount;
    rebuildModulationPending = false;
}

void AM_BlockProcessor::processMultiOut() {
    AM_FloatingPointGuard floatingPoint; // also a host entry of its own
    AM_AudioThread::Scope audioThread;
    if (hostBypassed) { // a direct call bypasses like process does
        writeBypassOutput();
        return;
    }
    const std::int32_t n = std::max(io.frames, 0);
    const std::int32_t channels = std::clamp(outputCount, 1, AM_HostBlock::kChannels);
    AM_StopWatch* watch = startBlock(channels, n);
    zeroWorkRows = 0;
    computeLayout();
    const AM_ChannelLayout& map = channelLayout;

    AM_RunRecord record = mainRunRecord();
    const float target = main->getOutputLevel() * 0.01f; // not halved: every output has its own row
    const float step = n > 0 ? (target - lastOutputGain) / static_cast<float>(n) : 0.0f;

    std::int32_t toRender = beginLatencyBlock(record, n);
    const std::int32_t rows = AM_CircuitContext::kWorkChannels;
    auto inputOf = [this, &map](std::int32_t row) -> const float* {
        const std::int32_t source = map.inputMap[row];
        return source >= 0 ? io.inputs[source] : nullptr;
    };
    auto sideChainOf = [this, &map](std::int32_t row) -> const float* {
        return map.inputMap[row] >= 0 ? io.sideChains[row] : nullptr;
    };
    auto fedOutput = [this, &map](int o) {
        return io.outputs[o] != nullptr && map.outputMap[o] >= 0 && !map.silent[o];
    };
    // Appends host frames [from, from + count) of every internal channel to the input carries at `at`.
    auto carryInput = [&](std::int32_t from, std::int32_t count, std::int32_t at) {
        for (std::int32_t i = 0; i < rows; ++i) {
            const float* in = inputOf(i);
            const float* sc = sideChainOf(i);
            for (std::int32_t k = 0; k < count; ++k) {
                multiInputCarry[i][at + k] = in != nullptr ? in[from + k] : 0.0f;
                multiSideChainCarry[i][at + k] = sc != nullptr ? sc[from + k] : 0.0f;
            }
        }
    };

    std::int32_t rendered = 0;
    float gain = lastOutputGain;
    std::int32_t inPos = 0;     // host input frames taken, into the work rows or the input carries
    std::int32_t carryRead = 0; // input carry frames consumed
    // As in the stereo path: host input beneath output frames about to be written moves into the
    // input carries first (at most 16 frames: they are always used up by the chunk that follows).
    auto takeInput = [&](std::int32_t upTo) {
        if (carryRead == carriedInputFrames) carryRead = carriedInputFrames = 0;
        const std::int32_t count = std::max(std::min(upTo, n) - inPos, 0);
        carryInput(inPos, count, carriedInputFrames);
        inPos += count;
        carriedInputFrames += count;
    };
    if (toRender <= 0) {
        // Served from the output carry alone; the whole input joins the input carry.
        takeInput(n);
        for (int o = 0; o < AM_HostBlock::kChannels; ++o) {
            if (!fedOutput(o)) continue;
            std::memcpy(io.outputs[o], multiOutputCarry[o], sizeof(float) * static_cast<std::size_t>(n));
            std::memmove(multiOutputCarry[o], multiOutputCarry[o] + n,
                         sizeof(float) * static_cast<std::size_t>(pendingOutputFrames - n));
        }
    } else {
        takeInput(pendingOutputFrames);
        for (int o = 0; o < AM_HostBlock::kChannels; ++o)
            if (fedOutput(o))
                std::memcpy(io.outputs[o], multiOutputCarry[o],
                            sizeof(float) * static_cast<std::size_t>(pendingOutputFrames));
        std::int32_t outPos = pendingOutputFrames;
        while (toRender > 0) {
            const std::int32_t chunk = latencyChunk(toRender);
            context->advanceSongPosition(chunk);
            // Input rows: carried frames first, then the block's next frames (silence past its end).
            const std::int32_t fromCarry = std::min(chunk, carriedInputFrames - carryRead);
            const std::int32_t fromHost = std::clamp(n - inPos, 0, chunk - fromCarry);
            for (std::int32_t i = 0; i < rows; ++i) {
                const float* in = inputOf(i);
                std::memset(context->work[i], 0, sizeof(context->work[i]));
                if (in == nullptr) continue;
                std::memcpy(context->work[i], multiInputCarry[i] + carryRead,
                            sizeof(float) * static_cast<std::size_t>(fromCarry));
                std::memcpy(context->work[i] + fromCarry, in + inPos,
                            sizeof(float) * static_cast<std::size_t>(fromHost));
            }
            for (std::int32_t i = 0; i < rows; ++i) {
                const float* sc = sideChainOf(i);
                const std::int32_t row = outputCount + i;
                if (sc == nullptr || row >= rows) continue;
                std::memset(context->work[row], 0, sizeof(context->work[row]));
                std::memcpy(context->work[row], multiSideChainCarry[i] + carryRead,
                            sizeof(float) * static_cast<std::size_t>(fromCarry));
                std::memcpy(context->work[row] + fromCarry, sc + inPos,
                            sizeof(float) * static_cast<std::size_t>(fromHost));
            }
            carryRead += fromCarry;
            inPos += chunk - fromCarry;
            renderChunk(record, rendered, chunk);
            // Flush, scale, and split each fed output between the host buffer and its carry.
            const std::int32_t toHost = std::clamp(n - outPos, 0, chunk);
            takeInput(outPos + toHost);
            std::uint32_t flushed = 0;
            for (int o = 0; o < AM_HostBlock::kChannels; ++o) {
                if (!fedOutput(o)) continue;
                const std::int32_t row = map.outputMap[o];
                if ((flushed & (1u << row)) == 0)
                    AM_flushNonFiniteAndDenormals(context->work[row], chunk / 4);
                flushed |= 1u << row;
                float g = gain;
                for (std::int32_t k = 0; k < chunk; ++k) {
                    const float x = AM_flushedValue(context->work[row][k] * g);
                    g += step;
                    if (k < toHost)
                        io.outputs[o][outPos + k] = x;
                    else
                        multiOutputCarry[o][k - toHost] = x;
                }
            }
            gain += step * static_cast<float>(chunk);
            outPos += toHost;
            rendered += chunk;
            context->endChunk();
            toRender -= chunk;
        }
        // The block's input frames not rendered become the new input carries, at their front.
        takeInput(n);
        carriedInputFrames -= carryRead;
        for (std::int32_t i = 0; i < rows; ++i) {
            std::memmove(multiInputCarry[i], multiInputCarry[i] + carryRead,
                         sizeof(float) * static_cast<std::size_t>(carriedInputFrames));
            std::memmove(multiSideChainCarry[i], multiSideChainCarry[i] + carryRead,
                         sizeof(float) * static_cast<std::size_t>(carriedInputFrames));
        }
    }
    // Outputs the layout leaves silent are cleared.
    for (int o = 0; o < AM_HostBlock::kChannels; ++o)
        if (io.outputs[o] != nullptr && !fedOutput(o)) clearFrames(io.outputs[o], 0, n);
    pendingOutputFrames = kLatency - carriedInputFrames;
    lastOutputGain = gain;
    finishBlock(rendered, n, channels);
    stopWatch(watch, n);
}

void AM_BlockProcessor::dispatchMidiEvents(std::uint32_t start, std::uint32_t end) {
    midiQueue.dispatchMidiEvents(start, end, midiChain, midiInput.getDispatchListener());
}

float AM_BlockProcessor::getOutputLevel() {
    return main->getOutputLevel();
}

void AM_BlockProcessor::processMultiChannel() {
    AM_FloatingPointGuard floatingPoint;
    AM_AudioThread::Scope audioThread; // shared services take their non-blocking paths here
    const std::int32_t n = std::max(io.frames, 0);
    // The renderer renders the host's frame t at t + its input latency (0 after a disagreement).
    const bool agreed =
        renderer.inLatencyCounter + renderer.outLatencyCounter == AM_MultiChannelRenderer::kLatency;
    const std::int32_t delay =
        agreed ? std::clamp(renderer.inLatencyCounter, 0, AM_MultiChannelRenderer::kLatency) : 0;
    midiQueue.swapMidiBuffers(static_cast<std::uint32_t>(delay));
    midiQueue.sortMidiEvents();
    if (hostBypassed) {
        writeBypassOutput();
        return;
    }
    resetCount = 0;
    if (rebuildModulationPending) rebuildModulationTables();
    AM_StopWatch* watch = startBlock(2, n);
    zeroWorkRows = 0;
    const AM_RunRecord record = mainRunRecord();
    renderer.runRecord.voiceState = record.voiceState;
    renderer.runRecord.parameterBlock = record.parameterBlock;
    renderer.runRecord.module = record.module;
    renderer.runRecord.routine = record.routine;
    renderer.runRecord.inputChannel = 0;
    renderer.runRecord.outputChannel = 0;
    renderer.runRecord.mode = 2;
    renderer.runRecord.flags = 3;
    renderer.processRoutine = record.routine;
    // Like the other paths, refresh the main circuit's active modules every 1/16 second.
    scanActiveModules(renderer.runRecord, n);
    const std::int32_t rendered = renderer.render(*this, *context, io);
    finishBlock(rendered, n, 2);
    stopWatch(watch, n);
}
