// The real-time algorithm: per context the MIDI thru and input, the channels, the transport, and
// either the bypass path or the engine's block. Nothing here allocates, locks or throws.
#include "plugin/aax/AM_AAX_Algorithm.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_HostBlock.h"
#include "engineroot/AM_AudioMan.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs one audio block for each plug-in instance the host lists. MIDI goes to the thru node and
// the engine first, then the host's channel pointers are laid into the engine's host block and the
// transport is turned into musical time in its circuit context. Only then does the engine process,
// or merely delay its outputs when bypassed, since both paths rely on what was set up before. The
// two entry points share all of this and differ in the channel count alone.
constexpr double kDefaultTempo = 120.0;
constexpr double kLowestTempo = 10.0;

void passMidi(const AM_AAX_AlgorithmContext& c, AM_AudioMan& engine) {
    AAX_CMidiStream* in = c.midiIn != nullptr ? c.midiIn->GetNodeBuffer() : nullptr;
    if (in == nullptr || in->mBuffer == nullptr) return;
    AAX_CMidiStream* out = c.midiOut != nullptr ? c.midiOut->GetNodeBuffer() : nullptr;
    const std::uint32_t n = in->mBufferSize;
    for (std::uint32_t i = 0; i < n; ++i) {
        AAX_CMidiPacket& packet = in->mBuffer[i];
        if (c.midiOut != nullptr) {
            c.midiOut->PostMIDIPacket(&packet);
            if (out != nullptr) out->mBufferSize = n - i;
        }
        // Limited to the packet's own array, so an overlong mLength cannot make the engine read
        // past mData.
        const std::int32_t length =
            static_cast<std::int32_t>(std::min<std::uint32_t>(packet.mLength, sizeof packet.mData));
        engine.receiveMidiBytes(packet.mData, length, static_cast<std::int32_t>(packet.mTimestamp));
    }
}

void readTransport(const AM_AAX_AlgorithmContext& c, AM_CircuitContext& context, bool& playing) {
    const AAX_ITransport* t = c.midiTransport != nullptr ? c.midiTransport->GetTransport() : nullptr;
    // These defaults stand when there is no transport, or where a query leaves its result
    // untouched, as the return codes are not looked at.
    double tempo = kDefaultTempo;
    std::int64_t ticks = 0, location = 0, beatTicks = 0, loopStart = 0, loopEnd = 0;
    std::uint32_t ticksPerQuarter = 0;
    std::int32_t bar = 1, beat = 1, numerator = 4, denominator = 4;
    bool looping = false;
    playing = false;
    if (t != nullptr) {
        t->IsTransportPlaying(&playing);
        t->GetCurrentTempo(&tempo);
        t->GetCurrentTickPosition(&ticks);
        t->GetTicksPerQuarter(&ticksPerQuarter);
        t->GetCurrentNativeSampleLocation(&location);
        // Needs the sample location from the call just before, as it answers for that location.
        t->GetBarBeatPosition(&bar, &beat, &beatTicks, location);
        t->GetCurrentMeter(&numerator, &denominator);
        t->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);
    }
    // Replaced, not clamped: a tempo of 5 becomes 120, not 10.
    if (!std::isfinite(tempo) || tempo < kLowestTempo) tempo = kDefaultTempo;
    // Avoids a division by zero below, as does the check of denominator.
    if (ticksPerQuarter == 0) ticksPerQuarter = kAM_AAX_DefaultTicksPerQuarter;
    const double tpq = static_cast<double>(ticksPerQuarter);
    const double division = denominator != 0 ? static_cast<double>(denominator) : 1.0;
    const double song = static_cast<double>(ticks) / tpq;
    --bar;
    --beat;
    // The loop is in the same ticks as the position.
    context.cycleActive = looping ? 1 : 0;
    context.cycleStart = static_cast<double>(loopStart) / tpq;
    context.cycleEnd = static_cast<double>(loopEnd) / tpq;
    context.tempo = tempo;
    context.quartersPerBar = static_cast<float>(numerator * 4.0 / division);
    // The time since the bar began is the ticks into the beat plus the whole beats before it, in
    // quarters. At 960 ticks per quarter in 4/4, tick 4800 on beat 2 is song position 5, less 1
    // beat, so the bar starts at 4. In 6/8 a beat counts 4/8 = 0.5.
    const double barStart = song - (static_cast<double>(beatTicks) / tpq + beat * 4.0 / division);
    context.setCurrentQuarter(song, barStart, playing);
}

void processContext(const AM_AAX_AlgorithmContext& c, bool stereo) {
    AM_AudioMan* engine = c.engine != nullptr ? *c.engine : nullptr;
    if (engine == nullptr) {
        AM_printMessage("AAX algorithm called before ResetFieldData (%d)", stereo ? 2 : 1);
        return;
    }
    const bool bypassed = c.bypass != nullptr && *c.bypass != 0;
    const std::int32_t frames = c.bufferLength != nullptr ? std::max(*c.bufferLength, 0) : 0;

    passMidi(c, *engine);

    AM_HostBlock& io = engine->getHostBlock();
    // Cleared for each block so that no pointer from an earlier call survives, for example a side
    // chain that is no longer connected.
    io = AM_HostBlock();
    io.frames = frames;
    if (c.audioIn != nullptr) {
        io.inputs[0] = c.audioIn[0];
        // In mono both slots of a pair share the host's single buffer; the outputs below do the
        // same.
        io.inputs[1] = stereo ? c.audioIn[1] : c.audioIn[0];
    }
    if (c.audioOut != nullptr) {
        io.outputs[0] = c.audioOut[0];
        io.outputs[1] = stereo ? c.audioOut[1] : c.audioOut[0];
    }
    const std::int32_t inputs = stereo ? 2 : 1;
    // An index of 0 or less means no side chain. The one channel found feeds both side-chain
    // slots.
    if (engine->getPluginInfo().inputCount > 1 && c.sideChain != nullptr && c.audioIn != nullptr) {
        const std::int32_t side = *c.sideChain;
        // The side chain's index counts among the inputs the host gave this component.
        if (side > 0 && side <= inputs && c.audioIn[side] != nullptr)
            io.sideChains[0] = io.sideChains[1] = c.audioIn[side];
    }

    AM_CircuitContext* context = engine->getCircuitContext();
    bool playing = false;
    if (context != nullptr) readTransport(c, *context, playing);

    // MIDI and transport were handled above, so the engine keeps receiving both while bypassed.
    if (bypassed) {
        engine->delayOutputs();
    } else {
        engine->feedInputDelays();
        engine->process();
    }
}

void processAll(void* const begin[], const void* end, bool stereo) {
    AM_AudioThread::Scope audioThread;
    // The end pointer is one past the last entry, and null entries are skipped.
    for (void* const* at = begin; at != nullptr && static_cast<const void*>(at) < end; ++at)
        if (*at != nullptr) processContext(*static_cast<const AM_AAX_AlgorithmContext*>(*at), stereo);
}

} // namespace

void AM_AAX_algorithmProcessMono(void* const instancesBegin[], const void* instancesEnd) {
    processAll(instancesBegin, instancesEnd, false);
}

void AM_AAX_algorithmProcessStereo(void* const instancesBegin[], const void* instancesEnd) {
    processAll(instancesBegin, instancesEnd, true);
}
