// Korvane_Osc as a child of a standing silent voice (see AM_StandingChild).
#include "engine/AM_CircuitContext.h"
#include "params/AM_RunRecord.h"
#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_SeqClock.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

bool Korvane_Osc::mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads& reads) {
    const auto* voice = static_cast<const Korvane_OscVoice*>(record.voiceState);
    const auto* block = static_cast<const Korvane_OscParams*>(record.parameterBlock);
    // No section: no noise drawn from the shared generator, no table, tap map or tuning read,
    // nothing published; and no start pending.
    if (voice == nullptr || block == nullptr || voice->needsInit != 0 || voice->useValid == 0 ||
        voice->useSilent == 0 || voice->useSections != 0 || voice->sectionsRunning != 0)
        return false;
    // Nothing to step: no import or control source named (the render's own test, on the kept
    // use; see Korvane_OscRenderBody.h).
    namespace M = Korvane_ModSource;
    std::uint64_t heard[2] = {0, 0};
    for (const std::int32_t e :
         {M::kAdsr,    M::kAdsr + 1, M::kAdsr + 2, M::kAdsr + 3, M::kModWheel, M::kPitchWheel,
          M::kKey1,    M::kPressure, M::kBreath,   M::kGate,     M::kXPress,   M::kRamp1,
          M::kRamp2,   M::kKey2,     M::kLfo1Tri,  M::kLfo2Tri,  M::kLfo1Sqr,  M::kLfo2Sqr,
          M::kLfo1Rnd, M::kLfo2Rnd,  M::kMap1,     M::kMap2})
        heard[e >> 6] |= std::uint64_t{1} << (e & 63);
    if (((voice->useNamed[0] & heard[0]) | (voice->useNamed[1] & heard[1])) != 0) return false;
    // No calibration the render would ask for (one refused while another builds is asked again).
    const float wanted = std::max(context.sampleRate, Korvane_FilterCalibration::kLowestRate);
    if (block->uncalibrated == 0 &&
        (std::fabs(wanted - block->calibratedRate) > 1.0f || block->quality != block->calibratedQuality))
        return false;
    return reads.add(sequencer.stepTable, sizeof sequencer.stepTable);
}

int Korvane_Osc::leftOutSpans(Span spans[kMaxSpans]) const {
    using V = Korvane_OscVoice;
    // A voice that steps nothing reads no noise, audio or decimator state, no oscillator, filter,
    // multiple or lag state and none of their set-ups' keeps (starting, it would). The clock: the
    // rows' phases, steps and values, the morph phase and the morph the units keep (the rows'
    // set-up between them only changes with the block).
    spans[0] = {offsetof(V, pinkSum), offsetof(V, dcInPrevious)};
    spans[1] = {offsetof(V, phaseAccumulator), offsetof(V, rowLength)};
    spans[2] = {offsetof(V, morphKeptAt), offsetof(V, morphStep)};
    spans[3] = {offsetof(V, tuned), offsetof(V, usedSelectors)};
    return 4;
}

int Korvane_Osc::leftOutBlockSpans(Span spans[kMaxSpans]) const {
    using P = Korvane_OscParams;
    // The sections' settings, which a voice that steps nothing and does not start never reads
    // (the selectors and the fractal types, which tell what it steps, stay compared); the cutoff
    // table is read only by the filters' steps.
    spans[0] = {0, offsetof(P, fractalType)};
    spans[1] = {offsetof(P, fractalValue), offsetof(P, selectors)};
    return 2;
}

bool Korvane_Osc::readsSourcesOf(const AM_AudioObject*, std::int32_t first, std::int32_t count,
                                 const AM_RunRecord& record) const {
    const auto* b = static_cast<const Korvane_OscParams*>(record.parameterBlock);
    if (b == nullptr) return true;
    // The imports' buffers (the render's importBuffersOf) and the once-a-chunk values.
    const std::int32_t read[] = {
        b->adsr1Buffer,      b->adsr1Buffer + 1, b->adsr1Buffer + 2, b->adsr1Buffer + 3, b->modWheelBuffer,
        b->pitchWheelBuffer, b->keySource,       b->pressureBuffer,  b->breathBuffer,    b->gateBuffer,
        b->xpressBuffer,     b->ramp1Source,     b->ramp2Source,     b->keySource + 1,   b->randomSource,
        b->alternateSource,  b->stackSource,     b->velocitySource,
    };
    for (const std::int32_t s : read)
        if (s >= first && s < first + count) return true;
    return false;
}

bool Korvane_Osc::clockStands(const AM_RunRecord& record) const {
    const auto* voice = static_cast<const Korvane_OscVoice*>(record.voiceState);
    return voice != nullptr && Korvane_SeqClock::standsStill(*voice, sequencer);
}

void Korvane_Osc::moveClock(std::int32_t start, std::int32_t length, const AM_RunRecord& record,
                            AM_ProcessContext& context) {
    auto* voice = static_cast<Korvane_OscVoice*>(record.voiceState);
    const auto* block = static_cast<const Korvane_OscParams*>(record.parameterBlock);
    if (voice == nullptr || block == nullptr) return;
    Korvane_SeqClock::moveStanding(*voice, *block, sequencer, this, record.voiceNumber,
                                   static_cast<AM_CircuitContext&>(context), start, length);
}
