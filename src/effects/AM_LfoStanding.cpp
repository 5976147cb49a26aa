// AM_Lfo as a child of a standing silent voice (see AM_StandingChild): its voice state is all
// clock, and moving the clock is its render.
#include "effects/AM_Lfo.h"

#include "engine/AM_CircuitContext.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_RunRecord.h"

bool AM_Lfo::mayStand(const AM_RunRecord& record, const AM_ProcessContext&, Reads&) {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    // "single" shares voice 0's cycle and cache among the voices: not one voice's clock.
    return record.module == this && record.voiceState != nullptr && p != nullptr &&
           record.routine == &AM_Lfo::processFourOutputs && p->restart != kSingleRestart &&
           p->outputIndex > 0 && p->outputIndex + kOutputs <= AM_CircuitContext::kMaxSources &&
           firstOutput == p->outputIndex && numOutputs == kOutputs;
}

bool AM_Lfo::readsSourcesOf(const AM_AudioObject*, std::int32_t first, std::int32_t count,
                            const AM_RunRecord& record) const {
    const auto* p = static_cast<const AM_LfoParams*>(record.parameterBlock);
    if (p == nullptr) return true;
    const auto within = [first, count](std::int32_t s) { return s >= first && s < first + count; };
    return within(AM_Relaxed::loadInt(&p->freqModSource)) || within(AM_Relaxed::loadInt(&p->depthModSource));
}
