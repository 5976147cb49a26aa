// The VST2 blocks (single, double and the deprecated accumulating form), the host's time and
// MIDI input. Audio thread: nothing here allocates or waits.
#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_HostBlock.h"
#include "engineroot/Korvane_AudioMan.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "plugin/vst2/AM_VST2_Midi.h"
#include "plugin/vst2/AM_VST_base.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The tempo applyTime uses when the host gives no time info or a tempo that is zero, negative or
// not finite.
constexpr double kVst2DefaultTempo = 120.0;
constexpr VstInt32 kVst2TimeRequest =
    0xAE06; // playing, cycle, song position, tempo, bars, time signature, clock

// Shared by all instances in the process, so the notice about process() is logged once and not
// once per plug-in.
std::atomic<bool> vst2ProcessLogged{false};

} // namespace

// Forwards to processReplacing13510, which holds the whole single-precision block entry.
void AM_VST_base::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
    processReplacing13510(inputs, outputs, sampleFrames);
}

// Renders straight into the host's buffers with no scratch copy: guards are set up, then
// renderFloat wires the channels and runs the engine once for the whole block.
void AM_VST_base::processReplacing13510(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // Counted before the early return, so empty blocks and blocks without an engine count too.
    // setChunk reads this counter to tell a session recall from a later load; relaxed order is
    // enough because no other data is published through it.
    blockCounter.fetch_add(1, std::memory_order_relaxed);
    if (!engine || sampleFrames < 1) return;
    // Both guards must live until the render returns, so they are named locals: an unnamed
    // temporary would end at its own semicolon.
    AM_AudioThread::Scope audioScope;
    AM_FloatingPointGuard flushToZero;
    renderFloat(inputs, outputs, sampleFrames);
}

// The engine renders floats, so doubles are narrowed into scratch, rendered in pieces of at most
// scratchFrames, and widened again on the way out. With scratchFrames at 512, a block of 1200
// frames runs as 512, 512 and 176.
void AM_VST_base::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
    blockCounter.fetch_add(1, std::memory_order_relaxed);
    if (!engine || sampleFrames < 1) return;
    AM_AudioThread::Scope audioScope;
    AM_FloatingPointGuard flushToZero;
    // scratch is laid out as four runs of n floats: output left, output right, input left, input
    // right. It must hold 4 * n floats, and n must be above zero or the loop below would not
    // advance.
    const VstInt32 n = scratchFrames;
    float* out[2] = {scratch.data(), scratch.data() + n};
    float* in[2] = {scratch.data() + 2 * n, scratch.data() + 3 * n};
    const VstInt32 ins = std::min<VstInt32>(cEffect->numInputs, 2),
                   outs = std::min<VstInt32>(cEffect->numOutputs, 2);
    for (VstInt32 done = 0; done < sampleFrames; done += n) {
        const VstInt32 frames = std::min(n, sampleFrames - done);
        // A missing input table or channel is written as silence, since scratch still holds
        // samples from the piece before.
        for (VstInt32 c = 0; c < ins; ++c)
            for (VstInt32 i = 0; i < frames; ++i)
                in[c][i] = inputs != nullptr && inputs[c] != nullptr ? static_cast<float>(inputs[c][done + i])
                                                                     : 0.0f;
        renderFloat(in, out, frames);
        for (VstInt32 c = 0; c < outs; ++c)
            if (outputs != nullptr && outputs[c] != nullptr)
                for (VstInt32 i = 0; i < frames; ++i)
                    outputs[c][done + i] = out[c][i];
    }
    // Only two channels are rendered here. Further outputs are zeroed over the full block, because
    // a replacing call must not leave old data in the host's buffers.
    if (outputs == nullptr) return;
    for (VstInt32 c = outs; c < cEffect->numOutputs; ++c)
        if (outputs[c] != nullptr) std::fill(outputs[c], outputs[c] + sampleFrames, 0.0);
}

void AM_VST_base::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
    // exchange returns the old value, so of several threads arriving together just one sees false
    // and logs.
    if (!vst2ProcessLogged.exchange(true)) AM_printMessage("%s", "VST2.4 doesn't support process() anymore!");
    blockCounter.fetch_add(1, std::memory_order_relaxed);
    if (!engine || sampleFrames < 1) return;
    AM_AudioThread::Scope audioScope;
    AM_FloatingPointGuard flushToZero;
    // Rendered apart, then added: this entry accumulates into what the host has there.
    const VstInt32 n = scratchFrames;
    // Only the two output runs of scratch are needed here: the inputs are floats already and are
    // passed as pointers.
    float* out[2] = {scratch.data(), scratch.data() + n};
    const VstInt32 outs = std::min<VstInt32>(cEffect->numOutputs, 2);
    for (VstInt32 done = 0; done < sampleFrames; done += n) {
        const VstInt32 frames = std::min(n, sampleFrames - done);
        // The host's input pointers are moved on by the frames already done. A missing channel
        // stays null here, where processDoubleReplacing would supply silence.
        float* in[2] = {nullptr, nullptr};
        for (VstInt32 c = 0; c < std::min<VstInt32>(cEffect->numInputs, 2); ++c)
            in[c] = inputs != nullptr && inputs[c] != nullptr ? inputs[c] + done : nullptr;
        renderFloat(in, out, frames);
        for (VstInt32 c = 0; c < outs; ++c)
            if (outputs != nullptr && outputs[c] != nullptr)
                for (VstInt32 i = 0; i < frames; ++i)
                    outputs[c][done + i] += out[c][i];
    }
}

// The common path of the three block entries: settle the render mode, point the engine's host
// block at the channel buffers, hand over the host's time, then process. The callers have checked
// the engine and the frame count, and hold the audio-thread and floating-point guards.
void AM_VST_base::renderFloat(float** inputs, float** outputs, VstInt32 frames) {
    AM_CircuitContext* context = engine->getCircuitContext();
    if (context == nullptr) return;
    // The host's process level decides the render mode after a suspend, resume, start or stop,
    // and on every block while offline.
    if (renderModeCheck.exchange(false) || engine->getRenderMode() == 1) {
        const VstInt32 level = getCurrentProcessLevel();
        // Offline gives 1, the levels 1 to 3 give 0, and any other level, such as 0 for unknown,
        // gives -1.
        engine->renderModeChanged(level == kVstProcessLevelOffline ? 1 : (level >= 1 && level <= 3) ? 0 : -1);
    }
    const ProcessDescription& info = engine->getPluginInfo();
    // At least 1, because the bus count below divides by it.
    const VstInt32 cpb = std::max<VstInt32>(info.outputCount, 1);
    // A synth has no input busses. Otherwise the arrangement is divided by the channels per bus: 4
    // channels at 2 per bus make 2 busses, and a missing arrangement gives 0 / 2, raised to 1.
    const VstInt32 inputBusses =
        synth
            ? 0
            : std::max<VstInt32>(1, (inputArrangement != nullptr ? inputArrangement->numChannels : 0) / cpb);
    AM_HostBlock& io = engine->getHostBlock();
    // Starts from a fresh block because the assignments below are conditional: a channel not wired
    // this time must not keep a pointer into an earlier block's buffers.
    io = AM_HostBlock();
    io.frames = frames;
    const VstInt32 hostInputs =
        inputs != nullptr ? std::min<VstInt32>(cEffect->numInputs, AM_HostBlock::kChannels) : 0;
    // A null table is no channels; a null channel in one is no channel (the engine skips it).
    const VstInt32 hostOutputs =
        outputs != nullptr ? std::min<VstInt32>(cEffect->numOutputs, AM_HostBlock::kChannels) : 0;
    // Until the host has set or asked for speaker arrangements, a fixed layout applies: inputs 0
    // and 1 are the main pair, 2 and 3 the side chain, and at most two outputs are used.
    if (!surroundAware.load(std::memory_order_relaxed)) {
        if (inputBusses > 0 && hostInputs >= 2) {
            io.inputs[0] = inputs[0];
            io.inputs[1] = inputs[1];
            if (inputBusses > 1 && hostInputs >= 4 && inputs[2] != nullptr) {
                io.sideChains[0] = inputs[2];
                io.sideChains[1] = inputs[3];
            }
        }
        for (VstInt32 c = 0; c < std::min<VstInt32>(hostOutputs, 2); ++c)
            io.outputs[c] = outputs[c];
    } else {
        const VstInt32 inChannels =
            inputArrangement != nullptr ? std::min<VstInt32>(inputArrangement->numChannels, hostInputs) : 0;
        const VstInt32 outChannels = outputArrangement != nullptr
                                         ? std::min<VstInt32>(outputArrangement->numChannels, hostOutputs)
                                         : hostOutputs;
        // The layout is reported on the first surround block only, as this code runs for every
        // block.
        if (!surroundLogged) {
            surroundLogged = true;
            AM_printMessage("SurroundAware! numInputBusses = %d", inputBusses);
            AM_printMessage("plugOutput->numChannels = %d", outChannels);
            if (inputBusses == 0) {
                AM_printMessage(
                    "%s",
                    "ERROR?: SurroundAware but busses == 0? not sure we cover that case at the moment?");
            } else {
                AM_printMessage("VST2ProcessReplacing(): numInputBusses = %d, numChannels = %d", inputBusses,
                                inChannels);
                if (inChannels == 4 && inputBusses == 2)
                    AM_printMessage("%s", "yo, stereo input + stereo sidechain");
                else if (inChannels == 2 && inputBusses == 1)
                    AM_printMessage("%s", "hm, stereo input.. and nothing else.. thanks host.");
            }
        }
        if (inputBusses > 0 && inChannels > 0) {
            // Channels per bus as the host delivers them; the first f go to the main input, the
            // rest to the side chain. With 4 channels and 2 busses f is 2, so channels 2 and 3
            // become side chain 0 and 1.
            const VstInt32 f = std::max<VstInt32>(1, inChannels / inputBusses);
            for (VstInt32 i = 0; i < inChannels; ++i) {
                if (i < f)
                    io.inputs[i] = inputs[i];
                else if (i - f < AM_HostBlock::kChannels)
                    io.sideChains[i - f] = inputs[i];
            }
            // Two channels over two busses are a mono input and a mono side chain (f is 1), so
            // each is doubled to fill a stereo pair.
            if (inChannels == 2 && inputBusses == 2) {
                io.inputs[1] = io.inputs[0];
                io.sideChains[1] = io.sideChains[0];
            }
        }
        for (VstInt32 c = 0; c < outChannels; ++c)
            io.outputs[c] = outputs[c];
        if (outChannels == 1) io.outputs[1] = io.outputs[0];
    }
    // Must come before process(), which would otherwise run with the tempo and position of the
    // block before.
    applyTime();
    engine->process();
}

// Starts from usable defaults (120, 4/4, position 0, stopped), replaces them with the host's
// values if it has any, repairs bad fields, and writes the result to the circuit context.
void AM_VST_base::applyTime() {
    AM_CircuitContext* c = engine->getCircuitContext();
    double tempo = kVst2DefaultTempo, position = 0.0, barStart = 0.0;
    VstInt32 numerator = 4, denominator = 4, flags = 0;
    if (const VstTimeInfo* t = getTimeInfo(kVst2TimeRequest)) {
        flags = t->flags;
        tempo = t->tempo;
        position = t->ppqPos;
        barStart = t->barStartPos;
        numerator = t->timeSigNumerator;
        denominator = t->timeSigDenominator;
        // The block has no loop cycle to carry yet: cycle start, end and flag go unread.
        if (flags & kVstTransportChanged) engine->transportPending.store(true);
    }
    // A host's zero or broken fields fall back rather than dividing by them.
    if (!std::isfinite(tempo) || tempo <= 0.0) tempo = kVst2DefaultTempo;
    // Both are reset together: 3/0 becomes 4/4, not 3/4.
    if (numerator <= 0 || denominator <= 0) numerator = denominator = 4;
    if (!std::isfinite(position)) position = 0.0;
    if (!std::isfinite(barStart)) barStart = 0.0;
    // The bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3, and 7/8 gives 3.5.
    c->quartersPerBar = static_cast<float>(numerator) * 4.0f / static_cast<float>(denominator);
    c->tempo = tempo;
    c->setCurrentQuarter(position, barStart, (flags & kVstTransportPlaying) != 0);
    c->barStart = barStart;
}

// Translates each MIDI event of the host's list into one engine call, in list order. The result is
// 1 on every path, also when the list is refused.
VstInt32 AM_VST_base::processEvents(VstEvents* events) {
    if (!engine) return 1;
    if (events->numEvents < 0) {
        badCall("effProcessEvents", events->numEvents);
        return 1;
    }
    // An audio entry: a program change waits for the idle work instead of loading here.
    AM_AudioThread::Scope audioScope;
    // numEvents pointers, however many the declaration shows.
    VstEvent* const* list = events->events;
    for (VstInt32 n = 0; n < events->numEvents; ++n) {
        const VstEvent* e = list[n];
        // The type is checked before the cast below: only a MIDI event has the VstMidiEvent layout
        // behind the common header.
        if (e == nullptr || e->type != kVstMidiType) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        // midiData holds plain chars, which may be signed. Without the casts a note-on status of
        // 0x90 could arrive as -112.
        const AM_VST2_MidiCall call = AM_VST2_translateMidi(
            static_cast<std::uint8_t>(m->midiData[0]), static_cast<std::uint8_t>(m->midiData[1]),
            static_cast<std::uint8_t>(m->midiData[2]), m->deltaFrames);
        switch (call.kind) {
        case AM_VST2_MidiCall::kEvent:
            engine->receiveMidiEvent(call.type, call.channel, call.field1, call.field2, call.offset);
            break;
        case AM_VST2_MidiCall::kController:
            engine->handleMidiController(call.channel, static_cast<std::int32_t>(call.field1),
                                         static_cast<std::int32_t>(call.field2), call.offset);
            break;
        case AM_VST2_MidiCall::kProgram: {
            char name[64] = {};
            // The name buffer is used only when the engine reports success; otherwise the shown
            // program name stays.
            if (engine->setMidiProgram(static_cast<std::int32_t>(call.field1), name)) applyProgramName(name);
            break;
        }
        case AM_VST2_MidiCall::kNone:
            break;
        }
    }
    return 1;
}
